// SPDX-License-Identifier: GPL-3.0-or-later
// The command list: order, cursor and Clear as its one user relies on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/qx_tasklist.h"

namespace {

// Each case runs on a fresh list and compares the sequence of texts Next returned.
TEST(TaskList, CursorAndOrder) {
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(QX_TaskList&)> run;  // what Next yields
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"new list",
       [](QX_TaskList& l) {
         // Next on an empty list yields "" every time.
         return std::vector<std::string>{l.Next(), l.Next()};
       },
       {"", ""}},
      {"two texts, rewound",
       [](QX_TaskList& l) {
         l.Add("A");
         l.Add("B");
         l.Rewind();
         return std::vector<std::string>{l.Next(), l.Next(), l.Next()};
       },
       {"A", "B", ""}},
      {"clear keeps the cursor",
       [](QX_TaskList& l) {
         l.Add("A");
         l.Add("B");
         l.Next();
         l.Next();
         // Both texts were read, so the cursor is at 2 when Clear runs; Next then yields "". After
         // C and D are added and the list is rewound, C comes first.
         l.Clear();
         std::vector<std::string> out{l.Next()};
         l.Add("C");
         l.Add("D");
         l.Rewind();
         out.push_back(l.Next());
         return out;
       },
       {"", "C"}},
      {"added after the end is read next",
       [](QX_TaskList& l) {
         l.Add("A");
         // Next past the end yields "" without moving past the end, so a text added afterwards is
         // the next one read.
         std::vector<std::string> out{l.Next(), l.Next()};
         l.Add("B");
         out.push_back(l.Next());
         return out;
       },
       {"A", "", "B"}},
      {"one text, rewound",
       [](QX_TaskList& l) {
         l.Add("A");
         std::vector<std::string> out{l.Next(), l.Next()};
         l.Rewind();
         out.push_back(l.Next());
         return out;
       },
       {"A", "", "A"}},
  };
  for (const Case& c : cases) {
    QX_TaskList list;
    EXPECT_EQ(c.run(list), c.expected) << c.name;
  }
}

TEST(TaskList, ArrayHoldsExactlyCountTexts) {
  QX_TaskList list;
  // Clearing an already empty list still returns true.
  EXPECT_TRUE(list.Clear());  // on an empty list: true, nothing changes
  EXPECT_EQ(list.Count, 0);
  // An empty list holds no array at all: Items is null whenever Count is zero.
  EXPECT_EQ(list.Items, nullptr);
  // Adds texts of lengths 1 to 5, so Items[4] is "xxxxx". Adding leaves the cursor at 0.
  for (int i = 0; i < 5; ++i) list.Add(std::string(i + 1, 'x'));
  EXPECT_EQ(list.Count, 5);
  EXPECT_EQ(list.Items[4], "xxxxx");
  EXPECT_EQ(list.Cursor, 0);
  EXPECT_TRUE(list.Clear());
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(list.Items, nullptr);
}

}  // namespace
