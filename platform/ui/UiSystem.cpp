/*
 * Finds which object a pointer or a path-based request acts on, and calls the buttons and scripts
 * there. Widgets register as they go live; from that list a cached scene order is rebuilt on
 * demand, drawOrder() sorts it for drawing, and hit testing walks the result backwards. A press
 * remembers its object per pointer id, so the release goes to the same object wherever the pointer
 * has moved. Requests by path are only queued, and widgetEvents() delivers them ahead of the
 * frame's real pointers.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <tuple>

#include "platform/engine/Script.h"
#include "platform/input/Input.h"

namespace tri {

namespace {
struct DrawKey {
    int sortingOrder;
    float z;
    size_t sceneOrder;
    // True when a is drawn before b.
    static bool before(const DrawKey& a, const DrawKey& b) {
        // Negating z puts higher z first: at equal sorting order, z 5 is drawn before z 2, as -5 <
        // -2. Scene order is different for each widget, so two keys never tie.
        return std::tuple(a.sortingOrder, -a.z, a.sceneOrder) < std::tuple(b.sortingOrder, -b.z, b.sceneOrder);
    }
};

Widget* visibleWidgetOn(const GameObject& o) {
    for (Widget* w : o.getComponents<Widget>())
        if (w->visible()) return w;
    return nullptr;
}

// Doesn't ask whether the button or script is enabled. A disabled button therefore still ends the
// climb in eventTarget(), and the press isn't passed on to an ancestor.
bool carriesEventReceiver(const GameObject& o) {
    return o.getComponent<Button>() != nullptr || o.getComponent<Script>() != nullptr;
}
}  // namespace

UiSystem& UiSystem::of(const Engine& engine) { return *engine.subsystem<UiSystem>(); }

void UiSystem::widgetLive(Widget& w) {
    // The slot counts only if the entry there really is this widget, so a repeated call doesn't
    // list it twice.
    if (w.liveSlot_ < widgets_.size() && widgets_[w.liveSlot_].get() == &w) return;  // already in
    w.liveSlot_ = widgets_.size();
    widgets_.emplace_back(&w);
    sceneOrderStale_ = true;
}

void UiSystem::widgetGone(Widget& w) {
    const size_t i = w.liveSlot_;
    w.liveSlot_ = Widget::kNotListed;
    if (i >= widgets_.size() || widgets_[i].get() != &w) return;  // not in
    // Fills the gap with the last entry to avoid shifting the rest. When slot 1 of 4 leaves, the
    // entry from slot 3 moves to slot 1 and must be told its new slot, or its own removal would
    // miss it.
    if (i + 1 != widgets_.size()) {
        widgets_[i] = widgets_.back();
        if (Widget* moved = widgets_[i].get()) moved->liveSlot_ = i;
    }
    widgets_.pop_back();
    sceneOrderStale_ = true;
}

void UiSystem::refreshSceneOrder() const {
    // The flag covers widgets arriving and leaving; the engine's counter covers reparenting, which
    // doesn't pass through this class.
    if (!sceneOrderStale_ && reparentsSeen_ == engine_.reparentCount()) return;
    // Each widget's place in a depth-first walk of the scene, as a key read
    // from the root down: the root's place among the roots, then each
    // ancestor's place among its siblings (from 1), then 0 (an object's own
    // widgets come before its children's) and the widget's place among its
    // object's components. Only the roots that hold widgets are looked up.
    // The keys lie end to end in one array (each widget's from `first`, `size`
    // long, leaf first until turned round), so a panel coming up rebuilds the
    // order without an allocation per widget.
    struct Placed {
        size_t first, size;
        Widget* w;
    };
    std::vector<Placed> placed;
    std::vector<size_t> keys;
    std::vector<const GameObject*> roots;
    // A widget destroyed without leaving (it never does) drops out here.
    std::erase_if(widgets_, [](const Ref<Widget>& r) { return !r.get(); });
    // The erase above may have shifted entries, so the slots are written afresh; widgetLive() and
    // widgetGone() depend on them.
    for (size_t i = 0; i < widgets_.size(); ++i) widgets_[i]->liveSlot_ = i;
    for (const Ref<Widget>& live : widgets_) {
        Widget& w = *live.get();
        Placed p{keys.size(), 0, &w};
        const GameObject* o = &w.gameObject();
        const auto& comps = o->components();
        // Example: a widget that is component 2 on the second child of root 3 pushes 2, 0, 2 and a
        // placeholder, and ends up as 3, 2, 0, 2. Component 1 on the root itself gives 3, 0, 1,
        // which sorts earlier because 0 is less than any child's place.
        keys.push_back(static_cast<size_t>(std::find_if(comps.begin(), comps.end(), [&](const auto& c) { return c.get() == &w; }) - comps.begin()));
        keys.push_back(0);
        for (; o->parent(); o = o->parent()) {
            const auto& sib = o->parent()->children();
            keys.push_back(1 + static_cast<size_t>(std::find(sib.begin(), sib.end(), o) - sib.begin()));
        }
        // Kept in step with `placed`: roots[i] is the root of placed[i]. The pairing is needed
        // further down, before `placed` is sorted.
        roots.push_back(o);
        keys.push_back(0);  // the root's place, below
        p.size = keys.size() - p.first;
        placed.push_back(p);
    }
    std::vector<std::pair<const GameObject*, size_t>> rootPlace;
    // One entry per root is left after sorting by pointer and removing duplicates, so the binary
    // searches below work. All places are still 0 here, which makes repeated roots compare equal.
    for (const GameObject* r : roots) rootPlace.emplace_back(r, 0);
    std::sort(rootPlace.begin(), rootPlace.end());
    rootPlace.erase(std::unique(rootPlace.begin(), rootPlace.end()), rootPlace.end());
    const auto& all = engine_.roots();
    for (size_t i = 0; i < all.size(); ++i) {
        // Searching with place 0 finds the root's entry whatever place it already holds, since no
        // pair with the same pointer sorts lower.
        const auto it = std::lower_bound(rootPlace.begin(), rootPlace.end(), std::pair<const GameObject*, size_t>(all[i], 0));
        if (it != rootPlace.end() && it->first == all[i]) it->second = i;
    }
    for (size_t i = 0; i < placed.size(); ++i) {
        const auto key = keys.begin() + static_cast<std::ptrdiff_t>(placed[i].first);
        const auto end = key + static_cast<std::ptrdiff_t>(placed[i].size);
        *(end - 1) = std::lower_bound(rootPlace.begin(), rootPlace.end(), std::pair<const GameObject*, size_t>(roots[i], 0))->second;
        std::reverse(key, end);  // root first
    }
    // Only the small Placed records move. Their offsets into `keys` stay valid because the array
    // no longer changes.
    std::sort(placed.begin(), placed.end(), [&keys](const Placed& a, const Placed& b) {
        const auto ka = keys.begin() + static_cast<std::ptrdiff_t>(a.first);
        const auto kb = keys.begin() + static_cast<std::ptrdiff_t>(b.first);
        return std::lexicographical_compare(ka, ka + static_cast<std::ptrdiff_t>(a.size), kb, kb + static_cast<std::ptrdiff_t>(b.size));
    });
    sceneOrder_.clear();
    for (const Placed& p : placed) sceneOrder_.emplace_back(p.w);
    sceneOrderStale_ = false;
    reparentsSeen_ = engine_.reparentCount();
}

std::vector<Widget*> UiSystem::drawOrder() const {
    refreshSceneOrder();
    std::vector<std::pair<DrawKey, Widget*>> list;
    for (size_t i = 0; i < sceneOrder_.size(); ++i) {
        // Entries can be lost or hidden since the last rebuild. Skipping them leaves gaps in `i`,
        // which don't affect the relative order.
        Widget* w = sceneOrder_[i].get();
        if (!w || !w->visible()) continue;
        const Canvas* c = w->canvas();
        // A widget without a canvas sorts as if its canvas had sorting order 0.
        list.push_back({{c ? c->sortingOrder : 0, w->gameObject().transform().position().z, i}, w});
    }
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return DrawKey::before(a.first, b.first); });
    std::vector<Widget*> out;
    out.reserve(list.size());
    for (auto& [k, w] : list) out.push_back(w);
    return out;
}

Widget* UiSystem::widgetAt(glm::vec2 pixel) const {
    const std::vector<Widget*> order = drawOrder();
    // Last drawn is on top, so the walk starts from the end. A widget that doesn't catch pointers
    // is passed over, and the one beneath it can take the press.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if ((*it)->raycastTarget && (*it)->hitTest(pixel)) return *it;
    return nullptr;
}

GameObject* UiSystem::eventTarget(Widget& hit) const {
    // A label or icon inside a button passes the press on to the button.
    for (GameObject* o = &hit.gameObject(); o; o = o->parent())
        if (carriesEventReceiver(*o)) return o;
    // With no receiver on the way up, the hit object itself is the target. deliver() then finds
    // nothing to call, yet the widget still keeps the press from whatever lies under it.
    return &hit.gameObject();
}

GameObject* UiSystem::targetAt(glm::vec2 pixel) const {
    Widget* w = widgetAt(pixel);
    return w ? eventTarget(*w) : nullptr;
}

void UiSystem::deliver(GameObject& target, ButtonEvent e) {
    // In component order, as the scene lists them. The list may change under a
    // handler, so walk it by index and re-check each entry.
    for (size_t i = 0; i < target.components().size(); ++i) {
        Component* c = target.components()[i].get();
        if (c->destroyed()) continue;
        // Scripts hear presses and releases but not clicks; a Click delivery reaches buttons only.
        if (auto* b = dynamic_cast<Button*>(c)) {
            if (b->acceptsPointer()) b->fire(e);
        } else if (auto* s = dynamic_cast<Script*>(c)) {
            if (!s->isActiveAndEnabled()) continue;
            if (e == ButtonEvent::Press) engine_.guard(*s, "onPointerDown", [s] { s->onPointerDown(); });
            if (e == ButtonEvent::Release) engine_.guard(*s, "onPointerUp", [s] { s->onPointerUp(); });
        }
    }
}

void UiSystem::pointerDown(int pointer, glm::vec2 pixel) {
    GameObject* t = targetAt(pixel);
    if (!t) return;
    // Recorded before any handler runs, so that a scene unload during the press clears this entry
    // too.
    pressed_[pointer] = Ref<GameObject>(t);
    deliver(*t, ButtonEvent::Press);
}

void UiSystem::pointerUp(int pointer, glm::vec2 pixel, bool cancelled) {
    auto it = pressed_.find(pointer);
    if (it == pressed_.end()) return;
    // Copied and erased before delivery, because handlers may cause `pressed_` to be cleared,
    // which would invalidate the iterator.
    const Ref<GameObject> target = it->second;
    pressed_.erase(it);
    GameObject* t = target.get();
    // If the object has gone or become inactive since the press, it gets neither the release nor
    // the click.
    if (!t || !t->activeInHierarchy()) return;
    deliver(*t, ButtonEvent::Release);
    // Asked again because release handlers may have hidden the object or covered it. Objects are
    // compared, not widgets, so pressing a button's icon and letting go over its label still
    // counts as a click.
    if (!cancelled && t->activeInHierarchy() && targetAt(pixel) == t) deliver(*t, ButtonEvent::Click);
}

void UiSystem::widgetEvents() {
    // Deliveries queued by path, in the order they were asked for.
    std::vector<Queued> queued;
    // Swapped out first, so a press() or click() made by a handler waits for the next frame and
    // doesn't alter the list being walked.
    queued.swap(queued_);
    for (const Queued& q : queued)
        if (GameObject* t = q.target.get()) {
            // A queued click is stored as one entry and expanded here to press, release and click,
            // all in the same step.
            if (q.kind == ButtonEvent::Click) {
                deliver(*t, ButtonEvent::Press);
                deliver(*t, ButtonEvent::Release);
            }
            deliver(*t, q.kind);
        }

    const Input& in = Input::of(engine_);
    // A copy: handlers may not touch the snapshot, but they may load scenes.
    const std::vector<Touch> touches = in.touches();
    for (const Touch& touch : touches) {
        // Two separate tests, not alternatives: a touch that begins and ends within one frame must
        // get both its press, at the start position, and its release.
        if (touch.beganThisFrame) pointerDown(touch.fingerId, touch.startPosition);
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Cancelled)
            pointerUp(touch.fingerId, touch.position, touch.phase == TouchPhase::Cancelled);
    }
    if (in.mouseButtonDown(0)) pointerDown(kMousePointer, in.mousePosition());
    if (in.mouseButtonUp(0)) pointerUp(kMousePointer, in.mousePosition(), false);
}

// ---- by object path ----------------------------------------------------------

bool UiSystem::checkPressable(std::string_view path, GameObject*& out, std::string* error) const {
    auto fail = [&](std::string why) {
        if (error) *error = "'" + std::string(path) + "': " + why;
        return false;
    };
    GameObject* o = engine_.findPath(path);
    if (!o) return fail("no object at that path");
    if (!o->activeInHierarchy()) return fail("the object is not active");
    const auto widgets = o->getComponents<Widget>();
    // One visible widget on the object is enough. An object without widgets can pass too, provided
    // it carries a button or script.
    if (!widgets.empty() && !visibleWidgetOn(*o)) return fail("its widget is hidden (disabled, or its canvas is)");
    if (widgets.empty() && !carriesEventReceiver(*o)) return fail("it is not a widget");
    // An object that receives events is its own target; a plain label or icon hands over to the
    // nearest receiving ancestor, as a real pointer would.
    GameObject* t = carriesEventReceiver(*o) || widgets.empty() ? o : eventTarget(*widgets.front());
    if (const Button* b = t->getComponent<Button>(); b && !b->acceptsPointer())
        return fail("its button is not interactable or disabled");
    // Written only on success, so callers must not use `out` after a false result.
    out = t;
    return true;
}

bool UiSystem::press(std::string_view path, std::string* error) {
    GameObject* t = nullptr;
    if (!checkPressable(path, t, error)) return false;
    queued_.push_back({Ref<GameObject>(t), ButtonEvent::Press});
    return true;
}

bool UiSystem::release(std::string_view path, std::string* error) {
    GameObject* o = engine_.findPath(path);
    if (!o) {
        if (error) *error = "'" + std::string(path) + "': no object at that path";
        return false;
    }
    // A release goes to whatever took the press, even if it was hidden since.
    GameObject* t = o;
    // Same climb as for a press, but without the active and visibility checks.
    if (!carriesEventReceiver(*o))
        if (Widget* w = o->getComponent<Widget>()) t = eventTarget(*w);
    queued_.push_back({Ref<GameObject>(t), ButtonEvent::Release});
    return true;
}

bool UiSystem::click(std::string_view path, std::string* error) {
    GameObject* t = nullptr;
    if (!checkPressable(path, t, error)) return false;
    queued_.push_back({Ref<GameObject>(t), ButtonEvent::Click});
    return true;
}

std::optional<glm::vec2> UiSystem::centrePixels(std::string_view path) const {
    GameObject* o = engine_.findPath(path);
    if (!o) return std::nullopt;
    Widget* w = o->getComponent<Widget>();
    if (!w) return std::nullopt;
    return w->centrePixels();
}

std::optional<WidgetState> UiSystem::state(std::string_view path) const {
    GameObject* o = engine_.findPath(path);
    if (!o) return std::nullopt;
    WidgetState s;
    s.active = o->activeInHierarchy();
    if (Widget* w = o->getComponent<Widget>()) {
        s.enabled = w->enabled();
        s.visible = w->visible();
        s.color = w->color();
    }
    if (const Text* t = o->getComponent<Text>()) s.text = t->text();
    if (const Text3D* t = o->getComponent<Text3D>()) {
        // If the object has both kinds of text, the 3D label's replaces the other. Its flags and
        // colour are used only when there is no widget to supply them.
        s.text = t->text();
        if (!o->getComponent<Widget>()) {
            s.enabled = t->enabled();
            s.visible = t->isActiveAndEnabled();
            s.color = t->color();
        }
    }
    if (const Image* i = o->getComponent<Image>()) s.fill = i->fillAmount();
    if (const Slider* sl = o->getComponent<Slider>()) s.value = sl->value();
    // A button whose object also has a widget needs that widget visible; a button without one is
    // judged by its own state alone.
    if (const Button* b = o->getComponent<Button>()) s.interactable = b->acceptsPointer() && (!o->getComponent<Widget>() || s.visible);
    return s;
}

TRI_SUBSYSTEM(UiSystem)

}  // namespace tri
