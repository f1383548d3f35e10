// Writing models as JSON: absent and empty fields, the always-written members, renamed members.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/zanticzqxv1/models.h"
#include "core/unmarshal.h"
#include "models/model_test_support.h"
#include "platform/json/json.h"

namespace vexa::client::zanticzqxv1 {
namespace {

using nlohmann::json;

// Decodes `text` with the model's decoder and writes the model back.
template <class M>
json RoundTrip(Result<void> (*decoder)(const json&, std::optional<M>&), const char* text) {
  std::optional<M> model;
  const auto status = decoder(json::parse(text), model);
  EXPECT_TRUE(status) << vexa::testing::ErrorText(status) << " for " << text;
  return model ? core::EncodeModel(*model) : json("decode failed");
}

TEST(EncodeModel, WritesOnlyWhatIsPresent) {
  struct Case {
    const char* name;
    json written;
    const char* expected;
  };
  ContainerAnnotation renamed;
  renamed.AllergyInd.emplace(1);
  renamed.EjectionFractionInd.emplace(1);
  renamed.Concepts.emplace();  // empty: left out
  UnstructuredContainer textOnly;
  textOnly.SetText("some text");
  textOnly.Metadata.emplace();  // empty map: left out
  ZqxProfile profile;
  profile.Publish = false;
  profile.Annotators.emplace();
  const std::vector<Case> cases = {
      {"annotator without name", core::EncodeModel(Annotator{}), R"({"name": null})"},
      {"annotator flow without flow", core::EncodeModel(AnnotatorFlow{}), R"({"flow": null})"},
      {"renamed container lists", core::EncodeModel(renamed), R"({"allergyInd": [{}], "ejectionFractionInd": [{}]})"},
      {"container with only text", core::EncodeModel(textOnly), R"({"text": "some text"})"},
      {"false flag and empty list", core::EncodeModel(profile), R"({"publish": false})"},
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
    EXPECT_EQ(c.written, json::parse(c.expected)) << c.name << ": " << c.written.dump();
  }
}

TEST(EncodeModel, NlohmannConversionUsesTheSameRules) {
  std::vector<AnnotatorFlow> flows(1);
  flows[0].Profile = "p";
  const json converted = flows;
  EXPECT_EQ(converted, json::parse(R"([{"profile": "p", "flow": null}])"));
}

TEST(EncodeModel, GenericValuesAreWrittenByTheJsonWriter) {
  std::optional<ConceptValue> value;
  ASSERT_TRUE(UnmarshalConceptValue(
      json::parse(R"({"values": [{"value": 1e2, "low": 0.1, "nested": [1.50, {"z": -0.0}]}, {"count": 3}]})"), value));
  ASSERT_TRUE(value->Values.has_value());
  ASSERT_EQ(value->Values->size(), 2u);
  EXPECT_EQ(platform::json::WriteCompact(core::EncodeModel(*value)),
            R"({"values":[{"low":0.1,"nested":[1.5,{"z":0}],"value":100},{"count":3}]})");
}

}  // namespace
}  // namespace vexa::client::zanticzqxv1
