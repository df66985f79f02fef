/*
 * Builds random player names from two fixed word lists. The SuggestName overload without arguments
 * passes one shared generator to the other overload, which does the drawing, and
 * SeedNameSuggestions puts that same generator into a known state.
 */
#include "profile/player_names.h"

namespace prismora {

// The size in the type must match the list: missing entries would be null pointers, and
// SuggestName builds a std::string from whichever entry it draws.
const std::array<const char*, 53> kFirstNames = {
    "William", "Wesley",  "Warren",   "Vincent", "Tony",     "Tom",     "Terence", "Stanley", "Samuel",
    "Spark",   "Stanley", "Sammy",    "Rock",    "Richard",  "Randy",   "Quentin", "Patrick", "Peter",
    "Phoebe",  "Matthew", "Marcus",   "Leonard", "Lawrence", "Leo",     "Leopold", "Larry",   "Justin",
    "John",    "Johnny",  "Joseph",   "Keith",   "Jacob",    "Jeffery", "Jerry",   "Jim",     "Jack",
    "Jackson", "Henry",   "Howard",   "Harrison", "Hugo",    "Glendon", "George",  "Garfield", "Gabriel",
    "Franklin", "Francis", "Edward",  "Donald",  "David",    "Cosmo",   "Christian", "Carl"};

const std::array<const char*, 32> kFamilyNames = {
    "Amber", "Ashby",  "Blake",  "Brooks", "Carter", "Cole",   "Dale",   "Ellis",
    "Finch", "Fisher", "Ford",   "Frost",  "Gray",   "Green",  "Hale",   "Hayes",
    "Hill",  "Lane",   "Marsh",  "Moore",  "North",  "Parker", "Reed",   "Rivers",
    "Rose",  "Stone",  "Swift",  "Vale",   "Wells",  "West",   "Wilde",  "Wood"};

namespace {
std::mt19937& NameRng() {
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}
}  // namespace

std::string SuggestName(std::mt19937& rng) {
  // Both bounds are inclusive, hence size() - 1.
  std::uniform_int_distribution<size_t> first(0, kFirstNames.size() - 1), family(0, kFamilyNames.size() - 1);
  // The first name is drawn before the family name, in its own statement, so the same seed repeats
  // the same pair.
  std::string name = kFirstNames[first(rng)];
  return name + " " + kFamilyNames[family(rng)];
}

std::string SuggestName() { return SuggestName(NameRng()); }

void SeedNameSuggestions(uint32_t seed) { NameRng().seed(seed); }

}  // namespace prismora
