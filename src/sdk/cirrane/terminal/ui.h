// The terminal UI: every human-readable line of the plugin goes through it.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/result.h"
#include "sdk/cirrane/terminal/prompt.h"
#include "sdk/cirrane/terminal/table.h"

namespace vexa::sdk::cirrane::terminal {

// The process-wide writers for standard output and standard error.
std::ostream& Output();
std::ostream& ErrOutput();

class UI {
 public:
  virtual ~UI() = default;
  // Prompts. Questions given as a format take printf verbs; answers come from the input stream.
  // A free-text answer, asked once.
  virtual Result<std::string> Ask(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  // As Ask, without echo on a console.
  virtual Result<std::string> AskForPassword(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  // A prompt over numbered choices, to be resolved into a string.
  virtual terminal::Prompt ChoicesPrompt(const std::string& message, const std::vector<std::string>& choices,
                                         const std::optional<PromptOptions>& options) = 0;
  // Yes or no, asked once; no answer means no.
  virtual Result<bool> Confirm(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  // Yes or no, asked once; no answer means the default.
  virtual Result<bool> ConfirmWithDefault(bool defaultValue, const char* format, ...)
      __attribute__((format(printf, 3, 4))) = 0;
  // A prompt for a single value, to be resolved into the caller's variable.
  virtual terminal::Prompt Prompt(const std::string& message, const std::optional<PromptOptions>& options) = 0;
  // The index of the first entry equal to the chosen one, asked until a valid number or no
  // answer is given; -1 when none was chosen.
  virtual Result<int> SelectOne(const std::vector<std::string>& choices, const char* format, ...)
      __attribute__((format(printf, 3, 4))) = 0;
  // Prints the text and a line break on the output stream, exactly as given.
  virtual void Say(const std::string& text) = 0;
  // Formats with printf verbs, then as Say.
  virtual void Sayf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  // The text in the warning colour, as Say.
  virtual void Warn(const std::string& text) = 0;
  // The text in the warning colour and a line break on the error stream, where a notice cannot
  // mix with the results.
  virtual void Notice(const std::string& text) = 0;
  // The translated "OK" in the success colour.
  virtual void Ok() = 0;
  // On the error stream: the translated "FAILED" banner, the text, and an empty line.
  virtual void Failed(const std::string& text) = 0;
  virtual std::ostream& Writer() = 0;
  // A printable table over the output stream with the given headers, nothing printed yet.
  virtual std::unique_ptr<terminal::Table> Table(const std::vector<std::string>& headers) = 0;
};

class TerminalUI : public UI {
 public:
  TerminalUI(std::istream& in, std::ostream& out, std::ostream& errOut) : in_(in), out_(out), errOut_(errOut) {}

  Result<std::string> Ask(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  Result<std::string> AskForPassword(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  terminal::Prompt ChoicesPrompt(const std::string& message, const std::vector<std::string>& choices,
                                 const std::optional<PromptOptions>& options) override;
  Result<bool> Confirm(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  Result<bool> ConfirmWithDefault(bool defaultValue, const char* format, ...) override
      __attribute__((format(printf, 3, 4)));
  terminal::Prompt Prompt(const std::string& message, const std::optional<PromptOptions>& options) override;
  Result<int> SelectOne(const std::vector<std::string>& choices, const char* format, ...) override
      __attribute__((format(printf, 3, 4)));

  void Say(const std::string& text) override;
  void Sayf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  void Warn(const std::string& text) override;
  void Notice(const std::string& text) override;
  void Ok() override;
  void Failed(const std::string& text) override;
  std::ostream& Writer() override { return out_; }
  std::unique_ptr<terminal::Table> Table(const std::vector<std::string>& headers) override;

  // As Say, on the error stream.
  void Error(const std::string& text);

  std::istream& In() { return in_; }

 private:
  Result<std::string> askText(const std::string& question, bool hideInput);
  Result<bool> confirm(const std::string& question, bool defaultValue);

  std::istream& in_;
  std::ostream& out_;
  std::ostream& errOut_;
};

}  // namespace vexa::sdk::cirrane::terminal
