#pragma once
// The program's additions to the window player (platform/window/WindowHooks.h):
// the recorder of `--record FILE.scn` and the inspector that F2 shows. The
// inspector's edits reach the recording as the scenario lines that do the same.
#include <memory>
#include <string>

#include "app/window/InspectorModel.h"
#include "app/window/Recorder.h"
#include "platform/window/WindowHooks.h"

namespace tri::app {

class InspectorView;

class WindowTools final : public window::WindowHooks {
public:
    // `recorder` may be null (no recording); it must outlive the tools.
    WindowTools(Engine& engine, Recorder* recorder);
    ~WindowTools() override;

    double frameStarting(Engine& engine, double realSeconds) override;
    void frameEnded(Engine& engine) override;
    void drawTools(Engine& engine) override;
    void toggleTools() override { shown_ = !shown_; }
    bool closing(Engine& engine) override;

private:
    Recorder* recorder_;
    InspectorModel model_;
    std::unique_ptr<InspectorView> view_;
    bool shown_ = false;
};

}  // namespace tri::app
