// What a service call returns beside its result: status, headers, decoded result, raw body.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace vexa::core {

using Bytes = std::vector<std::uint8_t>;
using Headers = std::map<std::string, std::vector<std::string>>;
// An answer body handed on unread.
using Stream = std::shared_ptr<std::istream>;

// The decoded answer of a call:
//   monostate       nothing was decoded (no result wanted, or an empty error answer)
//   nlohmann::json  a JSON answer; the typed client replaces it with its model's JSON form
//   std::string     the body as text (a text result was asked for)
//   Bytes           the body as bytes (a non-JSON answer without a text result)
//   Stream          the body as a stream (a stream result was asked for)
using ResultValue = std::variant<std::monostate, nlohmann::json, std::string, Bytes, Stream>;

struct DetailedResponse {
  int StatusCode = 0;
  core::Headers Headers;  // names in canonical form
  ResultValue Result;
  std::optional<Bytes> RawResult;  // the undecoded body, where the call says so

  int GetStatusCode() const { return StatusCode; }
  const core::Headers& GetHeaders() const { return Headers; }
  const ResultValue& GetResult() const { return Result; }
  const std::optional<Bytes>& GetRawResult() const { return RawResult; }
  // The result when it is a decoded JSON object (as error answers are), else nullptr.
  const nlohmann::json* GetResultAsMap() const;
  // The record as JSON indented by four blanks, members StatusCode, Headers, Result and
  // RawResult (Base64) in that order, absent values as null, followed by a line feed.
  std::string String() const;
};

}  // namespace vexa::core
