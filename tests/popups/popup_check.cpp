// prismora-popupcheck: opens every popup of the win flow, the prop dialogs and the special-level
// dialogs over a level screen in a window of the given size, takes a screenshot of each and
// checks the live tree's dump: every active button and text of the popup lies inside the canvas,
// no button overlaps another, and no button or text overlaps the level screen's top bar (its
// back and replay buttons and its level and step plates). --headless does the same without a
// window (the screenshots come from the software renderer).
//
// Keys: on each of those popups, and on the hub's popups (spin, shop, no-ads, settings, profile,
// rating, collection item) opened over the home screen, the focus ring is walked with the arrow
// keys: it must stay on the popup, and every button of the popup a tap could reach must be
// reachable from where the ring starts, and so must a text field (a screenshot "-focus" shows
// the ring there).
//
//   xvfb-run -a build/prismora-popupcheck --window 1920x1080 --shots DIR
//   build/prismora-popupcheck --headless --window 540x960 --shots DIR
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_entry.h"
#include "common/panel_records.h"
#include "core/game_manager.h"
#include "engine/app.h"
#include "engine/focus.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/storage.h"
#include "engine/widgets.h"
#include "profile/daily_panels.h"
#include "profile/game_model.h"
#include "profile/sp_level_panels.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;
using prismora::GameManager;

namespace {

struct Box {
  std::string path, type;
  float x, y, w, h;
  bool Overlaps(const Box& o, float slack = 0.5f) const {
    return x + slack < o.x + o.w && o.x + slack < x + w && y + slack < o.y + o.h && o.y + slack < y + h;
  }
};

bool Under(const std::string& path, const std::string& prefix) {
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/';
}

// Checks one popup in the dump; returns the faults found.
std::vector<std::string> CheckDump(const std::string& dumpText, const std::string& popup, eng::Vec2 canvas) {
  std::vector<std::string> faults;
  auto dump = nlohmann::json::parse(dumpText);
  std::vector<Box> buttons, texts, bar;
  bool found = false;
  for (auto& n : dump) {
    if (!n.value("active", false)) continue;
    Box b{n.value("path", ""), n.value("type", ""), n.value("x", 0.f), n.value("y", 0.f), n.value("w", 0.f),
          n.value("h", 0.f)};
    if (b.path == popup) found = true;
    if (Under(b.path, "GamePanel/Top")) {
      std::string name = b.path.substr(std::string("GamePanel/Top/").size());
      if (name == "BackBtn" || name == "ReplayBtn" || name == "LevelBg" || name == "SPLevelBg" || name == "StepBg" ||
          name == "DailyDate")
        bar.push_back(b);
      continue;
    }
    if (!Under(b.path, popup) || b.w <= 0 || b.h <= 0) continue;
    if (b.type == "button") buttons.push_back(b);
    if (b.type == "text" && !n.value("text", std::string()).empty()) texts.push_back(b);
  }
  if (!found) {
    faults.push_back(popup + " is not open");
    return faults;
  }
  auto inside = [&](const Box& b) {
    return b.x >= -0.5f && b.y >= -0.5f && b.x + b.w <= canvas.x + 0.5f && b.y + b.h <= canvas.y + 0.5f;
  };
  auto rect = [](const Box& b) {
    char s[96];
    std::snprintf(s, sizeof s, " (%.0f, %.0f, %.0f x %.0f)", b.x, b.y, b.w, b.h);
    return std::string(s);
  };
  for (auto* list : {&buttons, &texts})
    for (const Box& b : *list) {
      if (!inside(b)) faults.push_back(b.path + rect(b) + " lies outside the canvas");
      for (const Box& t : bar)
        if (b.Overlaps(t)) faults.push_back(b.path + rect(b) + " overlaps the top bar's " + t.path + rect(t));
    }
  for (size_t i = 0; i < buttons.size(); ++i)
    for (size_t j = i + 1; j < buttons.size(); ++j) {
      const Box &a = buttons[i], &b = buttons[j];
      if (Under(b.path, a.path) || Under(a.path, b.path)) continue;  // a button inside a button
      if (a.Overlaps(b)) faults.push_back(a.path + rect(a) + " overlaps " + b.path + rect(b));
    }
  return faults;
}

// Walks the focus ring over the popup on top with the arrow keys from where it starts; returns
// the faults: no button to focus, a focusable button outside the popup, one no arrow reaches.
std::vector<std::string> WalkFocus(eng::App& app, const std::string& popup, size_t* reachedCount) {
  std::vector<std::string> faults;
  eng::FocusNavigator& f = app.focus();
  f.SetKeysInUse(true);
  f.Refresh();
  std::vector<eng::Node*> all = f.Candidates();
  std::set<eng::Node*> inPopup;
  for (eng::Node* b : all) {
    if (Under(b->Path(), popup)) inPopup.insert(b);
    else faults.push_back("the focus can reach " + b->Path() + ", outside the popup");
  }
  if (inPopup.empty()) {
    faults.push_back("no button of the popup can take the focus");
    return faults;
  }
  eng::Node* start = f.focused();
  if (!start || !inPopup.count(start)) {
    faults.push_back("the ring does not start on the popup");
    return faults;
  }
  std::set<eng::Node*> reached{start};
  std::vector<eng::Node*> todo{start};
  using D = eng::FocusNavigator::Direction;
  while (!todo.empty()) {
    eng::Node* from = todo.back();
    todo.pop_back();
    for (D d : {D::Left, D::Right, D::Up, D::Down}) {
      f.Focus(from);
      f.Move(d);
      eng::Node* to = f.focused();
      if (to && reached.insert(to).second) todo.push_back(to);
    }
  }
  *reachedCount = reached.size();
  for (eng::Node* b : inPopup)
    if (!reached.count(b)) faults.push_back(b->Path() + " cannot be reached with the arrow keys");
  f.Focus(start);
  return faults;
}

std::string PlayerRecord(int level) {
  return R"({"Id":"","Coin":500,"NickName":"Tester","UserIcon":1,"CurrentLevel":)" + std::to_string(level) +
         R"(,"GuideId":1,"OpenSpTip":true,"OpenedAudio":false,"OpenedShake":false})";
}

}  // namespace

int main(int argc, char** argv) {
  int w = 540, h = 960;
  bool headless = false;
  std::string shots = ".";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--window" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 100 || h < 100) {
        std::fprintf(stderr, "popupcheck: --window needs WxH\n");
        return 2;
      }
    } else if (a == "--shots" && i + 1 < argc) {
      shots = argv[++i];
    } else if (a == "--headless") {
      headless = true;
    } else {
      std::fprintf(stderr, "usage: prismora-popupcheck [--window WxH] [--shots DIR] [--headless]\n");
      return 2;
    }
  }
  fs::create_directories(shots);
  const testdirs::TempDir dir("popupcheck");  // removed on every way out
  if (dir.path().empty()) return 1;
  const fs::path data = dir.path();
  {
    eng::KeyValueStore store;
    if (!store.Open((data / "prismora.db").string()) || !store.SetString("PlayerData", PlayerRecord(6))) return 1;
  }
  eng::SetAssetsDir(std::string(PRISMORA_SOURCE_DIR) + "/assets");
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  int faults = 0;
  {
    eng::AppOptions ao;
    ao.headless = headless;
    ao.audio = false;
    ao.window_width = w;
    ao.window_height = h;
    eng::App app(ao);
    if (!headless && app.headless()) {
      std::fprintf(stderr, "popupcheck: needs a display (run it under xvfb-run -a)\n");
      return 1;
    }
    prismora::LaunchOptions lo;
    lo.data_dir = data.string();
    lo.settings.liveServerUrl = lo.settings.testServerUrl = lo.settings.networkTimeUrl = "http://127.0.0.1:9/";
    lo.scripted = true;
    if (!prismora::StartGame(app, lo)) return 1;
    app.present_frames = false;  // only the screenshots are drawn
    app.Advance(0.5f);
    eng::SetLogEnabled(false);
    auto& pm = app.panels();
    // Thirty frames a second run the flows; fewer frames to draw keep the check fast.
    auto advance = [&](float seconds) { app.Advance(seconds, 1.f / 30); };
    auto& pd = prismora::GameModel::Instance().PlayerData;

    auto walk = [&](const std::string& name, const std::string& popup) {
      size_t reached = 0;
      for (const std::string& f : WalkFocus(app, popup, &reached)) {
        std::printf("%s %s keys: %s\n", size.c_str(), name.c_str(), f.c_str());
        ++faults;
      }
      std::printf("%s %s keys: the ring reached %zu button(s) and field(s)\n", size.c_str(), name.c_str(), reached);
      app.Advance(1.f / 30);
      std::string shot = (fs::path(shots) / (size + "-" + name + "-focus.png")).string();
      std::string error;
      if (!app.Screenshot(shot, &error)) std::fprintf(stderr, "popupcheck: %s\n", error.c_str());
      app.focus().SetKeysInUse(false);
    };
    auto check = [&](const std::string& name, const std::string& popup) {
      std::string shot = (fs::path(shots) / (size + "-" + name + ".png")).string();
      std::string error;
      if (!app.Screenshot(shot, &error)) std::fprintf(stderr, "popupcheck: %s\n", error.c_str());
      for (const std::string& f : CheckDump(app.DumpTree(), popup, app.canvas_size())) {
        std::printf("%s %s: %s\n", size.c_str(), name.c_str(), f.c_str());
        ++faults;
      }
      walk(name, popup);
    };
    auto play = [&](int level) {
      pm.CloseAll();
      pd.CurrentLevel = level;
      GameManager::Instance().StartLevel(true, 0, -1);
      advance(2.f);  // the start banner has come and gone
    };
    auto win = [&](int level) {
      play(level);
      GameManager::Instance().GameWin();
      advance(3.f);  // the dialog delay, the bars, the buttons
    };
    auto open = [&](const std::string& type, std::shared_ptr<eng::PanelData> d = nullptr) {
      pm.Open(type, std::move(d), eng::PanelLayer::Popup);
      advance(0.6f);
    };

    win(6);
    check("win", "WinPanel");
    if (auto* c = dynamic_cast<eng::Button*>(app.FindByPath("WinPanel/Content/Bottom/Continue"))) c->Click();
    advance(1.f);
    check("rank", "LevelRanklPanel");

    win(38);  // a two-row board (nine tubes)
    check("win-two-rows", "WinPanel");

    pd.WinCoinSlider = 7;
    win(7);  // the eighth win fills the chest
    check("chest", "GetRewardPanel");

    play(12);
    open("TubeAddPanel");
    check("tube-offer", "TubeAddPanel");
    pm.Close("TubeAddPanel");
    open("UndoAddPanel");
    check("undo-offer", "UndoAddPanel");
    pm.Close("UndoAddPanel");
    open("HintAddPanel");
    check("hint-offer", "HintAddPanel");
    pm.Close("HintAddPanel");
    open("SPLevelStartPanel", std::make_shared<prismora::SPLevelStartPanelData>(10));
    check("special-offer", "SPLevelStartPanel");
    pm.Close("SPLevelStartPanel");
    open("SPTipPanel", std::make_shared<prismora::SPTipPanelData>(26));  // a level of 26 moves
    check("special-tip", "SPTipPanel");
    pm.Close("SPTipPanel");
    open("LosePanel", std::make_shared<prismora::LosePanelData>(10));
    check("special-lost", "LosePanel");
    pm.Close("LosePanel");
    open("SPWinPanel");
    check("special-win", "SPWinPanel");
    pm.Close("SPWinPanel");
    open("DailyWinPanel", std::make_shared<prismora::DailyWinPanelData>(64));
    check("daily-win", "DailyWinPanel");
    pm.Close("DailyWinPanel");
    open("OpenBoxPanel", std::make_shared<prismora::OpenBoxPanelData>(8));
    check("daily-box", "OpenBoxPanel");
    // A level from a code: its win panel says how the solution compares, and pays nothing.
    pm.CloseAll();
    GameManager::Instance().StartCodeLevel({2, 4, {{0, 1, 0, 1}, {1, 0, 1, 0}, {}, {}}}, "14HR-PA00-3", 7);
    advance(2.f);
    GameManager::Instance().game.set_steps(9);
    GameManager::Instance().GameWin();
    advance(3.f);
    check("win-code", "WinPanel");
    pm.CloseAll();
    open("PlayCodePanel");
    check("play-code", "PlayCodePanel");
    pm.CloseAll();

    // The hub's popups, over the home screen: keys only (their layout has checks of its own).
    pm.Open("HomePanelNew", std::make_shared<prismora::HomePanelNewData>());
    advance(1.f);
    const std::pair<const char*, std::shared_ptr<eng::PanelData>> hub[] = {
        {"SpinPanel", nullptr},    {"ShopPanel", nullptr},      {"NoADSPanel", nullptr},
        {"SettingDialog", nullptr}, {"HeadPanel", nullptr},      {"AppraisalPanel", nullptr},
        {"CollectionGetPanel", std::make_shared<prismora::CollectionGetPanelData>(1002)}};
    for (const auto& [type, record] : hub) {
      open(type, record);
      if (!pm.IsOpen(type)) {
        std::printf("%s %s: did not open\n", size.c_str(), type);
        ++faults;
        continue;
      }
      walk(std::string("hub-") + type, type);
      pm.Close(type);
      advance(0.4f);
    }
    pm.CloseAll();
    prismora::StopGame();
  }
  std::printf("popupcheck %s: %d fault(s); screenshots in %s\n", size.c_str(), faults, shots.c_str());
  return faults == 0 ? 0 : 1;
}
