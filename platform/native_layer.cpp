/*
 * Plays the device's native layer inside the app window: requests are noted in record_, adverts
 * and the banner become canvas nodes, and answers go back through AndroidHandle as a method name
 * and a text. Adverts pass through ShowOverlay, whose timers belong to the overlay node, while
 * purchase and review answers wait in Later, which is tied to alive_. Tokens tell whether a canvas
 * node still exists before its pointer or name is used.
 */
#include "platform/native_layer.h"

#include <chrono>
#include <cmath>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "engine/widgets.h"
#include "platform/android_handle.h"
#include "platform/android_units.h"
#include "common/game_ad_tag_const.h"
#include "platform/utils.h"

namespace prismora {

namespace {

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string AdvertLabel(const std::string& kind, float seconds_left) {
  // The small subtraction keeps float error from adding a second: 2.00001 left gives ceil(1.99991)
  // = 2, not 3. Zero or less shows 0.
  int s = static_cast<int>(std::ceil(std::max(0.f, seconds_left) - 1e-4f));
  return kind + " (simulated) " + std::to_string(s) + "s";
}

}  // namespace

std::unique_ptr<NativeLayer> MakeNativeLayer(const std::string& name) {
  if (name == "simulated") return std::make_unique<SimulatedNativeLayer>();
  if (name != "fallback")
    eng::LogWarning("nativeLayer '" + name + "' is neither \"fallback\" nor \"simulated\"; using the fallback");
  return std::make_unique<FallbackNativeLayer>();
}

SimulatedNativeLayer::SimulatedNativeLayer() : SimulatedNativeLayer(Config{}) {}

SimulatedNativeLayer::SimulatedNativeLayer(Config config)
    : config_(std::move(config)), clock_(SteadySeconds), alive_(std::make_shared<int>(0)) {}

SimulatedNativeLayer::~SimulatedNativeLayer() {
  alive_.reset();  // the window hook and pending answers check this
  // The canvas owns the overlay and may have destroyed it already, so the token is tested before
  // the raw pointer is followed.
  if (!advertToken_.expired() && advert_) advert_->Destroy();
  // The banner strip is looked up again: it may have been destroyed with the canvas.
  if (!bannerToken_.expired() && attached_ && eng::App::Current() == attached_)
    if (auto* banner = attached_->canvas().Find(kBannerNode)) banner->Destroy();
}

void SimulatedNativeLayer::Attach(eng::App& app) {
  // Attaching again does nothing while the hook is live. Comparing the pointer alone would not do,
  // as a new app can be created at the old one's address.
  if (attached_ == &app && backgroundHook_.connected()) return;
  attached_ = &app;
  // Joins the window hook after whoever joined before; leaves it with this layer.
  backgroundHook_ = app.on_background.Add([this](bool background) { OnBackground(background); });
}

bool SimulatedNativeLayer::AdvertShowing() const { return !advertToken_.expired(); }

void SimulatedNativeLayer::OnBackground(bool background) {
  if (background) {
    backgroundSince_ = clock_();
    AndroidHandle::Instance().Call("App2Background", "");
    return;
  }
  if (backgroundSince_ < 0) return;  // back without having left
  // Whole seconds, rounded down: 12.9 s away is sent as "12". If the clock ran backwards, the max
  // below makes it 0.
  double gap = std::floor(clock_() - backgroundSince_);
  backgroundSince_ = -1;
  AndroidHandle::Instance().Call("App2Foreground", "");
  AndroidHandle::Instance().Call("GoBackGroundGap", std::to_string(static_cast<long long>(std::max(0.0, gap))));
}

void SimulatedNativeLayer::Later(float seconds, std::function<void()> fn) {
  // Held weakly: a strong copy inside the pending timer would keep alive_ from expiring when the
  // layer is destroyed, and fn may use the layer.
  std::weak_ptr<int> life = alive_;
  eng::Delay(eng::Owner(alive_), seconds, [life, fn = std::move(fn)] {
    if (!life.expired()) fn();
  }, /*real_time=*/true);
}

// Returns false and drops done when there is no window. advert_ and advertToken_ follow a single
// overlay, so callers check AdvertShowing first.
bool SimulatedNativeLayer::ShowOverlay(const std::string& kind, float seconds, std::function<void()> done) {
  eng::App* app = eng::App::Current();
  if (!app) {
    eng::LogError("simulated native layer: no window to show \"" + kind + "\" in");
    return false;
  }
  auto overlay = std::make_unique<eng::Image>(kAdvertNode);
  overlay->Stretch();
  overlay->color = eng::Color(0.f, 0.f, 0.f, 0.82f);
  overlay->raycast_target = true;  // an advert covers the game: taps do not reach it
  auto* label = overlay->Add<eng::Text>("Label");
  label->size = {1000, 160};
  label->position = {0, 60};
  label->font_size = 72;
  label->bold = true;
  label->SetText(AdvertLabel(kind, seconds));
  auto* hint = overlay->Add<eng::Text>("Hint");
  hint->size = {1000, 80};
  hint->position = {0, -80};
  hint->font_size = 36;
  hint->color = eng::Color(0.8f, 0.85f, 0.95f, 1.f);
  hint->SetText("closes by itself");
  eng::Node* node = app->canvas().AddChild(std::move(overlay));
  advert_ = node;
  advertToken_ = node->token();

  // Shared so that the count carries over from tick to tick even if the callback is copied.
  // Starting from 3 the label reads 3s, 2s, 1s.
  auto left = std::make_shared<float>(seconds);
  eng::Repeat(node, 1.f, -1, [label, left, kind] {
    *left -= 1.f;
    label->SetText(AdvertLabel(kind, *left));
  }, -1, /*real_time=*/true);
  std::weak_ptr<int> life = alive_;
  // The overlay is destroyed before done runs, so the answer follows the closing of the advert.
  // The timer belongs to the node, not to the layer, hence life is tested before a member is
  // touched.
  eng::Delay(node, seconds, [this, life, node, done = std::move(done)] {
    node->Destroy();
    if (life.expired()) return;
    advert_ = nullptr;
    if (done) done();
  }, /*real_time=*/true);
  return true;
}

bool SimulatedNativeLayer::showInterstitialOrRewardAd(const std::string& placement) {
  // Noted before the checks, so requests that throw or are refused count too.
  record_.adsRequested.push_back(placement);
  if (config_.throwOnShow) throw NativeBridgeError("simulated bridge failure");
  if (AdvertShowing()) {
    eng::LogWarning("simulated native layer: an advert is already on screen; \"" + placement + "\" refused");
    return false;
  }
  bool inter = GameAdTagConst::IsInterstitial(placement);
  // Happens once per layer: with this option the first interstitial other than the floor one is
  // refused, and the next goes on to the configured outcome.
  if (inter && placement != GameAdTagConst::floorInter && config_.refuseFirstInterstitial && !refusedFirst_) {
    refusedFirst_ = true;
    eng::LogInfo("simulated native layer: first interstitial \"" + placement + "\" refused");
    return false;
  }
  AdOutcome outcome = inter ? config_.interstitial : config_.rewarded;
  if (outcome == AdOutcome::Refuse) {
    eng::LogInfo("simulated native layer: advert \"" + placement + "\" refused");
    return false;
  }
  // Fail still shows the overlay and returns true; only the later answer differs, such as
  // "getTube_false" for "getTube".
  bool complete = outcome == AdOutcome::Complete;
  std::string answer = placement + (complete ? "_true" : "_false");
  bool shown = ShowOverlay(inter ? "Interstitial" : "Advert", config_.advertSeconds,
                           [answer] { AndroidHandle::Instance().Call("getAdDisplayedResult", answer); });
  if (shown) record_.adsShown.push_back(placement);
  return shown;
}

bool SimulatedNativeLayer::showRewardIfInterstitial(const std::string& placement) {
  return showInterstitialOrRewardAd(placement);
}

void SimulatedNativeLayer::showBanner(const std::string& tag) {
  // The flag is set even when there is no window to draw in; a strip that still exists is not
  // doubled.
  record_.bannerVisible = true;
  eng::App* app = eng::App::Current();
  if (!app || !bannerToken_.expired()) return;
  auto strip = std::make_unique<eng::Image>(kBannerNode);
  strip->anchor_min = {0, 0};
  strip->anchor_max = {1, 0};
  strip->pivot = {0.5f, 0};
  strip->size = {0, AndroidUnits::kBannerHeight};
  strip->color = eng::Color(0.1f, 0.1f, 0.12f, 0.85f);
  auto* label = strip->Add<eng::Text>("Label");
  label->size = {1000, 100};
  label->font_size = 40;
  label->SetText("Banner (simulated)");
  bannerToken_ = app->canvas().AddChild(std::move(strip))->token();  // taps pass through it
}

void SimulatedNativeLayer::hiddenBanner(const std::string& tag) {
  record_.bannerVisible = false;
  if (bannerToken_.expired()) return;
  if (auto* app = eng::App::Current())
    if (auto* banner = app->canvas().Find(kBannerNode)) banner->Destroy();
  // Reset even if no strip was found, so that the next showBanner can build a new one.
  bannerToken_.reset();
}

void SimulatedNativeLayer::showOpenAD() {
  // Counts requests, including those dropped because an advert is already up. No done is passed
  // below, so closing this one answers nothing.
  ++record_.openAds;
  if (AdvertShowing()) return;
  ShowOverlay("App-open advert", config_.advertSeconds, nullptr);
}

void SimulatedNativeLayer::removeSplash() { ++record_.splashRemovals; }

void SimulatedNativeLayer::reviewInApp() {
  ++record_.reviews;
  // Copied now, so a config change during the delay does not alter this answer.
  std::string result = config_.reviewResult;
  Later(config_.answerSeconds, [result] { AndroidHandle::Instance().Call("reviewResult", result); });
}

void SimulatedNativeLayer::appPurchase(const std::string& productId, const std::string& productType) {
  record_.purchases.push_back(productId);
  if (!config_.purchasesSucceed) {
    eng::LogInfo("simulated native layer: purchase of \"" + productId + "\" cancelled");
    return;
  }
  Later(config_.answerSeconds, [this, productId] {
    // Noted before the call, so game code run by it already finds the purchase in the record.
    record_.answered.push_back(productId);
    AndroidHandle::Instance().Call("purchaseResult", productId);
  });
}

void SimulatedNativeLayer::acknowledgePurchase(const std::string& productId) {
  record_.acknowledged.push_back(productId);
}

void SimulatedNativeLayer::hostCallReport(const std::string& eventName, const std::vector<std::string>&,
                                          const std::vector<std::string>&, const std::vector<std::string>&) {
  eng::LogInfo("simulated native layer: event " + eventName);
}

std::optional<std::string> SimulatedNativeLayer::getABTestValue(const std::string& key) {
  if (config_.abTestValue.empty()) return std::nullopt;
  return config_.abTestValue;
}

std::string SimulatedNativeLayer::getUserId() {
  // Made on the first request and kept for the layer's life; a new layer makes another.
  if (userId_.empty()) userId_ = AppUtils::CreateUUID();
  return userId_;
}

void SimulatedNativeLayer::initSdk(const std::string&, int, bool, const std::string&) {
  record_.inits.push_back("initSdk");
}
void SimulatedNativeLayer::initFirebase(const std::string&) { record_.inits.push_back("initFirebase"); }
void SimulatedNativeLayer::initABTest(const std::string&, int, bool) { record_.inits.push_back("initABTest"); }
void SimulatedNativeLayer::initAd(const std::string&, int, bool) { record_.inits.push_back("initAd"); }
void SimulatedNativeLayer::initAdjust(const std::string&, const std::string&, bool) {
  record_.inits.push_back("initAdjust");
}
void SimulatedNativeLayer::querySubState() { ++record_.subQueries; }
void SimulatedNativeLayer::StartShortVibrate(int, int) { ++record_.vibrations; }
void SimulatedNativeLayer::ShowToast(const std::string& message) { record_.toasts.push_back(message); }

}  // namespace prismora
