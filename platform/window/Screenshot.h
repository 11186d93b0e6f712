#pragma once
// Writes what the back buffer holds now to a PNG file (RGB, top row first).
// Call after drawing and before the buffers are swapped.
#include <filesystem>
#include <vector>

namespace tri::window {

// False, with a diagnostic naming the file, when it cannot be written.
bool writeScreenshot(const std::filesystem::path& file, int width, int height);

// Writes `bytes` to `file`, checking every write and the close; false, with a
// diagnostic giving the system's reason (a full disk, no permission), else.
bool writeFileChecked(const std::filesystem::path& file, const std::vector<unsigned char>& bytes);

}  // namespace tri::window
