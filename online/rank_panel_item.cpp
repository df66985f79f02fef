/*
 * Drives the home screen's ranking page from GameModel's TopRanks and MyRanks and one flag,
 * waiting_. OnPageCreated finds the nodes, registers for events and builds a fixed pool of hidden
 * rows; showing the page or pressing Retry calls Refresh, which sends a request. Answers come back
 * as events that clear the flag, and UpdateLevelRanks then chooses between list, waiting sign and
 * offline notice. Rows are reused and never rebuilt, so a redraw only shows, fills or hides them.
 */
#include "online/rank_panel_item.h"

#include "common/event_id.h"
#include "engine/log.h"
#include "engine/template.h"
#include "engine/widgets.h"
#include "common/game_const.h"
#include "online/http_manager.h"
#include "online/level_rank_panel.h"
#include "common/server_records.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"

namespace prismora {

// The handlers capture this page, so they must be gone before it is.
RankPanelItem::~RankPanelItem() {
  for (auto h : handlers_) eng::EventBus::Instance().Unregister(h);
}

void RankPanelItem::Bind() {
  ScrollView = dynamic_cast<eng::ScrollView*>(FindDeep("ScrollView"));
  NoInternet = FindDeep("NoInternet");
  Waiting = FindDeep("Waiting");
  if (!ScrollView || !NoInternet || !Waiting)
    eng::LogError("RankPanelItem: layout RankPanel lacks ScrollView, NoInternet or Waiting");
}

// The scroll content owns the row; the returned pointer is only borrowed. ScrollView must not be
// null, which OnPageCreated checks before calling. The template's members are applied before
// Build, and the row starts hidden until UpdateLevelRanks has data for it.
RankCell* RankPanelItem::MakeRow(const std::string& name) {
  auto row = std::make_unique<RankCell>(name);
  if (auto tmpl = loader_.LoadTemplate(RankItem)) {
    std::string error;
    if (!eng::ApplyRectMembers(*row, *tmpl, &error)) eng::LogError("RankPanelItem: layout " + RankItem + ": " + error);
  }
  row->Build();
  row->SetActive(false);
  RankCell* raw = row.get();
  ScrollView->content()->AddChild(std::move(row));
  return raw;
}

void RankPanelItem::OnPageCreated(HomeHub&) {
  // Must come first: the Retry lookup and the row building below use the pointers it sets.
  Bind();
  auto& bus = eng::EventBus::Instance();
  handlers_.push_back(bus.Register(
      EventId::UpdateRankData, [this](int id, const eng::EventArgs& a) { UpdateRankData(id, a); }, token()));
  handlers_.push_back(bus.Register(
      EventId::RankRefresh,
      [this](int id, const eng::EventArgs&) {
        if (id == EventId::RankRefresh) UpdateLevelRanks();
      },
      token()));
  handlers_.push_back(bus.Register(
      EventId::CreateAccount,
      [this](int id, const eng::EventArgs&) {
        // The record owner took the answer first: with an id it asks for the ranking itself;
        // without one (no connection, a refused answer) there is nothing to wait for.
        if (id != EventId::CreateAccount || !GameModel::Instance().PlayerData.Id.empty()) return;
        // Clearing the flag turns the waiting sign into the offline notice, provided no earlier
        // ranking is there to show.
        waiting_ = false;
        UpdateLevelRanks();
      },
      token()));
  if (auto* retry = dynamic_cast<eng::Button*>(NoInternet ? NoInternet->FindDeep("Retry") : nullptr))
    retry->AddListener([this] {
      AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
      Refresh();
    });
  // The check on top_ keeps a repeated call from adding a second set of rows. The order of adding
  // is the order in the list: 11 top rows, the separator, then 7 near rows, 19 nodes in all.
  if (ScrollView && top_.empty()) {
    for (int i = 0; i < kTopRows; ++i) top_.push_back(MakeRow("Top" + std::to_string(i + 1)));
    auto split = loader_.Instantiate(SplitGo);
    if (!split) {
      eng::LogError("RankPanelItem: separator template " + SplitGo + " is missing");
      // An empty node stands in for the missing template, so the split_ pointer and the list order
      // stay the same.
      split = std::make_unique<eng::Node>("SplitGo");
    }
    split->set_name("SplitGo");
    split->SetActive(false);
    // The raw pointer is taken before the move, after which split is null.
    split_ = split.get();
    ScrollView->content()->AddChild(std::move(split));
    for (int i = 0; i < kMyRows; ++i) mine_.push_back(MakeRow("Near" + std::to_string(i + 1)));
  }
  UpdateLevelRanks();
}

void RankPanelItem::OnPageShown() { Refresh(); }

void RankPanelItem::Refresh() {
  GameModel& model = GameModel::Instance();
  if (model.PlayerData.Id.empty()) {
    // No account yet (the first start was offline): ask for one; its answer asks for the ranking.
    model.AskForAccount();
    // Takes the model's word on whether a request is really out. If none is, the page shows the
    // offline notice with Retry instead of waiting for an answer that will not come.
    waiting_ = model.AccountAsked();
  } else {
    // Set before the request, so that an answer arriving during the call is not overwritten by a
    // late true.
    waiting_ = true;
    HttpManager::Instance().UpdateRank();
  }
  UpdateLevelRanks();
}

void RankPanelItem::UpdateRankData(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::UpdateRankData) return;
  waiting_ = false;
  if (args.empty()) {
    // No connection: a ranking shown before stays; without one the offline notice shows.
    UpdateLevelRanks();
    return;
  }
  // The record is only checked for its type; the rows are drawn from GameModel, which must already
  // hold the new ranking when this runs.
  auto* answer = eng::ArgRecord<PlayerRankJson>(args, 0);
  if (!answer) return;
  UpdateLevelRanks();
}

void RankPanelItem::UpdateLevelRanks() {
  if (!ScrollView) return;
  const auto& model = GameModel::Instance();
  // TopRanks alone decides whether there is a list; MyRanks is not looked at while it is empty.
  if (model.TopRanks.empty()) {
    // Nothing to show: waiting for the server, or the offline notice with its retry.
    ScrollView->SetActive(false);
    if (Waiting) Waiting->SetActive(waiting_);
    if (NoInternet) NoInternet->SetActive(!waiting_);
    return;
  }
  if (NoInternet) NoInternet->SetActive(false);
  if (Waiting) Waiting->SetActive(false);
  // All rows are hidden first because the new ranking may be shorter than the last: with 5
  // leaders, rows 6 to 11 must not keep old players.
  for (RankCell* r : top_) r->SetActive(false);
  for (RankCell* r : mine_) r->SetActive(false);
  if (split_) split_->SetActive(false);
  ScrollView->SetActive(true);
  for (size_t i = 0; i < top_.size() && i < model.TopRanks.size(); ++i) {
    top_[i]->SetActive(true);
    top_[i]->UpdateContent(model.TopRanks[i]);
  }
  // Without rows around the player the separator stays hidden too, as it would divide nothing.
  if (model.MyRanks.empty()) return;
  if (split_) split_->SetActive(true);
  for (size_t i = 0; i < mine_.size() && i < model.MyRanks.size(); ++i) {
    mine_[i]->SetActive(true);
    mine_[i]->UpdateContent(model.MyRanks[i]);
  }
}

void RegisterRankPanelItem() {
  eng::RegisterNodeType(RankPanelItem::kType,
                        [](const std::string& name) { return std::make_unique<RankPanelItem>(name); });
}

namespace {
// Registers the type during static initialization; the comma expression only supplies a value for
// the constant. RegisterProfilePanels makes the same call, so the registration can run twice under
// one name.
[[maybe_unused]] const bool kRankPanelItemRegistered = (RegisterRankPanelItem(), true);
}

}  // namespace prismora
