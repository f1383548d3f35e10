#include "sdk/cirrane/terminal/ui.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <vector>

#include "sdk/cirrane/terminal/colors.h"
#include "sdk/cirrane/terminal/console_text.h"
#include "sdk/i18n/i18n.h"

namespace vexa::sdk::cirrane::terminal {

std::ostream& Output() { return std::cout; }
std::ostream& ErrOutput() { return std::cerr; }

void TerminalUI::Say(const std::string& text) {
  out_ << text << '\n';
  out_.flush();
}

void TerminalUI::Sayf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> buffer(n > 0 ? static_cast<size_t>(n) + 1 : 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  Say(std::string(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0));
}

void TerminalUI::Warn(const std::string& text) { Say(WarningColor(text)); }

void TerminalUI::Ok() { Say(SuccessColor(i18n::T("OK"))); }

void TerminalUI::Error(const std::string& text) {
  errOut_ << text << '\n';
  errOut_.flush();
}

void TerminalUI::Failed(const std::string& text) {
  out_.flush();  // what was printed before the failure stays before it on a shared console
  errOut_ << FailureColor(i18n::T("FAILED")) << '\n';
  // Failure texts carry what the service said; on a console its control characters are shown.
  Error(ErrorOutputIsConsole() ? EscapeControls(text) : text);
  errOut_ << '\n';
  errOut_.flush();
}

std::unique_ptr<terminal::Table> TerminalUI::Table(const std::vector<std::string>& headers) {
  return std::make_unique<PrintableTable>(out_, headers);
}

}  // namespace vexa::sdk::cirrane::terminal
