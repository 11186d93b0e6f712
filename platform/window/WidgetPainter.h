#pragma once
// Paints the screen widgets into ImGui's background draw list, in the widget
// system's drawing order: images as filled rectangles (a fill amount below 1
// fills from the left), sliders as a track with their value filled, text labels
// centred on their rectangle, and the world's 3D labels where the first camera
// sees them. A button's image with no label of its own shows its object's name,
// so an untextured scene stays readable.
#include "platform/engine/Engine.h"

struct ImFont;

namespace tri::window {

struct WidgetPaintStyle {
    ImFont* font = nullptr;       // nullptr: ImGui's default font
    float referenceHeight = 720;  // a label's fontSize is in pixels of a screen this tall
    bool nameButtons = true;      // show the object's name on unlabelled buttons
};

// Needs an ImGui frame in progress (between NewFrame and Render).
void paintWidgets(const Engine& engine, const WidgetPaintStyle& style);

}  // namespace tri::window
