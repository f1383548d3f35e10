// Required-field validation and the request record constructors.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/zanticzqxv1/models.h"
#include "core/validate.h"
#include "models/model_test_support.h"

namespace vexa::client::zanticzqxv1 {
namespace {

using vexa::testing::ErrorText;

// Pins the exact messages of required-field validation and the results of the record constructors.
// Line builds the text for one failed field from its full path and its own name, and the tests
// join such lines under a heading that starts with the name given for the record. ValidateStruct
// is called directly on a null pointer and on a local options record, then indirectly through
// constructors that return a record together with an optional error. The last test looks at the
// records themselves.
std::string Line(const std::string& path, const std::string& field) {
  return "Key: '" + path + "' Error:Field validation for '" + field + "' failed on the 'required' tag";
}

TEST(ValidateStruct, NullRecordNamesTheParameter) {
  // The pointer has a type because a bare nullptr would not tell the template which record is
  // meant.
  const Annotator* none = nullptr;
  EXPECT_EQ(ErrorText(core::ValidateStruct(none, "createProfileOptions")), "createProfileOptions cannot be nil");
}

// An options record in the shape the operations use: fields outside any JSON body.
struct SampleOptions {
  // This name starts each path in the messages, as in "SampleOptions.FlowID".
  static constexpr std::string_view kTypeName = "SampleOptions";
  std::optional<std::string> FlowID;
  std::optional<bool> ReturnAnalyzedText;
  std::optional<std::vector<UnstructuredContainer>> Unstructured;
  // A plain string has no absent state, so an empty Label counts as missing. The optional FlowID
  // differs: it passes even when it holds an empty string.
  std::string Label;
  std::optional<AnnotatorFlow> Nested;
  static constexpr auto Fields() {
    using core::Param;
    // The order of this tuple is the order of the lines in the error text. Nested is not marked as
    // required, so it may be absent. Its JSON name is "nested", but the path in a message uses the
    // C++ member name, "Nested".
    return std::tuple{Param("FlowID", &SampleOptions::FlowID).Required(),
                      Param("ReturnAnalyzedText", &SampleOptions::ReturnAnalyzedText).Required(),
                      Param("Unstructured", &SampleOptions::Unstructured).Required(),
                      Param("Label", &SampleOptions::Label).Required(), core::Member("nested", &SampleOptions::Nested)};
  }
};

TEST(ValidateStruct, ListsEveryFailedFieldOnItsOwnLine) {
  // All four required fields start out missing and give one line each; the absent Nested record
  // adds none.
  SampleOptions options;
  EXPECT_EQ(ErrorText(core::ValidateStruct(options, "sampleOptions")),
            "sampleOptions failed validation:\n" + Line("SampleOptions.FlowID", "FlowID") + "\n" +
                Line("SampleOptions.ReturnAnalyzedText", "ReturnAnalyzedText") + "\n" +
                Line("SampleOptions.Unstructured", "Unstructured") + "\n" + Line("SampleOptions.Label", "Label"));

  // Present values pass, also false and an empty list; a present nested record is checked too.
  options.FlowID = "";
  options.ReturnAnalyzedText = false;
  options.Unstructured.emplace();
  options.Label = "x";
  EXPECT_TRUE(core::ValidateStruct(options, "sampleOptions"));
  options.Nested.emplace();
  // An AnnotatorFlow requires its Flow, so the nested record passes only once this is filled in.
  options.Nested->Flow.emplace();
  EXPECT_TRUE(core::ValidateStruct(options, "sampleOptions"));
  // The four outer fields still hold their values, so this leaves a single failure. Its path runs
  // through the member that holds the record, "SampleOptions.Nested.Flow", and not through the
  // nested record's type name.
  options.Nested->Flow.reset();
  EXPECT_EQ(ErrorText(core::ValidateStruct(options, "sampleOptions")),
            "sampleOptions failed validation:\n" + Line("SampleOptions.Nested.Flow", "Flow"));
}

TEST(Constructors, ValidateUnderRequiredParameters) {
  struct Case {
    const char* name;
    std::optional<Error> error;
    std::string expected;  // empty: valid
  };
  Annotator unnamed;
  unnamed.Parameters.emplace();
  FlowEntry entryWithUnnamed;
  // Assigned directly and not through NewFlowEntry, so that the unnamed annotator reaches NewFlow
  // without an earlier check.
  entryWithUnnamed.Annotator = unnamed;
  // The same unnamed annotator is refused as the direct member of an entry but accepted inside a
  // flow's list of entries. A missing annotator is valid for an entry, whereas a missing flow is
  // an error for an annotator flow.
  const std::vector<Case> cases = {
      {"annotator", NewAnnotator("concept_detection").error, ""},
      {"flow entry with a named annotator", NewFlowEntry(NewAnnotator("a").record).error, ""},
      {"flow entry without annotator", NewFlowEntry(std::nullopt).error, ""},
      {"flow entry with an unnamed annotator", NewFlowEntry(unnamed).error,
       "required parameters failed validation:\n" + Line("FlowEntry.Annotator.Name", "Name")},
      // Lists are not looked into.
      {"flow whose entry lacks a name", NewFlow({entryWithUnnamed}, std::nullopt).error, ""},
      {"annotator flow with a flow", NewAnnotatorFlow(Flow{}).error, ""},
      {"annotator flow without a flow", NewAnnotatorFlow(std::nullopt).error,
       "required parameters failed validation:\n" + Line("AnnotatorFlow.Flow", "Flow")},
  };
  for (const auto& c : cases) {
    // Comparing texts and not just success makes an unexpected error show its message when a case
    // fails.
    EXPECT_EQ(c.error ? c.error->Text() : "", c.expected) << c.name;
  }
}

TEST(Constructors, BuildTheRecordsTheyName) {
  const auto annotator = NewAnnotator("concept_detection");
  EXPECT_EQ(annotator.record.Name, "concept_detection");
  const auto flow = NewFlow({NewFlowEntry(annotator.record).record}, true);
  ASSERT_TRUE(flow.record.Elements.has_value());
  EXPECT_EQ(flow.record.Elements->at(0).Annotator->Name, "concept_detection");
  EXPECT_EQ(flow.record.Async, true);
  // An async flag that isn't given stays absent and does not turn into false.
  EXPECT_FALSE(NewFlow({}, std::nullopt).record.Async.has_value());
  // The record is returned even when validation fails, so its empty Flow can be inspected; a
  // caller has to look at the error to know that the record is incomplete.
  const auto annotatorFlow = NewAnnotatorFlow(std::nullopt);
  EXPECT_FALSE(annotatorFlow.record.Flow.has_value());

  // These constructors return the bare record, with no error beside it, and the setters then fill
  // in the optional members.
  auto container = NewUnstructuredContainer();
  container.SetText("Patient is diabetic.");
  auto annotations = NewContainerAnnotation();
  annotations.Concepts.emplace(1);
  container.SetData(annotations);
  auto input = NewAnalyticFlowBeanInput();
  // Checked before the setter runs, so that the values read afterwards must have come from
  // SetUnstructured.
  EXPECT_FALSE(input.Unstructured.has_value());
  input.SetUnstructured({container});
  EXPECT_EQ(input.Unstructured->at(0).Text, "Patient is diabetic.");
  EXPECT_EQ(input.Unstructured->at(0).Data->Concepts->size(), 1u);
}

}  // namespace
}  // namespace vexa::client::zanticzqxv1
