#include "client/zanticzqxv1/models_clinical.h"
#include "client/zanticzqxv1/models_concepts.h"
#include "client/zanticzqxv1/models_insight.h"

namespace vexa::client::zanticzqxv1 {

Result<void> UnmarshalAnnotation(const nlohmann::json& raw, std::optional<Annotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalConcept(const nlohmann::json& raw, std::optional<Concept>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalConceptValue(const nlohmann::json& raw, std::optional<ConceptValue>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalAttributeValueAnnotation(const nlohmann::json& raw,
                                               std::optional<AttributeValueAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalAttributeValueEntry(const nlohmann::json& raw, std::optional<AttributeValueEntry>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalDisambiguation(const nlohmann::json& raw, std::optional<Disambiguation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalNegatedSpan(const nlohmann::json& raw, std::optional<NegatedSpan>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalSectionAnnotation(const nlohmann::json& raw, std::optional<SectionAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalSectionTrigger(const nlohmann::json& raw, std::optional<SectionTrigger>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalNluEntities(const nlohmann::json& raw, std::optional<NluEntities>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalRelations(const nlohmann::json& raw, std::optional<Relations>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalNodeAnnotation(const nlohmann::json& raw, std::optional<NodeAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalNodeEntityAnnotation(const nlohmann::json& raw, std::optional<NodeEntityAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalSpellingCorrection(const nlohmann::json& raw, std::optional<SpellingCorrection>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalSuggestion(const nlohmann::json& raw, std::optional<Suggestion>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalSpellCorrectedText(const nlohmann::json& raw, std::optional<SpellCorrectedText>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalAssistanceAnnotation(const nlohmann::json& raw, std::optional<AssistanceAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalCancerAnnotation(const nlohmann::json& raw, std::optional<CancerAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalEjectionFractionAnnotation(const nlohmann::json& raw,
                                                 std::optional<EjectionFractionAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalLabValueAnnotation(const nlohmann::json& raw, std::optional<LabValueAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalMedicationAnnotation(const nlohmann::json& raw, std::optional<MedicationAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalProcedureAnnotation(const nlohmann::json& raw, std::optional<ProcedureAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalSmokingAnnotation(const nlohmann::json& raw, std::optional<SmokingAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalSymptomDiseaseAnnotation(const nlohmann::json& raw,
                                               std::optional<SymptomDiseaseAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalInsightModel(const nlohmann::json& raw, std::optional<InsightModel>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalProcedureInsight(const nlohmann::json& raw, std::optional<ProcedureInsight>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalDiagnosisInsight(const nlohmann::json& raw, std::optional<DiagnosisInsight>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalMedicationInsight(const nlohmann::json& raw, std::optional<MedicationInsight>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalNormalityInsight(const nlohmann::json& raw, std::optional<NormalityInsight>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalUsage(const nlohmann::json& raw, std::optional<Usage>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalNormalityUsage(const nlohmann::json& raw, std::optional<NormalityUsage>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalTask(const nlohmann::json& raw, std::optional<Task>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalType(const nlohmann::json& raw, std::optional<Type>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalStartedEvent(const nlohmann::json& raw, std::optional<StartedEvent>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalStoppedEvent(const nlohmann::json& raw, std::optional<StoppedEvent>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalDoseChangedEvent(const nlohmann::json& raw, std::optional<DoseChangedEvent>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalAdverseEvent(const nlohmann::json& raw, std::optional<AdverseEvent>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalDiagnosisModifier(const nlohmann::json& raw, std::optional<DiagnosisModifier>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalProcedureModifier(const nlohmann::json& raw, std::optional<ProcedureModifier>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalEvidence(const nlohmann::json& raw, std::optional<Evidence>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalSite(const nlohmann::json& raw, std::optional<Site>& result) {
  return core::UnmarshalAs(raw, result);
}

}  // namespace vexa::client::zanticzqxv1
