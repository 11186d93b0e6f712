#pragma once
// What the program adds to the window player without the window knowing it:
// a recorder that sees each frame's input and time, and tools drawn over the
// game (the inspector). The window calls these at fixed points of its loop;
// every hook does nothing by default.
//
//   struct Tools : tri::window::WindowHooks { ... };
//   Tools tools;
//   options.hooks = &tools;
#include "platform/engine/Engine.h"

namespace tri::window {

struct WindowHooks {
    virtual ~WindowHooks() = default;
    // Just before each frame runs, after the window's events reached the
    // input feed: returns the real frame time to run (a recorder rounds it).
    virtual double frameStarting(Engine&, double realSeconds) { return realSeconds; }
    // Just after each frame ran, before it is drawn.
    virtual void frameEnded(Engine&) {}
    // Inside the frame's Dear ImGui frame, over the game's widgets.
    virtual void drawTools(Engine&) {}
    // F2 pressed.
    virtual void toggleTools() {}
    // After the last frame; false makes the window's exit code 1.
    virtual bool closing(Engine&) { return true; }
};

}  // namespace tri::window
