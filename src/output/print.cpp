#include "output/print.h"

#include <ostream>
#include <string>

#include "output/table_data.h"
#include "output/utilities.h"
#include "platform/text/text.h"
#include "platform/yaml/yaml.h"

namespace vexa::output {
namespace {

using platform::json::Arena;
using platform::json::Spill;
using platform::json::Value;
using sdk::cirrane::terminal::UI;

// Writes a long text to standard output while it is made, followed by a line end.
template <class Write>
void writeLarge(std::ostream& out, const Write& write) {
  Spill spill;
  spill.flush = [&out](std::string_view piece) { out.write(piece.data(), static_cast<std::streamsize>(piece.size())); };
  std::string text;
  text.reserve(spill.chunk + (spill.chunk >> 2));
  write(text, spill);
  text += '\n';
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
}

// The value that the writers show: the result, reduced by the query when there is one.
Result<Value> selected(const core::ResultValue& result, const Query& query, Arena& arena) {
  Value value = core::ResultAsValue(result, arena);
  if (query.Problem()) return std::unexpected(*query.Problem());
  const auto* expression = query.Expression();
  if (expression == nullptr) return value;
  auto found = expression->Search(value, arena);
  if (!found) {
    return std::unexpected(WithContext("Error applying the JmesPath query to the result", Error(found.error().message),
                                       ErrorKind::kLocalInput));
  }
  return *found;
}

Result<void> writeJson(const core::ResultValue& result, const Query& query, UI& ui) {
  Arena arena;
  auto value = selected(result, query, arena);
  if (!value) return std::unexpected(value.error());
  writeLarge(ui.Writer(),
             [&](std::string& text, const Spill& spill) { platform::json::AppendIndented(text, *value, 2, 0, spill); });
  return {};
}

Result<void> writeYaml(const core::ResultValue& result, const Query& query, UI& ui) {
  Arena arena;
  auto value = selected(result, query, arena);
  if (!value) return std::unexpected(value.error());
  // Handed to standard output as it is written; a text that cannot be written fails before
  // anything is shown.
  std::ostream& out = ui.Writer();
  auto written = platform::yaml::WriteTo(*value, [&out](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    return true;  // a failing standard output does not change the outcome
  });
  if (!written)
    return std::unexpected(WithContext("Error converting the result to YAML", written.error(), ErrorKind::kGeneral));
  out << '\n';
  out.flush();
  return {};
}

Result<void> writeTable(const core::ResultValue& result, const Query& query, UI& ui) {
  Arena arena;
  auto value = selected(result, query, arena);
  if (!value) return std::unexpected(value.error());
  auto table = CreateTable(FormatTableData(*value, query.Text()), ui);
  if (!table) {
    ui.Say("Nothing to show.");
    return {};
  }
  table->Print();
  return {};
}

}  // namespace

Format ParseOutputFormat(std::string_view text) {
  if (platform::text::EqualsIgnoringCase(text, "json")) return Format::kJson;
  if (platform::text::EqualsIgnoringCase(text, "yaml")) return Format::kYaml;
  return Format::kTable;
}

Result<void> PrintResult(const core::ResultValue& result, Format format, const Query& query, UI& ui) {
  switch (format) {
    case Format::kJson:
      return writeJson(result, query, ui);
    case Format::kYaml:
      return writeYaml(result, query, ui);
    case Format::kTable:
      return writeTable(result, query, ui);
  }
  return {};  // not reached: every format has its writer
}

}  // namespace vexa::output
