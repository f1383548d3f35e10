// Runs the JMESPath compliance suite (tests/data/jmespath-compliance/*.json) case by case.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/jmespath/jmespath.h"
#include "platform/jmespath/search_tree.h"
#include "support/tree_values.h"

namespace vexa::platform::jmespath {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path SuiteDir() {
  return fs::path(VEXA_TEST_DATA_DIR) / "jmespath-compliance";
}

// ValuesIn calls this while the tests are being registered, and HoldsAllResultAndErrorCases calls
// it again, so both work from the same list.
std::vector<std::string> SuiteFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overload turns a directory that cannot be opened into an empty range instead of
  // an exception, so the count test can report the problem.
  for (const auto& entry : fs::directory_iterator(SuiteDir(), ec)) {
    if (entry.path().extension() == ".json") names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting keeps the order of the generated tests the same on
  // each machine.
  std::sort(names.begin(), names.end());
  return names;
}

json LoadFile(const std::string& name) {
  std::ifstream in(SuiteDir() / name);
  // With exceptions off, malformed text gives a discarded value, and so does a file that did not
  // open, because its stream holds nothing to parse. A discarded value is not an array, so the
  // callers' is_array() checks catch both.
  return json::parse(in, nullptr, false);
}

std::string Shorten(const json& value) {
  std::string text = value.dump();
  // The limit counts bytes and only affects failure messages: a dump of 301 bytes is shown as its
  // first 300 and "...".
  return text.size() > 300 ? text.substr(0, 300) + "..." : text;
}

std::string Describe(const std::expected<json, JmesError>& outcome) {
  if (outcome) return Shorten(*outcome);
  return std::string("error ") + std::string(KindName(outcome.error().kind)) + ": " + outcome.error().message;
}

class ComplianceFile : public ::testing::TestWithParam<std::string> {};

TEST_P(ComplianceFile, EveryCaseGivesTheExpectedResultOrError) {
  const std::string& file = GetParam();
  json suite = LoadFile(file);
  ASSERT_TRUE(suite.is_array()) << file << " is not a JSON array of test groups";
  int checked = 0;
  for (const json& group : suite) {
    const json& given = group.at("given");
    for (const json& testCase : group.at("cases")) {
      std::string expression = testCase.at("expression").get<std::string>();
      // Dumping the expression as a JSON string makes quotes, newlines and control characters
      // visible in the failure text.
      std::string where = file + ": expression " + json(expression).dump() + "\n  given " + Shorten(given);
      // Compiled before the kind of case is known, because a compile failure is wrong for a result
      // case but may be exactly what an error case wants.
      auto compiled = Expression::Compile(expression);

      if (testCase.contains("bench")) {
        // Benchmark cases carry no expected value; they must still compile and run.
        ASSERT_TRUE(compiled.has_value()) << where << "\n  " << compiled.error().message;
        EXPECT_TRUE(SearchTree(*compiled, given).has_value()) << where;
        continue;
      }
      ++checked;
      // Tests for the key, not its value, so a case that expects null is still a result case.
      if (testCase.contains("result")) {
        const json& expected = testCase.at("result");
        if (!compiled) {
          ADD_FAILURE() << where << "\n  expected " << Shorten(expected)
                        << "\n  but compiling failed: " << compiled.error().message;
          // Moves on without ending the test, so one bad case does not hide the rest of the file.
          continue;
        }
        auto actual = SearchTree(*compiled, given);
        // nlohmann compares numbers by value, so 1 and 1.0 are equal here, as in the language.
        EXPECT_TRUE(actual.has_value() && *actual == expected)
            << where << "\n  expected " << Shorten(expected) << "\n  actual   " << Describe(actual);
        continue;
      }
      // A case with neither "bench" nor "result" must have "error"; otherwise at() throws and the
      // test fails.
      std::string kind = testCase.at("error").get<std::string>();
      // Syntax errors must come from Compile; the expression is not run here, so one found later
      // would not count.
      if (kind == "syntax") {
        EXPECT_TRUE(!compiled && compiled.error().kind == JmesError::Kind::Syntax)
            << where << "\n  expected a syntax error when compiling, got "
            << (compiled ? std::string("a compiled expression") : std::string(KindName(compiled.error().kind)));
        continue;
      }
      // Other errors may be found when compiling (unknown names, argument counts) or running.
      std::string seen;
      if (!compiled) {
        seen = std::string(KindName(compiled.error().kind));
      } else {
        auto actual = SearchTree(*compiled, given);
        // The "result " prefix keeps a successful outcome from ever equalling an error kind.
        seen = actual ? "result " + Shorten(*actual) : std::string(KindName(actual.error().kind));
      }
      EXPECT_EQ(seen, kind) << where;
    }
  }
  std::cout << "[ compliance ] " << file << ": " << checked << " result and error cases\n";
}

INSTANTIATE_TEST_SUITE_P(Suite, ComplianceFile, ::testing::ValuesIn(SuiteFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Test names may hold only letters, digits and underscores, and must be
                           // unique: "a-b.json" becomes "a_b".
                           std::string name = info.param.substr(0, info.param.find('.'));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// Guards against a suite that silently lost files or cases.
TEST(ComplianceSuite, HoldsAllResultAndErrorCases) {
  int results = 0;
  int errors = 0;
  for (const std::string& file : SuiteFiles()) {
    json suite = LoadFile(file);
    ASSERT_TRUE(suite.is_array()) << file;
    for (const json& group : suite) {
      for (const json& testCase : group.at("cases")) {
        results += testCase.contains("result") ? 1 : 0;
        errors += testCase.contains("error") ? 1 : 0;
      }
    }
  }
  // Exact totals, to be updated together with the data. If no files are found the loop does
  // nothing and both counts stay 0, which fails here.
  EXPECT_EQ(results, 742);
  EXPECT_EQ(errors, 150);
}

}  // namespace
}  // namespace vexa::platform::jmespath
