#pragma once
// Ceilings on the counts the command line and scenarios take. A count far
// beyond any real use would only hang the program, so it is refused instead.
namespace tri::app {

// Frames one command may play: `check --frames`, `window --frames`, one
// scenario `advance` or `advance until ... limit` (about 4.6 hours at 60 fps).
inline constexpr long long kMaxFrames = 1'000'000;
// `play --seconds`: the same number of frames at 60 a second.
inline constexpr double kMaxPlaySeconds = static_cast<double>(kMaxFrames) / 60.0;
// A screen side in pixels (scenario `screen W H`, the window's size).
inline constexpr int kMaxScreenSide = 16384;

}  // namespace tri::app
