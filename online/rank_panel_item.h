// The global ranking page of the home screen (page 4; template "RankPanel", root node type
// "RankPanelItem").
//
// Its list is the vertical ScrollView "ScrollView" (InnerList, so the home screen's pager takes
// horizontal drags over it): 11 rows for the leading players, the separator, 7 rows around the
// player, all made once when the page is created (rows from the "RankCell" template, the
// separator from "RankSplit"). UpdateLevelRanks redraws them from GameModel::TopRanks and
// MyRanks; while there are none the list is hidden and "Waiting" shows while a request is out,
// "NoInternet" (with its Retry) once it failed. Every time the page is shown it asks the server
// for a fresh ranking (HttpManager::UpdateRank; without an account it asks for the account
// first); an answer (EventId::UpdateRankData) or a profile change (EventId::RankRefresh)
// redraws the list.
#pragma once

#include <string>
#include <vector>

#include "common/home_page.h"
#include "engine/events.h"
#include "engine/resources.h"
#include "engine/widgets_extra.h"

namespace prismora {

class RankCell;

class RankPanelItem : public HomePageItem {
 public:
  static constexpr const char* kType = "RankPanelItem";
  static constexpr int kTopRows = 11;
  static constexpr int kMyRows = 7;

  explicit RankPanelItem(std::string name = "") : HomePageItem(std::move(name)) {}
  ~RankPanelItem() override;
  const char* type_name() const override { return kType; }

  eng::ScrollView* ScrollView = nullptr;
  eng::Node* NoInternet = nullptr;  // the offline notice with its Retry
  eng::Node* Waiting = nullptr;     // shown while the server has not answered
  std::string RankItem = "RankCell";  // row template
  std::string SplitGo = "RankSplit";  // separator template

  void OnPageCreated(HomeHub& hub) override;
  void OnPageShown() override;
  eng::ScrollView* InnerList() override { return ScrollView; }

  void UpdateLevelRanks();
  // Asks for a fresh ranking (or the account it needs first) and shows the waiting state.
  void Refresh();
  void UpdateRankData(int eventId, const eng::EventArgs& args);

  // The rows in list order (top rows, then the rows around the player) and the separator.
  const std::vector<RankCell*>& TopRows() const { return top_; }
  const std::vector<RankCell*>& MyRows() const { return mine_; }
  eng::Node* Separator() const { return split_; }

 private:
  void Bind();
  RankCell* MakeRow(const std::string& name);
  eng::ResourceLoader loader_;
  std::vector<RankCell*> top_, mine_;
  eng::Node* split_ = nullptr;
  bool waiting_ = true;  // a request is out (or about to be)
  std::vector<eng::EventBus::HandlerId> handlers_;
};

// Registers the node type "RankPanelItem" for templates.
void RegisterRankPanelItem();

}  // namespace prismora
