/*
 * Fills ranking rows and runs the popup that shows them after a level. Opening the popup finds its
 * widgets, subscribes to the level ranking event, puts the player's own result in the first row,
 * then applies whatever GameManager already holds: a failed upload or a stored answer. Later
 * answers arrive through the event and take the same path into the rows. One flag, cleared on
 * opening and set by the first answer, keeps a later failure from replacing rows with the offline
 * notice. Rows find their widgets by name and decide for themselves whether an entry is the
 * player's own.
 */
#include "online/level_rank_panel.h"

#include <string>

#include "common/event_id.h"
#include "common/panel_records.h"
#include "core/game_manager.h"
#include "core/game_panel.h"
#include "core/game_start.h"
#include "core/load_table.h"
#include "engine/log.h"
#include "engine/template.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "common/server_records.h"
#include "profile/audio_manager.h"
#include "common/game_const.h"
#include "profile/game_model.h"
#include "profile/sp_level_panels.h"

namespace prismora {

// ---------------------------------------------------------------------------- RankCell

std::string EllipsizeToWidth(const std::string& text, const eng::Text& label) {
  const float width = label.RectSize().x;
  // Measures with the label's own font size and weight, so the result holds only while those stay
  // the same.
  auto fits = [&](const std::string& t) { return eng::fonts::MeasureLine(t, label.font_size, label.bold).x <= width; };
  // No row shows more than kRankNameMostShown characters: a longer name (a server may send
  // thousands) is cut first, so the measuring below stays short.
  std::string cut = eng::utf8::Sanitize(text);
  const bool cutShort = eng::utf8::Length(cut) > kRankNameMostShown;
  if (cutShort) cut = eng::utf8::Truncate(cut, kRankNameMostShown);
  // A width of 0 or less gives nothing to measure against, so the text is returned with only the
  // character limit applied. A 60-character name then becomes its first 48 characters and an
  // ellipsis.
  if (!cutShort && (width <= 0 || fits(cut))) return cut;
  if (cutShort && (width <= 0 || fits(cut + "…"))) return cut + "…";
  // Drop whole characters from the end until the rest and the ellipsis fit.
  while (!cut.empty()) {
    // Removes a whole UTF-8 character, not a byte. Spaces left at the end go too, so the ellipsis
    // follows a visible character.
    eng::utf8::PopBack(cut);
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    if (fits(cut + "…")) return cut + "…";
  }
  return "…";
}

// A row that brings its own children is not bound here; Fill binds it on first use.
void RankCell::LoadProperties(const nlohmann::json& j, eng::ResourceLoader&, std::string*) {
  if (!j.contains("children")) Build();
}

void RankCell::Bind() {
  bg = dynamic_cast<eng::Image*>(FindDeep("bg"));
  RankText = dynamic_cast<eng::Text*>(FindDeep("RankText"));
  UserNameText = dynamic_cast<eng::Text*>(FindDeep("UserNameText"));
  GuadeText = dynamic_cast<eng::Text*>(FindDeep("GuadeText"));
  UserIcon = dynamic_cast<eng::Image*>(FindDeep("UserIcon"));
  ImgRank = dynamic_cast<eng::Image*>(FindDeep("ImgRank"));
  RankBgOwn = dynamic_cast<eng::Image*>(FindDeep("RankBgOwn"));
}

bool RankCell::Build() {
  // The template is loaded only into an empty row, so a second call binds again without doubling
  // the widgets.
  if (child_count() == 0) {
    auto tmpl = loader_.LoadTemplate(kTemplate);
    if (tmpl) {
      std::string error;
      if (auto it = tmpl->find("children"); it != tmpl->end() && it->is_array()) {
        for (auto& c : *it) {
          auto child = eng::BuildNode(c, loader_, &error);
          // Children added before the failing one stay in the row; the check after Bind decides
          // whether what is there is enough.
          if (!child) break;
          AddChild(std::move(child));
        }
      }
      if (!error.empty()) eng::LogError("RankCell: layout RankCell: " + error);
    }
  }
  Bind();
  if (!RankText || !UserNameText || !GuadeText || !UserIcon || !ImgRank || !RankBgOwn) {
    eng::LogError("RankCell: row lacks RankText, UserNameText, GuadeText, UserIcon, ImgRank or RankBgOwn");
    return false;
  }
  return true;
}

void RankCell::Fill(const std::string& id, const std::string& nickname, int32_t rank, const std::string& grade,
                    int32_t head, bool headFromRecordWhenOwn) {
  if (!RankText) Bind();
  const auto& pd = GameModel::Instance().PlayerData;
  // The empty check matters: without it, a player with no Id would match every entry whose id is
  // empty.
  own_ = !pd.Id.empty() && id == pd.Id;
  if (RankText) RankText->SetText(std::to_string(rank));
  if (GuadeText) GuadeText->SetText(grade);
  // A player the server has not named yet still sees who the own row is.
  if (UserNameText)
    UserNameText->SetText(
        EllipsizeToWidth(own_ ? (pd.NickName.empty() ? kOwnNameFallback : pd.NickName) : nickname, *UserNameText));
  if (ImgRank) {
    // Hidden first because rows are refilled: a row that moves from place 2 to place 5 must lose
    // its medal, and a missing sprite must not leave the old one showing.
    ImgRank->SetActive(false);
    if (rank >= 1 && rank <= 3) {
      if (auto medal = loader_.LoadSprite("Rank", "Rank_" + std::to_string(rank))) {
        ImgRank->SetSprite(medal);
        ImgRank->SetActive(true);
      }
    }
  }
  if (RankBgOwn) RankBgOwn->SetActive(own_);
  if (UserIcon) {
    // The global ranking shows the own avatar from the local record; the level ranking passes
    // false and shows the head carried by the entry.
    int32_t avatar = own_ && headFromRecordWhenOwn ? pd.UserIcon : head;
    auto sprite = loader_.LoadSprite("Head", std::to_string(avatar));
    if (!sprite) sprite = loader_.LoadSprite("Head", "1");  // an avatar we do not have: the first one
    if (sprite) UserIcon->SetSprite(sprite);
  }
}

void RankCell::UpdateContent(const Data& item) {
  Fill(item.id, item.nickname, item.rank, "Lv." + std::to_string(item.level), item.head, true);
}

void RankCell::UpdateContent(const LevelRanks& item) {
  Fill(item.id, item.nickname, item.rank, std::to_string(item.step), item.head, false);
}

void RegisterRankNodeTypes() {
  eng::RegisterNodeType("rankcell", [](const std::string& name) { return std::make_unique<RankCell>(name); });
}

namespace {
// The initializer runs the registration during static initialization, so layouts can name
// "rankcell" without an explicit call; the comma expression only supplies a value to store.
[[maybe_unused]] const bool kRankCellRegistered = (RegisterRankNodeTypes(), true);
}

// ---------------------------------------------------------------------------- LevelRanklPanel

std::vector<RankCell*> LevelRanklPanel::Rows() const {
  std::vector<RankCell*> rows;
  if (!RankList) return rows;
  for (const auto& c : RankList->children())
    if (auto* row = dynamic_cast<RankCell*>(c.get())) rows.push_back(row);
  return rows;
}

void LevelRanklPanel::OnOpen(std::shared_ptr<eng::PanelData>) {
  HG = dynamic_cast<eng::Image*>(FindDeep("HG"));
  glow01 = dynamic_cast<eng::ParticleEffect*>(FindDeep("glow01"));
  RankList = FindDeep("RankList");
  NoInternet = FindDeep("NoInternet");
  Waiting = FindDeep("Waiting");
  // Two buttons are named "Retry". This one is searched for inside NoInternet and the replay
  // button inside Bottom, so neither lookup picks up the other.
  RetryNet = NoInternet ? dynamic_cast<eng::Button*>(NoInternet->FindDeep("Retry")) : nullptr;
  Content = FindDeep("Content");
  Bottom = FindDeep("Bottom");
  eng::Node* buttons = Bottom ? Bottom : static_cast<eng::Node*>(this);
  Continue = dynamic_cast<eng::Button*>(buttons->FindDeep("Continue"));
  Retry = dynamic_cast<eng::Button*>(buttons->FindDeep("Retry"));
  Home = dynamic_cast<eng::Button*>(buttons->FindDeep("Home"));
  Text = dynamic_cast<eng::Text*>(FindDeep("Text"));
  if (!RankList || Rows().empty() || !Continue || !Retry || !Home)
    eng::LogError("LevelRanklPanel: layout lacks RankList rows, Continue, Retry or Home");

  handlers_.push_back(eng::EventBus::Instance().Register(
      EventId::UpdateLevelRankData, [this](int id, const eng::EventArgs& a) { UpdateLevelRankData(id, a); }, token()));
  // The halo's turn is decoration: alone on screen it is drawn at the decorative frame rate.
  if (HG) HG->decorative = true;
  // A relative turn of -360 degrees in 4.5 seconds, 80 degrees per second; linear easing and
  // endless restarts make it run without a visible seam.
  if (HG) eng::Rotate(HG, -360.f, 4.5f).SetRelative().SetEase(eng::Ease::Linear).SetLoops(-1, eng::LoopType::Restart);
  eng::Delay(this, 0.2f, [this] {
    AudioManager::Instance().PlaySound(AudioConst::LevelWin);
    if (glow01) glow01->Play();
  });
  // The order counts: the placeholder is written first so that a stored answer can overwrite it,
  // and answered_ is cleared before ShowOffline, which does nothing while it is set.
  InitMyRank();
  answered_ = false;
  ShowOffline(GameManager::Instance().rankFailed);
  InitRankInfo(GameManager::Instance().rankData.get());
  if (RetryNet) RetryNet->AddListener([this] { RetryNetClick(); });
  if (Continue) Continue->AddListener([this] { ContinueBtnClick(); });
  if (Retry) Retry->AddListener([this] { RetryBtnClick(); });
  if (Home) Home->AddListener([this] { HomeBtnClick(); });
}

void LevelRanklPanel::OnClose() {
  for (auto h : handlers_) eng::EventBus::Instance().Unregister(h);
  handlers_.clear();
}

void LevelRanklPanel::InitMyRank() {
  auto rows = Rows();
  if (rows.empty()) return;
  const auto& pd = GameModel::Instance().PlayerData;
  LevelRanks me;
  me.id = pd.Id;
  me.nickname = pd.NickName;
  me.level = pd.CurrentLevel;
  me.head = pd.UserIcon;
  me.rank = 1;
  me.step = GameManager::Instance().game.steps();
  me.c_time = me.u_time = 0;
  rows[0]->SetActive(true);
  rows[0]->UpdateContent(me);
}

// Handles three cases: no record or no data leaves the popup waiting or offline, an answer without
// rows ends the wait, and an answer with rows refills the list.
void LevelRanklPanel::InitRankInfo(const PlayerLevelJson* data) {
  if (data && data->hasData && data->data.levelRanks.empty()) {
    // An answer without rows: nothing more is coming; the placeholder row stays.
    answered_ = true;
    if (NoInternet) NoInternet->SetActive(false);
    if (Waiting) Waiting->SetActive(false);
    return;
  }
  if (!data || !data->hasData || data->data.levelRanks.empty()) return;
  const auto& entries = data->data.levelRanks;
  answered_ = true;
  if (RankList) RankList->SetActive(true);
  if (NoInternet) NoInternet->SetActive(false);
  if (Waiting) Waiting->SetActive(false);
  auto rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    RankCell* row = rows[i];
    // The layout fixes the number of rows. With 5 rows and 3 entries the last two are hidden;
    // entries beyond the last row are not shown.
    if (i >= entries.size()) {
      row->SetActive(false);
      continue;
    }
    row->SetActive(true);
    row->UpdateContent(entries[i]);
    if (row->own()) {
      // The own row starts at one and a half times its size and shrinks to normal in 0.6 seconds,
      // drawing the eye to it.
      row->scale = {1.5f, 1.5f};
      eng::Scale(row, 1.f, 0.6f);
    } else {
      // An earlier answer may have put the own entry in this row; its running shrink would keep
      // changing the scale after the reset.
      eng::KillTweens(row);
      row->scale = {1, 1};
    }
  }
}

void LevelRanklPanel::ShowOffline(bool offline) {
  if (answered_) return;
  if (NoInternet) NoInternet->SetActive(offline);
  if (Waiting) Waiting->SetActive(!offline);
}

void LevelRanklPanel::RetryNetClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  // The waiting line is shown before the upload starts, because RetryRankUpload can set rankFailed
  // before it returns. A later result comes through the event.
  ShowOffline(false);
  GameManager& gm = GameManager::Instance();
  gm.RetryRankUpload();
  if (gm.rankFailed) ShowOffline(true);  // nothing could be sent (no server to ask)
}

void LevelRanklPanel::UpdateLevelRankData(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::UpdateLevelRankData) return;
  if (args.empty()) {
    ShowOffline(true);  // the upload did not reach the server
    return;
  }
  auto* answer = eng::ArgRecord<PlayerLevelJson>(args, 0);
  if (!answer) {
    eng::LogWarning("LevelRanklPanel: level ranking event without a ranking record; ignored");
    return;
  }
  InitRankInfo(answer);
}

// Due when CurrentLevel is above 10 and one past a multiple of five: at 16, 15 % 5 is 0 and spId
// becomes 15; at 15, 14 % 5 is 4 and nothing is offered. A special game just played never leads to
// another. spId may be null and is written only when the result is true.
bool LevelRanklPanel::SpecialLevelDue(int32_t* spId) {
  GameManager& gm = GameManager::Instance();
  if (gm.IsNoRewardLevel) return false;
  const int32_t current = GameModel::Instance().PlayerData.CurrentLevel;
  const auto& specials = LoadTable::Instance().specialLevels;
  if (current <= 10 || (current - 1) % 5 != 0 || gm.game.special() || specials.empty()) return false;
  // Past the last table entry the offer ends silently; a level missing before that point is logged
  // instead.
  if (current - 1 > specials.back().first) return false;
  if (!LoadTable::Instance().SpecialLevel(current - 1)) {
    eng::LogWarning("LevelRanklPanel: special level " + std::to_string(current - 1) +
                    " is missing from the table; not offered");
    return false;
  }
  if (spId) *spId = current - 1;
  return true;
}

void LevelRanklPanel::ContinueBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  GameManager& gm = GameManager::Instance();
  int32_t spId = 0;
  if (gm.IsNoRewardLevel) {
    // A replay without reward goes on from the level played, not from the player's progress: after
    // level 7 it starts 8.
    if (gm.mCurrentLevelData) {
      gm.StartLevel(true, 0, gm.mCurrentLevelData->Id + 1);
    } else {
      eng::LogWarning("LevelRanklPanel: replay without a level record; starting the current level");
      gm.StartLevel(true, 0, -1);
    }
  } else if (SpecialLevelDue(&spId)) {
    if (auto* pm = eng::PanelManager::Current())
      pm->Open<SPLevelStartPanel>(std::make_shared<SPLevelStartPanelData>(spId), eng::PanelLayer::Popup);
    Close();
    return;
  } else {
    gm.StartLevel(true, 0, -1);
  }
  Close();
}

void LevelRanklPanel::RetryBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  eng::PanelManager* pm = eng::PanelManager::Current();
  // The level screen does the replay itself; this popup closes whether or not one was found.
  if (GamePanel* game = pm ? pm->Get<GamePanel>() : nullptr) {
    game->ReplayBtnClick();
  } else {
    eng::LogWarning("LevelRanklPanel: no level screen to retry on");
  }
  Close();
}

void LevelRanklPanel::HomeBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  GameManager::Dispose();
  eng::PanelManager* pm = eng::PanelManager::Current();
  GameStart& start = GameStart::Instance();
  // An openHome callback, when set, takes the place of opening the home panel here. The level
  // screen is closed only after the home screen has been requested.
  if (start.openHome) start.openHome();
  else if (pm) pm->Open(LevelEndPanels::HomePanelNew, nullptr, eng::PanelLayer::Base);
  if (pm) pm->Close(GamePanel::kType);
  Close();
}

}  // namespace prismora
