#pragma once
// The car's on-screen driving controls, as a phone racing game has them: an
// accelerator and a brake/reverse pedal, and steer-left and steer-right
// buttons. Each is a press-and-hold widget: put it on an object with an Image
// (its rectangle is where the player presses); its pressed flag is set while a
// pointer holds it and cleared when the pointer comes up or the control is
// disabled or hidden with its object. The vehicle controller reads the pressed
// controls as its driver input every physics step (VehicleController.h):
//
//   accelerator   throttle 1
//   brake         brakes while the car rolls forward; once it has (nearly)
//                 stopped or rolls backward, reverses (throttle -1)
//   steerLeft     steering -1
//   steerRight    steering 1
//
// A control drives the vehicle named in `vehicle`, or every vehicle controller
// that takes driver input when that is unset.
//
// Scene file:
//   {"type": "DrivingControl", "input": "accelerator", "vehicle": "Car"}
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

class VehicleController;

enum class DrivingInput { Accelerator, Brake, SteerLeft, SteerRight };

// "accelerator", "brake", "steerLeft", "steerRight".
std::string_view drivingInputName(DrivingInput i);

template <>
struct FieldCodec<DrivingInput> {
    static constexpr const char* kind = "string";
    static void read(DrivingInput& v, const json& j, FieldContext&);
    static json write(const DrivingInput& v, const FieldContext&) { return std::string(drivingInputName(v)); }
};

class DrivingControl : public Script {
    TRI_TYPE(DrivingControl)
public:
    DrivingInput input = DrivingInput::Accelerator;
    Ref<VehicleController> vehicle;  // unset: every vehicle that takes driver input

    static void describe(Describe<DrivingControl>& d) {
        d.field("input", &DrivingControl::input);
        d.field("vehicle", &DrivingControl::vehicle);
        d.field("pressed", &DrivingControl::pressed_);
    }

    bool pressed() const { return pressed_; }
    void setPressed(bool on) { pressed_ = on; }
    // Whether this control, pressed, drives `v`.
    bool drives(const VehicleController& v) const;

    void onPointerDown() override { pressed_ = true; }
    void onPointerUp() override { pressed_ = false; }
    void onEnable() override;
    void onDisable() override;

private:
    bool pressed_ = false;
};

// The enabled driving controls of an engine, for the vehicle controllers.
class DrivingControls final : public Subsystem {
public:
    explicit DrivingControls(Engine&) {}
    static DrivingControls& of(const Engine& engine);

    // Whether a pressed control of that input drives `v`.
    bool held(DrivingInput input, const VehicleController& v) const;

    void add(DrivingControl& c);
    void remove(DrivingControl& c);

private:
    std::vector<DrivingControl*> controls_;
};

}  // namespace tri
