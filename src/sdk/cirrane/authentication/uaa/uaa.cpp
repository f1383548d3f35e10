/*
 * Trades token requests for UAA tokens over HTTP and turns refusals into typed errors. GetToken is
 * the one path to a token; ConnectToIAM only builds a request with the IAM grant and hands it on.
 * UnmarshalToken decodes the answer of a successful request, while a failure goes through
 * MapError, which looks for a UAA error code in the body.
 */
#include "sdk/cirrane/authentication/uaa/uaa.h"

#include <nlohmann/json.hpp>

#include "sdk/cirrane/authentication/json_fields.h"

namespace vexa::sdk::cirrane::authentication::uaa {
namespace {

namespace rest = common::rest;
using json_fields::Read;

class UaaTokenClient final : public Client {
 public:
  UaaTokenClient(Config config, rest::Client restClient) : config_(std::move(config)), rest_(std::move(restClient)) {}

  TokenResult<Token> GetToken(const TokenRequest& tokenRequest) override {
    rest::Values form = tokenRequest.Form();
    // Form writes response_type even when no types were asked for, so the empty text is replaced
    // here. The check looks at the list only: a response_type given as a parameter is replaced
    // too.
    if (tokenRequest.ResponseTypes().empty()) form["response_type"] = {kResponseTypeUAA};

    rest::Request request = rest::PostRequest(config_.UAAEndpoint + "/oauth/token");
    request.Set("Authorization", BasicAuthorization(config_.ClientID, config_.ClientSecret));
    request.Field("scope", "").Fields(form);
    Token token;
    auto answer = rest_.Do(
        request, rest::Target::Decoder([&token](const nlohmann::json& value) { return UnmarshalToken(value, token); }));
    if (!answer) return FailToken(MapError(answer.error()));
    return token;
  }

  TokenResult<Token> ConnectToIAM(const std::string& iamAccessToken) override {
    // No response type is set, so GetToken asks for uaa.
    TokenRequest request(kGrantTypeIAMToken);
    request.SetTokenParam("iam_token", iamAccessToken);
    return GetToken(request);
  }

  TokenResult<void> DisconnectIAM(const std::string& uaaToken) override {
    rest::Request request = rest::PostRequest(config_.UAAEndpoint + "/oauth/token/disconnect");
    // The argument becomes the whole header value. Nothing is put in front, so a scheme such as
    // bearer has to be part of it.
    request.Set("Authorization", uaaToken);
    auto answer = rest_.Do(request);
    if (!answer) return FailToken(MapError(answer.error()));
    return {};
  }

 private:
  Config config_;
  rest::Client rest_;
};

}  // namespace

Result<void> UnmarshalToken(const nlohmann::json& value, Token& token) {
  // Expiry is not among the members read and keeps the value the caller's record had.
  return json_fields::ReadRecord(value, "Token", token, [&value](Token& decoded) {
    return json_fields::ReadOAuthMembers(value, "Token", decoded);
  });
}

Result<void> UnmarshalAPIError(const nlohmann::json& value, APIError& error) {
  static constexpr const char* kRecord = "APIError";
  return json_fields::ReadRecord(value, kRecord, error, [&value](APIError& decoded) {
    return json_fields::FirstFailure({Read(value, kRecord, "error", decoded.ErrorCode),
                                      Read(value, kRecord, "error_description", decoded.Description)});
  });
}

TokenError MapError(const common::rest::RestError& error) {
  APIError body;
  if (!json_fields::DecodeErrorBody(error,
                                    [&body](const nlohmann::json& value) { return UnmarshalAPIError(value, body); })) {
    // This also covers a request that got no answer, so the code below can rely on
    // error.Response() being there.
    return error;
  }
  if (body.ErrorCode == "invalid_token") return InvalidTokenError{body.Description};
  if (body.ErrorCode == "invalid_grant") return InvalidGrantTypeError{body.Description};
  // Any other code keeps its HTTP status: a 401 with invalid_client becomes a ServerError with 401
  // and invalid_client. A JSON body without a code, such as {}, falls through to the unchanged
  // error.
  if (!body.ErrorCode.empty()) return ServerError{error.Response()->StatusCode, body.ErrorCode, body.Description};
  return error;
}

std::unique_ptr<Client> NewClient(Config config, common::rest::Client restClient) {
  return std::make_unique<UaaTokenClient>(std::move(config), std::move(restClient));
}

}  // namespace vexa::sdk::cirrane::authentication::uaa
