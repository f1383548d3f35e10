#include "platform/http/url.h"

#include "platform/text/text.h"

namespace vexa::platform::http {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

using platform::text::IsAsciiDigit;
using platform::text::IsAsciiLetter;
using platform::text::IsUrlUnreserved;
bool isSubDelim(char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

void appendEscaped(std::string& out, unsigned char c) {
  out += '%';
  out += kUpperHex[c >> 4];
  out += kUpperHex[c & 0xF];
}

// Decodes %XX escapes; with `plusIsBlank`, "+" is a blank (form encoding).
Result<std::string> unescape(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) {
        return Fail("invalid URL escape \"" + std::string(text.substr(i, 3)) + "\"");
      }
      const int hi = platform::text::HexDigitValue(text[i + 1]);
      const int lo = platform::text::HexDigitValue(text[i + 2]);
      if (hi < 0 || lo < 0) {
        return Fail("invalid URL escape \"" + std::string(text.substr(i, 3)) + "\"");
      }
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plusIsBlank) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

Result<void> checkHost(std::string_view host) {
  std::string_view name = host;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return Fail("missing ']' in host");
    name = host.substr(0, close + 1);
    port = host.substr(close + 1);
    if (!port.empty() && port.front() != ':') {
      return Fail("invalid port \"" + std::string(port) + "\" after host");
    }
  } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon);
  }
  for (std::size_t i = 1; i < port.size(); ++i) {
    if (!IsAsciiDigit(port[i])) return Fail("invalid port \"" + std::string(port) + "\" after host");
  }
  if (!name.empty() && name.front() == '[') return {};
  for (const char c : name) {
    if (!IsUrlUnreserved(c) && !isSubDelim(c) && c != '%' && static_cast<unsigned char>(c) < 0x80) {
      return Fail("invalid character \"" + std::string(1, c) + "\" in host name");
    }
  }
  return {};
}

Result<Url> parse(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return Fail("invalid control character in URL");
    }
  }
  Url url;
  std::string_view rest = text;
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.Fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  // A scheme is letters, digits, "+", "-" and "." before the first ":", starting with a
  // letter; anything else before a ":" makes the text a path.
  if (!rest.empty() && rest.front() == ':') return Fail("missing protocol scheme");
  if (!rest.empty() && IsAsciiLetter(rest.front())) {
    std::size_t i = 1;
    while (i < rest.size() &&
           (IsAsciiLetter(rest[i]) || IsAsciiDigit(rest[i]) || rest[i] == '+' || rest[i] == '-' || rest[i] == '.')) {
      ++i;
    }
    if (i < rest.size() && rest[i] == ':') {
      url.Scheme = std::string(rest.substr(0, i));
      for (char& c : url.Scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      rest = rest.substr(i + 1);
    }
  }
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    url.RawQuery = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      url.User = std::string(authority.substr(0, at));
      authority = authority.substr(at + 1);
    }
    if (auto ok = checkHost(authority); !ok) return std::unexpected(ok.error());
    url.HasAuthority = true;
    url.Host = std::string(authority);
  } else if (url.Scheme.empty()) {
    const auto firstSegment = rest.substr(0, rest.find('/'));
    if (firstSegment.find(':') != std::string_view::npos) {
      return Fail("first path segment in URL cannot contain colon");
    }
  }
  auto path = unescape(rest, false);
  if (!path) return std::unexpected(path.error());
  url.Path = std::move(*path);
  return url;
}

// The text for messages: user information (which may hold a password) is left out.
std::string withoutUserInfo(std::string_view text) {
  const auto start = text.find("://");
  if (start == std::string_view::npos) return std::string(text);
  const auto end = text.find_first_of("/?#", start + 3);
  const auto at = text.substr(0, end).rfind('@');
  if (at == std::string_view::npos || at < start) return std::string(text);
  return std::string(text.substr(0, start + 3)) + std::string(text.substr(at + 1));
}

}  // namespace

Result<Url> ParseUrl(std::string_view text) {
  auto url = parse(text);
  if (!url) return Fail("parse \"" + withoutUserInfo(text) + "\": " + url.error().Text());
  return url;
}

std::string Url::String() const {
  std::string out;
  if (!Scheme.empty()) out += Scheme + ":";
  if (HasAuthority) {
    out += "//";
    if (!User.empty()) out += User + "@";
    out += Host;
    if (!Path.empty() && Path.front() != '/') out += '/';
  }
  out += EscapePath(Path);
  if (!RawQuery.empty()) out += "?" + RawQuery;
  if (!Fragment.empty()) out += "#" + Fragment;
  return out;
}

std::string EscapePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    if (IsUrlUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/') {
      out += c;
    } else {
      appendEscaped(out, static_cast<unsigned char>(c));
    }
  }
  return out;
}

std::string QueryEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (IsUrlUnreserved(c)) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      appendEscaped(out, static_cast<unsigned char>(c));
    }
  }
  return out;
}

Result<std::string> QueryUnescape(std::string_view text) {
  return unescape(text, true);
}

Result<QueryValues> ParseQuery(std::string_view rawQuery) {
  QueryValues values;
  std::size_t start = 0;
  while (start <= rawQuery.size()) {
    const auto amp = rawQuery.find('&', start);
    const std::string_view pair = rawQuery.substr(start, amp == std::string_view::npos ? rawQuery.npos : amp - start);
    start = amp == std::string_view::npos ? rawQuery.size() + 1 : amp + 1;
    if (pair.empty()) continue;
    const auto equals = pair.find('=');
    auto name = QueryUnescape(pair.substr(0, equals));
    if (!name) return std::unexpected(name.error());
    auto value = QueryUnescape(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
    if (!value) return std::unexpected(value.error());
    values[*name].push_back(std::move(*value));
  }
  return values;
}

std::string EncodeQuery(const QueryValues& values) {
  std::string out;
  for (const auto& [name, list] : values) {
    const std::string key = QueryEscape(name);
    for (const std::string& value : list) {
      if (!out.empty()) out += '&';
      out += key;
      out += '=';
      out += QueryEscape(value);
    }
  }
  return out;
}

}  // namespace vexa::platform::http
