/*
 * Serves an annotation API over HTTP or HTTPS, with its state held in memory. API requests pass a
 * bearer token check and, apart from the health check, a version check before a handler does its
 * work; the token route hands out the tokens those checks look up. The analysis routes collect
 * annotator names from flows and pass them with the texts to a vocabulary search. Handlers share
 * tokens and stores under one mutex. The constructor registers the routes, Start binds the port
 * and launches the listening thread, and Stop ends and joins it.
 */
#include "tools/standin/standin.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

namespace vexa::tools {
namespace {

using Json = nlohmann::json;

// Prefixes the routes other than the token endpoint, which is why ServiceURL appends it and
// IAMBase does not.
constexpr const char* kApiBase = "/services/zantic/api";

// One vocabulary entry. The text must be lower case, because it is searched for in a lowered copy
// of the input.
struct Term {
  const char* text;
  const char* cui;
  const char* preferredName;
  const char* semanticType;
  const char* type;
};

// The vocabulary of the stand-in's concept detection: longer terms first, so that "lung cancer"
// is found before "cancer" covers part of it.
constexpr Term kVocabulary[] = {
    {"lung cancer", "C0242379", "Malignant neoplasm of lung", "neop", "umls.NeoplasticProcess"},
    {"chemotherapy", "C0392920", "Chemotherapy", "topp", "umls.TherapeuticOrPreventiveProcedure"},
    {"cisplatin", "C0008838", "Cisplatin", "phsu", "umls.PharmacologicSubstance"},
    {"diabetic", "C0011849", "Diabetes Mellitus", "dsyn", "umls.DiseaseOrSyndrome"},
    {"diabetes", "C0011849", "Diabetes Mellitus", "dsyn", "umls.DiseaseOrSyndrome"},
    {"cancer", "C0006826", "Malignant Neoplasms", "neop", "umls.NeoplasticProcess"},
    {"smoke", "C0037369", "Smoking", "inbe", "umls.IndividualBehavior"},
    {"fever", "C0015967", "Fever", "sosy", "umls.SignOrSymptom"},
    {"patient", "C0030705", "Patients", "podg", "umls.PatientOrDisabledGroup"},
};

// Feeds the annotator listing alone. The analysis itself reacts to concept_detection and
// symptom_disease; a flow that names just negation gets an empty data object.
const std::map<std::string, std::string> kAnnotators = {
    {"concept_detection", "Detect UMLS concepts from medical data."},
    {"symptom_disease", "Detect symptoms and diseases in clinical text."},
    {"negation", "Detect negated spans in clinical text."},
    {"model_broker", "Apply trained models to annotations."},
};

std::string lower(std::string text) {
  // Works byte by byte, so the length stays the same and an offset in the result fits the original
  // text too. The cast matters because tolower is undefined for negative char values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Decides where a word ends: digits belong to words and the underscore does not, so "cancer_2"
// holds the term "cancer" while "cancer2" does not.
bool isWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Concepts of the vocabulary found in the text as whole words, in order of position.
Json detectConcepts(const std::string& text) {
  const std::string haystack = lower(text);
  // Marks the bytes already claimed by a term, so that a later, shorter term cannot report them
  // again.
  std::vector<bool> taken(text.size(), false);
  std::vector<std::pair<size_t, Json>> found;
  for (const Term& term : kVocabulary) {
    const std::string needle = term.text;
    // The search resumes one byte further on after a rejected hit as well, so a term inside a
    // longer word does not hide a later whole one.
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
      const size_t end = at + needle.size();
      // Take "Lung cancer, smoker": "lung cancer" is accepted at 0 to 11, where the comma ends it,
      // but "smoke" at 13 to 18 is dropped because an "r" follows.
      if ((at > 0 && isWordChar(haystack[at - 1])) || (end < haystack.size() && isWordChar(haystack[end]))) continue;
      // In the same text "cancer" at 5 to 11 passes the border check but lies in bytes already
      // taken, so it is skipped here.
      if (std::any_of(taken.begin() + static_cast<long>(at), taken.begin() + static_cast<long>(end),
                      [](bool t) { return t; })) {
        continue;
      }
      std::fill(taken.begin() + static_cast<long>(at), taken.begin() + static_cast<long>(end), true);
      // Offsets count bytes, with the end exclusive, and the covered text is cut from the original
      // input, so it keeps its capitals.
      found.emplace_back(at, Json{{"cui", term.cui},
                                  {"preferredName", term.preferredName},
                                  {"semanticType", term.semanticType},
                                  {"source", "umls"},
                                  {"sourceVersion", "2023AA"},
                                  {"type", term.type},
                                  {"begin", at},
                                  {"end", end},
                                  {"coveredText", text.substr(at, needle.size())}});
    }
  }
  // Hits were gathered term by term, not in text order. Accepted spans never overlap, so no two
  // share a start and the order is unambiguous.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Json concepts = Json::array();
  for (auto& [at, item] : found) concepts.push_back(std::move(item));
  return concepts;
}

// The annotator names a request's flows ask for.
std::set<std::string> requestedAnnotators(const Json& annotatorFlows) {
  // Follows the path flow, elements, annotator, name inside each entry. A part with another shape
  // is skipped without an error, so a malformed request can end in an empty set, which analyse
  // treats as a wish for concepts.
  std::set<std::string> names;
  if (!annotatorFlows.is_array()) return names;
  for (const auto& af : annotatorFlows) {
    const auto flow = af.find("flow");
    if (flow == af.end() || !flow->is_object()) continue;
    const auto elements = flow->find("elements");
    if (elements == flow->end() || !elements->is_array()) continue;
    for (const auto& element : *elements) {
      const auto annotator = element.find("annotator");
      if (annotator == element.end() || !annotator->is_object()) continue;
      const auto name = annotator->find("name");
      if (name != annotator->end() && name->is_string()) names.insert(name->get<std::string>());
    }
  }
  return names;
}

Json analyse(const Json& containers, const std::set<std::string>& annotators, bool returnText) {
  Json out = Json::array();
  // Numbers run on across the containers of one answer: if the first text holds two concepts, the
  // first concept of the second text gets 3.
  int uid = 1;
  for (const auto& container : containers) {
    Json result = Json::object();
    const auto textIt = container.find("text");
    // A container with no text, or with text that is not a string, is analysed as empty and still
    // yields a result, so results stay in step with the containers sent.
    const std::string text = textIt != container.end() && textIt->is_string() ? textIt->get<std::string>() : "";
    if (returnText) result["text"] = text;
    Json data = Json::object();
    // Detection runs whatever was asked for, since the symptom list is derived from the concepts.
    Json concepts = detectConcepts(text);
    for (auto& c : concepts) c["uid"] = uid++;
    if (annotators.contains("symptom_disease")) {
      Json symptoms = Json::array();
      for (const auto& c : concepts) {
        const auto type = c["semanticType"].get<std::string>();
        // Keeps diseases, neoplasms and symptoms by semantic type. "Diabetic with a fever" gives
        // two entries, normalized to "diabetes mellitus" and "fever"; "patient" or "cisplatin"
        // would give none.
        if (type != "dsyn" && type != "neop" && type != "sosy") continue;
        symptoms.push_back({{"type", "aci.SymptomDiseaseInd"},
                            {"begin", c["begin"]},
                            {"end", c["end"]},
                            {"coveredText", c["coveredText"]},
                            {"cui", c["cui"]},
                            {"symptomDiseaseNormalizedName", lower(c["preferredName"].get<std::string>())}});
      }
      // The key is left out when nothing was found, whereas a requested concept list appears even
      // when it is empty.
      if (!symptoms.empty()) data["SymptomDiseaseInd"] = std::move(symptoms);
    }
    // This has to come after the symptom loop, because the move empties the list that loop reads.
    if (annotators.empty() || annotators.contains("concept_detection")) data["concepts"] = std::move(concepts);
    result["data"] = std::move(data);
    out.push_back(std::move(result));
  }
  return out;
}

// Turns a name into an ID for the URL path: "Lung Flow 2" becomes "lung_flow_2". Different names
// can meet in one ID, as "Lung-Flow 2" does, and the second POST then gets 409.
std::string normalizedID(const std::string& name) {
  std::string id;
  for (char c : lower(name)) id += isWordChar(c) ? c : '_';
  return id;
}

Json errorBody(int code, const std::string& message) {
  return Json{{"code", code}, {"message", message}, {"level", "ERROR"}, {"correlationId", "standin"}};
}

// A plain server, or one that speaks TLS with the options' certificate and key, TLS 1.2 or newer
// unless told to offer TLS 1.0 or TLS 1.3 alone.
std::unique_ptr<httplib::Server> makeServer(const StandinOptions& options) {
  // The certificate path alone chooses between plain and TLS; IAMBase makes the same test to pick
  // the URL scheme, so the two must agree.
  if (options.tlsCert.empty()) return std::make_unique<httplib::Server>();
  // The callback runs inside the SSLServer constructor, so capturing the options by reference is
  // enough. Returning false leaves the server invalid, which Start reports as -1.
  return std::make_unique<httplib::SSLServer>([&options](SSL_CTX& context) {
    if (options.onlyTls10) {
      // Old clients' terms: RSA key exchange and SHA-1, which today's defaults refuse.
      SSL_CTX_set_min_proto_version(&context, TLS1_VERSION);
      // Without this upper bound the handshake could settle on a newer version.
      SSL_CTX_set_max_proto_version(&context, TLS1_VERSION);
      SSL_CTX_set_cipher_list(&context, "DEFAULT:@SECLEVEL=0");
    } else {
      // A minimum suffices here, as TLS 1.3 is the newest version there is. If both flags are set,
      // onlyTls10 wins, because it is tested first.
      SSL_CTX_set_min_proto_version(&context, options.onlyTls13 ? TLS1_3_VERSION : TLS1_2_VERSION);
    }
    // The certificate is loaded first, so that OpenSSL can refuse a private key that does not
    // belong to it.
    return SSL_CTX_use_certificate_chain_file(&context, options.tlsCert.c_str()) == 1 &&
           SSL_CTX_use_PrivateKey_file(&context, options.tlsKey.c_str(), SSL_FILETYPE_PEM) == 1;
  });
}

}  // namespace

// Holds the server and all that its handlers share. The handlers capture this object's address, so
// it must stay in place; the service therefore owns it through a pointer.
struct StandinService::Impl {
  explicit Impl(StandinOptions opts)
      : options(std::move(opts)), serverHolder(makeServer(options)), server(*serverHolder) {}

  // Must be declared before serverHolder: members are initialised in declaration order, and
  // makeServer reads the options.
  StandinOptions options;
  std::unique_ptr<httplib::Server> serverHolder;
  httplib::Server& server;
  std::thread thread;
  int port = -1;
  // Atomic because request threads raise it while another thread may poll Served().
  std::atomic<uint64_t> served{0};
  // Guards the tokens, the three stores and the random generator. It is mutable so that the const
  // method issued can lock it.
  mutable std::mutex mutex;
  std::set<std::string> tokens;
  std::map<std::string, Json> profiles, flows, cartridges;
  std::mt19937_64 random{std::random_device{}()};
  // Another stand-in whose tokens this one accepts as well: its token endpoint then serves both.
  const Impl* tokenIssuer = nullptr;

  bool issued(const std::string& token) const {
    std::lock_guard lock(mutex);
    return tokens.contains(token);
  }

  void reply(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
  }

  // Writes the 401 answer itself, so a handler simply returns on false. Call it before locking the
  // mutex: issued takes the same lock, which is not recursive.
  bool authorised(const httplib::Request& req, httplib::Response& res) {
    const std::string header = req.get_header_value("Authorization");
    if (header.starts_with("Bearer ")) {
      const std::string token = header.substr(7);
      if (issued(token) || (tokenIssuer != nullptr && tokenIssuer->issued(token))) return true;
    }
    reply(res, 401, errorBody(401, "Unauthorized: a valid bearer token is required."));
    return false;
  }

  bool versioned(const httplib::Request& req, httplib::Response& res) {
    // Any value that is not empty will do; the version has no effect on the answer. Handlers test
    // this after the token, so a request lacking both gets 401, not 400.
    if (req.has_param("version") && !req.get_param_value("version").empty()) return true;
    reply(res, 400, errorBody(400, "Missing required query parameter: version"));
    return false;
  }

  void token(const httplib::Request& req, httplib::Response& res) {
    // Failures here carry errorCode and errorMessage, not the errorBody form that the API routes
    // answer with.
    if (req.get_param_value("grant_type") != "urn:orvane:params:oauth:grant-type:apikey") {
      reply(res, 400, Json{{"errorCode", "BXNIM0109E"}, {"errorMessage", "Property missing or empty: grant_type"}});
      return;
    }
    if (req.get_param_value("apikey") != options.apiKey) {
      reply(res, 400, Json{{"errorCode", "BXNIM0415E"}, {"errorMessage", "Provided API key could not be found."}});
      return;
    }
    std::string issued;
    {
      // The lock covers drawing the number as well as storing it, since the generator is shared
      // between request threads.
      std::lock_guard lock(mutex);
      issued = "standin-" + std::to_string(random());
      tokens.insert(issued);
    }
    // The wall clock is needed because expiration is a point in time in epoch seconds, while
    // expires_in is a duration. Both are just reported: authorised does not look at a token's age,
    // so a short lifetime makes clients renew without the old token being refused.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    reply(res, 200,
          Json{{"access_token", issued},
               {"refresh_token", "not_supported"},
               {"token_type", "Bearer"},
               {"expires_in", options.tokenLifetime},
               {"expiration", now + options.tokenLifetime}});
  }

  // Profiles and flows share their handling: a store keyed by ID.
  void registerStore(const std::string& segment, std::map<std::string, Json> Impl::*store, const char* kind) {
    // The store arrives as a pointer to a member, so the same five handlers serve profiles and
    // flows alike.
    const std::string base = std::string(kApiBase) + "/v1/" + segment;
    // The handlers outlive this call, so store and kind are captured by copy. The text behind kind
    // is not copied and has to be a string literal or live as long.
    server.Get(base, [=, this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res) || !versioned(req, res)) return;
      std::lock_guard lock(mutex);
      Json all = Json::object();
      for (const auto& [id, item] : this->*store) all[id] = item;
      reply(res, 200, all);
    });
    server.Post(base, [=, this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res) || !versioned(req, res)) return;
      // With exceptions turned off, broken JSON gives a discarded value, which is not an object
      // and so falls into the 400 below.
      Json item = Json::parse(req.body, nullptr, false);
      if (!item.is_object()) return reply(res, 400, errorBody(400, std::string("Invalid ") + kind + " definition."));
      std::string id = item.value("id", "");
      // An explicit ID wins; otherwise it is derived from the name. If both are missing or empty,
      // the result is still empty and the request is refused.
      if (id.empty()) id = normalizedID(item.value("name", ""));
      if (id.empty()) return reply(res, 400, errorBody(400, std::string("A ") + kind + " needs an id or a name."));
      // The ID is written back into the item, so the stored copy and the answer show it even when
      // it was derived.
      item["id"] = id;
      std::lock_guard lock(mutex);
      // The check and the insertion share one lock; otherwise two simultaneous POSTs with the same
      // ID could both succeed.
      if ((this->*store).contains(id)) {
        return reply(res, 409, errorBody(409, std::string(kind) + " ID " + id + " already exists."));
      }
      (this->*store)[id] = item;
      reply(res, 201, item);
    });
    // Captures a single path segment as the ID. The pattern has to match the whole path, so the
    // list route and this one do not compete.
    const std::string one = base + "/([^/]+)";
    server.Get(one, [=, this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res) || !versioned(req, res)) return;
      std::lock_guard lock(mutex);
      auto it = (this->*store).find(req.matches[1]);
      if (it == (this->*store).end())
        return reply(res, 404,
                     errorBody(404, std::string(kind) + " ID " + std::string(req.matches[1]) + " not found."));
      reply(res, 200, it->second);
    });
    server.Put(one, [=, this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res) || !versioned(req, res)) return;
      Json item = Json::parse(req.body, nullptr, false);
      if (!item.is_object()) return reply(res, 400, errorBody(400, std::string("Invalid ") + kind + " definition."));
      std::lock_guard lock(mutex);
      const std::string id = req.matches[1];
      // A PUT replaces the whole item without merging and does not create one: an unknown ID gets
      // 404.
      if (!(this->*store).contains(id))
        return reply(res, 404, errorBody(404, std::string(kind) + " ID " + id + " not found."));
      (this->*store)[id] = item;
      reply(res, 200, item);
    });
    server.Delete(one, [=, this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res) || !versioned(req, res)) return;
      std::lock_guard lock(mutex);
      auto it = (this->*store).find(req.matches[1]);
      if (it == (this->*store).end())
        return reply(res, 404,
                     errorBody(404, std::string(kind) + " ID " + std::string(req.matches[1]) + " not found."));
      // Copied before the erase, which invalidates the iterator, because the answer returns the
      // removed item.
      Json removed = it->second;
      (this->*store).erase(it);
      reply(res, 200, removed);
    });
  }

  void analyzeWith(const Json& request, const std::set<std::string>& annotators, const httplib::Request& req,
                   httplib::Response& res) {
    // Both analysis routes end here, after their own token and version checks; they differ in
    // where the annotator names come from.
    const auto unstructured = request.find("unstructured");
    if (unstructured == request.end() || !unstructured->is_array()) {
      return reply(res, 400, errorBody(400, "The request holds no unstructured containers."));
    }
    const bool returnText = req.get_param_value("return_analyzed_text") == "true";
    Json answer = Json::object();
    answer["unstructured"] = analyse(*unstructured, annotators, returnText);
    reply(res, 200, answer);
  }

  void registerRoutes() {
    server.Post("/identity/token", [this](const httplib::Request& req, httplib::Response& res) { token(req, res); });
    registerStore("profiles", &Impl::profiles, "Profile");
    registerStore("flows", &Impl::flows, "Flow");

    const std::string api = kApiBase;
    server.Post(api + "/v1/analyze", [this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res) || !versioned(req, res)) return;
      Json request = Json::parse(req.body, nullptr, false);
      if (!request.is_object()) return reply(res, 400, errorBody(400, "The request body is not a JSON object."));
      const auto flowsIt = request.find("annotatorFlows");
      // A missing key is an error, but a present one of the wrong shape passes and leads to plain
      // concept detection.
      if (flowsIt == request.end()) return reply(res, 400, errorBody(400, "The request names no annotator flow."));
      analyzeWith(request, requestedAnnotators(*flowsIt), req, res);
    });
    server.Post(api + "/v1/analyze/([^/]+)", [this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res) || !versioned(req, res)) return;
      Json flow;
      {
        // The flow is copied and the lock released before the analysis, so a long text does not
        // hold up other requests and a concurrent DELETE cannot pull the flow away.
        std::lock_guard lock(mutex);
        auto it = flows.find(req.matches[1]);
        if (it == flows.end())
          return reply(res, 404, errorBody(404, "Flow ID " + std::string(req.matches[1]) + " not found."));
        flow = it->second;
      }
      // A stored flow is known to be an object, which value() requires. If it lacks
      // annotatorFlows, the set is empty and the answer holds concepts.
      const auto annotators = requestedAnnotators(flow.value("annotatorFlows", Json::array()));
      const std::string contentType = req.get_header_value("Content-Type");
      // Compares the beginning alone, so a charset parameter after the media type is accepted.
      if (contentType.starts_with("application/json")) {
        Json request = Json::parse(req.body, nullptr, false);
        if (!request.is_object()) return reply(res, 400, errorBody(400, "The request body is not a JSON object."));
        return analyzeWith(request, annotators, req, res);
      }
      // Other content types count as plain text: the body "fever" is treated as one container
      // whose text is "fever".
      analyzeWith(Json{{"unstructured", Json::array({Json{{"text", req.body}}})}}, annotators, req, res);
    });

    server.Get(api + "/v1/annotators", [this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res) || !versioned(req, res)) return;
      Json all = Json::object();
      for (const auto& [name, description] : kAnnotators)
        all[name] = {{"description", description}, {"version", "2023-06-01"}};
      reply(res, 200, all);
    });
    server.Get(api + "/v1/annotators/([^/]+)", [this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res) || !versioned(req, res)) return;
      // No lock is needed, because this table is constant.
      auto it = kAnnotators.find(req.matches[1]);
      if (it == kAnnotators.end())
        return reply(res, 404, errorBody(404, "Annotator " + std::string(req.matches[1]) + " not found."));
      reply(res, 200, Json{{"description", it->second}, {"version", "2023-06-01"}});
    });
    server.Delete(api + "/v1/user_data", [this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res) || !versioned(req, res)) return;
      std::lock_guard lock(mutex);
      // Issued tokens are kept, so clients can go on with the ones they have after their data is
      // gone.
      profiles.clear();
      flows.clear();
      cartridges.clear();
      res.status = 204;
    });
    server.Get(api + "/v1/cartridges", [this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res) || !versioned(req, res)) return;
      std::lock_guard lock(mutex);
      Json list = Json::array();
      for (const auto& [id, c] : cartridges) list.push_back(c);
      reply(res, 200, Json{{"cartridges", list}});
    });
    server.Get(api + "/v1/cartridges/([^/]+)", [this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res) || !versioned(req, res)) return;
      std::lock_guard lock(mutex);
      auto it = cartridges.find(req.matches[1]);
      if (it == cartridges.end())
        return reply(res, 404, errorBody(404, "Cartridge " + std::string(req.matches[1]) + " not found."));
      reply(res, 200, it->second);
    });
    // Shared by the three upload routes, which differ in method, path and success status. Each
    // handler holds its own copy, since this local ends with registerRoutes.
    auto upload = [this](const httplib::Request& req, httplib::Response& res, int status) {
      if (!authorised(req, res) || !versioned(req, res)) return;
      if (!req.has_file("archive_file")) return reply(res, 400, errorBody(400, "The form holds no archive_file part."));
      const auto archive = req.get_file_value("archive_file");
      // The ID depends on the archive's length alone: 2048 bytes give "cartridge_2048", and
      // another archive of that length replaces the entry.
      const std::string id = "cartridge_" + std::to_string(archive.content.size());
      // Stored as completed right away, so a client that polls for the end of the deployment sees
      // it on its first request.
      Json status_ = {{"id", id},
                      {"name", id},
                      {"status", "completed"},
                      {"statusCode", 200},
                      {"startTime", "2026-01-01T00:00:00Z"}};
      {
        std::lock_guard lock(mutex);
        cartridges[id] = status_;
      }
      reply(res, status,
            Json{{"code", status}, {"id", id}, {"name", id}, {"status", "completed"}, {"statusCode", 200}});
    };
    server.Post(api + "/v1/cartridges",
                [upload](const httplib::Request& req, httplib::Response& res) { upload(req, res, 202); });
    server.Put(api + "/v1/cartridges",
               [upload](const httplib::Request& req, httplib::Response& res) { upload(req, res, 202); });
    server.Post(api + "/v1/deploy",
                [upload](const httplib::Request& req, httplib::Response& res) { upload(req, res, 201); });
    server.Get(api + "/v1/status/health_check", [this](const httplib::Request& req, httplib::Response& res) {
      // Needs a token but, unlike the other API routes, no version parameter.
      if (!authorised(req, res)) return;
      reply(res, 200, Json{{"serviceState", "OK"}, {"stateDetails", "The stand-in service is running."}});
    });
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
      // Brotli at the library's default quality costs seconds on large answers; gzip serves a
      // local stand-in well. The request object is the server's own, so it may be adjusted.
      auto& headers = const_cast<httplib::Request&>(req).headers;
      for (auto it = headers.find("Accept-Encoding"); it != headers.end() && it->first == "Accept-Encoding"; ++it) {
        it->second = "gzip, deflate";
      }
      // Unhandled lets the normal routing go on; this handler just adjusts the headers.
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // Refused requests count too, such as those answered with 401 or 409, so they use up a
    // caller's request limit.
    server.set_post_routing_handler([this](const httplib::Request&, httplib::Response&) { ++served; });
  }
};

StandinService::StandinService(StandinOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  // An answer goes out in more than one write (headers, then body); held back until the first
  // one is acknowledged, the second would wait for the client's delayed acknowledgement.
  impl_->server.set_tcp_nodelay(true);
  // Done before Start can run, so the routes are complete when the first connection is accepted.
  impl_->registerRoutes();
}

StandinService::~StandinService() {
  // The thread must be joined before its std::thread object is destroyed, or the program would
  // terminate; its handlers also still use the Impl.
  Stop();
}

int StandinService::Start() {
  // Catches a certificate or key that could not be loaded, before a port is taken.
  if (!impl_->server.is_valid()) return -1;
  // Port 0 lets the system choose and returns its choice. Binding a fixed port yields just a bool,
  // which is mapped to that port or -1, so both ways share the check below.
  impl_->port = impl_->options.port == 0
                    ? impl_->server.bind_to_any_port(impl_->options.host)
                    : (impl_->server.bind_to_port(impl_->options.host, impl_->options.port) ? impl_->options.port : -1);
  if (impl_->port < 0) return -1;
  // Bound already: connections queue up until the accept loop runs.
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  return impl_->port;
}

void StandinService::Stop() {
  if (!impl_) return;
  impl_->server.stop();
  // Waits for the accept loop that stop() ended. A second call finds nothing to join, so an
  // explicit Stop followed by the destructor works.
  if (impl_->thread.joinable()) impl_->thread.join();
}

void StandinService::AcceptTokensOf(const StandinService& issuer) {
  // Keeps a plain pointer into the issuer and owns nothing; a later call replaces the earlier
  // issuer.
  impl_->tokenIssuer = issuer.impl_.get();
}

uint64_t StandinService::Served() const {
  return impl_->served.load();
}

std::string StandinService::ServiceURL() const {
  return IAMBase() + kApiBase;
}

std::string StandinService::IAMBase() const {
  // Useful after a successful Start, since the port is -1 until then. With urlHost "localhost" and
  // port 8443 the result ends in "localhost:8443", whatever host was bound.
  const std::string& host = impl_->options.urlHost.empty() ? impl_->options.host : impl_->options.urlHost;
  return (impl_->options.tlsCert.empty() ? "http://" : "https://") + host + ":" + std::to_string(impl_->port);
}

}  // namespace vexa::tools
