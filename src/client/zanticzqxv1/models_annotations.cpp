/*
 * Gives each annotation and insight model a named, non-template function that decodes it from a
 * parsed JSON value. All of them forward to core::UnmarshalAs, where the type of the result
 * argument selects the model, so the bodies look alike but do different work. Errors return to the
 * caller as UnmarshalAs reports them. The functions share no state and can be called in any order.
 * A new model needs its own function here and a matching declaration in a header.
 */
#include "client/zanticzqxv1/models_clinical.h"
#include "client/zanticzqxv1/models_concepts.h"
#include "client/zanticzqxv1/models_insight.h"

namespace vexa::client::zanticzqxv1 {

// Decodes the plain form that ContainerAnnotation uses for several kinds, such as PersonInd and
// AllergyMedicationInd. The result does not say which kind it was, so the caller has to remember
// where raw came from.
Result<void> UnmarshalAnnotation(const platform::json::Value& raw, std::optional<Annotation>& result) {
  return core::UnmarshalAs(raw, result);
}

// Takes one element of the "concepts" list, not the list itself.
Result<void> UnmarshalConcept(const platform::json::Value& raw, std::optional<Concept>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalConceptValue(const platform::json::Value& raw, std::optional<ConceptValue>& result) {
  return core::UnmarshalAs(raw, result);
}

// Not to be confused with AttributeValueEntry below: this is the element type of
// ContainerAnnotation's AttributeValues.
Result<void> UnmarshalAttributeValueAnnotation(const platform::json::Value& raw,
                                               std::optional<AttributeValueAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalAttributeValueEntry(const platform::json::Value& raw,
                                          std::optional<AttributeValueEntry>& result) {
  return core::UnmarshalAs(raw, result);
}

// The same model appears as the optional DisambiguationData of cancer, procedure and symptom or
// disease annotations.
Result<void> UnmarshalDisambiguation(const platform::json::Value& raw, std::optional<Disambiguation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalNegatedSpan(const platform::json::Value& raw, std::optional<NegatedSpan>& result) {
  return core::UnmarshalAs(raw, result);
}

// Decodes an element of the "sections" list; the section names inside clinical annotations are
// plain text members and do not use this model.
Result<void> UnmarshalSectionAnnotation(const platform::json::Value& raw, std::optional<SectionAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalSectionTrigger(const platform::json::Value& raw, std::optional<SectionTrigger>& result) {
  return core::UnmarshalAs(raw, result);
}

// At namespace scope NluEntities can only mean the type, so it needs no qualification here, unlike
// in ContainerAnnotation, where a member has that name.
Result<void> UnmarshalNluEntities(const platform::json::Value& raw, std::optional<NluEntities>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalRelations(const platform::json::Value& raw, std::optional<Relations>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalNodeAnnotation(const platform::json::Value& raw, std::optional<NodeAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalNodeEntityAnnotation(const platform::json::Value& raw,
                                           std::optional<NodeEntityAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

// Handles one correction, while UnmarshalSpellCorrectedText below handles a separate model;
// ContainerAnnotation keeps a list of each.
Result<void> UnmarshalSpellingCorrection(const platform::json::Value& raw, std::optional<SpellingCorrection>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalSuggestion(const platform::json::Value& raw, std::optional<Suggestion>& result) {
  return core::UnmarshalAs(raw, result);
}

// Despite the singular name, ContainerAnnotation holds a list of these, so this function is for
// one element.
Result<void> UnmarshalSpellCorrectedText(const platform::json::Value& raw, std::optional<SpellCorrectedText>& result) {
  return core::UnmarshalAs(raw, result);
}

// One function covers all four assistance lists, since they share the element type.
Result<void> UnmarshalAssistanceAnnotation(const platform::json::Value& raw,
                                           std::optional<AssistanceAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalCancerAnnotation(const platform::json::Value& raw, std::optional<CancerAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

// The range flag and both values come out as text members, so turning them into numbers is left to
// the caller.
Result<void> UnmarshalEjectionFractionAnnotation(const platform::json::Value& raw,
                                                 std::optional<EjectionFractionAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalLabValueAnnotation(const platform::json::Value& raw, std::optional<LabValueAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

// The drug details end up in a generic object member, not in a model with named fields.
Result<void> UnmarshalMedicationAnnotation(const platform::json::Value& raw,
                                           std::optional<MedicationAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalProcedureAnnotation(const platform::json::Value& raw,
                                          std::optional<ProcedureAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalSmokingAnnotation(const platform::json::Value& raw, std::optional<SmokingAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

// Uses the key names set in SymptomDiseaseAnnotation::Fields(), where the surface form is read
// under the misspelled key. A change of spelling belongs there, not here.
Result<void> UnmarshalSymptomDiseaseAnnotation(const platform::json::Value& raw,
                                               std::optional<SymptomDiseaseAnnotation>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalInsightModel(const platform::json::Value& raw, std::optional<InsightModel>& result) {
  return core::UnmarshalAs(raw, result);
}

// From here on come the parts used for insights. Each gets its own optional, so decoding one
// leaves the results of the others alone.
Result<void> UnmarshalProcedureInsight(const platform::json::Value& raw, std::optional<ProcedureInsight>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalDiagnosisInsight(const platform::json::Value& raw, std::optional<DiagnosisInsight>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalMedicationInsight(const platform::json::Value& raw, std::optional<MedicationInsight>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalNormalityInsight(const platform::json::Value& raw, std::optional<NormalityInsight>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalUsage(const platform::json::Value& raw, std::optional<Usage>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalNormalityUsage(const platform::json::Value& raw, std::optional<NormalityUsage>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalTask(const platform::json::Value& raw, std::optional<Task>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalType(const platform::json::Value& raw, std::optional<Type>& result) {
  return core::UnmarshalAs(raw, result);
}

// The event models have separate types, and nothing here looks at raw to pick one: the caller must
// already know which event it holds and call the matching function.
Result<void> UnmarshalStartedEvent(const platform::json::Value& raw, std::optional<StartedEvent>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalStoppedEvent(const platform::json::Value& raw, std::optional<StoppedEvent>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalDoseChangedEvent(const platform::json::Value& raw, std::optional<DoseChangedEvent>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalAdverseEvent(const platform::json::Value& raw, std::optional<AdverseEvent>& result) {
  return core::UnmarshalAs(raw, result);
}

// Diagnosis and procedure modifiers are distinct types despite their parallel names, so their
// optionals cannot be swapped by mistake: the wrong one does not compile.
Result<void> UnmarshalDiagnosisModifier(const platform::json::Value& raw, std::optional<DiagnosisModifier>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalProcedureModifier(const platform::json::Value& raw, std::optional<ProcedureModifier>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalEvidence(const platform::json::Value& raw, std::optional<Evidence>& result) {
  return core::UnmarshalAs(raw, result);
}

// As with the others, only the model's own type is named here; its JSON names are not repeated in
// this function.
Result<void> UnmarshalSite(const platform::json::Value& raw, std::optional<Site>& result) {
  return core::UnmarshalAs(raw, result);
}

}  // namespace vexa::client::zanticzqxv1
