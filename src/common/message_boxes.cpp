// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/message_boxes.h"

#include <atomic>
#include <cstdio>

namespace {

class StderrBoxes final : public MessageBoxes {
 public:
  BoxResult Show(const std::string& caption, const std::string& text, BoxIcon,
                 BoxButtons buttons) override {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    if (buttons == BoxButtons::Ok) return BoxResult::Ok;
    // YesNo is answered Yes, and YesNoDefaultNo is answered No.
    return buttons == BoxButtons::YesNo ? BoxResult::Yes : BoxResult::No;
  }
};

StderrBoxes fallback;
// Atomic, so Boxes() may read the pointer while another thread installs or removes one.
std::atomic<MessageBoxes*> installed{nullptr};

}  // namespace

MessageBoxes& Boxes() {
  MessageBoxes* boxes = installed.load();
  return boxes ? *boxes : fallback;
}

// exchange() returns the previous pointer, which a caller can install again later.
MessageBoxes* InstallMessageBoxes(MessageBoxes* boxes) { return installed.exchange(boxes); }

void ShowException(const std::exception& error) {
  Boxes().Show(kApplicationTitle, error.what(), BoxIcon::Error, BoxButtons::Ok);
}
