// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's notices on standard error that say nothing a user of the
// program can act on, kept from the terminal; every other message goes
// where it went before.
#pragma once

class QString;

// True for a notice the program keeps to itself: the toolkit's note that
// XDG_RUNTIME_DIR is not set (as under sudo, su, a service or a container),
// after which it uses a folder of its own anyway.
bool IsQuietToolkitNotice(const QString& message);

// Installs the filter in front of the message handler in place; call it
// before the application object is made.
void QuietenToolkitNotices();
