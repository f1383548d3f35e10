// The terminal UI: every human-readable line of the plugin goes through it.
#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sdk/cirrane/terminal/table.h"

namespace vexa::sdk::cirrane::terminal {

// The process-wide writers for standard output and standard error.
std::ostream& Output();
std::ostream& ErrOutput();

class UI {
 public:
  virtual ~UI() = default;
  // Prints the text and a line break on the output stream, exactly as given.
  virtual void Say(const std::string& text) = 0;
  // Formats with printf verbs, then as Say.
  virtual void Sayf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  // The text in the warning colour, as Say.
  virtual void Warn(const std::string& text) = 0;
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

  void Say(const std::string& text) override;
  void Sayf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  void Warn(const std::string& text) override;
  void Ok() override;
  void Failed(const std::string& text) override;
  std::ostream& Writer() override { return out_; }
  std::unique_ptr<terminal::Table> Table(const std::vector<std::string>& headers) override;

  // As Say, on the error stream.
  void Error(const std::string& text);

  std::istream& In() { return in_; }

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& errOut_;
};

}  // namespace vexa::sdk::cirrane::terminal
