#include "output/utilities.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/token_authenticator.h"
#include "output/table_data.h"
#include "platform/jmespath/jmespath.h"
#include "platform/json/document.h"
#include "platform/os/exit.h"
#include "platform/os/files.h"
#include "platform/yaml/yaml.h"

namespace vexa::output {
namespace {

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string systemError(const char* op, const std::string& path, int code) {
  return std::string(op) + " " + path + ": " + std::strerror(code);
}

}  // namespace

std::string CutServiceText(std::string text) {
  if (text.size() <= kMaxShownServiceText) return text;
  const std::size_t total = text.size();
  std::size_t cut = kMaxShownServiceText;
  // Not inside a UTF-8 sequence: back up over continuation bytes.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  text += "\n... (cut: " + std::to_string(total) + " bytes in all, the first " + std::to_string(cut) + " shown)";
  return text;
}

Format ParseOutputFormat(std::string_view text) {
  const std::string lower = lowerAscii(std::string(text));
  if (lower == "json") return Format::kJson;
  if (lower == "yaml") return Format::kYaml;
  return Format::kTable;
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

void Utils::Exit() {
  platform::os::ExitProcess(1);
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

GetResultOutcome Utils::GetResult(const core::DetailedResponse* response,
                                  const std::optional<core::ServiceError>& error, Format format) {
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
    if (error->kind == core::ServiceErrorKind::kDecoding) {
      ui_.Failed("Error decoding the response received:\n" + CutServiceText(error->message));
    } else if (OutputIsNotMachineReadable(format)) {
      ui_.Failed("");
    }
    outcome.errorResult = response->Result;
    return outcome;
  }
  // An empty body is no body: the error's own text says more than a blank line.
  if (response->RawResult && !response->RawResult->empty()) {
    outcome.error = Error(CutServiceText(std::string(response->RawResult->begin(), response->RawResult->end())));
    return outcome;
  }
  outcome.error = Error(CutServiceText(error->message));
  return outcome;
}

void Utils::HandleError(const std::optional<Error>& error, const std::string& message) {
  if (!error) return;
  ui_.Failed(message + ":\n" + error->message);
  Exit();
}

void Utils::HandleErrorMessageOnly(const std::optional<Error>& error, const std::string& message) {
  if (!error) return;
  ui_.Failed(message);
  Exit();
}

void Utils::Warning(const std::string& message) {
  ui_.Notice(message);
}

void Utils::Ok() {
  ui_.Ok();
}

platform::json::Value Utils::ProcessResponse(const core::ResultValue& result, platform::json::Arena& arena) {
  using platform::json::Value;
  return std::visit(
      [&arena](const auto& value) -> Value {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return Value::Null();
        } else if constexpr (std::is_same_v<T, core::Bytes>) {
          // Bytes are written as JSON writes them: one Base64 string.
          return Value::String(arena.CopyString(
              core::Base64Encode(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()))));
        } else if constexpr (std::is_same_v<T, core::JsonDocument>) {
          return value ? value->root() : Value::Null();
        } else {
          static_assert(std::is_same_v<T, core::ModelResult>);
          return value ? value->Build(arena) : Value::Null();
        }
      },
      result);
}

void Utils::sayLarge(const std::function<void(std::string&, const platform::json::Spill&)>& write) {
  // The text goes out in large pieces as it is written, then the line end, as Say writes it.
  std::ostream& out = ui_.Writer();
  platform::json::Spill spill;
  spill.flush = [&out](std::string_view piece) { out.write(piece.data(), static_cast<std::streamsize>(piece.size())); };
  std::string text;
  text.reserve(spill.chunk + (spill.chunk >> 2));
  write(text, spill);
  text += '\n';
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
}

Result<void> Utils::PrintOutput(const core::ResultValue& result, Format format, const std::string& query) {
  const Query compiled = Query::Compile(query);
  if (compiled.Problem()) return std::unexpected(*compiled.Problem());
  return Print(result, format, compiled);
}

Result<void> Utils::Print(const core::ResultValue& result, Format format, const Query& query) {
  // Without a query, JSON is written straight from the typed model or the parsed answer.
  if (query.Empty() && format == Format::kJson) {
    if (const auto* model = std::get_if<core::ModelResult>(&result); model && *model) {
      sayLarge(
          [&](std::string& text, const platform::json::Spill& spill) { (*model)->AppendIndented(text, 2, spill); });
      return {};
    }
    if (const auto* document = std::get_if<core::JsonDocument>(&result); document && *document) {
      sayLarge([&](std::string& text, const platform::json::Spill& spill) {
        platform::json::AppendIndented(text, (*document)->root(), 2, 0, spill);
      });
      return {};
    }
  }
  platform::json::Arena arena;
  platform::json::Value value = ProcessResponse(result, arena);
  if (query.Problem()) return std::unexpected(*query.Problem());
  if (const auto* expression = query.Expression()) {
    auto found = expression->Search(value, arena);
    if (!found) {
      return std::unexpected(WithContext("Error applying the JmesPath query to the result",
                                         Error(found.error().message), ErrorKind::kLocalInput));
    }
    value = *found;
  }

  switch (format) {
    case Format::kJson:
      sayLarge([&](std::string& text, const platform::json::Spill& spill) {
        platform::json::AppendIndented(text, value, 2, 0, spill);
      });
      return {};
    case Format::kYaml: {
      // Handed to standard output as it is written; a text that cannot be written fails before
      // anything is shown.
      std::ostream& out = ui_.Writer();
      auto written = platform::yaml::WriteTo(value, [&out](std::string_view piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        return true;  // as Say: a failing standard output does not change the outcome
      });
      if (!written) {
        return std::unexpected(
            WithContext("Error converting the result to YAML", written.error(), ErrorKind::kGeneral));
      }
      out << '\n';
      out.flush();
      return {};
    }
    case Format::kTable:
      break;
  }
  auto table = CreateTable(FormatTableData(value, query.Text()), ui_);
  if (!table) {
    Say("Nothing to show.");
    return {};
  }
  table->Print();
  return {};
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
