#pragma once
// Player input: touches, the mouse, keys, the screen, and two device settings.
//
// Two halves:
//   * InputSource — where devices write. The window, the test harness and the
//     scenario runner all feed the same calls (touchBegan, mouseButton, key...).
//     Events are queued and take effect at the next frame's input snapshot, in
//     the order they were fed.
//   * Input — this frame's snapshot, taken once at frame step 3, before the
//     physics steps, and read by scripts for the rest of the frame:
//
//       const tri::Input& in = tri::input(*this);   // inside a script
//       for (int i = 0; i < in.touchCount(); ++i)
//           if (knobImage->hitTest(in.touch(i).position)) ...
//       if (in.keyDown(tri::kBackKey)) ExitPanel->setActive(true);
//
// Pixel positions have their origin at the bottom-left corner of the screen,
// y up (the window flips its device coordinates before feeding them).
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Engine.h"

namespace tri {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen, as seen in this frame.
struct Touch {
    int fingerId = 0;              // stable while the finger stays down
    glm::vec2 position{0};         // pixels, origin bottom-left
    glm::vec2 deltaPosition{0};    // movement since the previous frame
    glm::vec2 startPosition{0};    // where the finger went down
    TouchPhase phase = TouchPhase::Began;
    // The finger went down in this frame. Also true for a tap that went down and
    // up between two frames: its phase is then Ended.
    bool beganThisFrame = false;
};

enum class Key {
    Escape,  // the device back key
    Space, Return, Backspace, Tab, Up, Down, Left, Right,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Count
};
// The phone's back key arrives as the escape key.
inline constexpr Key kBackKey = Key::Escape;

// "Escape", "Z", "Space"... (scenario files, key bindings). Case-insensitive;
// "Back" is accepted for the escape key.
std::optional<Key> keyFromName(std::string_view name);
std::string_view keyName(Key k);

// Which input path the game's scripts take: phones steer by touch, other
// platforms by mouse and keyboard. A setting, not a detection.
enum class PlatformKind { Phone, Desktop };

inline constexpr int kMouseButtons = 3;  // 0 left, 1 right, 2 middle

// The device-facing half. Feed it between frames; nothing it is told is seen
// by scripts before the next frame's snapshot.
class InputSource {
public:
    // A finger going down. A finger id that is already down is taken as a move.
    void touchBegan(int fingerId, glm::vec2 pixel);
    // Unknown finger ids are ignored by the three calls below.
    void touchMoved(int fingerId, glm::vec2 pixel);
    void touchEnded(int fingerId);                   // at its last position
    void touchEnded(int fingerId, glm::vec2 pixel);  // moved there, then lifted
    void touchCancelled(int fingerId);               // taken away by the system
    // Down and up before the next frame: one frame shows it with phase Ended and
    // beganThisFrame set, which is enough for a widget press, release and click.
    void tap(int fingerId, glm::vec2 pixel);

    void mouseMoved(glm::vec2 pixel);
    void mouseButton(int button, bool down);  // buttons outside 0..2 are ignored
    void key(Key k, bool down);

    // Takes effect at once (not queued): the screen in pixels, at least 1×1.
    void setScreenSize(int width, int height);

    // Finger ids currently down as far as the feed knows (runners that drag).
    bool fingerDown(int fingerId) const;

    // One call fed, as queued for the next snapshot.
    enum class Kind { TouchBegan, TouchMoved, TouchEnded, TouchEndedAt, TouchCancelled, MouseMove, MouseButton, Key };
    struct Event {
        Kind kind;
        int id = 0;  // finger id, mouse button or key (Key as int)
        bool down = false;
        glm::vec2 pixel{0};
    };
    // What was fed since the last snapshot, in order: a recorder reads it just
    // before the frame that will see it.
    const std::vector<Event>& pending() const { return queue_; }

private:
    friend class Input;
    std::vector<Event> queue_;
    std::vector<int> fingersDown_;
    int width_ = 1920;
    int height_ = 1080;
};

// This frame's snapshot plus the device settings. One per engine (a subsystem).
class Input final : public Subsystem {
public:
    explicit Input(Engine& engine);

    // The input of an engine (never null while the engine lives).
    static Input& of(const Engine& engine);

    // Where the window, the tests and the scenarios feed events.
    InputSource& source() { return source_; }

    // ---- touches ----
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // Touch i of this frame, in the order the fingers went down. An index past
    // the end stops the calling hook (the engine's failure model).
    const Touch& touch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }

    // ---- mouse ----
    bool mouseButtonDown(int button) const;  // went down in this frame
    bool mouseButtonUp(int button) const;    // went up in this frame
    bool mouseButton(int button) const;      // held at the end of the feed for this frame
    glm::vec2 mousePosition() const { return mousePosition_; }  // pixels, origin bottom-left

    // ---- keys ----
    bool keyDown(Key k) const { return keys_[idx(k)].down; }
    bool keyUp(Key k) const { return keys_[idx(k)].up; }
    bool key(Key k) const { return keys_[idx(k)].held; }
    bool backKeyDown() const { return keyDown(kBackKey); }

    // ---- screen ----
    int screenWidth() const { return source_.width_; }
    int screenHeight() const { return source_.height_; }
    glm::vec2 screenSize() const { return {static_cast<float>(screenWidth()), static_cast<float>(screenHeight())}; }

    // ---- settings ----
    // Keep the screen awake (never dim or sleep). The window obeys it; headless
    // runs only record it.
    bool keepAwake() const { return keepAwake_; }
    void setKeepAwake(bool on) { keepAwake_ = on; }
    PlatformKind platform() const { return platform_; }
    void setPlatform(PlatformKind p) { platform_ = p; }
    bool isPhone() const { return platform_ == PlatformKind::Phone; }

    // Step 3: apply what was fed since the last frame.
    void beginFrame() override;
    int order() const override { return -100; }  // before every other subsystem

private:
    struct ButtonState {
        bool down = false, up = false, held = false;
    };
    static size_t idx(Key k) { return static_cast<size_t>(k); }
    Touch* liveTouch(int fingerId);
    static void press(ButtonState& b, bool down);

    InputSource source_;
    std::vector<Touch> touches_;
    std::array<ButtonState, kMouseButtons> mouse_{};
    std::array<ButtonState, static_cast<size_t>(Key::Count)> keys_{};
    glm::vec2 mousePosition_{0};
    bool keepAwake_ = false;
    PlatformKind platform_ = PlatformKind::Phone;
};

// The input snapshot of the engine a component lives in.
const Input& input(const Component& c);
Input& input(Engine& e);

}  // namespace tri
