// The beep: a short tone through the audio device.
#include "platform/sdl/beep.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "platform/core/say.h"
#include "platform/core/tone.h"

namespace platform {

namespace {

constexpr int sample_rate = 22050;
constexpr double pitch_hz = beep_tone.pitch_hz;
constexpr double length_s = beep_tone.length_s;
constexpr double fade_s = beep_tone.fade_s;
constexpr double amplitude = beep_tone.level * 32767;

std::vector<std::int16_t> make_tone() {
  const int samples = static_cast<int>(sample_rate * length_s);
  std::vector<std::int16_t> tone(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    const double edge = std::min({1.0, t / fade_s, (length_s - t) / fade_s});
    tone[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
        std::lround(amplitude * edge * std::sin(2 * std::numbers::pi * pitch_hz * t)));
  }
  return tone;
}

// ALSA's error handler: ALSA passes every error it meets to it as well as returning it, and its
// default one prints them on stderr, eight lines for an open on a machine without a sound card.
void ignore_alsa_error(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                       const char* /*format*/, ...) {}
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

// Keeps ALSA quiet in this process if it is loaded: SDL reports the failure anyway, and the
// beeper says it in one line. Does nothing while ALSA is not loaded (SDL links it, or loads it
// when audio starts, or plays through another library). ALSA is not linked for this:
// RTLD_NOLOAD only finds the copy SDL uses.
void quiet_alsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (alsa == nullptr) return;
  if (void* set = dlsym(alsa, "snd_lib_error_set_handler"); set != nullptr) {
    reinterpret_cast<SetAlsaErrorHandler>(set)(&ignore_alsa_error);
  }
  dlclose(alsa);  // SDL keeps it loaded; this only drops the reference taken here
}

}  // namespace

Beeper::~Beeper() {
  if (state_ == State::open) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool Beeper::open() {
  if (state_ != State::closed) return state_ == State::open;
  state_ = State::failed;
  quiet_alsa();  // SDL looks for devices as it starts; ALSA may complain then
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    no_sound();
    return false;
  }
  quiet_alsa();  // in case SDL loaded ALSA only now
  SDL_AudioSpec want{};
  want.freq = sample_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    no_sound();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  tone_ = make_tone();
  SDL_PauseAudioDevice(device_, 0);
  state_ = State::open;
  return true;
}

void Beeper::no_sound() {
  say(std::string("no sound: ") + SDL_GetError());
}

void Beeper::beep() {
  if (!open()) return;
  SDL_ClearQueuedAudio(device_);
  SDL_QueueAudio(device_, tone_.data(), static_cast<Uint32>(tone_.size() * sizeof tone_[0]));
}

}  // namespace platform
