/*
 * Builds the texts of the typed token errors from a translated prefix or template and the words
 * the token server sent, which are put in untranslated.
 */
#include "sdk/cirrane/authentication/token_errors.h"

#include "sdk/i18n/i18n.h"

namespace vexa::sdk::cirrane::authentication {

std::string InvalidTokenError::Text() const {
  // Only the prefix is a translation key; an empty description leaves the prefix alone.
  return i18n::T("Invalid token: ") + Description;
}

std::string InvalidGrantTypeError::Text() const {
  return i18n::T("Invalid grant type: ") + Description;
}

std::string ServerError::Text() const {
  // The names in the map have to match those in the template, or a placeholder gets no value.
  return i18n::T(
      "Remote server error. Status code: {{.StatusCode}}, error code: {{.ErrorCode}}, message: "
      "{{.Message}}",
      {{"StatusCode", std::to_string(StatusCode)}, {"ErrorCode", ErrorCode}, {"Message", Description}});
}

std::string ExternalAuthenticationError::Text() const {
  return i18n::T("External authentication failed. Error code: {{.ErrorCode}}, message: {{.Message}}",
                 {{"ErrorCode", ErrorCode}, {"Message", ErrorMessage}});
}

}  // namespace vexa::sdk::cirrane::authentication
