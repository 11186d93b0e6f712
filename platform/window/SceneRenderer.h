#pragma once
// Draws what the scene's cameras see: a sky that pales from the camera's
// background colour to a haze at the horizon, every visible MeshRenderer as a
// solid lit by one sun and a soft ambient term and fading into that haze with
// distance, a dark disc on the ground under every moving body, every visible
// LineRenderer as a camera-facing strip of its width, each camera turned grey
// while its GrayscaleEffect is enabled. Needs a current OpenGL 3.3 context.
//
//   SceneRenderer r;              // after the context is made
//   r.draw(engine, width, height);
#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/window/Gl.h"
#include "platform/window/ShadowDiscs.h"

namespace tri::window {

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws every camera in draw order over the whole screen. With no camera
    // the screen is cleared to kNoCameraColour.
    void draw(const Engine& engine, int width, int height);

    static constexpr glm::vec4 kNoCameraColour{0.12f, 0.12f, 0.14f, 1};

private:
    struct Mesh {
        GLuint vao = 0, vbo = 0;
        GLsizei count = 0;
    };
    void drawCamera(const Engine& engine, const Camera& cam, bool first, const std::vector<ShadowDisc>& discs);
    void drawMeshes(const std::vector<MeshRenderer*>& meshes, bool seeThrough);
    void drawShadows(const std::vector<ShadowDisc>& discs);
    void drawLines(const Engine& engine, const Camera& cam);

    GLuint program_ = 0;
    GLint uModel_ = -1, uNormalMatrix_ = -1, uViewProj_ = -1, uColour_ = -1, uLit_ = -1, uShadow_ = -1, uGrey_ = -1, uRamp_ = -1, uEye_ = -1;
    GLint uSkyAmbient_ = -1, uFogColour_ = -1, uFogDistance_ = -1;
    GLuint sky_ = 0, skyVao_ = 0;
    GLint uSkyInverse_ = -1, uSkyZenith_ = -1, uSkyHorizon_ = -1, uSkyGrey_ = -1, uSkyRamp_ = -1;
    std::array<Mesh, 6> meshes_{};  // by MeshShape
    Mesh lines_;                    // a dynamic buffer of line strips
    Mesh disc_;                     // the shadow disc
};

}  // namespace tri::window
