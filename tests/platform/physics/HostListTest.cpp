// The hosts of one object: one kept in place, more on the heap. Every way the
// world changes the list (adding past the first, taking out one that is in it
// once or twice, a slot entry copied, moved, or reset as it is reused) must
// leave the same hosts in the same order as a plain array would.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/physics/HostList.h"

namespace tri::test {
namespace {

// Stand-ins: only their addresses are kept.
Host* host(int i) { return reinterpret_cast<Host*>(static_cast<uintptr_t>(0x1000 + 16 * i)); }

std::vector<Host*> contents(const HostList& l) { return {l.begin(), l.end()}; }

TEST(HostList, KeepsTheOrderOfAPlainArrayThroughAddsAndRemovals) {
    // Each case: hosts added (by number), then hosts taken out.
    struct Case {
        std::vector<int> added, removed;
    };
    const Case cases[] = {
        {{}, {}},
        {{1}, {}},
        {{1}, {1}},
        {{1}, {2}},               // not in the list: nothing changes
        {{1, 2}, {}},             // the first spill
        {{1, 2}, {1}},            // the first goes, the second moves up
        {{1, 2, 3, 4, 5}, {3}},   // past a second growth
        {{1, 2, 1, 3}, {1}},      // every entry of one host
        {{1, 2, 3}, {1, 2, 3}},   // emptied after a spill
    };
    for (const Case& c : cases) {
        HostList list;
        std::vector<Host*> plain;
        for (int i : c.added) {
            list.push_back(host(i));
            plain.push_back(host(i));
        }
        for (int i : c.removed) {
            list.remove(host(i));
            plain.erase(std::remove(plain.begin(), plain.end(), host(i)), plain.end());
        }
        ASSERT_EQ(contents(list), plain) << "after " << c.added.size() << " added, " << c.removed.size() << " removed";
        EXPECT_EQ(list.size(), plain.size());
        EXPECT_EQ(list.empty(), plain.empty());
        if (!plain.empty()) {
            EXPECT_EQ(list.front(), plain.front());
        }
        for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(list[i], plain[i]);
        // Grows again after removals.
        list.push_back(host(9));
        plain.push_back(host(9));
        EXPECT_EQ(contents(list), plain);
    }
}

TEST(HostList, CopiesAndMovesCarryTheHostsAndLeaveTheSourceSound) {
    for (int n : {1, 3}) {  // in place, and on the heap
        HostList a;
        for (int i = 0; i < n; ++i) a.push_back(host(i));
        const std::vector<Host*> expect = contents(a);

        HostList copy(a);
        EXPECT_EQ(contents(copy), expect);
        copy.push_back(host(7));  // the copy owns its own array
        EXPECT_EQ(contents(a), expect);

        HostList moved(std::move(a));
        EXPECT_EQ(contents(moved), expect);
        EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty and usable
        a.push_back(host(5));
        EXPECT_EQ(contents(a), std::vector<Host*>{host(5)});

        // Assigned over a list that holds an array of its own (a slot entry reused).
        HostList big;
        for (int i = 0; i < 4; ++i) big.push_back(host(20 + i));
        big = std::move(moved);
        EXPECT_EQ(contents(big), expect);
        big = copy;
        EXPECT_EQ(contents(big), contents(copy));
        big = HostList{};
        EXPECT_TRUE(big.empty());
        big.push_back(host(8));
        EXPECT_EQ(contents(big), std::vector<Host*>{host(8)});
    }
}

}  // namespace
}  // namespace tri::test
