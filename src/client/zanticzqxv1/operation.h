// The shape that all 21 operations share, so that each operation states only what differs:
//
//   presence check and validation of the options record -> precondition -> request line ->
//   headers (caller's, then User-Agent, then the operation's own) -> "version" query ->
//   operation-specific query and body -> build -> send -> decode -> result or response form.
//
// Internal to the client; the operations_*.cpp files use it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/zanticzqxv1/zantic_zqx_v1.h"
#include "core/model_form.h"
#include "core/model_walk.h"
#include "core/request_builder.h"
#include "core/validate.h"

namespace vexa::client::zanticzqxv1::detail {

template <class Options>
struct Operation {
  // Every member has a default so that operations may name only what they use.
  std::string_view paramName{};  // "createProfileOptions": used in the presence and validation texts
  const char* method = nullptr;
  const char* pathSegment = nullptr;                             // "v1/profiles"
  std::optional<std::string> Options::*pathParameter = nullptr;  // the record's ID or FlowID
  bool sendVersion = true;
  // The operation's own headers, set after the caller's and the User-Agent, in order; each
  // replaces an earlier value of the same name.
  std::vector<std::pair<std::string, std::string>> ownHeaders{};
  // Checked before anything is built ("Archive File must be supplied").
  std::function<Result<void>(const Options&)> precondition{};
  // The operation's own query parameters and body, after "version"; may set headers too.
  std::function<Result<void>(const Options&, core::RequestBuilder&)> fill{};
  // Where the answer goes; DeleteUserSpecificArtifacts reads none.
  bool decodeAnswer = true;
};

// The request line, the headers and the "version" query of an operation, for a record that
// passed its checks.
[[nodiscard]] Result<core::RequestBuilder> StartRequest(
    const ZanticZqxV1& client, const char* method, const char* pathSegment, const std::string* pathParameter,
    const HeaderMap& callerHeaders, const std::vector<std::pair<std::string, std::string>>& ownHeaders,
    bool sendVersion);

// Builds the request and sends it.
ResponseReturn BuildAndSend(ZanticZqxV1& client, core::RequestBuilder& builder, bool decodeAnswer);

// Sets a header, replacing a value stored under any spelling of its name.
void SetHeader(core::RequestBuilder& builder, const std::string& name, std::string value);

// The members of a JSON request body that the operation names itself, each as its JSON text.
// They go out in name order; a model inside is written in the order of its own fields.
using BodyMembers = std::map<std::string, std::string>;

// The body's JSON text, on one line, members in name order.
std::string BodyJSON(const BodyMembers& members);

// Writes a present field into a JSON body under `name`: texts and booleans as they are, lists
// of models as arrays of their JSON form (a present empty list as an empty array).
template <class T>
void PutIfPresent(BodyMembers& body, const char* name, const std::optional<T>& value) {
  if (!value) return;
  std::string text;
  if constexpr (core::detail::IsVector<T>::value) {
    text += '[';
    for (const auto& element : *value) {
      if (text.size() > 1) text += ',';
      core::AppendModelBody(text, element);
    }
    text += ']';
  } else if constexpr (std::is_same_v<T, bool>) {
    text = *value ? "true" : "false";
  } else {
    static_assert(std::is_same_v<T, std::string>, "a body member is a text, a flag or a list of models");
    platform::json::AppendQuoted(text, *value);
  }
  body[name] = std::move(text);
}

// "true" / "false".
inline std::string BoolText(bool value) {
  return value ? "true" : "false";
}

template <class Options>
ResponseReturn Send(ZanticZqxV1& client, const Options* options, const Operation<Options>& op) {
  if (auto valid = core::ValidateStruct(options, op.paramName); !valid) {
    return {nullptr, core::CallError(valid.error())};
  }
  if (op.precondition) {
    if (auto ok = op.precondition(*options); !ok) return {nullptr, core::CallError(ok.error())};
  }
  const std::string* parameter = nullptr;
  if (op.pathParameter != nullptr) {
    const auto& value = options->*(op.pathParameter);
    if (value) parameter = &*value;
  }
  auto builder =
      StartRequest(client, op.method, op.pathSegment, parameter, options->Headers, op.ownHeaders, op.sendVersion);
  if (!builder) return {nullptr, core::CallError(builder.error())};
  if (op.fill) {
    if (auto ok = op.fill(*options, *builder); !ok) return {nullptr, core::CallError(ok.error())};
  }
  return BuildAndSend(client, *builder, op.decodeAnswer);
}

// The parsed JSON answer, or nullptr when the answer was not JSON or was null.
const platform::json::Value* AnswerObject(const core::DetailedResponse& response);

// Replaces the response's Result by the typed result's form. An undecoded body that stood there
// (an answer that was not JSON) moves to RawResult, so that it is never printed as a result.
void KeepOnlyRaw(core::DetailedResponse& response, core::ResultValue typed);

// The error of an answer that did not decode into the operation's model.
inline core::CallError DecodingError(const Error& cause) {
  core::CallError error(cause);
  error.kind = core::CallErrorKind::kDecoding;
  return error;
}

// Result form with one model. The typed result and the response's Result are the same model;
// the parsed answer is released once it is decoded.
template <class M>
ResultReturn<M> DecodeResult(const ZanticZqxV1& client, ResponseReturn sent) {
  ResultReturn<M> out{nullptr, std::move(sent.Response), std::move(sent.Error)};
  if (out.Error || out.Response == nullptr) return out;
  const platform::json::Value* raw = AnswerObject(*out.Response);
  if (raw == nullptr) {  // not a JSON object: the typed result is absent
    KeepOnlyRaw(*out.Response, std::monostate{});
    return out;
  }
  if (client.FormsOnly) {
    auto form = core::MakeAnswerForm<M>(std::get<core::JsonDocument>(out.Response->Result));
    if (!form) {
      out.Error = DecodingError(form.error());
      return out;  // the response keeps the raw object
    }
    out.Response->Result = std::move(*form);
    return out;
  }
  std::optional<M> model;
  if (auto decoded = core::UnmarshalModel<M>(*raw, {}, model, &core::DecodeModel<M>); !decoded) {
    out.Error = DecodingError(decoded.error());
    return out;  // the response keeps the raw object
  }
  if (!model) return out;
  out.Result = std::make_shared<M>(std::move(*model));
  out.Response->Result = core::MakeModelResult<M>(out.Result);
  return out;
}

// Result form with a map from member name to model.
template <class M>
ResultReturn<std::map<std::string, M>> DecodeMapResult(const ZanticZqxV1& client, ResponseReturn sent) {
  using Map = std::map<std::string, M>;
  ResultReturn<Map> out{nullptr, std::move(sent.Response), std::move(sent.Error)};
  if (out.Error || out.Response == nullptr) return out;
  const platform::json::Value* raw = AnswerObject(*out.Response);
  if (raw == nullptr) {
    out.Result = std::make_shared<Map>();  // nothing decoded: an empty map
    KeepOnlyRaw(*out.Response, core::MakeModelResult<Map>(out.Result));
    return out;
  }
  if (client.FormsOnly) {
    auto form = core::MakeAnswerForm<Map>(std::get<core::JsonDocument>(out.Response->Result));
    if (!form) {
      out.Error = DecodingError(form.error());
      return out;
    }
    out.Response->Result = std::move(*form);
    return out;
  }
  std::optional<Map> models;
  if (auto decoded = core::UnmarshalModel<M>(*raw, {}, models, &core::DecodeModel<M>); !decoded) {
    out.Error = DecodingError(decoded.error());
    if (models) out.Result = std::make_shared<Map>(std::move(*models));  // the entries decoded before the failure
    return out;
  }
  out.Result = models ? std::make_shared<Map>(std::move(*models)) : std::make_shared<Map>();
  out.Response->Result = core::MakeModelResult<Map>(out.Result);
  return out;
}

// Response form: the model is reachable only as the response's Result.
template <class M>
ResponseReturn DecodeResponse(const ZanticZqxV1& client, ResponseReturn sent) {
  auto decoded = DecodeResult<M>(client, std::move(sent));
  return {std::move(decoded.Response), std::move(decoded.Error)};
}

}  // namespace vexa::client::zanticzqxv1::detail
