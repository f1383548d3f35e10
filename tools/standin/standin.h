// A local stand-in for the annotation service and its IAM token endpoint, for demos and tests.
// It keeps profiles and flows in memory, lists a fixed set of annotators, accepts cartridge
// uploads, and analyses text with a small built-in vocabulary of clinical concepts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace vexa::tools {

struct StandinOptions {
  std::string host = "127.0.0.1";
  int port = 0;                        // 0: any free port
  std::string apiKey = "standin-key";  // the key the token endpoint accepts
  int64_t tokenLifetime = 3600;        // seconds
  // HTTPS with this PEM certificate (chain) and key; empty: plain HTTP.
  std::string tlsCert{};
  std::string tlsKey{};
  // Offer TLS 1.0 alone, as an outdated server would (otherwise TLS 1.2 or newer).
  bool onlyTls10 = false;
  // Offer TLS 1.3 alone, as a server that has left TLS 1.2 behind would.
  bool onlyTls13 = false;
  // The host name that ServiceURL() and IAMBase() give, when it is not `host`: a certificate
  // for "localhost" is checked against URLs that say so.
  std::string urlHost{};
};

class StandinService {
 public:
  explicit StandinService(StandinOptions options);
  ~StandinService();
  StandinService(const StandinService&) = delete;
  StandinService& operator=(const StandinService&) = delete;

  // Starts listening on a thread of its own; returns the port, or -1 when it cannot bind or its
  // certificate or key cannot be used.
  int Start();
  void Stop();
  // Accepts the bearer tokens that `issuer` hands out too, so that one stand-in can be the token
  // endpoint of another. Call before Start(); `issuer` must outlive this one's serving.
  void AcceptTokensOf(const StandinService& issuer);
  // Requests answered so far.
  uint64_t Served() const;
  // The service URL to configure clients with.
  std::string ServiceURL() const;
  // The base of the token endpoint (for IAM_ENDPOINT).
  std::string IAMBase() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexa::tools
