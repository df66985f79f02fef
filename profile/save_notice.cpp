#include "profile/save_notice.h"

#include <memory>

#include "engine/app.h"
#include "engine/widgets.h"

namespace prismora {

namespace {
constexpr const char* kMessageNode = "Message";
}

void ShowSaveNotice(const std::string& why) {
  eng::App* app = eng::App::Current();
  if (!app) return;
  const std::string text = "Progress could not be saved: " + why;
  eng::Node* notice = app->canvas().Find(kSaveNoticeNode);
  if (!notice) {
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
    notice = app->canvas().AddChild(std::move(strip));
  }
  if (auto* message = notice->FindAs<eng::Text>(kMessageNode)) message->SetText(text);
  // Drawn last, above every panel opened since.
  notice->SetAsLastSibling();
}

void HideSaveNotice() {
  eng::App* app = eng::App::Current();
  if (!app) return;
  if (eng::Node* notice = app->canvas().Find(kSaveNoticeNode)) notice->Destroy();
}

}  // namespace prismora
