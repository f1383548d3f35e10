// The one runner that every operation command goes through. An operation is described by data:
// its use line and help texts, its flags and how each flag's value fills the operation's
// options record, the client call that sends it, and whether success prints the body or "OK".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/zanticzqxv1/zantic_zqx_v1.h"
#include "core/call_error.h"
#include "core/detailed_response.h"
#include "core/model_walk.h"
#include "output/utilities.h"
#include "platform/cmdtree/command.h"
#include "plugin/commands/zanticzqxv1/zantic_group.h"

namespace vexa::client::zanticzqxv1 {
class ZanticZqxV1;
}

namespace vexa::plugin::commands::zanticzqxv1 {

namespace zqx = client::zanticzqxv1;

// Sends one operation's options record through the service client and hands back the response
// form: the answer and the error, if any. The typed result of the client operation is reachable
// as the answer's Result, which is what gets printed.
template <class Options>
using RequestSender = std::function<zqx::ResponseReturn(zqx::ZanticZqxV1& client, const Options& options)>;

// Copies a flag's value into the options record; a value that cannot be used (bad JSON, an
// unreadable file) is an error with the message the user sees.
template <class Options>
using FlagCopier =
    std::function<Result<void>(Options& options, const std::string& text, bool value, output::Utilities& utilities)>;

template <class Options>
struct OperationFlag {
  std::string name;
  std::string usage;  // moves into the command's flag when the command is built
  bool boolean = false;
  bool required = false;
  FlagCopier<Options> copy;
};

// What an operation command is: its texts (which move into the command when it is built), its
// flags and its sender.
template <class Options>
struct Operation {
  std::string use;
  std::string shortHelp;
  std::string longHelp;
  std::vector<OperationFlag<Options>> flags;
  RequestSender<Options> send;
  bool printsOk = false;  // deletes show the success line instead of the answer
};

// Runs the client set-up, copies the flags the user gave, sends and prints. Defined in
// runner.cpp for the shared steps; the template part only touches the options record. Every
// failure is returned to the command dispatch, which alone reports it and ends the process.
class RunnerBase {
 public:
  explicit RunnerBase(CommandContext& context) : context_(context) {}
  virtual ~RunnerBase() = default;

 protected:
  // Steps before the flags are copied: the progress line and the service client.
  Result<zqx::ZanticZqxV1*> prepare();
  // Steps after sending: the error, the error body, or the result (or "OK").
  Result<void> report(const zqx::ResponseReturn& outcome, bool printsOk);

  CommandContext& context_;
  output::Format format_ = output::Format::kTable;  // the context's, taken by prepare()
};

template <class Options>
class CommandRunner : public RunnerBase {
 public:
  CommandRunner(CommandContext& context, Operation<Options> operation)
      : RunnerBase(context), operation_(std::move(operation)) {}

  // Flag values as the command tree parsed them, by flag name.
  std::map<std::string, std::string> Texts;
  std::map<std::string, bool> Bools;

  const Operation<Options>& Describe() const { return operation_; }

  Result<void> Run(platform::cmdtree::Command& command, const std::vector<std::string>&) {
    auto client = prepare();
    if (!client) return std::unexpected(client.error());
    Options options{};
    Result<void> copied;
    command.VisitChangedFlags([&](platform::cmdtree::Flag& flag) {
      if (!copied) return;  // the first unusable value is the one reported
      for (const auto& f : operation_.flags) {
        if (f.name != flag.Name()) continue;  // inherited flags have no copier
        copied = f.copy(options, Texts[f.name], Bools[f.name], context_.utilities);
        if (!copied) return;
      }
    });
    if (!copied) return copied;
    return report(operation_.send(**client, options), operation_.printsOk);
  }

 private:
  Operation<Options> operation_;
};

// The operations take every value through a flag. A word left over (most often the value of a
// boolean flag written after a blank, "--publish false", which would otherwise be dropped while
// the flag reads true) is refused before anything is sent, naming the word.
Result<void> RefusePositionalArguments(const platform::cmdtree::Command& command,
                                       const std::vector<std::string>& positional,
                                       const std::vector<std::string>& flagArgs);

// Builds the command of an operation with a runner over it as the action. The texts move into the
// command, which alone shows them; the runner keeps what a run needs (the flags' names and
// copiers, the sender). Every run builds all commands, so each text is held once.
template <class Options>
std::unique_ptr<platform::cmdtree::Command> BuildCommand(CommandContext& context, Operation<Options> operation) {
  auto command = std::make_unique<platform::cmdtree::Command>();
  command->use = std::move(operation.use);
  command->shortHelp = std::move(operation.shortHelp);
  command->longHelp = std::move(operation.longHelp);
  std::vector<std::string> usages;
  usages.reserve(operation.flags.size());
  for (auto& f : operation.flags) usages.push_back(std::move(f.usage));
  auto runner = std::make_shared<CommandRunner<Options>>(context, std::move(operation));
  const auto& flags = runner->Describe().flags;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const auto& f = flags[i];
    if (f.boolean) {
      command->Flags().Bool(&runner->Bools[f.name], f.name, "", false, std::move(usages[i]));
    } else {
      command->Flags().String(&runner->Texts[f.name], f.name, "", "", std::move(usages[i]));
    }
    if (f.required) command->MarkFlagRequired(f.name);
  }
  command->args = RefusePositionalArguments;
  command->action = [runner](platform::cmdtree::Command& cmd, const std::vector<std::string>& args) {
    return runner->Run(cmd, args);
  };
  return command;
}

// ---------------------------------------------------------------------------------------------
// Flag kinds

template <class Options>
OperationFlag<Options> TextFlag(std::string name, std::string usage,
                                std::function<void(Options&, const std::string&)> set, bool required = false) {
  return {std::move(name), std::move(usage), false, required,
          [set](Options& o, const std::string& text, bool, output::Utilities&) -> Result<void> {
            set(o, text);
            return {};
          }};
}

// "Invalid value for flag '--<name>'" when a value that becomes one level of the request's path
// is empty or holds a "." or ".." segment: either would address another resource than the one
// the user named (the collection, or a path the server resolves).
Result<void> CheckPathValue(const std::string& name, const std::string& value);

// A flag whose value names the one object the operation addresses (an ID in the path).
template <class Options>
OperationFlag<Options> PathFlag(std::string name, std::string usage,
                                std::function<void(Options&, const std::string&)> set, bool required = false) {
  const std::string flagName = name;
  return {std::move(name), std::move(usage), false, required,
          [set, flagName](Options& o, const std::string& text, bool, output::Utilities&) -> Result<void> {
            if (auto usable = CheckPathValue(flagName, text); !usable) return usable;
            set(o, text);
            return {};
          }};
}

template <class Options>
OperationFlag<Options> BoolFlag(std::string name, std::string usage, std::function<void(Options&, bool)> set,
                                bool required = false) {
  return {std::move(name), std::move(usage), true, required,
          [set](Options& o, const std::string&, bool value, output::Utilities&) -> Result<void> {
            set(o, value);
            return {};
          }};
}

// Decodes a flag value (or the file named after "@") as a JSON array of raw values; the error
// "Error parsing flag '<label>' as JSON" when it is not one.
Result<platform::json::Document> ParseJsonArrayFlag(output::Utilities& utilities, const std::string& value,
                                                    const std::string& label);
// "Error parsing flag '<label>' as model '<model>'" with the decoder's error.
Error ModelError(const Error& error, const std::string& label, const std::string& model);

// A flag holding a JSON array of models, decoded element by element with the model's decoder.
template <class Options, class Model>
OperationFlag<Options> JsonListFlag(std::string name, std::string usage, std::string label,
                                    std::function<void(Options&, std::vector<Model>)> set) {
  return {std::move(name), std::move(usage), false, false,
          [set, label](Options& o, const std::string& text, bool, output::Utilities& u) -> Result<void> {
            auto parsed = ParseJsonArrayFlag(u, text, label);
            if (!parsed) return std::unexpected(parsed.error());
            std::vector<Model> models;
            models.reserve(parsed->root().Size());
            for (const auto& raw : parsed->root().Elements()) {
              std::optional<Model> model;
              if (auto decoded = core::UnmarshalAs<Model>(raw, model); !decoded) {
                return std::unexpected(ModelError(decoded.error(), label, std::string(Model::kTypeName)));
              }
              models.push_back(std::move(*model));
            }
            set(o, std::move(models));
            return {};
          }};
}

// Opens the archive file a flag names; the error "Error opening file '<path>'" when it cannot be
// opened. The stream stays open for the rest of the run.
Result<std::shared_ptr<std::istream>> OpenArchiveFlag(const std::string& path);

template <class Options>
OperationFlag<Options> ArchiveFlag(std::string name, std::string usage,
                                   std::function<void(Options&, std::shared_ptr<std::istream>)> set) {
  return {std::move(name), std::move(usage), false, false,
          [set](Options& o, const std::string& path, bool, output::Utilities&) -> Result<void> {
            auto file = OpenArchiveFlag(path);
            if (!file) return std::unexpected(file.error());
            set(o, std::move(*file));
            return {};
          }};
}

// Wraps a client operation that returns (result, response, error) or (response, error).
template <class Options, class Call>
RequestSender<Options> Sender(Call call) {
  return [call](zqx::ZanticZqxV1& client, const Options& options) {
    auto returned = call(client, &options);
    return zqx::ResponseReturn{returned.Response, returned.Error};
  };
}

}  // namespace vexa::plugin::commands::zanticzqxv1
