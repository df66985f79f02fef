#include "online/rank_panel_item.h"

#include "common/event_id.h"
#include "engine/log.h"
#include "engine/template.h"
#include "online/http_manager.h"
#include "online/level_rank_panel.h"
#include "common/server_records.h"
#include "profile/game_model.h"

namespace prismora {

RankPanelItem::~RankPanelItem() {
  for (auto h : handlers_) eng::EventBus::Instance().Unregister(h);
}

void RankPanelItem::Bind() {
  ScrollView = dynamic_cast<eng::ScrollView*>(FindDeep("ScrollView"));
  NoInternet = FindDeep("NoInternet");
  if (!ScrollView || !NoInternet) eng::LogError("RankPanelItem: layout RankPanel lacks ScrollView or NoInternet");
}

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
  if (ScrollView && top_.empty()) {
    for (int i = 0; i < kTopRows; ++i) top_.push_back(MakeRow("Top" + std::to_string(i + 1)));
    auto split = loader_.Instantiate(SplitGo);
    if (!split) {
      eng::LogError("RankPanelItem: separator template " + SplitGo + " is missing");
      split = std::make_unique<eng::Node>("SplitGo");
    }
    split->set_name("SplitGo");
    split->SetActive(false);
    split_ = split.get();
    ScrollView->content()->AddChild(std::move(split));
    for (int i = 0; i < kMyRows; ++i) mine_.push_back(MakeRow("Near" + std::to_string(i + 1)));
  }
  UpdateLevelRanks();
}

void RankPanelItem::OnPageShown() { HttpManager::Instance().UpdateRank(); }

void RankPanelItem::UpdateRankData(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::UpdateRankData || args.empty()) return;  // no values: no connection
  auto* answer = eng::ArgRecord<PlayerRankJson>(args, 0);
  if (!answer || !answer->hasData) return;
  UpdateLevelRanks();
}

void RankPanelItem::UpdateLevelRanks() {
  if (!ScrollView) return;
  const auto& model = GameModel::Instance();
  if (model.TopRanks.empty()) {
    // Nothing to show: the notice says so (also when an earlier ranking had been shown).
    ScrollView->SetActive(false);
    if (NoInternet) NoInternet->SetActive(true);
    return;
  }
  if (NoInternet) NoInternet->SetActive(false);
  for (RankCell* r : top_) r->SetActive(false);
  for (RankCell* r : mine_) r->SetActive(false);
  if (split_) split_->SetActive(false);
  ScrollView->SetActive(true);
  for (size_t i = 0; i < top_.size() && i < model.TopRanks.size(); ++i) {
    top_[i]->SetActive(true);
    top_[i]->UpdateContent(model.TopRanks[i]);
  }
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
[[maybe_unused]] const bool kRankPanelItemRegistered = (RegisterRankPanelItem(), true);
}

}  // namespace prismora
