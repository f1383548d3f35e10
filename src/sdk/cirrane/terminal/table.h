// Column-aligned text tables for the terminal.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "platform/unicode/width.h"

namespace vexa::sdk::cirrane::terminal {

class Table {
 public:
  virtual ~Table() = default;
  // One logical row; a cell holding line breaks spans several printed lines.
  virtual void Add(const std::vector<std::string>& cells) = 0;
  // Prints the header line (the first time only) and the rows added since the last call.
  virtual void Print() = 0;
};

// Left-aligned columns measured in display columns with colour escapes ignored, so that bold
// headers and wide characters line up. Every column is as wide as its widest entry plus three
// blanks; the last one is not filled up.
class PrintableTable : public Table {
 public:
  PrintableTable(std::ostream& writer, std::vector<std::string> headers,
                 platform::unicode::WidthOptions width = platform::unicode::ConsoleWidthOptions());

  void Add(const std::vector<std::string>& cells) override;
  void Print() override;

  const std::vector<std::size_t>& MaxSizes() const { return maxSizes_; }

 private:
  std::size_t measure(const std::string& text) const;
  void grow(const std::vector<std::string>& row);
  void appendCell(std::string& line, std::size_t column, std::size_t columns, const std::string& text) const;

  std::ostream& writer_;
  std::vector<std::string> headers_;
  bool headerPrinted_ = false;
  std::vector<std::size_t> maxSizes_;
  std::vector<std::vector<std::string>> rows_;
  platform::unicode::WidthOptions width_;
};

}  // namespace vexa::sdk::cirrane::terminal
