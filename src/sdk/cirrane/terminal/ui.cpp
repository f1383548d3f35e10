/*
 * Carries out the terminal UI over three borrowed streams: one to read answers from, one for
 * results and one for errors. The printf-style methods turn their arguments into one string and
 * hand it to a method that takes plain text, so messages end in Say and questions in askText,
 * confirm or a choices prompt. Notice and Failed flush the result stream before they write to the
 * error stream, which keeps the two in order where they share a console.
 */
#include "sdk/cirrane/terminal/ui.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <vector>

#include "sdk/cirrane/terminal/colors.h"
#include "sdk/cirrane/terminal/console_text.h"
#include "sdk/i18n/i18n.h"

namespace vexa::sdk::cirrane::terminal {

namespace {

// Formats in two passes: the first only measures, the second writes. For "%s-%d" with "ab" and 7,
// n is 4, the buffer gets 5 bytes and the result has 4. A format that fails gives a negative n and
// so an empty text.
std::string formatV(const char* format, va_list args) {
  va_list copy;
  // A va_list cannot be walked twice, so the measuring pass uses up a copy and leaves `args` for
  // the second one.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> buffer(n > 0 ? static_cast<size_t>(n) + 1 : 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

// The text of a printf-style format and the variable arguments after `last`.
#define VEXA_FORMAT_ARGS(last, format, into)      \
  va_list args;                                   \
  va_start(args, last);                           \
  const std::string into = formatV(format, args); \
  va_end(args)

}  // namespace

std::ostream& Output() {
  return std::cout;
}
std::ostream& ErrOutput() {
  return std::cerr;
}

void TerminalUI::Say(const std::string& text) {
  out_ << text << '\n';
  out_.flush();
}

void TerminalUI::Sayf(const char* format, ...) {
  VEXA_FORMAT_ARGS(format, format, text);
  // The finished text goes on as data, so a percent sign that came in through an argument is not
  // read as a verb again.
  Say(text);
}

void TerminalUI::Warn(const std::string& text) {
  Say(WarningColor(text));
}

void TerminalUI::Notice(const std::string& text) {
  out_.flush();  // what was printed before stays before it on a shared console
  Error(WarningColor(text));
}

void TerminalUI::Ok() {
  Say(SuccessColor(i18n::T("OK")));
}

void TerminalUI::Error(const std::string& text) {
  errOut_ << text << '\n';
  errOut_.flush();
}

void TerminalUI::Failed(const std::string& text) {
  out_.flush();  // what was printed before the failure stays before it on a shared console
  errOut_ << FailureColor(i18n::T("FAILED")) << '\n';
  // Failure texts carry what the service said; on a console its control characters are shown.
  Error(ErrorOutputIsConsole() ? EscapeControls(text) : text);
  // Error has already ended the line of the text, so this break makes the empty line after it.
  errOut_ << '\n';
  errOut_.flush();
}

terminal::Prompt TerminalUI::Prompt(const std::string& message, const std::optional<PromptOptions>& options) {
  return terminal::Prompt(message, {}, options.value_or(PromptOptions{}), in_, out_);
}

terminal::Prompt TerminalUI::ChoicesPrompt(const std::string& message, const std::vector<std::string>& choices,
                                           const std::optional<PromptOptions>& options) {
  return terminal::Prompt(message, choices, options.value_or(PromptOptions{}), in_, out_);
}

Result<std::string> TerminalUI::askText(const std::string& question, bool hideInput) {
  // Starts empty, so a prompt that succeeds without setting it gives an empty answer, not an
  // error.
  std::string answer;
  PromptOptions options;
  options.HideInput = hideInput;
  options.HideDefault = true;
  options.NoLoop = true;
  if (auto ok = Prompt(question, options).Resolve(answer); !ok) return std::unexpected(ok.error());
  return answer;
}

Result<std::string> TerminalUI::Ask(const char* format, ...) {
  VEXA_FORMAT_ARGS(format, format, question);
  return askText(question, false);
}

Result<std::string> TerminalUI::AskForPassword(const char* format, ...) {
  VEXA_FORMAT_ARGS(format, format, question);
  return askText(question, true);
}

Result<bool> TerminalUI::confirm(const std::string& question, bool defaultValue) {
  // Starts as the default, so that is what comes back when the prompt succeeds without setting it.
  // Confirm gets its "no" this way, by passing false.
  bool answer = defaultValue;
  PromptOptions options;
  options.HideDefault = true;
  options.NoLoop = true;
  if (auto ok = Prompt(question, options).Resolve(answer); !ok) return std::unexpected(ok.error());
  return answer;
}

Result<bool> TerminalUI::Confirm(const char* format, ...) {
  VEXA_FORMAT_ARGS(format, format, question);
  return confirm(question, false);
}

Result<bool> TerminalUI::ConfirmWithDefault(bool defaultValue, const char* format, ...) {
  VEXA_FORMAT_ARGS(format, format, question);
  return confirm(question, defaultValue);
}

Result<int> TerminalUI::SelectOne(const std::vector<std::string>& choices, const char* format, ...) {
  VEXA_FORMAT_ARGS(format, format, question);
  // The prompt leaves its variable alone when nothing is chosen, and an entry may be empty: so
  // the variable starts longer than every entry, a text that no choice can leave behind.
  std::size_t longest = 0;
  for (const auto& choice : choices) longest = std::max(longest, choice.size());
  const std::string unchosen(longest + 1, '?');
  std::string chosen = unchosen;
  // NoLoop stays unset here, unlike in askText and confirm, so that an invalid number is asked for
  // again.
  PromptOptions options;
  options.HideDefault = true;
  if (auto ok = ChoicesPrompt(question, choices, options).Resolve(chosen); !ok) return std::unexpected(ok.error());
  if (chosen == unchosen) return -1;
  const auto it = std::find(choices.begin(), choices.end(), chosen);
  // The prompt yields the text and not its position, so equal entries share the lowest index: with
  // x, y, x the third choice gives 0.
  return it == choices.end() ? -1 : static_cast<int>(it - choices.begin());
}

std::unique_ptr<terminal::Table> TerminalUI::Table(const std::vector<std::string>& headers) {
  // The table keeps a reference to the stream, so the stream must outlive it.
  return std::make_unique<PrintableTable>(out_, headers);
}

}  // namespace vexa::sdk::cirrane::terminal
