// paths.cpp - XDG data directory and directory creation.
#include "engine/paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "engine/log.h"

namespace eng {

namespace {

std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  struct passwd pw {};
  struct passwd* result = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir && result->pw_dir[0] == '/')
    return result->pw_dir;
  return {};
}

}  // namespace

std::string DefaultDataDir() {
  // The XDG base-directory rules say a relative XDG_DATA_HOME is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return JoinPath(xdg, "prismora");
  std::string home = HomeDir();
  if (!home.empty()) return JoinPath(home, ".local/share/prismora");
  return "./prismora-data";
}

bool EnsureDir(const std::string& dir) {
  if (dir.empty()) return true;  // the current directory
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::error_code probe;  // a name too long for the file system must not throw here
  if (std::filesystem::is_directory(dir, probe)) return true;
  LogError("cannot create directory \"" + dir +
           "\": " + (ec ? ec.message() : std::string("a file of that name is in the way")));
  return false;
}

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty() || (!b.empty() && b[0] == '/')) return b;
  if (b.empty()) return a;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

}  // namespace eng
