/*
 * Routes the window player's per-frame hooks to an optional recorder and an inspector view; with
 * no recorder, frame times pass through unchanged and closing succeeds.
 */
#include "app/window/WindowTools.h"

#include <iostream>

#include "app/window/InspectorView.h"
#include "platform/io/FileRead.h"

namespace tri::app {

WindowTools::WindowTools(Engine& engine, Recorder* recorder)
    : recorder_(recorder), model_(engine), view_(std::make_unique<InspectorView>(model_)) {
    // The callback captures `this`, so the tools must stay at one address while the model can
    // report edits.
    if (recorder_) model_.onEdit = [this](const std::string& line) { recorder_->note(line); };
}

// Defined here because destroying the `unique_ptr` needs the complete InspectorView, which the
// header only declares.
WindowTools::~WindowTools() = default;

double WindowTools::frameStarting(Engine& engine, double realSeconds) {
    // The recorder's answer may differ from the measured time: 12 s comes back as 10.
    return recorder_ ? recorder_->frame(engine, realSeconds) : realSeconds;
}

void WindowTools::frameEnded(Engine& engine) {
    if (recorder_) recorder_->frameEnded(engine);
}

void WindowTools::drawTools(Engine&) {
    if (shown_) view_->draw(shown_);
}

bool WindowTools::closing(Engine& engine) {
    if (!recorder_) return true;
    std::string error;
    if (!recorder_->finish(engine, error)) {
        std::cerr << "triform window: the recording was not written: " << error << "\n";
        return false;
    }
    std::cout << "recorded " << recorder_->file().string() << "\n";
    // An oversized recording only draws a warning: the file stays and closing still succeeds.
    if (recorder_->size() > fileLimits::kScenario)
        std::cerr << "triform window: the recording is " << recorder_->size() << " bytes, more than `triform run` reads ("
                  << fileLimits::kScenario << ")\n";
    return true;
}

}  // namespace tri::app
