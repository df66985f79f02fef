// The aimed mode of prismora-crashtest: kills at the moments goods change hands.
//
// Each round forks a game on the shared data folder and runs one trade through the game's own
// code: a purchase answered by the simulated native layer, a coin or an advert turn of the wheel,
// the level chest claimed by advert, a daily box, a collection item bought with coins, the win of
// a level (killed on its win panel) and the level after it. The child reports, through a pipe:
//   B <state>     the stored state just before the trade (what was last committed)
//   E <state>     a whole result the trade may leave (one line per possible prize)
//   A / N         the trade starts now / the next level starts now (the parent aims at these)
//   K <state>     every commit that reached storage, as it happened
// The parent kills the child a few milliseconds after the aimed marker (the child paces its
// frames so the kills fall before, during and after the commit), then reads the store as the
// game would. It must hold B, one of the E states, or a commit reported after an E state was
// reached: never a half of the trade. The next round's start must load exactly that state.
#include "tools/crashtest/crashtest.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/game_entry.h"
#include "common/launch_options.h"
#include "core/game_manager.h"
#include "core/load_table.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/panels.h"
#include "engine/storage.h"
#include "meta/collection_panel_item.h"
#include "meta/daily_challenge_panel_item.h"
#include "meta/spin_panel.h"
#include "platform/android_units.h"
#include "platform/native_layer.h"
#include "profile/daily_panels.h"
#include "profile/game_model.h"
#include "profile/get_reward_panel.h"
#include "profile/player_data.h"
#include "profile/reward_table.h"
#include "common/game_const.h"

namespace crashtest {

using prismora::PlayerData;

namespace {

constexpr float kDt = 1.f / 60.f;

const char* const kMomentNames[kMoments] = {"purchase",  "coin turn", "advert turn", "chest claim",
                                            "daily box", "collection unlock", "win panel", "next level"};

// ---- the state compared across a kill ----

struct Snap {
  long level = 0, coin = 0, undos = 0, tubes = 0, noads = 0, chest = 0, spins = 0, spinSlider = 0, bonus = 0;
  long guide = 0, steps = 0, boxes = 0;
  std::vector<int> owned;  // sorted
  int worn[4] = {0, 0, 0, 0};

  std::string Text() const {
    std::ostringstream o;
    o << "L" << level << " C" << coin << " U" << undos << " T" << tubes << " N" << noads << " W" << chest << " S"
      << spins << "/" << spinSlider << "/" << bonus << " G" << guide << " P" << steps << " X" << boxes << " I";
    for (size_t i = 0; i < owned.size(); ++i) o << (i ? "," : "") << owned[i];
    o << " w" << worn[0] << "," << worn[1] << "," << worn[2] << "," << worn[3];
    return o.str();
  }
  bool Own(int id) {
    if (std::find(owned.begin(), owned.end(), id) != owned.end()) return false;
    owned.push_back(id);
    std::sort(owned.begin(), owned.end());
    return true;
  }
};

Snap SnapOf(const PlayerData& p) {
  Snap s;
  s.level = p.CurrentLevel;
  s.coin = p.Coin;
  s.undos = p.UndosLeft;
  s.tubes = p.BottleAddLeft;
  s.noads = p.NoADS;
  s.chest = p.WinCoinSlider;
  s.spins = p.SpinTimes;
  s.spinSlider = p.SpinSlider;
  s.bonus = p.BonusTimes;
  s.guide = p.GuideId;
  s.steps = static_cast<long>(p.Steps.size());
  for (const auto& [month, flags] : p.ChallengeRewardInfo)
    for (int f : flags) s.boxes += f > 0;
  s.owned.assign(p.CollectionDataIds.begin(), p.CollectionDataIds.end());
  std::sort(s.owned.begin(), s.owned.end());
  s.worn[0] = p.ThemeId;
  s.worn[1] = p.TubeId;
  s.worn[2] = p.BallId;
  s.worn[3] = p.BGId;
  return s;
}

// The stored record's state; false when it does not load.
bool StoredSnap(const std::string& text, Snap* out) {
  PlayerData p;
  std::string error;
  std::vector<std::string> memberErrors;
  if (!PlayerData::FromJsonText(text, &p, &error, &memberErrors) || !memberErrors.empty()) return false;
  *out = SnapOf(p);
  return true;
}

// Goods of a reward text, read here on its own ("Coin,150;Tube,1").
void AddRewardText(Snap* s, const std::string& text) {
  std::stringstream pairs(text);
  for (std::string pair; std::getline(pairs, pair, ';');) {
    size_t comma = pair.find(',');
    if (comma == std::string::npos) continue;
    std::string name = pair.substr(0, comma);
    long n = std::strtol(pair.c_str() + comma + 1, nullptr, 10);
    if (name == "Coin") s->coin += n;
    else if (name == "Tube") s->tubes += n;
    else if (name == "Undo") s->undos += n;
  }
}

// ---- the child ----

void Line(int fd, const std::string& text) {
  std::string line = text + "\n";
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(5);
}

std::string StoredText() {
  eng::KeyValueStore* store = prismora::GameModel::Instance().store();
  return store ? store->GetString(prismora::GameModel::kStoreKey) : std::string();
}

Snap StoredNow() {
  Snap s;
  if (!StoredSnap(StoredText(), &s)) _exit(8);
  return s;
}

[[noreturn]] void PlayMoment(const std::string& dataDir, int fd, unsigned seed, int moment) {
  using namespace prismora;
  std::mt19937 rng(seed);
  eng::SetLogStderr(false);
  eng::App app;
  LaunchOptions opts;
  opts.data_dir = dataDir;
  opts.settings.liveServerUrl = "http://127.0.0.1:9";
  opts.settings.testServerUrl = "http://127.0.0.1:9";
  opts.scripted = true;
  if (!StartGame(app, opts)) _exit(3);
  // The phone's layer as the simulated one plays it: adverts and purchases answer later.
  SimulatedNativeLayer::Config config;
  config.advertSeconds = 0.4f;
  config.answerSeconds = 0.3f;
  AndroidUnits::SetNativeLayer(std::make_unique<SimulatedNativeLayer>(config));
  GameModel& model = GameModel::Instance();
  Line(fd, "S " + StoredNow().Text());
  model.onSaved = [fd] { Line(fd, "K " + StoredNow().Text()); };

  eng::PanelManager& pm = app.panels();
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) app.Frame(kDt);
  };
  // After the aimed marker every frame takes at least a millisecond, so kills spread over it.
  auto paced = [&](int n) {
    for (int i = 0; i < n; ++i) {
      app.Frame(kDt);
      std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
  };
  auto closePopups = [&] {
    for (eng::Panel* p : pm.OpenPanels())
      if (p->layer() == eng::PanelLayer::Popup) p->Close();
    frames(2);
  };
  frames(30);
  closePopups();
  const LoadTable& tables = LoadTable::Instance();
  auto before = [&](const std::vector<Snap>& results) {
    Line(fd, "B " + StoredNow().Text());
    for (const Snap& e : results) Line(fd, "E " + e.Text());
  };
  auto spinSetup = [&]() -> SpinPanel* {
    if (model.PlayerData.SpinTimes <= 0) model.Commit([](PlayerData& p) { p.SpinTimes = GameConst::SpinMaxCount; });
    if (model.PlayerData.Coin < GameConst::SpinCoin) model.Grant(Goods::Coins(1000));
    SpinPanel* panel = pm.Open<SpinPanel>(nullptr, eng::PanelLayer::Popup);
    if (!panel) _exit(9);
    frames(20);
    return panel;
  };
  // Every result a wheel turn may leave: one per slot (slot 8 when the bonus is due).
  auto spinResults = [&](bool coin) {
    std::vector<Snap> out;
    const Snap b = StoredNow();
    const bool bonusDue = b.bonus >= SpinPanel::kBonusEvery;
    if (!tables.spins) _exit(9);
    const auto& rows = *tables.spins;
    for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(SpinPanel::kSlots); ++i) {
      if (bonusDue && static_cast<int>(i) + 1 != SpinPanel::kBonusSlot) continue;
      Snap e = b;
      if (coin) e.coin -= GameConst::SpinCoin;
      AddRewardText(&e, rows[i].Reward);
      e.spins -= 1;
      e.spinSlider += 1;
      e.bonus = (bonusDue ? 0 : e.bonus) + 1;
      out.push_back(e);
    }
    return out;
  };

  switch (moment) {
    case 0: {  // a purchase: 1,500 coins, 5 undos, 5 tubes in one delivery
      Snap e = StoredNow();
      const ShopData* row = tables.Shop(2);
      e.coin += row ? row->CoinCount : 0;
      e.undos += 5;
      e.tubes += 5;
      before({e});
      Line(fd, "A");
      AndroidUnits::BuyProductByID("mega_pack", "inapp");
      break;
    }
    case 1:
    case 2: {  // a coin turn or an advert turn of the wheel
      SpinPanel* panel = spinSetup();
      before(spinResults(moment == 1));
      Line(fd, "A");
      if (moment == 1) panel->SpinCoinClick();
      else panel->SpinADClick();
      break;
    }
    case 3: {  // the full level chest, opened by advert
      if (model.PlayerData.WinCoinSlider < GameConst::WinCoinNeed)
        model.Commit([](PlayerData& p) { p.WinCoinSlider = GameConst::WinCoinNeed; });
      GetRewardPanel* panel = pm.Open<GetRewardPanel>(nullptr, eng::PanelLayer::Popup);
      if (!panel) _exit(9);
      frames(10);
      std::vector<Snap> results;
      for (int prize = 0; prize <= 2; ++prize) {
        Snap e = StoredNow();
        auto row = prismora::RewardTableRow(prize);
        e.coin += row->Coins;
        e.tubes += row->BottleAddLeft;
        e.undos += row->UndosLeft;
        e.chest -= GameConst::WinCoinNeed;
        results.push_back(e);
      }
      before(results);
      Line(fd, "A");
      panel->BtnGetByADClick();
      break;
    }
    case 4: {  // a daily box of this month
      std::time_t now = model.now();
      std::tm tm{};
      localtime_r(&now, &tm);
      const int month = tm.tm_mon + 1;
      const auto* flags = model.PlayerData.ChallengeRewardInfo.get(month);
      if (!flags || !tables.ChallengeRewardDatas || tables.ChallengeRewardDatas->empty()) _exit(9);
      const auto& rows = *tables.ChallengeRewardDatas;
      size_t box = 0;
      while (box < rows.size() && box < flags->size() && (*flags)[box] > 0) ++box;
      if (box >= rows.size() || box >= flags->size()) {
        model.Commit([month](PlayerData& p) { *p.ChallengeRewardInfo.get(month) = {0, 0, 0, 0}; });
        box = 0;
      }
      Snap e = StoredNow();
      AddRewardText(&e, rows[box].Rewards);
      e.boxes += 1;
      before({e});
      Line(fd, "A");
      if (DailyChallengePanelItem::ClaimBox(month, rows[box]))
        pm.Open(OpenBoxPanel::kType, std::make_shared<OpenBoxPanelData>(rows[box].Id + 4, true), eng::PanelLayer::Popup);
      break;
    }
    case 5: {  // a collection item bought with coins, worn at once
      const CollectionData* item = nullptr;
      for (const auto& [id, data] : tables.collectionAllDatas)
        if (data.UnlockCoin > 0 &&
            std::find(model.PlayerData.CollectionDataIds.begin(), model.PlayerData.CollectionDataIds.end(), id) ==
                model.PlayerData.CollectionDataIds.end()) {
          item = &data;
          break;
        }
      if (!item) {
        Line(fd, "R");  // everything is owned: the parent starts a new record
        _exit(0);
      }
      if (model.PlayerData.Coin < item->UnlockCoin) model.Grant(Goods::Coins(item->UnlockCoin + 500));
      Snap e = StoredNow();
      e.coin -= item->UnlockCoin;
      e.Own(item->Id);
      e.worn[item->Id / 1000 - 1] = item->Id;
      before({e});
      Line(fd, "A");
      CollectionPanelItem::CompleteUnlock(item->Id, item->UnlockCoin);
      break;
    }
    default: {  // a level won (killed on its win panel) and the level after it
      GameManager& gm = GameManager::Instance();
      gm.StartLevel(true, 0, -1);
      frames(90);
      closePopups();
      std::vector<prismora::puzzle::Move> moves;
      if (!SolveBoard(gm, &moves) || moves.empty()) _exit(4);
      for (size_t i = 0; i + 1 < moves.size(); ++i)
        if (!TapMove(app, gm, moves[i], rng)) _exit(6);
      Snap e = StoredNow();
      const int32_t id = gm.mCurrentLevelData ? gm.mCurrentLevelData->Id : 0;
      if (!gm.game.special()) {
        e.level += 1;
        if (!model.PlayerData.Steps.contains(id)) e.steps += 1;
      }
      if (!gm.game.special() || e.level <= GameConst::InterstitialUnlockLevel - 1)
        e.chest = std::min<long>(e.chest + 1, PlayerData::kChestCeiling);
      before({e});
      Line(fd, "A");
      if (!TapMove(app, gm, moves.back(), rng)) _exit(6);
      for (int i = 0; i < 120 && !gm.isWin; ++i) paced(1);
      paced(150);  // the win panel and its bars
      closePopups();
      Line(fd, "N");
      gm.StartLevel(true, 0, -1);
      paced(400);
      break;
    }
  }
  paced(600);
  for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// ---- the parent ----

struct RoundLines {
  std::vector<std::pair<char, std::string>> lines;
  std::string partial;
  void Feed(const char* data, size_t n) {
    partial.append(data, n);
    for (size_t cut; (cut = partial.find('\n')) != std::string::npos;) {
      std::string line = partial.substr(0, cut);
      partial.erase(0, cut + 1);
      if (line.empty()) continue;
      lines.push_back({line[0], line.size() > 2 ? line.substr(2) : std::string()});
    }
  }
  bool Has(char kind) const {
    for (const auto& l : lines)
      if (l.first == kind) return true;
    return false;
  }
};

}  // namespace

int RunAimed(const Options& o, const std::string& dataDir) {
  std::mt19937 rng(o.seed);
  long kills = 0, failures = 0, rounds = 0, reseeds = 0;
  long landedBefore = 0, landedAfter = 0, landedLater = 0;
  std::map<int, long> perMoment;
  auto fail = [&](long round, const std::string& what) {
    ++failures;
    std::fprintf(stderr, "crashtest: round %ld: %s\n", round, what.c_str());
  };
  std::string lastStored;  // what the store held after the previous kill
  const auto began = std::chrono::steady_clock::now();
  while (kills < o.kills) {
    ++rounds;
    const int moment = static_cast<int>(rounds % kMoments);
    int fds[2];
    if (pipe(fds) != 0) return 1;
    pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      close(fds[0]);
      PlayMoment(dataDir, fds[1], o.seed * 7919u + static_cast<unsigned>(rounds), moment);
    }
    close(fds[1]);
    RoundLines got;
    const char aim = moment == kMoments - 1 ? 'N' : 'A';
    // Kills right at the trade and spread over the few hundred milliseconds it takes to show.
    const int windowMs[kMoments] = {60, 250, 250, 250, 15, 15, 250, 300};
    std::uniform_int_distribution<int> near(0, 2000), wide(0, windowMs[moment] * 1000);
    const int delayUs = rng() % 3 == 0 ? near(rng) : wide(rng);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool aimed = false, exited = false;
    int status = 0;
    std::chrono::steady_clock::time_point killAt{};
    char buf[4096];
    for (;;) {
      auto now = std::chrono::steady_clock::now();
      if (aimed && now >= killAt) break;
      if (now >= deadline) {
        fail(rounds, std::string("the ") + kMomentNames[moment] + " round never reached its moment");
        break;
      }
      int waitMs = aimed ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(killAt - now).count())
                         : 50;
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, std::max(0, waitMs)) > 0) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) {
          exited = true;
          break;
        }
        got.Feed(buf, static_cast<size_t>(n));
        if (!aimed && got.Has(aim)) {
          aimed = true;
          killAt = std::chrono::steady_clock::now() + std::chrono::microseconds(delayUs);
        }
      }
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.Feed(buf, static_cast<size_t>(n));
    close(fds[0]);
    if (got.Has('R')) {
      // Every collection item is owned: a new player's record for the next rounds.
      ++reseeds;
      if (!SeedRecord(dataDir, o.startLevel)) return 1;
      lastStored.clear();
      continue;
    }
    if (exited && !got.Has('R')) {
      fail(rounds, std::string("the game stopped by itself in the ") + kMomentNames[moment] + " round (" +
                       (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                          : "signal " + std::to_string(WTERMSIG(status))) + ")");
      continue;
    }
    if (!aimed) continue;
    ++kills;
    ++perMoment[moment];
    // The start of this round loaded what the last kill left.
    for (const auto& [kind, text] : got.lines)
      if (kind == 'S' && !lastStored.empty() && text != lastStored)
        fail(rounds, "the restart loaded " + text + ", the store held " + lastStored);
    // What the kill may leave: B, a whole result, or commits after a whole result was stored.
    std::string b;
    std::set<std::string> results, accepted;
    bool reached = false;
    for (const auto& [kind, text] : got.lines) {
      if (kind == 'B') {
        b = text;
        accepted = {text};
        reached = false;
      } else if (kind == 'E') {
        results.insert(text);
        accepted.insert(text);
      } else if (kind == 'K' && !b.empty()) {
        if (results.count(text)) reached = true;
        if (reached) accepted.insert(text);
      }
    }
    eng::LogCapture quiet;
    eng::KeyValueStore store;
    Snap stored;
    std::string storedText;
    if (!store.Open(dataDir + "/prismora.db") || !StoredSnap(store.GetString(prismora::GameModel::kStoreKey), &stored)) {
      fail(rounds, "the record does not load after the kill");
      continue;
    }
    store.Close();
    storedText = stored.Text();
    lastStored = storedText;
    if (!accepted.count(storedText)) {
      std::string what = std::string("after a kill in the ") + kMomentNames[moment] + " round the store holds " +
                         storedText + "; before the trade: " + b;
      for (const std::string& r : results) what += "; a whole result: " + r;
      fail(rounds, what);
    } else if (storedText == b) {
      ++landedBefore;
    } else if (results.count(storedText)) {
      ++landedAfter;
    } else {
      ++landedLater;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::string split;
  for (int m = 0; m < kMoments; ++m)
    split += std::string(m ? ", " : "") + kMomentNames[m] + " " + std::to_string(perMoment[m]);
  std::printf("crashtest --aimed: %ld kills in %.0f s (seed %u; %s); the store held the state before the trade "
              "%ld times, the whole trade %ld times, a later commit %ld times; %ld new records; %ld failures\n",
              kills, seconds, o.seed, split.c_str(), landedBefore, landedAfter, landedLater, reseeds, failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace crashtest
