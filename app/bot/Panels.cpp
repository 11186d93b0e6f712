/*
 * Walks the widgets from the topmost drawn down, keeps the large central images, and maps each to
 * the object whose children are the panel's buttons.
 */
#include "app/bot/Panels.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/ui/UiSystem.h"

namespace tri::bot {
namespace {

constexpr float kCardMinSize = 0.3f;  // screen fractions, each way

bool isCard(const Widget& w) {
    if (!dynamic_cast<const Image*>(&w)) return false;
    const ScreenRect r = w.rect();
    return r.max.x - r.min.x >= kCardMinSize && r.max.y - r.min.y >= kCardMinSize && r.min.x <= 0.5f && r.max.x >= 0.5f &&
           r.min.y <= 0.5f && r.max.y >= 0.5f;
}

}  // namespace

std::vector<const GameObject*> panelsShown(const Engine& engine) { return panelsShown(UiSystem::of(engine).drawOrder()); }

std::vector<const GameObject*> panelsShown(const std::vector<Widget*>& order) {
    std::vector<const GameObject*> out;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (!isCard(**it)) continue;
        // The card is the panel's backdrop (a child) or the panel itself.
        const GameObject& card = (*it)->gameObject();
        // Only direct children count. A card holding a Button is itself the panel; otherwise its
        // parent is, as the buttons are then the card's siblings.
        const bool ownButtons = std::any_of(card.children().begin(), card.children().end(), [](const GameObject* c) { return c->getComponent<Button>(); });
        const GameObject* panel = ownButtons || !card.parent() ? &card : card.parent();
        // Two cards can lead to one panel, which is listed once, at its topmost card's place.
        if (std::find(out.begin(), out.end(), panel) == out.end()) out.push_back(panel);
    }
    return out;
}

}  // namespace tri::bot
