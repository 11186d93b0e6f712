// Lookups of the object model: a component by type on an object.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

using namespace tri;

namespace {

// A small family of components: a base, a class derived from it with its own
// registered type, an unrelated one, and one that is also an interface.
class LkBase : public Component {
    TRI_TYPE(LkBase)
};
class LkDerived : public LkBase {
    TRI_TYPE(LkDerived)
};
class LkOther : public Component {
    TRI_TYPE(LkOther)
};
class LkFace {
public:
    virtual ~LkFace() = default;
    virtual int face() const { return 7; }
};
class LkFaced : public Component, public LkFace {
    TRI_TYPE(LkFaced)
};

TRI_REGISTER(LkBase)
TRI_REGISTER(LkDerived)
TRI_REGISTER(LkOther)
TRI_REGISTER(LkFaced)

enum Kind { B, D, O, F };

Component& add(GameObject& o, Kind k) {
    switch (k) {
        case B: return o.addComponent<LkBase>();
        case D: return o.addComponent<LkDerived>();
        case O: return o.addComponent<LkOther>();
        case F: return o.addComponent<LkFaced>();
    }
    return o.addComponent<LkOther>();
}

// Position of the found component among the object's, -1 for none.
template <class T>
int found(const GameObject& o) {
    const T* t = o.getComponent<T>();
    if (!t) return -1;
    const auto& cs = o.components();
    for (size_t i = 0; i < cs.size(); ++i)
        if (dynamic_cast<const T*>(cs[i].get()) == t) return static_cast<int>(i);
    return -2;  // not one of the object's
}

struct Case {
    const char* what;
    std::vector<Kind> components;
    int destroyFirst;  // index of a component destroyed before the lookups, -1 none
    int base, derived, other, face, component;
};

// Positions are among the object's components as they are when looked up (a
// destroyed one has left the list at the frame's end). Each case is looked up on a fresh object, in the table's order, so the
// answers kept from earlier cases (a type met as a T or as no T) are read by
// later ones.
const Case kCases[] = {
    {"none", {}, -1, -1, -1, -1, -1, -1},
    {"exact type", {B}, -1, 0, -1, -1, -1, 0},
    {"derived type found as its base, base not as derived", {O, D}, -1, 1, 1, 0, -1, 0},
    {"derived then base: the first in order", {D, B}, -1, 0, 0, -1, -1, 0},
    {"base then derived: the first in order", {B, D}, -1, 0, 1, -1, -1, 0},
    {"two of the same type: the first", {O, B, B}, -1, 1, -1, 0, -1, 0},
    {"removed component: the next one", {B, O, B}, 0, 1, -1, 0, -1, 0},
    {"removed derived: the base after it", {D, B}, 0, 0, -1, -1, -1, 0},
    {"interface beside the component", {O, F}, -1, -1, -1, 0, 1, 0},
    {"only removed ones: none", {D}, 0, -1, -1, -1, -1, -1},
};

}  // namespace

TEST(Lookups, AComponentByTypeIsTheFirstInOrderThatIsOfThatTypeOrDerived) {
    Engine e;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        GameObject& o = e.createObject(c.what);
        std::vector<Component*> made;
        for (Kind k : c.components) made.push_back(&add(o, k));
        if (c.destroyFirst >= 0) {
            e.destroy(*made[static_cast<size_t>(c.destroyFirst)]);
            e.runFrame(1.0 / 60);
        }
        EXPECT_EQ(found<LkBase>(o), c.base);
        EXPECT_EQ(found<LkDerived>(o), c.derived);
        EXPECT_EQ(found<LkOther>(o), c.other);
        EXPECT_EQ(found<LkFace>(o), c.face);
        EXPECT_EQ(found<Component>(o), c.component);
        if (c.face >= 0) {
            EXPECT_EQ(o.getComponent<LkFace>()->face(), 7);
        }
        // getComponents lists every match in order, require throws when none.
        EXPECT_EQ(static_cast<int>(o.getComponents<LkBase>().size()),
                  static_cast<int>(std::count_if(o.components().begin(), o.components().end(), [](auto& p) {
                      return !p->destroyed() && dynamic_cast<LkBase*>(p.get());
                  })));
        if (c.derived < 0) {
            EXPECT_THROW(o.require<LkDerived>(), MissingReference);
        } else {
            EXPECT_EQ(static_cast<Component*>(&o.require<LkDerived>()), o.components()[static_cast<size_t>(c.derived)].get());
        }
    }
}

TEST(Lookups, AMissingComponentIsNamedInTheError) {
    Engine e;
    GameObject& o = e.createObject("Lonely");
    o.addComponent<LkBase>();  // a base is no derived
    try {
        o.require<LkDerived>();
        FAIL() << "no throw";
    } catch (const MissingReference& m) {
        EXPECT_NE(std::string(m.what()).find("LkDerived"), std::string::npos) << m.what();
    }
}
