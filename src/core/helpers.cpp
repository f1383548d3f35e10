/*
 * Classifies JSON MIME types, turns JSON arrays into lists of texts, checks property values for
 * stray braces and quotes, and reports the time, the home directory and the build platform.
 * Nothing here keeps state, so calls may come in any order. The longest path is ConvertSlice,
 * which writes the array as JSON, takes the text between the brackets, splits it at commas and
 * unquotes it piece by piece.
 */
#include "core/helpers.h"

#include <chrono>
#include <cstdlib>

#include "platform/json/json.h"
#include "platform/os/home_dir.h"
#include "platform/text/text.h"

namespace vexa::core {
namespace {

// Lower-cases `text` alone, so `prefix` must already be lower case or it can never match.
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // The cast matters: std::tolower is undefined for a negative char, which a non-ASCII byte can
    // be.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The whole text is one of `types` (lower case), then nothing or ";" and parameters. The
// parameters may not hold a line feed: the pattern's "." and "$" do not cross lines.
bool matchesMimeType(std::string_view mimeType, std::initializer_list<std::string_view> types) {
  for (const std::string_view type : types) {
    if (!startsWithIgnoreCase(mimeType, type)) continue;
    const std::string_view rest = mimeType.substr(type.size());
    if (rest.empty()) return true;
    // A matching prefix is not enough: "application/json-patch+json" begins with
    // "application/json", but its rest is "-patch+json", so the loop goes on to the next type.
    if (rest.front() == ';' && rest.find('\n') == std::string_view::npos) return true;
  }
  return false;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The text between "[" and "]" of the leftmost "[", a run of non-blank characters and "]"
// (the run as long as possible), or nullopt when there is none.
std::optional<std::string_view> bracketedRun(std::string_view text) {
  for (std::size_t open = 0; open < text.size(); ++open) {
    if (text[open] != '[') continue;
    std::size_t end = open + 1;
    while (end < text.size() && !isSpace(text[end])) ++end;
    // The run may itself hold brackets, and rfind picks the last one: "[[1],[2]]" gives "[1],[2]".
    // A run without "]" sends the search on to the next "[".
    const std::string_view run = text.substr(open + 1, end - open - 1);
    const auto close = run.rfind(']');
    if (close != std::string_view::npos) return run.substr(0, close);
  }
  return std::nullopt;
}

// Unquotes a double-quoted string literal with the usual backslash escapes; nullopt when the
// piece is not exactly one such literal.
std::optional<std::string> unquote(std::string_view piece) {
  // The length check keeps a lone quote from counting as both the opening and the closing one.
  if (piece.size() < 2 || piece.front() != '"' || piece.back() != '"') return std::nullopt;
  const std::string_view body = piece.substr(1, piece.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '"' || c == '\n') return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps onto the character after the backslash; a backslash that ends the body escapes
    // nothing, so the piece is refused.
    if (++i >= body.size()) return std::nullopt;
    switch (body[i]) {
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'u':
      case 'U': {
        const std::size_t digits = body[i] == 'u' ? 4 : 8;
        std::uint32_t code = 0;
        // `i` stays on the letter while the digits are read at i + 1 to i + digits. Eight hex
        // digits fill the 32 bits of `code` exactly, so it cannot overflow before the range check.
        for (std::size_t k = 1; k <= digits; ++k) {
          if (i + k >= body.size()) return std::nullopt;
          const int v = platform::text::HexDigitValue(body[i + k]);
          if (v < 0) return std::nullopt;
          code = code * 16 + static_cast<std::uint32_t>(v);
        }
        // Surrogate halves are refused one by one, so a character escaped as a surrogate pair is
        // not decoded and its piece stays quoted.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        platform::text::AppendUtf8(out, code);
        // Stops on the last digit, because the loop's own ++i moves past it.
        i += digits;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Gives one piece more than there are commas: "a,,b" yields "a", "" and "b", and an empty text
// yields one empty piece.
std::vector<std::string> splitAtCommas(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    pieces.emplace_back(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    if (comma == std::string_view::npos) return pieces;
    start = comma + 1;
  }
}

}  // namespace

bool IsJSONMimeType(std::string_view mimeType) {
  return matchesMimeType(mimeType, {"application/json", "application/merge-patch+json"});
}

bool IsJSONPatchMimeType(std::string_view mimeType) {
  return matchesMimeType(mimeType, {"application/json-patch+json"});
}

std::string UserHomeDir() {
  return platform::os::UserHomeDir();
}

std::int64_t GetCurrentTime() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Result<std::vector<std::string>> ConvertSlice(const nlohmann::json& slice) {
  // Null is tested first because it would also fail the array test and get the wrong message.
  if (slice.is_null()) return Fail("The 'slice' parameter cannot be nil");
  if (!slice.is_array()) return Fail("The 'slice' parameter must be a slice");
  // Without this early return "[]" would have empty inner text and come back as the single piece
  // "[]".
  if (slice.empty()) return std::vector<std::string>{};
  const std::string text = platform::json::WriteCompact(slice);
  if (text.empty()) return Fail("An error occurred while converting 'slice' to string slice");
  // `inner` is a view into `text`, so `text` must stay alive and unchanged until the split.
  const auto inner = bracketedRun(text);
  if (!inner || inner->empty()) return splitAtCommas(text);
  std::vector<std::string> pieces = splitAtCommas(*inner);
  for (std::string& piece : pieces) {
    // Pieces that are not string literals, such as 12 or true, stay as written. An empty literal
    // also keeps its two quotes.
    if (auto plain = unquote(piece); plain && !plain->empty()) piece = std::move(*plain);
  }
  return pieces;
}

bool HasBadFirstOrLastChar(std::string_view text) {
  // front() and back() are undefined on an empty view, so this test must come first.
  if (text.empty()) return false;
  return text.front() == '{' || text.front() == '"' || text.back() == '}' || text.back() == '"';
}

std::string BadSurroundingCharactersMessage(std::string_view property) {
  return "The " + std::string(property) + " property is invalid. Please remove any surrounding {, }, or \" characters.";
}

std::string BuildArchitecture() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
  return "386";
#else
  return "unknown";
#endif
}

std::string BuildOperatingSystem() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "darwin";
#elif defined(__linux__)
  return "linux";
#else
  return "unknown";
#endif
}

// Clang also defines __GNUC__, and on Windows it can define _MSC_VER, so it has to be tested
// before both.
std::string CompilerVersion() {
#if defined(__clang__)
  return "clang-" + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
         std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
  return "gcc-" + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
         std::to_string(__GNUC_PATCHLEVEL__);
#elif defined(_MSC_VER)
  return "msvc-" + std::to_string(_MSC_FULL_VER);
#else
  return "unknown";
#endif
}

}  // namespace vexa::core
