// The analysis request and result: the container of all annotations of one text, the
// unstructured container that carries the text, and the body/result of an analysis.
#pragma once

#include "client/zanticzqxv1/models_clinical.h"
#include "client/zanticzqxv1/models_common.h"
#include "client/zanticzqxv1/models_concepts.h"
#include "client/zanticzqxv1/models_config.h"

namespace vexa::client::zanticzqxv1 {

// Every annotation that the flow produced for one text, grouped by kind.
struct ContainerAnnotation {
  // Matches the struct's name as text; renaming the struct does not change it.
  static constexpr std::string_view kTypeName = "ContainerAnnotation";
  // Several lists share the plain Annotation type, so only the member that holds an entry tells
  // its kind. Binding "PersonInd" to OrganizationInd in Fields() would still compile and would
  // file entries under the wrong kind.
  OptList<Annotation> AllergyInd;
  OptList<Annotation> AllergyMedicationInd;
  OptList<AttributeValueAnnotation> AttributeValues;
  // Bathing, seeing, toileting and walking share AssistanceAnnotation; the list an entry sits in
  // tells which activity it concerns.
  OptList<AssistanceAnnotation> BathingAssistanceInd;
  OptList<CancerAnnotation> WevCancerDiagnosisInd;
  OptList<Concept> Concepts;
  OptList<ConceptValue> ConceptValues;
  OptList<EjectionFractionAnnotation> EjectionFractionInd;
  OptList<Annotation> HypotheticalSpans;
  OptList<LabValueAnnotation> LabValueInd;
  OptList<MedicationAnnotation> MedicationInd;
  OptList<Annotation> EmailAddressInd;
  OptList<Annotation> PersonInd;
  OptList<Annotation> US_PhoneNumberInd;
  OptList<Annotation> MedicalInstitutionInd;
  OptList<Annotation> OrganizationInd;
  OptList<NegatedSpan> NegatedSpans;
  OptList<ProcedureAnnotation> ProcedureInd;
  OptList<AssistanceAnnotation> SeeingAssistanceInd;
  OptList<SmokingAnnotation> SmokingInd;
  OptList<SymptomDiseaseAnnotation> SymptomDiseaseInd;
  OptList<AssistanceAnnotation> ToiletingAssistanceInd;
  OptList<AssistanceAnnotation> WalkingAssistanceInd;
  OptList<SectionAnnotation> Sections;
  // The type is qualified because the member has the same name. Unqualified, NluEntities would
  // mean the type first and the member afterwards within one class, which C++ does not allow.
  // Relations and SpellCorrectedText below are qualified for the same reason.
  OptList<zanticzqxv1::NluEntities> NluEntities;
  OptList<zanticzqxv1::Relations> Relations;
  OptList<SpellingCorrection> SpellingCorrections;
  OptList<zanticzqxv1::SpellCorrectedText> SpellCorrectedText;

  // Ties JSON names to members. The name given to Member is the one read, and WrittenAs replaces
  // it for output: "EjectionFractionInd" is read, "ejectionFractionInd" is written. Case matters
  // and follows no single rule ("concepts" but "PersonInd"), so a name cannot be derived from its
  // C++ member. A new list needs an entry here as well as a declaration above.
  static constexpr auto Fields() {
    using C = ContainerAnnotation;
    // Two lists arrive under upper-case names but are written in lower case.
    return std::tuple{Member("AllergyInd", &C::AllergyInd).WrittenAs("allergyInd"),
                      Member("AllergyMedicationInd", &C::AllergyMedicationInd),
                      Member("attributeValues", &C::AttributeValues),
                      Member("BathingAssistanceInd", &C::BathingAssistanceInd),
                      Member("WevCancerDiagnosisInd", &C::WevCancerDiagnosisInd),
                      Member("concepts", &C::Concepts),
                      Member("conceptValues", &C::ConceptValues),
                      Member("EjectionFractionInd", &C::EjectionFractionInd).WrittenAs("ejectionFractionInd"),
                      Member("hypotheticalSpans", &C::HypotheticalSpans),
                      Member("LabValueInd", &C::LabValueInd),
                      Member("MedicationInd", &C::MedicationInd),
                      Member("EmailAddressInd", &C::EmailAddressInd),
                      Member("PersonInd", &C::PersonInd),
                      Member("US_PhoneNumberInd", &C::US_PhoneNumberInd),
                      Member("MedicalInstitutionInd", &C::MedicalInstitutionInd),
                      Member("OrganizationInd", &C::OrganizationInd),
                      Member("negatedSpans", &C::NegatedSpans),
                      Member("ProcedureInd", &C::ProcedureInd),
                      Member("SeeingAssistanceInd", &C::SeeingAssistanceInd),
                      Member("SmokingInd", &C::SmokingInd),
                      Member("SymptomDiseaseInd", &C::SymptomDiseaseInd),
                      Member("ToiletingAssistanceInd", &C::ToiletingAssistanceInd),
                      Member("WalkingAssistanceInd", &C::WalkingAssistanceInd),
                      Member("sections", &C::Sections),
                      Member("nluEntities", &C::NluEntities),
                      Member("relations", &C::Relations),
                      Member("spellingCorrections", &C::SpellingCorrections),
                      Member("spellCorrectedText", &C::SpellCorrectedText)};
  }
};

// One unit of text to analyse and, in an answer, the analysed unit.
struct UnstructuredContainer {
  static constexpr std::string_view kTypeName = "UnstructuredContainer";
  OptText Text;
  OptText ID;
  OptText Type;
  // Held by value, so ContainerAnnotation has to be fully defined before this struct. An empty
  // optional means no annotations object at all, unlike a present one whose lists are unset.
  std::optional<ContainerAnnotation> Data;
  OptJsonMap Metadata;
  OptInt Uid;

  // Takes its argument by value and moves it in, so a caller that passes a temporary or uses
  // std::move avoids a copy. Any earlier text is replaced.
  void SetText(std::string text) { Text = std::move(text); }
  // Replaces the whole set of annotations and does not merge with the old one. Even a default
  // ContainerAnnotation makes Data present.
  void SetData(ContainerAnnotation annotations) { Data = std::move(annotations); }

  // Here the JSON names are the member names in lower case, ID as "id" and Uid as "uid", with the
  // same name for reading and writing.
  static constexpr auto Fields() {
    using U = UnstructuredContainer;
    return std::tuple{Member("text", &U::Text),         Member("id", &U::ID),
                      Member("type", &U::Type),         Member("data", &U::Data),
                      Member("metadata", &U::Metadata), Member("uid", &U::Uid)};
  }
};

// The body and the result of an analysis.
struct AnalyticFlowBeanInput {
  static constexpr std::string_view kTypeName = "AnalyticFlowBeanInput";
  // One type serves both directions: a request puts its texts here, and an answer returns its
  // analysed units in the same list.
  OptList<UnstructuredContainer> Unstructured;
  OptList<AnnotatorFlow> AnnotatorFlows;

  // Replaces the list as a whole; to add one unit, change Unstructured directly. AnnotatorFlows is
  // left as it was.
  void SetUnstructured(std::vector<UnstructuredContainer> list) { Unstructured = std::move(list); }

  static constexpr auto Fields() {
    // The class name is spelled out for each member pointer, as only two members are bound.
    return std::tuple{Member("unstructured", &AnalyticFlowBeanInput::Unstructured),
                      Member("annotatorFlows", &AnalyticFlowBeanInput::AnnotatorFlows)};
  }
};

// These three return models with no member filled in, the same as default construction.
AnalyticFlowBeanInput NewAnalyticFlowBeanInput();
UnstructuredContainer NewUnstructuredContainer();
ContainerAnnotation NewContainerAnnotation();

// The decoders for this header's three models are independent entry points: each takes an already
// parsed value and reports failure through its Result. A caller should test both the Result and
// the optional before using the model.
Result<void> UnmarshalContainerAnnotation(const platform::json::Value& raw, std::optional<ContainerAnnotation>& result);
Result<void> UnmarshalUnstructuredContainer(const platform::json::Value& raw,
                                            std::optional<UnstructuredContainer>& result);
Result<void> UnmarshalAnalyticFlowBeanInput(const platform::json::Value& raw,
                                            std::optional<AnalyticFlowBeanInput>& result);

}  // namespace vexa::client::zanticzqxv1
