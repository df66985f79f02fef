// The native bridge: off-device fallbacks, no-ads gating, result parsing, the floor interstitial,
// the background rule, device classes, A/B mapping, and the simulated native layer.
#include "platform/android_handle.h"
#include "platform/android_units.h"
#include "platform/device_type.h"
#include "common/game_ad_tag_const.h"
#include "platform/native_layer.h"

#include "engine/settings.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"
#include "platform_fixture.h"

namespace prismora::testing {
namespace {

using Outcome = SimulatedNativeLayer::AdOutcome;

// The fixture adds nothing to PlatformTest. Its tests read the events in seen_ and the lines in
// log_, and drive time with app().Advance; a test that needs a native layer installs one first,
// and without that the off-device fallback answers.
class BridgeTest : public PlatformTest {};

TEST_F(BridgeTest, OffDeviceEveryAdvertAndPurchaseSucceedsInsideTheCall) {
  ASSERT_FALSE(AndroidUnits::IsNative());
  // Nothing in this test advances the app, so the flag can turn true only if the event is sent
  // inside ShowAD itself. Callers therefore have to be ready for the answer before they make the
  // request.
  bool handled_before_return = false;
  eng::EventBus::Instance().Register(EventId::RewardAd, [&](int, const eng::EventArgs&) {
    handled_before_return = true;
  });
  EXPECT_TRUE(AndroidUnits::ShowAD(GameAdTagConst::getTube, false));
  EXPECT_TRUE(handled_before_return);
  EXPECT_TRUE(AndroidUnits::ShowAD(GameAdTagConst::levelWin, true));
  EXPECT_TRUE(AndroidUnits::ShowRewardIfInterstitial("spin"));
  auto ads = Seen(EventId::RewardAd);
  // One event per request, in the order asked. Arg 0 is the success flag and arg 1 the placement
  // tag that lets a listener pick out its own advert.
  ASSERT_EQ(ads.size(), 3u);
  EXPECT_TRUE(ads[0].flag());
  EXPECT_EQ(ads[0].text(1), "getTube");
  EXPECT_EQ(ads[1].text(1), "levelWin");
  EXPECT_EQ(ads[2].text(1), "spin");

  AndroidUnits::BuyProductByID("noads", "inapp");
  auto buys = Seen(EventId::BuyProductSucceeded);
  // The purchase is answered in the same way, with no time passed; the event carries the product
  // id as arg 0.
  ASSERT_EQ(buys.size(), 1u);
  EXPECT_EQ(buys[0].text(0), "noads");

  AndroidUnits::ShowBanner(true);
  AndroidUnits::ShowBanner(false);
  AndroidUnits::ShortVibrate();
  AndroidUnits::ShowToast("hi");
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "DoBannerAd ,showOrHide = True"));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "DoBannerAd ,showOrHide = False"));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "vibrate requested (no native layer"));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "toast requested (no native layer"));
  // Without a native layer the caller's own default comes back, 2 here. ABTestAnswers covers the
  // other side: with a layer installed the default is not used, even when the answer is empty.
  EXPECT_EQ(AndroidUnits::GetABTestValue("levelDifficulty", 2), 2);
  EXPECT_EQ(AndroidUnits::GetCountry(), "US");
  EXPECT_EQ(AndroidUnits::GetUUID(), "");
  EXPECT_EQ(app().canvas().Find(SimulatedNativeLayer::kAdvertNode), nullptr);
}

TEST_F(BridgeTest, NoAdsSkipsInterstitialsButNotRewardedAdverts) {
  GameModel::Instance().PlayerData.NoADS = true;
  auto& sim = Simulated();
  // The caller still gets true and a success event, so a flow waiting for the interstitial goes
  // on. The layer's empty request list shows that the answer came from AndroidUnits and not from
  // the layer.
  EXPECT_TRUE(AndroidUnits::ShowAD(GameAdTagConst::levelWin, true));
  EXPECT_TRUE(sim.record().adsRequested.empty());
  ASSERT_EQ(Seen(EventId::RewardAd).size(), 1u);
  EXPECT_EQ(Seen(EventId::RewardAd)[0].text(1), "levelWin");

  // A rewarded advert is the player's own choice in exchange for something, so owning no-ads must
  // not suppress it: this request does reach the layer.
  EXPECT_TRUE(AndroidUnits::ShowAD(GameAdTagConst::multiCoin, false));
  EXPECT_EQ(sim.record().adsRequested, std::vector<std::string>{"multiCoin"});
  EXPECT_EQ(Seen(EventId::RewardAd).size(), 1u);  // the rewarded result comes later

  AndroidUnits::ShowBanner(true);  // no banner while no-ads is owned
  EXPECT_FALSE(sim.record().bannerVisible);
}

TEST_F(BridgeTest, SimulatedAdvertShowsAnOverlayThenAnswersThroughTheReceiver) {
  auto& sim = Simulated();
  // With the default config the call returns true as soon as the advert is on screen. The result
  // comes later as a callback text, so true here means "accepted" and not "watched".
  ASSERT_TRUE(AndroidUnits::ShowAD(GameAdTagConst::getUndo, false));
  eng::Node* overlay = app().FindByPath(SimulatedNativeLayer::kAdvertNode);
  ASSERT_NE(overlay, nullptr);
  auto* label = overlay->FindAs<eng::Text>("Label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Advert (simulated) 3s");
  // The overlay takes the taps, so the screen below can't be used while the advert runs.
  EXPECT_TRUE(overlay->raycast_target);
  // A second request while one is on screen is refused.
  EXPECT_FALSE(AndroidUnits::ShowAD(GameAdTagConst::getTube, false));

  // 1.5 of the 3 seconds are left, which the label shows as 2.
  app().Advance(1.5f);
  EXPECT_EQ(label->text(), "Advert (simulated) 2s");
  EXPECT_TRUE(Seen(EventId::RewardAd).empty());
  // 1.5 + 1.6 = 3.1 seconds, just past the advert's length: the overlay goes and the single result
  // is sent.
  app().Advance(1.6f);
  EXPECT_EQ(app().FindByPath(SimulatedNativeLayer::kAdvertNode), nullptr);
  auto ads = Seen(EventId::RewardAd);
  ASSERT_EQ(ads.size(), 1u);
  EXPECT_TRUE(ads[0].flag());
  EXPECT_EQ(ads[0].text(1), "getUndo");
  // The getTube request that was refused while the overlay was up is not among the shown adverts.
  EXPECT_EQ(sim.record().adsShown, std::vector<std::string>{"getUndo"});
}

TEST_F(BridgeTest, SimulatedAdvertsCanFailOrBeRefused) {
  SimulatedNativeLayer::Config cfg;
  // Fail and Refuse differ for the caller. Fail returns true and later sends an event with a false
  // flag; Refuse returns false and sends nothing, so a caller must clean up its own waiting state
  // on false.
  cfg.rewarded = Outcome::Fail;
  cfg.advertSeconds = 1;
  auto& sim = Simulated(cfg);
  EXPECT_TRUE(AndroidUnits::ShowAD("getTube", false));
  app().Advance(1.2f);
  auto ads = Seen(EventId::RewardAd);
  ASSERT_EQ(ads.size(), 1u);
  EXPECT_FALSE(ads[0].flag());
  EXPECT_EQ(ads[0].text(1), "getTube");

  // The config is read again at the next request, so a test can change the outcome without
  // installing a new layer.
  sim.config().rewarded = Outcome::Refuse;
  EXPECT_FALSE(AndroidUnits::ShowAD("getTube", false));
  app().Advance(1.2f);
  EXPECT_EQ(Seen(EventId::RewardAd).size(), 1u);

  // A broken bridge: logged, false, no event.
  sim.config().throwOnShow = true;
  // The exception must not leave ShowAD, for rewarded adverts or for interstitials: game code sees
  // the same false as for a refusal.
  EXPECT_FALSE(AndroidUnits::ShowAD("getTube", false));
  EXPECT_FALSE(AndroidUnits::ShowAD("levelWin", true));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "simulated bridge failure"));
  app().Advance(1.2f);
  EXPECT_EQ(Seen(EventId::RewardAd).size(), 1u);
}

TEST_F(BridgeTest, AdvertResultTexts) {
  // log names the error text expected when no event is sent. It is null, and not read, in the rows
  // where sent is true.
  struct Case {
    std::string text;
    bool sent;
    bool success;
    std::string tag;
    const char* log;
  };
  // The text is cut at "_": the first piece is the tag and the second must be exactly "true".
  // "getTube_true_extra" gives getTube, true, extra and succeeds; "getTube_TRUE" is still sent,
  // but as a failure. Without a "_" there is no second piece and nothing is sent.
  const Case cases[] = {
      {"getTube_true", true, true, "getTube", nullptr},
      {"getTube_true_extra", true, true, "getTube", nullptr},
      {"getTube_TRUE", true, false, "getTube", nullptr},
      {"getTube_false", true, false, "getTube", nullptr},
      {"getTube_", true, false, "getTube", nullptr},
      {"_true", true, true, "", nullptr},
      {"getTube", false, false, "", "placement is err"},
      {"", false, false, "", "placement is null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Both captures are emptied per case, so the count of one and the error line belong to this
    // text and not to an earlier row.
    seen_.clear();
    log_.Clear();
    // True even for the texts that are dropped: the return value says that the callback name is
    // known, not that its text was good.
    EXPECT_TRUE(AndroidHandle::Instance().Call("getAdDisplayedResult", c.text));
    auto ads = Seen(EventId::RewardAd);
    if (!c.sent) {
      EXPECT_TRUE(ads.empty());
      EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, c.log));
      continue;
    }
    ASSERT_EQ(ads.size(), 1u);
    ASSERT_EQ(ads[0].args.size(), 2u);
    EXPECT_EQ(ads[0].flag(), c.success);
    EXPECT_EQ(ads[0].text(1), c.tag);
  }
}

TEST_F(BridgeTest, FloorInterstitialAnswersForThePlacementItReplacedOnce) {
  SimulatedNativeLayer::Config cfg;
  // Only the wanted placement is refused, so AndroidUnits asks again with "floorInter", which is
  // accepted. adPlacement keeps "levelRestart" meanwhile, because the layer's answer will name the
  // floor advert.
  cfg.refuseFirstInterstitial = true;
  auto& sim = Simulated(cfg);
  ASSERT_TRUE(AndroidUnits::ShowAD(GameAdTagConst::levelRestart, true));
  EXPECT_EQ((sim.record().adsRequested), (std::vector<std::string>{"levelRestart", "floorInter"}));
  // The floor interstitial is the normal fallback: info lines, nothing failed.
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "进行保底插屏"));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "保底插屏成功"));
  EXPECT_EQ(log_.Count(eng::LogLevel::Error), 0);
  EXPECT_EQ(AndroidUnits::adPlacement(), "levelRestart");

  // The layer answers for floorInter, but the event must carry "levelRestart", the tag the waiting
  // screen looks for. Delivering it empties adPlacement, so the swap works once.
  app().Advance(3.2f);
  auto ads = Seen(EventId::RewardAd);
  ASSERT_EQ(ads.size(), 1u);
  EXPECT_TRUE(ads[0].flag());
  EXPECT_EQ(ads[0].text(1), "levelRestart");
  EXPECT_EQ(AndroidUnits::adPlacement(), "");

  // A second floor result goes out under its own tag, which no screen handles.
  AndroidHandle::Instance().Call("getAdDisplayedResult", "floorInter_true");
  ads = Seen(EventId::RewardAd);
  ASSERT_EQ(ads.size(), 2u);
  EXPECT_EQ(ads[1].text(1), "floorInter");

  // Only the first interstitial is refused: the next one shows at once.
  ASSERT_TRUE(AndroidUnits::ShowAD(GameAdTagConst::levelWin, true));
  // No "floorInter" follows in the request list, and no placement is left waiting that a later
  // floor result could be given to.
  EXPECT_EQ(sim.record().adsRequested.back(), "levelWin");
  EXPECT_EQ(AndroidUnits::adPlacement(), "");
}

TEST_F(BridgeTest, RefusedFloorInterstitialReturnsFalseAndLeavesNoPlacement) {
  SimulatedNativeLayer::Config cfg;
  // This refuses the floor interstitial as well as the wanted one. The placement stored for the
  // swap has to be cleared again, or a later floor result would be reported under levelRestart.
  cfg.interstitial = Outcome::Refuse;
  Simulated(cfg);
  EXPECT_FALSE(AndroidUnits::ShowAD(GameAdTagConst::levelRestart, true));
  EXPECT_EQ(AndroidUnits::adPlacement(), "");
  EXPECT_FALSE(log_.Contains("fallback interstitial shown"));
  // Longer than the 3 second advert, so an answer that was wrongly scheduled would have arrived by
  // now.
  app().Advance(4.f);
  EXPECT_TRUE(Seen(EventId::RewardAd).empty());
}

TEST_F(BridgeTest, BackgroundGapRule) {
  auto& sim = Simulated();
  auto& handle = AndroidHandle::Instance();
  // Starts the 8 second wait after which isShowAD turns true. The steps below add up to 3.5, 7.0
  // and 8.2 seconds, so the calls up to "-5" come before that limit.
  handle.Start();
  auto panelOpen = [&] { return app().panels().IsOpen(QuickBreakPanel::kType); };

  handle.GoBackGroundGap("59");
  EXPECT_EQ(sim.record().openAds, 1);
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "GoBackGroundGap:59"));
  app().Advance(3.5f);  // the app-open advert goes away
  // 60 would be long enough for the popup, but isShowAD is still false, so it is treated like a
  // short stay and shows the app-open advert.
  handle.GoBackGroundGap("60");  // still within the first 8 seconds
  EXPECT_EQ(sim.record().openAds, 2);
  EXPECT_FALSE(panelOpen());
  app().Advance(3.5f);
  // A gap of zero or less is no stay in the background: no advert, no popup and no report.
  handle.GoBackGroundGap("0");
  handle.GoBackGroundGap("-5");
  EXPECT_EQ(sim.record().openAds, 2);
  EXPECT_EQ(GameFireBaseReport::Count(FireBaseAnalyticConst::OnPauseMain), 0);

  app().Advance(1.2f);  // past 8 s
  ASSERT_TRUE(handle.isShowAD());
  // Now both conditions hold, a gap of at least 60 and isShowAD, so the popup takes the place of
  // the app-open advert and the gap is reported as text.
  handle.GoBackGroundGap("60");
  EXPECT_EQ(sim.record().openAds, 2);
  ASSERT_TRUE(panelOpen());
  const ReportedEvent* e = GameFireBaseReport::Last("main_switch_background");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->paramNames, std::vector<std::string>{"state"});
  EXPECT_EQ(e->params, std::vector<std::string>{"60"});
  EXPECT_EQ(e->paramTypes, std::vector<std::string>{"2"});

  // The bar fills over a second, then the popup closes and asks for the "cutBackground" interstitial.
  auto* panel = app().panels().Get(QuickBreakPanel::kType);
  auto* bar = panel->FindAs<eng::Slider>("Slider");
  ASSERT_NE(bar, nullptr);
  EXPECT_FLOAT_EQ(bar->value(), 0.f);
  app().Advance(0.5f);
  EXPECT_GT(bar->value(), 0.2f);
  EXPECT_LT(bar->value(), 1.f);
  app().Advance(0.6f);
  EXPECT_FALSE(panelOpen());
  EXPECT_EQ(sim.record().adsRequested.back(), "cutBackground");
}

TEST_F(BridgeTest, BadCallbackTextsAreLoggedAndChangeNothing) {
  auto& sim = Simulated();
  auto& handle = AndroidHandle::Instance();
  // With the flag set and a placement waiting, a text that was wrongly accepted would show:
  // "99999999999" is beyond the int range, and reading just the leading digits of "12x" would give
  // a valid gap of 12.
  handle.set_isShowAD(true);
  AndroidUnits::set_adPlacement("levelRestart");
  for (const char* gap : {"abc", "", "12x", "6 0", "99999999999", "1.5"}) {
    SCOPED_TRACE(gap);
    log_.Clear();
    handle.GoBackGroundGap(gap);
    EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "GoBackGroundGap"));
  }
  EXPECT_EQ(sim.record().openAds, 0);
  EXPECT_FALSE(app().panels().IsOpen(QuickBreakPanel::kType));

  log_.Clear();
  EXPECT_FALSE(handle.Call("noSuchCallback", "x"));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "noSuchCallback"));
  handle.Call("purchaseResult", "");
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "purchaseResult"));
  handle.Call("getAdDisplayedResult", "floorInter");  // no "_": dropped, the waiting placement stays
  EXPECT_EQ(AndroidUnits::adPlacement(), "levelRestart");
  // These callbacks are known and return true, but send no event. seen_ is not cleared in this
  // test, so the check below covers the calls above as well.
  for (const char* m : {"App2Background", "App2Foreground", "subscribeResult"}) EXPECT_TRUE(handle.Call(m, "any"));
  EXPECT_TRUE(seen_.empty());
}

TEST_F(BridgeTest, PurchasesAndReviewsAnswerThroughTheReceiver) {
  SimulatedNativeLayer::Config cfg;
  cfg.answerSeconds = 0.5f;
  auto& sim = Simulated(cfg);
  AndroidUnits::BuyProductByID("coins_100", "inapp");
  EXPECT_TRUE(Seen(EventId::BuyProductSucceeded).empty());
  AndroidUnits::OpenReviewDialog();
  app().Advance(0.6f);
  ASSERT_EQ(Seen(EventId::BuyProductSucceeded).size(), 1u);
  EXPECT_EQ(Seen(EventId::BuyProductSucceeded)[0].text(0), "coins_100");
  ASSERT_EQ(Seen(EventId::ReviewResult).size(), 1u);
  EXPECT_EQ(Seen(EventId::ReviewResult)[0].text(0), "1");

  sim.config().purchasesSucceed = false;  // cancelled: no callback, nothing changes
  AndroidUnits::BuyProductByID("coins_500", "inapp");
  app().Advance(1.f);
  EXPECT_EQ(Seen(EventId::BuyProductSucceeded).size(), 1u);
  // The record lists what was asked for, so the cancelled purchase is in it although no event
  // followed.
  EXPECT_EQ(sim.record().purchases, (std::vector<std::string>{"coins_100", "coins_500"}));
}

TEST_F(BridgeTest, WindowReturnReportsTheRealGapAndKeepsTheEarlierHandler) {
  std::vector<bool> earlier;
  // Added before the layer is installed, so the layer has to join the hook beside this handler and
  // not take its place.
  eng::HookConnection earlierHook = app().on_background.Add([&](bool bg) { earlier.push_back(bg); });
  double now = 1000;
  // Built by hand instead of through Simulated() so that its clock can be replaced before use.
  // AndroidUnits owns the layer after the move; the raw pointer is good only while that layer
  // stays installed.
  auto layer = std::make_unique<SimulatedNativeLayer>();
  layer->SetClockForTests([&] { return now; });
  auto* sim = layer.get();
  AndroidUnits::SetNativeLayer(std::move(layer));
  AndroidHandle::Instance().set_isShowAD(true);

  app().on_background(true);
  // The gap comes from the layer's clock, not from frames, as no frame runs here. 75.6 seconds are
  // reported as "75": the fraction is dropped, not rounded.
  now += 75.6;
  app().on_background(false);
  EXPECT_EQ(earlier, (std::vector<bool>{true, false}));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "GoBackGroundGap:75"));
  EXPECT_TRUE(app().panels().IsOpen(QuickBreakPanel::kType));
  ASSERT_NE(GameFireBaseReport::Last("main_switch_background"), nullptr);
  EXPECT_EQ(GameFireBaseReport::Last("main_switch_background")->params[0], "75");

  app().Advance(1.1f);  // the popup closes and asks for its interstitial
  app().on_background(true);
  now += 5;
  app().on_background(false);
  EXPECT_EQ(sim->record().openAds, 1);  // short stay: the app-open advert (cutBackground overlay is up)
  app().on_background(false);           // back without having left: nothing
  EXPECT_EQ(sim->record().openAds, 1);
}

TEST_F(BridgeTest, DeviceClasses) {
  struct Case {
    int w, h;
    float dpi;
    GEnumDeviceType want;
  };
  // Shape and density both count: 1080 x 1920 is a Phone at 440 dpi but a Pad at 0, so a display
  // that reports no density ends up as a Pad. The first row has 1080 / 2160 = 0.5, the proportion
  // looked for in the log below.
  const Case cases[] = {
      {1080, 2160, 400, GEnumDeviceType::LongPhone},
      {1080, 1920, 440, GEnumDeviceType::Phone},
      {1200, 1920, 320, GEnumDeviceType::Pad},
      {1080, 1920, 0, GEnumDeviceType::Pad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(CheckDeviceType(c.w, c.h, c.dpi), c.want);
  }
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "Resolution????????1080 * 2160  Crown Proportion:0.5"));
  // Headless: the stand-in display (1080 x 1920 at 420 dpi) is a phone.
  EXPECT_EQ(AndroidHandle::CheckDeviceType(), GEnumDeviceType::Phone);
}

TEST_F(BridgeTest, ABTestAnswers) {
  auto& sim = Simulated();
  // The answers are compared as whole texts, not read as numbers: "2.0" gives 2 but "2" gives 0,
  // as does any text outside the four known ones.
  const std::pair<const char*, int> cases[] = {{"0.0", 0}, {"1.0", 1}, {"2.0", 2}, {"3.0", 3},
                                               {"2", 0},   {"4.0", 0}, {"abc", 0}, {"", 0}};
  for (const auto& [answer, want] : cases) {
    SCOPED_TRACE(answer);
    sim.config().abTestValue = answer;  // empty: the layer answers nothing
    EXPECT_EQ(AndroidUnits::GetABTestValue("levelDifficulty", 7), want);
  }
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "GetABTestValue levelDifficulty:2.0"));
}

TEST_F(BridgeTest, SettingsChooseTheLayer) {
  eng::Settings s;
  s.nativeLayer = "simulated";
  AndroidUnits::Init(s);
  EXPECT_TRUE(AndroidUnits::IsNative());
  EXPECT_STREQ(AndroidUnits::Native().Name(), "simulated");
  EXPECT_FALSE(AndroidHandle::Instance().isShowAD());
  // Init also starts the handle's 8 second wait, so no separate Start call is needed here.
  app().Advance(8.1f);
  EXPECT_TRUE(AndroidHandle::Instance().isShowAD());

  // An unavailable layer gives the fallback and a warning instead of a null pointer, so the result
  // can be used without a check.
  EXPECT_STREQ(MakeNativeLayer("android")->Name(), "fallback");
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Warning, "android"));
  AndroidUnits::SetNativeLayer(nullptr);
  EXPECT_FALSE(AndroidUnits::IsNative());
}

TEST_F(BridgeTest, SimulatedBannerDoesNotBlockTaps) {
  Simulated();
  AndroidUnits::ShowBanner(true);
  eng::Node* banner = app().canvas().Find(SimulatedNativeLayer::kBannerNode);
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->raycast_target);
  AndroidUnits::ShowBanner(true);  // shown once
  int count = 0;
  // Counts the children by name, because Find returns a single node and would not reveal a second
  // banner.
  for (const auto& c : app().canvas().children()) count += c->name() == SimulatedNativeLayer::kBannerNode;
  EXPECT_EQ(count, 1);
  AndroidUnits::ShowBanner(false);
  EXPECT_EQ(app().FindByPath(SimulatedNativeLayer::kBannerNode), nullptr);
}

// Result texts are cut at "_", so a tag must not hold one. A tag "open_box" would come back as
// "open_box_true", be read as tag "open" with the result "box", and count as a failed advert for a
// placement nobody asked for.
TEST(GameAdTagConstTest, NoTagHoldsTheSeparator) {
  for (const char* t : {GameAdTagConst::banner, GameAdTagConst::levelWin, GameAdTagConst::dailyLevelWin,
                        GameAdTagConst::dailyLevelBack, GameAdTagConst::spLevelSkip, GameAdTagConst::levelRestart,
                        GameAdTagConst::backHome, GameAdTagConst::skipSP, GameAdTagConst::miss,
                        GameAdTagConst::CutBackground, GameAdTagConst::getUndo, GameAdTagConst::getTube,
                        GameAdTagConst::getCoin, GameAdTagConst::getCollection, GameAdTagConst::multiCoin,
                        GameAdTagConst::openBox, GameAdTagConst::Spin})
    EXPECT_EQ(std::string(t).find('_'), std::string::npos) << t;
  EXPECT_TRUE(GameAdTagConst::IsInterstitial("cutBackground"));
  EXPECT_TRUE(GameAdTagConst::IsRewarded("openbox"));
  EXPECT_FALSE(GameAdTagConst::IsInterstitial("openbox"));
}

}  // namespace
}  // namespace prismora::testing
