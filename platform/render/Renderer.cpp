/*
 * Holds the shape names and the line's end points. One table serves both directions, writing a
 * shape as text and reading it back, so a new shape needs a row there, a larger array size and a
 * new word in the read error.
 */
#include "platform/render/Renderer.h"

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace tri {

TRI_REGISTER(MeshRenderer)
TRI_REGISTER(LineRenderer)

namespace {
constexpr std::array<std::pair<MeshShape, const char*>, 6> kShapes{{
    {MeshShape::Cube, "cube"},
    {MeshShape::Sphere, "sphere"},
    {MeshShape::Capsule, "capsule"},
    {MeshShape::Cylinder, "cylinder"},
    {MeshShape::Plane, "plane"},
    {MeshShape::Quad, "quad"},
}};
}  // namespace

const char* toString(MeshShape s) {
    for (auto& [shape, name] : kShapes)
        if (shape == s) return name;
    // Reached only by a value with no row in the table.
    return "cube";
}

void FieldCodec<MeshShape>::read(MeshShape& v, const json& j, FieldContext&) {
    if (j.is_string())
        for (auto& [shape, name] : kShapes)
            if (j.get<std::string>() == name) {
                v = shape;
                return;
            }
    // Anything but an exact, lower-case name ends here, with v left unchanged.
    throw LoadError("expected one of \"cube\", \"sphere\", \"capsule\", \"cylinder\", \"plane\", \"quad\"");
}

void LineRenderer::setPosition(int index, const glm::vec3& p) {
    // Checked first, because the choice below would take any index but 0 for the end point.
    if (index < 0 || index >= kPositionCount) throwIndex(index, kPositionCount, "LineRenderer position");
    (index == 0 ? start_ : end_) = p;
}

glm::vec3 LineRenderer::getPosition(int index) const {
    if (index < 0 || index >= kPositionCount) throwIndex(index, kPositionCount, "LineRenderer position");
    return index == 0 ? start_ : end_;
}

glm::vec3 LineRenderer::worldPosition(int index) const {
    const glm::vec3 p = getPosition(index);
    return useWorldSpace ? p : transform().transformPoint(p);
}

}  // namespace tri
