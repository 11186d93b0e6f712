/*
 * Device calls are turned into events on one queue, and beginFrame replays that queue into the
 * touch list and the button states that scripts query. Each frame first drops ended touches and
 * clears the one-frame flags, then applies the events in order, then works out how far each touch
 * moved. The feeding side also tracks which fingers are down and the screen size, and these change
 * at once, ahead of the snapshot. Key names are converted through a table indexed by the Key enum.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace tri {

namespace {
// Indexed by the enum value, so the order must match Key exactly: index 9 is both "A" and Key::A.
// A key added to the enum needs its name at the same place here.
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kKeyNames = {
    "Escape", "Space", "Return", "Backspace", "Tab", "Up", "Down", "Left", "Right",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N",
    "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};

bool equalsNoCase(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, which a signed char
               // can hold, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
    // An alias that is not in the table, so it does not round-trip: keyName(kBackKey) gives
    // "Escape".
    if (equalsNoCase(name, "Back")) return kBackKey;
    for (size_t i = 0; i < kKeyNames.size(); ++i)
        if (equalsNoCase(name, kKeyNames[i])) return static_cast<Key>(i);
    return std::nullopt;
}

std::string_view keyName(Key k) {
    const auto i = static_cast<size_t>(k);
    // Key::Count and values beyond it give "?", which keyFromName does not accept back.
    return i < kKeyNames.size() ? kKeyNames[i] : std::string_view("?");
}

// ---- InputSource ----------------------------------------------------------------

void InputSource::touchBegan(int fingerId, glm::vec2 pixel) {
    // Keeps each id in the list once. The event is queued even for a repeat, and beginFrame then
    // treats it as a move.
    if (!fingerDown(fingerId)) fingersDown_.push_back(fingerId);
    queue_.push_back({Kind::TouchBegan, fingerId, false, pixel});
}

void InputSource::touchMoved(int fingerId, glm::vec2 pixel) { queue_.push_back({Kind::TouchMoved, fingerId, false, pixel}); }

void InputSource::touchEnded(int fingerId) {
    std::erase(fingersDown_, fingerId);
    queue_.push_back({Kind::TouchEnded, fingerId, false, {}});
}

void InputSource::touchEnded(int fingerId, glm::vec2 pixel) {
    std::erase(fingersDown_, fingerId);
    queue_.push_back({Kind::TouchEndedAt, fingerId, false, pixel});
}

void InputSource::touchCancelled(int fingerId) {
    std::erase(fingersDown_, fingerId);
    queue_.push_back({Kind::TouchCancelled, fingerId, false, {}});
}

void InputSource::tap(int fingerId, glm::vec2 pixel) {
    touchBegan(fingerId, pixel);
    touchEnded(fingerId);
}

void InputSource::mouseMoved(glm::vec2 pixel) { queue_.push_back({Kind::MouseMove, 0, false, pixel}); }

void InputSource::mouseButton(int button, bool down) {
    // beginFrame indexes mouse_ with this number unchecked, so the range has to be enforced here.
    if (button < 0 || button >= kMouseButtons) return;
    queue_.push_back({Kind::MouseButton, button, down, {}});
}

void InputSource::key(Key k, bool down) {
    // Key::Count is not a real key; letting it through would index one past the end of keys_ in
    // beginFrame.
    if (k >= Key::Count) return;
    queue_.push_back({Kind::Key, static_cast<int>(k), down, {}});
}

void InputSource::setScreenSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

bool InputSource::fingerDown(int fingerId) const {
    return std::find(fingersDown_.begin(), fingersDown_.end(), fingerId) != fingersDown_.end();
}

// ---- Input ----------------------------------------------------------------------

Input::Input(Engine&) {}

Input& Input::of(const Engine& engine) { return *engine.subsystem<Input>(); }

const Touch& Input::touch(int index) const {
    if (index < 0 || index >= touchCount()) throwIndex(index, touches_.size(), "touch");
    return touches_[static_cast<size_t>(index)];
}

bool Input::mouseButtonDown(int button) const { return button >= 0 && button < kMouseButtons && mouse_[static_cast<size_t>(button)].down; }
bool Input::mouseButtonUp(int button) const { return button >= 0 && button < kMouseButtons && mouse_[static_cast<size_t>(button)].up; }
bool Input::mouseButton(int button) const { return button >= 0 && button < kMouseButtons && mouse_[static_cast<size_t>(button)].held; }

// Skips ended and cancelled entries, so an id that lifts and goes down again within one frame gets
// a second entry. The pointer is only good until touches_ next grows.
Touch* Input::liveTouch(int fingerId) {
    for (Touch& t : touches_)
        if (t.fingerId == fingerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) return &t;
    return nullptr;
}

void Input::press(ButtonState& b, bool down) {
    // A repeated down (key repeat) or an up without a down is not an edge.
    if (down && !b.held) b.down = true;
    if (!down && b.held) b.up = true;
    // Held follows the last event while the edges accumulate: a down and an up in one frame leave
    // down and up both true and held false.
    b.held = down;
}

void Input::beginFrame() {
    // Fingers lifted last frame leave the list; the others stand still until
    // an event says otherwise.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled; });
    // Positions at the start of the frame, matched to touches_ by index. This holds because the
    // event loop only appends to touches_ and never removes or reorders.
    std::vector<glm::vec2> before;
    before.reserve(touches_.size());
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.beganThisFrame = false;
        before.push_back(t.position);
    }
    // Only the edges are cleared; held carries over until an event changes it.
    for (ButtonState& b : mouse_) b.down = b.up = false;
    for (ButtonState& b : keys_) b.down = b.up = false;

    std::vector<InputSource::Event> events;
    // The swap leaves queue_ empty, so no event is applied twice.
    events.swap(source_.queue_);
    for (const InputSource::Event& e : events) {
        using K = InputSource::Kind;
        switch (e.kind) {
            case K::TouchBegan:
                if (Touch* t = liveTouch(e.id)) {
                    t->position = e.pixel;
                    if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
                } else {
                    Touch n;
                    n.fingerId = e.id;
                    n.position = n.startPosition = e.pixel;
                    n.phase = TouchPhase::Began;
                    n.beganThisFrame = true;
                    touches_.push_back(n);
                }
                break;
            case K::TouchMoved:
                if (Touch* t = liveTouch(e.id)) {
                    // A finger that went down this frame keeps the phase Began.
                    if (t->phase == TouchPhase::Stationary && t->position != e.pixel) t->phase = TouchPhase::Moved;
                    t->position = e.pixel;
                }
                break;
            case K::TouchEnded:
            case K::TouchEndedAt:
            case K::TouchCancelled:
                if (Touch* t = liveTouch(e.id)) {
                    if (e.kind == K::TouchEndedAt) t->position = e.pixel;
                    // beganThisFrame is left alone, which is how a tap shows up as both begun and
                    // Ended.
                    t->phase = e.kind == K::TouchCancelled ? TouchPhase::Cancelled : TouchPhase::Ended;
                }
                break;
            case K::MouseMove:
                mousePosition_ = e.pixel;
                break;
            case K::MouseButton:
                press(mouse_[static_cast<size_t>(e.id)], e.down);
                break;
            case K::Key:
                press(keys_[static_cast<size_t>(e.id)], e.down);
                break;
        }
    }
    // Deltas are taken after all events, so moves add up: x from 100 to 104 to 110 gives 10.
    // Touches added this frame lie past the end of before and get zero, even if they moved after
    // going down.
    for (size_t i = 0; i < touches_.size(); ++i)
        touches_[i].deltaPosition = i < before.size() ? touches_[i].position - before[i] : glm::vec2(0);
}

TRI_SUBSYSTEM(Input)

const Input& input(const Component& c) { return Input::of(c.engine()); }
Input& input(Engine& e) { return Input::of(e); }

}  // namespace tri
