#include "profile/save_notice.h"

#include <memory>

#include "engine/app.h"
#include "engine/timer.h"
#include "engine/widgets.h"

namespace prismora {

namespace {
constexpr const char* kMessageNode = "Message";
}

void ShowSaveNotice(const std::string& why) {
  eng::App* app = eng::App::Current();
  if (!app) return;
  // One notice at a time: a later failure replaces it and shows for its own while.
  if (eng::Node* old = app->canvas().Find(kSaveNoticeNode)) old->Destroy();
  auto strip = std::make_unique<eng::Image>(kSaveNoticeNode);
  strip->anchor_min = {0, 1};
  strip->anchor_max = {1, 1};
  strip->pivot = {0.5f, 1};
  strip->size = {0, 170};
  strip->color = eng::Color(0.55f, 0.08f, 0.1f, 0.92f);
  auto* message = strip->Add<eng::Text>(kMessageNode);
  message->Stretch(40, 10, 40, 10);
  message->font_size = 40;
  message->bold = true;
  message->wrap = true;
  message->SetText("Progress could not be saved: " + why);
  eng::Node* notice = app->canvas().AddChild(std::move(strip));
  // It covers the top bar, so it goes after a while (every failed save shows it again).
  eng::Delay(notice, kSaveNoticeSeconds, [notice] { notice->Destroy(); }, /*real_time=*/true);
}

void HideSaveNotice() {
  eng::App* app = eng::App::Current();
  if (!app) return;
  if (eng::Node* notice = app->canvas().Find(kSaveNoticeNode)) notice->Destroy();
}

}  // namespace prismora
