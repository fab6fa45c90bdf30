// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/qx_tasklist.h"

#include <utility>

// The texts move into an array exactly one larger than before, so three Adds build arrays of one,
// two and three texts.
void QX_TaskList::Add(const std::string& text) {
  auto grown = std::make_unique<std::string[]>(static_cast<size_t>(Count) + 1);
  for (int32_t i = 0; i < Count; ++i) grown[i] = std::move(Items[i]);
  grown[Count] = text;
  Items = std::move(grown);
  ++Count;
}

std::string QX_TaskList::Next() {
  // A negative cursor also yields the empty text and is left as it is.
  if (Cursor < 0 || Cursor >= Count) return std::string();
  return Items[Cursor++];
}

bool QX_TaskList::Clear() {
  Items.reset();
  Count = 0;
  return true;
}
