// A JSON document rendered as a table, with a query's last segment naming one-column tables
// (the query is the text up to the first line feed, the document follows).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "output/table_data.h"
#include "platform/json/document.h"
#include "sdk/cirrane/terminal/console_text.h"
#include "sdk/cirrane/terminal/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\n');
  if (split == std::string_view::npos) return 0;
  auto parsed = vexa::platform::json::ParseDocument(std::string(input.substr(split + 1)));
  if (!parsed) return 0;
  // Both renderings: the exact bytes for pipes and the escaped form for consoles.
  vexa::sdk::cirrane::terminal::SetConsoleStreams(size % 2 == 0, false);
  std::istringstream in;
  std::ostringstream out, err;
  vexa::sdk::cirrane::terminal::TerminalUI ui(in, out, err);
  auto table =
      vexa::output::CreateTable(vexa::output::FormatTableData(parsed->root(), std::string(input.substr(0, split))), ui);
  if (table) table->Print();
  return 0;
}
