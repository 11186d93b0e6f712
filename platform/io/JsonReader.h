#pragma once
// The engine's JSON text reader: strict JSON (RFC 8259) straight into the
// JSON library's document, the same document the library's own parser makes
// (integers without a sign as unsigned, with one as signed, past 64 bits as
// doubles; a repeated key keeps its last value; a leading UTF-8 byte-order
// mark skipped; a NUL byte after the value ends the text), at several times
// its speed. Scene and prefab files are most
// of a level load, and the library's lexer, which copies every byte twice and
// reads numbers through strtod, was most of the parse.
//
// Why our own: the library is kept for the document and everything done with
// it; only the reading of text is replaced. A test and the fuzz target check
// the two agree on accepted documents and on refusals.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tri {

// Parses `text` into `out`. On failure returns false with `error` set to one
// line without the file ("syntax error at line 3, column 7: expected ',' or
// '}'", "number overflow parsing '1e400' at line 2, column 11", "nested deeper
// than 1000 levels"); `out` is then unspecified. Arrays and objects may nest
// `depthLimit` deep. Never throws except std::bad_alloc.
bool readJson(std::string_view text, int depthLimit, nlohmann::json& out, std::string& error);

// The same document to the last type: equal values of equal kinds all the way
// down, members in the same order (the library's == calls 1u and 1 equal). What
// the reader is held to against the library's own parser.
bool sameDocument(const nlohmann::json& a, const nlohmann::json& b);

}  // namespace tri
