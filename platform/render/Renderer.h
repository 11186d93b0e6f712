#pragma once
// Things the window draws. Every renderer has an enabled flag ("turn off the
// missile's mesh renderer") and a colour; what it looks like otherwise is its
// own data. Headless runs draw nothing, but the flags and shapes stay readable.
//
//   gameObject().require<tri::MeshRenderer>("MeshRenderer").setEnabled(false);
//
//   gunline->setEnabled(true);
//   gunline->setPosition(0, transform().position());
//   gunline->setPosition(1, origin + direction * range);
#include <array>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

class Renderer : public Component {
public:
    glm::vec4 color{1, 1, 1, 1};
    // Drawn at all: enabled on an active object.
    bool visible() const { return isActiveAndEnabled(); }
};

// A simple solid the window can draw: a unit shape under the object's transform
// (scale gives its size), in one colour.
enum class MeshShape : uint8_t { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

const char* toString(MeshShape s);

template <>
struct FieldCodec<MeshShape> {
    static constexpr const char* kind = "string";
    static void read(MeshShape& v, const json& j, FieldContext&);  // "cube", "sphere", ...
    static json write(const MeshShape& v, const FieldContext&) { return toString(v); }
};

class MeshRenderer : public Renderer {
    TRI_TYPE(MeshRenderer)
public:
    MeshShape shape = MeshShape::Cube;

    static void describe(Describe<MeshRenderer>& d) {
        d.field("shape", &MeshRenderer::shape);
        d.field<glm::vec4>("color", &MeshRenderer::color);
    }
};

// A straight line between two points (the laser's beam).
class LineRenderer : public Renderer {
    TRI_TYPE(LineRenderer)
public:
    static constexpr int kPositionCount = 2;
    float width = 0.1f;        // metres
    bool useWorldSpace = true; // false: the points are in the object's own frame

    static void describe(Describe<LineRenderer>& d) {
        d.field("width", &LineRenderer::width);
        d.field("useWorldSpace", &LineRenderer::useWorldSpace);
        d.field<glm::vec4>("color", &LineRenderer::color);
        d.field("start", &LineRenderer::start_);
        d.field("end", &LineRenderer::end_);
    }

    int positionCount() const { return kPositionCount; }
    // Index 0 or 1; any other index throws MissingReference.
    void setPosition(int index, const glm::vec3& p);
    glm::vec3 getPosition(int index) const;
    // The two points in world space, whatever useWorldSpace says.
    glm::vec3 worldPosition(int index) const;

private:
    glm::vec3 start_{0};
    glm::vec3 end_{0, 0, 1};
};

}  // namespace tri
