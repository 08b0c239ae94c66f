/*
 * Turns names into playing sources and keeps track of them until they end. A sound name is
 * resolved through the file system, made into a Sound by the dictionary, given its channel's gain,
 * started and held in playing_ until Update finds it stopped. playing_ and started_ run in
 * parallel, so an entry must be added to or erased from both. Until Initialize has made the
 * dictionary and the music player, play requests fail.
 */
#include "audio/audio.h"

#include <algorithm>

#include "audio/audio_openal.h"
#include "core/log.h"
#include "core/module.h"
#include "core/text.h"
#include "core/vfs.h"

namespace {

constexpr const wchar_t* kTag = L"AUDIO";
constexpr std::size_t kPathCapacity = 1024;

// Lowers ASCII letters only and leaves other bytes alone, so spellings of a path that differ in
// ASCII case count as one file.
std::string Folded(std::string path) {
  for (char& c : path) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return path;
}

}  // namespace

Audio::~Audio() {
  ReleaseSounds();
}

bool Audio::Initialize(platform::Window*) {
  if (!dictionary_) dictionary_ = std::make_unique<SoundDictionary>();
  if (!music_) {
    music_ = std::make_unique<MusicPlayer>(vfs_);
    // A gain set before the player existed was only stored, so it is applied here.
    music_->SetGain(channelGain(AudioChannel::Music));
  }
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
  // Keeps the name as requested, not the resolved path, so that what Looping returns can be given
  // to PlaySound again.
  started_.push_back({name, loop});
  return playing_.back().get();
}

std::vector<std::string> Audio::Looping() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < playing_.size(); ++i) {
    // GameAudio::PlaySound starts them again, on the sounds channel.
    if (started_[i].loop && playing_[i]->channel() == AudioChannel::Sounds && playing_[i]->IsPlaying())
      names.push_back(started_[i].name);
  }
  return names;
}

void Audio::StopAll() {
  // The stopped sounds stay in the list; the next Update erases them.
  for (auto it = playing_.rbegin(); it != playing_.rend(); ++it) (*it)->Stop();
}

bool Audio::PlayMusic(const std::string& file, float fadeSeconds, bool loop) {
  return music_ && music_->Play(file, fadeSeconds, loop);
}

void Audio::StopMusic(float fadeSeconds) {
  if (music_) music_->Stop(fadeSeconds);
}

void Audio::Update(float) {
  if (music_) music_->Update();
  // Runs backwards, so erasing entry i does not shift the entries still to be visited.
  for (std::size_t i = playing_.size(); i-- > 0;) {
    if (playing_[i]->IsPlaying()) continue;
    playing_.erase(playing_.begin() + static_cast<std::ptrdiff_t>(i));
    started_.erase(started_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  std::erase_if(voices_, [](const std::weak_ptr<Voice>& v) { return v.expired(); });
}

std::shared_ptr<GameVoice> Audio::PlayVoice(const std::string& name) {
  if (!dictionary_) return nullptr;
  std::string path = name;
  if (vfs_ && (!vfs_->Exists(name) || !vfs_->Locate(name, &path))) return nullptr;
  std::string why;
  std::shared_ptr<Voice> voice = Voice::Start(path, channelGain(AudioChannel::Voices), &why);
  if (!voice) {
    // insert reports true only the first time a path goes in, which limits the warning to one per
    // file.
    if (damagedVoices_.insert(Folded(path)).second) {
      WriteLog(kTag, L"WARNING The voice file %ls cannot be played (%ls); its line is shown instead.",
               Widen(name, kPathCapacity).c_str(), Widen(why, kPathCapacity).c_str());
    }
    return nullptr;
  }
  // A voice that starts during a pause must wait with the others; PauseVoices(false) resumes it.
  if (voicesPaused_) voice->Pause(true);
  std::erase_if(voices_, [](const std::weak_ptr<Voice>& v) { return v.expired(); });
  // Only a weak link is stored here: the returned pointer is what keeps the voice alive.
  voices_.push_back(voice);
  return voice;
}

void Audio::PauseVoices(bool paused) {
  voicesPaused_ = paused;
  for (const std::weak_ptr<Voice>& held : voices_) {
    if (std::shared_ptr<Voice> voice = held.lock()) voice->Pause(paused);
  }
}

std::size_t Audio::voiceCount() const {
  return static_cast<std::size_t>(
      std::count_if(voices_.begin(), voices_.end(), [](const std::weak_ptr<Voice>& v) { return !v.expired(); }));
}

void Audio::SetVolume(float gain) {
  volume_ = std::clamp(gain, 0.0f, 1.0f);
}

void Audio::SetChannelGain(AudioChannel channel, float gain) {
  gains_[static_cast<std::size_t>(channel)] = std::clamp(gain, 0.0f, 1.0f);
  // The music player and the voices are not in playing_, so each needs its own update beside the
  // loop over the sounds.
  if (channel == AudioChannel::Music && music_) music_->SetGain(channelGain(channel));
  for (const auto& sound : playing_) {
    if (sound->channel() == channel) sound->SetGain(channelGain(channel));
  }
  if (channel != AudioChannel::Voices) return;
  for (const std::weak_ptr<Voice>& held : voices_) {
    if (std::shared_ptr<Voice> voice = held.lock()) voice->SetGain(channelGain(channel));
  }
}

void Audio::ReleaseSounds() {
  music_.reset();
  while (!playing_.empty()) playing_.pop_back();
  for (const std::weak_ptr<Voice>& held : voices_) {
    // Someone else may still own the voice, so dropping the link would not free what it holds in
    // the context.
    if (std::shared_ptr<Voice> voice = held.lock()) voice->Release();
  }
  voices_.clear();
  started_.clear();
  // Goes after the sounds, because OpenAL refuses to delete a buffer that is still attached to a
  // source.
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
