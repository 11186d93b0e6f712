#include "platform/window/KeyboardStick.h"

#include <algorithm>

#include "platform/physics/DrivingControl.h"
#include "platform/physics/VehicleController.h"
#include "platform/ui/Widgets.h"

namespace tri::window {
namespace {

// How far the finger pushes, in fractions of the screen's height: further than
// any knob travels (the script clamps it), and a short pull back, which backs
// the character up instead of walking it.
constexpr float kPush = 0.12f;
constexpr float kPullBack = 0.02f;
constexpr float kTurnShare = 0.7f;  // sideways push while walking: mostly turn

bool eitherKey(const Uint8* keys, SDL_Scancode a, SDL_Scancode b) { return keys[a] || keys[b]; }

}  // namespace

const GameObject* KeyboardStick::findKnob(const Engine& engine, glm::vec2& centre) const {
    const GameObject* found = nullptr;
    engine.forEachObject([&](GameObject& o) {
        if (found || !o.activeInHierarchy()) return;
        const Image* image = o.getComponent<Image>();
        if (!image || !image->isActiveAndEnabled()) return;
        for (const std::string& script : knobScripts_)
            for (const auto& c : o.components())
                if (c->typeName() == script && c->isActiveAndEnabled()) {
                    centre = image->centrePixels();
                    found = &o;
                    return;
                }
    });
    return found;
}

std::vector<glm::vec2> KeyboardStick::fingers() const {
    std::vector<glm::vec2> out;
    if (phase_ != Phase::Up) out.push_back(position_);
    for (const Pedal& p : pedals_)
        if (p.control) out.push_back(p.at);
    return out;
}

// Each key holds its control while both stay: a key let go, or a control
// hidden (the form changed), lifts that finger.
void KeyboardStick::updateCar(const Engine& engine, const bool wanted[4], InputSource& feed) {
    const GameObject* visible[4] = {};
    if (wanted[0] || wanted[1] || wanted[2] || wanted[3])
        for (const DrivingControl* d : engine.findAll<DrivingControl>()) {
            const Image* image = d->gameObject().getComponent<Image>();
            const size_t i = static_cast<size_t>(d->input);
            if (i < 4 && !visible[i] && d->isActiveAndEnabled() && image && image->isActiveAndEnabled())
                visible[i] = &d->gameObject();
        }
    for (size_t i = 0; i < 4; ++i) {
        Pedal& p = pedals_[i];
        const int finger = kFinger + 1 + static_cast<int>(i);
        if (p.control && (!wanted[i] || p.control != visible[i])) {
            feed.touchEnded(finger, p.at);
            p.control = nullptr;
        }
        if (!p.control && wanted[i] && visible[i]) {
            p.control = visible[i];
            p.at = visible[i]->getComponent<Image>()->centrePixels();
            feed.touchBegan(finger, p.at);
        }
    }
}

void KeyboardStick::update(const Engine& engine, const Uint8* keys, InputSource& feed) {
    const bool up = eitherKey(keys, SDL_SCANCODE_UP, SDL_SCANCODE_W), down = eitherKey(keys, SDL_SCANCODE_DOWN, SDL_SCANCODE_S);
    const bool left = eitherKey(keys, SDL_SCANCODE_LEFT, SDL_SCANCODE_A), right = eitherKey(keys, SDL_SCANCODE_RIGHT, SDL_SCANCODE_D);
    const float sideways = static_cast<float>(right) - static_cast<float>(left);
    const float forward = static_cast<float>(up) - static_cast<float>(down);
    const bool wanted = sideways != 0 || forward != 0;
    // The car's controls, while no joystick shows (and not while one is held).
    const bool carKeys[4] = {up, down, left, right};  // by DrivingInput
    const bool noStick = wanted && phase_ == Phase::Up && !findKnob(engine, rest_);
    const bool none[4] = {false, false, false, false};
    updateCar(engine, noStick ? carKeys : none, feed);

    if (phase_ != Phase::Up && (!wanted || !knob_ || !knob_->activeInHierarchy())) {
        feed.touchEnded(kFinger, position_);
        phase_ = Phase::Up;
        knob_ = nullptr;
        return;
    }
    if (!wanted) return;
    const float h = static_cast<float>(Input::of(engine).screenHeight());
    if (phase_ == Phase::Up) {
        // Down on the knob first, alone in its frame, so the joystick sees a
        // touch on its image and takes it.
        knob_ = findKnob(engine, rest_);
        if (!knob_) return;
        position_ = rest_;
        feed.touchBegan(kFinger, position_);
        phase_ = Phase::Down;
        return;
    }
    glm::vec2 push(0);
    if (forward > 0)
        push = {sideways * kTurnShare * kPush, kPush};
    else if (forward < 0)
        push = {sideways * kPullBack, -kPullBack};
    else
        push = {sideways * kPush, 0};
    position_ = rest_ + push * h;
    feed.touchMoved(kFinger, position_);
    phase_ = Phase::Pushing;
}

}  // namespace tri::window
