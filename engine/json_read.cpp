// json_read.cpp - UTF-8 repair, nesting check and a parser that reports instead of throwing.
#include "engine/json_read.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace eng {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at text[i], or 0 with *skip = the bytes of the broken
// sequence to replace by one U+FFFD (the maximal valid prefix, at least one byte).
size_t SequenceAt(std::string_view text, size_t i, size_t* skip) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return 1;
    size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) need = 2;
    else if (c == 0xE0) need = 3, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC) need = 3;
    else if (c == 0xED) need = 3, hi = 0x9F;  // no surrogates
    else if (c >= 0xEE && c <= 0xEF) need = 3;
    else if (c == 0xF0) need = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) need = 4;
    else if (c == 0xF4) need = 4, hi = 0x8F;  // nothing above U+10FFFF
    if (need == 0) {
        *skip = 1;
        return 0;
    }
    size_t k = 1;
    for (; k < need && i + k < text.size(); ++k) {
        unsigned char b = static_cast<unsigned char>(text[i + k]);
        bool ok = k == 1 ? (b >= lo && b <= hi) : IsContinuation(b);
        if (!ok) break;
    }
    if (k == need) return need;
    *skip = k;
    return 0;
}

// Builds an ordered_json from parser events with a hash index of each open object's keys.
// nlohmann's own builder looks every key up in the object's member list, which makes an object
// of n members cost O(n^2) (80,000 members: tens of seconds); this one is O(n). Duplicate keys
// behave as in nlohmann's builder: the later value replaces the earlier one in its place.
class OrderedBuilder {
 public:
    using J = nlohmann::ordered_json;
    explicit OrderedBuilder(J* root) : root_(root) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(J::number_integer_t v) { return Put(v); }
    bool number_unsigned(J::number_unsigned_t v) { return Put(v); }
    bool number_float(J::number_float_t v, const J::string_t&) { return Put(v); }
    bool string(J::string_t& v) { return Put(std::move(v)); }
    bool binary(J::binary_t&) { return false; }
    bool start_object(std::size_t) {
        J* j = Place(J::object());
        stack_.push_back(j);
        keys_.emplace_back();
        return true;
    }
    bool key(J::string_t& k) {
        auto& members = stack_.back()->get_ref<J::object_t&>();
        auto [it, added] = keys_.back().try_emplace(k, members.size());
        if (added) members.emplace_back(k, nullptr);
        slot_ = &(members.begin() + static_cast<std::ptrdiff_t>(it->second))->second;
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        keys_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        stack_.push_back(Place(J::array()));
        keys_.emplace_back();
        return true;
    }
    bool end_array() { return end_object(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }
    const std::string& error() const { return error_; }

 private:
    template <class V>
    bool Put(V&& v) {
        Place(J(std::forward<V>(v)));
        return true;
    }
    // Stores v where the document is at (the root, the array's end, or the last key's value).
    J* Place(J&& v) {
        if (stack_.empty()) {
            *root_ = std::move(v);
            return root_;
        }
        J& top = *stack_.back();
        if (top.is_array()) {
            auto& items = top.get_ref<J::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }

    J* root_;
    std::vector<J*> stack_;
    std::vector<std::unordered_map<std::string, std::size_t>> keys_;
    J* slot_ = nullptr;
    std::string error_;
};

template <class Json>
std::optional<Json> ParseText(std::string_view text) {
    return Json::parse(text.begin(), text.end());
}

template <>
std::optional<nlohmann::ordered_json> ParseText<nlohmann::ordered_json>(std::string_view text) {
    nlohmann::ordered_json root;
    OrderedBuilder builder(&root);
    if (!nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &builder))
        throw std::runtime_error(builder.error().empty() ? "syntax error" : builder.error());
    return root;
}

template <class Json>
std::optional<Json> Parse(std::string_view text, std::string* error, const JsonReadOptions& options) {
    auto fail = [&](std::string what) -> std::optional<Json> {
        if (error) *error = std::move(what);
        return std::nullopt;
    };
    if (options.maxDepth > 0) {
        int depth = JsonNestingDepth(text);
        if (depth > options.maxDepth)
            return fail("nested " + std::to_string(depth) + " levels deep (at most " +
                        std::to_string(options.maxDepth) + ")");
    }
    std::string repaired;
    if (options.replaceInvalidUtf8) {
        bool changed = false;
        repaired = ReplaceInvalidUtf8(text, &changed);
        if (changed) text = repaired;
    }
    try {
        return ParseText<Json>(text);
    } catch (const nlohmann::json::exception& e) {
        // e.g. "[json.exception.out_of_range.406] number overflow parsing '1e400'"
        return fail(e.what());
    } catch (const std::runtime_error& e) {
        // The ordered builder's report: the same text as the parser's exception.
        return fail(e.what());
    } catch (const std::exception& e) {
        return fail(std::string("cannot be read: ") + e.what());
    }
}

}  // namespace

std::string ReplaceInvalidUtf8(std::string_view text, bool* changed) {
    std::string out;
    out.reserve(text.size());
    bool any = false;
    for (size_t i = 0; i < text.size();) {
        size_t skip = 0;
        size_t n = SequenceAt(text, i, &skip);
        if (n) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out.append(kReplacement);
            i += skip;
            any = true;
        }
    }
    if (changed) *changed = any;
    return out;
}

int JsonNestingDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return deepest;
}

std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error, const JsonReadOptions& options) {
    return Parse<nlohmann::json>(text, error, options);
}

std::optional<nlohmann::ordered_json> ParseOrderedJson(std::string_view text, std::string* error,
                                                       const JsonReadOptions& options) {
    return Parse<nlohmann::ordered_json>(text, error, options);
}

}  // namespace eng
