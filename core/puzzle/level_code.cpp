/*
 * Turns a level into a short code that can be typed, reads it back, and deals shuffled levels. A
 * code is a row of base 32 symbols: the version, the level packed as bits, then a check symbol
 * over all before it. encode_level_code validates, packs through BitWriter and adds the check;
 * decode_level_code tests characters, check and version before it reads level bits through
 * BitReader. Both sides take their field widths from count_bits and colour_bits, so the writing
 * and reading order must change together. check_code_level guards encoding, decoding and board
 * building alike.
 */
#include "core/puzzle/level_code.h"

#include <algorithm>
#include <array>
#include <bit>

namespace prismora::puzzle {

namespace {

// Crockford's base 32: digits and capitals without I, L, O and U.
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// Value of an upper-case symbol or look-alike; -1 outside the alphabet.
int symbol_value(char c) {
  // Folding case first lets the look-alike tests below deal with capitals only.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c == 'O') return 0;
  if (c == 'I' || c == 'L') return 1;
  const auto at = kAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

bool is_separator(char c) { return c == '-' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Multiplication by x in GF(32) = GF(2)[x] / (x^5 + x^2 + 1).
int times_x(int a) {
  a <<= 1;
  // Bit 5 set means the product left the field and is reduced: 16 shifts to 32, and 32 ^ 37 = 5.
  if (a & 32) a ^= 0b100101;
  return a & 31;
}

// Bits that hold 0..n.
int bits_for(int n) { return n <= 0 ? 0 : static_cast<int>(std::bit_width(static_cast<unsigned>(n))); }
// A tube holds 0 to height balls, so height 4 has five possible counts and needs 3 bits.
int count_bits(int height) { return bits_for(height); }
// Colours run from 0 to colours - 1: five colours take 3 bits. A single colour takes 0 bits, so
// its balls add nothing to the code beyond the tube counts.
int colour_bits(int colours) { return bits_for(colours - 1); }

class BitWriter {
 public:
  void put(int value, int bits) {
    // Highest bit first, the order BitReader::get rebuilds. Bits of value above `bits` are dropped
    // silently, so ranges must be checked before writing.
    for (int b = bits - 1; b >= 0; --b) bits_.push_back(((value >> b) & 1) != 0);
  }
  // 5-bit symbol values, the last one padded with zero bits.
  std::vector<int> symbols() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < bits_.size(); i += 5) {
      int v = 0;
      // Eleven bits, for example, make three symbols, the last ending in 4 zero bits.
      for (std::size_t k = 0; k < 5; ++k) v = (v << 1) | (i + k < bits_.size() && bits_[i + k] ? 1 : 0);
      out.push_back(v);
    }
    return out;
  }

 private:
  std::vector<bool> bits_;
};

class BitReader {
 public:
  BitReader(const std::vector<int>& symbols, std::size_t first, std::size_t end)
      : symbols_(symbols), first_(first), total_((end - first) * 5) {}
  // nullopt once the bits run out.
  std::optional<int> get(int bits) {
    // Tested before any bit is read, so a failed get leaves the position alone. Asking for 0 bits
    // succeeds with 0 even at the end, which one-colour levels depend on.
    if (pos_ + static_cast<std::size_t>(bits) > total_) return std::nullopt;
    int v = 0;
    for (int b = 0; b < bits; ++b, ++pos_) {
      const int sym = symbols_[first_ + pos_ / 5];
      // Position 7 is in the second symbol (7 / 5 = 1), at shift 4 - 2 = 2 from its low end.
      v = (v << 1) | ((sym >> (4 - pos_ % 5)) & 1);
    }
    return v;
  }
  std::size_t left() const { return total_ - pos_; }
  // The bits not read yet are all zero.
  bool rest_zero() {
    while (pos_ < total_)
      if (*get(1) != 0) return false;
    return true;
  }

 private:
  // Held by reference: the symbol vector must outlive the reader and stay unchanged while it
  // reads.
  const std::vector<int>& symbols_;
  std::size_t first_, total_, pos_ = 0;
};

DecodedCode fail(CodeError e, std::string message) {
  DecodedCode d;
  d.error = e;
  d.message = std::move(message);
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 1. CodeLevel
// ---------------------------------------------------------------------------------------------

int CodeLevel::ball_count() const {
  int n = 0;
  for (const auto& t : tubes) n += static_cast<int>(t.size());
  return n;
}

// Returns empty text for a valid level, otherwise the first problem found, with tubes and colours
// numbered from 1. The order matters: the colour count is bounded before `counts` is used, and
// each ball's colour is tested before it serves as an index.
std::string check_code_level(const CodeLevel& level) {
  if (level.colours < 1) return "no colours";
  if (level.colours > kCodeMaxColours)
    return std::to_string(level.colours) + " colours, at most " + std::to_string(kCodeMaxColours);
  if (level.height < kCodeMinHeight || level.height > kCodeMaxHeight)
    return "tube height " + std::to_string(level.height) + " outside " + std::to_string(kCodeMinHeight) + ".." +
           std::to_string(kCodeMaxHeight);
  if (level.tubes.empty()) return "no tubes";
  if (level.tube_count() > kCodeMaxTubes)
    return std::to_string(level.tube_count()) + " tubes, at most " + std::to_string(kCodeMaxTubes);
  std::array<int, kCodeMaxColours> counts{};
  for (int t = 0; t < level.tube_count(); ++t) {
    const auto& tube = level.tubes[t];
    if (static_cast<int>(tube.size()) > level.height)
      return "tube " + std::to_string(t + 1) + " holds " + std::to_string(tube.size()) + " balls, more than its height " +
             std::to_string(level.height);
    for (int c : tube) {
      if (c < 0 || c >= level.colours)
        return "tube " + std::to_string(t + 1) + " has colour " + std::to_string(c + 1) + " of " +
               std::to_string(level.colours);
      ++counts[c];
    }
  }
  for (int c = 0; c < level.colours; ++c)
    if (counts[c] != level.height)
      return "colour " + std::to_string(c + 1) + " has " + std::to_string(counts[c]) + " balls, not " +
             std::to_string(level.height);
  return {};
}

// ---------------------------------------------------------------------------------------------
// 2. Writing, reading
// ---------------------------------------------------------------------------------------------

int code_check_value(const std::vector<int>& values) {
  // c = sum v_i x^(n + 1 - i): every single substitution and every swap of two neighbours
  // (the check symbol included) changes it.
  int c = 0;
  // For the values 3 and 16: times_x(3) = 6, then 6 ^ 16 = 22 and times_x(22) = 9, so the check is
  // 9.
  for (int v : values) c = times_x(c ^ (v & 31));
  return c;
}

std::string group_code(std::string_view symbols) {
  std::string out;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    // The dash goes in before a symbol, never after one, so a code whose length is an exact
    // multiple of the group has no trailing dash.
    if (i && i % kCodeGroup == 0) out += '-';
    out += symbols[i];
  }
  return out;
}

std::optional<std::string> encode_level_code(const CodeLevel& level, std::string* error) {
  if (std::string why = check_code_level(level); !why.empty()) {
    if (error) *error = why;
    return std::nullopt;
  }
  BitWriter w;
  w.put(level.colours, 4);
  w.put(level.tube_count(), 4);
  // Stored less one so that 3 bits cover heights 1 to 8; the decoder adds it back.
  w.put(level.height - 1, 3);
  const int nb = count_bits(level.height), cb = colour_bits(level.colours);
  for (const auto& tube : level.tubes) {
    w.put(static_cast<int>(tube.size()), nb);
    for (int c : tube) w.put(c, cb);
  }
  std::vector<int> values{kCodeVersion};
  // Two colours in three tubes of height 4 take 11 header bits, 3 x 3 count bits and 8 x 1 colour
  // bits. These 28 bits fill 6 symbols, or 8 with version and check.
  for (int v : w.symbols()) values.push_back(v);
  values.push_back(code_check_value(values));
  std::string symbols;
  for (int v : values) symbols += kAlphabet[v];
  return group_code(symbols);
}

// Gives one spelling for codes that differ only in case, separators or look-alikes, without
// dashes. The check symbol is not tested, so a result does not mean the code decodes.
std::optional<std::string> normalise_code(std::string_view text) {
  if (text.size() > kCodeMaxText) return std::nullopt;
  std::string out;
  for (char c : text) {
    if (is_separator(c)) continue;
    const int v = symbol_value(c);
    if (v < 0) return std::nullopt;
    out += kAlphabet[v];
  }
  return out;
}

DecodedCode decode_level_code(std::string_view text) {
  if (text.size() > kCodeMaxText) return fail(CodeError::TooLong, "That code is too long for any level");
  std::vector<int> values;
  for (char c : text) {
    if (is_separator(c)) continue;
    const int v = symbol_value(c);
    if (v < 0) {
      const unsigned char u = static_cast<unsigned char>(c);
      std::string shown = u > 32 && u < 127 ? "\"" + std::string(1, c) + "\"" : "A character";
      // U is a letter yet outside the alphabet, so it is named explicitly, as a capital in either
      // case.
      if (c == 'U' || c == 'u') shown = "\"U\"";
      return fail(CodeError::BadCharacter, shown + " cannot be part of a code: codes use letters and digits");
    }
    values.push_back(v);
    // Separators do not count towards this limit, only towards the text length tested at the top.
    if (values.size() > kCodeMaxSymbols) return fail(CodeError::TooLong, "That code is too long for any level");
  }
  if (values.empty()) return fail(CodeError::Empty, "Type or paste a level code");
  // The version, at least one symbol of level and the check.
  if (values.size() < 3) return fail(CodeError::Malformed, "That code is too short");
  const int check = values.back();
  values.pop_back();
  // Tested before the version, so a mistyped version symbol is reported as a typo and not as a
  // code from a newer game.
  if (code_check_value(values) != check)
    return fail(CodeError::Typo, "That code has a typo: check it letter by letter");
  const int version = values[0];
  if (version != kCodeVersion) {
    DecodedCode d = fail(CodeError::UnknownVersion, "That code needs a newer version of the game (code version " +
                                                        std::to_string(version) + ")");
    d.version = version;
    return d;
  }

  auto malformed = [version](const std::string& why) {
    DecodedCode d = fail(CodeError::Malformed, "That is not a level code: " + why);
    d.version = version;
    return d;
  };
  // Starts after the version symbol; the check symbol was already popped, so the end is the end of
  // the level bits.
  BitReader r(values, 1, values.size());
  const auto colours = r.get(4), tubes = r.get(4), height_bits = r.get(3);
  if (!colours || !tubes || !height_bits) return malformed("it is cut short");
  CodeLevel level;
  level.colours = *colours;
  level.height = *height_bits + 1;
  if (level.colours > kCodeMaxColours) {
    DecodedCode d = fail(CodeError::TooLarge, "That level is too large: " + std::to_string(level.colours) +
                                                  " colours, the game has " + std::to_string(kCodeMaxColours));
    d.version = version;
    return d;
  }
  if (level.colours == 0) return malformed("it has no colours");
  if (*tubes == 0) return malformed("it has no tubes");
  if (level.height < kCodeMinHeight)
    return malformed("its tubes are " + std::to_string(level.height) + " high, less than " +
                     std::to_string(kCodeMinHeight));
  const int nb = count_bits(level.height), cb = colour_bits(level.colours);
  level.tubes.resize(*tubes);
  for (int t = 0; t < *tubes; ++t) {
    const auto n = r.get(nb);
    if (!n) return malformed("it is cut short");
    // The field can hold more than the rules allow: at height 4 its 3 bits read up to 7. The
    // colour test below exists for the same reason.
    if (*n > level.height)
      return malformed("tube " + std::to_string(t + 1) + " holds " + std::to_string(*n) + " balls, more than " +
                       std::to_string(level.height));
    for (int k = 0; k < *n; ++k) {
      const auto c = r.get(cb);
      if (!c) return malformed("it is cut short");
      if (*c >= level.colours)
        return malformed("tube " + std::to_string(t + 1) + " has colour " + std::to_string(*c + 1) + " of " +
                         std::to_string(level.colours));
      level.tubes[t].push_back(*c);
    }
  }
  // The written form is canonical: the last symbol's spare bits are zero and nothing follows.
  if (r.left() >= 5 || !r.rest_zero()) return malformed("it has extra symbols at the end");
  // The reads above prove each value is in range, but not that every colour has exactly `height`
  // balls.
  if (std::string why = check_code_level(level); !why.empty()) return malformed(why);
  DecodedCode d;
  d.version = version;
  d.level = std::move(level);
  return d;
}

// ---------------------------------------------------------------------------------------------
// 3. Helpers
// ---------------------------------------------------------------------------------------------

std::optional<Board> code_level_board(const CodeLevel& level, std::string* error) {
  if (std::string why = check_code_level(level); !why.empty()) {
    if (error) *error = why;
    return std::nullopt;
  }
  return Board::make(level.height, CoverKind::None, level.tubes,
                     std::vector<int>(level.tubes.size(), level.height), error);
}

CodeLevel deal_code_level(int colours, int tubes, int height, std::uint64_t seed) {
  CodeLevel level;
  level.colours = std::max(colours, 0);
  level.height = std::max(height, 0);
  level.tubes.resize(std::max(tubes, 0));
  std::vector<int> balls;
  for (int c = 0; c < level.colours; ++c) balls.insert(balls.end(), level.height, c);
  // splitmix64: the same sequence on every machine and standard library.
  auto next = [&seed] {
    // The lambda advances the function's own copy of the seed, so equal arguments give an equal
    // deal.
    std::uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  // Fisher-Yates from the back: each step swaps the last open place with one at or before it, then
  // closes it.
  for (std::size_t i = balls.size(); i > 1; --i) std::swap(balls[i - 1], balls[next() % i]);
  std::size_t at = 0;
  // Tubes are filled whole in order: 3 colours at height 4 in 5 tubes fill the first three and
  // leave two empty. With too few tubes the surplus balls are left out, and check_code_level then
  // rejects the level.
  for (auto& tube : level.tubes)
    for (int k = 0; k < level.height && at < balls.size(); ++k) tube.push_back(balls[at++]);
  return level;
}

}  // namespace prismora::puzzle
