// Output and error reporting shared by every command.
#pragma once

#include <optional>
#include <string>

#include "platform/result.h"
#include "sdk/cirrane/terminal/ui.h"

namespace vexa::utils {

// What command runners use to report results and failures.
class Utilities {
 public:
  virtual ~Utilities() = default;
  // Ends the process with status 1.
  [[noreturn]] virtual void Exit() = 0;
  // With an error: the failure output "message:\n<error text>" and status 1; without: nothing.
  virtual void HandleError(const std::optional<Error>& error, const std::string& message) = 0;
  // As HandleError, but shows only the message.
  virtual void HandleErrorMessageOnly(const std::optional<Error>& error, const std::string& message) = 0;
  virtual void Ok() = 0;
  virtual void Say(const std::string& message) = 0;
};

class Utils : public Utilities {
 public:
  explicit Utils(sdk::cirrane::terminal::UI& ui) : ui_(ui) {}

  [[noreturn]] void Exit() override;
  void HandleError(const std::optional<Error>& error, const std::string& message) override;
  void HandleErrorMessageOnly(const std::optional<Error>& error, const std::string& message) override;
  void Ok() override;
  void Say(const std::string& message) override;

  sdk::cirrane::terminal::UI& UI() { return ui_; }

 private:
  sdk::cirrane::terminal::UI& ui_;
};

}  // namespace vexa::utils
