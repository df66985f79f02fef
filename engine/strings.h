// Small text helpers shared by the engine, the game and the tools.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng {

// The text without leading and trailing blanks (spaces, tabs, CR, LF); a view into s.
std::string_view Trim(std::string_view s);
// The pieces between the separators: "a,b,,c" -> {"a", "b", "", "c"}; "" -> {""}.
std::vector<std::string> Split(std::string_view s, char sep);

}  // namespace eng
