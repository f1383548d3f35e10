/*
 * Adds ANSI colour sequences to text when a process-wide switch is on, and removes such sequences
 * again so that text can be measured. InitTerminal stores the console test and derives the switch
 * from it and the environment; until it runs, both flags are false and the colour functions return
 * their text unchanged. Each colour function hands its codes to one shared wrapper that reads the
 * switch on every call, so a later SetColorSwitch affects only text built afterwards.
 */
#include "sdk/cirrane/terminal/colors.h"

#include <cctype>

#include "platform/os/console.h"
#include "platform/os/env.h"

namespace vexa::sdk::cirrane::terminal {
namespace {

struct TerminalState {
  bool supportsColors = false;
  bool colorSwitch = false;
};

TerminalState& state() {
  static TerminalState s;
  return s;
}

std::string wrap(std::string_view codes, std::string_view text) {
  if (!state().colorSwitch) return std::string(text);
  std::string out;
  // The 7 extra bytes are ESC, "[" and "m" before the text and the four-byte reset after it.
  out.reserve(text.size() + codes.size() + 7);
  out += "\x1b[";
  out += codes;
  out += 'm';
  out += text;
  out += "\x1b[0m";
  return out;
}

bool isDigit(char c) {
  // The cast matters: std::isdigit is undefined for negative values, which a signed char holds for
  // non-ASCII bytes.
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Length of an escape sequence starting at text[i] (0 when there is none). Tries the longest
// number forms first and falls back, as a backtracking matcher would.
size_t escapeLength(std::string_view text, size_t i) {
  if (i + 1 >= text.size() || text[i] != '\x1b' || text[i + 1] != '[') return 0;
  const size_t start = i + 2;
  auto isFinal = [&](size_t at) { return at < text.size() && (text[at] == 'm' || text[at] == '|' || text[at] == 'K'); };
  auto digitsAt = [&](size_t at, size_t n) {
    if (at + n > text.size()) return false;
    for (size_t k = 0; k < n; ++k) {
      if (!isDigit(text[at + k])) return false;
    }
    return true;
  };
  // For ESC "[31;1m" at i = 0, first = 2 puts the ";" at 4, second = 2 fails on the "m", second =
  // 1 finds the final at 6, and the length is 7.
  for (size_t first = 2; first >= 1; --first) {
    if (!digitsAt(start, first)) continue;
    const size_t afterFirst = start + first;
    if (afterFirst < text.size() && text[afterFirst] == ';') {
      for (size_t second = 2; second >= 1; --second) {
        if (digitsAt(afterFirst + 1, second) && isFinal(afterFirst + 1 + second)) {
          return afterFirst + 1 + second + 1 - i;
        }
      }
    }
    if (isFinal(afterFirst)) return afterFirst + 1 - i;
  }
  return isFinal(start) ? start + 1 - i : 0;
}

}  // namespace

bool TerminalSupportsColors() {
  return state().supportsColors;
}

bool ColorDecision(std::string_view setting, std::string_view noColor, bool terminalSupportsColors) {
  if (setting == "false") return false;
  if (setting == "true") return true;
  // The convention many command-line tools share: any non-empty NO_COLOR means no colours.
  if (!noColor.empty()) return false;
  return terminalSupportsColors;
}

bool ColorsEnabled() {
  std::string setting = platform::os::Getenv("CUMULO_COLOR");
  // Any non-empty CUMULO_COLOR, even one that is neither "true" nor "false", keeps CIRRANE_COLOR
  // from being read.
  if (setting.empty()) setting = platform::os::Getenv("CIRRANE_COLOR");
  return ColorDecision(setting, platform::os::Getenv("NO_COLOR"), TerminalSupportsColors());
}

void InitTerminal() {
  // Must come first: ColorsEnabled reads this flag through TerminalSupportsColors.
  state().supportsColors = platform::os::IsConsole(platform::os::Stream::Out);
  state().colorSwitch = ColorsEnabled();
}

void SetColorSwitch(bool on) {
  state().colorSwitch = on;
}
bool ColorSwitch() {
  return state().colorSwitch;
}

std::string HeaderColor(std::string_view text) {
  return wrap("1", text);
}
std::string FailureColor(std::string_view text) {
  return wrap("31;1", text);
}
std::string SuccessColor(std::string_view text) {
  return wrap("32;1", text);
}
std::string PromptColor(std::string_view text) {
  return wrap("36;1", text);
}
std::string TableContentHeaderColor(std::string_view text) {
  return wrap("36;1", text);
}
std::string WarningColor(std::string_view text) {
  return wrap("35;1", text);
}

std::string StripEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (const size_t n = escapeLength(text, i); n > 0) {
      i += n;
      continue;
    }
    // An ESC that starts no recognised sequence is kept, as in ESC "[100m", whose three-digit
    // number does not match.
    out += text[i++];
  }
  return out;
}

}  // namespace vexa::sdk::cirrane::terminal
