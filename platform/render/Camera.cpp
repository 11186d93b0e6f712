/*
 * Converts points between world, camera and viewport space and builds the matching OpenGL
 * matrices. Each call reads the transform and the fields afresh, so a change counts from the next
 * call. Both viewport conversions rest on one relation: at depth z, half the view's height is z *
 * tan(fieldOfView / 2), and half its width is that times aspect().
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/input/Input.h"

namespace tri {

TRI_REGISTER(Camera)
TRI_REGISTER(GrayscaleEffect)

namespace {

// Depth below which a point counts as on the camera plane. Dividing by it
// instead of the true depth keeps the result finite.
constexpr float kPlaneEpsilon = 1e-6f;

// Keeps the sign, so points just behind the plane still come out mirrored; exactly 0 counts as in
// front.
float safeDepth(float z) {
    if (std::abs(z) >= kPlaneEpsilon) return z;
    return z < 0 ? -kPlaneEpsilon : kPlaneEpsilon;
}

}  // namespace

float Camera::aspect() const {
    if (aspectOverride > 0) return aspectOverride;
    const Input& in = Input::of(engine());
    return static_cast<float>(in.screenWidth()) / static_cast<float>(in.screenHeight());
}

glm::vec3 Camera::worldToCamera(const glm::vec3& world) const {
    const Transform& t = transform();
    return glm::inverse(t.rotation()) * (world - t.position());
}

glm::vec3 Camera::worldToViewport(const glm::vec3& world) const {
    const glm::vec3 c = worldToCamera(world);
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float z = safeDepth(c.z);
    const float ndcX = c.x / (z * tanHalf * aspect());
    const float ndcY = c.y / (z * tanHalf);
    // With a 90 degree field and aspect 1, camera point (1, 0, 2) gives ndcX 0.5 and so x 0.75.
    // The true c.z is returned, not the adjusted depth, because viewportToWorld() multiplies by
    // it.
    return {(ndcX + 1) * 0.5f, (ndcY + 1) * 0.5f, c.z};
}

glm::vec3 Camera::viewportToWorld(const glm::vec3& v) const {
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float z = v.z;
    const glm::vec3 c{(v.x * 2 - 1) * z * tanHalf * aspect(), (v.y * 2 - 1) * z * tanHalf, z};
    const Transform& t = transform();
    return t.position() + t.rotation() * c;
}

glm::mat4 Camera::viewMatrix() const {
    // Engine camera space has +z forward; OpenGL looks down -z, so flip z.
    const Transform& t = transform();
    const glm::mat4 worldToCam = glm::mat4_cast(glm::inverse(t.rotation())) * glm::translate(glm::mat4(1), -t.position());
    // The flip comes last, once the point is in camera space; worldToCamera() leaves it out.
    return glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * worldToCam;
}

glm::mat4 Camera::projectionMatrix() const {
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

std::vector<Camera*> camerasInDrawOrder(const Engine& engine) {
    std::vector<Camera*> out;
    for (Camera* c : engine.findAll<Camera>())
        if (c->isActiveAndEnabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

}  // namespace tri
