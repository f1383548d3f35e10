/*
 * Talks to the IAM service over REST and turns its JSON answers into tokens, endpoint data or
 * typed errors. The calls of IamTokenClient build a request and pass it to send together with a
 * decoder that fills a local variable, which is returned only if sending succeeded. The Unmarshal
 * functions do the decoding through the json_fields helpers. Failures go through MapError, which
 * uses UnmarshalAPIError to read the error body and picks the error type from the code in it.
 */
#include "sdk/cirrane/authentication/iam/iam.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "sdk/cirrane/authentication/json_fields.h"

namespace vexa::sdk::cirrane::authentication::iam {
namespace {

namespace rest = common::rest;
using json_fields::Read;

// Both tests are needed: the suffixes have eight characters, so a length of ten leaves exactly two
// for the prefix, whatever they are. "CMNIM0407E" matches "NIM0407E", while "NIM0407E" alone or
// with a longer prefix does not.
bool isCode(const std::string& code, const char* suffix) {
  return code.size() == 10 && code.ends_with(suffix);
}

// Owns its configuration and REST client. The decoders write to locals of the calling method by
// reference, which works because the exchange is finished when send returns.
class IamTokenClient final : public Client {
 public:
  IamTokenClient(Config config, rest::Client restClient) : config_(std::move(config)), rest_(std::move(restClient)) {}

  TokenResult<Token> GetToken(const TokenRequest& tokenRequest) override {
    rest::Values form = tokenRequest.Form();
    const auto& types = tokenRequest.ResponseTypes();
    // The UAA client's credentials go into the form only when a UAA token is asked for. They are
    // separate from the client ID and secret in the Authorization header.
    if (std::find(types.begin(), types.end(), kResponseTypeUAA) != types.end()) {
      form["uaa_client_id"].push_back(config_.UAAClientID);
      form["uaa_client_secret"].push_back(config_.UAAClientSecret);
    }
    // The default applies only if the caller named no response type, so an explicit choice is not
    // overwritten.
    if (types.empty()) form["response_type"] = {kResponseTypeIAM};

    const std::string address =
        config_.TokenEndpoint.empty() ? config_.IAMEndpoint + "/identity/token" : config_.TokenEndpoint;
    Token token;
    auto sent =
        send(authorised(address, form),
             rest::Target::Decoder([&token](const nlohmann::json& value) { return UnmarshalToken(value, token); }));
    if (!sent) return FailToken(sent.error());
    return token;
  }

  TokenResult<Endpoint> GetEndpoint() override {
    // The endpoint description is fetched with a plain GET, without the client credentials that
    // the two POST calls send.
    rest::Request request = rest::GetRequest(config_.IAMEndpoint + "/identity/.well-known/openid-configuration");
    Endpoint endpoint;
    auto sent = send(request, rest::Target::Decoder([&endpoint](const nlohmann::json& value) {
                       return UnmarshalEndpoint(value, endpoint);
                     }));
    if (!sent) return FailToken(sent.error());
    return endpoint;
  }

  TokenResult<std::string> InitiateVarnPhoneFactor(const TokenRequest& tokenRequest) override {
    std::string authenticationToken;
    auto sent = send(authorised(config_.IAMEndpoint + "/identity/initiate_varn_2fa", tokenRequest.Form()),
                     rest::Target::Decoder([&authenticationToken](const nlohmann::json& value) -> Result<void> {
                       // ExpectObject comes first because Read treats a value that is not an
                       // object as having no such member, and an array or a string would otherwise
                       // pass as success with an empty token.
                       if (auto ok = json_fields::ExpectObject(value, "InitiateVarnPhoneFactor"); !ok) return ok;
                       return Read(value, "InitiateVarnPhoneFactor", "authenticationToken", authenticationToken);
                     }));
    if (!sent) return FailToken(sent.error());
    return authenticationToken;
  }

 private:
  // A form POST that authenticates the host program as the configured client.
  rest::Request authorised(const std::string& address, const rest::Values& form) const {
    rest::Request request = rest::PostRequest(address);
    request.Set("Authorization", BasicAuthorization(config_.ClientID, config_.ClientSecret));
    request.Fields(form);
    return request;
  }

  // The one place where REST errors become token errors, so callers pass on sent.error() without
  // mapping it again.
  TokenResult<void> send(rest::Request request, const rest::Target& respV) {
    auto answer = rest_.Do(request, respV);
    if (!answer) return FailToken(MapError(answer.error()));
    return {};
  }

  Config config_;
  rest::Client rest_;
};

}  // namespace

Result<void> UnmarshalToken(const nlohmann::json& value, Token& token) {
  static constexpr const char* kRecord = "Token";
  // The reads in the list are evaluated in order before FirstFailure looks at them, so a failed
  // read does not stop the later ones; the earliest failure is the one reported. An absent or null
  // member is no failure and leaves its field as it was.
  return json_fields::ReadRecord(value, kRecord, token, [&value](Token& decoded) {
    return json_fields::FirstFailure({json_fields::ReadOAuthMembers(value, kRecord, decoded),
                                      Read(value, kRecord, "expiration", decoded.Expiry),
                                      Read(value, kRecord, "uaa_token", decoded.UAAToken),
                                      Read(value, kRecord, "uaa_refresh_token", decoded.UAARefreshToken),
                                      Read(value, kRecord, "varn_user_id", decoded.VarnUserID),
                                      Read(value, kRecord, "varn_token", decoded.VarnToken)});
  });
}

Result<void> UnmarshalEndpoint(const nlohmann::json& value, Endpoint& endpoint) {
  static constexpr const char* kRecord = "Endpoint";
  return json_fields::ReadRecord(value, kRecord, endpoint, [&value](Endpoint& decoded) {
    return json_fields::FirstFailure({Read(value, kRecord, "authorization_endpoint", decoded.AuthURL),
                                      Read(value, kRecord, "token_endpoint", decoded.TokenURL),
                                      Read(value, kRecord, "passcode_endpoint", decoded.PasscodeURL)});
  });
}

Result<void> UnmarshalAPIError(const nlohmann::json& value, APIError& error) {
  static constexpr const char* kRecord = "APIError";
  return json_fields::ReadRecord(value, kRecord, error, [&value](APIError& decoded) -> Result<void> {
    if (auto ok = json_fields::FirstFailure({Read(value, kRecord, "errorCode", decoded.ErrorCode),
                                             Read(value, kRecord, "errorMessage", decoded.ErrorMessage),
                                             Read(value, kRecord, "errorDetails", decoded.ErrorDetails)});
        !ok) {
      return ok;
    }
    // The requirements object is optional: absent or null, it leaves its fields alone and decoding
    // succeeds. Present with another type, it fails the decoding, and MapError then returns the
    // original error.
    const auto it = value.find("requirements");
    if (!value.is_object() || it == value.end() || it->is_null()) return {};
    if (auto ok = json_fields::ExpectObject(*it, "APIError.requirements"); !ok) return ok;
    return json_fields::FirstFailure({Read(*it, "Requirements", "code", decoded.Requirements.ErrorCode),
                                      Read(*it, "Requirements", "error", decoded.Requirements.ErrorMessage)});
  });
}

// The suffix checks run from special to general, and ServerError takes any code that matched none
// of them. For example, "CMNIM0408E" gives RefreshTokenExpiryError, while an unlisted code keeps
// its HTTP status and code in a ServerError.
TokenError MapError(const common::rest::RestError& error) {
  APIError body;
  if (!json_fields::DecodeErrorBody(error,
                                    [&body](const nlohmann::json& value) { return UnmarshalAPIError(value, body); })) {
    return error;
  }
  // A body can decode well and still not be an IAM error: {} has no errorCode, so the original
  // error is kept.
  if (body.ErrorCode.empty()) return error;
  // The details are preferred as the description, and the message stands in when they are empty.
  const std::string description = body.ErrorDetails.empty() ? body.ErrorMessage : body.ErrorDetails;
  if (isCode(body.ErrorCode, kErrorCodeExternalAuthenticationSuffix)) {
    // This case reports the code and message from requirements, not the outer ones used for the
    // other types.
    return ExternalAuthenticationError{body.Requirements.ErrorCode, body.Requirements.ErrorMessage};
  }
  if (isCode(body.ErrorCode, kErrorCodeInvalidTokenSuffix)) return InvalidTokenError{description};
  if (isCode(body.ErrorCode, kErrorCodeRefreshTokenExpiredSuffix)) return RefreshTokenExpiryError{description};
  // Response() is not null here, because DecodeErrorBody returns false for an error without a
  // response.
  return ServerError{error.Response()->StatusCode, body.ErrorCode, description};
}

std::unique_ptr<Client> NewClient(Config config, common::rest::Client restClient) {
  return std::make_unique<IamTokenClient>(std::move(config), std::move(restClient));
}

}  // namespace vexa::sdk::cirrane::authentication::iam
