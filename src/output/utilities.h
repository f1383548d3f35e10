// Output and error reporting shared by every command.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "core/call_error.h"
#include "core/detailed_response.h"
#include "output/print.h"
#include "output/query.h"
#include "platform/json/document.h"
#include "platform/result.h"
#include "sdk/cirrane/terminal/ui.h"

namespace vexa::output {

// The largest file that an "@file" value may name (64 MiB).
inline constexpr std::size_t kMaxFileValueBytes = std::size_t{64} << 20;

// A text from the service (a raw body, an error message) shown on standard error is cut after
// this many bytes (64 KiB), with a note of its full size.
inline constexpr std::size_t kMaxShownServiceText = std::size_t{64} << 10;
std::string CutServiceText(std::string text);
// The same for the first bytes of a longer text of `total` bytes (at least the shown part and
// the byte after it).
std::string CutServiceText(std::string text, std::size_t total);

// A failure with what was being done: "message:\n<the cause's text>", of the given kind.
Error WithContext(const std::string& message, const Error& cause, ErrorKind kind);

// What GetResult makes of a call's outcome: at most one of the three is set, except that a
// successful call may come without a result.
struct GetResultOutcome {
  core::ResultValue result;                      // the decoded answer; monostate when absent
  std::optional<core::ResultValue> errorResult;  // the decoded body of an error answer
  std::optional<Error> error;                    // a failure without a decoded body
};

// What command runners use to report results and failures. Nothing here ends the process: a
// failure is a value that the command returns, and the process entry alone turns it into the exit
// status. HandleError, HandleErrorMessageOnly and Exit give the failure that ends the run.
class Utilities {
 public:
  virtual ~Utilities() = default;
  // "..." on standard output for human-readable formats; nothing for json and yaml.
  virtual void ConfirmRunningCommand(Format format) = 0;
  // The failure that ends the run with status 1, its output written already (kReported).
  [[nodiscard]] virtual Error Exit() = 0;
  // The bytes of a JSON flag: the named file's contents for "@file", the value itself otherwise.
  // An unreadable file is the error "Error reading file '<path>':\n<cause>".
  virtual Result<std::string> GetJsonStringAsBytes(const std::string& value) = 0;
  // Sorts a call's outcome into result, error body or error.
  virtual GetResultOutcome GetResult(const core::DetailedResponse* response,
                                     const std::optional<core::CallError>& error, Format format) = 0;
  // With an error: the failure output "message:\n<error text>", and Exit(); without: nothing, and
  // nullopt.
  [[nodiscard]] virtual std::optional<Error> HandleError(const std::optional<Error>& error,
                                                         const std::string& message) = 0;
  // As HandleError, but shows only the message.
  [[nodiscard]] virtual std::optional<Error> HandleErrorMessageOnly(const std::optional<Error>& error,
                                                                    const std::string& message) = 0;
  virtual void Ok() = 0;
  // Prints the value as JSON, YAML or a table after applying the JMESPath query (when not
  // empty). A query that does not compile or apply, or a value that cannot be written, is an
  // error with the message that names the step.
  virtual Result<void> PrintOutput(const core::ResultValue& result, Format format, const std::string& query) = 0;
  // As PrintOutput, with a query compiled when the flags were read; one that did not compile is
  // refused before anything is sent, so it is not expected here.
  virtual Result<void> Print(const core::ResultValue& result, Format format, const Query& query) = 0;
  // True for a value that names a file ("@" followed by the path).
  virtual bool ReadAsFile(const std::string& value) = 0;
  virtual void Say(const std::string& message) = 0;
  // One line on standard error, in the warning colour; standard output is left as it is.
  virtual void Warning(const std::string& message) = 0;
  // Copies the stream into the file (created with 0666 or truncated); the stream stays open.
  virtual std::optional<Error> WriteFile(std::istream* source, const std::string& fileName) = 0;
};

class Utils : public Utilities {
 public:
  explicit Utils(sdk::cirrane::terminal::UI& ui) : ui_(ui) {}

  void ConfirmRunningCommand(Format format) override;
  Error Exit() override;
  Result<std::string> GetJsonStringAsBytes(const std::string& value) override;
  GetResultOutcome GetResult(const core::DetailedResponse* response, const std::optional<core::CallError>& error,
                             Format format) override;
  std::optional<Error> HandleError(const std::optional<Error>& error, const std::string& message) override;
  std::optional<Error> HandleErrorMessageOnly(const std::optional<Error>& error, const std::string& message) override;
  void Ok() override;
  Result<void> PrintOutput(const core::ResultValue& result, Format format, const std::string& query) override;
  Result<void> Print(const core::ResultValue& result, Format format, const Query& query) override;
  bool ReadAsFile(const std::string& value) override;
  void Say(const std::string& message) override;
  void Warning(const std::string& message) override;
  std::optional<Error> WriteFile(std::istream* source, const std::string& fileName) override;

  // AsValue of the result.
  platform::json::Value ProcessResponse(const core::ResultValue& result, platform::json::Arena& arena);
  // False for "json" and "yaml" in any case, true for every other format.
  static bool OutputIsNotMachineReadable(const std::string& format);
  static bool OutputIsNotMachineReadable(Format format) { return format == Format::kTable; }

  sdk::cirrane::terminal::UI& UI() { return ui_; }

 private:
  sdk::cirrane::terminal::UI& ui_;
};

}  // namespace vexa::output
