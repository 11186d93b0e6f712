// The set a subsystem drives: members in the order they joined, each once,
// removed ones and destroyed ones gone, whatever the churn.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine/LiveSet.h"

namespace tri::test {
namespace {

struct Item : Tracked {
    explicit Item(int i) : id(i) {}
    int id;
};

std::vector<int> ids(LiveSet<Item>& s) {
    std::vector<int> out;
    s.forEach([&](Item& i) { out.push_back(i.id); });
    return out;
}

TEST(LiveSet, KeepsJoinOrderOnceEachThroughRemovalsReadditionsAndDeaths) {
    LiveSet<Item> s;
    std::vector<std::unique_ptr<Item>> items;
    for (int i = 0; i < 100; ++i) items.push_back(std::make_unique<Item>(i));
    for (auto& i : items) s.add(*i);
    s.add(*items[3]);  // already in
    for (int i = 0; i < 100; i += 2) s.remove(*items[static_cast<size_t>(i)]);  // enough holes to close up
    s.remove(*items[0]);  // not in any more
    s.add(*items[10]);    // joins again, at the end
    items[5].reset();     // destroyed without leaving
    std::vector<int> expected;
    for (int i = 1; i < 100; i += 2)
        if (i != 5) expected.push_back(i);
    expected.push_back(10);
    EXPECT_EQ(ids(s), expected);
    EXPECT_EQ(s.live().size(), expected.size());
    auto reborn = std::make_unique<Item>(500);  // may take a dead member's address
    s.add(*reborn);
    expected.push_back(500);
    EXPECT_EQ(ids(s), expected);
}

TEST(LiveSet, AWalkMayAddAndRemoveMembers) {
    LiveSet<Item> s;
    Item a(1), b(2), c(3), d(4);
    s.add(a);
    s.add(b);
    s.add(c);
    std::vector<int> seen;
    s.forEach([&](Item& i) {
        seen.push_back(i.id);
        if (i.id == 1) {
            s.remove(b);  // not yet walked: skipped
            s.add(d);     // walked in this pass
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(ids(s), (std::vector<int>{1, 3, 4}));
}

}  // namespace
}  // namespace tri::test
