#include "sdk/cirrane/terminal/table.h"

#include <algorithm>
#include <utility>

#include "sdk/cirrane/terminal/colors.h"
#include "sdk/cirrane/terminal/console_text.h"

namespace vexa::sdk::cirrane::terminal {

PrintableTable::PrintableTable(std::ostream& writer, std::vector<std::string> headers,
                               platform::unicode::WidthOptions width)
    : writer_(writer), headers_(std::move(headers)), maxSizes_(headers_.size(), 0), width_(width) {
  // Headers and cells show member names and values of an answer: on a console, their control
  // characters are shown escaped.
  if (OutputIsConsole()) {
    for (auto& header : headers_) header = EscapeControls(header);
  }
}

void PrintableTable::Add(const std::vector<std::string>& cells) {
  // Most rows hold no line break: they are kept as they are.
  if (std::none_of(cells.begin(), cells.end(),
                   [](const std::string& cell) { return cell.find('\n') != std::string::npos; })) {
    if (!OutputIsConsole()) {
      rows_.push_back(cells);
      return;
    }
    std::vector<std::string> shown;
    shown.reserve(cells.size());
    for (const auto& cell : cells) shown.push_back(EscapeControls(cell));
    rows_.push_back(std::move(shown));
    return;
  }
  std::vector<std::vector<std::string>> lines(cells.size());
  std::size_t height = 0;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    std::size_t from = 0;
    for (;;) {
      const auto at = cells[c].find('\n', from);
      std::string line = cells[c].substr(from, at == std::string::npos ? std::string::npos : at - from);
      lines[c].push_back(OutputIsConsole() ? EscapeControls(line) : std::move(line));
      if (at == std::string::npos) break;
      from = at + 1;
    }
    height = std::max(height, lines[c].size());
  }
  for (std::size_t i = 0; i < height; ++i) {
    std::vector<std::string> row;
    row.reserve(cells.size());
    for (auto& cell : lines) row.push_back(i < cell.size() ? std::move(cell[i]) : std::string());
    rows_.push_back(std::move(row));
  }
}

std::size_t PrintableTable::measure(const std::string& text) const {
  // Only text with an escape character needs a stripped copy.
  if (text.find('\x1b') == std::string::npos) return platform::unicode::DisplayWidth(text, width_);
  return platform::unicode::DisplayWidth(StripEscapes(text), width_);
}

void PrintableTable::grow(const std::vector<std::string>& row) {
  // Rows are not meant to be wider than the headers; should one be, its extra cells get
  // columns of their own rather than being lost.
  if (row.size() > maxSizes_.size()) maxSizes_.resize(row.size(), 0);
  for (std::size_t c = 0; c < row.size(); ++c) maxSizes_[c] = std::max(maxSizes_[c], measure(row[c]));
}

void PrintableTable::appendCell(std::string& line, std::size_t column, std::size_t columns,
                                const std::string& text) const {
  line += text;
  if (column + 1 < columns) {
    const std::size_t used = measure(text);
    if (maxSizes_[column] > used) line.append(maxSizes_[column] - used, ' ');
  }
  line += "   ";
}

void PrintableTable::Print() {
  grow(headers_);
  for (const auto& row : rows_) grow(row);
  const std::size_t columns = maxSizes_.size();

  std::string text;
  if (!headerPrinted_) {
    for (std::size_t c = 0; c < headers_.size(); ++c) appendCell(text, c, columns, HeaderColor(headers_[c]));
    text += '\n';
    headerPrinted_ = true;
  }
  for (const auto& row : rows_) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      appendCell(text, c, columns, c == 0 ? TableContentHeaderColor(row[c]) : row[c]);
    }
    text += '\n';
  }
  rows_.clear();
  writer_ << text;
  writer_.flush();
}

}  // namespace vexa::sdk::cirrane::terminal
