#include "plugin/commands/zanticzqxv1/runner.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/json/document.h"
#include "platform/os/files.h"
#include "platform/os/input_file.h"
#include "plugin/commands/zanticzqxv1/zantic_group.h"

namespace vexa::plugin::commands::zanticzqxv1 {

Result<zqx::ZanticZqxV1*> RunnerBase::prepare() {
  format_ = context_.format;
  context_.utilities.ConfirmRunningCommand(format_);
  // A query that cannot be applied is refused before the token request: no clinical text is
  // sent, and nothing is deleted, for a result that could not be shown.
  if (context_.query.Problem()) return std::unexpected(*context_.query.Problem());
  if (auto ready = context_.Service.InitializeServiceInstance(context_); !ready) return std::unexpected(ready.error());
  // Never silent: the run may send credentials and clinical text to a server nobody checked.
  if (const auto& by = context_.ServiceInstance->Service->CertificateChecksOffBy()) {
    context_.utilities.Warning("Warning: the service's certificate is not checked (" + *by +
                               "); to trust your own certificate authority, name its PEM file in SSL_CERT_FILE "
                               "instead");
  }
  return context_.ServiceInstance.get();
}

Result<void> RunnerBase::report(const zqx::ResponseReturn& outcome, bool printsOk) {
  output::Utilities& utilities = context_.utilities;
  auto extracted = utilities.GetResult(outcome.Response.get(), outcome.Error, format_);
  if (extracted.error) {
    return std::unexpected(output::WithContext("Error processing the response received, most likely an error response",
                                               *extracted.error, ErrorKind::kServiceAnswer));
  }
  if (extracted.errorResult) {
    // The user's query is for results; an error body is printed whole.
    if (auto printed = utilities.Print(*extracted.errorResult, format_, output::Query()); !printed) return printed;
    return std::unexpected(utilities.Exit());
  }
  if (printsOk) {
    utilities.Ok();
    return {};
  }
  return utilities.Print(extracted.result, format_, context_.query);
}

Result<void> RefusePositionalArguments(const platform::cmdtree::Command& command,
                                       const std::vector<std::string>& positional,
                                       const std::vector<std::string>& flagArgs) {
  if (positional.empty()) return {};
  const std::string& word = positional.front();
  // Where the word follows a boolean flag given without "=", name that flag in the hint.
  const platform::cmdtree::FlagSet flags = command.AllFlags();
  for (size_t i = 1; i < flagArgs.size(); ++i) {
    if (flagArgs[i] != word) continue;
    const std::string& before = flagArgs[i - 1];
    const platform::cmdtree::Flag* flag = nullptr;
    if (before.size() > 2 && before.starts_with("--") && before.find('=') == std::string::npos) {
      flag = flags.Lookup(std::string_view(before).substr(2));
    } else if (before.size() == 2 && before[0] == '-' && before[1] != '-') {
      flag = flags.LookupShorthand(before[1]);
    }
    if (flag != nullptr && flag->Type() == platform::cmdtree::FlagType::Bool) {
      return Fail("unexpected argument \"" + word + "\" after --" + flag->Name() +
                  ": a boolean flag takes its value after \"=\", as in --" + flag->Name() + "=" + word);
    }
  }
  return Fail(
      "unexpected argument \"" + word + "\": \"" + command.CommandPath() +
      "\" takes no arguments besides its flags (a boolean flag takes its value after \"=\", as in --flag=false)");
}

Result<platform::json::Document> ParseJsonArrayFlag(output::Utilities& utilities, const std::string& value,
                                                    const std::string& label) {
  auto bytes = utilities.GetJsonStringAsBytes(value);
  if (!bytes) return std::unexpected(bytes.error());
  const std::string message = "Error parsing flag '" + label + "' as JSON";
  auto parsed = platform::json::ParseDocument(std::move(*bytes));
  if (!parsed) return std::unexpected(output::WithContext(message, parsed.error(), ErrorKind::kLocalInput));
  if (!parsed->root().IsArray()) {
    return std::unexpected(output::WithContext(
        message,
        Error(
            "expected a JSON array but found " +
            std::string(platform::json::TypeName(platform::json::TypeOf(parsed->root()), platform::json::kTypeWords))),
        ErrorKind::kLocalInput));
  }
  return std::move(*parsed);
}

Result<void> CheckPathValue(const std::string& name, const std::string& value) {
  const std::string message = "Invalid value for flag '--" + name + "'";
  if (value.empty()) {
    return std::unexpected(
        output::WithContext(message, Error("the value is empty, but it must name one object"), ErrorKind::kLocalInput));
  }
  // A "/" adds path levels by design; only the segments that a server would resolve away are
  // refused.
  size_t start = 0;
  for (;;) {
    const size_t end = value.find('/', start);
    const std::string_view segment =
        std::string_view(value).substr(start, end == std::string::npos ? end : end - start);
    if (segment == "." || segment == "..") {
      return std::unexpected(output::WithContext(message,
                                                 Error("the value \"" + value + "\" has a \"" + std::string(segment) +
                                                       "\" segment, which would address another path"),
                                                 ErrorKind::kLocalInput));
    }
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

Error ModelError(const Error& error, const std::string& label, const std::string& model) {
  return output::WithContext("Error parsing flag '" + label + "' as model '" + model + "'", error,
                             ErrorKind::kLocalInput);
}

Result<std::shared_ptr<std::istream>> OpenArchiveFlag(const std::string& path) {
  auto file = std::make_shared<platform::os::InputFile>(path);
  // A directory opens as a stream on some systems and fails only when read, after the request
  // has been started; it is refused here like any other file that cannot be opened.
  const int code = !*file ? errno : platform::os::IsDirectory(path) ? EISDIR : 0;
  if (code != 0) {
    return std::unexpected(output::WithContext("Error opening file '" + path + "'",
                                               Error("open " + path + ": " + std::strerror(code)),
                                               ErrorKind::kLocalInput));
  }
  return std::shared_ptr<std::istream>(std::move(file));
}

}  // namespace vexa::plugin::commands::zanticzqxv1
