#pragma once
// What the headless runs (the bot's demo, the soak, the monkey) play with: the
// shipped game's ten levels, frames of a 60th of a second, and a landscape
// phone-sized screen of 1280 x 720 pixels.
namespace tri::app {

inline constexpr int kLevels = 10;
inline constexpr double kFrame = 1.0 / 60.0;
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 720;

}  // namespace tri::app
