// The receiver of the native layer's callbacks. The layer calls methods by name with one text
// argument (Call("getAdDisplayedResult", "getTube_true")); each turns into EventBus events.
// Bad texts are logged and dropped: nothing else changes.
//
//   getAdDisplayedResult(t)  "<tag>_<word>": RewardAd [word == "true", tag]; a "floorInter" result
//                            goes to the placement it replaced (AndroidUnits::adPlacement) once.
//   purchaseResult(id)       BuyProductSucceeded [id]
//   reviewResult(r)          ReviewResult [r]
//   GoBackGroundGap(n)       n seconds in the background: n >= 60 after the first 8 s of the
//                            receiver's life opens QuickBreakPanel and reports
//                            "main_switch_background"; otherwise n >= 1 shows the app-open advert.
//   App2Background, App2Foreground, subscribeResult: nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/panels.h"
#include "platform/device_type.h"

namespace prismora {

class AndroidHandle {
 public:
  static AndroidHandle& Instance();
  static void ResetForTests();

  // The receiver starts: isShowAD false, true 8 seconds later (game time of the current scheduler).
  void Start();
  bool isShowAD() const { return isShowAD_; }
  void set_isShowAD(bool on) { isShowAD_ = on; }

  // Calls a callback by its name. False (and an error log) for a name that is not a callback.
  bool Call(std::string_view method, const std::string& argument);

  void getAdDisplayedResult(const std::string& placement);
  void purchaseResult(const std::string& productId);
  void reviewResult(const std::string& result);
  void GoBackGroundGap(const std::string& Time);
  void App2Background(const std::string& info) {}
  void App2Foreground(const std::string& info) {}
  void subscribeResult(const std::string& result) {}

  // Classifies this device from what the platform reports (display pixels and density).
  static GEnumDeviceType CheckDeviceType();

 private:
  bool isShowAD_ = false;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// Shown after a long stay in the background: a bar fills over 1 s, the popup closes itself and
// asks for the "cutBackground" interstitial.
class QuickBreakPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "QuickBreakPanel";

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override {}
  void OnClose() override;
};

// Registers the platform's panel types (QuickBreakPanel) and node types ("rotate").
void RegisterPlatformPanels(eng::PanelManager& pm);

}  // namespace prismora
