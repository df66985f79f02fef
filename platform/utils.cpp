#include "platform/utils.h"

#include <openssl/evp.h>
#include <openssl/rand.h>


#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "engine/app.h"
#include "engine/host.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/resources.h"
#include "engine/template.h"

namespace fs = std::filesystem;

namespace prismora {

namespace {

std::string& DataPathSlot() {
  static std::string dir = eng::DefaultDataDir();
  return dir;
}

std::string& ClipboardSlot() {
  static std::string text;
  return text;
}

std::string& OpenedUrlSlot() {
  static std::string url;
  return url;
}

// When the program started (the first use of this file's clock).
const std::chrono::steady_clock::time_point& StartTime() {
  static const auto t = std::chrono::steady_clock::now();
  return t;
}
[[maybe_unused]] const bool kStartTaken = (StartTime(), true);

std::string Md5Hex(const void* data, size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data, size, digest, &len, EVP_md5(), nullptr) != 1) {
    eng::LogError("MD5: libcrypto failed");
    return "";
  }
  return HostHelper::ByteToHexString(Bytes(digest, digest + len));
}

fs::path Normal(const std::string& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(fs::path(p), ec);
  if (ec) abs = fs::path(p);
  return abs.lexically_normal();
}

// True when `p` lies inside (or is) the folder `dir`.
bool Inside(const fs::path& p, const fs::path& dir) {
  auto pi = p.begin();
  for (auto di = dir.begin(); di != dir.end(); ++di) {
    if (di->empty()) continue;  // trailing separator
    if (pi == p.end() || *pi != *di) return false;
    ++pi;
  }
  return true;
}

}  // namespace

const int64_t HostHelper::unixStartTime = 62135596800000LL;

void HostHelper::SetPersistentDataPath(std::string dir) { DataPathSlot() = std::move(dir); }
void HostHelper::ResetForTests() {
  DataPathSlot() = eng::DefaultDataDir();
  ClipboardSlot().clear();
  OpenedUrlSlot().clear();
}
const std::string& HostHelper::PersistentDataPath() { return DataPathSlot(); }

// ---- files ----

bool HostHelper::FileExist(const std::string& path) {
  if (!Inside(Normal(path), Normal(PersistentDataPath()))) return true;
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

void HostHelper::MakeDir(const std::string& filePath) {
  fs::path parent = fs::path(filePath).parent_path();
  if (!parent.empty()) CreateDirectory(parent.string());
}

void HostHelper::CreateDirectory(const std::string& directoryPath) {
  std::error_code ec;
  if (fs::is_directory(directoryPath, ec)) return;
  fs::create_directories(directoryPath, ec);
  if (ec) eng::LogError("CreateDirectory " + directoryPath + ": " + ec.message());
}

bool HostHelper::MoveFile(const std::string& srcPath, const std::string& destPath) {
  MakeDir(destPath);
  std::error_code ec;
  if (fs::exists(destPath, ec)) fs::remove(destPath, ec);
  fs::rename(srcPath, destPath, ec);
  if (ec) {
    // Across file systems rename fails: copy, then remove the source.
    std::error_code ec2;
    fs::copy_file(srcPath, destPath, fs::copy_options::overwrite_existing, ec2);
    if (!ec2) fs::remove(srcPath, ec2);
    if (ec2) {
      eng::LogError("MoveFile " + srcPath + " -> " + destPath + ": " + ec.message());
      return false;
    }
  }
  return true;
}

bool HostHelper::CopyFile(const std::string& srcPath, const std::string& destPath) {
  MakeDir(destPath);
  std::error_code ec;
  if (fs::exists(destPath, ec)) {
    eng::LogError("CopyFile " + srcPath + " -> " + destPath + ": the destination exists");
    return false;
  }
  fs::copy_file(srcPath, destPath, ec);
  if (ec) {
    eng::LogError("CopyFile " + srcPath + " -> " + destPath + ": " + ec.message());
    return false;
  }
  return true;
}

void HostHelper::DeleteFile(const std::string& file) {
  std::error_code ec;
  if (fs::is_regular_file(file, ec) || fs::is_symlink(file, ec)) fs::remove(file, ec);
  if (ec) eng::LogError("DeleteFile " + file + ": " + ec.message());
}

void HostHelper::MoveDir(const std::string& srcPath, const std::string& destPath) {
  std::error_code ec;
  if (!fs::exists(srcPath, ec)) return;
  try {
    MoveDirectory(srcPath, destPath);
  } catch (const std::exception& e) {
    eng::LogError("MoveDir " + srcPath + " -> " + destPath + ": " + e.what());
  }
}

bool HostHelper::MoveDirectory(const std::string& srcPath, const std::string& destPath) {
  std::error_code ec;
  fs::path src(srcPath);
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(src, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  if (ec) {
    eng::LogError("MoveDirectory " + srcPath + ": " + ec.message());
    return false;
  }
  bool ok = true;
  for (const auto& file : files) {
    std::string rel = file.lexically_relative(src).generic_string();
    fs::path target = fs::path(destPath) / rel;
    MakeDir(target.string());
    if (fs::exists(target, ec)) {
      eng::LogInfo("Delete : " + target.string());
      fs::remove(target, ec);
    }
    eng::LogInfo(file.string() + " : " + target.string());
    ok = MoveFile(file.string(), target.string()) && ok;
  }
  if (!ok) {
    eng::LogError("MoveDirectory " + srcPath + ": some files were not moved; the folder is kept");
    return false;
  }
  fs::remove_all(src, ec);
  if (ec) eng::LogError("MoveDirectory: removing " + srcPath + ": " + ec.message());
  return true;
}

void HostHelper::DeleteDirectory(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (!it->is_directory(ec)) files.push_back(it->path());
  for (const auto& f : files) {
    fs::remove(f, ec);
    if (ec) eng::LogError("DeleteDirectory " + f.string() + ": " + ec.message());
  }
}

bool HostHelper::WriteBytesToFile(const std::string& path, const Bytes& bytes) {
  MakeDir(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    eng::LogError("WriteBytesToFile " + path + ": cannot write");
    return false;
  }
  return true;
}

bool HostHelper::WriteStringToFile(const std::string& path, const std::string& str) {
  return WriteBytesToFile(path, Bytes(str.begin(), str.end()));
}

std::optional<Bytes> HostHelper::ReadBytesToFile(const std::string& filePath) {
  std::ifstream in(filePath, std::ios::binary);
  if (!in) {
    eng::LogError("ReadBytesToFile " + filePath + ": cannot open");
    return std::nullopt;
  }
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    eng::LogError("ReadBytesToFile " + filePath + ": read error");
    return std::nullopt;
  }
  return data;
}

std::optional<std::string> HostHelper::ResourcesLoadText(const std::string& filename) {
  eng::ResourceLoader loader;
  if (auto t = loader.LoadText(filename)) return t;
  if (fs::path(filename).extension().empty()) {
    for (const char* ext : {".json", ".txt"})
      if (auto t = loader.LoadText(filename + ext)) return t;
  }
  return std::nullopt;
}

// ---- hashes and text ----

std::optional<std::string> HostHelper::GetFileMD5(const std::string& fileName) {
  std::error_code ec;
  if (!fs::is_regular_file(fileName, ec)) return std::nullopt;
  auto data = ReadBytesToFile(fileName);
  if (!data) return std::nullopt;
  std::string hex = MD5Buf(*data);
  if (hex.empty()) return std::nullopt;
  return hex;
}

std::string HostHelper::ByteToHexString(const Bytes& buf) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(buf.size() * 2);
  for (uint8_t b : buf) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::string HostHelper::EncodeBase64(const Bytes& buf) {
  std::string out(4 * ((buf.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), buf.data(), static_cast<int>(buf.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string HostHelper::MD5String(const std::string& str) { return Md5Hex(str.data(), str.size()); }

std::string HostHelper::MD5Buf(const Bytes& buf) { return Md5Hex(buf.data(), buf.size()); }

std::string HostHelper::ByteToString(const Bytes& b) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(b.size());
  size_t i = 0;
  while (i < b.size()) {
    uint8_t c = b[i];
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = n > 0 && i + n <= b.size();
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; ok && k < n; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (ok && ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
               (cp >= 0xD800 && cp <= 0xDFFF)))
      ok = false;
    if (ok) {
      out.append(reinterpret_cast<const char*>(&b[i]), n);
      i += n;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

std::string HostHelper::CombinePath(const std::vector<std::string>& paths) {
  if (paths.empty()) return "";
  if (paths.size() == 1) return paths[0];
  fs::path p(paths[0]);
  for (size_t i = 1; i < paths.size(); ++i) p /= paths[i];
  return p.string();
}

// ---- platform ----

bool HostHelper::OpenURL(const std::string& url) {
  std::string lower;
  for (char c : url.substr(0, 8)) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  bool allowed = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("mailto:", 0) == 0;
  if (!allowed || url.find_first_of("\r\n") != std::string::npos) {
    eng::LogError("OpenURL: refused '" + url + "' (only http, https and mailto addresses are opened)");
    return false;
  }
  OpenedUrlSlot() = url;
  eng::App* app = eng::App::Current();
  if (!app || app->headless()) {
    eng::LogInfo("OpenURL (headless, not opened): " + url);
    return true;
  }
  std::string error;
  if (!eng::OpenUrl(url, &error)) {
    eng::LogError("OpenURL " + url + ": " + error);
    return false;
  }
  return true;
}

void HostHelper::CopyToClipboard(const std::string& str) {
  ClipboardSlot() = str;
  eng::App* app = eng::App::Current();
  if (!app || app->headless()) return;
  std::string error;
  if (!eng::SetClipboardText(str, &error)) eng::LogWarning("CopyToClipboard: " + error);
}

const std::string& HostHelper::LastClipboardText() { return ClipboardSlot(); }
const std::string& HostHelper::LastOpenedURL() { return OpenedUrlSlot(); }

bool HostHelper::RegexMatch(const std::string& str, const std::string& reg, bool isMultiLine) {
  try {
    auto flags = std::regex::ECMAScript;
    if (isMultiLine) flags |= std::regex::multiline;
    return std::regex_search(str, std::regex(reg, flags));
  } catch (const std::regex_error& e) {
    eng::LogError("RegexMatch: invalid pattern '" + reg + "': " + e.what());
    return false;
  }
}

// ---- time ----

int64_t HostHelper::CurrentTicks() {
  using namespace std::chrono;
  int64_t unix_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return unix_ms + unixStartTime;
}

int64_t HostHelper::GenerateId6w() {
  using namespace std::chrono;
  // The local clock in 100 ns ticks from 0001-01-01.
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  int64_t ticks = (duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100) +
                  static_cast<int64_t>(local.tm_gmtoff) * 10'000'000LL + unixStartTime * 10'000LL;
  uint64_t u = static_cast<uint64_t>(ticks), r = 0;
  for (int i = 0; i < 8; ++i) r = (r << 8) | ((u >> (8 * i)) & 0xFF);  // bytes reversed
  auto lo = static_cast<uint32_t>(r), hi = static_cast<uint32_t>(r >> 32);
  auto ms = static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - StartTime()).count());
  return static_cast<int64_t>(static_cast<int32_t>(lo ^ hi ^ ms));
}

// ---- AppUtils ----

std::string AppUtils::UserId;

std::string AppUtils::GetAppVersion() { return "1.9.0"; }

std::string AppUtils::CreateUUID() {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) {
    std::random_device rd;
    for (auto& x : b) x = static_cast<unsigned char>(rd());
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return HostHelper::ByteToHexString(Bytes(b, b + 16));
}

std::string AppUtils::GetMD5Data(const std::string& source) { return HostHelper::MD5String(source); }

// ---- Rotate ----

Rotate::Rotate(std::string name) : eng::Node(std::move(name)) { size = {0, 0}; }

void Rotate::Update(float dt) {
  eng::Node* target = parent();
  if (!target) return;
  if (!started_) {
    started_ = true;
    angle = {0.f, 0.f, target->rotation};
    baseScale_ = target->scale;
  }
  angle.y += kDegreesPerSecond * dt;
  angle.y = std::fmod(angle.y, 360.f);
  constexpr float kRad = 3.14159265358979f / 180.f;
  target->rotation = angle.z;
  target->scale = {baseScale_.x * std::cos(angle.y * kRad), baseScale_.y * std::cos(angle.x * kRad)};
}

void RegisterUtilsNodeTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  eng::RegisterNodeType("rotate", [](const std::string& name) { return std::make_unique<Rotate>(name); });
}

namespace {
// Layouts may use "rotate" without anyone registering it first.
[[maybe_unused]] const bool kRotateRegistered = (RegisterUtilsNodeTypes(), true);
}  // namespace

}  // namespace prismora
