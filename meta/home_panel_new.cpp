#include "meta/home_panel_new.h"

#include <cmath>
#include <filesystem>

#include "common/event_id.h"

#include "engine/app.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/template.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"
#include "meta/drag_conflict.h"
#include "meta/home_panel_item.h"
#include "meta/levels_panel_item.h"
#include "common/game_const.h"
#include "core/collection_info.h"
#include "platform/android_units.h"
#include "profile/game_model.h"

namespace prismora {

namespace {

constexpr const char* kTabNames[HomePanelNew::kPageCount] = {"Levels", "Daily", "Home", "Collect", "Rank"};
constexpr float kMarkerSlide = 0.3f;
constexpr float kTabResize = 0.2f;
constexpr float kDimmed = 0.7f;

}  // namespace

// ------------------------------------------------------------------------------ opening

void HomePanelNew::OnOpen(std::shared_ptr<eng::PanelData> d) {
  data = std::dynamic_pointer_cast<HomePanelNewData>(d);
  if (!data) data = std::make_shared<HomePanelNewData>();
  dailyCollect_ = data->dailyCollect;
  if (!BindWidgets()) return;
  InitView();
  InitToggle();
  ApplyStartPage(data->isDaily ? kDaily : kHome);
}

void HomePanelNew::OnShowAgain(std::shared_ptr<eng::PanelData> d) {
  // Opened again while open: take the new record and go to its page.
  data = std::dynamic_pointer_cast<HomePanelNewData>(d);
  if (!data) data = std::make_shared<HomePanelNewData>();
  if (data->dailyCollect != 0) dailyCollect_ = data->dailyCollect;
  if (!ScrollView) return;
  ChangeTab(data->isDaily ? kDaily : kHome);
}

bool HomePanelNew::BindWidgets() {
  ScrollView = FindAs<eng::ScrollView>("ScrollView");
  TabBg = Find("Tab_Bg1");
  Tab = Find("Tab_Bg1/Tab");
  Left = Find("Tab_Bg1/Left");
  Left1 = Find("Tab_Bg1/Left1");
  Right1 = Find("Tab_Bg1/Right1");
  Right = Find("Tab_Bg1/Right");
  BtnPanel = FindAs<eng::LayoutGroup>("Tab_Bg1/BtnPanel");
  std::string missing;
  for (int i = 0; i < kPageCount; ++i) {
    tabs[i] = BtnPanel ? BtnPanel->FindAs<eng::Toggle>(kTabNames[i]) : nullptr;
    if (!tabs[i]) missing += std::string(missing.empty() ? "" : ", ") + "Tab_Bg1/BtnPanel/" + kTabNames[i];
  }
  const std::pair<const char*, eng::Node*> required[] = {
      {"ScrollView", ScrollView}, {"Tab_Bg1", TabBg}, {"Tab_Bg1/Tab", Tab}, {"Tab_Bg1/BtnPanel", BtnPanel}};
  for (auto& [name, node] : required)
    if (!node) missing += std::string(missing.empty() ? "" : ", ") + name;
  if (!missing.empty()) {
    eng::LogError("HomePanelNew: layout lacks " + missing + "; the home screen cannot work");
    ScrollView = nullptr;
    return false;
  }
  return true;
}

void HomePanelNew::InitView() {
  SetBannerRoom(WantsBannerRoom());
  WearBackground();
  // Buying no-ads here takes the banner away at once, and its room with it.
  eng::EventBus::Instance().Register(
      EventId::BuyProductSucceeded, [this](int, const eng::EventArgs&) { SetBannerRoom(WantsBannerRoom()); },
      token());
  // A background worn on the collection page is the hub's background at once.
  eng::EventBus::Instance().Register(
      EventId::RefreshCollection, [this](int, const eng::EventArgs&) { WearBackground(); }, token());
  ScrollView->horizontal = true;
  ScrollView->vertical = false;
  ScrollView->paging = true;
  ScrollView->item_count = kPageCount;
  ScrollView->item_size = {0, 0};
  ScrollView->spacing = 0;
  ScrollView->snap_smooth_time = 0.1f;
  ScrollView->flick_velocity = 50;
  ScrollView->on_page_changed.Add([this](int index) { OnSnapNearestChanged(index); });
  ScrollView->on_begin_drag.Add([this](const eng::PointerEvent&) { pagerDragged_ = true; });
  ScrollView->on_end_drag.Add([this](const eng::PointerEvent&) { SettlePager(); });
  ScrollView->on_item_made.Add([this](int index, eng::Node* node) { OnPagePlaced(index, node); });
}

bool HomePanelNew::WantsBannerRoom() {
  // The banner advert sits at the bottom for players without no-ads past level 1, and only
  // where a native layer can show one.
  const PlayerData& pd = GameModel::Instance().PlayerData;
  return AndroidUnits::BannersPossible() && !pd.NoADS && pd.CurrentLevel > 1;
}

void HomePanelNew::WearBackground() {
  auto* bg = FindAs<eng::Image>("BG");
  if (!bg) return;
  std::string fault;
  const int serial = WornSerial(GameModel::Instance().PlayerData, CollectionButtonType::BG, &fault);
  if (!fault.empty()) eng::LogWarning("home screen: " + fault);
  const std::string name = std::string(GameConst::ResBGName) + std::to_string(serial);
  eng::SpriteRef sprite = loader().LoadSprite("BG", name);
  if (!sprite && serial != 1) {
    eng::LogWarning("home screen: background " + name + " is missing; drawing " + GameConst::ResBGName + "1");
    sprite = loader().LoadSprite("BG", std::string(GameConst::ResBGName) + "1");
  }
  if (!sprite) return;
  bg->SetSprite(sprite);
  // The worn picture as the level screen shows it, a shade darker so the hub's labels stay clear.
  bg->color = eng::Color::Rgb(0xD8DEE8);
}

void HomePanelNew::Update(float) {
  // The banner may come or go while the hub is open (the layer shows it after start-up).
  if (ScrollView) SetBannerRoom(WantsBannerRoom());
}

void HomePanelNew::SetBannerRoom(bool on) {
  if (on == bannerRoom || !TabBg || !ScrollView) return;
  float sign = on ? 1.f : -1.f;
  TabBg->position.y += sign * kBannerRoom;
  ScrollView->position.y += sign * kBannerRoom / 2;
  ScrollView->size.y -= sign * kBannerRoom;
  bannerRoom = on;
}

void HomePanelNew::InitToggle() {
  for (int i = 0; i < kPageCount; ++i)
    tabs[i]->on_value_changed.Add([this, i](bool on) { TabValueChanged(i, on); });
}

void HomePanelNew::ApplyStartPage(int page) {
  // The start page's tab is on from the beginning, the marker under it, no animation.
  tabs[page]->SetIsOnWithoutNotify(true);
  for (int i = 0; i < kPageCount; ++i)
    if (i != page) tabs[i]->SetIsOnWithoutNotify(false);
  selected = {};
  selected[page] = true;
  Tab->position.x = MarkerX(page);
  ScrollView->SnapTo(page, false);
  // Pages are made as they come into view: from here on, starting with the start page.
  ScrollView->SetItemFactory([this](int index) { return OnRenderItem(index); });
  lastPage_ = page;
  ChangeBtnRectSize(page);
  ShowPage(page);
}

// ------------------------------------------------------------------------------ pages

eng::NodePtr HomePanelNew::OnRenderItem(int index) {
  if (index < 0 || index >= kPageCount) return nullptr;
  const std::string name = kPageTemplates[index];
  const std::string page = std::to_string(index);
  auto empty = [&](const std::string& why) {
    eng::LogWarning("HomePanelNew: page " + page + " (" + name + ") " + why + "; showing an empty page");
    return std::make_unique<eng::Node>(page);
  };
  std::error_code ec;
  if (!std::filesystem::exists(eng::AssetsDir() + "/layouts/" + name + ".json", ec))
    return empty("has no layout yet");
  auto tmpl = loader().LoadTemplate(name);
  if (!tmpl) return empty("has an unreadable layout");
  std::string error;
  eng::NodePtr node = eng::BuildNode(*tmpl, loader(), &error);
  if (!node) return empty("cannot be built: " + error);
  if (!error.empty()) eng::LogWarning("HomePanelNew: page " + page + " (" + name + "): " + error);
  node->set_name(page);
  if (!dynamic_cast<HomePageItem*>(node.get())) {
    eng::LogWarning("HomePanelNew: page " + page + " (" + name + ") root is not a page object (type \"" +
                    std::string(node->type_name()) + "\"); shown without its behaviour");
  }
  return node;
}

void HomePanelNew::OnPagePlaced(int index, eng::Node* node) {
  auto* page = dynamic_cast<HomePageItem*>(node);
  if (!page) return;
  page->OnPageCreated(*this);
  if (index == kCollect || index == kRank) Transfer(page->InnerList());
}

HomePageItem* HomePanelNew::PageAt(int index) const {
  return ScrollView ? dynamic_cast<HomePageItem*>(ScrollView->ItemAt(index)) : nullptr;
}

int HomePanelNew::CurrentPage() const { return ScrollView ? ScrollView->current_index() : -1; }

void HomePanelNew::Transfer(eng::ScrollView* inner) {
  if (!inner || !ScrollView) return;
  DragConflict::Attach(*inner)->Transfer(ScrollView);
}

void HomePanelNew::ShowPage(int index) {
  if (index == shownPage_) return;
  if (HomePageItem* old = PageAt(shownPage_)) old->OnPageHidden();
  shownPage_ = index;
  if (HomePageItem* now = PageAt(index)) now->OnPageShown();
}

// ------------------------------------------------------------------------------ pager

void HomePanelNew::OnSnapNearestChanged(int index) {
  lastPage_ = index;
  if (isMove) {
    isMove = false;
    return;
  }
  ChangeBtnRectSize(index);
  ChangeTab(index);
  ShowPage(index);
}

void HomePanelNew::SettlePager() {
  // Only a drag the pager itself took part in settles it (an inner list's vertical drag ends
  // here too, and must not move the pages).
  if (!pagerDragged_ || !ScrollView) return;
  pagerDragged_ = false;
  int i = ScrollView->NearestIndex();
  if (i < 0) return;
  float v = ScrollView->velocity().x;  // > 0: the pages move right, towards page 0
  int target = i;
  if (std::abs(v) >= 50) {
    float c = ScrollView->ItemEdgeOffset(i);  // page i's left edge relative to the viewport's
    constexpr float kEdge = 0.5f;
    if (v > 0) target = c < -kEdge ? i : i - 1;
    else target = c > kEdge ? i : i + 1;
  }
  ScrollView->SnapTo(target, true);  // clamped to the pages
}

// ------------------------------------------------------------------------------ tabs

int HomePanelNew::JumpPage(int target, int lastClosed) {
  if (std::abs(lastClosed - target) <= 1) return -1;
  return lastClosed > target ? target + 1 : target - 1;
}

float HomePanelNew::MarkerX(int index) const {
  eng::Node* anchors[kPageCount] = {Left, Left1, nullptr, Right1, Right};
  if (index < 0 || index >= kPageCount || !anchors[index]) return 0;
  return anchors[index]->position.x;
}

void HomePanelNew::ChangeTab(int index) {
  if (index < 0 || index >= kPageCount) return;
  if (!tabs[index]->is_on()) tabs[index]->SetIsOn(true);
}

void HomePanelNew::TabValueChanged(int index, bool on) {
  if (!on) {
    if (selected[index]) {
      lastCloseIndex = index;
      selected[index] = false;
    }
    return;
  }
  if (selected[index]) return;
  selected[index] = true;
  eng::KillTweens(Tab);
  eng::AnchorPosX(Tab, MarkerX(index), kMarkerSlide).SetEase(eng::Ease::OutCirc);
  if (!ScrollView) return;
  int jump = JumpPage(index, lastCloseIndex);
  if (jump >= 0) {
    // The jump is no page change of its own: the page reported next is the one to ignore.
    isMove = jump != lastPage_;
    ScrollView->SnapTo(jump, false);
    }
  ScrollView->SnapTo(index, true);
}

void HomePanelNew::ChangeBtnRectSize(int index) {
  if (!BtnPanel) return;
  for (int k = 0; k < BtnPanel->child_count(); ++k) {
    eng::Node* btn = BtnPanel->child(k);
    bool current = k == index;
    eng::KillTweens(btn);
    eng::Size(btn, current ? pos1 : pos2, kTabResize);
    if (auto* icon = btn->FindAs<eng::Image>("Icon")) {
      icon->scale = current ? eng::Vec2{1, 1} : eng::Vec2{0.9f, 0.9f};
      icon->color = {1, 1, 1, current ? 1.f : kDimmed};
    }
    if (auto* label = btn->FindAs<eng::Text>("Label")) label->color.a = current ? 1.f : kDimmed;
  }
  // The row is laid out again whenever a button's size changes, so it follows the tweens.
  BtnPanel->RebuildLayout();
}

// ------------------------------------------------------------------------------ leaving

void HomePanelNew::CloseHome() { Close(); }

bool HomePanelNew::OnBack() {
  // Reached only with no popup open (an open popup takes Back first). The hub is the first
  // screen: Back on it does nothing, and nothing beneath it (a paused level) hears it.
  return true;
}

// ------------------------------------------------------------------------------ registration

void RegisterHomePanels(eng::PanelManager& pm) {
  pm.Register<HomePanelNew>(HomePanelNew::kType);
  eng::RegisterNodeType(LevelsPanelItem::kType,
                        [](const std::string& name) { return std::make_unique<LevelsPanelItem>(name); });
  eng::RegisterNodeType(HomePanelItem::kType,
                        [](const std::string& name) { return std::make_unique<HomePanelItem>(name); });
}

}  // namespace prismora
