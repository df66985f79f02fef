// Level codes: round trips, typos the check character catches, versions, levels outside the
// game's limits, garbage, and one pinned code that every later version must still read.

#include <gtest/gtest.h>

#include <random>

#include "core/puzzle/level_code.h"
#include "core/puzzle/solver.h"

using namespace prismora::puzzle;

namespace {

// A symbol's position in this string is its five-bit value, so 'A' is 10 and 'Z' is 31. I, L, O
// and U are absent.
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// A code from a version symbol and payload bits ("1011..."), padded, with its check symbol.
std::string craft(int version, const std::string& bits) {
  // The version fills a whole symbol of its own ahead of the payload, so it must lie in 0..31 to
  // index kAlphabet.
  std::vector<int> values{version};
  for (std::size_t i = 0; i < bits.size(); i += 5) {
    int v = 0;
    // Positions past the end of the bits count as 0, which pads the last group on the right: "101"
    // becomes 10100, value 20, symbol 'M'.
    for (std::size_t k = 0; k < 5; ++k) v = v * 2 + (i + k < bits.size() && bits[i + k] == '1');
    values.push_back(v);
  }
  // The check value covers the version as well as the payload, so it has to be computed after both
  // are in the list.
  values.push_back(code_check_value(values));
  std::string s;
  for (int v : values) s += kAlphabet[v];
  return group_code(s);
}

// Writes the value with its most significant bit first, so bits(4, 3) is "100". Bits above the
// width are dropped, so the width must be large enough for the value.
std::string bits(int value, int width) {
  std::string s;
  for (int b = width - 1; b >= 0; --b) s += ((value >> b) & 1) ? '1' : '0';
  return s;
}

// The fields run colours, height, tubes, while deal_code_level takes colours, tubes, height;
// mixing up the two orders still compiles.
CodeLevel two_colours() { return {2, 4, {{0, 1, 0, 1}, {1, 0, 1, 0}, {}, {}}}; }

}  // namespace

TEST(LevelCode, RoundTripsEveryShape) {
  CodeLevel largest{12, 8, {}};
  for (int t = 0; t < 15; ++t) largest.tubes.emplace_back();
  // Deals 12 * 8 = 96 balls round the 15 tubes in turn, so the first six tubes hold 7 and the
  // other nine hold 6. Each colour gets its 8 balls and no tube passes the height.
  for (int c = 0; c < 12; ++c)
    for (int k = 0; k < 8; ++k) largest.tubes[(c * 8 + k) % 15].push_back(c);
  const std::vector<std::pair<const char*, CodeLevel>> cases = {
      {"two colours", two_colours()},
      {"one colour, already sorted", {1, 4, {{0, 0, 0, 0}}}},
      {"an empty tube first, part-filled tubes", {3, 5, {{}, {0, 1, 2}, {2, 2, 1, 0, 0}, {1, 0, 2, 1, 1}, {0, 2}}}},
      {"a random deal of 7 colours", deal_code_level(7, 9, 4, 42)},
      {"height 8 (four bits a count)", deal_code_level(5, 7, 8, 7)},
      {"the largest level", largest},
  };
  for (const auto& [name, level] : cases) {
    SCOPED_TRACE(name);
    ASSERT_EQ(check_code_level(level), "");
    std::string error;
    auto code = encode_level_code(level, &error);
    ASSERT_TRUE(code) << error;
    EXPECT_EQ((*code)[0], '1') << "version 1 comes first";
    // With four symbols and then a dash, the dashes fall at indexes 4, 9, 14 and so on, and
    // nowhere else.
    for (std::size_t i = 0; i < code->size(); ++i)
      EXPECT_EQ((*code)[i] == '-', i % 5 == 4) << *code << " is grouped in fours";
    DecodedCode d = decode_level_code(*code);
    ASSERT_EQ(d.error, CodeError::None) << d.message;
    EXPECT_EQ(d.version, 1);
    EXPECT_EQ(*d.level, level);
    // As a player might type it: lower case, spaces for dashes, look-alike letters.
    std::string typed;
    // The leading version symbol '1' is typed as 'l' here, so the look-alike mapping has to take
    // place before the version is read.
    for (char c : *code) typed += c == '-' ? ' ' : c == '0' ? 'o' : c == '1' ? 'l' : static_cast<char>(std::tolower(c));
    EXPECT_EQ(*decode_level_code("  " + typed + "\n").level, level) << typed;
  }
  // Short enough to read out: a usual level is about 27 symbols, the largest 93.
  EXPECT_LE(normalise_code(*encode_level_code(deal_code_level(7, 9, 4, 1)))->size(), 30u);
  // The header takes 11 bits, 15 counts of 4 bits take 60 and 96 colours of 4 bits take 384. Those
  // 455 bits fill 91 symbols, and the version and check symbols make 93.
  EXPECT_EQ(normalise_code(*encode_level_code(largest))->size(), 93u);
}

TEST(LevelCode, PinnedCodeStaysReadable) {
  // Written by version 1; a later version that cannot read it breaks every shared code.
  const CodeLevel level{3, 4, {{0, 1, 2, 0}, {1, 2, 0, 1}, {2, 0, 1, 2}, {}, {}}};
  // After the version, the payload opens with 0011 0101 011 for 3 colours, 5 tubes and height 4,
  // then 100 for the first tube's four balls and two bits for each colour. Cut into fives, this
  // starts 00110 10101 11000, which gives "6NR". Changing a field's width or order changes this
  // text.
  EXPECT_EQ(*encode_level_code(level), "16NR-64C6-8C0N");
  EXPECT_EQ(*decode_level_code("16NR-64C6-8C0N").level, level);
}

TEST(LevelCode, CheckCatchesEveryMistypedSymbolAndSwap) {
  // Normalising removes the dashes, so each index below is a real symbol, the version and the
  // check symbol included.
  const std::string code = *normalise_code(*encode_level_code(deal_code_level(6, 8, 4, 3)));
  int substitutions = 0, swaps = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    for (char c : kAlphabet) {
      if (c == code[i]) continue;
      std::string typo = code;
      typo[i] = c;
      // Index 0 is the version symbol, and a wrong one must also report Typo rather than
      // UnknownVersion. The check therefore has to be verified before the version is judged.
      EXPECT_EQ(decode_level_code(typo).error, CodeError::Typo) << typo;
      ++substitutions;
    }
    // Swapping two equal neighbours leaves the code unchanged and it would still decode, so such
    // pairs are skipped.
    if (i + 1 < code.size() && code[i] != code[i + 1]) {
      std::string swapped = code;
      std::swap(swapped[i], swapped[i + 1]);
      EXPECT_EQ(decode_level_code(swapped).error, CodeError::Typo) << swapped;
      ++swaps;
    }
  }
  EXPECT_GT(substitutions, 0);
  EXPECT_GT(swaps, 0);
}

TEST(LevelCode, RefusesBadCodesWithAReason) {
  // A header: colours (4 bits), tubes (4), height - 1 (3).
  auto header = [](int colours, int tubes, int height) { return bits(colours, 4) + bits(tubes, 4) + bits(height - 1, 3); };
  // One colour, one full tube of 4: count 4 (3 bits) and four colour fields of 0 bits.
  const std::string one_tube = header(1, 1, 4) + bits(4, 3);
  // Shows that the shared payload is valid, so the cases built from it fail only for what they
  // change. It has 14 bits, which fill three symbols and leave one spare bit that must stay 0.
  ASSERT_EQ(decode_level_code(craft(1, one_tube)).error, CodeError::None);
  std::string long_text(kCodeMaxText + 1, '1');
  std::string many_symbols(kCodeMaxSymbols + 1, 'A');
  // The says field is a part of the expected message. Colours in messages count from 1, so a
  // stored 3 reads as "colour 4". In the "cut short" case 16 bits are padded to 20: the header,
  // first count and four one-bit colours use 18, and the 2 left cannot hold the second tube's
  // 3-bit count.
  const struct {
    const char* name;
    std::string text;
    CodeError error;
    const char* says;
  } cases[] = {
      {"nothing", "", CodeError::Empty, "Type or paste"},
      {"only dashes", " - -- ", CodeError::Empty, "Type or paste"},
      {"a sign", "13#1-SKK2", CodeError::BadCharacter, "\"#\" cannot be part of a code"},
      {"a U", "1U21", CodeError::BadCharacter, "\"U\""},
      {"a byte beyond ASCII", "1\xC3\xA9" "21", CodeError::BadCharacter, "A character cannot"},
      {"too much text", long_text, CodeError::TooLong, "too long"},
      {"too many symbols", many_symbols, CodeError::TooLong, "too long"},
      {"too short", "1A", CodeError::Malformed, "too short"},
      {"a typo", "16NR-64C6-8C1N", CodeError::Typo, "typo"},
      {"a later version", craft(2, one_tube), CodeError::UnknownVersion, "newer version of the game (code version 2)"},
      {"version 0", craft(0, one_tube), CodeError::UnknownVersion, "code version 0"},
      {"13 colours", craft(1, header(13, 15, 8)), CodeError::TooLarge, "too large: 13 colours"},
      {"no colours", craft(1, header(0, 1, 4)), CodeError::Malformed, "no colours"},
      {"no tubes", craft(1, header(1, 0, 4)), CodeError::Malformed, "no tubes"},
      {"tubes of 3", craft(1, header(1, 1, 3) + bits(3, 2)), CodeError::Malformed, "3 high"},
      {"cut short", craft(1, header(2, 2, 4) + bits(4, 3) + "01"), CodeError::Malformed, "cut short"},
      {"more balls than the tube holds", craft(1, header(1, 1, 5) + bits(6, 3)), CodeError::Malformed, "holds 6 balls"},
      {"a colour beyond the count", craft(1, header(3, 1, 4) + bits(1, 3) + bits(3, 2)), CodeError::Malformed, "colour 4 of 3"},
      {"a symbol too many", craft(1, one_tube + "00000"), CodeError::Malformed, "extra symbols"},
      {"spare bits set", craft(1, one_tube + "1"), CodeError::Malformed, "extra symbols"},
      {"colour counts wrong", craft(1, header(1, 2, 4) + bits(3, 3) + bits(0, 3)), CodeError::Malformed,
       "colour 1 has 3 balls, not 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedCode d = decode_level_code(c.text);
    EXPECT_EQ(d.error, c.error) << d.message;
    EXPECT_FALSE(d.level);
    EXPECT_NE(d.message.find(c.says), std::string::npos) << d.message;
  }
}

TEST(LevelCode, GarbageNeverDecodesToABadLevel) {
  // The fixed seed makes a failure repeatable with the same texts.
  std::mt19937 rng(5);
  int decoded = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const int n = 3 + static_cast<int>(rng() % 40);
    for (int k = 0; k < n; ++k) s += kAlphabet[rng() % 32];
    // Give a third of them a correct check so the reader goes past it.
    if (i % 3 == 0) {
      std::vector<int> values;
      for (char c : s) values.push_back(static_cast<int>(kAlphabet.find(c)));
      // The version is set to 1 in both the values and the text before the check is computed; if
      // they differed, the appended symbol would not match the text.
      values[0] = 1;
      s[0] = '1';
      s += kAlphabet[code_check_value(values)];
    }
    DecodedCode d = decode_level_code(s);
    if (d.error == CodeError::None) {
      ++decoded;
      EXPECT_EQ(check_code_level(*d.level), "");
      // Writing the decoded level again must give the same symbols, so a level has just one
      // accepted code. Accepting set spare bits or surplus symbols would break this.
      EXPECT_EQ(*normalise_code(*encode_level_code(*d.level)), *normalise_code(s)) << s;
    } else {
      EXPECT_FALSE(d.message.empty());
    }
  }
  // The number of decoded texts is only noted, not required to reach a minimum.
  SUCCEED() << decoded << " of the random texts were levels";
}

TEST(LevelCode, UnsolvableCodeDecodesAndTheSolverSaysSo) {
  // Both tubes full and mixed, no room anywhere: a valid code of a level nobody can win.
  const CodeLevel stuck{2, 4, {{0, 1, 0, 1}, {1, 0, 1, 0}}};
  DecodedCode d = decode_level_code(*encode_level_code(stuck));
  ASSERT_EQ(d.error, CodeError::None) << d.message;
  auto board = code_level_board(*d.level);
  ASSERT_TRUE(board);
  // Decoding checks the form of a level, not whether it can be won; that answer comes from the
  // solver alone.
  EXPECT_EQ(solve(*board).status, SolveStatus::Unsolvable);
  // With two empty tubes the same balls can be sorted.
  auto open = code_level_board(two_colours());
  ASSERT_TRUE(open);
  SolveResult r = solve(*open);
  EXPECT_EQ(r.status, SolveStatus::Solved);
  EXPECT_TRUE(replay(*open, r.moves));
}

TEST(LevelCode, WriterRefusesLevelsOutsideTheLimits) {
  // Several of these levels also have wrong ball counts, yet the message must name the broken
  // limit, so limits are checked before colour counts. The overfull tube, with 5 balls of a colour
  // that needs 4, likewise has to be reported as a tube fault.
  const struct {
    const char* name;
    CodeLevel level;
    const char* says;
  } cases[] = {
      {"16 tubes", {1, 4, std::vector<std::vector<int>>(16)}, "16 tubes, at most 15"},
      {"13 colours", {13, 4, {{0}}}, "13 colours, at most 12"},
      {"height 9", {1, 9, {{0}}}, "height 9 outside 4..8"},
      {"a colour short", {2, 4, {{0, 0, 0, 0}, {1, 1, 1}}}, "colour 2 has 3 balls, not 4"},
      {"an overfull tube", {1, 4, {{0, 0, 0, 0, 0}}}, "tube 1 holds 5 balls"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(encode_level_code(c.level, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // Building a board applies the same limits as the writer, so a level that cannot be encoded
    // gives no board either.
    EXPECT_FALSE(code_level_board(c.level));
  }
}

TEST(LevelCode, DealsAreFullTubesAndRepeatBySeed) {
  const CodeLevel a = deal_code_level(6, 8, 5, 99);
  EXPECT_EQ(a, deal_code_level(6, 8, 5, 99));
  EXPECT_NE(a, deal_code_level(6, 8, 5, 100));
  EXPECT_EQ(check_code_level(a), "");
  // Six colours at height 5 fill tubes 0 to 5 with five balls each, and the remaining two of the
  // eight tubes start empty.
  for (int t = 0; t < 8; ++t) EXPECT_EQ(a.tubes[t].size(), t < 6 ? 5u : 0u);
}
