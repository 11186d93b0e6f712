#pragma once
// A perspective camera.
//
//   glm::vec3 v = cam[f]->worldToViewport(marker.position());
//   v = glm::clamp(v, 0.0f, 1.0f);
//   marker.setPosition(cam[f]->viewportToWorld(v));
//
// Viewport points: x and y are fractions of the view (0,0 bottom-left, 1,1
// top-right); z is the depth in metres in front of the camera, measured along
// its forward (+z) axis, not the distance to the point. The two conversions are
// exact inverses for every point off the camera plane. A point behind the camera
// has a negative z and its x, y mirrored through the centre, as a projection
// gives them; a point on the camera plane (z = 0) has no viewport position and
// is reported far outside the view, on the side where it lies.
//
// The camera's scale is ignored; only its world position and rotation count.
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

class Engine;

class Camera : public Component {
    TRI_TYPE(Camera)
public:
    // Designer data.
    float fieldOfView = 60;      // vertical, degrees
    float nearClipPlane = 0.3f;  // metres
    float farClipPlane = 1000;   // metres
    float aspectOverride = 0;    // width / height; 0 = from the screen
    float depth = 0;             // drawing order: higher draws later, on top
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1};

    static void describe(Describe<Camera>& d) {
        d.field("fieldOfView", &Camera::fieldOfView);
        d.field("nearClipPlane", &Camera::nearClipPlane);
        d.field("farClipPlane", &Camera::farClipPlane);
        d.field("aspect", &Camera::aspectOverride);
        d.field("depth", &Camera::depth);
        d.field("backgroundColor", &Camera::backgroundColor);
    }

    // Width / height of the view: the override, else the screen's (the input
    // snapshot's screen size, which the window and the test harness set).
    float aspect() const;

    glm::vec3 worldToViewport(const glm::vec3& world) const;
    glm::vec3 viewportToWorld(const glm::vec3& viewport) const;
    // Camera-space point (+x right, +y up, +z forward) of a world point.
    glm::vec3 worldToCamera(const glm::vec3& world) const;

    // For the window: view and projection matrices (right-handed clip space, as
    // OpenGL wants; the engine's +z forward becomes -z).
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;

};

// The cameras the window draws, back to front: enabled, on active objects,
// ordered by `depth` (ties keep scene order).
std::vector<Camera*> camerasInDrawOrder(const Engine& engine);

// The grey-scale image effect of a camera: the hero's cameras turn grey while
// the hero dies. Only its enabled flag matters; the window draws it.
class GrayscaleEffect : public Component {
    TRI_TYPE(GrayscaleEffect)
public:
    float rampOffset = 0;  // brightness shift of the grey ramp (-1..1)
    static void describe(Describe<GrayscaleEffect>& d) { d.field("rampOffset", &GrayscaleEffect::rampOffset); }
};

}  // namespace tri
