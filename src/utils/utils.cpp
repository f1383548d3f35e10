#include "utils/utils.h"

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

#include <utf8proc.h>

#include "core/token_authenticator.h"
#include "platform/jmespath/jmespath.h"
#include "platform/json/json.h"
#include "platform/os/exit.h"
#include "platform/os/files.h"
#include "platform/yaml/yaml.h"
#include "utils/table_data.h"

namespace vexa::utils {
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

bool validUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    if (*bytes < 0x80) {
      ++bytes;
      --left;
      continue;
    }
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(bytes, left, &cp);
    if (n <= 0) return false;
    bytes += n;
    left -= n;
  }
  return true;
}

// True when the value differs from what its JSON text reads back as (text that is no valid
// UTF-8, numbers without a JSON form, negative zero, binary data). Most answers need no
// rewriting, and a copy is much cheaper than writing and reading the text of a large answer.
bool changesThroughJsonText(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return !validUtf8(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::number_float: {
      const double d = value.get<double>();
      return !std::isfinite(d) || (d == 0 && std::signbit(d));
    }
    case nlohmann::json::value_t::array:
      return std::any_of(value.begin(), value.end(), [](const auto& item) { return changesThroughJsonText(item); });
    case nlohmann::json::value_t::object:
      for (const auto& [name, member] : value.get_ref<const nlohmann::json::object_t&>()) {
        if (!validUtf8(name) || changesThroughJsonText(member)) return true;
      }
      return false;
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string CutServiceText(std::string text) {
  if (text.size() <= kMaxShownServiceText)
    return text;
  const std::size_t total = text.size();
  std::size_t cut = kMaxShownServiceText;
  // Not inside a UTF-8 sequence: back up over continuation bytes.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  text += "\n... (cut: " + std::to_string(total) + " bytes in all, the first " +
          std::to_string(cut) + " shown)";
  return text;
}

void Utils::ConfirmRunningCommand(const std::string& format) {
  if (OutputIsNotMachineReadable(format)) Say("...");
}

bool Utils::OutputIsNotMachineReadable(const std::string& format) {
  const std::string lower = lowerAscii(format);
  return lower != "json" && lower != "yaml";
}

void Utils::Exit() { platform::os::ExitProcess(1); }

std::string Utils::GetJsonStringAsBytes(const std::string& value) {
  if (!ReadAsFile(value)) return value;
  const std::string path = value.substr(1);
  // Only a regular file: a FIFO would wait for a writer forever and a device never ends.
  auto contents = platform::os::ReadRegularFile(path, kMaxFileValueBytes);
  if (!contents) {
    HandleError(Error(contents.error().message), "Error reading file '" + path + "'");
    return {};
  }
  return std::move(*contents);
}

GetResultOutcome Utils::GetResult(const core::DetailedResponse* response,
                                  const std::optional<core::ServiceError>& error, const std::string& format) {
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
    outcome.error = Error(
        CutServiceText(std::string(response->RawResult->begin(), response->RawResult->end())));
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

void Utils::Ok() { ui_.Ok(); }

nlohmann::json Utils::ProcessResponse(const core::ResultValue& result) {
  std::string text;
  std::optional<nlohmann::json> copied;
  std::optional<Error> failure;
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          text = "null";
        } else if constexpr (std::is_same_v<T, nlohmann::json>) {
          if (!changesThroughJsonText(value)) {
            copied = platform::json::Copy(value);
            return;
          }
          platform::json::AppendCompact(text, value);
        } else if constexpr (std::is_same_v<T, std::string>) {
          platform::json::AppendQuoted(text, value);
        } else if constexpr (std::is_same_v<T, core::Bytes>) {
          // Bytes are written as JSON writes them: one Base64 string.
          platform::json::AppendQuoted(
              text, core::Base64Encode(std::string_view(reinterpret_cast<const char*>(value.data()), value.size())));
        } else {
          failure = Error("json: unsupported type: stream");
        }
      },
      result);
  if (failure) {
    HandleError(failure, "Error converting response object to JSON");
    return nullptr;
  }
  if (copied) return std::move(*copied);
  auto parsed = platform::json::Parse(text);
  if (!parsed) return nullptr;
  return std::move(*parsed);
}

void Utils::PrintOutput(const core::ResultValue& result, const std::string& format, const std::string& query) {
  nlohmann::json value = ProcessResponse(result);
  if (!query.empty()) {
    auto expression = platform::jmespath::Expression::Compile(query);
    if (!expression) {
      HandleError(Error(expression.error().message), "Error compiling the JmesPath query");
      return;
    }
    auto found = expression->Search(value);
    if (!found) {
      HandleError(Error(found.error().message), "Error applying the JmesPath query to the result");
      return;
    }
    value = std::move(*found);
  }

  const std::string lower = lowerAscii(format);
  if (lower == "json") {
    Say(platform::json::WriteIndented(value, 2));
    return;
  }
  if (lower == "yaml") {
    auto text = platform::yaml::Write(value);
    if (!text) {
      HandleError(text.error(), "Error converting the result to YAML");
      return;
    }
    Say(*text);
    return;
  }
  auto table = CreateTable(FormatTableData(&value, query), ui_);
  if (!table) {
    Say("Nothing to show.");
    return;
  }
  table->Print();
}

bool Utils::ReadAsFile(const std::string& value) { return !value.empty() && value[0] == '@'; }

void Utils::Say(const std::string& message) { ui_.Say(message); }

std::optional<Error> Utils::WriteFile(std::istream* source, const std::string& fileName) {
  errno = 0;
  // "w+" opens for reading and writing, creating the file with 0666 (less the umask) or
  // truncating it.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "w+b"), &std::fclose);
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

}  // namespace vexa::utils
