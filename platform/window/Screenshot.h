#pragma once
// Writes what the back buffer holds now to a PNG file (RGB, top row first).
// Call after drawing and before the buffers are swapped.
#include <filesystem>

namespace tri::window {

// False, with a diagnostic naming the file, when it cannot be written.
bool writeScreenshot(const std::filesystem::path& file, int width, int height);

}  // namespace tri::window
