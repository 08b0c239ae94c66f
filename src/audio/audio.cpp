#include "audio/audio.h"

#include <algorithm>

#include "audio/audio_openal.h"
#include "core/module.h"
#include "core/vfs.h"

Audio::~Audio() {
  ReleaseSounds();
}

bool Audio::Initialize(platform::Window*) {
  if (!dictionary_) dictionary_ = std::make_unique<SoundDictionary>();
  return true;
}

bool Audio::PlaySound(const std::string& name, bool loop) {
  return PlaySound(name, loop, AudioChannel::Sounds) != nullptr;
}

Sound* Audio::PlaySound(const std::string& name, bool loop, AudioChannel channel) {
  if (!dictionary_) return nullptr;
  std::string path = name;
  if (vfs_ && !vfs_->Locate(name, &path)) return nullptr;
  std::unique_ptr<Sound> sound = dictionary_->CreateSound(path, channel);
  if (!sound) return nullptr;
  sound->SetGain(channelGain(channel));
  sound->Play(loop);
  playing_.push_back(std::move(sound));
  return playing_.back().get();
}

void Audio::StopAll() {
  for (auto it = playing_.rbegin(); it != playing_.rend(); ++it) (*it)->Stop();
}

void Audio::Update(float) {
  for (std::size_t i = playing_.size(); i-- > 0;) {
    if (!playing_[i]->IsPlaying()) playing_.erase(playing_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void Audio::SetVolume(float gain) {
  volume_ = std::clamp(gain, 0.0f, 1.0f);
}

void Audio::SetChannelGain(AudioChannel channel, float gain) {
  gains_[static_cast<std::size_t>(channel)] = std::clamp(gain, 0.0f, 1.0f);
  for (const auto& sound : playing_) {
    if (sound->channel() == channel) sound->SetGain(channelGain(channel));
  }
}

void Audio::ReleaseSounds() {
  while (!playing_.empty()) playing_.pop_back();
  dictionary_.reset();
}

Audio* GetAudio() {
  return GetModule<Audio>();
}

Audio& CreateAudio(ModuleStack& owner, Vfs* vfs) {
  return owner.Start<Audio, AudioOpenAL>({L"AUDIO", L"Init", L"ShutDown"}, vfs);
}

GameAudio& StartAudio(ModuleStack& owner, platform::Window* window) {
  Audio& audio = CreateAudio(owner, GetVfs());
  audio.Initialize(window);
  return audio;
}
