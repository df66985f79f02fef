// The level ranking popup and the ranking row.
//
//   RankCell         one ranking row (layout type "rankcell"; its widgets come from
//                    assets/layouts/RankCell.json unless the row object brings its own children).
//                    UpdateContent(Data) fills a global ranking row ("Lv.N"), UpdateContent(
//                    LevelRanks) a level ranking row (the move count). The player's own row (id ==
//                    PlayerData.Id) shows PlayerData.NickName and the own highlight; places 1..3
//                    show the medal Rank/Rank_N.
//   LevelRanklPanel  opened by the win panel's Continue from level 5 on: the player's placeholder
//                    row (place 1, this game's move count) until the server's answer to the win's
//                    upload is there, either already (GameManager.rankData) or later
//                    (EventId::UpdateLevelRankData). Continue, Retry and Home.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/events.h"
#include "engine/panels.h"
#include "engine/resources.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

namespace prismora {

struct Data;
struct LevelRanks;
struct PlayerLevelJson;

// The text as it fits on one line of the label: control characters dropped, cut at a character
// boundary and ended with an ellipsis when it is wider than the label or longer than
// kRankNameMostShown characters (what no row can show is never measured).
inline constexpr size_t kRankNameMostShown = 48;
std::string EllipsizeToWidth(const std::string& text, const eng::Text& label);

class RankCell : public eng::Node {
 public:
  static constexpr const char* kTemplate = "RankCell";
  // Name on the player's own row while the record has no nickname yet.
  static constexpr const char* kOwnNameFallback = "You";
  explicit RankCell(std::string name = "") : eng::Node(std::move(name)) {}
  const char* type_name() const override { return "rankcell"; }
  void LoadProperties(const nlohmann::json& j, eng::ResourceLoader& res, std::string* error) override;

  eng::Image* bg = nullptr;
  eng::Text* RankText = nullptr;
  eng::Text* UserNameText = nullptr;
  eng::Text* GuadeText = nullptr;
  eng::Image* UserIcon = nullptr;
  eng::Image* ImgRank = nullptr;
  eng::Image* RankBgOwn = nullptr;

  // Builds the row's widgets from RankCell.json when it has none; binds them. False when the
  // widgets are missing (logged).
  bool Build();
  void UpdateContent(const Data& item);
  void UpdateContent(const LevelRanks& item);
  // Whether the last content was the player's own entry.
  bool own() const { return own_; }

 private:
  void Fill(const std::string& id, const std::string& nickname, int32_t rank, const std::string& grade, int32_t head,
            bool headFromRecordWhenOwn);
  void Bind();
  eng::ResourceLoader loader_;
  bool own_ = false;
};

struct LevelRanklPanelData : eng::PanelData {};

class LevelRanklPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "LevelRanklPanel";
  // Back leaves for the home screen, as the Home button does.
  bool OnBack() override {
    PressButton({"Home"});
    return true;
  }

  eng::Image* HG = nullptr;
  eng::ParticleEffect* glow01 = nullptr;
  eng::Node* RankList = nullptr;
  eng::Node* NoInternet = nullptr;  // offline notice with its RetryNet ("Retry" inside it)
  eng::Node* Waiting = nullptr;     // "Waiting for the ranking server..."
  eng::Button* RetryNet = nullptr;  // sends the win's upload again
  eng::Button* Continue = nullptr;
  eng::Button* Retry = nullptr;
  eng::Button* Home = nullptr;
  eng::Node* Content = nullptr;
  eng::Node* Bottom = nullptr;
  eng::Text* Text = nullptr;

  // The rows of RankList, in order.
  std::vector<RankCell*> Rows() const;

  void InitMyRank();
  void InitRankInfo(const PlayerLevelJson* data);
  void UpdateLevelRankData(int eventId, const eng::EventArgs& args);
  // No answer can come (offline, or the upload failed): the notice with its retry; false shows
  // the waiting line again. Rows the server sent stay.
  void ShowOffline(bool offline);
  void RetryNetClick();
  void ContinueBtnClick();
  void RetryBtnClick();
  void HomeBtnClick();

  // Whether Continue offers the special level after the current win (and which).
  static bool SpecialLevelDue(int32_t* spId);

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override {}
  void OnClose() override;

 private:
  std::vector<eng::EventBus::HandlerId> handlers_;
  bool answered_ = false;  // the server's rows are shown
};

void RegisterRankNodeTypes();

}  // namespace prismora
