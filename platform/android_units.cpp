/*
 * Carries the game's requests to the native layer, or answers them on the spot when no real layer
 * is present. The layer sits in one static slot that SetNativeLayer fills, and each operation
 * tests IsNative before it makes a native call. Exceptions from those calls are caught and logged,
 * so callers see a false, a default value or nothing at all. ShowAD also keeps the placement that
 * a floor interstitial stands in for, which AndroidHandle reads when the result comes in.
 */
#include "platform/android_units.h"

#include <exception>

#include "common/event_id.h"
#include "engine/app.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "platform/analytics.h"
#include "platform/android_handle.h"
#include "common/game_ad_tag_const.h"
#include "platform/native_layer.h"

namespace prismora {

namespace {

// The slot starts with the fallback and SetNativeLayer never stores null, so Native and IsNative
// can dereference it without a check, even before Init.
std::unique_ptr<NativeLayer>& LayerSlot() {
  static std::unique_ptr<NativeLayer> layer = std::make_unique<FallbackNativeLayer>();
  return layer;
}

std::string& AdPlacementSlot() {
  static std::string placement;
  return placement;
}

// The hook is tested before it is called, since calling an empty std::function throws.
bool NoAdsOwned() { return AndroidUnits::noAdsOwned && AndroidUnits::noAdsOwned(); }

bool DebugFlag() { return AndroidUnits::debugMode && AndroidUnits::debugMode(); }

void SendRewardAd(bool success, const std::string& placement) {
  eng::EventBus::Instance().Send(EventId::RewardAd, {success, placement});
}

// Runs one call into the native layer; a failure is logged and skipped.
template <class Fn>
void Guarded(const char* what, Fn&& fn) {
  try {
    // An exception skips whatever is left of fn, so a lambda that records a result after its
    // native call records nothing when that call fails.
    fn();
  } catch (const std::exception& e) {
    eng::LogError(std::string(what) + ": native layer failed: " + e.what());
  } catch (...) {
    eng::LogError(std::string(what) + ": native layer failed");
  }
}

}  // namespace

// ---- set-up ----

void AndroidUnits::Init(const eng::Settings& settings) {
  SetNativeLayer(MakeNativeLayer(settings.nativeLayer));
  AndroidHandle::Instance().Start();
}

void AndroidUnits::SetNativeLayer(std::unique_ptr<NativeLayer> layer) {
  if (!layer) layer = std::make_unique<FallbackNativeLayer>();
  LayerSlot() = std::move(layer);
  // Attached only after it is in the slot, so code that runs during Attach and asks for Native
  // gets the new layer. Without a current app the layer is installed but not attached.
  if (auto* app = eng::App::Current()) LayerSlot()->Attach(*app);
  eng::LogInfo(std::string("native layer: ") + LayerSlot()->Name());
}

NativeLayer& AndroidUnits::Native() { return *LayerSlot(); }

bool AndroidUnits::IsNative() { return LayerSlot()->IsNative(); }

bool AndroidUnits::BannersPossible() { return IsNative() && LayerSlot()->ShowsBanners() && !NoAdsOwned(); }

void AndroidUnits::ResetForTests() {
  // The noAdsOwned and debugMode hooks are left as they are; a test that sets them has to clear
  // them itself.
  LayerSlot() = std::make_unique<FallbackNativeLayer>();
  AdPlacementSlot().clear();
  bannerShown_ = false;
}

const std::string& AndroidUnits::adPlacement() { return AdPlacementSlot(); }
void AndroidUnits::set_adPlacement(std::string placement) { AdPlacementSlot() = std::move(placement); }

// ---- adverts ----

bool AndroidUnits::ShowAD(const std::string& placement, bool isInter) {
  // Tested before IsNative, so an owner of no-ads gets the success event for an interstitial on
  // every layer. Rewarded adverts (isInter false) are not affected by the offer.
  if (isInter && NoAdsOwned()) {
    SendRewardAd(true, placement);
    return true;
  }
  if (!IsNative()) {
    SendRewardAd(true, placement);
    return true;
  }
  try {
    NativeLayer& native = Native();
    bool shown = native.showInterstitialOrRewardAd(placement);
    // Only a refused interstitial goes on to the floor advert; a refused rewarded advert returns
    // false at once, and no RewardAd is sent from here.
    if (shown || !isInter) return shown;
    eng::LogInfo("进行保底插屏");
    if (!native.showInterstitialOrRewardAd(GameAdTagConst::floorInter)) return false;
    eng::LogInfo("保底插屏成功");
    // Stored only once the floor advert was accepted. If "cutBackground" is refused and the floor
    // shows, the later "floorInter_true" reaches listeners as a success for "cutBackground". There
    // is room for one waiting placement, so a second replacement overwrites the first.
    AdPlacementSlot() = placement;
    return true;
  } catch (const std::exception& e) {
    eng::LogError(std::string("ShowAD ") + placement + ": " + e.what());
  } catch (...) {
    eng::LogError("ShowAD " + placement + ": native layer failed");
  }
  return false;
}

void AndroidUnits::ShowBanner(bool showOrHide) {
  if (!IsNative()) {
    eng::LogInfo(std::string("DoBannerAd ,showOrHide = ") + (showOrHide ? "True" : "False"));
    return;
  }
  // Only showing is blocked; hiding still goes through, so a banner already on screen can be
  // removed after no-ads is bought.
  if (showOrHide && NoAdsOwned()) return;
  Guarded("ShowBanner", [&] {
    if (showOrHide)
      Native().showBanner(GameAdTagConst::banner);
    else
      Native().hiddenBanner(GameAdTagConst::banner);
    // Set after the native call has returned, so a call that throws leaves BannerShown at its
    // former value.
    bannerShown_ = showOrHide;
  });
}

void AndroidUnits::ShowOpenAD() {
  if (!IsNative()) return;
  Guarded("ShowOpenAD", [] { Native().showOpenAD(); });
}

bool AndroidUnits::ShowRewardIfInterstitial(const std::string& placement) {
  if (!IsNative()) {
    eng::LogInfo("ShowRewardIfInterstitial");
    SendRewardAd(true, placement);
    return true;
  }
  try {
    // The layer's own answer is passed on; after an exception the method returns false and sends
    // no event, so the caller must look at the result.
    return Native().showRewardIfInterstitial(placement);
  } catch (const std::exception& e) {
    eng::LogError(std::string("ShowRewardIfInterstitial ") + placement + ": " + e.what());
  } catch (...) {
    eng::LogError("ShowRewardIfInterstitial " + placement + ": native layer failed");
  }
  return false;
}

// ---- everything else ----

void AndroidUnits::RemoveSplash() {
  if (!IsNative()) return;
  Guarded("RemoveSplash", [] { Native().removeSplash(); });
}

void AndroidUnits::OpenReviewDialog() {
  if (!IsNative()) return;
  Guarded("OpenReviewDialog", [] { Native().reviewInApp(); });
}

void AndroidUnits::BuyProductByID(const std::string& productId, const std::string& productType) {
  if (!IsNative()) {
    // Off the device the product type plays no part, and listeners get the same event that
    // AndroidHandle::purchaseResult sends.
    eng::EventBus::Instance().Send(EventId::BuyProductSucceeded, {productId});
    return;
  }
  Guarded("BuyProductByID", [&] { Native().appPurchase(productId, productType); });
}

void AndroidUnits::AcknowledgePurchase(const std::string& productId) {
  if (!IsNative()) return;
  Guarded("AcknowledgePurchase", [&] { Native().acknowledgePurchase(productId); });
}

void AndroidUnits::ShortVibrate() {
  if (!IsNative()) {
    eng::LogInfo("vibrate requested (no native layer: nothing vibrates)");
    return;
  }
  Guarded("ShortVibrate", [] { Native().StartShortVibrate(100, 100); });
}

void AndroidUnits::HostCallReport(const std::string& eventName, const std::vector<std::string>& paramNames,
                                  const std::vector<std::string>& param,
                                  const std::vector<std::string>& paramType) {
  // Remembered before the layer is tested, so a report is kept even off the device or when the
  // native call fails.
  GameFireBaseReport::Remember({eventName, paramNames, param, paramType});
  if (!IsNative()) {
    eng::LogInfo("HostCallReport");
    return;
  }
  Guarded("HostCallReport", [&] { Native().hostCallReport(eventName, paramNames, param, paramType); });
}

int AndroidUnits::MapABTestAnswer(const std::string* answer) {
  // The match is on the exact text: "2.0" gives 2, while "2" and a null answer both give 0.
  if (!answer) return 0;
  if (*answer == "0.0") return 0;
  if (*answer == "1.0") return 1;
  if (*answer == "2.0") return 2;
  if (*answer == "3.0") return 3;
  return 0;
}

int AndroidUnits::GetABTestValue(const std::string& key, int target) {
  if (!IsNative()) return target;
  std::optional<std::string> answer;
  // The answer stays unset if the call throws, and MapABTestAnswer then receives null. On the
  // device target is not used: a failed lookup gives 0 even when target is 2.
  Guarded("GetABTestValue", [&] { answer = Native().getABTestValue(key); });
  eng::LogInfo("GetABTestValue " + key + ":" + answer.value_or(""));
  return MapABTestAnswer(answer ? &*answer : nullptr);
}

std::string AndroidUnits::GetCountry() {
  if (!IsNative()) return "US";
  std::string country;
  // A failed call returns the text still empty, not the "US" used off the device.
  Guarded("GetCountry", [&] { country = Native().getCountry(); });
  return country;
}

std::string AndroidUnits::GetUUID() {
  if (!IsNative()) return "";
  std::string id;
  Guarded("GetUUID", [&] { id = Native().getUserId(); });
  return id;
}

void AndroidUnits::ShowToast(const std::string& toastMsg) {
  if (!IsNative()) {
    eng::LogInfo("toast requested (no native layer: nothing shown)");
    return;
  }
  if (toastMsg.empty()) return;
  Guarded("ShowToast", [&] { Native().ShowToast(toastMsg); });
}

void AndroidUnits::InitAndroidSdk(const std::string& userId, int days, bool isdebug,
                                  const std::string& adjustToken) {
  if (!IsNative()) {
    eng::LogInfo("InitAndroidSdk");
    return;
  }
  // The debug choice comes from the caller here, whereas InitAbTest, InitAd and InitAdjust ask the
  // debugMode hook.
  Guarded("InitAndroidSdk", [&] { Native().initSdk(userId, days, isdebug, adjustToken); });
}

void AndroidUnits::InitFirebase(const std::string& userId) {
  if (!IsNative()) {
    eng::LogInfo("InitFirebase");
    return;
  }
  Guarded("InitFirebase", [&] { Native().initFirebase(userId); });
}

void AndroidUnits::InitAbTest(const std::string& userId, int days) {
  if (!IsNative()) {
    eng::LogInfo("InitAbTest");
    return;
  }
  // DebugFlag is read inside the guarded lambda, so an exception from the hook is logged like one
  // from the layer.
  Guarded("InitAbTest", [&] { Native().initABTest(userId, days, DebugFlag()); });
}

void AndroidUnits::InitAd(const std::string& userId, int days) {
  if (!IsNative()) {
    eng::LogInfo("InitAd");
    return;
  }
  Guarded("InitAd", [&] { Native().initAd(userId, days, DebugFlag()); });
}

void AndroidUnits::InitAdjust(const std::string& userId, const std::string& adjustToken) {
  if (!IsNative()) {
    eng::LogInfo("InitAdjust");
    return;
  }
  Guarded("InitAdjust", [&] { Native().initAdjust(userId, adjustToken, DebugFlag()); });
}

void AndroidUnits::QuerySubState() {
  if (!IsNative()) return;
  Guarded("QuerySubState", [] { Native().querySubState(); });
}

}  // namespace prismora
