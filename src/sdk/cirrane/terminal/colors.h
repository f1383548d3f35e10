// Colour roles of the terminal UI and the process-wide colour switch.
#pragma once

#include <string>
#include <string_view>

namespace vexa::sdk::cirrane::terminal {

// True when standard output is a console; computed once at start-up.
bool TerminalSupportsColors();

// The colour decision: CUMULO_COLOR (or, when unset or empty, CIRRANE_COLOR) "false" turns
// colours off, "true" on; any other value leaves it to NO_COLOR (any non-empty value turns
// colours off) and then to TerminalSupportsColors.
bool ColorsEnabled();
// The same decision over given values: the colour setting, the value of NO_COLOR and whether
// the terminal supports colours.
bool ColorDecision(std::string_view setting, std::string_view noColor, bool terminalSupportsColors);

// Sets up the console test and the colour switch; called once before anything is printed.
void InitTerminal();
// Replaces the colour switch (start-up and tests only).
void SetColorSwitch(bool on);
bool ColorSwitch();

std::string HeaderColor(std::string_view text);
std::string FailureColor(std::string_view text);
std::string SuccessColor(std::string_view text);
std::string PromptColor(std::string_view text);
std::string TableContentHeaderColor(std::string_view text);
std::string WarningColor(std::string_view text);

// Removes colour escape sequences (ESC "[" with up to two one- or two-digit numbers and a final
// m, | or K) so that display widths can be measured.
std::string StripEscapes(std::string_view text);

}  // namespace vexa::sdk::cirrane::terminal
