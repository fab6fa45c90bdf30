// SPDX-License-Identifier: GPL-3.0-or-later
// Pure helpers: whole-number conversion and port-name resolution.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "common/convert.h"
#include "serial/port_names.h"
#include "serial/settings_store.h"
#include "temp_dir.h"

namespace {

TEST(StrToInt, ConvertsWholeNumbers) {
  const std::pair<const char*, int> cases[] = {
      {"19200", 19200},
      {"0", 0},
      {"  42", 42},
      {"+7", 7},
      {"-5", -5},
      {"$1F", 31},
      {"0x10", 16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$FFFFFFFF", -1},
  };
  // Accepted are leading spaces, a sign, and hex after "$" or "0x". "$FFFFFFFF" fills all 32 bits
  // and reads back as −1.
  for (const auto& [text, value] : cases) EXPECT_EQ(StrToInt(text), value) << text;
}

TEST(StrToInt, RejectsOtherTextsWithTheUsersMessage) {
  // Trailing spaces, fractions, a lone sign or prefix, and values beyond int's range all throw
  // EConvertError with the text quoted in the message.
  for (const char* text : {"", " ", "abc", "12a", "42 ", "1.5", "2147483648", "-", "$", "0x"}) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& error) {
      EXPECT_EQ(error.what(), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

// Points the ports directory at an empty temporary folder and leaves DAXO_NO_DEFAULT_PORTS empty,
// so only the default table resolves names.
class PortNamesTest : public ::testing::Test {
 protected:
  TempDir dir_;
  ScopedEnv env_{"DAXO_PORT_DIR", dir_.Path()};
  ScopedEnv defaults_{"DAXO_NO_DEFAULT_PORTS", ""};
};

// COM1–4 map to ttyS0–3, COM5–20 to ttyUSB0–15, and COM21–36 to ttyACM0–15; for example, COM20
// gives 20 − 5 = 15, so ttyUSB15. Names are case-insensitive, a zero or leading zero resolves to
// nothing, and a path passes through unchanged.
TEST_F(PortNamesTest, DefaultTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"COM1", "/dev/ttyS0"},
      {"COM4", "/dev/ttyS3"},
      {"com2", "/dev/ttyS1"},
      {"COM5", "/dev/ttyUSB0"},
      {"COM20", "/dev/ttyUSB15"},
      {"COM21", "/dev/ttyACM0"},
      {"COM36", "/dev/ttyACM15"},
      {"COM37", ""},
      {"COM100", ""},
      {"COM101", ""},
      {"COM0", ""},
      {"COM01", ""},
      {"COM", ""},
      {"LPT1", ""},
      {"", ""},
      {"/dev/pts/7", "/dev/pts/7"},
  };
  for (const auto& [name, device] : cases) EXPECT_EQ(ResolvePortName(name), device) << name;
}

TEST_F(PortNamesTest, PortsDirectoryEntryWins) {
  const std::string entry = dir_.Path() + "/COM1";
  // The entry is returned as long as it exists, even when its target does not; opening it is where
  // that fails.
  ASSERT_EQ(::symlink("/dev/pts/99", entry.c_str()), 0);  // dangling: fails later, at open
  EXPECT_EQ(ResolvePortName("COM1"), entry);
  EXPECT_EQ(ResolvePortName("com1"), entry);
  EXPECT_EQ(ResolvePortName("COM2"), "/dev/ttyS1");
  // With the defaults switched off, only names that have an entry in the ports directory resolve.
  ScopedEnv noDefaults("DAXO_NO_DEFAULT_PORTS", "1");
  EXPECT_EQ(ResolvePortName("COM1"), entry);
  EXPECT_EQ(ResolvePortName("COM2"), "");
}

TEST(PortDirectory, FollowsTheEnvironment) {
  TempDir config;
  ScopedEnv xdg("XDG_CONFIG_HOME", config.Path());
  {
    ScopedEnv dir("DAXO_PORT_DIR", "/srv/ports");
    // A non-empty DAXO_PORT_DIR is used as given.
    EXPECT_EQ(PortDirectory(), "/srv/ports");
  }
  ScopedEnv empty("DAXO_PORT_DIR", "");
  // An empty DAXO_PORT_DIR counts as unset, so the folder is taken under the config home.
  EXPECT_EQ(PortDirectory(), config.Path() + "/DAXO/ports");
}

// Where the settings file and the ports directory live, HOME unset
// included: never "/.config" at the root of the file system.
TEST(ConfigHome, FollowsTheEnvironmentAndFallsBackToTheUsersHome) {
  // The password database supplies the home folder used when HOME is unset.
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  struct Case {
    const char* name;
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    std::string expected;
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME", "/srv/config", "/home/someone", "/srv/config"},
      {"HOME", nullptr, "/home/someone", "/home/someone/.config"},
      {"empty XDG_CONFIG_HOME", "", "/home/someone", "/home/someone/.config"},
      {"HOME unset", nullptr, nullptr, std::string(user->pw_dir) + "/.config"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg ? c.xdg : "");
    ScopedEnv home("HOME", c.home ? c.home : "");
    // The scoped variables are set first so their destructors restore the old values, then the
    // variable is removed to test the unset case.
    if (!c.xdg) ::unsetenv("XDG_CONFIG_HOME");
    if (!c.home) ::unsetenv("HOME");
    EXPECT_EQ(ConfigHome(), c.expected);
    // The settings file and the ports directory both live under the same config home, in "DAXO".
    EXPECT_EQ(PortSettingsStore::FilePath(), c.expected + "/DAXO/Eval.conf");
    ScopedEnv noDir("DAXO_PORT_DIR", "");
    EXPECT_EQ(PortDirectory(), c.expected + "/DAXO/ports");
  }
}

}  // namespace
