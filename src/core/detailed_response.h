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

#include "platform/json/document.h"

namespace vexa::core {

using Bytes = std::vector<std::uint8_t>;
using Headers = std::map<std::string, std::vector<std::string>>;
// An answer body handed on unread.
using Stream = std::shared_ptr<std::istream>;

// A JSON answer parsed into a compact document; shared, read-only.
using JsonDocument = std::shared_ptr<const platform::json::Document>;

// A typed result: a decoded model, which writes its own JSON form (the form EncodeModel gives).
class TypedResult {
 public:
  virtual ~TypedResult() = default;
  // The JSON text, indented by `indent` blanks a level, handed to `spill` as it grows.
  virtual void AppendIndented(std::string& out, int indent, const platform::json::Spill& spill) const = 0;
  // The same value as a document value built in `arena`; its strings refer into the model, so
  // it lives as long as both.
  virtual platform::json::Value Build(platform::json::Arena& arena) const = 0;
};
using ModelResult = std::shared_ptr<const TypedResult>;

// The decoded answer of a call:
//   monostate       nothing was decoded (no result wanted, or an empty error answer)
//   nlohmann::json  a JSON error answer, or a small value set by the caller
//   std::string     the body as text (a text result was asked for)
//   Bytes           the body as bytes (a non-JSON answer without a text result)
//   Stream          the body as a stream (a stream result was asked for)
//   JsonDocument    a JSON answer; the typed client replaces it with its model
//   ModelResult     the typed model an operation decoded the answer into
using ResultValue = std::variant<std::monostate, nlohmann::json, std::string, Bytes, Stream, JsonDocument, ModelResult>;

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
