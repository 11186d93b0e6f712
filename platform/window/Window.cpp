/*
 * Plays one engine's scene in a window, one pass of the loop per frame. Each pass queues scripted
 * events, turns SDL events and held keys into engine input, runs the engine for a chosen frame
 * length, then draws the scene with the Dear ImGui layers on top and swaps buffers. The frame
 * length is summed into one play clock, which also dates the sound log and decides when a timed
 * run ends. Screenshots are taken between drawing and swapping. Set-up runs SDL, window, GL
 * context, ImGui, renderer, and teardown releases them with the context outliving what was built
 * on it.
 */
#include "platform/window/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <deque>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "platform/audio/Audio.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/services/Services.h"
#include "platform/window/EventScript.h"
#include "platform/window/Gl.h"
#include "platform/window/KeyboardStick.h"
#include "platform/window/SceneRenderer.h"
#include "platform/window/Screenshot.h"
#include "platform/window/SdlInput.h"
#include "platform/window/SoundPlayer.h"
#include "platform/window/WidgetPainter.h"

namespace tri::window {
namespace {

constexpr double kFixedFrame = 1.0 / 60.0;  // screenshot runs: one frame is 1/60 s
constexpr float kFontPixels = 32;            // the label font is rasterised this big and scaled down
constexpr float kOverlayFontPixels = 15;
constexpr double kSoundShownSeconds = 4;     // how long a sound stays in the on-screen log
constexpr size_t kSoundLines = 8;
// With three sites listed, a fourth is replaced by a single "stopped ..." line.
constexpr int kStopsListed = 3;
constexpr float kOverlayPad = 4;
constexpr ImU32 kOverlayBack = IM_COL32(0, 0, 0, 120);
constexpr ImU32 kBrightText = IM_COL32(255, 255, 255, 235);
constexpr ImU32 kDimText = IM_COL32(200, 200, 200, 200);

// Tried in order; the first path that exists supplies both font sizes.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
};

// What the game would play, shown for a few seconds each.
struct SoundLine {
    std::string text;
    // A reading of realTime_, so it counts seconds of play, not wall-clock time.
    double shownAt = 0;
};

// Owns the SDL window, the GL context and the ImGui context for one run. The sound sink set in
// open() captures this object's address, so the player must stay where it is until the destructor
// removes the sink. The engine is held by reference and must outlive it.
class WindowPlayer {
public:
    // Nothing is opened here; run() does that, so the destructor has to cope with a player that
    // was never opened or only partly opened.
    WindowPlayer(Engine& engine, const WindowOptions& options)
        : engine_(engine), options_(options), stick_(options.knobScripts) {}
    ~WindowPlayer();
    int run();

private:
    bool open();
    void openSound();
    void pollEvents();
    bool finished(int played) const;
    // Sets rc to 1 on a failed write and otherwise leaves it alone, so an earlier failure is not
    // overwritten.
    void writeFinalScreenshot(int& rc);
    void drawFrame();
    void drawDebugOverlay();
    void drawAdOverlay();
    void updateScreen();
    std::filesystem::path nextScreenshotName() const;

    Engine& engine_;
    // A copy, but the hooks pointer inside it still refers to the caller's object, which must live
    // through run().
    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    // Set once the context and both ImGui backends exist; the destructor shuts them down only
    // then.
    bool imguiReady_ = false;
    // A pointer so that it can be created after the GL context and destroyed before it, whatever
    // the member order.
    std::unique_ptr<SceneRenderer> renderer_;
    SdlInput input_;
    KeyboardStick stick_;
    SoundPlayer sound_;
    // Stays null when no file in kFontFiles exists; the built-in fallback font is given to
    // overlayFont_ alone.
    ImFont* labelFont_ = nullptr;
    ImFont* overlayFont_ = nullptr;
    // Drawable size in pixels, refreshed by updateScreen() and kept at 1 or more, so dividing by
    // it is defined.
    int pixelsW_ = 1, pixelsH_ = 1;
    bool running_ = true;
    bool showOverlay_ = true;
    // F12 only sets this flag during event polling; run() takes the picture later, once the frame
    // has been drawn.
    bool screenshotKey_ = false;
    // The last keep-awake answer acted on, so SDL is called only when the game changes its mind.
    bool keepAwake_ = false;
    // Screenshot runs: every frame 1/60 s, and nothing on screen that differs
    // from one run of the same command to the next.
    bool fixedStep_ = false;
    // Sum of the frame lengths given to the engine. In a screenshot run these are fixed steps, so
    // it can differ widely from the time that really passed.
    double realTime_ = 0;
    // Oldest at the front; capped by the sink in open() and thinned by age in drawDebugOverlay().
    std::deque<SoundLine> sounds_;
};

// Also runs after a failed open(), hence the checks on each handle. The order matters: the
// renderer and ImGui's OpenGL backend go while the context still exists, then the context, then
// its window, and SDL itself last.
WindowPlayer::~WindowPlayer() {
    // First of all, because the sink uses sound_, sounds_ and engine_ through a captured pointer
    // to this player.
    Audio::setSink(nullptr);
    sound_.close();
    renderer_.reset();
    if (imguiReady_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    // The game may still have been asking to stay awake when the loop ended.
    SDL_EnableScreenSaver();
    SDL_Quit();
}

// Returns false at the first step that fails and cleans up nothing itself; what was already
// created is left to the destructor.
bool WindowPlayer::open() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        diagnostic(std::string("window: cannot start SDL video: ") + SDL_GetError());
        return false;
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both. Version 3.3 core matches the "#version 330 core" given to ImGui below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                               options_.height, flags);
    if (!window_) {
        diagnostic(std::string("window: cannot open a window: ") + SDL_GetError());
        return false;
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        diagnostic(std::string("window: cannot get an OpenGL 3.3 context: ") + SDL_GetError());
        return false;
    }
    // The swap interval, ImGui's OpenGL backend and the renderer all work on the current context,
    // so this comes before them.
    SDL_GL_MakeCurrent(window_, gl_);
    // Screenshot runs go as fast as they can; interactive ones follow the display.
    SDL_GL_SetSwapInterval(options_.screenshot.empty() ? 1 : 0);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the player keeps no layout file
    ImGui::StyleColorsDark();
    for (const char* f : kFontFiles)
        if (std::filesystem::exists(f)) {
            overlayFont_ = io.Fonts->AddFontFromFileTTF(f, kOverlayFontPixels);
            labelFont_ = io.Fonts->AddFontFromFileTTF(f, kFontPixels);
            break;
        }
    if (!overlayFont_) overlayFont_ = io.Fonts->AddFontDefault();
    ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    imguiReady_ = true;

    renderer_ = std::make_unique<SceneRenderer>();
    Input::of(engine_).setPlatform(options_.touch ? PlatformKind::Phone : PlatformKind::Desktop);
    services(engine_).setHeadless(false);
    openSound();
    // Runs for each sound event, muted or not, so the log fills even without a device. The line is
    // the kind, then the object, the quoted clip and a paused mark, each only when present: a
    // silent event of object Door with clip creak ends in: Door "creak" (paused).
    Audio::setSink([this](const SoundEvent& e) {
        sound_.onEvent(engine_, e);
        std::string line = toString(e.kind);
        if (!e.object.empty()) line += " " + e.object;
        if (!e.clip.empty()) line += " \"" + e.clip + "\"";
        if (!e.audible) line += " (paused)";
        sounds_.push_back({std::move(line), realTime_});
        // The ninth line pushes out the oldest, which bounds the list even while the overlay is
        // hidden and nothing removes lines by age.
        if (sounds_.size() > kSoundLines) sounds_.pop_front();
    });
    // The first pollEvents() hands events to input_ before it refreshes the size itself, so the
    // scale must be known by now.
    updateScreen();
    return true;
}

// A machine without a sound device (a server, a test under Xvfb) plays silent;
// nothing else depends on sound.
void WindowPlayer::openSound() {
    if (options_.mute) return;
    sound_.open();
}

// The engine's screen is the drawable in pixels; mouse positions come in
// window coordinates, which differ from pixels on high-DPI displays.
void WindowPlayer::updateScreen() {
    int winW = 1, winH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    SDL_GL_GetDrawableSize(window_, &pixelsW_, &pixelsH_);
    // A window can report a drawable of zero size, for example while minimised; 1 keeps later
    // divisions defined.
    pixelsW_ = std::max(1, pixelsW_);
    pixelsH_ = std::max(1, pixelsH_);
    Input::of(engine_).source().setScreenSize(pixelsW_, pixelsH_);
    // The last argument is pixels per window unit: a drawable 2560 wide in a window 1280 wide
    // gives 2.
    input_.setScreen(pixelsW_, pixelsH_, static_cast<float>(pixelsW_) / static_cast<float>(std::max(1, winW)));
}

void WindowPlayer::pollEvents() {
    // Read once, before the loop, so all events of this poll share one answer. WantCaptureMouse
    // comes from the previous ImGui frame; an open ad overlay counts as captured too.
    const bool captured = ImGui::GetIO().WantCaptureMouse || services(engine_).localAds().overlay().has_value();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // ImGui sees every event first, including the key presses withheld from the game below.
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (e.type == SDL_QUIT) running_ = false;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) running_ = false;
        // Repeats are ignored, or holding the key would flip the overlay on and off.
        if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F1) showOverlay_ = !showOverlay_;
        if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F12) screenshotKey_ = true;
        if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F2 && options_.hooks) options_.hooks->toggleTools();
        // Typing into a tool's text field is not the game's input.
        if (e.type == SDL_KEYDOWN && ImGui::GetIO().WantTextInput) continue;
        // While a text field has focus only key presses are skipped. Releases still get here, so a
        // key pressed before the field took focus can still be let go.
        input_.handle(e, Input::of(engine_).source(), captured);
    }
    // After the events, because one of them may have resized the window; the coming frame then
    // runs and draws at the new size.
    updateScreen();
    // Keys typed into an ImGui field (the overlay's) do not steer.
    static const Uint8 kNoKeys[SDL_NUM_SCANCODES] = {};
    // SDL's array is brought up to date by the event loop above. Swapping in the empty one makes
    // every key look released, so an arrow held when a field takes focus lets go of the stick.
    const Uint8* keys = ImGui::GetIO().WantCaptureKeyboard ? kNoKeys : SDL_GetKeyboardState(nullptr);
    stick_.update(engine_, keys, Input::of(engine_).source());
    const bool awake = Input::of(engine_).keepAwake();
    if (awake != keepAwake_) {
        keepAwake_ = awake;
        awake ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
    }
}

// One line along the bottom-left edge (where it hides the least of a HUD), the
// stopped sites above it, and the sounds above those. Drawn straight into the
// foreground list, measured each frame, so a longer line never gets cut.
void WindowPlayer::drawDebugOverlay() {
    if (!showOverlay_) return;
    while (!sounds_.empty() && realTime_ - sounds_.front().shownAt > kSoundShownSeconds) sounds_.pop_front();
    struct Line {
        std::string text;
        ImU32 colour;
    };
    // Filled from top to bottom as drawn: sounds, stopped sites, then the status line at the
    // window's edge.
    std::vector<Line> lines;
    for (const SoundLine& s : sounds_) lines.push_back({"sound: " + s.text, kDimText});
    int listed = 0;
    for (const StopRecord& s : engine_.stops()) {
        // The count is compared before it is raised, so three sites are listed in full and only a
        // fourth brings the dots.
        if (listed++ == kStopsListed) {
            lines.push_back({"stopped ...", kDimText});
            break;
        }
        lines.push_back({"stopped " + std::to_string(s.count) + "x " + s.site, kDimText});
    }
    // Screenshot runs leave the frame rate out: it is the one figure that
    // differs between two runs of the same command.
    char fps[32] = "";
    if (!fixedStep_) std::snprintf(fps, sizeof fps, " | %.0f fps", static_cast<double>(ImGui::GetIO().Framerate));
    char status[256];
    std::snprintf(status, sizeof status, "scene %d \"%s\"%s | frame %llu | time scale %g | stops %d%s",
                  engine_.sceneIndex(), engine_.sceneName().c_str(), fps,
                  static_cast<unsigned long long>(engine_.time().frameCount), static_cast<double>(engine_.timeScale()),
                  engine_.stopCount(), Audio::paused() ? " | sound paused" : "");
    lines.push_back({status, kBrightText});

    // Measuring and drawing both use the current font, so this must run between PushFont and
    // PopFont in drawFrame().
    ImDrawList& dl = *ImGui::GetForegroundDrawList();
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    // Measured up from the bottom edge: with a display 720 high, 20 per line and 4 lines, text
    // starts at 720 - 4 - 80 = 636 and the box at 632.
    float y = ImGui::GetIO().DisplaySize.y - kOverlayPad - lineHeight * static_cast<float>(lines.size());
    float width = 0;
    for (const Line& l : lines) width = std::max(width, ImGui::CalcTextSize(l.text.c_str()).x);
    dl.AddRectFilled(ImVec2(0, y - kOverlayPad), ImVec2(width + 2 * kOverlayPad, ImGui::GetIO().DisplaySize.y), kOverlayBack);
    for (const Line& l : lines) {
        dl.AddText(ImVec2(kOverlayPad, y), l.colour, l.text.c_str());
        y += lineHeight;
    }
}

void WindowPlayer::drawAdOverlay() {
    LocalAdService& ads = services(engine_).localAds();
    const auto overlay = ads.overlay();
    if (!overlay) return;
    const ImGuiIO& io = ImGui::GetIO();
    // The background list lies under ImGui windows, so the shade dims the game but not the dialog
    // and its button.
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, IM_COL32(0, 0, 0, 170));
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x / 2, io.DisplaySize.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
    if (ImGui::Begin("##rewarded", nullptr, flags)) {
        // The floor avoids dividing by zero when the overlay is set to last no time. With 30 s in
        // total and 12 left, the bar shows 1 - 12 / 30 = 0.6.
        const double total = std::max(ads.settings().overlaySeconds, 1e-6);
        ImGui::Text("Rewarded video (placement %d)", overlay->placement);
        ImGui::ProgressBar(static_cast<float>(1 - overlay->remaining / total), ImVec2(280, 0));
        // Rounded up, so the last fraction of a second reads 1 and not 0.
        ImGui::Text("%.0f s left", std::ceil(overlay->remaining));
        if (ImGui::Button("Skip (no reward)")) ads.skip();
    }
    // ImGui requires End() even when Begin() returned false, so it stands outside the if.
    ImGui::End();
}

// The scene is drawn first and ImGui's data last, so widgets and overlays land on top. Everything
// between NewFrame() and Render() belongs to one ImGui frame, including the tools drawn by the
// hook.
void WindowPlayer::drawFrame() {
    renderer_->draw(engine_, pixelsW_, pixelsH_);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::PushFont(overlayFont_);
    WidgetPaintStyle style;
    style.font = labelFont_;
    style.pointers = input_.heldPointers();
    // The fingers simulated by the arrow keys join the real pointers, so the painter receives both
    // in one list.
    for (glm::vec2 p : stick_.fingers()) style.pointers.push_back(p);
    style.knobScripts = options_.knobScripts;
    paintWidgets(engine_, style);
    drawAdOverlay();
    drawDebugOverlay();
    if (options_.hooks) options_.hooks->drawTools(engine_);
    ImGui::PopFont();
    ImGui::Render();
    glViewport(0, 0, pixelsW_, pixelsH_);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// A relative name, so the file lands in the current directory: scene Menu at engine frame 120
// gives triform-Menu-120.png.
std::filesystem::path WindowPlayer::nextScreenshotName() const {
    return "triform-" + engine_.sceneName() + "-" + std::to_string(engine_.time().frameCount) + ".png";
}

// Called with the frame just drawn already counted. Whichever limit is reached first ends the run;
// with neither set it stays false and the window waits to be closed.
bool WindowPlayer::finished(int played) const {
    if (options_.frames > 0 && played >= options_.frames) return true;
    if (options_.atSeconds < 0) return false;
    // Counted in whole frames when they are 1/60 s each, so a sum's rounding
    // never moves the moment by a frame.
    const double playedSeconds = fixedStep_ ? static_cast<double>(played) * kFixedFrame : realTime_;
    // The tiny allowance covers a product that falls a hair short of the target. At 1/60 s a
    // frame, atSeconds 0.05 is met after 3 frames.
    return playedSeconds >= options_.atSeconds - 1e-9;
}

void WindowPlayer::writeFinalScreenshot(int& rc) {
    if (options_.screenshot.empty()) return;
    if (writeScreenshot(options_.screenshot, pixelsW_, pixelsH_))
        std::cout << "screenshot " << options_.screenshot.string() << " (" << pixelsW_ << "x" << pixelsH_ << ", frame "
                  << engine_.time().frameCount << ")\n";
    else
        rc = 1;
}

// One frame: the player's input, the game's frame, the picture. The frame's
// length is the real time since the last one, or exactly 1/60 s in a
// screenshot run.
int WindowPlayer::run() {
    // Read before open(), so a bad script is reported without a window appearing.
    EventScript script;
    if (!options_.events.empty()) {
        std::string error;
        if (!script.load(options_.events, error)) {
            diagnostic("window: " + error);
            return 1;
        }
    }
    fixedStep_ = !options_.screenshot.empty();
    if (!open()) return 1;
    const auto started = std::chrono::steady_clock::now();
    auto last = started;
    int played = 0;
    int rc = 0;
    // Where a frame's time goes, said when the window closes.
    double gameSeconds = 0, drawSeconds = 0, swapSeconds = 0;
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    while (running_) {
        // Script frames count from 1, and the events must be queued before pollEvents() for this
        // same frame to see them.
        script.pushFrame(played + 1, window_);
        pollEvents();
        const auto now = Clock::now();
        // The first frame has no predecessor to measure from, so it gets a normal 1/60 s.
        const double real = played == 0 ? kFixedFrame : std::chrono::duration<double>(now - last).count();
        last = now;
        double dt = fixedStep_ ? kFixedFrame : real;
        // The hook has the last word on the frame length, even over the fixed step.
        if (options_.hooks) dt = options_.hooks->frameStarting(engine_, dt);
        // Advanced before the engine runs, so sounds started during this frame are dated with the
        // time that includes it.
        realTime_ += dt;
        engine_.runFrame(dt);
        if (options_.hooks) options_.hooks->frameEnded(engine_);
        gameSeconds += since(now);
        ++played;
        // Leaves without drawing this frame, though it is already counted; closing() and the
        // summary below still run.
        if (services(engine_).quitRequested()) break;
        const auto drawStart = Clock::now();
        sound_.update(engine_);
        drawFrame();
        const bool lastFrame = finished(played);
        // Taken before the swap, because OpenGL leaves the back buffer's contents undefined after
        // it.
        if (screenshotKey_) {
            screenshotKey_ = false;
            const auto name = nextScreenshotName();
            if (writeScreenshot(name, pixelsW_, pixelsH_)) std::cout << "screenshot " << name.string() << '\n';
        }
        if (lastFrame) writeFinalScreenshot(rc);
        const auto swapStart = Clock::now();
        drawSeconds += std::chrono::duration<double>(swapStart - drawStart).count();
        SDL_GL_SwapWindow(window_);
        swapSeconds += since(swapStart);
        if (lastFrame) break;
    }
    // Reached however the loop ended, but not after the early returns above.
    if (options_.hooks && !options_.hooks->closing(engine_)) rc = 1;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The engine's own frame count and the loop's count are printed separately, since the engine's
    // need not start at zero here. Times are averages: 0.6 s of game work over 120 frames prints
    // as 5.00 ms.
    std::cout << "played " << engine_.time().frameCount << " frames in scene " << engine_.sceneIndex() << " \""
              << engine_.sceneName() << "\"; " << engine_.stopCount() << " failure-model stops; " << played << " frames in "
              << std::fixed << std::setprecision(1) << wall << " s of real time (" << (wall > 0 ? played / wall : 0.0)
              << " fps; a frame: game " << std::setprecision(2) << 1000 * gameSeconds / std::max(1, played)
              << " ms, drawing " << 1000 * drawSeconds / std::max(1, played) << " ms, swap "
              << 1000 * swapSeconds / std::max(1, played) << " ms)\n";
    return rc;
}

}  // namespace

// The player is destroyed on return, so the window is closed and SDL shut down before the caller
// gets the exit code.
int runWindow(Engine& engine, const WindowOptions& options) {
    WindowPlayer player(engine, options);
    return player.run();
}

}  // namespace tri::window
