#pragma once
// The unit solids a MeshRenderer can name, as triangle lists with one normal per
// vertex, in the object's own frame (+x right, +y up, +z forward):
//   cube      1 × 1 × 1, centred
//   sphere    radius 0.5
//   capsule   radius 0.5, 2 tall along y (a cylinder of 1 between two half spheres)
//   cylinder  radius 0.5, 2 tall along y
//   plane     10 × 10 on the xz plane, facing +y
//   quad      1 × 1 on the xy plane, facing -z (towards a camera looking along +z)
// The object's scale stretches them to size.
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Renderer.h"

namespace tri::window {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
};

std::vector<MeshVertex> buildShape(MeshShape shape);

}  // namespace tri::window
