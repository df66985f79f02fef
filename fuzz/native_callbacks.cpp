// The native layer's callbacks, by name with any text: each is handled or logged and dropped,
// inside a running (headless) app with the record owner listening, as in the game.
#include "engine/app.h"
#include "fuzz_util.h"
#include "platform/android_handle.h"
#include "platform/android_units.h"
#include "profile/game_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prismora;
  fuzz::QuietLogs();
  static eng::App* app = [] {
    auto* a = new eng::App();
    RegisterPlatformPanels(a->panels());
    GameModel::Instance();  // listens for purchases, as at start-up
    AndroidHandle::Instance().Start();
    AndroidHandle::Instance().set_isShowAD(true);
    return a;
  }();
  static const char* kNames[] = {"getAdDisplayedResult", "purchaseResult", "reviewResult", "GoBackGroundGap",
                                 "App2Background", "App2Foreground", "subscribeResult", "noSuchCallback"};
  const size_t which = fuzz::Pick(data, size, std::size(kNames));
  AndroidHandle::Instance().Call(kNames[which], fuzz::Text(data, size));
  app->Frame(1.f / 60.f);
  return 0;
}
