#include "output/utilities.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>
#include <variant>

#include "platform/os/files.h"

namespace vexa::output {
namespace {

std::string systemError(const char* op, const std::string& path, int code) {
  return std::string(op) + " " + path + ": " + std::strerror(code);
}

}  // namespace

std::string CutServiceText(std::string text) {
  const std::size_t total = text.size();
  return CutServiceText(std::move(text), total);
}

std::string CutServiceText(std::string text, std::size_t total) {
  if (total <= kMaxShownServiceText) return text;
  std::size_t cut = kMaxShownServiceText;
  // Not inside a UTF-8 sequence: back up over continuation bytes.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  text += "\n... (cut: " + std::to_string(total) + " bytes in all, the first " + std::to_string(cut) + " shown)";
  return text;
}

Error WithContext(const std::string& message, const Error& cause, ErrorKind kind) {
  return Error(message + ":\n" + cause.message, kind);
}

void Utils::ConfirmRunningCommand(Format format) {
  if (OutputIsNotMachineReadable(format)) Say("...");
}

bool Utils::OutputIsNotMachineReadable(const std::string& format) {
  return OutputIsNotMachineReadable(ParseOutputFormat(format));
}

Error Utils::Exit() {
  return Error("", ErrorKind::kReported);
}

Result<std::string> Utils::GetJsonStringAsBytes(const std::string& value) {
  if (!ReadAsFile(value)) return value;
  const std::string path = value.substr(1);
  // Only a regular file: a FIFO would wait for a writer forever and a device never ends.
  auto contents = platform::os::ReadRegularFile(path, kMaxFileValueBytes);
  if (!contents) {
    return std::unexpected(
        WithContext("Error reading file '" + path + "'", Error(contents.error().message), ErrorKind::kLocalInput));
  }
  return std::move(*contents);
}

GetResultOutcome Utils::GetResult(const core::DetailedResponse* response, const std::optional<core::CallError>& error,
                                  Format format) {
  GetResultOutcome outcome;
  if (response == nullptr && !error) {
    outcome.error = Error("No information was returned from the service.");
    return outcome;
  }
  if (!error) {
    outcome.result = response->Result;
    return outcome;
  }
  if (response == nullptr) {
    outcome.error = Error(CutServiceText(error->message));
    return outcome;
  }
  if (!std::holds_alternative<std::monostate>(response->Result)) {
    // The banner goes first so that it stands above the error body printed next. An answer
    // that did not fit its model is printed as it came, but only the decoding error says
    // which member did not fit, so it is shown in every format.
    if (error->kind == core::CallErrorKind::kDecoding) {
      ui_.Failed("Error decoding the response received:\n" + CutServiceText(error->message));
    } else if (OutputIsNotMachineReadable(format)) {
      ui_.Failed("");
    }
    outcome.errorResult = response->Result;
    return outcome;
  }
  // An empty body is no body: the error's own text says more than a blank line.
  if (response->RawResult && !response->RawResult->empty()) {
    // Only what is shown is copied: the body may be large.
    const auto& raw = *response->RawResult;
    const std::size_t shown = std::min(raw.size(), kMaxShownServiceText + 1);
    std::string text(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(shown));
    outcome.error = Error(CutServiceText(std::move(text), raw.size()));
    return outcome;
  }
  outcome.error = Error(CutServiceText(error->message));
  return outcome;
}

std::optional<Error> Utils::HandleError(const std::optional<Error>& error, const std::string& message) {
  if (!error) return std::nullopt;
  ui_.Failed(message + ":\n" + error->message);
  return Exit();
}

std::optional<Error> Utils::HandleErrorMessageOnly(const std::optional<Error>& error, const std::string& message) {
  if (!error) return std::nullopt;
  ui_.Failed(message);
  return Exit();
}

void Utils::Warning(const std::string& message) {
  ui_.Notice(message);
}

void Utils::Ok() {
  ui_.Ok();
}

platform::json::Value Utils::ProcessResponse(const core::ResultValue& result, platform::json::Arena& arena) {
  return core::ResultAsValue(result, arena);
}

Result<void> Utils::PrintOutput(const core::ResultValue& result, Format format, const std::string& query) {
  const Query compiled = Query::Compile(query);
  if (compiled.Problem()) return std::unexpected(*compiled.Problem());
  return Print(result, format, compiled);
}

Result<void> Utils::Print(const core::ResultValue& result, Format format, const Query& query) {
  return PrintResult(result, format, query, ui_);
}

bool Utils::ReadAsFile(const std::string& value) {
  return !value.empty() && value[0] == '@';
}

void Utils::Say(const std::string& message) {
  ui_.Say(message);
}

std::optional<Error> Utils::WriteFile(std::istream* source, const std::string& fileName) {
  errno = 0;
  // "w+" opens for reading and writing, creating the file with 0666 (less the umask) or
  // truncating it.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::os::OpenFile(fileName, "w+b"), &std::fclose);
  if (!file) return Error(systemError("open", fileName, errno != 0 ? errno : EIO));
  if (source == nullptr) return Error("interface conversion: file argument is not io.ReadCloser");
  char buffer[65536];
  while (*source) {
    source->read(buffer, sizeof buffer);
    const auto n = static_cast<size_t>(source->gcount());
    if (n > 0 && std::fwrite(buffer, 1, n, file.get()) != n) {
      return Error(systemError("write", fileName, errno != 0 ? errno : EIO));
    }
  }
  if (source->bad()) return Error("read: the source stream failed");
  errno = 0;
  if (std::fclose(file.release()) != 0) return Error(systemError("close", fileName, errno != 0 ? errno : EIO));
  return std::nullopt;
}

}  // namespace vexa::output
