#pragma once
// The window player: plays an engine's scene in an SDL2 window with OpenGL,
// feeding the window's mouse, keys and touches to the engine's input and
// drawing the cameras' view, the widgets, the rewarded-video overlay and a
// small debug overlay after every frame.
//
//   tri::window::WindowOptions o;
//   o.frames = 120; o.screenshot = "shot.png";   // play 120 frames, save, close
//   return tri::window::runWindow(engine, o);
//
// The engine should have its scene loaded (or queued). The window sets the
// input's platform to Desktop (Phone with `touch`) and the services to
// interactive.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/window/WindowHooks.h"

namespace tri::window {

struct WindowOptions {
    int width = 1280;   // the window's first size in pixels; the player may resize it
    int height = 720;
    // Frames to play before the window closes by itself; 0: until it is closed.
    int frames = 0;
    // Seconds of play before the window closes by itself (with the screenshot
    // taken then); below 0: not set. Counted in frames of 1/60 s when a
    // screenshot is asked for, so it is the same moment of the game on any machine.
    double atSeconds = -1;
    // Written from the last frame's image before closing. While set, every frame
    // advances the game by exactly 1/60 s, so the image does not depend on the
    // machine's speed, and the debug line leaves out what changes from run to
    // run (frames per second).
    std::filesystem::path screenshot;
    // The program's recorder and tools (WindowHooks.h); none when null.
    WindowHooks* hooks = nullptr;
    // Scripted device events put on the event queue frame by frame (EventScript.h).
    std::filesystem::path events;
    // The phone's input path (the input's platform is Phone); touches and the
    // mouse's finger play as before.
    bool touch = false;
    // No sound device is opened (the sound log still shows what would play).
    bool mute = false;
    // The game's joystick scripts (by type name): the arrow keys hold the first
    // visible one, and their images are drawn as knobs.
    std::vector<std::string> knobScripts;
    std::string title = "Triform  (arrows steer, F1 overlay, F2 inspector, F12 screenshot, Esc back)";
};

// Returns the program's exit code: 0 after a normal close, 1 when no window
// could be opened, the screenshot could not be written, the event script
// could not be read, or a hook's closing() failed.
int runWindow(Engine& engine, const WindowOptions& options);

}  // namespace tri::window
