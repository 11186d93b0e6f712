// A kept component answers what require<T>() answers, as objects gain and lose components.
#include <gtest/gtest.h>

#include "core/KeptComponent.h"
#include "platform/anim/Animation.h"
#include "platform/engine/Engine.h"

using namespace tri;

TEST(KeptComponent, AnswersAsRequireDoesWhileComponentsComeAndGo) {
    Engine e;
    GameObject& a = e.createObject("A");
    GameObject& b = e.createObject("B");
    game::KeptComponent<Animation> kept;

    EXPECT_THROW(kept.require(a), MissingReference);  // none yet
    Animation& first = a.addComponent<Animation>();
    EXPECT_EQ(&kept.require(a), &first);
    Animation& second = a.addComponent<Animation>();  // added after: the first still answers
    EXPECT_EQ(&kept.require(a), &first);
    EXPECT_EQ(&a.require<Animation>(), &first);

    e.destroy(first);  // gone at the frame's end: until then it still answers
    EXPECT_EQ(&kept.require(a), &first);
    e.runFrame(1.0 / 60);
    EXPECT_EQ(&kept.require(a), &second);
    EXPECT_EQ(&a.require<Animation>(), &second);

    Animation& other = b.addComponent<Animation>();  // another object asked: its own
    EXPECT_EQ(&kept.require(b), &other);
    EXPECT_EQ(&kept.require(a), &second);

    e.destroy(second);
    e.runFrame(1.0 / 60);
    EXPECT_THROW(kept.require(a), MissingReference);
}
