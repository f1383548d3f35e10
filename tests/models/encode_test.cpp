// Writing models as JSON: absent and empty fields, the always-written members, renamed members.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/zanticzqxv1/models.h"
#include "models/model_test_support.h"

namespace vexa::client::zanticzqxv1 {
namespace {

using nlohmann::json;

// Decodes `text` with the model's decoder and writes the model back.
template <class M>
json RoundTrip(Result<void> (*decoder)(const platform::json::Value&, std::optional<M>&), const char* text) {
  std::optional<M> model;
  const auto status = vexa::testing::DecodeTree(decoder, json::parse(text), model);
  // A fatal ASSERT can't be used in a function that returns a value, so a failed decode is
  // recorded here and the function carries on to the return below.
  EXPECT_TRUE(status) << vexa::testing::ErrorText(status) << " for " << text;
  // The marker is a JSON string, and the expected forms are all objects, so a model that was not
  // decoded fails its own table row and an empty optional is not dereferenced.
  return model ? vexa::testing::FormOf(*model) : json("decode failed");
}

// Both sides are compared as parsed JSON, so member order and spacing play no part here; the order
// is checked on raw text in the request body test.
TEST(EncodeModel, WritesOnlyWhatIsPresent) {
  struct Case {
    const char* name;
    json written;
    const char* expected;
  };
  ContainerAnnotation renamed;
  // emplace(1) makes a list of one default element. Such a list is written as [{}], although its
  // element has nothing to write, because only a list without elements is left out.
  renamed.AllergyInd.emplace(1);
  renamed.EjectionFractionInd.emplace(1);
  renamed.Concepts.emplace();  // empty: left out
  UnstructuredContainer textOnly;
  textOnly.SetText("some text");
  textOnly.Metadata.emplace();  // empty map: left out
  ZqxProfile profile;
  // A flag that is set to false is still present and must be written, unlike the empty annotator
  // list set next to it.
  profile.Publish = false;
  profile.Annotators.emplace();
  // The RoundTrip calls run while this table is being built, so a decoding error is reported
  // before the loop starts, with the input text in its message. The first two rows pin the members
  // that are written as null when absent. Several later rows feed in members such as "unknown",
  // "x" or "labValue" that must not come back, and the symptom row reads one spelling of a name
  // and writes another.
  const std::vector<Case> cases = {
      {"annotator without name", vexa::testing::FormOf(Annotator{}), R"({"name": null})"},
      {"annotator flow without flow", vexa::testing::FormOf(AnnotatorFlow{}), R"({"flow": null})"},
      {"renamed container lists", vexa::testing::FormOf(renamed),
       R"({"allergyInd": [{}], "ejectionFractionInd": [{}]})"},
      {"container with only text", vexa::testing::FormOf(textOnly), R"({"text": "some text"})"},
      {"false flag and empty list", vexa::testing::FormOf(profile), R"({"publish": false})"},
      {"empty container", RoundTrip(&UnmarshalContainerAnnotation, "{}"), "{}"},
      {"empty insight model", RoundTrip(&UnmarshalInsightModel, "{}"), "{}"},
      {"insight with only medication", RoundTrip(&UnmarshalInsightModel, R"({"medication": {}})"),
       R"({"medication": {}})"},
      {"spell-corrected text with only correctedText",
       RoundTrip(&UnmarshalSpellCorrectedText, R"({"correctedText": "x", "debugText": ""})"),
       R"({"correctedText": "x"})"},
      {"spell-corrected text with null members", RoundTrip(&UnmarshalSpellCorrectedText, R"({"debugText": null})"),
       "{}"},
      {"attribute value without vocabs", RoundTrip(&UnmarshalAttributeValueAnnotation, R"({"name": "n"})"),
       R"({"name": "n"})"},
      {"suggestion without semTypes", RoundTrip(&UnmarshalSuggestion, R"({"applied": false, "semTypes": []})"),
       R"({"applied": false})"},
      {"relation node entity", RoundTrip(&UnmarshalNodeAnnotation, R"({"entity": {"uid": 7, "x": 1}})"),
       R"({"entity": {"uid": 7}})"},
      {"profile without annotators", RoundTrip(&UnmarshalZqxProfile, R"({"id": "p", "annotators": null})"),
       R"({"id": "p"})"},
      {"deploy response",
       RoundTrip(&UnmarshalDeployCartridgeResponse,
                 R"({"publishDate": "d", "startTime": "s", "status": "ok", "unknown": 1})"),
       R"({"publishDate": "d", "startTime": "s", "status": "ok"})"},
      {"symptom names",
       RoundTrip(&UnmarshalSymptomDiseaseAnnotation,
                 R"({"symptomDiseaseNormalizedName": "n", "symptomDieaseSurfaceForm": "s"})"),
       R"({"symptomDieaseNormalizedName": "n", "symptomDieaseSurfaceForm": "s"})"},
      {"ejection fraction members",
       RoundTrip(&UnmarshalEjectionFractionAnnotation,
                 R"({"efAlphabeticValueNormalizedName": "a", "efAlphabeticValueSurfaceForm": "b",
                     "efSuffixNormalizedName": "c", "efSuffixSurfaceForm": "d", "efTermNormalizedName": "e",
                     "efTermSurfaceForm": "f"})"),
       R"({"efAlphabeticValueNormalizedName": "a", "efAlphabeticValueSurfaceForm": "b",
           "efSuffixNormalizedName": "c", "efSuffixSurfaceForm": "d", "efTermNormalizedName": "e",
           "efTermSurfaceForm": "f"})"},
      {"procedure ignores labValue",
       RoundTrip(&UnmarshalProcedureAnnotation, R"({"disambiguationData": {"validity": "VALID"}, "labValue": "x"})"),
       R"({"disambiguationData": {"validity": "VALID"}})"},
      {"normality usage",
       RoundTrip(&UnmarshalNormalityInsight, R"({"usage": {"normalScore": 0.25, "nonFindingScore": 1}})"),
       R"({"usage": {"normalScore": 0.25, "nonFindingScore": 1.0}})"},
      {"task keeps its one misspelt field", RoundTrip(&UnmarshalTask, R"({"clinicalAssessmentScore": 0.5})"),
       R"({"clinicalAssessmentScore": 0.5})"},
  };
  for (const auto& c : cases) {
    // nlohmann compares numbers by value across integer and floating types, so a score written as
    // 1 equals the expected 1.0.
    EXPECT_EQ(c.written, json::parse(c.expected)) << c.name << ": " << c.written.dump();
  }
}

// A request body sends a model's members in the order of its field list, by the same rules.
TEST(EncodeModel, RequestBodiesKeepTheOrderOfTheFieldList) {
  // The comparison is on text because parsing into nlohmann::json would sort the members and hide
  // their order. In name order "flow" would come before "profile", so this body shows that the
  // field list decides. It also shows the null for an absent flow.
  AnnotatorFlow flow;
  flow.Profile = "p";
  std::string body;
  core::AppendModelBody(body, flow);
  EXPECT_EQ(body, R"({"profile":"p","flow":null})");
  UnstructuredContainer container;
  container.SetText("t");
  container.Data.emplace();
  container.Data->Concepts.emplace(1);
  container.Data->Concepts->front().Cui = "C1";
  // Begin is set after Cui but comes out before it, since the order of assignment doesn't matter.
  // The value 0 is written as well: being present is what counts, not being non-zero.
  container.Data->Concepts->front().Begin = 0;
  // AppendModelBody adds to the end of the string, so the first body has to be cleared before the
  // second is written.
  body.clear();
  core::AppendModelBody(body, container);
  EXPECT_EQ(body, R"({"text":"t","data":{"concepts":[{"begin":0,"cui":"C1"}]}})");
}

TEST(EncodeModel, GenericValuesAreWrittenByTheJsonWriter) {
  std::optional<ConceptValue> value;
  ASSERT_TRUE(vexa::testing::DecodeTree(
      &UnmarshalConceptValue,
      json::parse(R"({"values": [{"value": 1e2, "low": 0.1, "nested": [1.50, {"z": -0.0}]}, {"count": 3}]})"), value));
  ASSERT_TRUE(value->Values.has_value());
  // The size is asserted first so that a lost element is reported as such, apart from any
  // difference in the formatting of the numbers.
  ASSERT_EQ(value->Values->size(), 2u);
  // Compared as text, since a comparison of parsed values would accept 100.0 for 100 and so miss a
  // change of spelling.
  EXPECT_EQ(vexa::testing::TextOf(*value),
            R"({"values":[{"low":0.1,"nested":[1.5,{"z":0}],"value":100},{"count":3}]})");
}

}  // namespace
}  // namespace vexa::client::zanticzqxv1
