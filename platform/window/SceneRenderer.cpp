#include "platform/window/SceneRenderer.h"

#include <cstdio>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/Log.h"
#include "platform/render/Renderer.h"
#include "platform/window/Shapes.h"

namespace tri::window {
namespace {

// World-space lighting, so the light stays put while cameras move: a sun high
// up and slightly behind a camera that looks along +z, plus a fixed ambient.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = transpose(inverse(mat3(uModel))) * aNormal;
    gl_Position = uViewProj * world;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
uniform vec4 uColour;
uniform float uLit;
uniform float uGrey;
uniform float uRamp;
uniform vec3 uEye;
out vec4 fragColour;
const vec3 kSun = normalize(vec3(0.3, 0.8, -0.6));
const float kAmbient = 0.45;
void main() {
    vec3 c = uColour.rgb;
    if (uLit > 0.5) {
        vec3 n = normalize(vNormal);
        // Either side of a face may be seen (mirrored scales, planes from below).
        if (dot(n, uEye - vWorld) < 0.0) n = -n;
        c *= kAmbient + (1.0 - kAmbient) * max(dot(n, kSun), 0.0);
    }
    if (uGrey > 0.5) c = vec3(clamp(dot(c, vec3(0.299, 0.587, 0.114)) + uRamp, 0.0, 1.0));
    fragColour = vec4(c, uColour.w);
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

glm::vec3 greyed(glm::vec3 c, float ramp) {
    return glm::vec3(glm::clamp(glm::dot(c, glm::vec3(0.299f, 0.587f, 0.114f)) + ramp, 0.0f, 1.0f));
}

}  // namespace

SceneRenderer::SceneRenderer() {
    program_ = glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    uModel_ = glGetUniformLocation(program_, "uModel");
    uViewProj_ = glGetUniformLocation(program_, "uViewProj");
    uColour_ = glGetUniformLocation(program_, "uColour");
    uLit_ = glGetUniformLocation(program_, "uLit");
    uGrey_ = glGetUniformLocation(program_, "uGrey");
    uRamp_ = glGetUniformLocation(program_, "uRamp");
    uEye_ = glGetUniformLocation(program_, "uEye");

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
    for (Mesh* m : {&meshes_[0], &meshes_[1], &meshes_[2], &meshes_[3], &meshes_[4], &meshes_[5], &lines_}) {
        glDeleteBuffers(1, &m->vbo);
        glDeleteVertexArrays(1, &m->vao);
    }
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
    glUseProgram(program_);
    for (size_t i = 0; i < cams.size(); ++i) drawCamera(engine, *cams[i], i == 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
}

void SceneRenderer::drawCamera(const Engine& engine, const Camera& cam, bool first) {
    const GrayscaleEffect* grey = cam.gameObject().getComponent<GrayscaleEffect>();
    const bool isGrey = grey && grey->isActiveAndEnabled();
    const float ramp = isGrey ? grey->rampOffset : 0.0f;

    // The first camera paints the background; later ones draw over it (a
    // minimap, an overlay camera) with a depth buffer of their own.
    if (first) {
        const glm::vec3 bg = isGrey ? greyed(glm::vec3(cam.backgroundColor), ramp) : glm::vec3(cam.backgroundColor);
        glClearColor(bg.x, bg.y, bg.z, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    const glm::mat4 viewProj = cam.projectionMatrix() * cam.viewMatrix();
    const glm::vec3 eye = cam.gameObject().transform().position();
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(uEye_, 1, glm::value_ptr(eye));
    glUniform1f(uGrey_, isGrey ? 1.0f : 0.0f);
    glUniform1f(uRamp_, ramp);
    glUniform1f(uLit_, 1.0f);

    for (const MeshRenderer* r : engine.findAll<MeshRenderer>()) {
        if (!r->visible()) continue;
        const Mesh& m = meshes_[static_cast<size_t>(r->shape)];
        const glm::mat4 model = r->gameObject().transform().localToWorld();
        glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
        glUniform4fv(uColour_, 1, glm::value_ptr(r->color));
        glBindVertexArray(m.vao);
        glDrawArrays(GL_TRIANGLES, 0, m.count);
    }
    drawLines(engine, cam);
}

void SceneRenderer::drawLines(const Engine& engine, const Camera& cam) {
    const glm::vec3 eye = cam.gameObject().transform().position();
    const glm::mat4 identity(1);
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(identity));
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
