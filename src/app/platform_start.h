// SPDX-License-Identifier: GPL-3.0-or-later
// What the application's start needs from the platform: whether there is a
// display to draw on, and the set-up that can run while the toolkit
// connects to it. One implementation per platform (platform_start_*.cpp).
#pragma once

// True when the toolkit has somewhere to draw (on Linux: a platform chosen
// with QT_QPA_PLATFORM, an X display or a Wayland display); false with the
// advice on how to start the program without one in `*advice`.
bool HasDisplay(const char** advice);

// Starts the platform's own set-up (on Linux the fonts, on a thread of
// their own); returns `argc`, so that it can run in the application's
// constructor before the toolkit's.
int& StartPlatformSetUp(int& argc);
// Waits for what StartPlatformSetUp began.
void FinishPlatformSetUp();
