// json_read.h - reading JSON from outside (files, the store, servers) without surprises.
//
//   ReplaceInvalidUtf8(text)    every byte sequence that is not UTF-8 becomes U+FFFD (the same
//                               replacement the writers use), so one bad byte spoils one text
//                               and not the whole document.
//   ParseJson(text, &error)     parses without throwing: nullopt and a one-line *error on any
//                               reader fault (syntax, a number too large for a double, nesting
//                               deeper than maxDepth, invalid UTF-8 unless replaced).
//   ReadInteger(v, &out)        a JSON number that is a whole value inside T's range (3 and 3.0
//                               alike); "" on success, otherwise what is wrong. Never casts a
//                               value that does not fit.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace eng {

std::string ReplaceInvalidUtf8(std::string_view text, bool* changed = nullptr);

struct JsonReadOptions {
    bool replaceInvalidUtf8 = true;
    int maxDepth = 64;  // arrays and objects inside each other
};

// The deepest nesting of arrays and objects in the text (strings are skipped).
int JsonNestingDepth(std::string_view text);

std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error,
                                        const JsonReadOptions& options = {});
std::optional<nlohmann::ordered_json> ParseOrderedJson(std::string_view text, std::string* error,
                                                       const JsonReadOptions& options = {});

template <class T, class Json>
std::string ReadInteger(const Json& v, T* out) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    constexpr T lo = std::numeric_limits<T>::min();
    constexpr T hi = std::numeric_limits<T>::max();
    if (v.is_number_unsigned()) {
        uint64_t u = v.template get<uint64_t>();
        if (u > static_cast<uint64_t>(hi)) return "integer out of range";
        *out = static_cast<T>(u);
        return {};
    }
    if (v.is_number_integer()) {
        int64_t s = v.template get<int64_t>();
        if constexpr (std::is_signed_v<T>) {
            if (s < static_cast<int64_t>(lo) || s > static_cast<int64_t>(hi)) return "integer out of range";
        } else {
            if (s < 0 || static_cast<uint64_t>(s) > static_cast<uint64_t>(hi)) return "integer out of range";
        }
        *out = static_cast<T>(s);
        return {};
    }
    if (v.is_number_float()) {
        double d = v.template get<double>();
        if (!std::isfinite(d) || d != std::trunc(d)) return "expected an integer";
        // Compared as doubles before any cast: a value outside T never reaches static_cast.
        // The upper bound is exclusive and exact: 2^31 for int32, 2^64 for uint64.
        const double upper = std::is_signed_v<T> ? -static_cast<double>(lo) : static_cast<double>(hi) + 1.0;
        if (d < static_cast<double>(lo) || d >= upper) return "integer out of range";
        *out = static_cast<T>(d);
        return {};
    }
    return std::string("expected an integer, found ") + v.type_name();
}

}  // namespace eng
