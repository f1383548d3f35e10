// The YAML output as the common readers take it: a YAML 1.1 reader (PyYAML) and a YAML 1.2 reader
// (ruamel.yaml) must both read back the value that the JSON output holds, types included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/service_fixture.h"

namespace vexa::testing {
namespace {

using Json = nlohmann::json;

// Debian's interpreter, which has the readers from Debian's packages; a python3 found on PATH may
// be another installation without them.
constexpr char kPython[] = "/usr/bin/python3";

// Reads {"yaml": ..., "json": ...}, the two outputs of one list of rows, and prints one JSON
// line for each reader and row whose YAML does not load as exactly the row the JSON output holds
// (1 is neither 1.0 nor true). Exits with 3 when a reader module is missing.
constexpr char kReadBack[] = R"py(
import json, re, sys
try:
    import yaml
    from ruamel.yaml import YAML
except ImportError as missing:
    print(missing)
    sys.exit(3)

def same(a, b):
    if type(a) is not type(b):
        return False
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return repr(a) == repr(b)

readers = {"PyYAML (YAML 1.1)": yaml.safe_load, "ruamel.yaml (YAML 1.2)": YAML(typ="safe").load}
given = json.loads(sys.stdin.buffer.read().decode("utf-8"))
rows = json.loads(given["json"])
# Each row starts on a line that begins with "- ": the other lines of a row are indented. Read
# alone, a row is a list of one, so that a row that fails to load is told apart from the others;
# should the rows not split so, the document is read whole.
texts = re.split(r"(?m)^(?=- )", given["yaml"])[1:]
if len(texts) == len(rows):
    pairs = [(text, [row]) for text, row in zip(texts, rows)]
else:
    pairs = [(given["yaml"], rows)]
for text, want in pairs:
    for reader, load in readers.items():
        try:
            got = load(text)
            if same(got, want):
                continue
            read = repr(got)
        except Exception as error:
            read = "a load error: " + str(error).replace("\n", " ")
        print(json.dumps({"reader": reader, "yaml": text, "read": read, "json": repr(want)}))
)py";

// Texts that plain YAML 1.1 or 1.2 could take for another type or refuse, and neighbours of them
// that are strings everywhere.
const char* const kTexts[] = {
    // booleans and null
    "true", "True", "yes", "No", "on", "OFF", "y", "n", "null", "Null", "~", "",
    // integers and floats in both versions
    "12", "-3", "+12", "0", "-0", "1.5", ".5", "-.5", "1.", "1e5", "1e-07", "1.0e+21", "0x1F", "0b101", "0777", "08",
    // in one version only: octal 0o, "_" after a sign or a leading point, base 60
    "0o17", "+0o7", "0o_", "0o8", "+_", "-_1", "_5", "._", "._5", "+._", "1_000", "1:20", "0:20",
    // infinities, not-a-number, dates, the merge and the value key
    ".inf", "-.Inf", ".NaN", "2021-03-04", "2001-12-14 21:59:43.10 -5", "2001-13-45", "<<", "=", "==", "1.2.3"};

// JSON number texts, among them those written with an exponent.
const char* const kNumbers[] = {"1e-7", "-1e-7", "1e21", "5e-324", "1.5e-7", "0.00001",  "0.5",       "12",
                                "-0",   "-0.0",  "1e20", "0.1",    "-2.5",   "123456.5", "1234567.5", "1e300"};

class YamlReaders : public StandinCli {
 protected:
  // The command's output in the format, for a query that is the JSON text as a literal.
  std::string printed(const std::string& json, const std::string& format) {
    auto r = Vexa({"zantic", "status", "--output", format, "-j", "`" + json + "`"});
    EXPECT_EQ(r.status, 0) << format << ": " << r.err;
    return r.out;
  }
};

TEST_F(YamlReaders, ReadTheYamlOutputAsTheJsonOutputSays) {
  Json rows = Json::array();
  for (const char* text : kTexts) rows.push_back(Json{{"value", text}, {"key", Json::object({{text, 0}})}});
  // Numbers as written, not as a JSON library would write them again.
  std::string list = rows.dump();
  list.pop_back();
  for (const char* number : kNumbers) list += std::string(R"(,{"number":)") + number + "}";
  list += "]";

  ProcessOptions readBack;
  readBack.args = {"-I", "-c", kReadBack};  // isolated: no user site or environment changes the readers
  readBack.env = {{"LC_ALL", "C.UTF-8"}};
  readBack.input = Json{{"yaml", printed(list, "yaml")}, {"json", printed(list, "json")}}.dump();
  const ProcessResult r = RunProcess(kPython, readBack);
  ASSERT_EQ(r.status, 0) << kPython << " with the modules yaml and ruamel.yaml is needed (scripts/setup installs "
                         << "them): " << r.out << r.err;
  std::size_t start = 0;
  for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const Json miss = Json::parse(r.out.substr(start, end - start));
    ADD_FAILURE() << miss["reader"].get<std::string>() << " reads the YAML output\n"
                  << miss["yaml"].get<std::string>() << "as " << miss["read"].get<std::string>()
                  << "\nwhere the JSON output reads as " << miss["json"].get<std::string>();
  }
}

}  // namespace
}  // namespace vexa::testing
