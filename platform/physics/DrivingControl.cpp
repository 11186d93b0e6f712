/*
 * Keeps a set of the enabled driving controls and answers, for a vehicle and an input, whether a
 * pressed control applies. Controls enter the set in onEnable and leave it in onDisable; it holds
 * bare pointers, so that pairing keeps them valid. Nothing is cached: held() reads the pressed
 * flags at each call.
 */
#include "platform/physics/DrivingControl.h"

#include <algorithm>

#include "platform/physics/VehicleController.h"

namespace tri {

TRI_REGISTER(DrivingControl)
TRI_SUBSYSTEM(DrivingControls)

namespace {
// read() accepts only the inputs listed here, so a new enumerator needs an entry as well as a case
// in drivingInputName.
constexpr DrivingInput kInputs[] = {DrivingInput::Accelerator, DrivingInput::Brake, DrivingInput::SteerLeft,
                                    DrivingInput::SteerRight};
}

std::string_view drivingInputName(DrivingInput i) {
    switch (i) {
        case DrivingInput::Accelerator: return "accelerator";
        case DrivingInput::Brake: return "brake";
        case DrivingInput::SteerLeft: return "steerLeft";
        case DrivingInput::SteerRight: return "steerRight";
    }
    return "accelerator";
}

void FieldCodec<DrivingInput>::read(DrivingInput& v, const json& j, FieldContext&) {
    if (j.is_string())
        for (DrivingInput i : kInputs)
            if (j.get<std::string>() == drivingInputName(i)) {
                v = i;
                return;
            }
    throw LoadError("expected one of \"accelerator\", \"brake\", \"steerLeft\", \"steerRight\"");
}

// A named vehicle is matched by address, whatever its driverInput says; that flag decides only
// when the reference yields no vehicle.
bool DrivingControl::drives(const VehicleController& v) const {
    const VehicleController* target = vehicle.get();
    return target ? target == &v : v.driverInput;
}

void DrivingControl::onEnable() { DrivingControls::of(engine()).add(*this); }

void DrivingControl::onDisable() {
    // A control hidden under the finger never sees the pointer come up.
    pressed_ = false;
    // Unlike of(), this tolerates an engine that has no such set.
    if (DrivingControls* set = engine().subsystem<DrivingControls>()) set->remove(*this);
}

DrivingControls& DrivingControls::of(const Engine& engine) { return *engine.subsystem<DrivingControls>(); }

bool DrivingControls::held(DrivingInput input, const VehicleController& v) const {
    for (const DrivingControl* c : controls_)
        if (c->input == input && c->pressed() && c->drives(v)) return true;
    return false;
}

void DrivingControls::add(DrivingControl& c) {
    if (std::find(controls_.begin(), controls_.end(), &c) == controls_.end()) controls_.push_back(&c);
}

void DrivingControls::remove(DrivingControl& c) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), &c), controls_.end());
}

}  // namespace tri
