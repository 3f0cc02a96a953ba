// The beep: a short tone through the audio device.
#include "platform/sdl/beep.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr int sample_rate = 22050;
constexpr double pitch_hz = 880;
constexpr double length_s = 0.15;
constexpr double fade_s = 0.005;  // soft edges, so the tone does not click
constexpr double amplitude = 0.3 * 32767;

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
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = sample_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  tone_ = make_tone();
  SDL_PauseAudioDevice(device_, 0);
  state_ = State::open;
  return true;
}

void Beeper::beep() {
  if (!open()) return;
  SDL_ClearQueuedAudio(device_);
  SDL_QueueAudio(device_, tone_.data(), static_cast<Uint32>(tone_.size() * sizeof tone_[0]));
}

}  // namespace platform
