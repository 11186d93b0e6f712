// Our JSON reader against the JSON library's own parser: the same document
// (value types included: unsigned, signed, double) for every text the library
// accepts, a refusal for every text it refuses.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/io/FileRead.h"
#include "platform/io/JsonReader.h"

using namespace tri;
using json = nlohmann::json;

namespace {

// Compares the two on one text; returns whether the library accepted it.
bool agree(const std::string& text) {
    json ours;
    std::string error;
    const bool weRead = readJson(text, 1000, ours, error);
    json theirs;
    bool theyRead = true;
    try {
        theirs = json::parse(text);
    } catch (const json::exception&) {
        theyRead = false;
    }
    EXPECT_EQ(weRead, theyRead) << "text: " << text << "\nour error: " << error;
    if (weRead && theyRead) {
        EXPECT_TRUE(sameDocument(ours, theirs)) << "text: " << text << "\nours: " << ours.dump() << "\ntheirs: " << theirs.dump();
    }
    if (!weRead) {
        EXPECT_FALSE(error.empty()) << text;
    }
    return theyRead;
}

const std::vector<std::string> kAccepted = {
    R"({"objects": [{"name": "Hero", "position": [1, -2.5, 3e2], "active": true, "tag": null}]})",
    "  [0, -0, 1.0, -1.5E-3, 2e+2, 0.1, 123456789012345678]  ",
    "[18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809]",
    "[1e-400, -4.9e-324, 1.7976931348623157e308, 5e-324]",
    R"(["", "a\"b\\c\/d\b\f\n\r\t", "\u0041\u00e9\u20AC\uD83D\uDE00", "\u0000"])",
    "[\"caf\xC3\xA9\", \"\xE2\x82\xAC\", \"\xF0\x9F\x98\x80\", \"\xED\x9F\xBF\", \"\xF4\x8F\xBF\xBF\"]",
    R"({"a": 1, "b": {"c": [], "d": {}}, "a": [2]})",  // a repeated key keeps its last value
    "\xEF\xBB\xBF{\"bom\": 1}",
    "true", "false", "null", "7", "\"text\"",
    "\n\t{\r\n\"k\"\t:\n[ ]\n}\n",
    std::string("{\"a\": 1}\0\0junk", 14),  // a NUL byte ends the text
};

const std::vector<std::string> kRefused = {
    "", " ", "{", "[", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a: 1}", "[1 2]", "{\"a\": 1} x", "[01]", "[-]", "[1.]",
    "[.5]", "[1e]", "[1e+]", "[+1]", "[tru]", "[nul]", "[True]", "[NaN]", "[Infinity]", "[1e400]", "[-1e400]",
    "\"unterminated", "[\"\\x\"]", "[\"\\u12\"]", "[\"\\uD800\"]", "[\"\\uDC00\"]", "[\"\\uD800\\u0041\"]",
    "[\"tab\there\"]", "[\"\xC0\xAF\"]", "[\"\xC3\"]", "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]", "[\"\xFF\"]",
    "[\"\xE0\x80\xAF\"]", "\xEF\xBB{}", "// c\n{}", "{} {}", "[1]]",
    std::string("[1\0]", 4), std::string("[\"a\0\"]", 6), std::string("\0{}", 3),
};

}  // namespace

TEST(JsonReader, ReadsTheSameDocumentsTheLibraryReads) {
    for (const std::string& text : kAccepted) EXPECT_TRUE(agree(text)) << text;
}

TEST(JsonReader, RefusesWhatTheLibraryRefuses) {
    for (const std::string& text : kRefused) EXPECT_FALSE(agree(text)) << text;
}

// Texts near real ones with a byte changed, cut short or doubled: the two
// agree on each, whichever way it goes.
TEST(JsonReader, AgreesWithTheLibraryOnDamagedText) {
    const std::string base =
        R"({"name": "L", "objects": [{"name": "A/B", "position": [1.25, -0, 3e-2], "components": [{"type": "T", "n": 18446744073709551615, "s": "\u00e9x\n"}], "children": []}, true, false, null]})";
    const std::string bytes = "{}[]\":,.-+eE0129 \\u\xC3\xA9\x80tfn";
    std::mt19937 rng(7);
    int accepted = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string t = base;
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % t.size();
            switch (rng() % 3) {
                case 0: t[at] = bytes[rng() % bytes.size()]; break;
                case 1: t.erase(at, 1 + rng() % 4); break;
                default: t.insert(at, 1, bytes[rng() % bytes.size()]); break;
            }
            if (t.empty()) t = "x";
        }
        accepted += agree(t) ? 1 : 0;
    }
    EXPECT_GT(accepted, 50);  // the damage leaves some texts valid: both paths are tried
}

TEST(JsonReader, NamesThePlaceOfAFaultAndRefusesDepthPastTheLimit) {
    json j;
    std::string error;
    EXPECT_FALSE(readJson("{\"a\": 1,\n  \"b\" 2}", 1000, j, error));
    EXPECT_EQ(error.rfind("syntax error at line 2, column 7: ", 0), 0u) << error;
    EXPECT_FALSE(readJson("[\n\"abc", 1000, j, error));
    EXPECT_NE(error.find("line 2, column 1"), std::string::npos) << error;  // where the string opened
    EXPECT_TRUE(readJson(std::string(3, '[') + std::string(3, ']'), 3, j, error)) << error;
    EXPECT_FALSE(readJson(std::string(4, '[') + std::string(4, ']'), 3, j, error));
    EXPECT_EQ(error, "nested deeper than 3 levels");
    EXPECT_FALSE(readJson(std::string(100000, '['), 1000, j, error));  // refused before the stack could run out
    EXPECT_EQ(error, "nested deeper than 1000 levels");
}
