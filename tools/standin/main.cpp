// zantic-standin: runs the local stand-in service on 127.0.0.1 until a time limit or a request
// count is reached, so that it always stops by itself.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "tools/standin/standin.h"

int main(int argc, char** argv) {
  vexa::tools::StandinOptions options;
  int seconds = 300;
  uint64_t maxRequests = 1000;
  const char* usage =
      "usage: zantic-standin [--port N] [--apikey KEY] [--seconds N] [--max-requests N] [--tls CERT KEY]\n";
  // Arguments are read in pairs of flag and value, hence the step of two; a flag at the end
  // without its value prints the usage and exits with 2.
  for (int i = 1; i < argc; i += 2) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) {
      std::cerr << usage;
      return 2;
    }
    const std::string value = argv[i + 1];
    if (flag == "--tls") {
      if (i + 2 >= argc) {
        std::cerr << usage;
        return 2;
      }
      options.tlsCert = value;
      options.tlsKey = argv[i + 2];
      // This flag takes two values: with --tls at index 1, the certificate is at 2 and the key at
      // 3, so the extra step makes the loop go on at 4.
      ++i;
    } else if (flag == "--port") {
      // Text that is no number becomes 0, which asks for any free port.
      options.port = std::atoi(value.c_str());
    } else if (flag == "--apikey") {
      options.apiKey = value;
    } else if (flag == "--seconds") {
      seconds = std::atoi(value.c_str());
    } else if (flag == "--max-requests") {
      maxRequests = std::strtoull(value.c_str(), nullptr, 10);
    } else {
      std::cerr << usage;
      return 2;
    }
  }
  vexa::tools::StandinService service(options);
  const int port = service.Start();
  if (port < 0) {
    std::cerr << (options.tlsCert.empty()
                      ? "zantic-standin: cannot listen on 127.0.0.1\n"
                      : "zantic-standin: cannot listen on 127.0.0.1 with that certificate and key\n");
    return 1;
  }
  std::cout << port << std::endl;  // the caller reads the port from the first line
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The count is polled every 50 ms, so a few requests beyond the limit may still be answered
  // before the loop notices.
  while (std::chrono::steady_clock::now() < deadline && service.Served() < maxRequests) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  service.Stop();
  return 0;
}
