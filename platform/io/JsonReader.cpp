#include "platform/io/JsonReader.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>
#include <locale.h>

namespace tri {

namespace {

using json = nlohmann::json;

// A refusal: what went wrong and the byte it went wrong at.
struct Refusal {
    std::size_t at;
    std::string what;
    bool placed = true;  // false: the message names no place ("nested deeper ...")
};

// Bytes a string may hold as they are: printable ASCII but the quote and the
// backslash. Everything else takes the careful path (escapes, UTF-8, errors).
// And the bytes between tokens: space, tab, line feed, carriage return.
struct PlainTable {
    bool plain[256] = {};
    bool space[256] = {};
    constexpr PlainTable() {
        for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
        for (const unsigned char c : {' ', '\t', '\n', '\r'}) space[c] = true;
    }
};
constexpr PlainTable kPlain;

// The C locale, so a number's decimal point does not depend on the process's.
locale_t cLocale() {
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

class Reader {
public:
    Reader(std::string_view text, int depthLimit) : p_(text.data()), end_(text.data() + text.size()), begin_(text.data()), limit_(depthLimit) {}

    void document(json& out) {
        // A UTF-8 byte-order mark may open the text, and only it.
        if (end_ - p_ >= 1 && static_cast<unsigned char>(*p_) == 0xEF) {
            if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF)
                fail("an invalid byte-order mark");
            p_ += 3;
        }
        skipSpace();
        value(out);
        skipSpace();
        // A NUL byte ends the text, as the library reads it: a file padded
        // with zeros (as some file systems leave one after a crash) still reads.
        if (p_ != end_ && *p_ != '\0') fail("expected the end of the text after the value");
    }

private:
    [[noreturn]] void fail(std::string what) const { throw Refusal{static_cast<std::size_t>(p_ - begin_), std::move(what)}; }
    [[noreturn]] void failAt(const char* at, std::string what) const {
        throw Refusal{static_cast<std::size_t>(at - begin_), std::move(what)};
    }

    void skipSpace() {
        while (p_ != end_ && kPlain.space[static_cast<unsigned char>(*p_)]) ++p_;
    }

    void value(json& out) {
        if (p_ == end_) fail("expected a value, found the end of the text");
        switch (*p_) {
            case '{': return object(out);
            case '[': return array(out);
            case '"': {
                ++p_;
                out = json::value_t::string;
                string(out.get_ref<std::string&>());
                return;
            }
            case 't': return literal("true", out, json(true));
            case 'f': return literal("false", out, json(false));
            case 'n': return literal("null", out, json(nullptr));
            default:
                if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return number(out);
                fail(std::string("expected a value, found '") + printable(*p_) + "'");
        }
    }

    static std::string printable(char c) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) return std::string(1, c);
        static const char* hex = "0123456789ABCDEF";
        return std::string("\\x") + hex[u >> 4] + hex[u & 15];
    }

    void literal(std::string_view word, json& out, json v) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            fail("an invalid literal (expected " + std::string(word) + ")");
        p_ += word.size();
        out = std::move(v);
    }

    // Passes `c` when it is next.
    bool take(char c) {
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    // After an item of an array or object: true past a ',' (and the space after
    // it), false past the closing mark; anything else is refused.
    bool another(char close, const char* expected) {
        skipSpace();
        if (take(',')) {
            skipSpace();
            return true;
        }
        if (take(close)) return false;
        fail(expected);
    }

    void open() {
        if (++depth_ > limit_) throw Refusal{0, "nested deeper than " + std::to_string(limit_) + " levels", false};
    }

    void object(json& out) {
        open();
        ++p_;
        out = json::value_t::object;
        auto& members = out.get_ref<json::object_t&>();
        skipSpace();
        if (!take('}')) {
            do {
                if (!take('"')) fail("expected a key string");
                key_.clear();
                string(key_);
                skipSpace();
                if (!take(':')) fail("expected ':' after a key");
                skipSpace();
                // A repeated key keeps its place and takes the last value.
                value(members.try_emplace(key_).first->second);
            } while (another('}', "expected ',' or '}' in an object"));
        }
        --depth_;
    }

    void array(json& out) {
        open();
        ++p_;
        out = json::value_t::array;
        skipSpace();
        if (take(']')) {
            --depth_;
            return;
        }
        // The items gather on one stack shared by every open array, and the
        // array is made at its close at its size: one allocation, where
        // growing it item by item would take several (most arrays are
        // short: positions, component lists).
        const std::size_t first = items_.size();
        do {
            json item;
            value(item);
            items_.push_back(std::move(item));
        } while (another(']', "expected ',' or ']' in an array"));
        const auto from = items_.begin() + static_cast<std::ptrdiff_t>(first);
        out.get_ref<json::array_t&>().assign(std::make_move_iterator(from), std::make_move_iterator(items_.end()));
        items_.erase(from, items_.end());
        --depth_;
    }

    // After the opening quote; appends the text to `s` and passes the closing quote.
    void string(std::string& s) {
        const char* start = p_;
        for (;;) {
            const char* run = p_;
            while (p_ != end_ && kPlain.plain[static_cast<unsigned char>(*p_)]) ++p_;
            s.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) failAt(start - 1, "a string that does not end");
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return;
            }
            if (c == '\\') {
                escape(s);
            } else if (c < 0x20) {
                fail("a control character in a string (it must be escaped)");
            } else {
                utf8(s);
            }
        }
    }

    unsigned hex4() {
        if (end_ - p_ < 4) fail("expected four hex digits after \\u");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
            else failAt(p_ - 1, "expected four hex digits after \\u");
        }
        return v;
    }

    void escape(std::string& s) {
        const char* at = p_;
        ++p_;
        if (p_ == end_) failAt(at, "a string that does not end");
        const char c = *p_++;
        switch (c) {
            case '"': s += '"'; return;
            case '\\': s += '\\'; return;
            case '/': s += '/'; return;
            case 'b': s += '\b'; return;
            case 'f': s += '\f'; return;
            case 'n': s += '\n'; return;
            case 'r': s += '\r'; return;
            case 't': s += '\t'; return;
            case 'u': break;
            default: failAt(at, "an invalid escape in a string");
        }
        unsigned cp = hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) failAt(at, "a low surrogate \\u escape without a high one before it");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') failAt(at, "a high surrogate \\u escape without a low one after it");
            p_ += 2;
            const unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) failAt(at, "a high surrogate \\u escape without a low one after it");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // One UTF-8 sequence of two to four bytes, well formed (RFC 3629: no
    // overlong forms, no surrogates, nothing past U+10FFFF).
    void utf8(std::string& s) {
        const auto b0 = static_cast<unsigned char>(*p_);
        unsigned char lo = 0x80, hi = 0xBF;
        int more;
        if (b0 >= 0xC2 && b0 <= 0xDF) more = 1;
        else if (b0 == 0xE0) more = 2, lo = 0xA0;
        else if (b0 == 0xED) more = 2, hi = 0x9F;
        else if (b0 >= 0xE1 && b0 <= 0xEF) more = 2;
        else if (b0 == 0xF0) more = 3, lo = 0x90;
        else if (b0 >= 0xF1 && b0 <= 0xF3) more = 3;
        else if (b0 == 0xF4) more = 3, hi = 0x8F;
        else fail("a string that is not valid UTF-8");
        if (end_ - p_ <= more) fail("a string that is not valid UTF-8");
        for (int i = 1; i <= more; ++i) {
            const auto b = static_cast<unsigned char>(p_[i]);
            if (b < lo || b > hi) fail("a string that is not valid UTF-8");
            lo = 0x80, hi = 0xBF;
        }
        s.append(p_, static_cast<std::size_t>(more + 1));
        p_ += more + 1;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    void number(json& out) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !digit(*p_)) fail("expected a digit in a number");
        if (*p_ == '0') ++p_;  // no leading zeros: "01" is "0" and then a stray "1"
        else
            while (p_ != end_ && digit(*p_)) ++p_;
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (p_ == end_ || !digit(*p_)) fail("expected a digit after the decimal point");
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !digit(*p_)) fail("expected a digit in the exponent");
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        if (integral) {
            // Beyond 64 bits an integer is read as a double, as the library does.
            if (negative) {
                std::int64_t v;
                if (auto r = std::from_chars(start, p_, v); r.ec == std::errc() && r.ptr == p_) {
                    out = static_cast<json::number_integer_t>(v);
                    return;
                }
            } else {
                std::uint64_t v;
                if (auto r = std::from_chars(start, p_, v); r.ec == std::errc() && r.ptr == p_) {
                    out = static_cast<json::number_unsigned_t>(v);
                    return;
                }
            }
        }
        double d;
        if (auto r = std::from_chars(start, p_, d); r.ec != std::errc() || r.ptr != p_) {
            // Out of double's range either way: strtod tells an underflow
            // (a tiny number, read as 0 or a subnormal) from an overflow.
            const std::string token(start, p_);
            d = ::strtod_l(token.c_str(), nullptr, cLocale());
        }
        if (!std::isfinite(d)) failAt(start, "number overflow parsing '" + std::string(start, p_) + "'");
        out = static_cast<json::number_float_t>(d);
    }

    const char* p_;
    const char* end_;
    const char* begin_;
    int limit_;
    int depth_ = 0;
    std::string key_;
    std::vector<json> items_;  // the items of the open arrays, innermost last
};

std::string placeOf(std::string_view text, std::size_t at) {
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < at && i < text.size(); ++i)
        if (text[i] == '\n') ++line, lineStart = i + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
}

}  // namespace

bool readJson(std::string_view text, int depthLimit, nlohmann::json& out, std::string& error) {
    try {
        Reader(text, depthLimit).document(out);
        return true;
    } catch (const Refusal& r) {
        if (!r.placed) error = r.what;
        else if (r.what.rfind("number overflow", 0) == 0) error = r.what + " at " + placeOf(text, r.at);
        else error = "syntax error at " + placeOf(text, r.at) + ": " + r.what;
    }
    return false;
}

bool sameDocument(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
            if (ia.key() != ib.key() || !sameDocument(*ia, *ib)) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameDocument(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

}  // namespace tri
