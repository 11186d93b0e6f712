#pragma once
// The car's on-screen hand-brake control: its pressed flag is the vehicle
// controller's hand-brake input. It drives the vehicle named in `vehicle`, or
// every vehicle controller in the scene when that is unset.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

class VehicleController;
class PhysicsWorld;

class HandBrakeControl : public Component {
    TRI_TYPE(HandBrakeControl)
public:
    static void describe(Describe<HandBrakeControl>& d);

    bool pressed() const { return pressed_; }
    void setPressed(bool on) { pressed_ = on; }
    Ref<VehicleController> vehicle;

    void onEnable() override;
    void onDisable() override;

private:
    bool pressed_ = false;
    PhysicsWorld* world_ = nullptr;
};

}  // namespace tri
