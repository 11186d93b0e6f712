// Reads scenario text into commands. One command per line; `#` starts a
// comment outside quotes. Errors name the file, the line and what is wrong.
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "app/scenario/Scenario.h"
#include "platform/input/Input.h"
#include "platform/io/FileRead.h"

namespace tri::scenario {

namespace {

enum class TokKind { Word, String, Number, Op };

struct Token {
    TokKind kind;
    std::string text;    // word, unquoted string, number literal, operator
    size_t column = 0;   // offset in the line
    bool integral = false;  // number literal without '.' or exponent
    bool tooLarge = false;  // integral, but beyond long long
    double number = 0;
    long long whole = 0;    // the exact value of an integral literal
};

// Thrown inside the parser for the current line; becomes a ParseError.
struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool isOpChar(char c) { return c == '=' || c == '!' || c == '<' || c == '>'; }

// A number literal: its value as a double and, for a whole number, exactly.
// A literal beyond double's range is no number at all.
bool parseNumber(Token& t) {
    const std::string& s = t.text;
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, t.number);
    if (ec != std::errc() || p != e || !std::isfinite(t.number)) return false;
    t.integral = s.find_first_of(".eE") == std::string::npos;
    if (t.integral) {
        auto [wp, wec] = std::from_chars(b, e, t.whole);
        t.tooLarge = wec != std::errc() || wp != e;
    }
    return true;
}

// Where the line stops being UTF-8 text, or npos. Object names, keys and
// texts in the game are UTF-8; a line that is not cannot name any of them.
size_t badUtf8At(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte says how many continuation bytes follow; the shortest
        // form only, no surrogates, nothing past U+10FFFF.
        size_t n = 0;
        unsigned cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) {
            n = 1, cp = c & 0x1Fu, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0Fu, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07u, min = 0x10000;
        } else {
            return i;
        }
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return i;
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += n + 1;
    }
    return std::string::npos;
}

// Splits a line into tokens; `codeEnd` is where a comment begins (or the length).
std::vector<Token> tokenize(const std::string& line, size_t& codeEnd) {
    std::vector<Token> out;
    if (const size_t bad = badUtf8At(line); bad != std::string::npos)
        throw LineError("the line is not UTF-8 text (byte " + std::to_string(bad + 1) + " of the line); save the file as UTF-8");
    size_t i = 0;
    codeEnd = line.size();
    while (i < line.size()) {
        const char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#') {
            codeEnd = i;
            break;
        } else if (c == '"') {
            Token t{TokKind::String, "", i};
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    const char n = line[i + 1];
                    t.text += n == 'n' ? '\n' : n == 't' ? '\t' : n;
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    t.text += line[i++];
                }
            }
            if (!closed) throw LineError("a text in quotes is not closed");
            out.push_back(std::move(t));
        } else if (isOpChar(c)) {
            Token t{TokKind::Op, std::string(1, c), i};
            if (i + 1 < line.size() && line[i + 1] == '=') t.text += '=';
            i += t.text.size();
            if (t.text == "!") throw LineError("'!' on its own is not an operator (did you mean '!='?)");
            out.push_back(std::move(t));
        } else {
            Token t{TokKind::Word, "", i};
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '"' &&
                   line[i] != '#' && !isOpChar(line[i]))
                t.text += line[i++];
            if (parseNumber(t)) t.kind = TokKind::Number;
            out.push_back(std::move(t));
        }
    }
    return out;
}

std::string describe(const Token& t) {
    switch (t.kind) {
        case TokKind::String: return "\"" + t.text + "\"";
        default: return "'" + t.text + "'";
    }
}

// The tokens of one line, read left to right.
class LineReader {
public:
    LineReader(const std::string& line, std::vector<Token> toks, size_t begin, size_t end)
        : line_(line), toks_(std::move(toks)), pos_(begin), end_(end) {}

    bool atEnd() const { return pos_ >= end_; }
    const Token* peek() const { return atEnd() ? nullptr : &toks_[pos_]; }
    bool peekWord(std::string_view w) const {
        const Token* t = peek();
        return t && t->kind == TokKind::Word && t->text == w;
    }
    bool acceptWord(std::string_view w) {
        if (!peekWord(w)) return false;
        ++pos_;
        return true;
    }
    void expectWord(std::string_view w, std::string_view after) {
        if (!acceptWord(w)) throw LineError(std::string("expected '") + std::string(w) + "' after " + std::string(after) + found());
    }
    std::string found() const {
        const Token* t = peek();
        return t ? ", found " + describe(*t) : ", found the end of the line";
    }
    // A word from a fixed set.
    std::string oneOf(std::initializer_list<std::string_view> words, std::string_view what) {
        const Token* t = peek();
        if (t && t->kind == TokKind::Word)
            for (auto w : words)
                if (t->text == w) {
                    ++pos_;
                    return t->text;
                }
        std::string list;
        for (auto w : words) list += (list.empty() ? "" : ", ") + std::string(w);
        throw LineError("expected " + std::string(what) + " (" + list + ")" + found());
    }
    // An object path, file, key or name: quoted text or a bare word.
    std::string text(std::string_view what) {
        const Token* t = peek();
        if (!t || (t->kind != TokKind::String && t->kind != TokKind::Word && t->kind != TokKind::Number))
            throw LineError("expected " + std::string(what) + found());
        ++pos_;
        if (t->text.empty()) throw LineError(std::string(what) + " is empty");
        return t->text;
    }
    double number(std::string_view what) {
        const Token* t = peek();
        if (!t || t->kind != TokKind::Number) throw LineError("expected " + std::string(what) + " (a number)" + found());
        ++pos_;
        return t->number;
    }
    long long integer(std::string_view what) {
        const Token* t = peek();
        if (!t || t->kind != TokKind::Number || !t->integral)
            throw LineError("expected " + std::string(what) + " (a whole number)" + found());
        if (t->tooLarge) throw LineError(tooLarge(*t));
        ++pos_;
        return t->whole;
    }
    // A whole number within [lo, hi]; `range` says so in the error.
    long long integer(std::string_view what, long long lo, long long hi, std::string_view range) {
        const Token* t = peek();
        if (t && t->kind == TokKind::Number && t->integral && (t->tooLarge || t->whole < lo || t->whole > hi))
            throw LineError(std::string(range) + ", not " + t->text);
        return integer(what);
    }
    static std::string tooLarge(const Token& t) {
        return "the number " + t.text + " is too large (whole numbers run from -9223372036854775808 to 9223372036854775807)";
    }
    // "Type.name": a component type and a member.
    std::pair<std::string, std::string> dotted(std::string_view what) {
        std::string s = text(what);
        const auto dot = s.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == s.size())
            throw LineError("expected " + std::string(what) + " written Type.name, found '" + s + "'");
        return {s.substr(0, dot), s.substr(dot + 1)};
    }
    void expectOp(std::string_view op) {
        const Token* t = peek();
        if (!t || t->kind != TokKind::Op || t->text != op) throw LineError("expected '" + std::string(op) + "'" + found());
        ++pos_;
    }
    // A value: a number, "text", true, false, null, several numbers (a vector)
    // or a JSON list or object. Stops at `within` or the end.
    json value() {
        const Token* t = peek();
        if (!t) throw LineError("expected a value after the operator");
        if (t->kind == TokKind::Word && (t->text[0] == '[' || t->text[0] == '{')) {
            const std::string raw = line_.substr(t->column);
            try {
                json j = json::parse(raw, nullptr, true, true);
                pos_ = end_;
                return j;
            } catch (const std::exception& e) {
                // Syntax errors and numbers beyond double's range alike.
                throw LineError("the value is not valid JSON: " + std::string(e.what()));
            }
        }
        if (t->kind == TokKind::String) {
            ++pos_;
            return t->text;
        }
        if (t->kind == TokKind::Word) {
            ++pos_;
            if (t->text == "true") return true;
            if (t->text == "false") return false;
            if (t->text == "null" || t->text == "none") return nullptr;
            throw LineError("expected a value (a number, \"text\" in quotes, true or false), found '" + t->text + "'");
        }
        if (t->kind != TokKind::Number) throw LineError("expected a value, found " + describe(*t));
        std::vector<const Token*> nums;
        while (!atEnd() && peek()->kind == TokKind::Number) nums.push_back(&toks_[pos_++]);
        auto one = [](const Token* n) {
            if (n->tooLarge) throw LineError(tooLarge(*n));
            return n->integral ? json(n->whole) : json(n->number);
        };
        if (nums.size() == 1) return one(nums[0]);
        json a = json::array();
        for (auto* n : nums) a.push_back(one(n));
        return a;
    }
    void end() {
        if (!atEnd()) throw LineError("unexpected " + describe(*peek()) + " at the end of the line");
    }
    size_t pos() const { return pos_; }
    // Index of the last word `w` at or after the current position, or npos.
    size_t lastWord(std::string_view w) const {
        for (size_t i = end_; i > pos_; --i)
            if (toks_[i - 1].kind == TokKind::Word && toks_[i - 1].text == w) return i - 1;
        return std::string::npos;
    }
    LineReader sub(size_t begin, size_t end) const { return LineReader(line_, toks_, begin, end); }
    void skipTo(size_t p) { pos_ = p; }
    bool peekOp() const { return peek() && peek()->kind == TokKind::Op; }

private:
    std::string line_;
    std::vector<Token> toks_;
    size_t pos_;
    size_t end_;
};

enum class ValueType { Bool, Number, String, Vec3, Vec4, Any };

ValueType typeOf(ProbeKind k) {
    switch (k) {
        case ProbeKind::Active: case ProbeKind::Enabled: case ProbeKind::Visible: case ProbeKind::Interactable:
        case ProbeKind::SoundPaused: case ProbeKind::Flag: case ProbeKind::Logged: case ProbeKind::Service: case ProbeKind::Invoking:
            return ValueType::Bool;
        case ProbeKind::Text: case ProbeKind::SceneName: case ProbeKind::Clip:
            return ValueType::String;
        case ProbeKind::Fill: case ProbeKind::Value: case ProbeKind::Pref: case ProbeKind::TimeScale:
        case ProbeKind::SceneIndex: case ProbeKind::CountTag: case ProbeKind::CountName: case ProbeKind::Stops:
        case ProbeKind::Running:
            return ValueType::Number;
        case ProbeKind::Position: return ValueType::Vec3;
        case ProbeKind::Colour: return ValueType::Vec4;
        case ProbeKind::Field: case ProbeKind::Global: return ValueType::Any;
    }
    return ValueType::Any;
}

Probe parseProbe(LineReader& r) {
    Probe p;
    const size_t start = r.pos();
    const Token* t = r.peek();
    if (!t || t->kind != TokKind::Word) throw LineError("expected what to check (active, text, field, global, pref, ...)" + r.found());
    const std::string w = t->text;
    r.skipTo(start + 1);
    if (w == "active") { p.kind = ProbeKind::Active; p.path = r.text("an object path"); }
    else if (w == "enabled") {
        p.kind = ProbeKind::Enabled;
        p.path = r.text("an object path");
        if (!r.atEnd() && !r.peekOp() && !r.peekWord("within") && !r.peekWord("limit")) p.component = r.text("a component type");
    }
    else if (w == "visible") { p.kind = ProbeKind::Visible; p.path = r.text("an object path"); }
    else if (w == "interactable") { p.kind = ProbeKind::Interactable; p.path = r.text("an object path"); }
    else if (w == "text") { p.kind = ProbeKind::Text; p.path = r.text("an object path"); }
    else if (w == "fill") { p.kind = ProbeKind::Fill; p.path = r.text("an object path"); }
    else if (w == "value") { p.kind = ProbeKind::Value; p.path = r.text("an object path"); }
    else if (w == "colour" || w == "color") { p.kind = ProbeKind::Colour; p.path = r.text("an object path"); }
    else if (w == "field") {
        p.kind = ProbeKind::Field;
        p.path = r.text("an object path");
        std::tie(p.component, p.name) = r.dotted("a field");
    }
    else if (w == "global") {
        p.kind = ProbeKind::Global;
        const auto [cls, member] = r.dotted("a global");
        p.path = cls + "." + member;
    }
    else if (w == "pref") { p.kind = ProbeKind::Pref; p.path = r.text("a preference key"); }
    else if (w == "timescale") { p.kind = ProbeKind::TimeScale; }
    else if (w == "sound") { r.expectWord("paused", "'sound'"); p.kind = ProbeKind::SoundPaused; }
    else if (w == "scene") {
        p.kind = r.oneOf({"index", "name"}, "what of the scene") == "index" ? ProbeKind::SceneIndex : ProbeKind::SceneName;
    }
    else if (w == "clip") { p.kind = ProbeKind::Clip; p.path = r.text("an object path"); }
    else if (w == "flag") { p.kind = ProbeKind::Flag; p.path = r.text("an object path"); p.name = r.text("an animator flag name"); }
    else if (w == "position") { p.kind = ProbeKind::Position; p.path = r.text("an object path"); }
    else if (w == "count") {
        p.kind = r.oneOf({"tag", "name"}, "what to count by") == "tag" ? ProbeKind::CountTag : ProbeKind::CountName;
        p.path = r.text(p.kind == ProbeKind::CountTag ? "a tag" : "an object name");
    }
    else if (w == "log") { p.kind = ProbeKind::Logged; p.path = r.text("a log line"); }
    else if (w == "service") { p.kind = ProbeKind::Service; p.path = r.text("a service log line"); }
    else if (w == "stops") {
        p.kind = ProbeKind::Stops;
        if (!r.atEnd() && !r.peekOp() && !r.peekWord("limit")) {
            p.path = r.text("an object path");
            p.component = r.text("a script type");
        }
    }
    else if (w == "running" || w == "invoking") {
        p.kind = w == "running" ? ProbeKind::Running : ProbeKind::Invoking;
        p.path = r.text("an object path");
        p.component = r.text("a script type");
        p.name = r.text(w == "running" ? "a sequence name" : "a method name");
    }
    else throw LineError("unknown check '" + w + "' (active, enabled, visible, interactable, text, fill, value, colour, field, "
                         "global, pref, timescale, sound paused, scene index, scene name, clip, flag, position, count, log, stops, "
                         "running, invoking)");
    return p;
}

CompareOp toOp(const std::string& s) {
    if (s == "==") return CompareOp::Eq;
    if (s == "!=") return CompareOp::Ne;
    if (s == "<") return CompareOp::Lt;
    if (s == "<=") return CompareOp::Le;
    if (s == ">") return CompareOp::Gt;
    if (s == ">=") return CompareOp::Ge;
    throw LineError("'" + s + "' is not a comparison (==, !=, <, <=, >, >=)");
}

void checkValueFits(ValueType vt, const json& v, CompareOp op) {
    auto isVec = [&](size_t n) {
        if (!v.is_array() || v.size() != n) return false;
        for (auto& x : v)
            if (!x.is_number()) return false;
        return true;
    };
    switch (vt) {
        case ValueType::Bool:
            if (!v.is_boolean()) throw LineError("this check is true or false");
            break;
        case ValueType::Number:
            if (!v.is_number()) throw LineError("this check compares with a number");
            break;
        case ValueType::String:
            if (!v.is_string()) throw LineError("this check compares with a text in quotes");
            break;
        case ValueType::Vec3:
            if (!isVec(3)) throw LineError("a position is three numbers: x y z");
            break;
        case ValueType::Vec4:
            if (!isVec(4)) throw LineError("a colour is four numbers: r g b a");
            break;
        case ValueType::Any: break;
    }
    const bool ordering = op != CompareOp::Eq && op != CompareOp::Ne;
    if (ordering && !v.is_number()) throw LineError("<, <=, > and >= compare numbers only");
}

Check parseCheck(LineReader r, const std::string& text) {
    Check c;
    c.text = text;
    const bool negated = r.acceptWord("not");
    c.probe = parseProbe(r);
    const ValueType vt = typeOf(c.probe.kind);
    if (r.atEnd()) {
        if (vt != ValueType::Bool) throw LineError("expected a comparison such as '== 3' after the check");
        c.expected = !negated;
        return c;
    }
    if (negated) throw LineError("'not' is for checks without a comparison; write '!=' or '== false' instead");
    const Token* t = r.peek();
    if (t->kind != TokKind::Op) throw LineError("expected a comparison (==, !=, <, <=, >, >=)" + r.found());
    c.op = toOp(t->text);
    r.skipTo(r.pos() + 1);
    c.expected = r.value();
    checkValueFits(vt, c.expected, c.op);
    if (r.acceptWord("within")) {
        const double tol = r.number("a tolerance");
        if (tol < 0) throw LineError("a tolerance cannot be negative");
        c.tolerance = tol;
    }
    r.end();
    return c;
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

Command parseLine(const std::string& line, size_t codeEnd, std::vector<Token> toks, bool& sawOther) {
    Command c;
    const size_t n = toks.size();
    const std::vector<Token> keep = toks;
    LineReader r(line.substr(0, codeEnd), std::move(toks), 0, n);
    const Token& first = keep[0];
    if (first.kind != TokKind::Word) throw LineError("a line starts with a command word, found " + describe(first));
    const std::string verb = first.text;
    r.skipTo(1);

    // The source text of tokens [from, to), for messages.
    auto slice = [&](size_t from, size_t to) {
        if (from >= n) return std::string();
        const size_t e = to < n ? keep[to].column : codeEnd;
        return trim(line.substr(keep[from].column, e - keep[from].column));
    };
    auto valueAfterEquals = [&] {
        r.expectOp("=");
        c.value = r.value();
        c.hasValue = true;
        r.end();
    };
    auto boolAfterEquals = [&] {
        valueAfterEquals();
        if (!c.value.is_boolean()) throw LineError("expected true or false after '='");
    };
    auto numberAfterEquals = [&] {
        valueAfterEquals();
        if (!c.value.is_number()) throw LineError("expected a number after '='");
    };
    auto point = [&] {
        c.x = r.number("x in pixels");
        c.y = r.number("y in pixels");
    };
    auto finger = [&] {
        const long long f = r.integer("a finger number");
        if (f < 0 || f > 63) throw LineError("finger numbers run from 0 to 63");
        c.finger = static_cast<int>(f);
    };
    auto mouseButton = [&] {
        c.finger = 0;
        if (!r.atEnd()) {
            const std::string b = r.oneOf({"left", "right", "middle"}, "a mouse button");
            c.finger = b == "left" ? 0 : b == "right" ? 1 : 2;
        }
    };

    if (verb == "prefs") {
        if (sawOther) throw LineError("'prefs FILE' must come before every other command");
        c.kind = CommandKind::PrefsFrom;
        c.path = r.text("a preference file");
        r.end();
        return c;
    }
    sawOther = true;

    if (verb == "build") {
        c.kind = CommandKind::Build;
        c.path = r.text("a build list file");
    } else if (verb == "platform") {
        c.kind = CommandKind::Platform;
        c.name = r.oneOf({"phone", "desktop"}, "a platform");
    } else if (verb == "screen") {
        c.kind = CommandKind::Screen;
        const std::string range = "the screen is at least 1 x 1 and at most " + std::to_string(app::kMaxScreenSide) + " x " +
                                  std::to_string(app::kMaxScreenSide) + " pixels";
        c.count = r.integer("the screen width in pixels", 1, app::kMaxScreenSide, range);
        c.count2 = r.integer("the screen height in pixels", 1, app::kMaxScreenSide, range);
    } else if (verb == "seed") {
        c.kind = CommandKind::Seed;
        c.count = r.integer("a random seed");
    } else if (verb == "ads") {
        c.kind = CommandKind::Ads;
        c.name = r.oneOf({"watched", "skipped", "failed", "overlay"}, "what every rewarded video does");
    } else if (verb == "skip") {
        r.expectWord("ad", "'skip'");
        c.kind = CommandKind::SkipAd;
    } else if (verb == "frametime") {
        c.kind = CommandKind::FrameTime;
        c.x = r.number("the real frame time in seconds");
        if (!(c.x > 0) || c.x > kMaxFrameTime) throw LineError("the frame time is more than 0 and at most 10 seconds");
    } else if (verb == "frames") {
        // A recorded run's frames, each of its own real time.
        c.kind = CommandKind::Frames;
        if (r.atEnd()) throw LineError("expected the real time of each frame in seconds");
        while (!r.atEnd()) {
            const double t = r.number("the real time of a frame in seconds");
            if (!(t > 0) || t > kMaxFrameTime) throw LineError("a frame time is more than 0 and at most 10 seconds");
            c.times.push_back(t);
        }
    } else if (verb == "cancel") {
        c.kind = CommandKind::Cancel;
        finger();
    } else if (verb == "restart") {
        c.kind = CommandKind::Restart;
    } else if (verb == "load") {
        const std::string what = r.oneOf({"scene", "file"}, "what to load");
        if (what == "file") {
            c.kind = CommandKind::LoadFile;
            c.path = r.text("a scene file");
        } else {
            const Token* t = r.peek();
            if (t && t->kind == TokKind::Number) {
                c.kind = CommandKind::LoadIndex;
                c.count = r.integer("a build index", 0, INT_MAX, "a build index is from 0 to " + std::to_string(INT_MAX));
            } else {
                c.kind = CommandKind::LoadName;
                c.path = r.text("a build index or a scene name");
            }
        }
    } else if (verb == "advance") {
        if (r.acceptWord("until")) {
            c.kind = CommandKind::AdvanceUntil;
            const size_t lim = r.lastWord("limit");
            const size_t checkBegin = r.pos();
            const size_t checkEnd = lim == std::string::npos ? n : lim;
            if (checkBegin >= checkEnd) throw LineError("expected a check after 'until'");
            c.check = parseCheck(r.sub(checkBegin, checkEnd), slice(checkBegin, checkEnd));
            if (lim != std::string::npos) {
                r.skipTo(lim + 1);
                const Token* amount = r.peek();
                c.limit = r.number("the limit");
                c.limitInFrames = r.oneOf({"seconds", "second", "frames", "frame"}, "seconds or frames")[0] == 'f';
                if (!(c.limit > 0)) throw LineError("the limit must be more than 0");
                if (c.limitInFrames && (!amount->integral || c.limit > static_cast<double>(kMaxFrames)))
                    throw LineError("a limit in frames is a whole number from 1 to " + std::to_string(kMaxFrames));
            } else {
                r.skipTo(n);
            }
        } else {
            const Token* t = r.peek();
            if (!t || t->kind != TokKind::Number) throw LineError("expected a number of frames or seconds, or 'until'" + r.found());
            const Token amount = *t;
            r.skipTo(r.pos() + 1);
            const std::string unit = r.oneOf({"frames", "frame", "seconds", "second"}, "frames or seconds");
            if (unit[0] == 'f') {
                if (!amount.integral || amount.number < 0) throw LineError("a number of frames is a whole number, 0 or more");
                if (amount.tooLarge || amount.whole > kMaxFrames)
                    throw LineError("at most " + std::to_string(kMaxFrames) + " frames in one advance, not " + amount.text);
                c.kind = CommandKind::AdvanceFrames;
                c.count = amount.whole;
            } else {
                if (amount.number < 0) throw LineError("cannot advance a negative time");
                c.kind = CommandKind::AdvanceSeconds;
                c.x = amount.number;
            }
        }
    } else if (verb == "set") {
        const std::string what = r.oneOf({"field", "global", "pref", "active", "enabled", "timescale", "sound", "fill", "text",
                                          "position", "rotation", "velocity"},
                                         "what to set");
        if (what == "field") {
            c.kind = CommandKind::SetField;
            c.path = r.text("an object path");
            std::tie(c.component, c.name) = r.dotted("a field");
            valueAfterEquals();
        } else if (what == "global") {
            c.kind = CommandKind::SetGlobal;
            const auto [cls, member] = r.dotted("a global");
            c.path = cls + "." + member;
            valueAfterEquals();
        } else if (what == "pref") {
            c.kind = CommandKind::SetPref;
            c.path = r.text("a preference key");
            numberAfterEquals();
        } else if (what == "active") {
            c.kind = CommandKind::SetActive;
            c.path = r.text("an object path");
            boolAfterEquals();
        } else if (what == "enabled") {
            c.kind = CommandKind::SetEnabled;
            c.path = r.text("an object path");
            c.component = r.text("a component type");
            boolAfterEquals();
        } else if (what == "timescale") {
            c.kind = CommandKind::SetTimeScale;
            numberAfterEquals();
        } else if (what == "sound") {
            r.expectWord("paused", "'set sound'");
            c.kind = CommandKind::SetSoundPaused;
            boolAfterEquals();
        } else if (what == "fill") {
            c.kind = CommandKind::SetFill;
            c.path = r.text("an object path");
            numberAfterEquals();
        } else if (what == "position" || what == "rotation" || what == "velocity") {
            c.kind = what == "position" ? CommandKind::SetPosition : what == "rotation" ? CommandKind::SetRotation : CommandKind::SetVelocity;
            c.path = r.text("an object path");
            valueAfterEquals();
            const bool three = c.value.is_array() && c.value.size() == 3 &&
                               std::all_of(c.value.begin(), c.value.end(), [](const json& x) { return x.is_number(); });
            if (!three) throw LineError("expected three numbers x y z after '='");
        } else {
            c.kind = CommandKind::SetText;
            c.path = r.text("an object path");
            valueAfterEquals();
            if (!c.value.is_string()) throw LineError("expected a text in quotes after '='");
        }
        return c;
    } else if (verb == "play") {
        r.expectWord("clip", "'play'");
        c.kind = CommandKind::PlayClip;
        c.path = r.text("an object path");
        c.name = r.text("a clip name");
    } else if (verb == "call") {
        c.kind = CommandKind::Call;
        c.path = r.text("an object path");
        std::tie(c.component, c.name) = r.dotted("a handler");
        if (!r.atEnd()) {
            c.value = r.value();
            c.hasValue = true;
        }
    } else if (verb == "click" || verb == "press" || verb == "release") {
        c.kind = verb == "click" ? CommandKind::Click : verb == "press" ? CommandKind::Press : CommandKind::Release;
        c.path = r.text("an object path");
    } else if (verb == "touch") {
        finger();
        if (r.oneOf({"at", "on"}, "'at X Y' or 'on PATH'") == "at") {
            c.kind = CommandKind::TouchAt;
            point();
        } else {
            c.kind = CommandKind::TouchOn;
            c.path = r.text("an object path");
        }
    } else if (verb == "move") {
        finger();
        const std::string how = r.oneOf({"to", "by", "onto"}, "'to X Y', 'by DX DY' or 'onto PATH'");
        if (how == "onto") {
            c.kind = CommandKind::MoveOnto;
            c.path = r.text("an object path");
        } else {
            c.kind = how == "to" ? CommandKind::MoveTo : CommandKind::MoveBy;
            point();
        }
    } else if (verb == "lift") {
        c.kind = CommandKind::Lift;
        finger();
        if (r.acceptWord("at")) {
            c.kind = CommandKind::LiftAt;
            point();
        }
    } else if (verb == "tap") {
        if (r.oneOf({"at", "on"}, "'at X Y' or 'on PATH'") == "at") {
            c.kind = CommandKind::TapAt;
            point();
        } else {
            c.kind = CommandKind::TapOn;
            c.path = r.text("an object path");
        }
    } else if (verb == "drag") {
        c.kind = CommandKind::Drag;
        c.path = r.text("an object path");
        r.expectWord("by", "the object path");
        c.x = r.number("dx in screen units");
        c.y = r.number("dy in screen units");
        if (r.acceptWord("finger")) finger();
    } else if (verb == "mouse") {
        const std::string what = r.oneOf({"move", "down", "up"}, "a mouse action");
        if (what == "move") {
            if (r.oneOf({"to", "onto"}, "'to X Y' or 'onto PATH'") == "to") {
                c.kind = CommandKind::MouseMoveTo;
                point();
            } else {
                c.kind = CommandKind::MouseMoveOnto;
                c.path = r.text("an object path");
            }
        } else {
            c.kind = what == "down" ? CommandKind::MouseDown : CommandKind::MouseUp;
            mouseButton();
        }
    } else if (verb == "key") {
        c.kind = r.oneOf({"down", "up"}, "'down' or 'up'") == "down" ? CommandKind::KeyDown : CommandKind::KeyUp;
        c.name = r.text("a key name (back, Z, Space, ...)");
        if (!keyFromName(c.name)) throw LineError("no key named '" + c.name + "' (back, Escape, Space, Return, Up, Down, Left, Right, A ... Z, ...)");
    } else if (verb == "expect") {
        c.kind = CommandKind::Expect;
        c.check = parseCheck(r.sub(1, n), slice(1, n));
        return c;
    } else {
        throw LineError("unknown command '" + verb + "'");
    }
    r.end();
    return c;
}

}  // namespace

ParseResult parse(const std::string& text, const std::string& file) {
    ParseResult res;
    res.scenario.file = file;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool sawOther = false;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        try {
            size_t codeEnd = 0;
            std::vector<Token> toks = tokenize(line, codeEnd);
            if (toks.empty()) continue;
            Command c = parseLine(line, codeEnd, std::move(toks), sawOther);
            c.line = lineNo;
            c.source = trim(line.substr(0, codeEnd));
            res.scenario.commands.push_back(std::move(c));
        } catch (const LineError& e) {
            res.errors.push_back({file, lineNo, e.what()});
        }
    }
    return res;
}

ParseResult parseFile(const std::string& path) {
    std::string text, error;
    if (!readRegularFile(path, fileLimits::kScenario, text, error)) {
        ParseResult r;
        r.scenario.file = path;
        // The reader's text begins with the file's name, which the report already gives.
        const std::string prefix = path + ": ";
        r.errors.push_back({path, 0, error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error});
        return r;
    }
    return parse(text, path);
}

std::string quotedText(std::string_view s) {
    return json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string formatValue(const json& v) {
    if (v.is_string()) return quotedText(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_number_unsigned()) return std::to_string(v.get<unsigned long long>());
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) {
        std::ostringstream ss;
        ss.precision(6);
        ss << v.get<double>();
        return ss.str();
    }
    if (v.is_array()) {
        bool allNumbers = !v.empty();
        for (auto& x : v) allNumbers = allNumbers && x.is_number();
        if (allNumbers) {
            std::string s;
            for (auto& x : v) s += (s.empty() ? "" : " ") + formatValue(x);
            return s;
        }
    }
    if (v.is_null()) return "none";
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace tri::scenario
