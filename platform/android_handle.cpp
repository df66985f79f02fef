/*
 * Turns the native layer's named text callbacks into EventBus events and holds the single receiver
 * that takes them. Call matches a name and hands the text to its handler; advert, purchase and
 * review results end in a Send, while a return from the background leads to QuickBreakPanel or the
 * app-open advert. Start arms isShowAD_, which GoBackGroundGap reads. The placement of a replaced
 * interstitial is shared with AndroidUnits: ShowAD stores it and getAdDisplayedResult takes it
 * back.
 */
#include "platform/android_handle.h"

#include <charconv>
#include <limits>
#include <vector>

#include "common/event_id.h"
#include "engine/app.h"
#include "engine/device.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "engine/widgets_extra.h"
#include "platform/analytics.h"
#include "platform/android_units.h"
#include "common/game_ad_tag_const.h"
#include "platform/utils.h"

namespace prismora {

namespace {

std::unique_ptr<AndroidHandle>& Slot() {
  static std::unique_ptr<AndroidHandle> instance;
  return instance;
}

// A decimal integer as the platform writes it: optional blanks, optional sign, digits.
bool ParseWholeNumber(const std::string& text, int32_t* out) {
  size_t b = text.find_first_not_of(" \t\r\n");
  size_t e = text.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return false;
  std::string_view s(text.data() + b, e - b + 1);
  // std::from_chars accepts a leading minus but no plus, so the plus is removed by hand: " +75 "
  // gives 75.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return false;
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must use up the whole text: "12a" stops at the a and is refused. Parsing into 64
  // bits leaves room for the 32-bit range check below.
  if (ec != std::errc() || ptr != s.data() + s.size()) return false;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

AndroidHandle& AndroidHandle::Instance() {
  auto& s = Slot();
  if (!s) s.reset(new AndroidHandle());
  return *s;
}

void AndroidHandle::ResetForTests() { Slot().reset(); }

void AndroidHandle::Start() {
  isShowAD_ = false;
  life_ = std::make_shared<int>(0);  // drops a timer of an earlier start
  std::weak_ptr<int> life = life_;
  // The lambda also checks the weak pointer, because it captures this: once life_ is replaced or
  // destroyed it changes nothing. A second Start 5 s after the first therefore turns the flag on
  // at 13 s, not at 8 s.
  eng::Delay(eng::Owner(life_), 8.0f, [this, life] {
    if (!life.expired()) isShowAD_ = true;
  });
}

bool AndroidHandle::Call(std::string_view method, const std::string& argument) {
  if (method == "getAdDisplayedResult") {
    getAdDisplayedResult(argument);
  } else if (method == "purchaseResult") {
    purchaseResult(argument);
  } else if (method == "reviewResult") {
    reviewResult(argument);
  } else if (method == "GoBackGroundGap") {
    GoBackGroundGap(argument);
  } else if (method == "App2Background") {
    App2Background(argument);
  } else if (method == "App2Foreground") {
    App2Foreground(argument);
  } else if (method == "subscribeResult") {
    subscribeResult(argument);
  } else {
    eng::LogError("AndroidHandle: no callback named '" + std::string(method) + "'; ignored");
    return false;
  }
  // True means only that the name was known; a text its handler refused gives true as well.
  return true;
}

void AndroidHandle::getAdDisplayedResult(const std::string& placement) {
  if (placement.empty()) {
    eng::LogError("placement is null");
    return;
  }
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t cut = placement.find('_', start);
    pieces.push_back(placement.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  if (pieces.size() < 2) {
    eng::LogError("placement is err");
    return;
  }
  // Only the first two pieces count, so a tag must not contain an underscore: "getTube_true" gives
  // success for getTube, but "a_b_true" gives a failure for a.
  bool success = pieces[1] == "true";
  if (pieces[0] == GameAdTagConst::floorInter && !AndroidUnits::adPlacement().empty()) {
    // This must be a copy: adPlacement returns a reference to the very string that is cleared
    // next.
    std::string waiting = AndroidUnits::adPlacement();
    // Cleared before the send so a handler that asks for another advert starts afresh.
    AndroidUnits::set_adPlacement("");
    eng::EventBus::Instance().Send(EventId::RewardAd, {success, waiting});
    return;
  }
  eng::EventBus::Instance().Send(EventId::RewardAd, {success, pieces[0]});
}

void AndroidHandle::purchaseResult(const std::string& productId) {
  if (productId.empty()) {
    eng::LogError("purchaseResult: empty product id; ignored");
    return;
  }
  eng::EventBus::Instance().Send(EventId::BuyProductSucceeded, {productId});
}

void AndroidHandle::reviewResult(const std::string& result) {
  eng::EventBus::Instance().Send(EventId::ReviewResult, {result});
}

void AndroidHandle::GoBackGroundGap(const std::string& Time) {
  int32_t gap = 0;
  if (!ParseWholeNumber(Time, &gap)) {
    eng::LogError("GoBackGroundGap: '" + Time + "' is not a whole number; ignored");
    return;
  }
  eng::LogInfo("GoBackGroundGap:" + std::to_string(gap));
  // A gap of 75 opens the panel once isShowAD_ is on; before that it falls through to the app-open
  // advert. Zero and negative gaps do nothing.
  if (gap >= 60 && isShowAD_) {
    if (auto* pm = eng::PanelManager::Current())
      pm->Open<QuickBreakPanel>(nullptr, eng::PanelLayer::Popup);
    else
      eng::LogError("GoBackGroundGap: no panel manager for QuickBreakPanel");
    // Sent even when no panel could be opened, and with the text as received rather than the
    // parsed number.
    AndroidUnits::HostCallReport(FireBaseAnalyticConst::OnPauseMain, {FireBaseAnalyticConst::State}, {Time},
                                 {EventParamType::Double});
  } else if (gap >= 1) {
    AndroidUnits::ShowOpenAD();
  }
}

GEnumDeviceType AndroidHandle::CheckDeviceType() {
  auto* app = eng::App::Current();
  eng::DeviceInfo info = (app && !app->headless()) ? eng::QueryDeviceInfo() : eng::HeadlessDeviceInfo();
  // The qualification is needed because the member of the same name hides the free function here.
  return ::prismora::CheckDeviceType(info.displayWidth, info.displayHeight, info.displayDpi);
}

// ---- QuickBreakPanel ----

void QuickBreakPanel::OnOpen(std::shared_ptr<eng::PanelData>) {
  if (auto* slider = FindAs<eng::Slider>("Slider")) {
    slider->interactable = false;
    slider->SetValue(0.f);
    eng::Float(this, 0.f, 1.f, 1.f, [slider](float v) { slider->SetValue(v); });
  } else {
    eng::LogError("QuickBreakPanel: layout lacks Slider");
  }
  // Runs without a slider too, so a faulty layout still closes and still leads to the advert.
  eng::Delay(this, 1.f, [this] { Close(); });
}

void QuickBreakPanel::OnClose() { AndroidUnits::ShowAD(GameAdTagConst::CutBackground, true); }

void RegisterPlatformPanels(eng::PanelManager& pm) {
  pm.Register<QuickBreakPanel>(QuickBreakPanel::kType);
  RegisterUtilsNodeTypes();
}

}  // namespace prismora
