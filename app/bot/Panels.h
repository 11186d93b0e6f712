#pragma once
// What the bot and its timeline count as a panel: a card over the middle of
// the screen — an object whose own image, or a direct child's, is at least
// 0.3 of the screen each way and covers its centre — with its buttons beside
// the card. The briefings, the tips, the pause, complete and fail panels, the
// laser briefings, the chase and fight briefings and the countdown's time-up
// panel are all built so, on whatever canvas; the heads-up buttons, the form
// controls and the bars are not.
#include <vector>

namespace tri {
class Engine;
class GameObject;
class Widget;
}  // namespace tri

namespace tri::bot {

// The panels drawn now, topmost first (by the draw order of their cards).
std::vector<const GameObject*> panelsShown(const Engine& engine);
// The same from a draw order already taken (UiSystem::drawOrder).
std::vector<const GameObject*> panelsShown(const std::vector<Widget*>& drawOrder);

}  // namespace tri::bot
