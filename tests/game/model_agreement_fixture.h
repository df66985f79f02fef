// Random play on the level screen, checking after every action that the screen shows the value.
//
// ScreenShowsValueTest plays levels through the real input path (taps on the tube nodes, the undo
// and extra-tube buttons). The play state's puzzle::Game decides every tap (its rules have their
// own tests in tests/puzzle/game_test.cpp); this checks the screen: after every action the tubes
// read the same as the value's board in its text form (contents bottom to top, covered balls,
// never-moved mystery balls, capacities, finished flags), a lifted mystery ball shows its colour,
// the step counter, step badges, prop counters, win and step-limit loss follow the value, and
// once the balls have settled the lifted ball is the one the value lifted. What the screen adds
// to the rules is checked here too: a tube whose balls are moving cannot be lifted, and an undo
// waits until the last move has landed.
//
// A disagreement prints both boards, the taps as played and the move history, e.g.
//   history: 0>3 1>3 undo 2>0 +tube 4>2 put-back:1
// so the round can be replayed on the value with puzzle::parse_actions.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "board_fixture.h"
#include "core/lose_panel.h"
#include "core/tube_add_panel.h"
#include "core/undo_add_panel.h"
#include "core/puzzle/game.h"
#include "core/puzzle/level_record.h"
#include "core/puzzle/solver.h"

namespace prismora::testing {

// One level to play: the model's record and, for hand-made levels, the game's copy of it.
struct PlayCase {
  std::string name;
  puzzle::LevelRecord record;
  std::shared_ptr<LevelData> level;       // hand-made numbered or special level (null: table's)
  std::shared_ptr<DailyLevelData> daily;  // hand-made daily level (null: table's)
};

// How a round is played.
struct RoundStyle {
  int maxActions = 80;     // taps, undos and extra-tube uses in the round
  int randomMoves = 1000;  // random moves before the solver takes over (then random noise only)
  double quick = 0.3;      // chance that the next tap comes before the animations settle
  double undo = 0.07;
  double add = 0.03;
  double oddTap = 0.08;    // a single tap on any tube (put-backs, selection moves, empty tubes)
  int addEarly = 0;        // extra-tube uses at the start of the round
};

// What the rounds of one test covered.
struct Coverage {
  int rounds = 0, actions = 0, moves = 0, ballsMoved = 0, putBacks = 0, transfers = 0,
      ignoredTaps = 0, tapsWhileMoving = 0, undos = 0, undosRefused = 0, tubesAdded = 0,
      tubesGrown = 0, wins = 0, losses = 0, reveals = 0, mysteryLifts = 0, mysteryHides = 0,
      mysterySingles = 0;  // mysteryHides: a shown, never-moved ball covered again when put back
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  void Print(const char* kind) const {
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "[ model    ] %s: %d rounds, %d actions, %d moves (%d balls), %d put-backs, %d selection "
        "moves, %d ignored taps, %d taps on moving tubes, %d undos (%d refused), %d tubes added, "
        "%d grown, %d wins, %d losses, %d reveals, mystery: %d lifts shown, %d hidden again, %d "
        "one-ball moves; %.2f s\n",
        kind, rounds, actions, moves, ballsMoved, putBacks, transfers, ignoredTaps,
        tapsWhileMoving, undos, undosRefused, tubesAdded, tubesGrown, wins, losses, reveals,
        mysteryLifts, mysteryHides, mysterySingles, s);
  }
};

class ScreenShowsValueTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    if (HasFatalFailure()) return;
    // The shipped tables instead of the board tests' small ones.
    const fs::path from = fs::path(PRISMORA_SOURCE_DIR) / "assets/tables";
    for (const auto& e : fs::directory_iterator(from))
      if (e.path().extension() == ".json")
        fs::copy_file(e.path(), root_ / "assets/tables" / e.path().filename(),
                      fs::copy_options::overwrite_existing);
    LoadTable::ResetForTests();
    LoadTable::Instance().abTestValue = [](const std::string&, int) { return 0; };
    ASSERT_TRUE(LoadTable::Instance().LoadData());
  }

  // ---- records ----------------------------------------------------------------------------

  static nlohmann::json ReadTable(const char* name) {
    std::ifstream in(fs::path(PRISMORA_SOURCE_DIR) / "assets/tables" / (std::string(name) + ".json"));
    return nlohmann::json::parse(in, nullptr, false);
  }

  // `count` records of a shipped table that pass `keep`, picked with `rng` and put in id order.
  template <class Keep>
  static std::vector<PlayCase> Sample(const char* table, int count, std::mt19937& rng, Keep keep) {
    nlohmann::json rows = ReadTable(table);
    std::vector<PlayCase> all;
    const bool daily = std::string(table) == "Daily";
    for (const auto& row : rows) {
      std::string error;
      auto rec = daily ? puzzle::parse_daily_level_data(row, &error) : puzzle::parse_level_data(row, &error);
      EXPECT_TRUE(rec) << table << ": " << error;
      if (!rec || !keep(*rec)) continue;
      all.push_back({std::string(table) + " " + std::to_string(rec->id), *rec, nullptr, nullptr});
    }
    std::shuffle(all.begin(), all.end(), rng);
    if (static_cast<int>(all.size()) > count) all.resize(count);
    std::sort(all.begin(), all.end(), [](const PlayCase& a, const PlayCase& b) { return a.record.id < b.record.id; });
    return all;
  }

  // A hand-made record in the table form; the game gets the same record.
  static PlayCase HandMade(const std::string& name, const nlohmann::json& row, bool daily) {
    PlayCase c;
    c.name = name;
    std::string error;
    auto rec = daily ? puzzle::parse_daily_level_data(row, &error) : puzzle::parse_level_data(row, &error);
    EXPECT_TRUE(rec) << name << ": " << error;
    if (rec) c.record = *rec;
    if (daily) {
      c.daily = std::make_shared<DailyLevelData>();
      c.daily->Id = row.at("Id");
      c.daily->LevelType = row.value("LevelType", 0);
      c.daily->Rows = row.at("Rows").get<std::vector<std::vector<int>>>();
    } else {
      c.level = std::make_shared<LevelData>();
      c.level->Id = row.at("Id");
      c.level->BottleCount = row.at("BottleCount");
      c.level->BottleHeight = row.value("BottleHeight", 4);
      c.level->LevelType = row.value("LevelType", 0);
      c.level->StepLimit = row.value("StepLimit", -1);
      c.level->Rows = row.at("Rows").get<std::vector<std::vector<int>>>();
    }
    return c;
  }

  // ---- one round --------------------------------------------------------------------------

  const puzzle::Game& game() { return gm().game; }
  const puzzle::Board& board() { return gm().game.board(); }

  // Starts the case on the real board; its value must be the record's starting board.
  bool Begin(const PlayCase& c) {
    c_ = &c;
    plan_.clear();
    history_.clear();
    taps_.clear();
    lossDue_ = false;
    pd().UndosLeft = 100000;
    pd().BottleAddLeft = 100000;
    pd().OpenSpTip = true;  // the first-special-level tip would cover the board
    const int id = c.record.id;
    if (c.record.kind == puzzle::RecordKind::Daily) {
      if (c.daily) LoadTable::Instance().dailyLevelDatas[id] = c.daily;
      pd().CurrentLevel = 30;
      gm().StartDailyLevel(true, id);
    } else if (c.record.board.level_height() > 4) {
      if (c.level) LoadTable::Instance().specialLevels[id] = c.level;
      pd().CurrentLevel = std::max(id, 30);
      gm().StartLevel(true, id, -1);
    } else {
      if (c.level) LoadTable::Instance().levels[id] = c.level;  // ids follow the table's last
      pd().CurrentLevel = std::max(id, 2);  // level 1 shows no prop buttons
      gm().StartLevel(true, 0, id);
    }
    app_->Advance(2.0f, 0.25f);  // the start banner comes and goes
    if (!(board() == c.record.board))
      return Fail("start: the value is not the record's board", puzzle::format_board(c.record.board),
                  puzzle::format_board(board()));
    if (game().steps() != 0 || game().moves_left() != c.record.step_limit)
      return Fail("start: steps " + std::to_string(game().steps()) + ", moves left " +
                  std::to_string(game().moves_left()) + " for a limit of " + std::to_string(c.record.step_limit));
    if (!panel() || static_cast<int>(panel()->bottleControllers.size()) != board().tube_count()) {
      ADD_FAILURE() << c.name << ": the screen has " << (panel() ? panel()->bottleControllers.size() : 0)
                    << " tubes, the value " << board().tube_count();
      return false;
    }
    return Check("start");
  }

  // Closes what the round opened over the board; the next level start rebuilds the board on
  // the open level screen, as going on to the next level does.
  void End() {
    for (const char* t : {LosePanel::kType, LevelEndPanels::WinPanel, LevelEndPanels::SPWinPanel,
                          LevelEndPanels::DailyWinPanel, TubeAddPanel::kType, UndoAddPanel::kType})
      if (Open(t)) app_->panels().Close(t);
    app_->Advance(0.05f);
  }

  // Plays one round; false after a disagreement (already reported).
  bool PlayRound(const PlayCase& c, const RoundStyle& style, std::mt19937& rng, Coverage& cov) {
    ++cov.rounds;
    if (!Begin(c)) return End(), false;
    bool ok = true;
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; ok && i < style.addEarly; ++i) ok = Add(cov) && Wait(style, rng);
    int moves = 0;
    for (int a = 0; ok && a < style.maxActions && !Over(); ++a) {
      const double r = u(rng);
      ++cov.actions;
      if (r < style.undo) {
        ok = Undo(cov) && Wait(style, rng);
        plan_.clear();
      } else if (r < style.undo + style.add && !game().extra_tube_complete()) {
        ok = Add(cov) && Wait(style, rng);
        plan_.clear();
      } else if (r < style.undo + style.add + style.oddTap) {
        const int t = static_cast<int>(rng() % board().tube_count());
        ok = TapTube(t, cov) && Wait(style, rng);
        // Half the time a tap on a tube the ball cannot go to: the selection moves there.
        const int sel = game().selected();
        if (ok && !Over() && sel >= 0 && rng() % 2) {
          std::vector<int> blocked;
          for (int b = 0; b < board().tube_count(); ++b)
            if (b != sel && board().tube(b).count > 0 && !board().can_move({sel, b})) blocked.push_back(b);
          if (!blocked.empty()) ok = TapTube(blocked[rng() % blocked.size()], cov) && Wait(style, rng);
        }
      } else {
        std::optional<puzzle::Move> m = moves < style.randomMoves ? RandomMove(rng) : PlanMove();
        if (!m && moves >= style.randomMoves) m = RandomMove(rng);  // no solution: wander on
        if (!m) {
          if (!game().extra_tube_complete()) ok = Add(cov) && Wait(style, rng);
          else if (!game().history().empty()) ok = Undo(cov) && Wait(style, rng);
          else break;  // stuck for good
          continue;
        }
        ++moves;
        // A selection left by an odd tap is put back first, as a player would.
        // The round ends at the last allowed step: no taps after it.
        if (game().selected() >= 0 && game().selected() != m->from) ok = TapTube(game().selected(), cov) && Wait(style, rng);
        if (ok && !Over() && game().selected() != m->from) ok = TapTube(m->from, cov) && Wait(style, rng);
        if (ok && !Over()) ok = TapTube(m->to, cov) && Wait(style, rng);
      }
    }
    if (ok) ok = Finish(cov);
    End();
    return ok;
  }

  // Plays every case `rounds` times, each round with its own share of random moves (0 to
  // maxRandom, then the solver's) and every addEarlyEvery-th round starting with addEarlyCount
  // extra-tube uses. Stops at the first disagreement (one is enough to read).
  void Run(const std::vector<PlayCase>& cases, int rounds, RoundStyle base, int maxRandom,
           int addEarlyEvery, int addEarlyCount, std::mt19937& rng, Coverage& cov) {
    int n = 0;
    for (const PlayCase& c : cases)
      for (int r = 0; r < rounds; ++r, ++n) {
        RoundStyle s = base;
        s.randomMoves = static_cast<int>(rng() % (maxRandom + 1));
        s.addEarly = addEarlyEvery > 0 && n % addEarlyEvery == 0 ? addEarlyCount : 0;
        if (!PlayRound(c, s, rng, cov)) return;
      }
  }

  // Plays a fixed script: "t3" taps tube 3, "undo", "add", "settle", "w0.05" waits.
  bool PlayScript(const PlayCase& c, const std::vector<std::string>& script, Coverage& cov) {
    ++cov.rounds;
    if (!Begin(c)) return End(), false;
    bool ok = true;
    for (size_t i = 0; ok && i < script.size(); ++i) {
      const std::string& s = script[i];
      ++cov.actions;
      if (s == "undo") ok = Undo(cov);
      else if (s == "add") ok = Add(cov);
      else if (s == "settle") ok = Settle();
      else if (s[0] == 'w') Advance(std::stof(s.substr(1)));
      else if (s[0] == 't') ok = TapTube(std::stoi(s.substr(1)), cov);
      else ADD_FAILURE() << "bad script token " << s, ok = false;
    }
    if (ok) ok = Finish(cov);
    End();
    return ok;
  }

  // ---- actions ----------------------------------------------------------------------------

  std::optional<puzzle::Move> RandomMove(std::mt19937& rng) {
    auto legal = board().legal_moves();
    if (legal.empty()) return std::nullopt;
    return legal[rng() % legal.size()];
  }

  // The next move of a solution from the current board (solved again when play left the plan).
  std::optional<puzzle::Move> PlanMove() {
    if (plan_.empty() || !(planBoard_ == board())) {
      plan_.clear();
      puzzle::SolveOptions o;
      o.mode = puzzle::SolveMode::Fast;
      o.max_states = 200000;
      puzzle::SolveResult r = puzzle::solve(board(), o);
      if (r.status != puzzle::SolveStatus::Solved || r.moves.empty()) return std::nullopt;
      plan_.assign(r.moves.begin(), r.moves.end());
      planBoard_ = board();
    }
    puzzle::Move m = plan_.front();
    plan_.pop_front();
    planBoard_.move(m);
    return m;
  }

  static bool TopCovered(const puzzle::Board& b, int t) {
    const puzzle::Tube& tube = b.tube(t);
    return tube.count > 0 && tube.balls[tube.count - 1].covered;
  }

  // One tap on tube t through the real input path; what the value did is counted.
  bool TapTube(int t, Coverage& cov) {
    BottleController* real = tube(t);
    if (!real) return Fail("tap " + std::to_string(t) + ": the board has no such tube");
    const bool moving = real->AnyBallIsMoving();
    if (moving) ++cov.tapsWhileMoving;
    const puzzle::Game before = game();
    const puzzle::Board& b0 = before.board();
    const bool mystery = b0.cover_kind() == puzzle::CoverKind::Mystery;
    taps_.push_back("t" + std::to_string(t));
    std::string err;
    if (!app_->TapPath(real->Path(), &err)) return Fail("tap " + std::to_string(t) + ": " + err);
    const puzzle::Game& after = game();
    std::string what;
    const int sel = before.selected();
    if (sel < 0) {
      // The screen's part: a tube whose balls still move is not lifted.
      const bool lift = b0.tube(t).count > 0 && !moving;
      if ((after.selected() == t) != lift)
        return Fail("tap " + std::to_string(t) + (lift ? ": not lifted" : ": lifted while its balls move or empty"));
      if (lift) {
        what = "select " + std::to_string(t);
        if (mystery && TopCovered(b0, t)) ++cov.mysteryLifts;
      } else {
        ++cov.ignoredTaps;
        what = "ignored " + std::to_string(t);
      }
    } else if (sel == t) {
      if (!TopCovered(b0, t) && TopCovered(after.board(), t)) ++cov.mysteryHides;
      ++cov.putBacks;
      history_.push_back("put-back:" + std::to_string(t));
      what = "put back " + std::to_string(t);
    } else if (after.history().size() > before.history().size()) {
      const puzzle::Game::Played& p = after.history().back();
      const puzzle::Tube& s = b0.tube(sel);
      // A lifted mystery ball that never moved sits on covered balls: it goes alone.
      const bool single = mystery && !s.balls[s.count - 1].moved && s.count > 1 && s.balls[s.count - 2].covered;
      const bool coveredBelow = s.count > 1 && s.balls[s.count - 2].covered;
      if (single) {
        ++cov.mysterySingles;
        if (p.balls != 1) return Fail("a never-moved mystery ball took " + std::to_string(p.balls) + " balls along");
      }
      if (coveredBelow && b0.cover_kind() == puzzle::CoverKind::Hidden && !TopCovered(after.board(), sel) &&
          after.board().tube(sel).count > 0)
        ++cov.reveals;
      ++cov.moves;
      cov.ballsMoved += p.balls;
      history_.push_back(puzzle::format_move(p.move));
      what = "move " + puzzle::format_move(p.move) + " (" + std::to_string(p.balls) + " balls)";
    } else {
      ++cov.transfers;
      if (mystery && TopCovered(b0, t)) ++cov.mysteryLifts;
      what = "selection " + std::to_string(sel) + " -> " + std::to_string(t);
    }
    if (after.special() && !after.won() && after.moves_left() == 0 && sel >= 0) lossDue_ = true;
    return Check("tap " + std::to_string(t) + ": " + what);
  }

  bool Undo(Coverage& cov) {
    const int undosBefore = pd().UndosLeft;
    const puzzle::Game before = game();
    bool expect = false;
    if (!before.history().empty()) {
      const puzzle::Move m = before.history().back().move;
      BottleController* T = tube(m.to);
      if (!T) return Fail("undo: the board has no tube " + std::to_string(m.to));
      // The screen's part: the last move's balls must have landed.
      expect = !T->AnyBallIsMoving() && before.board().tube(m.to).count > 0;
      if (!expect) ++cov.undosRefused;
    }
    taps_.push_back("undo");
    std::string err;
    if (!app_->TapPath("GamePanel/Bottom/UndoBtn", &err)) return Fail("undo button: " + err);
    const bool done = game().history().size() + 1 == before.history().size();
    if (done != expect) return Fail(std::string("undo ") + (done ? "done" : "refused") + ", expected otherwise");
    if (done) {
      ++cov.undos;
      history_.push_back("undo");
    }
    if (pd().UndosLeft != undosBefore - (done ? 1 : 0))
      return Fail("undo " + std::string(done ? "done" : "refused") + " but UndosLeft went from " +
                  std::to_string(undosBefore) + " to " + std::to_string(pd().UndosLeft));
    return Check(done ? "undo" : "undo (refused)");
  }

  bool Add(Coverage& cov) {
    const int before = pd().BottleAddLeft;
    const int tubesBefore = board().tube_count();
    const bool used = !game().extra_tube_complete();
    taps_.push_back("add");
    std::string err;
    if (!app_->TapPath("GamePanel/Bottom/AddBtn", &err)) return Fail("extra-tube button: " + err);
    if (used) {
      if (board().tube_count() > tubesBefore) ++cov.tubesAdded;
      else ++cov.tubesGrown;
      history_.push_back("+tube");
    }
    if (pd().BottleAddLeft != before - (used ? 1 : 0))
      return Fail("BottleAddLeft went from " + std::to_string(before) + " to " + std::to_string(pd().BottleAddLeft));
    return Check(used ? "extra tube" : "extra tube (complete: nothing)");
  }

  // ---- time -------------------------------------------------------------------------------

  void Advance(float s) {
    app_->Advance(s, 1.f / 60.f);
    taps_.push_back("w" + std::to_string(s).substr(0, 4));
  }

  bool AnyMoving() {
    for (BottleController* b : panel()->bottleControllers)
      if (b->AnyBallIsMoving()) return true;
    return false;
  }

  // Lets every animation end, in big steps: the longest is a lift (0.12 s) or a put-back
  // (0.25 s) or a move of up to 8 balls (0.3 s + 7 * 0.05 s), so 1.5 s is plenty. Then the
  // lifted ball is the value's, every other ball rests in its slot (or bounces there).
  bool Settle() {
    for (int i = 0; i < 6 && AnyMoving(); ++i) app_->Advance(0.25f, 0.25f);
    taps_.push_back("settle");
    if (AnyMoving()) return Fail("balls still moving 1.5 s after the last tap");
    const auto& tubes = panel()->bottleControllers;
    for (size_t t = 0; t < tubes.size(); ++t)
      for (int i = 0; i < tubes[t]->ballsAmount; ++i) {
        const bool lifted = static_cast<int>(t) == game().selected() && i == tubes[t]->ballsAmount - 1;
        const eng::Vec2 want = lifted ? tubes[t]->SelectWorld() : tubes[t]->positions[i]->WorldPosition();
        const eng::Vec2 at = tubes[t]->balls[i]->WorldPosition();
        // A ball that has just landed may still bounce (a punch of 20 units, not a move).
        const float bounce = 21.f * tubes[t]->scale.y;
        if (std::abs(at.x - want.x) > 0.5f || std::abs(at.y - want.y) > bounce)
          return Fail("ball " + tubes[t]->balls[i]->name() + (lifted ? " is not lifted" : " is not in its slot") + " (at " + std::to_string(at.x) + "," + std::to_string(at.y) + ", expected " + std::to_string(want.x) + "," + std::to_string(want.y) + ")");
      }
    return true;
  }

  bool Wait(const RoundStyle& style, std::mt19937& rng) {
    if (Over()) return true;
    if (std::uniform_real_distribution<double>(0, 1)(rng) >= style.quick) return Settle();
    static constexpr float kQuick[] = {0.f, 1.f / 60.f, 0.05f, 0.1f, 0.2f};
    const float s = kQuick[rng() % 5];
    if (s > 0) Advance(s);
    else taps_.push_back("w0");
    return true;
  }

  bool Over() { return game().won() || lossDue_; }

  // The round's end: a win opens a win screen, the last allowed step opens the lose dialog.
  bool Finish(Coverage& cov) {
    if (lossDue_) {
      ++cov.losses;
      app_->Advance(0.6f, 0.1f);
      if (Open(LosePanel::kType)) return Fail("the lose dialog opened before 0.7 s");
      app_->Advance(0.2f, 0.1f);
      auto* lose = app_->panels().Get<LosePanel>();
      if (!lose) return Fail("no lose dialog 0.8 s after the last allowed step");
      if (lose->SPId != c_->record.id)
        return Fail("lose dialog for special level " + std::to_string(lose->SPId));
      return true;
    }
    if (game().won()) {
      ++cov.wins;
      app_->Advance(1.0f, 0.25f);
      if (Open(LosePanel::kType)) return Fail("a lose dialog after a win");
      if (!Open(LevelEndPanels::WinPanel) && !Open(LevelEndPanels::SPWinPanel) &&
          !Open(LevelEndPanels::DailyWinPanel))
        return Fail("no win screen 1 s after the win");
      return true;
    }
    app_->Advance(1.0f, 0.25f);
    if (Open(LosePanel::kType)) return Fail("a lose dialog with moves left");
    return true;
  }

  // ---- comparison -------------------------------------------------------------------------

  // The value's board as the player sees it: a lifted mystery ball shows its colour.
  std::string ValueText() {
    const int sel = game().selected();
    if (sel < 0 || board().tube(sel).count == 0) return puzzle::format_board(board());
    std::vector<puzzle::Tube> tubes = board().tubes();
    tubes[sel].balls[tubes[sel].count - 1].covered = false;
    std::string error;
    auto shown = puzzle::Board::from_tubes(board().level_height(), board().cover_kind(), tubes, &error);
    return shown ? puzzle::format_board(*shown) : "(value board invalid: " + error + ")\n";
  }

  // The screen's board in the value's text form, read off the nodes.
  std::string ScreenText() {
    const bool mystery = board().cover_kind() == puzzle::CoverKind::Mystery;
    const char* kind = board().cover_kind() == puzzle::CoverKind::Hidden ? "hidden" : mystery ? "mystery" : "none";
    std::ostringstream os;
    os << "height " << board().level_height() << ' ' << kind << '\n';
    const auto& tubes = panel()->bottleControllers;
    for (size_t t = 0; t < tubes.size(); ++t) {
      const BottleController* b = tubes[t];
      os << t << " cap " << b->TopPosIndex << ':';
      for (int i = 0; i < b->ballsAmount; ++i) {
        const BallController* ball = b->balls[i];
        os << ' ';
        if (!ball) {
          os << "<null>";
          continue;
        }
        if (ball->ShowsOverlay()) os << '?';
        else if (mystery && !ball->isMoved) os << '^';
        os << ball->colorIndex;
      }
      if (b->isDone) os << " done";
      os << '\n';
    }
    return os.str();
  }

  bool Check(const std::string& after) {
    if (!panel()) return Fail(after + ": the level screen is gone");
    if (!lossDue_ && Open(LosePanel::kType)) return Fail(after + ": a lose dialog with moves left");
    const std::string value = ValueText(), screen = ScreenText();
    if (value != screen) return Fail(after + ": boards differ", value, screen);
    GameManager& g = gm();
    if (g.isWin != game().won())
      return Fail(after + ": isWin " + std::to_string(g.isWin) + ", value won " + std::to_string(game().won()));
    if (game().steps() > 0 && panel()->StepCount && panel()->StepCount->text() != std::to_string(game().steps()))
      return Fail(after + ": the step counter shows " + panel()->StepCount->text());
    // Step-counter balls (colour 0 of a special level) show the moves left until the level ends.
    for (BottleController* b : panel()->bottleControllers)
      for (int i = 0; i < b->ballsAmount; ++i) {
        BallController* ball = b->balls[i];
        const bool badge = game().step_badges() && ball->colorIndex == 0;
        if (ball->stepLimit->active_self() != badge)
          return Fail(after + ": step badge of ball " + ball->name() + (badge ? " hidden" : " shown"));
        if (badge && !g.isWin && ball->stepCount->text() != std::to_string(game().moves_left()))
          return Fail(after + ": step badge of " + ball->name() + " shows " + ball->stepCount->text() +
                      ", moves left " + std::to_string(game().moves_left()));
      }
    return true;
  }

  bool Fail(const std::string& what, const std::string& value = "", const std::string& screen = "") {
    std::string taps;
    for (const auto& t : taps_) taps += t + ' ';
    std::string hist;
    for (const auto& h : history_) hist += h + ' ';
    ADD_FAILURE() << (c_ ? c_->name : "?") << ": " << what << "\nvalue:\n"
                  << (value.empty() ? puzzle::format_game(game()) : value) << "screen:\n"
                  << (screen.empty() && panel() ? ScreenText() : screen) << "history: " << hist
                  << "\ntaps: " << taps << "\nstarting board:\n"
                  << (c_ ? puzzle::format_board(c_->record.board) : "");
    return false;
  }

  const PlayCase* c_ = nullptr;
  bool lossDue_ = false;
  std::deque<puzzle::Move> plan_;
  puzzle::Board planBoard_;
  std::vector<std::string> history_;
  std::vector<std::string> taps_;
};

}  // namespace prismora::testing
