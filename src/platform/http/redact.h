// Hiding credentials in the text of an HTTP exchange before it is shown: header values, form
// fields and JSON members that hold secrets, and any later echo of a secret seen before.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform::http {

// What a hidden value is replaced with.
inline constexpr std::string_view kPrivateDataHidden = "[PRIVATE DATA HIDDEN]";

// Remembers the secrets it has hidden so that a later text echoing one of them (a token server
// that repeats the key in its refusal) is cleaned too, also where the echo is URL-encoded,
// JSON-escaped or Base64. Secrets shorter than four characters are
// not searched for: they cannot be told apart from ordinary text.
class Redactor {
 public:
  // A header value: Authorization and Proxy-Authorization keep their scheme word and lose the
  // credentials; cookies and headers named after a secret lose the whole value.
  std::string Header(std::string_view name, std::string_view value);
  // A URL: a password in it and secret query parameters are hidden.
  std::string Url(std::string_view url);
  // A body that is shown: secret members of a JSON text, secret fields of a URL-encoded form
  // (when `form` is true), and every secret seen so far.
  std::string Body(std::string_view body, bool form);
  // Every secret seen so far, wherever it appears in `text`.
  std::string Scrub(std::string text) const;

  const std::vector<std::string>& Secrets() const { return secrets_; }

 private:
  void learn(std::string_view secret);
  std::vector<std::string> secrets_;
};

// True for the names of members and fields that hold secrets (compared without regard to case):
// apikey, api_key, client_secret, password, passcode, refresh_token, access_token, id_token.
bool IsSecretName(std::string_view name);

// The JSON text with the value of every member named by IsSecretName replaced by the quoted
// hidden marker, whatever the value's kind; the rest of the text is kept byte for byte. The
// texts of the hidden string values are added to `found`. Text that is not JSON passes through.
std::string RedactJson(std::string_view text, std::vector<std::string>* found = nullptr);

// A URL-encoded form (or query) with the value of every secret field replaced by the hidden
// marker; the raw and the decoded values are added to `found`.
std::string RedactForm(std::string_view text, std::vector<std::string>* found = nullptr);

}  // namespace vexa::platform::http
