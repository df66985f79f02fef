// The bridge to the native layer: every operation the game calls on it.
//
// Each operation first asks whether a native layer is there (NativeLayer::IsNative). Without one
// (desktop builds, the "fallback" layer) it takes its fixed off-device answer and touches nothing
// else: adverts and purchases succeed at once, inside the call. With one ("simulated", or a
// device's) it calls the layer's method of the same name; answers come back later through
// AndroidHandle's callbacks. A failing layer (NativeBridgeError or any other exception) is logged
// and the operation skipped; ShowAD and ShowRewardIfInterstitial then return false.
//
// Rewarded-advert protocol: a screen registers for EventId::RewardAd [bool success, text tag],
// calls ShowAD(its tag, false) and acts only on events carrying its own tag. Interstitials use the
// same call with isInter true; with the no-ads offer owned they succeed at once without showing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class App;
struct Settings;
}

namespace prismora {

class NativeLayer;

class AndroidUnits {
 public:
  // ---- set-up ----
  // Picks the native layer the settings name (nativeLayer: "fallback" or "simulated"), attaches it
  // to the current app (window hooks) and starts the callback receiver (AndroidHandle::Start).
  static void Init(const eng::Settings& settings);
  // Installs a layer (tests); null puts the fallback back. Attaches it to the current app.
  static void SetNativeLayer(std::unique_ptr<NativeLayer> layer);
  // The layer in use (the fallback until one is set).
  static NativeLayer& Native();
  // True when a native layer answers (not the off-device fallback).
  static bool IsNative();
  // Back to the fallback layer with an empty adPlacement.
  static void ResetForTests();
  // What the folders above tell this one (wired by the game context; unset reads as false):
  // does the player own no-ads (no interstitials, no banner), and is the game in debug mode
  // (passed to the native SDK set-up calls).
  static inline std::function<bool()> noAdsOwned;
  static inline std::function<bool()> debugMode;

 private:
  static inline bool bannerShown_ = false;

 public:

  // ---- adverts ----
  // True: an advert is on screen, or its result has already been delivered (RewardAd sent).
  static bool ShowAD(const std::string& placement, bool isInter);
  static void ShowBanner(bool showOrHide);
  // A banner strip is on screen (asked for and shown by the native layer); screens keep the
  // bottom kBannerHeight reference units free for it while it is.
  static bool BannerShown() { return bannerShown_; }
  // A banner can come: a native layer that shows banners is present and no-ads is not owned.
  // Without one (the desktop's fallback) no screen keeps room for a banner.
  static bool BannersPossible();
  static constexpr float kBannerHeight = 150;
  static void ShowOpenAD();
  static bool ShowRewardIfInterstitial(const std::string& placement);
  // The placement whose interstitial was replaced by the floor interstitial, awaiting its result.
  static const std::string& adPlacement();
  static void set_adPlacement(std::string placement);

  // ---- everything else ----
  static void RemoveSplash();
  static void OpenReviewDialog();
  static void BuyProductByID(const std::string& productId, const std::string& productType);
  // Tells the native layer that a delivered purchase's goods are stored (until then the store
  // holds the purchase as not delivered). Off-device: nothing to tell.
  static void AcknowledgePurchase(const std::string& productId);
  static void ShortVibrate();
  static void HostCallReport(const std::string& eventName, const std::vector<std::string>& paramNames,
                             const std::vector<std::string>& param,
                             const std::vector<std::string>& paramType);
  // The A/B variant: "0.0" -> 0, "1.0" -> 1, "2.0" -> 2, "3.0" -> 3, anything else -> 0.
  // Off-device: target.
  static int GetABTestValue(const std::string& key, int target);
  static std::string GetCountry();
  static std::string GetUUID();
  static void ShowToast(const std::string& toastMsg);
  static void InitAndroidSdk(const std::string& userId, int days, bool isdebug, const std::string& adjustToken);
  static void InitFirebase(const std::string& userId);
  static void InitAbTest(const std::string& userId, int days);
  static void InitAd(const std::string& userId, int days);
  static void InitAdjust(const std::string& userId, const std::string& adjustToken);
  static void QuerySubState();

  // The mapping GetABTestValue applies to the native answer.
  static int MapABTestAnswer(const std::string* answer);
};

}  // namespace prismora
