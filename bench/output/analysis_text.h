// A generated analysis answer as JSON text: one container whose concept list fills about the
// requested size, the shape that large analyses of one long document have.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::bench {

// The same size gives the same text, because the seed is fixed and local to the call.
inline std::string AnalysisText(int megabytes) {
  static const char* const kSemanticTypes[] = {"neop", "dsyn", "sosy", "phsu", "diap",
                                               "bpoc", "topp", "fndg", "lbpr", "orch"};
  const std::size_t target = static_cast<std::size_t>(megabytes) * 1000 * 1000;
  std::uint32_t seed = 42;
  // The multiplication wraps modulo 2^32; the shift drops the weak low bits and the mask leaves 24
  // bits. From seed 42 the first draw is 13273358, whose last digit picks index 8, so the first
  // concept has type "lbpr".
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  std::string text = R"({"unstructured":[{"data":{"concepts":[)";
  for (int i = 0; text.size() < target; ++i) {
    if (i > 0) text += ',';
    // Drawn once per concept and used twice below, so that semanticType and type agree.
    const std::string semantic = kSemanticTypes[next() % 10];
    const int begin = i * 20;
    // The draw for the score is appended as bare digits after "0.", so 7 becomes 0.7 and 45
    // becomes 0.45.
    text += R"({"cui":"C)" + std::to_string(1000000 + next() % 9000000) + R"(","preferredName":"concept name )" +
            std::to_string(next() % 50000) + R"(","semanticType":")" + semantic + R"(","type":"umls.)" + semantic +
            R"(","begin":)" + std::to_string(begin) + R"(,"end":)" + std::to_string(begin + 12) +
            R"(,"coveredText":"covered text )" + std::to_string(next() % 1000) +
            R"(","source":"umls","sourceVersion":"2020AA","vocabs":"MTH,NCI,SNOMEDCT_US,MSH",)" +
            R"("snomedConceptId":")" + std::to_string(100000000 + next() % 900000000) + R"(","negated":)" +
            (next() % 7 == 0 ? "true" : "false") + R"(,"hypothetical":false,"score":0.)" +
            std::to_string(next() % 1000) +
            R"(,"insightModelData":{"diagnosis":{"usage":{"explicitScore":0.5,"implicitScore":0.01}}}})";
  }
  text += R"(],"attributeValues":[{"name":"Diagnosis","begin":0,"end":5}]},"metadata":{"language":"en"}}]})";
  return text;
}

}  // namespace vexa::bench
