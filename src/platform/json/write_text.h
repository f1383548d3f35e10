// The text rules that every JSON writer of the program shares, whatever holds the value: object
// members in ascending byte order of their names, "<", ">", "&", U+2028 and U+2029 escaped,
// doubles in the shortest text that reads back to the same value (written as ECMAScript writes
// numbers), integers as integers, and invalid UTF-8 inside strings replaced by U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa::platform::json {

// Nesting deeper than this is refused by the parsers, so that no later walk over a parsed value
// (copy, decode, query, write, render) can run out of a 1 MiB stack, the main thread's stack on
// Windows. Real answers nest a few dozen levels.
inline constexpr std::size_t kMaxDepth = 512;

// Which characters a string literal escapes.
enum class Escapes {
  kOutput,   // the rules above: quotes, backslashes, controls, < > &, U+2028/9, invalid UTF-8
  kMinimal,  // only quotes, backslashes and controls; every other byte is kept as it is
};

// One JSON string literal for `text`, with the escapes chosen. The only escaping of JSON strings
// in the program.
void AppendQuoted(std::string& out, std::string_view text, Escapes escapes = Escapes::kOutput);

// How numbers that are not integers are written.
enum class Numbers {
  kShortest,   // as ECMAScript writes them: the rules above (AppendDouble)
  kReference,  // as the reference parser's library writes them (1.0, 1e-07): files that it reads
               // back keep a number's kind, a whole double staying a double
};

// A number as ECMAScript's Number::toString writes it (1e+21, 1e-7, 0.5, 1000000). NaN and the
// infinities have no JSON form and are written as null.
void AppendDouble(std::string& out, double value);
// A number as the reference library writes it (1.0, 1e-07, 0.5, 1000000.0); null for NaN and the
// infinities.
void AppendReferenceDouble(std::string& out, double value);

}  // namespace vexa::platform::json
