// paths.cpp - XDG data directory and directory creation.
#include "engine/paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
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

std::string DefaultAssetsDir() {
#ifdef __EMSCRIPTEN__
    return "/assets";  // packed into the page's data file at that path
#else
    // Beside the program (the build folder's assets link), else where an install puts them.
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::filesystem::path dir = exe.parent_path();
        for (const auto& candidate : {dir / "assets", dir.parent_path() / "share/prismora/assets"}) {
            std::error_code probe;
            if (std::filesystem::is_directory(candidate / "layouts", probe)) return candidate.string();
        }
    }
    return "assets";
#endif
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

namespace {
std::string SizeText(size_t bytes) {
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " bytes";
}
}  // namespace

FileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string* text, std::string* why) {
  auto refuse = [&](std::string what) {
    if (why) *why = std::move(what);
    return FileRead::Refused;
  };
  // Non-blocking: opening a FIFO with no writer must not wait. The checks below run on the
  // opened file itself, so what is read is what was checked.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return FileRead::Missing;
    return refuse(std::string("cannot be opened (") + std::strerror(errno) + ")");
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(std::string("cannot be read (") + std::strerror(errno) + ")");
  if (S_ISDIR(st.st_mode)) return refuse("is a directory");
  if (!S_ISREG(st.st_mode)) return refuse("is not a regular file");
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return refuse("is larger than " + SizeText(maxBytes));
  std::string out;
  out.resize(maxBytes + 1);
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(std::string("cannot be read (") + std::strerror(errno) + ")");
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > maxBytes) return refuse("is larger than " + SizeText(maxBytes));  // grew while read
  out.resize(got);
  if (text) *text = std::move(out);
  return FileRead::Read;
}

}  // namespace eng
