#pragma once
// Paints the screen widgets into ImGui's background draw list, in the widget
// system's drawing order, each on the rectangle its hit test uses
// (Widget::pixelRect) and each label at its fontSize × its canvas's scale
// (Widget::textScale): images as filled rectangles (a fill amount below 1
// fills from the left), sliders as a track with their value filled, text labels
// centred on their rectangle, and the world's 3D labels where the first camera
// sees them. A button's (or car control's) image with no label of its own shows its object's name,
// so an untextured scene stays readable. A button, pedal or hand brake that is
// held down is drawn pressed (darker, with a bright rim); a joystick's knob is
// drawn as a disc where its object stands, over a ring where it rests.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Engine.h"

struct ImFont;

namespace tri::window {

struct WidgetPaintStyle {
    ImFont* font = nullptr;       // nullptr: ImGui's default font
    bool nameButtons = true;      // show the object's name on unlabelled buttons
    // Where the fingers (and the mouse's finger) are down, in the engine's
    // pixels: the widget on top under one is drawn pressed.
    std::vector<glm::vec2> pointers;
    // Scripts that make their image a joystick's knob (by type name).
    std::vector<std::string> knobScripts;
};

// Needs an ImGui frame in progress (between NewFrame and Render).
void paintWidgets(const Engine& engine, const WidgetPaintStyle& style);

}  // namespace tri::window
