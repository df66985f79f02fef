// The native layer the bridge (AndroidUnits) talks to, behind one interface.
//
//   FallbackNativeLayer   no native layer (desktop builds): IsNative() is false, so every
//                         AndroidUnits operation takes its fixed off-device answer (adverts and
//                         purchases succeed at once) and never calls into the layer.
//   SimulatedNativeLayer  behaves like the device's layer: adverts show a visible overlay in the
//                         window for a set time and then answer through the receiver's callbacks
//                         (AndroidHandle::Call("getAdDisplayedResult", "getTube_true")), purchases
//                         answer through "purchaseResult", reviews through "reviewResult", and a
//                         return from a minimised window calls "GoBackGroundGap" with the real
//                         number of seconds spent there. It can be told to refuse or fail adverts,
//                         to refuse the first interstitial (so the floor interstitial is asked
//                         for), to throw as a broken bridge would, and to swallow purchases.
//
// MakeNativeLayer(name) builds the one a settings value names ("fallback" or "simulated"; anything
// else: a warning and the fallback). Method names follow the native layer's own method names.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/hooks.h"
#include "engine/node.h"

namespace eng {
class App;
}

namespace prismora {

// What a broken bridge throws (the simulated layer throws it when told to).
struct NativeBridgeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class NativeLayer {
 public:
  virtual ~NativeLayer() = default;
  // "fallback" or "simulated".
  virtual const char* Name() const = 0;
  // False: there is no native layer; AndroidUnits takes its off-device fallbacks.
  virtual bool IsNative() const = 0;
  // Called once the layer is installed and whenever an app is current again (hooks the window).
  virtual void Attach(eng::App& app) {}
  // True when the layer can put a banner advert on screen (screens keep room for one only then).
  virtual bool ShowsBanners() const { return IsNative(); }

  // ---- the native helper's methods ----
  virtual bool showInterstitialOrRewardAd(const std::string& placement) = 0;
  virtual bool showRewardIfInterstitial(const std::string& placement) = 0;
  virtual void showBanner(const std::string& tag) = 0;
  virtual void hiddenBanner(const std::string& tag) = 0;
  virtual void showOpenAD() = 0;
  virtual void removeSplash() = 0;
  virtual void reviewInApp() = 0;
  virtual void appPurchase(const std::string& productId, const std::string& productType) = 0;
  // A delivered purchase whose goods the game has stored (the layer may then finish it).
  virtual void acknowledgePurchase(const std::string& productId) = 0;
  virtual void hostCallReport(const std::string& eventName, const std::vector<std::string>& paramNames,
                              const std::vector<std::string>& params,
                              const std::vector<std::string>& paramTypes) = 0;
  // nullopt: the layer answered nothing.
  virtual std::optional<std::string> getABTestValue(const std::string& key) = 0;
  virtual std::string getCountry() = 0;
  virtual std::string getUserId() = 0;
  virtual void initSdk(const std::string& userId, int days, bool isdebug, const std::string& adjustToken) = 0;
  virtual void initFirebase(const std::string& userId) = 0;
  virtual void initABTest(const std::string& userId, int days, bool isdebug) = 0;
  virtual void initAd(const std::string& userId, int days, bool isdebug) = 0;
  virtual void initAdjust(const std::string& userId, const std::string& adjustToken, bool isdebug) = 0;
  virtual void querySubState() = 0;
  // ---- static helpers of the vibration and toast classes ----
  virtual void StartShortVibrate(int milliseconds, int amplitude) = 0;
  virtual void ShowToast(const std::string& message) = 0;
};

class FallbackNativeLayer : public NativeLayer {
 public:
  const char* Name() const override { return "fallback"; }
  bool IsNative() const override { return false; }
  bool showInterstitialOrRewardAd(const std::string&) override { return false; }
  bool showRewardIfInterstitial(const std::string&) override { return false; }
  void showBanner(const std::string&) override {}
  void hiddenBanner(const std::string&) override {}
  void showOpenAD() override {}
  void removeSplash() override {}
  void reviewInApp() override {}
  void appPurchase(const std::string&, const std::string&) override {}
  void acknowledgePurchase(const std::string&) override {}
  void hostCallReport(const std::string&, const std::vector<std::string>&, const std::vector<std::string>&,
                      const std::vector<std::string>&) override {}
  std::optional<std::string> getABTestValue(const std::string&) override { return std::nullopt; }
  std::string getCountry() override { return "US"; }
  std::string getUserId() override { return ""; }
  void initSdk(const std::string&, int, bool, const std::string&) override {}
  void initFirebase(const std::string&) override {}
  void initABTest(const std::string&, int, bool) override {}
  void initAd(const std::string&, int, bool) override {}
  void initAdjust(const std::string&, const std::string&, bool) override {}
  void querySubState() override {}
  void StartShortVibrate(int, int) override {}
  void ShowToast(const std::string&) override {}
};

class SimulatedNativeLayer : public NativeLayer {
 public:
  // How the layer treats an advert request.
  enum class AdOutcome {
    Complete,  // shown; answers "<tag>_true" when it closes
    Fail,      // shown; answers "<tag>_false" (closed early, no reward)
    Refuse,    // not shown: the request returns false and nothing is answered
  };
  struct Config {
    float advertSeconds = 3.f;     // how long the overlay stays (real time)
    float answerSeconds = 0.5f;    // delay of purchase and review answers
    AdOutcome rewarded = AdOutcome::Complete;
    AdOutcome interstitial = AdOutcome::Complete;
    bool refuseFirstInterstitial = false;  // the first interstitial (not "floorInter") is refused
    bool throwOnShow = false;              // showing adverts throws NativeBridgeError
    bool purchasesSucceed = true;          // false: purchases never answer (cancelled)
    std::string abTestValue = "0.0";       // answer of getABTestValue; empty text = no answer
    std::string reviewResult = "1";        // answer of reviewInApp ("1": rated)
    std::string country = "US";
  };

  // What the layer has been asked, for tests and the developer panel.
  struct Record {
    std::vector<std::string> adsRequested;  // every showInterstitialOrRewardAd placement
    std::vector<std::string> adsShown;      // those that were shown
    std::vector<std::string> purchases;     // productId of every appPurchase
    std::vector<std::string> answered;      // purchases answered through "purchaseResult"
    std::vector<std::string> acknowledged;  // purchases the game said it stored
    int openAds = 0, splashRemovals = 0, reviews = 0, vibrations = 0, subQueries = 0;
    bool bannerVisible = false;
    std::vector<std::string> toasts;
    std::vector<std::string> inits;         // "initSdk", "initFirebase", ...
  };

  SimulatedNativeLayer();
  explicit SimulatedNativeLayer(Config config);
  ~SimulatedNativeLayer() override;

  const char* Name() const override { return "simulated"; }
  bool IsNative() const override { return true; }
  void Attach(eng::App& app) override;

  Config& config() { return config_; }
  const Record& record() const { return record_; }
  // True while an advert overlay is on screen.
  bool AdvertShowing() const;
  // The clock for background gaps (seconds, any origin); default: the steady clock.
  void SetClockForTests(std::function<double()> clock) { clock_ = std::move(clock); }
  // What the window hook does (minimised: true; back: false). Public so tests can drive it.
  void OnBackground(bool background);

  bool showInterstitialOrRewardAd(const std::string& placement) override;
  bool showRewardIfInterstitial(const std::string& placement) override;
  void showBanner(const std::string& tag) override;
  void hiddenBanner(const std::string& tag) override;
  void showOpenAD() override;
  void removeSplash() override;
  void reviewInApp() override;
  void appPurchase(const std::string& productId, const std::string& productType) override;
  void acknowledgePurchase(const std::string& productId) override;
  void hostCallReport(const std::string& eventName, const std::vector<std::string>& paramNames,
                      const std::vector<std::string>& params,
                      const std::vector<std::string>& paramTypes) override;
  std::optional<std::string> getABTestValue(const std::string& key) override;
  std::string getCountry() override { return config_.country; }
  std::string getUserId() override;
  void initSdk(const std::string& userId, int days, bool isdebug, const std::string& adjustToken) override;
  void initFirebase(const std::string& userId) override;
  void initABTest(const std::string& userId, int days, bool isdebug) override;
  void initAd(const std::string& userId, int days, bool isdebug) override;
  void initAdjust(const std::string& userId, const std::string& adjustToken, bool isdebug) override;
  void querySubState() override;
  void StartShortVibrate(int milliseconds, int amplitude) override;
  void ShowToast(const std::string& message) override;

  // Names of the overlay nodes (top-level children of the canvas).
  static constexpr const char* kAdvertNode = "SimulatedAdvert";
  static constexpr const char* kBannerNode = "SimulatedBanner";

 private:
  // Shows an overlay for `seconds`, then runs done (unless the app went away).
  bool ShowOverlay(const std::string& kind, float seconds, std::function<void()> done);
  // Runs fn after `seconds` of real time, owned by this layer.
  void Later(float seconds, std::function<void()> fn);

  Config config_;
  Record record_;
  bool refusedFirst_ = false;
  std::string userId_;
  std::function<double()> clock_;
  double backgroundSince_ = -1;
  eng::Node* advert_ = nullptr;
  eng::OwnerToken advertToken_;
  eng::OwnerToken bannerToken_;
  eng::App* attached_ = nullptr;
  eng::HookConnection backgroundHook_;  // in the attached app's on_background
  std::shared_ptr<int> alive_;
};

// "fallback" or "simulated"; anything else logs a warning and gives the fallback.
std::unique_ptr<NativeLayer> MakeNativeLayer(const std::string& name);

}  // namespace prismora
