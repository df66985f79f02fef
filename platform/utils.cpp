/*
 * Small platform helpers: opening links through the host, making random ids, and a node that fakes
 * a turn in depth by squeezing its parent's scale. The node type registers itself during static
 * initialisation, and the done flag makes later calls do nothing.
 */
#include "platform/utils.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <random>

#include "engine/app.h"
#include "engine/host.h"
#include "engine/log.h"
#include "engine/template.h"

namespace prismora {

namespace {

std::string& OpenedUrlSlot() {
  static std::string url;
  return url;
}

}  // namespace

// ---- platform ----

bool HostHelper::OpenURL(const std::string& url) {
  std::string lower;
  for (char c : url.substr(0, 8)) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  bool allowed = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("mailto:", 0) == 0;
  if (!allowed || url.find_first_of("\r\n") != std::string::npos) {
    eng::LogError("OpenURL: refused '" + url + "' (only http, https and mailto addresses are opened)");
    return false;
  }
  // Stored before the attempt, so a headless run or a failed open still leaves the address here; a
  // refused one does not.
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

const std::string& HostHelper::LastOpenedURL() { return OpenedUrlSlot(); }
void HostHelper::ResetForTests() { OpenedUrlSlot().clear(); }

// ---- AppUtils ----

std::string AppUtils::GetAppVersion() { return "1.9.0"; }

std::string AppUtils::CreateUUID() {
  unsigned char b[16];
  if (getentropy(b, sizeof b) != 0) {
    std::random_device rd;
    for (auto& x : b) x = static_cast<unsigned char>(rd());
  }
  // Only the high bits change: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (unsigned char x : b) {
    out.push_back(kDigits[x >> 4]);
    out.push_back(kDigits[x & 15]);
  }
  // 32 lowercase hex digits, without hyphens.
  return out;
}

// ---- Rotate ----

Rotate::Rotate(std::string name) : eng::Node(std::move(name)) { size = {0, 0}; }

void Rotate::Update(float dt) {
  eng::Node* target = parent();
  if (!target) return;
  // The parent's pose is taken on the first update; its later scale changes are overwritten.
  if (!started_) {
    started_ = true;
    angle = {0.f, 0.f, target->rotation};
    baseScale_ = target->scale;
  }
  angle.y += kDegreesPerSecond * dt;
  angle.y = std::fmod(angle.y, 360.f);
  constexpr float kRad = 3.14159265358979f / 180.f;
  target->rotation = angle.z;
  // At 60 degrees the width is half, at 180 it is mirrored. angle.x stays 0, so the height keeps
  // its base.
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
