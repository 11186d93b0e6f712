#include "platform/window/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/Log.h"
#include "platform/render/Renderer.h"
#include "platform/window/ShadowDiscs.h"
#include "platform/window/Shapes.h"

namespace tri::window {
namespace {

constexpr float kHaze = 0.45f;            // how far the horizon pales towards white
constexpr float kFogOfFarPlane = 0.35f;   // fog distance as a fraction of the far plane ...
constexpr float kMinFogDistance = 60.0f;  // ... but never thicker than this (metres)
constexpr float kMaxFogDistance = 220.0f; // ... nor thinner
constexpr float kSkyAmbientTint = 0.35f;  // the ambient light's pull towards the sky's colour
constexpr float kShadowAlpha = 0.45f;     // the darkest middle of a disc under a body
constexpr int kDiscSegments = 20;
constexpr float kOpaqueAlpha = 0.999f;    // a mesh colour's alpha from which it hides what is behind

// World-space lighting, so the light stays put while cameras move: one sun
// high up and slightly behind a camera that looks along +z, and a soft ambient
// term from a hemisphere (the sky's colour from above, a darker ground bounce
// from below). Far things fade into the sky's horizon colour (distance fog).
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vLocal = aPosition;
    vNormal = uNormalMatrix * aNormal;
    gl_Position = uViewProj * world;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
uniform vec4 uColour;
uniform float uLit;
uniform float uShadow;
uniform float uGrey;
uniform float uRamp;
uniform vec3 uEye;
uniform vec3 uSkyAmbient;
uniform vec3 uFogColour;
uniform float uFogDistance;
out vec4 fragColour;
const vec3 kSun = normalize(vec3(0.3, 0.8, -0.6));
const vec3 kSunColour = vec3(1.0, 0.96, 0.88);
const float kSunStrength = 0.6;
const float kAmbientStrength = 0.6;
const vec3 kGroundBounce = vec3(0.55, 0.5, 0.45);
void main() {
    vec3 c = uColour.rgb;
    float alpha = uColour.w;
    if (uShadow > 0.5) {
        // A disc of radius 1 on the xz plane, darkest in the middle.
        alpha *= 1.0 - smoothstep(0.35, 1.0, length(vLocal.xz));
    } else if (uLit > 0.5) {
        vec3 n = normalize(vNormal);
        // Either side of a face may be seen (mirrored scales, planes from below).
        if (dot(n, uEye - vWorld) < 0.0) n = -n;
        vec3 ambient = mix(kGroundBounce, uSkyAmbient, 0.5 + 0.5 * n.y) * kAmbientStrength;
        c *= ambient + kSunColour * kSunStrength * max(dot(n, kSun), 0.0);
    }
    if (uShadow < 0.5) {
        float d = length(vWorld - uEye) / uFogDistance;
        c = mix(c, uFogColour, clamp(1.0 - exp(-d * d), 0.0, 1.0));
    }
    if (uGrey > 0.5) c = vec3(clamp(dot(c, vec3(0.299, 0.587, 0.114)) + uRamp, 0.0, 1.0));
    fragColour = vec4(c, alpha);
}
)";

// The sky behind everything: a full-screen triangle at the far end of the
// depth range that looks up the view ray of each pixel. Above about 15 degrees it is the camera's background
// colour itself; towards the horizon it pales into haze, the fog's colour.
const char* kSkyVertexShader = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: behind every solid
}
)";

const char* kSkyFragmentShader = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform float uGrey;
uniform float uRamp;
out vec4 fragColour;
void main() {
    vec4 a = uInverseViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 ray = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = mix(uHorizon, uZenith, smoothstep(-0.02, 0.25, ray.y));
    if (uGrey > 0.5) c = vec3(clamp(dot(c, vec3(0.299, 0.587, 0.114)) + uRamp, 0.0, 1.0));
    fragColour = vec4(c, 1.0);
}
)";

GLuint compile(GLenum kind, const char* source) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        diagnostic(std::string("window: shader does not compile: ") + log);
    }
    return s;
}

void upload(GLuint vao, GLuint vbo, const std::vector<MeshVertex>& v, GLenum usage) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertex)), v.data(), usage);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
}

GLuint link(const char* vertex, const char* fragment) {
    const GLuint program = glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        diagnostic(std::string("window: shaders do not link: ") + log);
    }
    return program;
}

// The haze at the horizon: the background colour paled towards white.
glm::vec3 horizonOf(glm::vec3 background) { return glm::mix(background, glm::vec3(0.86f, 0.88f, 0.9f), kHaze); }


}  // namespace

SceneRenderer::SceneRenderer() {
    program_ = link(kVertexShader, kFragmentShader);
    uModel_ = glGetUniformLocation(program_, "uModel");
    uNormalMatrix_ = glGetUniformLocation(program_, "uNormalMatrix");
    uViewProj_ = glGetUniformLocation(program_, "uViewProj");
    uColour_ = glGetUniformLocation(program_, "uColour");
    uLit_ = glGetUniformLocation(program_, "uLit");
    uShadow_ = glGetUniformLocation(program_, "uShadow");
    uGrey_ = glGetUniformLocation(program_, "uGrey");
    uRamp_ = glGetUniformLocation(program_, "uRamp");
    uEye_ = glGetUniformLocation(program_, "uEye");
    uSkyAmbient_ = glGetUniformLocation(program_, "uSkyAmbient");
    uFogColour_ = glGetUniformLocation(program_, "uFogColour");
    uFogDistance_ = glGetUniformLocation(program_, "uFogDistance");
    sky_ = link(kSkyVertexShader, kSkyFragmentShader);
    uSkyInverse_ = glGetUniformLocation(sky_, "uInverseViewProj");
    uSkyZenith_ = glGetUniformLocation(sky_, "uZenith");
    uSkyHorizon_ = glGetUniformLocation(sky_, "uHorizon");
    uSkyGrey_ = glGetUniformLocation(sky_, "uGrey");
    uSkyRamp_ = glGetUniformLocation(sky_, "uRamp");
    glGenVertexArrays(1, &skyVao_);

    // The shadow disc: a fan of radius 1 on the xz plane, as a triangle list.
    std::vector<MeshVertex> disc;
    for (int i = 0; i < kDiscSegments; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / kDiscSegments;
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / kDiscSegments;
        const glm::vec3 up(0, 1, 0);
        disc.push_back({glm::vec3(0), up});
        disc.push_back({glm::vec3(std::cos(a0), 0, std::sin(a0)), up});
        disc.push_back({glm::vec3(std::cos(a1), 0, std::sin(a1)), up});
    }
    glGenVertexArrays(1, &disc_.vao);
    glGenBuffers(1, &disc_.vbo);
    upload(disc_.vao, disc_.vbo, disc, GL_STATIC_DRAW);
    disc_.count = static_cast<GLsizei>(disc.size());

    for (size_t i = 0; i < meshes_.size(); ++i) {
        Mesh& m = meshes_[i];
        const std::vector<MeshVertex> v = buildShape(static_cast<MeshShape>(i));
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        upload(m.vao, m.vbo, v, GL_STATIC_DRAW);
        m.count = static_cast<GLsizei>(v.size());
    }
    glGenVertexArrays(1, &lines_.vao);
    glGenBuffers(1, &lines_.vbo);
    glBindVertexArray(0);
}

SceneRenderer::~SceneRenderer() {
    for (Mesh* m : {&meshes_[0], &meshes_[1], &meshes_[2], &meshes_[3], &meshes_[4], &meshes_[5], &lines_, &disc_}) {
        glDeleteBuffers(1, &m->vbo);
        glDeleteVertexArrays(1, &m->vao);
    }
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteProgram(sky_);
    glDeleteProgram(program_);
}

void SceneRenderer::draw(const Engine& engine, int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const std::vector<Camera*> cams = camerasInDrawOrder(engine);
    if (cams.empty()) {
        glClearColor(kNoCameraColour.x, kNoCameraColour.y, kNoCameraColour.z, kNoCameraColour.w);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);  // the engine's frame is mirrored against GL's; the shader lights either side
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const std::vector<ShadowDisc> discs = findShadowDiscs(engine);
    for (size_t i = 0; i < cams.size(); ++i) drawCamera(engine, *cams[i], i == 0, discs);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
}

void SceneRenderer::drawCamera(const Engine& engine, const Camera& cam, bool first, const std::vector<ShadowDisc>& discs) {
    const GrayscaleEffect* grey = cam.gameObject().getComponent<GrayscaleEffect>();
    const bool isGrey = grey && grey->isActiveAndEnabled();
    const float ramp = isGrey ? grey->rampOffset : 0.0f;
    const glm::vec3 background(cam.backgroundColor);
    const glm::vec3 horizon = horizonOf(background);
    const glm::mat4 viewProj = cam.projectionMatrix() * cam.viewMatrix();

    // Solids first, then the sky only where none stands (the depth test
    // rejects the rest before shading: a software renderer would otherwise
    // shade the sky under every solid), then see-through meshes over both.
    // Later cameras (a minimap, an overlay camera) draw over the first with a
    // depth buffer of their own and no sky.
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(program_);
    const glm::vec3 eye = cam.gameObject().transform().position();
    const glm::vec3 skyAmbient = glm::mix(glm::vec3(1), glm::normalize(background + 0.05f) * 1.2f, kSkyAmbientTint);
    const float fog = std::clamp(cam.farClipPlane * kFogOfFarPlane, kMinFogDistance, kMaxFogDistance);
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(uEye_, 1, glm::value_ptr(eye));
    glUniform3fv(uSkyAmbient_, 1, glm::value_ptr(skyAmbient));
    glUniform3fv(uFogColour_, 1, glm::value_ptr(horizon));
    glUniform1f(uFogDistance_, fog);
    glUniform1f(uGrey_, isGrey ? 1.0f : 0.0f);
    glUniform1f(uRamp_, ramp);
    glUniform1f(uLit_, 1.0f);
    glUniform1f(uShadow_, 0.0f);

    const std::vector<MeshRenderer*> meshes = engine.findAll<MeshRenderer>();
    drawMeshes(meshes, false);
    if (first) {
        glUseProgram(sky_);
        const glm::mat4 inverse = glm::inverse(viewProj);
        glUniformMatrix4fv(uSkyInverse_, 1, GL_FALSE, glm::value_ptr(inverse));
        glUniform3fv(uSkyZenith_, 1, glm::value_ptr(background));
        glUniform3fv(uSkyHorizon_, 1, glm::value_ptr(horizon));
        glUniform1f(uSkyGrey_, isGrey ? 1.0f : 0.0f);
        glUniform1f(uSkyRamp_, ramp);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        glBindVertexArray(skyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glUseProgram(program_);
    }
    drawMeshes(meshes, true);
    drawShadows(discs);
    drawLines(engine, cam);
}

// The solid meshes, or the see-through ones (colour alpha below 1).
void SceneRenderer::drawMeshes(const std::vector<MeshRenderer*>& meshes, bool seeThrough) {
    for (const MeshRenderer* r : meshes) {
        if (!r->visible() || (r->color.w < kOpaqueAlpha) != seeThrough) continue;
        const Mesh& m = meshes_[static_cast<size_t>(r->shape)];
        const glm::mat4 model = r->gameObject().transform().localToWorld();
        // Once per mesh here, not once per vertex on the (software) GPU.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
        glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix3fv(uNormalMatrix_, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        glUniform4fv(uColour_, 1, glm::value_ptr(r->color));
        glBindVertexArray(m.vao);
        glDrawArrays(GL_TRIANGLES, 0, m.count);
    }
}

// After the solids, so a disc darkens only the ground it lies on; it writes no
// depth, and the offset keeps it above the surface it was placed on.
void SceneRenderer::drawShadows(const std::vector<ShadowDisc>& discs) {
    if (discs.empty()) return;
    glUniform1f(uShadow_, 1.0f);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    glBindVertexArray(disc_.vao);
    for (const ShadowDisc& d : discs) {
        glm::mat4 model = glm::translate(glm::mat4(1), d.centre);
        model = glm::scale(model, glm::vec3(d.radius, 1, d.radius));
        glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
        const glm::vec4 colour(0, 0, 0, kShadowAlpha * d.strength);
        glUniform4fv(uColour_, 1, glm::value_ptr(colour));
        glDrawArrays(GL_TRIANGLES, 0, disc_.count);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glUniform1f(uShadow_, 0.0f);
}

void SceneRenderer::drawLines(const Engine& engine, const Camera& cam) {
    const glm::vec3 eye = cam.gameObject().transform().position();
    const glm::mat4 identity(1);
    const glm::mat3 identityNormals(1);
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(identity));
    glUniformMatrix3fv(uNormalMatrix_, 1, GL_FALSE, glm::value_ptr(identityNormals));
    glUniform1f(uLit_, 0.0f);
    for (const LineRenderer* l : engine.findAll<LineRenderer>()) {
        if (!l->visible()) continue;
        const glm::vec3 a = l->worldPosition(0), b = l->worldPosition(1);
        const glm::vec3 along = b - a;
        // A strip across the line as the camera sees it: sideways to both the
        // line and the direction to the eye.
        glm::vec3 side = glm::cross(along, eye - (a + b) * 0.5f);
        if (glm::dot(side, side) < 1e-12f) side = glm::cross(along, glm::vec3(0, 1, 0));
        if (glm::dot(side, side) < 1e-12f) side = glm::vec3(1, 0, 0);
        side = glm::normalize(side) * (l->width * 0.5f);
        const glm::vec3 n(0, 1, 0);
        const std::vector<MeshVertex> v = {{a - side, n}, {b - side, n}, {b + side, n}, {a - side, n}, {b + side, n}, {a + side, n}};
        upload(lines_.vao, lines_.vbo, v, GL_STREAM_DRAW);
        glUniform4fv(uColour_, 1, glm::value_ptr(l->color));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    }
}

}  // namespace tri::window
