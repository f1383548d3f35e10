/*
 * Collects the properties of a named service from a credentials file, the environment or
 * VCAP_SERVICES. getServiceProperties tries these in turn and stops at the first that yields a
 * property; sources are not merged. File lines and environment entries share one NAME=value
 * parser, while the service binding is read as JSON and mapped to the same keys. A file search
 * also leaves a problem text in process-wide state, which CredentialFileProblem reads, so ask for
 * it before another search replaces it.
 */
#include "core/config_utils.h"

#include <filesystem>
#include <mutex>
#include <sstream>

#include "platform/json/json.h"
#include "platform/os/env.h"
#include "platform/os/environ.h"
#include "platform/os/files.h"
#include "platform/os/home_dir.h"

namespace vexa::core {
namespace {

std::string trimSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const auto first = s.find_first_not_of(kSpace);
  // Blank text has to leave here, since substr with npos as its start would throw. Otherwise " ab
  // " gives first 1 and last 2, so two characters are kept.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kSpace);
  return std::string(s.substr(first, last - first + 1));
}

// dir + "/" + name with doubled slashes and "." elements removed.
std::string joinPath(const std::string& dir, const std::string& name) {
  const std::string joined = dir + "/" + name;
  // The slash added above means the joined text is never empty, so front() is valid. A ".."
  // element is kept as it is.
  const bool rooted = joined.front() == '/';
  std::string out = rooted ? "/" : "";
  std::size_t start = 0;
  while (start <= joined.size()) {
    const auto slash = joined.find('/', start);
    const std::string element = joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // After the last element, start moves past the size to end the loop. For "a/b" the size is 3,
    // and start goes 0, 2, 4.
    start = slash == std::string::npos ? joined.size() + 1 : slash + 1;
    if (element.empty() || element == ".") continue;
    if (!out.empty() && out.back() != '/') out += '/';
    out += element;
  }
  return out.empty() ? "." : out;
}

// Guards the text below, which all threads share. Readers get a copy made under the lock, and the
// latest search overwrites what an earlier one left.
std::mutex credentialProblemMutex;
std::string credentialProblem;

void setCredentialFileProblem(std::string text) {
  std::lock_guard<std::mutex> guard(credentialProblemMutex);
  credentialProblem = std::move(text);
}

// Each candidate counts only if its path exists, so a chosen file that is missing leads on to the
// next place instead of failing. Existence is all that is tested here; whether the file can be
// read is found out by the caller.
std::optional<std::string> credentialFilePath(const std::string& chosen) {
  if (!chosen.empty() && platform::os::PathExists(chosen)) return chosen;
  if (const auto named = platform::os::LookupEnv("ORVANE_CREDENTIALS_FILE");
      named && !named->empty() && platform::os::PathExists(*named)) {
    return *named;
  }
  if (const auto cwd = platform::os::CurrentDir()) {
    const std::string path = joinPath(*cwd, DEFAULT_CREDENTIAL_FILE_NAME);
    if (platform::os::PathExists(path)) return path;
  }
  const std::string home = platform::os::UserHomeDir();
  const std::string path = joinPath(home, DEFAULT_CREDENTIAL_FILE_NAME);
  if (platform::os::PathExists(path)) return path;
  return std::nullopt;
}

// Messages name the file in full, also when a relative name led to it.
std::string fullPath(const std::string& path) {
  std::error_code error;
  // The error_code overload reports failure without throwing, and the path is then returned as it
  // was given.
  const auto absolute = std::filesystem::absolute(platform::os::NativePath(path), error);
  return error ? path : platform::os::Utf8Path(absolute);
}

// A member that is absent or null reads as empty; any other kind than `expected` makes the
// whole document unusable.
bool optionalText(const nlohmann::json& object, const char* key, std::string& out) {
  const auto it = object.find(key);
  // The output is left untouched here, so it keeps the empty text its owner started with.
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

struct VcapService {
  std::string name;
  VcapCredential credentials;
};

// The layout {label: [{"name": text, "credentials": {"url", "username", "password",
// "apikey"}}]}; nullopt when the document does not fit it.
std::optional<std::map<std::string, std::vector<VcapService>>> readVcap(const nlohmann::json& doc) {
  if (!doc.is_object()) return std::nullopt;
  std::map<std::string, std::vector<VcapService>> labels;
  for (const auto& [label, list] : doc.items()) {
    // The label is entered before its list is looked at, so a null list leaves an empty vector.
    // Lookups by label must therefore check for emptiness before taking the first service.
    auto& services = labels[label];
    if (list.is_null()) continue;
    if (!list.is_array()) return std::nullopt;
    for (const auto& entry : list) {
      VcapService service;
      // A null entry skips the checks but is still added below, with all fields empty. It keeps
      // its place in the list and can be the first service under its label.
      if (!entry.is_null()) {
        if (!entry.is_object() || !optionalText(entry, "name", service.name)) return std::nullopt;
        if (const auto creds = entry.find("credentials"); creds != entry.end() && !creds->is_null()) {
          if (!creds->is_object() || !optionalText(*creds, "url", service.credentials.URL) ||
              !optionalText(*creds, "username", service.credentials.Username) ||
              !optionalText(*creds, "password", service.credentials.Password) ||
              !optionalText(*creds, "apikey", service.credentials.APIKey)) {
            return std::nullopt;
          }
        }
      }
      services.push_back(std::move(service));
    }
  }
  return labels;
}

}  // namespace

std::string servicePrefix(const std::string& serviceName) {
  std::string prefix = serviceName;
  for (char& c : prefix) {
    // The cast matters because toupper is undefined for negative char values other than EOF, which
    // bytes above 127 can be where char is signed.
    c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return prefix + "_";
}

std::string PropertySource::Describe() const {
  switch (kind) {
    case Kind::kNone:
      return {};
    case Kind::kCredentialFile:
      return "in the credentials file " + file;
    case Kind::kEnvironment:
      return "in the environment";
    case Kind::kServiceBinding:
      return "in the service binding (VCAP_SERVICES)";
  }
  return {};
}

Result<std::optional<ServiceProperties>> getServiceProperties(const std::string& serviceName,
                                                              const std::string& credentialFile,
                                                              PropertySource* source) {
  if (serviceName.empty()) return Fail("serviceName was not specified");
  PropertySource found;
  std::optional<ServiceProperties> props = getServicePropertiesFromCredentialFile(serviceName, credentialFile);
  if (props) {
    // The property reader does not return its path, so the search is repeated to name the file.
    // The "?" is used if no candidate exists any more by then.
    found = {PropertySource::Kind::kCredentialFile, fullPath(credentialFilePath(credentialFile).value_or("?"))};
  } else if ((props = getServicePropertiesFromEnvironment(serviceName))) {
    found.kind = PropertySource::Kind::kEnvironment;
  } else if ((props = getServicePropertiesFromVCAP(serviceName))) {
    found.kind = PropertySource::Kind::kServiceBinding;
  }
  if (source != nullptr) *source = std::move(found);
  return props;
}

std::vector<std::string> readCredentialLines(std::istream& in, std::size_t* overlongLine) {
  if (overlongLine != nullptr) *overlongLine = 0;
  std::vector<std::string> lines;
  std::string line;
  while (true) {
    line.clear();
    bool ended = false;
    char c;
    while (in.get(c)) {
      if (c == '\n') {
        ended = true;
        break;
      }
      line += c;
      // The line and its line end must fit; an unfinished line of the whole size does not.
      if (line.size() >= kCredentialLineLimit) {
        // The vector holds only finished lines, so its size plus one is the number of the current
        // line.
        if (overlongLine != nullptr) *overlongLine = lines.size() + 1;
        return lines;
      }
    }
    // Nothing was read after the last line feed, so no extra empty line is added. A last line
    // without a line feed does get through and is stored below.
    if (!ended && line.empty()) return lines;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Editors on Windows often begin a text file with a byte-order mark; it belongs to no entry.
    if (lines.empty() && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    lines.push_back(line);
    if (!ended) return lines;
  }
}

std::optional<ServiceProperties> getServicePropertiesFromCredentialFile(const std::string& credentialKey,
                                                                        const std::string& credentialFile) {
  // Clearing comes before the search, so that a run that finds no file does not leave the problem
  // of an earlier one.
  setCredentialFileProblem({});
  const auto found = credentialFilePath(credentialFile);
  if (!found) return std::nullopt;
  const std::optional<std::string> path = fullPath(*found);
  // Only a regular file: opening a FIFO would wait for a writer, and a device never ends.
  auto text = platform::os::ReadRegularFile(*path, kCredentialFileLimit);
  if (!text) {
    setCredentialFileProblem(text.error().message);
    return std::nullopt;
  }
  std::istringstream in(std::move(*text));
  std::size_t overlong = 0;
  auto lines = readCredentialLines(in, &overlong);
  if (overlong != 0) {
    setCredentialFileProblem(*path + ": line " + std::to_string(overlong) + " is longer than the " +
                             std::to_string(kCredentialLineLimit) +
                             " bytes a credentials line may have; it and the lines after it were not read");
  }
  return parsePropertyStrings(credentialKey, lines);
}

std::string CredentialFileProblem() {
  std::lock_guard<std::mutex> guard(credentialProblemMutex);
  return credentialProblem;
}

std::optional<ServiceProperties> getServicePropertiesFromEnvironment(const std::string& credentialKey) {
  return parsePropertyStrings(credentialKey, platform::os::Environ());
}

std::optional<ServiceProperties> parsePropertyStrings(const std::string& credentialKey,
                                                      const std::vector<std::string>& propertyStrings) {
  if (propertyStrings.empty()) return std::nullopt;
  const std::string prefix = servicePrefix(credentialKey);
  ServiceProperties props;
  for (const std::string& raw : propertyStrings) {
    const std::string text = trimSpace(raw);
    if (text.empty() || text.front() == '#') continue;
    // The first "=" splits the text, so later ones belong to the value: for zqx-service,
    // "ZQX_SERVICE_APIKEY=a=b" gives APIKEY the value "a=b".
    const auto equals = text.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = text.substr(0, equals);
    // The name must be longer than the prefix, or the property would get an empty key.
    if (name.size() > prefix.size() && name.starts_with(prefix)) {
      props[name.substr(prefix.size())] = trimSpace(std::string_view(text).substr(equals + 1));
    }
  }
  // An empty map would count as a find and stop getServiceProperties from trying the next source.
  if (props.empty()) return std::nullopt;
  return props;
}

std::optional<VcapCredential> loadFromVCAPServices(const std::string& serviceName) {
  const std::string text = platform::os::Getenv("VCAP_SERVICES");
  if (text.empty()) return std::nullopt;
  auto doc = platform::json::Parse(text);
  if (!doc) return std::nullopt;
  const auto labels = readVcap(*doc);
  if (!labels) return std::nullopt;
  // Names are searched under every label before the label itself is considered, so a service name
  // match wins over a label match. Labels are visited in byte order, and the first match is taken.
  for (const auto& [label, services] : *labels) {
    for (const VcapService& service : services) {
      if (service.name == serviceName) return service.credentials;
    }
  }
  if (const auto it = labels->find(serviceName); it != labels->end() && !it->second.empty()) {
    return it->second.front().credentials;
  }
  return std::nullopt;
}

std::optional<ServiceProperties> getServicePropertiesFromVCAP(const std::string& credentialKey) {
  const auto credentials = loadFromVCAPServices(credentialKey);
  if (!credentials) return std::nullopt;
  ServiceProperties props;
  if (!credentials->URL.empty()) props["URL"] = credentials->URL;
  if (!credentials->Username.empty()) props["USERNAME"] = credentials->Username;
  if (!credentials->Password.empty()) props["PASSWORD"] = credentials->Password;
  if (!credentials->APIKey.empty()) props["APIKEY"] = credentials->APIKey;
  // This check must precede AUTH_TYPE, which would otherwise make a binding without any
  // credentials look like a usable source.
  if (props.empty()) return std::nullopt;
  // An API key takes precedence: with APIKEY and USERNAME both present, the type is "iam". A
  // binding with just a URL also ends as "iam".
  if (props.contains("APIKEY")) {
    props["AUTH_TYPE"] = "iam";
  } else if (props.contains("USERNAME") || props.contains("PASSWORD")) {
    props["AUTH_TYPE"] = "basic";
  } else {
    props["AUTH_TYPE"] = "iam";
  }
  return props;
}

std::string PropertyValue(const ServiceProperties& properties, const std::string& key) {
  const auto it = properties.find(key);
  return it == properties.end() ? std::string() : it->second;
}

}  // namespace vexa::core
