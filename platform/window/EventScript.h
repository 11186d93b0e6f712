#pragma once
// Scripted device events for driving the window without a person: a text file
// of events, each put on SDL's event queue at the start of its frame, so it
// takes the same road as a real mouse, key or finger (the window's event
// handling, the overlays, the input feed, a recorder). Tests under a virtual
// X server use it; so can a designer who wants the same clicks every time.
//
//   # frame  event
//   10 mouse move 640 360        window coordinates from the top-left corner
//   11 mouse down left           left, right or middle
//   12 mouse up left
//   20 key down Space            an SDL key name ("A", "Space", "Escape", "F2")
//   25 key up Space
//   30 finger down 1 0.5 0.5     finger id, then x y as fractions of the window
//   31 finger move 1 0.6 0.5
//   32 finger up 1 0.6 0.5
//   90 close                     as if the window were closed
//
// Frames count from 1, the first frame the window plays. Lines are checked
// when the file is read: a bad one is an error naming the line.
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

namespace tri::window {

class EventScript {
public:
    // Reads the script; false with "file:line: what is wrong" in `error`.
    bool load(const std::filesystem::path& file, std::string& error);
    // Parses script text (the same rules); `name` names it in errors.
    bool parse(const std::string& text, const std::string& name, std::string& error);
    // Pushes the events of this frame onto SDL's queue. A mouse move also puts
    // the system's pointer there (in `window`, when given), so what reads the
    // pointer's state (Dear ImGui's hovering) sees it where the game does.
    void pushFrame(long long frame, SDL_Window* window = nullptr) const;
    bool empty() const { return events_.empty(); }

private:
    struct Scripted {
        long long frame = 0;
        SDL_Event event{};
    };
    std::vector<Scripted> events_;  // in frame order
};

}  // namespace tri::window
