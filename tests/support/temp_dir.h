// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary directory for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

// Sets (or, with overwrite false, sets only when unset) and clears an
// environment variable, on either platform.
inline void SetEnv(const char* name, const std::string& value, bool overwrite = true) {
  if (!overwrite && std::getenv(name)) return;
#ifdef _WIN32
  ::_putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}
inline void UnsetEnv(const char* name) {
#ifdef _WIN32
  ::_putenv_s(name, "");
#else
  ::unsetenv(name);
#endif
}

class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    std::random_device random;
    for (;;) {  // a name nobody has: create_directory says whether it made it
      const auto candidate =
          std::filesystem::temp_directory_path() / ("daxo-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) {
        path_ = candidate.generic_string();
        break;
      }
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "daxo-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    SetEnv(name, value);
  }
  ~ScopedEnv() {
    if (hadOld_)
      SetEnv(name_, old_);
    else
      UnsetEnv(name_);
  }

 private:
  const char* name_;
  bool hadOld_;
  std::string old_;
};
