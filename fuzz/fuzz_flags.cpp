// A command line (arguments separated by NUL bytes) parsed against a set of flags of each kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cmdtree/flags.h"

// Splits the input at NUL bytes and hands the pieces to ParseFlags with three string flags and two
// boolean ones; the outcome is dropped, so a refused command line ends the run like an accepted
// one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is emptied before the next argument.
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  // The last argument has no NUL after it. Empty input gives one empty argument, and "a" followed
  // by a NUL gives "a" and "".
  args.push_back(std::move(current));
  std::string output, id, query;
  bool publish = false, help = false;
  vexa::platform::cmdtree::FlagSet flags;
  flags.String(&output, "output", "", "table", "format");
  flags.String(&id, "id", "", "", "id");
  flags.String(&query, "jmes_query", "j", "", "query");
  flags.Bool(&publish, "publish", "", false, "publish");
  flags.Bool(&help, "help", "h", false, "help");
  (void)vexa::platform::cmdtree::ParseFlags(flags, args);
  return 0;
}
