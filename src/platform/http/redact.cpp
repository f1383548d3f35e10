/*
 * Replaces secrets in headers, URLs and bodies with a fixed marker and remembers them, so that
 * later text can be searched for the same values. Two stateless passes, one over JSON and one over
 * form or query text, pick out secrets by name and hand them back through `found`. Redactor passes
 * those, and what it takes from headers and URL passwords, to learn; the list built there is the
 * state its methods share, and Scrub replaces its entries wherever they occur. Order matters:
 * Scrub hides a secret only in text handled after it was learned, so a request must go through
 * before the reply that may echo it.
 */
#include "platform/http/redact.h"

#include <algorithm>
#include <cctype>

#include "platform/text/text.h"

namespace vexa::platform::http {
namespace {

constexpr std::size_t kMinSecret = 4;

bool isJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::size_t skipSpace(std::string_view text, std::size_t i) {
  while (i < text.size() && isJsonSpace(text[i])) ++i;
  return i;
}

// The index after the closing quote of the string that starts at `i`; npos when unterminated.
std::size_t stringEnd(std::string_view text, std::size_t i) {
  for (std::size_t j = i + 1; j < text.size(); ++j) {
    if (text[j] == '\\') {
      ++j;
    } else if (text[j] == '"') {
      return j + 1;
    }
  }
  return std::string_view::npos;
}

// The index after the JSON value that starts at `i` (the end of the text when it is cut off).
std::size_t valueEnd(std::string_view text, std::size_t i) {
  if (i >= text.size()) return text.size();
  // An unterminated string gives npos, which the minimum turns into the end of the text.
  if (text[i] == '"') return std::min(stringEnd(text, i), text.size());
  if (text[i] == '{' || text[i] == '[') {
    int depth = 0;
    for (std::size_t j = i; j < text.size(); ++j) {
      const char c = text[j];
      // Strings are stepped over whole, so a bracket inside one, as in {"a":"}"}, does not change
      // the depth. The --j below makes up for the loop's own ++j.
      if (c == '"') {
        j = stringEnd(text, j);
        if (j == std::string_view::npos) return text.size();
        --j;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        return j + 1;
      }
    }
    return text.size();
  }
  // A number, true, false or null has no closing mark and runs to the next comma, bracket or
  // blank.
  std::size_t j = i;
  while (j < text.size() && text[j] != ',' && text[j] != '}' && text[j] != ']' && !isJsonSpace(text[j])) ++j;
  return j;
}

std::string formDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      // Form encoding writes a blank as "+"; a "%" without two hex digits after it is kept as it
      // stands.
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && platform::text::HexDigitValue(text[i + 1]) >= 0 &&
               platform::text::HexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(platform::text::HexDigitValue(text[i + 1]) * 16 +
                               platform::text::HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Header names that say their value is a secret, beyond the authorization headers.
bool isSecretHeader(const std::string& lowerName) {
  // With dashes turned into underscores, "x-api-key" becomes "x_api_key" and contains "api_key".
  // The words below match anywhere in the name, while IsSecretName needs the whole name and adds
  // "passcode" to them.
  std::string name = lowerName;
  std::replace(name.begin(), name.end(), '-', '_');
  if (name == "cookie" || name == "set_cookie" || IsSecretName(name)) return true;
  for (const char* word : {"apikey", "api_key", "secret", "password", "token"}) {
    if (name.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool IsSecretName(std::string_view name) {
  const std::string key = text::ToLower(name);
  for (const char* secret :
       {"apikey", "api_key", "client_secret", "password", "passcode", "refresh_token", "access_token", "id_token"}) {
    if (key == secret) return true;
  }
  return false;
}

std::string RedactJson(std::string_view text, std::vector<std::string>* found) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t quote = text.find('"', i);
    if (quote == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, quote - i));
    const std::size_t end = stringEnd(text, quote);
    if (end == std::string_view::npos) {
      // A string that is cut off cannot be a complete member name, so the rest is copied
      // unchanged.
      out.append(text.substr(quote));
      break;
    }
    out.append(text.substr(quote, end - quote));
    i = end;
    const std::size_t colon = skipSpace(text, i);
    // A string counts as a member name only when a colon follows it; string values come through
    // this loop as well and are passed over here. For "password" at 0, `end` is 10 and the name is
    // the 8 characters from 1.
    if (colon >= text.size() || text[colon] != ':' || !IsSecretName(text.substr(quote + 1, end - quote - 2))) {
      continue;
    }
    const std::size_t value = skipSpace(text, colon + 1);
    const std::size_t valueStop = valueEnd(text, value);
    out.append(text.substr(i, value - i));
    if (found != nullptr && value < text.size()) {
      std::string_view hidden = text.substr(value, valueStop - value);
      if (hidden.size() >= 2 && hidden.front() == '"' && hidden.back() == '"') {
        hidden = hidden.substr(1, hidden.size() - 2);
      }
      found->emplace_back(hidden);
    }
    // The marker is quoted even where the value was a number or an object, so the member still
    // holds a valid JSON value.
    out += '"';
    out += kPrivateDataHidden;
    out += '"';
    i = valueStop;
  }
  return out;
}

std::string RedactForm(std::string_view text, std::vector<std::string>* found) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    // Pairs are split before anything is decoded, so a "%26" inside a value does not end it. Text
    // without "&" is one pair, and a trailing "&" leaves an empty last pair.
    const std::size_t end = text.find('&', start);
    const std::string_view pair =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const std::size_t equals = pair.find('=');
    // The name is decoded for the comparison only: "client%5Fsecret" is recognised but written out
    // as it came.
    if (equals != std::string_view::npos && IsSecretName(formDecode(pair.substr(0, equals)))) {
      const std::string_view raw = pair.substr(equals + 1);
      if (found != nullptr) {
        found->emplace_back(raw);
        found->push_back(formDecode(raw));
      }
      out.append(pair.substr(0, equals + 1));
      out += kPrivateDataHidden;
    } else {
      out.append(pair);
    }
    if (end == std::string_view::npos) break;
    out += '&';
    start = end + 1;
  }
  return out;
}

void Redactor::learn(std::string_view secret) {
  if (secret.size() < kMinSecret) return;
  auto add = [this](std::string form) {
    if (std::find(secrets_.begin(), secrets_.end(), form) == secrets_.end()) secrets_.push_back(std::move(form));
  };
  for (std::string& form : text::EchoForms(secret)) add(std::move(form));
  // Longer first, so that a secret that contains another is hidden whole.
  std::stable_sort(secrets_.begin(), secrets_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string Redactor::Header(std::string_view name, std::string_view value) {
  const std::string key = text::ToLower(name);
  if (key == "authorization" || key == "proxy-authorization") {
    const std::size_t space = value.find(' ');
    // Without a blank, scheme and credentials cannot be told apart, so the whole value is hidden.
    if (space == std::string_view::npos) {
      learn(value);
      return std::string(kPrivateDataHidden);
    }
    const std::string_view scheme = value.substr(0, space);
    const std::string_view credentials = value.substr(space + 1);
    learn(credentials);
    if (text::ToLower(scheme) == "basic") {
      // Basic credentials decode to "user:password", and an echo may hold the pair or the password
      // alone, so both are learned. Credentials that do not decode give an empty string, which
      // learn ignores as too short.
      const std::string decoded =
          text::Base64Decode(credentials, text::Base64Alphabet::kStandard).value_or(std::string());
      learn(decoded);
      if (const auto colon = decoded.find(':'); colon != std::string::npos) learn(decoded.substr(colon + 1));
    }
    return std::string(scheme) + " " + std::string(kPrivateDataHidden);
  }
  if (isSecretHeader(key)) {
    learn(value);
    return std::string(kPrivateDataHidden);
  }
  return Scrub(std::string(value));
}

std::string Redactor::Url(std::string_view url) {
  std::string out(url);
  const std::size_t schemeEnd = out.find("://");
  if (schemeEnd != std::string::npos) {
    const std::size_t authorityEnd = out.find_first_of("/?#", schemeEnd + 3);
    // The search backwards starts where the authority ends, so an "@" in the path or query is not
    // taken for the end of the user information.
    const std::size_t at = out.rfind('@', authorityEnd == std::string::npos ? out.size() : authorityEnd);
    if (at != std::string::npos && at > schemeEnd) {
      const std::size_t colon = out.find(':', schemeEnd + 3);
      if (colon != std::string::npos && colon < at) {
        learn(formDecode(out.substr(colon + 1, at - colon - 1)));
        learn(out.substr(colon + 1, at - colon - 1));
        out.replace(colon + 1, at - colon - 1, kPrivateDataHidden);
      }
    }
  }
  // Searched for only now, because replacing the password may have shifted every later position.
  const std::size_t query = out.find('?');
  if (query != std::string::npos) {
    const std::size_t fragment = out.find('#', query);
    const std::size_t length = fragment == std::string::npos ? std::string::npos : fragment - query - 1;
    std::vector<std::string> found;
    const std::string redacted = RedactForm(std::string_view(out).substr(query + 1, length), &found);
    for (const std::string& secret : found) learn(secret);
    out.replace(query + 1, length == std::string::npos ? out.size() : length, redacted);
  }
  return Scrub(std::move(out));
}

std::string Redactor::Body(std::string_view body, bool form) {
  std::vector<std::string> found;
  std::string out = RedactJson(body, &found);
  if (form) out = RedactForm(out, &found);
  // Everything found is learned before the scrub, so a copy of a secret elsewhere in the same body
  // is hidden too, even ahead of the field that revealed it.
  for (const std::string& secret : found) learn(secret);
  return Scrub(std::move(out));
}

std::string Redactor::Scrub(std::string text) const {
  // Relies on learn's longest-first order: with "abcd" ahead of "abcdef", the text "abcdef" would
  // keep its "ef" after the marker.
  for (const std::string& secret : secrets_) {
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + kPrivateDataHidden.size())) {
      text.replace(at, secret.size(), kPrivateDataHidden);
    }
  }
  return text;
}

}  // namespace vexa::platform::http
