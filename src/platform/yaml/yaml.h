// YAML documents from JSON values, written by our own emitter.
//
// The document is what reading the value's JSON text as YAML and writing it out again gives:
// block style indented by two blanks, sequences under a mapping key at the key's own
// indentation, mapping keys in natural order, lines folded at a blank past 80 columns. Numbers
// whose JSON text is whole are written as integers, other numbers in the shortest form that
// reads back to the same double (as %g writes it, with a point before any exponent: 0.5,
// 1.0e+21, 1.0e-05). Strings that a YAML 1.1 or 1.2 reader would read back as something else
// (true, 12, 0o17, null, the empty string, a date) or refuse (=) are double-quoted, strings
// holding a line break use the literal block style, whatever else cannot stand plain is
// single-quoted, and double-quoted with escapes where it holds characters that are not printable.
// The writer takes time linear in its output and no stack per nesting level.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/json/document.h"
#include "platform/result.h"

namespace vexa::platform::yaml {

// The YAML document for the value, ending with a line break. Fails when a string or key is not
// UTF-8.
[[nodiscard]] Result<std::string> Write(json::Value value);

// The same for a JSON text; fails when the text is no JSON.
[[nodiscard]] Result<std::string> FromJson(std::string_view jsonText);

// Receives the document piece by piece, in order, in pieces of about a mebibyte; returns false
// to stop the writing.
using ChunkSink = std::function<bool(std::string_view chunk)>;
// The same document handed to `sink`, so that a large one need not be held whole. A string or key
// that is not UTF-8 fails the call before any piece is handed over; a refused piece fails it
// with "yaml: write error".
[[nodiscard]] Result<void> WriteTo(json::Value value, const ChunkSink& sink);

// The writer's key order: at the first code point where the keys differ, a non-letter sorts
// before a letter, two letters by code point, and runs of digits (and other non-letters) by the
// numeric value of the whole digit run; a key that is a prefix of the other sorts first.
bool NaturalLess(std::string_view a, std::string_view b);

// True when the text, written plain, would read back in YAML 1.1 or 1.2 as a value other than a
// string (null, a boolean, an integer, a float, a timestamp, a merge or value key).
bool ResolvesToNonString(std::string_view text);

// A double as %g with the fewest digits that read back to it (1e+06, 123456, 1e-05).
std::string FormatShortestG(double value);

}  // namespace vexa::platform::yaml
