// prismora-solve: reads one level record (the table JSON form: an object, or a one-element
// array) and says whether it can be won, in how few moves, and how.
//
//   prismora-solve [--json] [--fast] [--daily|--level] [--from MOVES] FILE
//   prismora-solve [--json] [--fast] [--from MOVES] --code CODE
//
// --code CODE solves a level code (docs/LEVEL_CODES.md) instead of a record file; a code that
// cannot be read (a typo, an unknown version, a malformed code) is reported as malformed.
// --from MOVES plays the moves ("3>5,1>2", 0-based tubes) on the level's start first and solves
// from there, as the level screen's hint does; on a special level the moves played count
// against its StepLimit. A move that is not allowed is reported and the tool exits 2.
//
// Exit codes: 0 solvable; 1 unsolvable (proven), including a special level that cannot be won
// within its StepLimit; 2 malformed record or bad arguments; 3 undecided (search limit reached).

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "core/puzzle/level_code.h"
#include "core/puzzle/level_record.h"
#include "core/puzzle/solver.h"

using namespace prismora::puzzle;

namespace {

constexpr int kExitSolvable = 0;
constexpr int kExitUnsolvable = 1;
constexpr int kExitMalformed = 2;
constexpr int kExitUndecided = 3;

int usage(const char* why) {
  if (why) std::cerr << "prismora-solve: " << why << '\n';
  std::cerr << "usage: prismora-solve [--json] [--fast] [--daily|--level] [--from MOVES] FILE\n"
               "       prismora-solve [--json] [--fast] [--from MOVES] --code CODE\n"
               "  --json   print {\"solvable\": true, \"moves\": [[from, to], ...]} only\n"
               "  --fast   find some solution quickly instead of the fewest moves\n"
               "  --from MOVES   solve from the position after these moves (\"3>5,1>2\")\n"
               "  --code CODE   solve a level code (\"1A3F-K9Q2-...\") instead of a FILE\n"
               "  --daily, --level   read the record as DailyLevelData / LevelData\n"
               "                     (default: guessed from its members)\n";
  return kExitMalformed;
}

void print_json(bool solvable, const std::vector<Move>& moves) {
  std::string out = "{\"solvable\": ";
  out += solvable ? "true" : "false";
  out += ", \"moves\": [";
  for (size_t i = 0; i < moves.size(); ++i) {
    if (i) out += ", ";
    out += "[" + std::to_string(moves[i].from) + ", " + std::to_string(moves[i].to) + "]";
  }
  out += "]}";
  std::cout << out << '\n';
}

std::string effort(const SearchStats& s) {
  char buf[200];
  std::snprintf(buf, sizeof buf,
                "%llu states expanded, %llu stored, %.3f s, %.1f MiB, lower bound %d",
                static_cast<unsigned long long>(s.expanded),
                static_cast<unsigned long long>(s.stored), s.seconds,
                double(s.peak_bytes) / (1024.0 * 1024.0), s.lower_bound);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false, fast = false;
  std::optional<RecordKind> kind;
  std::string file;
  std::optional<std::string> from, code;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--json") json = true;
    else if (a == "--fast") fast = true;
    else if (a == "--daily") kind = RecordKind::Daily;
    else if (a == "--level") kind = RecordKind::Level;
    else if (a == "--from") {
      if (i + 1 >= argc) return usage("--from needs a move list");
      from = argv[++i];
    }
    else if (a == "--code") {
      if (i + 1 >= argc) return usage("--code needs a code");
      code = argv[++i];
    }
    else if (a == "--help" || a == "-h") return usage(nullptr), kExitSolvable;
    else if (!a.empty() && a[0] == '-') return usage(("unknown option " + a).c_str());
    else if (file.empty()) file = a;
    else return usage("more than one FILE given");
  }
  if (code && !file.empty()) return usage("give either --code or a FILE, not both");
  if (code && kind) return usage("--daily and --level read record files, not codes");
  if (!code && file.empty()) return usage("no FILE given");

  std::string error;
  std::optional<LevelRecord> record;
  if (code) {
    DecodedCode decoded = decode_level_code(*code);
    std::optional<Board> b = decoded.level ? code_level_board(*decoded.level, &error) : std::nullopt;
    if (!b) {
      std::cerr << "malformed: code: " << (decoded.level ? error : decoded.message) << '\n';
      return kExitMalformed;
    }
    record.emplace();
    record->board = std::move(*b);
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "malformed: cannot read " << file << '\n';
      return kExitMalformed;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    record = parse_record_text(ss.str(), kind, &error);
    if (!record) {
      std::cerr << "malformed: " << file << ": " << error << '\n';
      return kExitMalformed;
    }
  }
  Board board = record->board;
  int step_limit = record->kind == RecordKind::Level ? record->step_limit : -1;
  if (from) {
    auto moves = parse_moves(*from, &error);
    if (!moves) {
      std::cerr << "malformed: --from: " << error << '\n';
      return kExitMalformed;
    }
    for (size_t i = 0; i < moves->size(); ++i) {
      if (board.move((*moves)[i]) == 0) {
        std::cerr << "malformed: --from: move " << (i + 1) << " (" << format_move((*moves)[i])
                  << ") is not allowed\n" << format_board(board);
        return kExitMalformed;
      }
    }
    if (step_limit >= 0) step_limit = std::max(0, step_limit - int(moves->size()));
  }

  SolveOptions opts;
  opts.mode = fast ? SolveMode::Fast : SolveMode::Exact;
  SolveResult res = solve(board, opts);
  std::string limit_note;
  if (res.status == SolveStatus::Solved && step_limit >= 0 &&
      static_cast<int>(res.moves.size()) > step_limit) {
    if (fast) {
      // The quick solution is too long; ask the exact question before calling it unsolvable.
      SolveResult within = solve_within(board, step_limit);
      within.stats.expanded += res.stats.expanded;
      res = within;
    } else {
      res.status = SolveStatus::NoSolutionWithinLimit;
      res.reason = "the fewest moves is " + std::to_string(res.moves.size()) +
                   ", more than the StepLimit " + std::to_string(step_limit);
    }
  }

  if (json) {
    print_json(res.status == SolveStatus::Solved, res.moves);
  }
  switch (res.status) {
    case SolveStatus::Solved: break;
    case SolveStatus::Unsolvable:
    case SolveStatus::NoSolutionWithinLimit:
      std::cerr << "unsolvable: " << res.reason << '\n';
      if (!json) std::cerr << "search: " << effort(res.stats) << '\n';
      return kExitUnsolvable;
    default:
      std::cerr << "undecided: " << res.reason << '\n';
      return kExitUndecided;
  }
  if (json) return kExitSolvable;

  if (code) std::cout << "code " << group_code(*normalise_code(*code));
  else std::cout << (record->kind == RecordKind::Level ? "level " : "daily level ") << record->id;
  std::cout << ": " << board.tube_count() << " tubes, height " << board.level_height()
            << (board.cover_kind() == CoverKind::Hidden    ? ", hidden balls"
                : board.cover_kind() == CoverKind::Mystery ? ", mystery balls"
                                                           : "")
            << '\n';
  if (from) std::cout << "from the position after " << *from << ":\n" << format_board(board);
  std::cout << "solvable: yes\n";
  std::cout << (res.optimal ? "fewest moves: " : "moves found (not necessarily fewest): ")
            << res.moves.size() << '\n';
  if (step_limit >= 0)
    std::cout << (from ? "moves left: " : "step limit: ") << step_limit << " (fits, " << (step_limit - int(res.moves.size()))
              << " to spare)\n";
  std::cout << "moves: " << format_moves(res.moves) << '\n';
  std::cout << "search: " << effort(res.stats) << '\n';
  return kExitSolvable;
}
