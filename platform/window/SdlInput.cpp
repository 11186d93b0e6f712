/*
 * Turns SDL events into calls on the engine's input feed. Positions are first converted to
 * bottom-left pixels with the size and scale last given to setScreen, so that call has to come
 * before the first event and again when the window changes. A press enters its pointer in two
 * maps, one giving its small engine id and one its latest position; motion updates the position,
 * and release removes both entries. Motion or release without an entry produces no touch call, so
 * a press swallowed during capture stays silent to its end.
 */
#include "platform/window/SdlInput.h"

namespace tri::window {

std::optional<Key> keyFromSdl(SDL_Keycode k) {
    // Relies on Key's letters being consecutive from A: SDLK_c is SDLK_a + 2, so it becomes Key::A
    // + 2.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    default: return std::nullopt;
    }
}

void SdlInput::setScreen(int widthPixels, int heightPixels, float pixelsPerPoint) {
    // At least 1, so a window reported as zero-sized still leaves a usable height for the flip.
    width_ = std::max(1, widthPixels);
    height_ = std::max(1, heightPixels);
    pixelsPerPoint_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
}

glm::vec2 SdlInput::fromWindow(int x, int y) const {
    // Scaled to pixels before the flip, as height_ is in pixels: with height 1600 and scale 2, y =
    // 100 gives 1600 - 200 = 1400.
    return {static_cast<float>(x) * pixelsPerPoint_, static_cast<float>(height_) - static_cast<float>(y) * pixelsPerPoint_};
}

// Touch positions come as fractions of the window, from its top-left corner.
glm::vec2 SdlInput::fromTouch(float x, float y) const {
    return {x * static_cast<float>(width_), (1 - y) * static_cast<float>(height_)};
}

// The lowest engine id not in use, so ids stay small and are reused like a
// phone's; -1 for a finger the feed never saw go down.
int SdlInput::fingerId(SDL_FingerID id, bool add) {
    if (auto it = fingers_.find(id); it != fingers_.end()) return it->second;
    if (!add) return -1;
    int free = 0;
    // The map is ordered by SDL id, not by engine id, so one pass is not enough: with values 1, 0
    // the first pass stops at 1, the second at 2, and the third finds 2 free.
    for (bool taken = true; taken; ) {
        taken = false;
        for (const auto& [sdl, mine] : fingers_)
            if (mine == free) { taken = true; ++free; }
    }
    fingers_[id] = free;
    return free;
}

std::vector<glm::vec2> SdlInput::heldPointers() const {
    std::vector<glm::vec2> out;
    for (const auto& [id, p] : held_) out.push_back(p);
    return out;
}

void SdlInput::handle(const SDL_Event& e, InputSource& feed, bool pointerCaptured) {
    switch (e.type) {
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        const glm::vec2 p = fromWindow(e.motion.x, e.motion.y);
        feed.mouseMoved(p);
        if (const int id = fingerId(kMouseFinger, false); id >= 0) {
            feed.touchMoved(id, p);
            held_[kMouseFinger] = p;
        }
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        const glm::vec2 p = fromWindow(e.button.x, e.button.y);
        feed.mouseMoved(p);
        if (e.button.button == SDL_BUTTON_LEFT) {
            if (down) {
                // A captured press gets no id, so its later release finds none and ends nothing.
                if (pointerCaptured || fingerId(kMouseFinger, false) >= 0) return;
                feed.touchBegan(fingerId(kMouseFinger, true), p);
                held_[kMouseFinger] = p;
            } else if (const int id = fingerId(kMouseFinger, false); id >= 0) {
                feed.touchEnded(id, p);
                // Erased only after touchEnded has used the id, which the next press may then
                // take.
                fingers_.erase(kMouseFinger);
                held_.erase(kMouseFinger);
            }
            return;
        }
        // Only presses are held back here; a right or middle release passes even during capture.
        if (down && pointerCaptured) return;
        const int button = e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        if (button < 0) return;
        feed.mouseButton(button, down);
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
        const glm::vec2 p = fromTouch(e.tfinger.x, e.tfinger.y);
        if (e.type == SDL_FINGERDOWN) {
            if (pointerCaptured) return;
            feed.touchBegan(fingerId(e.tfinger.fingerId, true), p);
            held_[e.tfinger.fingerId] = p;
        } else if (const int id = fingerId(e.tfinger.fingerId, false); id >= 0) {
            if (e.type == SDL_FINGERMOTION) {
                feed.touchMoved(id, p);
                held_[e.tfinger.fingerId] = p;
            } else {
                feed.touchEnded(id, p);
                fingers_.erase(e.tfinger.fingerId);
                held_.erase(e.tfinger.fingerId);
            }
        }
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Held keys repeat their down event; the feed gets just the first.
        if (e.key.repeat) return;
        if (const auto k = keyFromSdl(e.key.keysym.sym)) feed.key(*k, e.type == SDL_KEYDOWN);
        return;
    default:
        return;
    }
}

}  // namespace tri::window
