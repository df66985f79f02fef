// Names a player can be given without typing one: the default name of a new record and the
// suggestions of the profile popup. A suggestion is a first name and a family name, one space
// between ("Phoebe Rivers"), at most 24 characters, as the player server takes it.
#pragma once

#include <array>
#include <random>
#include <string>

namespace prismora {

// First names, in this order ("Stanley" stands twice, at positions 8 and 11).
extern const std::array<const char*, 53> kFirstNames;
// Family names the suggestions pair them with.
extern const std::array<const char*, 32> kFamilyNames;

// "First Family", both drawn uniformly.
std::string SuggestName(std::mt19937& rng);
// A suggestion from the game's own random source (seeded from the system once).
std::string SuggestName();
// Tests fix the random numbers behind SuggestName().
void SeedNameSuggestions(uint32_t seed);

}  // namespace prismora
