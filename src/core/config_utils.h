// Service properties from outside the program: the credentials file, the environment and a
// Cloud Foundry service binding (VCAP_SERVICES).
//
// Properties are upper-case keys without the service prefix (URL, APIKEY, AUTH_TYPE, ...)
// mapped to trimmed values. The prefix of a service name is the name in upper case with "-"
// replaced by "_", followed by "_": "zqx-service" -> ZQX_SERVICE_.
#pragma once

#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace vexa::core {

using ServiceProperties = std::map<std::string, std::string>;

inline constexpr const char* DEFAULT_CREDENTIAL_FILE_NAME = "orvane-credentials.env";
inline constexpr std::size_t kCredentialLineLimit = 65536;
// A credentials file is read only when it is a regular file of at most this size (1 MiB).
inline constexpr std::size_t kCredentialFileLimit = std::size_t{1} << 20;

// Where the properties of a service came from, for messages that must name it.
struct PropertySource {
  enum class Kind { kNone, kCredentialFile, kEnvironment, kServiceBinding };
  Kind kind = Kind::kNone;
  std::string file;  // the credentials file, for kCredentialFile

  // "in the credentials file /w/orvane-credentials.env", "in the environment",
  // "in the service binding (VCAP_SERVICES)"; empty for kNone.
  std::string Describe() const;
};

// The first source that has properties for the service wins: the credentials file, the
// environment, VCAP_SERVICES. No properties anywhere is nullopt, not an error; the only error
// is an empty name ("serviceName was not specified"). `credentialFile`, when not empty, is the
// credentials file the caller chose (see below). `source`, when given, receives the source that
// won.
[[nodiscard]] Result<std::optional<ServiceProperties>> getServiceProperties(const std::string& serviceName,
                                                                            const std::string& credentialFile = {},
                                                                            PropertySource* source = nullptr);

// The credentials file: `credentialFile` if given and that path exists, else
// ORVANE_CREDENTIALS_FILE if that path exists, else orvane-credentials.env in the working
// directory, else in the home directory. A file that exists but cannot be read yields nothing
// (the search does not go on).
std::optional<ServiceProperties> getServicePropertiesFromCredentialFile(const std::string& credentialKey,
                                                                        const std::string& credentialFile = {});
std::optional<ServiceProperties> getServicePropertiesFromEnvironment(const std::string& credentialKey);
std::optional<ServiceProperties> getServicePropertiesFromVCAP(const std::string& credentialKey);

// NAME=value texts -> properties of the names that start with the prefix (exact case) and are
// longer than it. Blank lines and lines starting with "#" are skipped; a later key wins.
std::optional<ServiceProperties> parsePropertyStrings(const std::string& credentialKey,
                                                      const std::vector<std::string>& propertyStrings);

// The lines of a credentials file: a line ends at LF, a CR before it is dropped. A line that
// does not fit in kCredentialLineLimit bytes with its line end stops the reading; the lines
// before it are kept.
// `overlongLine`, when given, receives the number (from 1) of the line that ended the reading, or
// 0 when every line fitted.
std::vector<std::string> readCredentialLines(std::istream& in, std::size_t* overlongLine = nullptr);

// Why the credentials file of the last search was not used, or not whole: a file that is no
// regular file, is too large or cannot be opened, or a line past the line limit. Empty when the
// file was read whole or none was found. The command layer shows it instead of asking for a
// file that is there.
std::string CredentialFileProblem();

// Credentials of a Cloud Foundry service binding.
struct VcapCredential {
  std::string URL;
  std::string Username;
  std::string Password;
  std::string APIKey;
};

// The credentials of the entry named `serviceName` in any list of VCAP_SERVICES, else of the
// first entry under the label `serviceName`. nullopt when VCAP_SERVICES is unset, empty, not
// of that layout, or has no such entry.
std::optional<VcapCredential> loadFromVCAPServices(const std::string& serviceName);

// The value of the property, or the empty text when it is not set.
std::string PropertyValue(const ServiceProperties& properties, const std::string& key);

// "zqx-service" -> "ZQX_SERVICE_".
std::string servicePrefix(const std::string& serviceName);

}  // namespace vexa::core
