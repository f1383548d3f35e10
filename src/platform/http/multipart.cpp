#include "platform/http/multipart.h"

#include <random>

namespace vexa::platform::http {

std::string NewMultipartBoundary() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::string boundary;
  boundary.reserve(60);
  for (int i = 0; i < 30; ++i) {
    const unsigned byte = device() & 0xFF;
    boundary += kHex[byte >> 4];
    boundary += kHex[byte & 0xF];
  }
  return boundary;
}

void MultipartFrame::boundaryLine(std::string& out) {
  out += first_ ? "--" : "\r\n--";
  first_ = false;
  out += boundary_;
}

void MultipartFrame::BeginPart(std::string& out, std::string_view disposition, std::string_view contentType) {
  boundaryLine(out);
  out += "\r\nContent-Disposition: ";
  out += disposition;
  out += "\r\n";
  if (!contentType.empty()) {
    out += "Content-Type: ";
    out += contentType;
    out += "\r\n";
  }
  out += "\r\n";
}

void MultipartFrame::End(std::string& out) {
  boundaryLine(out);
  out += "--\r\n";
}

}  // namespace vexa::platform::http
