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

#include "platform/json/document.h"

namespace vexa::core {

using Bytes = std::vector<std::uint8_t>;
using Headers = std::map<std::string, std::vector<std::string>>;
// An answer body handed on unread.
using Stream = std::shared_ptr<std::istream>;

// A JSON answer parsed into a compact document; shared, read-only.
using JsonDocument = std::shared_ptr<const platform::json::Document>;

// The JSON form of a typed result (model_form.h makes it): a document value, with what it refers
// to kept alive: the answer it was checked against, or the decoded model.
struct ResultForm {
  std::shared_ptr<const void> owner;
  std::shared_ptr<const platform::json::Arena> arena;  // the parts of the form that were built
  platform::json::Value root;
};

// The decoded answer of a call:
//   monostate       nothing was decoded (no result wanted, an empty error answer, a stream)
//   Bytes           the body of a successful answer that is not JSON
//   JsonDocument    a JSON answer (an error answer's object too); the typed client replaces a
//                   successful one with its model's form
//   ResultForm      the form of the typed model an operation decoded the answer into
using ResultValue = std::variant<std::monostate, Bytes, JsonDocument, ResultForm>;

// The result as one JSON value: null for none, a Base64 text for bytes (made in `arena`), the
// parsed answer, the model's form.
platform::json::Value ResultAsValue(const ResultValue& result, platform::json::Arena& arena);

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
  const platform::json::Value* GetResultAsMap() const;
  // The record as JSON indented by four blanks, members StatusCode, Headers, Result and
  // RawResult (Base64) in that order, absent values as null, followed by a line feed.
  std::string String() const;
};

}  // namespace vexa::core
