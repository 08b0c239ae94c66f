/*
 * Opens the default OpenAL device with one current context and applies the master volume to its
 * listener. The base class's parts are set up before the device is tried, so they exist even when
 * it cannot be opened.
 */
#include "audio/audio_openal.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "core/log.h"
#include "core/text.h"

namespace {

constexpr const wchar_t* kTag = L"AUDIO_OPENAL";
constexpr std::size_t kTextCapacity = 1024;

std::wstring AlText(ALenum name) {
  const ALchar* text = alGetString(name);
  return Widen(text ? text : "", kTextCapacity);
}

}  // namespace

AudioOpenAL::~AudioOpenAL() {
  // Has to run here, since the base destructor comes only after the context and the device are
  // gone.
  ReleaseSounds();
  if (context_) {
    // A context must not be current when it is destroyed.
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
  }
  if (device_) alcCloseDevice(static_cast<ALCdevice*>(device_));
}

bool AudioOpenAL::Initialize(platform::Window* window) {
  WriteLog(kTag, L"Init");
  Audio::Initialize(window);
  if (context_) return true;

  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    WriteLog(kTag, L"ERROR Unable to create device.");
    return false;
  }
  device_ = device;
  alcGetError(device);
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context) {
    WriteLog(kTag, L"ERROR Unable to create context.");
    return false;
  }
  context_ = context;
  alcMakeContextCurrent(context);

  ALCint major = 0;
  ALCint minor = 0;
  alcGetIntegerv(device, ALC_MAJOR_VERSION, 1, &major);
  alcGetIntegerv(device, ALC_MINOR_VERSION, 1, &minor);
  WriteLog(kTag, L"OpenAL Version %d.%d", major, minor);
  WriteLog(kTag, L"Renderer: %ls", AlText(AL_RENDERER).c_str());
  WriteLog(kTag, L"Vendor: %ls", AlText(AL_VENDOR).c_str());

  // A volume set before the context existed was only stored; it reaches the listener here.
  alListenerf(AL_GAIN, volume());
  return true;
}

void AudioOpenAL::SetVolume(float gain) {
  Audio::SetVolume(gain);
  if (context_) alListenerf(AL_GAIN, volume());
}
