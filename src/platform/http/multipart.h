// The frame of a multipart/form-data body: a random boundary, the lines that open each part with
// its headers, and the closing line. What each part holds is the caller's to write.
#pragma once

#include <string>
#include <string_view>

namespace vexa::platform::http {

// A fresh random multipart boundary: 60 hexadecimal digits.
std::string NewMultipartBoundary();

class MultipartFrame {
 public:
  MultipartFrame() : boundary_(NewMultipartBoundary()) {}

  // "multipart/form-data; boundary=<boundary>".
  std::string ContentType() const { return "multipart/form-data; boundary=" + boundary_; }
  // Appends the boundary line that opens a part, "Content-Disposition: <disposition>", the
  // part's Content-Type when one is given, and the blank line before its contents.
  void BeginPart(std::string& out, std::string_view disposition, std::string_view contentType = {});
  // Appends the closing boundary line.
  void End(std::string& out);

 private:
  void boundaryLine(std::string& out);

  std::string boundary_;
  bool first_ = true;
};

}  // namespace vexa::platform::http
