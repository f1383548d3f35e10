// Decoding rules: plain values, the four model decoders, error texts and the result slot.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/zanticzqxv1/models.h"
#include "models/model_test_support.h"

namespace vexa::client::zanticzqxv1 {
namespace {

using nlohmann::json;
using vexa::testing::DecodeTree;
using vexa::testing::ErrorText;
namespace tree = vexa::testing::tree;

// Decodes member "v" of {"v": <text>} into a T and reports the value written back as JSON, or
// the error text.
template <class T>
std::string DecodeAs(const std::string& memberText) {
  // The text is put in as raw JSON, so a string case must bring its own quotes. Wrapping it in an
  // object gives the decoder a property name to report.
  const json raw = json::parse("{\"v\": " + memberText + "}");
  // The slot starts as an absent value, which is why a null member is written back as "null".
  T slot{};
  // A failure is returned as its text, so one expected string can stand for either outcome.
  if (auto r = tree::UnmarshalPrimitive(raw, "v", slot); !r) return r.error().Text();
  return vexa::testing::TextOf(slot);
}

struct PrimitiveCase {
  const char* name;
  // Each case holds one instantiation of DecodeAs. They all share this signature, so a single
  // table can cover every field type.
  std::function<std::string(const std::string&)> decode;
  std::string memberText;
  // Either the JSON written back from the decoded slot or the complete error text, prefix
  // included.
  std::string expected;
};

TEST(UnmarshalPrimitive, DecodesPlainValuesAndNamesThePropertyOnError) {
  const auto integer = &DecodeAs<OptInt>;
  const auto number = &DecodeAs<OptNumber>;
  const auto flag = &DecodeAs<OptBool>;
  const auto text = &DecodeAs<OptText>;
  const auto texts = &DecodeAs<OptTexts>;
  const auto generic = &DecodeAs<OptGenericObjects>;
  const auto params = &DecodeAs<std::optional<std::map<std::string, std::vector<std::string>>>>;
  const std::string prefix = "error unmarshalling property 'v': ";
  // The nlohmann parser turns a number with a fraction or an exponent into a double, so 12.0,
  // 1.2e1 and 12e0 all arrive as 12.0 and are refused for an integer. A null in a list of texts
  // becomes an empty text and keeps its place. The map case comes back in key order, "e" before
  // "k".
  const std::vector<PrimitiveCase> cases = {
      {"integer", integer, "12", "12"},
      {"negative integer", integer, "-3", "-3"},
      {"smallest integer", integer, "-9223372036854775808", "-9223372036854775808"},
      {"largest integer", integer, "9223372036854775807", "9223372036854775807"},
      {"integer past int64", integer, "9223372036854775808", prefix + "integer out of range: 9223372036854775808"},
      {"integer with fraction zero", integer, "12.0", prefix + "expected integer but found number 12.0"},
      {"integer with fraction", integer, "12.5", prefix + "expected integer but found number 12.5"},
      {"integer with exponent", integer, "1.2e1", prefix + "expected integer but found number 12.0"},
      {"integer with plain exponent", integer, "12e0", prefix + "expected integer but found number 12.0"},
      {"integer as text", integer, "\"12\"", prefix + "expected integer but found string"},
      {"null integer", integer, "null", "null"},
      {"number from integer text", number, "3", "3"},
      {"number", number, "0.5", "0.5"},
      {"number with exponent", number, "1e2", "100"},
      {"number as text", number, "\"0.5\"", prefix + "expected number but found string"},
      {"boolean", flag, "false", "false"},
      {"boolean as number", flag, "1", prefix + "expected boolean but found number 1"},
      {"text", text, "\"a\\u00e9\"", "\"a\xc3\xa9\""},
      {"empty text", text, "\"\"", "\"\""},
      {"text as object", text, "{}", prefix + "expected text but found object"},
      {"list of texts", texts, "[\"a\", \"b\"]", "[\"a\",\"b\"]"},
      {"null inside list of texts", texts, "[\"a\", null]", "[\"a\",\"\"]"},
      {"list of texts holding a number", texts, "[\"a\", 1]", prefix + "expected text but found number 1"},
      {"list of texts as text", texts, "\"a\"", prefix + "expected list of text but found string"},
      {"generic objects", generic, "[{\"a\": [1, {\"b\": null}]}, {}]", "[{\"a\":[1,{\"b\":null}]},{}]"},
      {"generic objects as object", generic, "{\"a\": 1}", prefix + "expected list of JSON value but found object"},
      {"map of lists", params, "{\"k\": [\"x\"], \"e\": []}", "{\"e\":[],\"k\":[\"x\"]}"},
      {"map of lists with a text", params, "{\"k\": \"x\"}", prefix + "expected list of text but found string"},
  };
  for (const auto& c : cases) {
    // The case name is added to the message, because the expected text alone does not tell similar
    // rows apart.
    EXPECT_EQ(c.decode(c.memberText), c.expected) << c.name;
  }
}

TEST(UnmarshalPrimitive, MissingMemberLeavesTheFieldAndNullMakesItAbsent) {
  const json raw = json::parse(R"({"present": null})");
  // Both fields start with a value, as an empty start could not show the difference between
  // leaving a field alone and clearing it.
  OptText kept = "before";
  ASSERT_TRUE(tree::UnmarshalPrimitive(raw, "missing", kept));
  EXPECT_EQ(kept, "before");
  OptText cleared = "before";
  ASSERT_TRUE(tree::UnmarshalPrimitive(raw, "present", cleared));
  EXPECT_FALSE(cleared.has_value());
  // A plain value cannot be decoded without a property name. The list decoder of UnmarshalModel
  // differs here: with an empty name it takes the raw value itself as the list.
  EXPECT_EQ(ErrorText(tree::UnmarshalPrimitive(raw, "", kept)), "the 'propertyName' parameter is required");
}

TEST(UnmarshalModel, InstanceDecoderResetsTheTargetForMissingOrNullMembers) {
  struct Case {
    const char* raw;
    bool present;
    // An empty text means that decoding has to succeed.
    std::string error;
  };
  // Missing and null have the same effect here, and an unknown member such as "other" is passed
  // over. In the last row the inner error keeps its own property prefix and is placed behind the
  // one that names the model.
  const std::vector<Case> cases = {
      {R"({})", false, ""},
      {R"({"disambiguationData": null})", false, ""},
      {R"({"disambiguationData": {"validity": "VALID", "other": 1}})", true, ""},
      {R"({"disambiguationData": []})", false,
       "error unmarshalling property 'disambiguationData' as Disambiguation: expected JSON object but found array"},
      {R"({"disambiguationData": {"validity": 3}})", false,
       "error unmarshalling property 'disambiguationData' as Disambiguation: error unmarshalling property "
       "'validity': expected text but found number 3"},
  };
  for (const auto& c : cases) {
    // The target starts filled, so the first two rows prove that it is reset and not just left
    // empty.
    std::optional<Disambiguation> target = Disambiguation{"old"};
    const auto r = tree::UnmarshalModel(json::parse(c.raw), "disambiguationData", target, &UnmarshalDisambiguation);
    EXPECT_EQ(r ? "" : r.error().Text(), c.error) << c.raw;
    // For a failed decode only the message is checked; the state of the target is left open.
    if (!c.error.empty()) continue;
    EXPECT_EQ(target.has_value(), c.present) << c.raw;
    if (c.present) {
      EXPECT_EQ(target->Validity, "VALID");
    }
  }
}

TEST(UnmarshalModel, ListDecoderDistinguishesMissingNullAndEmpty) {
  // The text "old" marks the original element, so the test can tell a kept list from a new one.
  const std::vector<Evidence> old = {Evidence{1, 2, "old"}};
  struct Case {
    const char* raw;
    // The number of elements expected when the target starts out absent.
    std::optional<std::size_t> size;  // nullopt: target absent
    // Whether a target that already holds `old` must still hold it afterwards.
    bool untouched;
  };
  // For a list, missing and null both leave the target as it was, unlike the single-model decoder,
  // which resets it. An empty array does replace the target, with a list of size 0. The last row
  // gives 3, because null and {} each count as an element.
  const std::vector<Case> cases = {
      {R"({})", std::nullopt, true},
      {R"({"evidence": null})", std::nullopt, true},
      {R"({"evidence": []})", 0, false},
      {R"({"evidence": [{"begin": 1}, null, {}]})", 3, false},
  };
  for (const auto& c : cases) {
    std::optional<std::vector<Evidence>> target;
    ASSERT_TRUE(tree::UnmarshalModel(json::parse(c.raw), "evidence", target, &UnmarshalEvidence)) << c.raw;
    // This fails only if a list appears where none is expected. The opposite case, a list that
    // should be there, is checked in the block below.
    EXPECT_FALSE(target.has_value() && !c.size) << c.raw;
    if (c.size) {
      ASSERT_TRUE(target.has_value()) << c.raw;
      EXPECT_EQ(target->size(), *c.size) << c.raw;
    }
    // The same input is decoded again into a filled target, as an absent one cannot show whether
    // null clears it.
    std::optional<std::vector<Evidence>> preset = old;
    ASSERT_TRUE(tree::UnmarshalModel(json::parse(c.raw), "evidence", preset, &UnmarshalEvidence));
    // The chain stops at the first false part, so at(0) is not reached for an absent or empty
    // list. For [] the size is 0, which makes the left side false, as the row expects.
    EXPECT_EQ(preset.has_value() && preset->size() == 1 && preset->at(0).CoveredText == "old", c.untouched) << c.raw;
  }
  // A null element yields a model with every field absent.
  std::optional<std::vector<Evidence>> target;
  // The form of a model with no field set is an empty object, so comparing with {} checks all the
  // fields at once.
  ASSERT_TRUE(tree::UnmarshalModel(json::parse(R"({"e": [null]})"), "e", target, &UnmarshalEvidence));
  EXPECT_EQ(vexa::testing::FormOf(target->at(0)), json::object());
}

// A decoder may leave its slot empty: that element is a model with every field absent, whatever
// the element before it was.
TEST(UnmarshalModel, ListElementsADecoderLeavesEmptyAreEmptyModels) {
  const core::Unmarshaller<Evidence> skipsBegins = [](const platform::json::Value& raw,
                                                      std::optional<Evidence>& result) -> Result<void> {
    if (raw.Find("begin") != nullptr) return {};
    return UnmarshalEvidence(raw, result);
  };
  std::optional<std::vector<Evidence>> target;
  ASSERT_TRUE(tree::UnmarshalModel(json::parse(R"({"e": [{"coveredText": "a"}, {"begin": 1}, {"end": 2}]})"), "e",
                                   target, skipsBegins));
  ASSERT_TRUE(target.has_value());
  ASSERT_EQ(target->size(), 3u);
  EXPECT_EQ(vexa::testing::FormOf(target->at(0)), json::parse(R"({"coveredText": "a"})"));
  EXPECT_EQ(vexa::testing::FormOf(target->at(1)), json::object());
  EXPECT_EQ(vexa::testing::FormOf(target->at(2)), json::parse(R"({"end": 2})"));
}

TEST(UnmarshalModel, ListDecoderErrorsCarryOnePrefix) {
  struct Case {
    json raw;
    // The member to decode, or empty when the raw value is itself the list.
    std::string property;
    std::string error;
  };
  // An error names the property and the element type but not the index, so the bad second element
  // in row two is reported without its position. With an empty name the property part of the
  // prefix is dropped. The last two rows pass a raw value of the wrong kind for the name given,
  // which is reported as a fault of 'rawInput'.
  const std::vector<Case> cases = {
      {json::parse(R"({"e": {"begin": 1}})"), "e",
       "error unmarshalling property 'e' as list of Evidence: expected JSON array but found object"},
      {json::parse(R"({"e": [{"begin": 1}, 5]})"), "e",
       "error unmarshalling property 'e' as list of Evidence: expected JSON object but found number 5"},
      {json::parse(R"({"e": [{"begin": "1"}]})"), "e",
       "error unmarshalling property 'e' as list of Evidence: error unmarshalling property 'begin': expected "
       "integer but found string"},
      {json::parse(R"([{"end": 1.5}])"), "",
       "error unmarshalling list of Evidence: error unmarshalling property 'end': expected integer but found "
       "number 1.5"},
      {json::parse(R"({"e": []})"), "",
       "error unmarshalling list of Evidence: expected 'rawInput' to be a JSON array but was object"},
      {json::parse(R"([1])"), "e",
       "error unmarshalling property 'e' as list of Evidence: expected 'rawInput' to be a JSON object but was "
       "array"},
  };
  for (const auto& c : cases) {
    std::optional<std::vector<Evidence>> target;
    // The target is new for each row, so no elements are carried over from an earlier failure.
    EXPECT_EQ(ErrorText(tree::UnmarshalModel(c.raw, c.property, target, &UnmarshalEvidence)), c.error) << c.raw.dump();
  }
}

TEST(UnmarshalModel, ListDecoderKeepsTheElementsDecodedBeforeAnError) {
  std::optional<std::vector<Evidence>> target;
  // The third element fails, as 2.5 is not an integer. The two before it stay in the target, and
  // the valid fourth one is not added.
  const json raw = json::parse(R"({"e": [{"begin": 1}, {"begin": 2}, {"begin": 2.5}, {"begin": 4}]})");
  EXPECT_FALSE(tree::UnmarshalModel(raw, "e", target, &UnmarshalEvidence));
  // The list is present although the call failed, so a caller must look at the returned status and
  // not at the target.
  ASSERT_TRUE(target.has_value());
  ASSERT_EQ(target->size(), 2u);
  EXPECT_EQ(target->at(1).Begin, 2);
}

// No model of the service holds a map of models; this one exercises the map decoder.
struct EvidenceIndex {
  // This name and the Fields below are how the type describes itself: UnmarshalAs is given the
  // target but no decoder function.
  static constexpr std::string_view kTypeName = "EvidenceIndex";
  std::optional<std::map<std::string, Evidence>> ByName;
  // Ties the JSON name "byName" to the C++ field. The spelling must match the text decoded in the
  // test below.
  static constexpr auto Fields() { return std::tuple{core::Member("byName", &EvidenceIndex::ByName)}; }
};

TEST(UnmarshalModel, MapDecoderDecodesEachMember) {
  std::optional<EvidenceIndex> index;
  // A null member still gets its key, with a model that has no field set, so the map has size 2.
  // In a map of lists, tested further down, a null member is left out.
  ASSERT_TRUE(tree::UnmarshalAs(json::parse(R"({"byName": {"a": {"begin": 1}, "b": null}})"), index));
  ASSERT_TRUE(index->ByName.has_value());
  ASSERT_EQ(index->ByName->size(), 2u);
  EXPECT_EQ(index->ByName->at("a").Begin, 1);
  EXPECT_FALSE(index->ByName->at("b").Begin.has_value());

  std::optional<std::map<std::string, Evidence>> target;
  // The target was absent before, and a null map must not turn it into an empty one.
  ASSERT_TRUE(tree::UnmarshalModel(json::parse(R"({"byName": null})"), "byName", target, &UnmarshalEvidence));
  EXPECT_FALSE(target.has_value());
  // The message names the property "m" but not the key "a" under which the bad value was found.
  EXPECT_EQ(ErrorText(tree::UnmarshalModel(json::parse(R"({"m": {"a": []}})"), "m", target, &UnmarshalEvidence)),
            "error unmarshalling property 'm' as map of Evidence: expected JSON object but found array");
  EXPECT_EQ(
      ErrorText(tree::UnmarshalModel(json::parse(R"({"m": {"a": {"end": "x"}}})"), "m", target, &UnmarshalEvidence)),
      "error unmarshalling property 'm' as map of Evidence: error unmarshalling property 'end': expected "
      "integer but found string");
}

TEST(UnmarshalModel, ListMapDecoderSkipsNullMembersAndWrapsListErrors) {
  std::optional<std::map<std::string, std::vector<Entity>>> target;
  // The null under "a" adds no key, so only "b" remains and the size is 1.
  ASSERT_TRUE(tree::UnmarshalModel(json::parse(R"({"data": {"a": null, "b": [{"uid": 1}, {"uid": 2}]}})"), "data",
                                   target, &UnmarshalEntity));
  ASSERT_TRUE(target.has_value());
  ASSERT_EQ(target->size(), 1u);
  ASSERT_EQ(target->at("b").size(), 2u);
  EXPECT_EQ(target->at("b")[1].Uid, 2);

  struct Case {
    const char* raw;
    std::string error;
  };
  const std::string prefix = "error unmarshalling property 'data' as map of list of Entity: ";
  // The first two rows fail on the shape of the map or of one of its members and carry just the
  // outer prefix. In the third the inner list fails, and it adds a prefix of its own without a
  // property name.
  const std::vector<Case> cases = {
      {R"({"data": []})", prefix + "expected JSON object but found array"},
      {R"({"data": {"a": {}}})", prefix + "expected JSON array but found object"},
      {R"({"data": {"a": [{"uid": "1"}]}})",
       prefix + "error unmarshalling list of Entity: error unmarshalling property 'uid': expected integer but "
                "found string"},
  };
  for (const auto& c : cases) {
    std::optional<std::map<std::string, std::vector<Entity>>> slot;
    EXPECT_EQ(ErrorText(tree::UnmarshalModel(json::parse(c.raw), "data", slot, &UnmarshalEntity)), c.error) << c.raw;
  }
}

TEST(ModelDecoders, NestedErrorsCarryOnePrefixPerLevel) {
  // A valid answer is decoded first, so a failure in a case below can come only from the one value
  // that the case changes.
  json answer = json::parse(R"({"unstructured": [{"text": "t", "data": {"concepts": [{"begin": 12}]}}]})");
  std::optional<AnalyticFlowBeanInput> result;
  ASSERT_TRUE(DecodeTree(&UnmarshalAnalyticFlowBeanInput, answer, result));
  EXPECT_EQ(result->Unstructured->at(0).Data->Concepts->at(0).Begin, 12);

  struct Case {
    // A JSON pointer to the place to overwrite, with array positions written as numbers.
    const char* pointer;
    json value;
    std::string error;
  };
  // The prefix gains one part per level on the way down: the unstructured list, its data, then the
  // concepts.
  const std::string toConcepts =
      "error unmarshalling property 'unstructured' as list of UnstructuredContainer: error unmarshalling property "
      "'data' as ContainerAnnotation: error unmarshalling property 'concepts' as list of Concept: ";
  // The value 12.0 is refused although it is whole, because it is held as a double. The "7" in the
  // last row is a JSON string and not a number.
  const std::vector<Case> cases = {
      {"/unstructured/0/data/concepts/0/begin", 12.5,
       toConcepts + "error unmarshalling property 'begin': expected integer but found number 12.5"},
      {"/unstructured/0/data/concepts/0/begin", 12.0,
       toConcepts + "error unmarshalling property 'begin': expected integer but found number 12.0"},
      {"/unstructured/0/data/concepts/0/insightModelData",
       json::parse(R"({"diagnosis": {"usage": {"takenScore": "high"}}})"),
       toConcepts +
           "error unmarshalling property 'insightModelData' as InsightModel: error unmarshalling property "
           "'diagnosis' as DiagnosisInsight: error unmarshalling property 'usage' as Usage: error unmarshalling "
           "property 'takenScore': expected number but found string"},
      {"/unstructured/0/data/MedicationInd", json::parse(R"([{"drug": {"name": "x"}}])"),
       "error unmarshalling property 'unstructured' as list of UnstructuredContainer: error unmarshalling "
       "property 'data' as ContainerAnnotation: error unmarshalling property 'MedicationInd' as list of "
       "MedicationAnnotation: error unmarshalling property 'drug': expected list of JSON value but found object"},
      {"/unstructured/0/uid", "7",
       "error unmarshalling property 'unstructured' as list of UnstructuredContainer: error unmarshalling "
       "property 'uid': expected integer but found string"},
  };
  for (const auto& c : cases) {
    // Each case changes its own copy, so the changes do not pile up.
    json broken = answer;
    // Writing through a pointer creates a member that is not there yet, which is how "uid",
    // "insightModelData" and "MedicationInd" get into the answer.
    broken[json::json_pointer(c.pointer)] = c.value;
    std::optional<AnalyticFlowBeanInput> slot;
    EXPECT_EQ(ErrorText(DecodeTree(&UnmarshalAnalyticFlowBeanInput, broken, slot)), c.error) << c.pointer;
    // Unlike a bare list target, a whole model is stored only when all of it has been decoded.
    EXPECT_FALSE(slot.has_value()) << c.pointer;
  }
}

TEST(ModelDecoders, FailedDecodeLeavesTheResultSlotUntouched) {
  // The slot starts filled, so a model that was decoded only in part would show.
  std::optional<ServiceStatus> status = ServiceStatus{"OK", "before"};
  EXPECT_FALSE(
      DecodeTree(&UnmarshalServiceStatus, json::parse(R"({"serviceState": "DOWN", "stateDetails": 5})"), status));
  ASSERT_TRUE(status.has_value());
  // "DOWN" is valid on its own, but the bad stateDetails after it fails the whole model, so the
  // earlier value has to survive.
  EXPECT_EQ(status->ServiceState, "OK");

  std::optional<DeployCartridgeResponse> deploy;
  // The model is the top value here and no property led to it, so the message begins with the
  // failing member itself.
  EXPECT_EQ(ErrorText(DecodeTree(&UnmarshalDeployCartridgeResponse,
                                 json::parse(R"({"status": "ok", "statusCode": "200"})"), deploy)),
            "error unmarshalling property 'statusCode': expected integer but found string");
  EXPECT_FALSE(deploy.has_value());
}

TEST(ModelDecoders, RenamedMembersAreReadUnderTheirOwnNamesOnly) {
  std::optional<ContainerAnnotation> container;
  // Names are matched with their case. Both spellings of the ejection fraction list are given with
  // different content, so the result shows which one was read.
  ASSERT_TRUE(DecodeTree(
      &UnmarshalContainerAnnotation,
      json::parse(
          R"({"allergyInd": [{"begin": 1}], "ejectionFractionInd": [{}], "EjectionFractionInd": [{"end": 2}]})"),
      container));
  EXPECT_FALSE(container->AllergyInd.has_value());
  ASSERT_TRUE(container->EjectionFractionInd.has_value());
  // The value 2 comes from the spelling with the capital E; the other list has no "end" at all.
  EXPECT_EQ(container->EjectionFractionInd->at(0).End, 2);

  std::optional<SymptomDiseaseAnnotation> symptom;
  // Neither name is the one its field is read from. Both are treated as unknown members, so
  // decoding succeeds and the two fields stay absent.
  ASSERT_TRUE(DecodeTree(&UnmarshalSymptomDiseaseAnnotation,
                         json::parse(R"({"symptomDieaseNormalizedName": "no", "symptomDiseaseSurfaceForm": "no"})"),
                         symptom));
  EXPECT_FALSE(symptom->SymptomDiseaseNormalizedName.has_value());
  EXPECT_FALSE(symptom->SymptomDiseaseSurfaceForm.has_value());
}

TEST(ModelDecoders, RejectAnAnswerThatIsNotAnObject) {
  std::optional<AnalyticFlowBeanInput> result;
  // Even an empty array is refused, so a body of the wrong kind cannot pass for an answer without
  // members.
  EXPECT_EQ(ErrorText(DecodeTree(&UnmarshalAnalyticFlowBeanInput, json::array(), result)),
            "error unmarshalling AnalyticFlowBeanInput: expected 'rawInput' to be a JSON object but was array");
  EXPECT_FALSE(DecodeTree(&UnmarshalAnalyticFlowBeanInput, json("text"), result));
  // Checked after both refusals, since either of them could have filled the slot.
  EXPECT_FALSE(result.has_value());
}

}  // namespace
}  // namespace vexa::client::zanticzqxv1

namespace vexa::client::zanticzqxv1 {
namespace {

// A concept derived from a concept derived from ... `depth` concepts in all.
nlohmann::json NestedConcepts(int depth) {
  nlohmann::json root = nlohmann::json::object();
  // The tree is built from the outside in with a moving pointer, so a depth of 20000 needs no
  // recursion here.
  nlohmann::json* current = &root;
  // Counts down, so the outermost concept gets the highest number and the innermost is C0. A depth
  // of 3 gives C2, which holds C1, which holds C0.
  for (int i = depth - 1; i >= 0; --i) {
    (*current)["cui"] = "C" + std::to_string(i);
    // The innermost concept gets no "derivedFrom" member, and its absence is what ends the walk in
    // the depth test below.
    if (i == 0) break;
    (*current)["derivedFrom"] = nlohmann::json::array({nlohmann::json::object()});
    // The pointer stays valid because later steps write only inside the object it points to and
    // never add to the array that holds it.
    current = &(*current)["derivedFrom"][0];
  }
  return root;
}

TEST(ModelDecoders, DecodeDerivedConceptsToAnyReasonableDepth) {
  std::optional<Concept> concept_model;
  // Uses the exact limit, the deepest nesting that must still be accepted.
  ASSERT_TRUE(DecodeTree(&UnmarshalConcept, NestedConcepts(core::kMaxModelDepth), concept_model));
  // The count starts at 1 for the outermost concept, so it can be compared with the limit
  // directly.
  int depth = 1;
  const Concept* current = &*concept_model;
  while (current->DerivedFrom) {
    current = &current->DerivedFrom->at(0);
    ++depth;
  }
  EXPECT_EQ(depth, core::kMaxModelDepth);
  // C0 is given to the innermost concept alone, so this confirms that the walk reached the real
  // end and nothing was cut off.
  EXPECT_EQ(current->Cui, "C0");
}

TEST(ModelDecoders, RefuseHostileNestingInsteadOfExhaustingTheStack) {
  std::optional<Concept> concept_model;
  // This is far beyond the limit of 100 named in the message, so decoding must stop at the limit
  // and not follow the input to its end.
  const auto status = DecodeTree(&UnmarshalConcept, NestedConcepts(20000), concept_model);
  ASSERT_FALSE(status);
  // Only the end is compared, because each level that was entered puts its own prefix in front.
  // For the same reason just the first 200 characters are printed on failure.
  EXPECT_TRUE(status.error().Text().ends_with(
      "error unmarshalling property 'derivedFrom' as list of Concept: models nested deeper than 100 levels"))
      << status.error().Text().substr(0, 200);
  EXPECT_FALSE(concept_model.has_value());
}

// A free-form member keeps a copy of its value, made without recursion however deep it nests.
TEST(ModelDecoders, CopyDeepFreeFormMembersWithoutRecursion) {
  // The deepest nesting the parser takes: four levels hold the arrays.
  constexpr std::size_t kDepth = platform::json::kMaxDepth - 4;
  // The four outer levels are the root object, the "unstructured" list, its one element and the
  // "metadata" object. Together with the kDepth arrays they reach the parser's limit exactly.
  const std::string text =
      R"({"unstructured": [{"metadata": {"deep": )" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}}]}";
  // Declared outside the block below, so that it outlives the parsed document.
  std::optional<AnalyticFlowBeanInput> decoded;
  {
    auto parsed = platform::json::ParseDocument(text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().Text();
    // Decodes straight from the parsed document, which is destroyed at the end of this block.
    ASSERT_TRUE(core::UnmarshalAs(parsed->root(), decoded));
  }  // the answer is gone: the member holds its own copy
  // Reads from the member after the document is gone, so a value that still pointed into it would
  // be found out here.
  platform::json::Value at = decoded->Unstructured->at(0).Metadata->at("deep").get();
  std::size_t depth = 0;
  // Goes down one array per turn without recursion. The innermost array is empty but still
  // counted, and the break comes before front() is asked of it: [[]] gives 2.
  while (at.IsArray()) {
    ++depth;
    if (at.Size() == 0) break;
    at = at.Elements().front();
  }
  EXPECT_EQ(depth, kDepth);
}

}  // namespace
}  // namespace vexa::client::zanticzqxv1
