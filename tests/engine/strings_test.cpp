// The shared text helpers: blanks trimmed on both sides, empty pieces kept by Split.
#include <gtest/gtest.h>

#include "engine/strings.h"

using namespace eng;

TEST(Strings, TrimAndSplit) {
  const std::pair<const char*, const char*> trims[] = {
      {"  Coin \t", "Coin"}, {"\r\n50\r\n", "50"}, {"   ", ""}, {"", ""}, {"a b", "a b"},
  };
  for (const auto& [in, out] : trims) EXPECT_EQ(Trim(in), out) << '"' << in << '"';

  EXPECT_EQ(Split("Coin,100;Tube,1", ';'), (std::vector<std::string>{"Coin,100", "Tube,1"}));
  EXPECT_EQ(Split("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(Split("", '/'), (std::vector<std::string>{""}));
  EXPECT_EQ(Split("/GamePanel", '/'), (std::vector<std::string>{"", "GamePanel"}));
}
