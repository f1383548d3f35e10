// The insight model that annotations carry: usage scores, events, modifiers and evidence.
#pragma once

#include "client/zanticzqxv1/models_common.h"

namespace vexa::client::zanticzqxv1 {

// Holds insight scores as plain data models, with a table in each that ties JSON member names to
// C++ members. Fields() returns that table as a tuple, and a model inside a request body is
// written in tuple order, so moving an entry changes the JSON text. The models nest: InsightModel
// holds the four insights, which hold usage, event and modifier records, and the modifiers hold
// lists of text spans. Since std::optional needs a complete type, a model must be defined before
// the ones that hold it. The Unmarshal functions at the end give one entry point per model.
struct Usage {
  static constexpr std::string_view kTypeName = "Usage";
  OptNumber ExplicitScore;
  OptNumber PatientReportedScore;
  OptNumber DiscussedScore;
  OptNumber TakenScore;
  OptNumber LabMeasurementScore;

  static constexpr auto Fields() {
    return std::tuple{Member("explicitScore", &Usage::ExplicitScore),
                      Member("patientReportedScore", &Usage::PatientReportedScore),
                      Member("discussedScore", &Usage::DiscussedScore), Member("takenScore", &Usage::TakenScore),
                      Member("labMeasurementScore", &Usage::LabMeasurementScore)};
  }
};

// A separate model from Usage, with no member in common; NormalityInsight is the one that holds
// it.
struct NormalityUsage {
  static constexpr std::string_view kTypeName = "NormalityUsage";
  OptNumber NormalScore;
  OptNumber AbnormalScore;
  OptNumber UnknownScore;
  OptNumber NonFindingScore;

  static constexpr auto Fields() {
    return std::tuple{Member("normalScore", &NormalityUsage::NormalScore),
                      Member("abnormalScore", &NormalityUsage::AbnormalScore),
                      Member("unknownScore", &NormalityUsage::UnknownScore),
                      Member("nonFindingScore", &NormalityUsage::NonFindingScore)};
  }
};

struct Task {
  static constexpr std::string_view kTypeName = "Task";
  OptNumber TherapeuticScore;
  OptNumber DiagnosticScore;
  OptNumber LabTestScore;
  OptNumber SurgicalTaskScore;
  // The C++ name has a double t, but the JSON name in Fields() has one. Code that uses the member
  // needs this spelling, while the JSON text follows the string in the table.
  OptNumber ClinicalAssessmenttScore;

  static constexpr auto Fields() {
    return std::tuple{Member("therapeuticScore", &Task::TherapeuticScore),
                      Member("diagnosticScore", &Task::DiagnosticScore), Member("labTestScore", &Task::LabTestScore),
                      Member("surgicalTaskScore", &Task::SurgicalTaskScore),
                      Member("clinicalAssessmentScore", &Task::ClinicalAssessmenttScore)};
  }
};

// The name Type is also used for members further down: in Site it is a text, in ProcedureInsight
// an optional of this struct.
struct Type {
  static constexpr std::string_view kTypeName = "Type";
  OptNumber DeviceScore;
  OptNumber MaterialScore;
  OptNumber MedicationScore;
  OptNumber ProcedureScore;
  OptNumber ConditionManagementScore;

  static constexpr auto Fields() {
    return std::tuple{Member("deviceScore", &Type::DeviceScore), Member("materialScore", &Type::MaterialScore),
                      Member("medicationScore", &Type::MedicationScore),
                      Member("procedureScore", &Type::ProcedureScore),
                      Member("conditionManagementScore", &Type::ConditionManagementScore)};
  }
};

// The four medication events share their fields: score, allergyScore, usage.
template <class M>
constexpr auto EventFields() {
  // Works for a struct that has members named exactly Score, AllergyScore and Usage; a missing one
  // stops compilation where Fields() is instantiated. The member pointers belong to M, so
  // EventFields<StartedEvent>() and EventFields<StoppedEvent>() return tuples of different types
  // with the same three JSON names in the same order.
  return std::tuple{Member("score", &M::Score), Member("allergyScore", &M::AllergyScore), Member("usage", &M::Usage)};
}

struct StartedEvent {
  static constexpr std::string_view kTypeName = "StartedEvent";
  OptNumber Score;
  OptNumber AllergyScore;
  // The type is qualified because the member has the same name. Inside the struct, a plain Usage
  // would first name the type and then the member, which C++ does not allow; the same holds for
  // the other members named after their type.
  std::optional<zanticzqxv1::Usage> Usage;
  // The call sits in a function body, where the struct is already complete, so the template can
  // take the addresses of its members.
  static constexpr auto Fields() { return EventFields<StartedEvent>(); }
};

struct StoppedEvent {
  static constexpr std::string_view kTypeName = "StoppedEvent";
  OptNumber Score;
  OptNumber AllergyScore;
  std::optional<zanticzqxv1::Usage> Usage;
  static constexpr auto Fields() { return EventFields<StoppedEvent>(); }
};

// Has the same members as the other events but stays a type of its own, so MedicationInsight can
// hold the four side by side and decoding can name each by its kTypeName.
struct DoseChangedEvent {
  static constexpr std::string_view kTypeName = "DoseChangedEvent";
  OptNumber Score;
  OptNumber AllergyScore;
  std::optional<zanticzqxv1::Usage> Usage;
  static constexpr auto Fields() { return EventFields<DoseChangedEvent>(); }
};

struct AdverseEvent {
  static constexpr std::string_view kTypeName = "AdverseEvent";
  OptNumber Score;
  OptNumber AllergyScore;
  std::optional<zanticzqxv1::Usage> Usage;
  static constexpr auto Fields() { return EventFields<AdverseEvent>(); }
};

// Carries only a span. Its table comes from ShortSpanFields, which takes the struct as its
// template argument, so the span members must keep the names used there.
struct Evidence {
  static constexpr std::string_view kTypeName = "Evidence";
  OptInt Begin;
  OptInt End;
  OptText CoveredText;
  static constexpr auto Fields() { return ShortSpanFields<Evidence>(); }
};

struct Site {
  static constexpr std::string_view kTypeName = "Site";
  OptInt Begin;
  OptInt End;
  OptText CoveredText;
  // A text, not the Type struct above: within Site this member hides the struct's name.
  OptText Type;
  static constexpr auto Fields() {
    // tuple_cat appends "type" after the shared span entries, so a change to ShortSpanFields
    // reaches Evidence and Site together, and "type" stays last.
    return std::tuple_cat(ShortSpanFields<Site>(), std::tuple{Member("type", &Site::Type)});
  }
};

struct DiagnosisModifier {
  static constexpr std::string_view kTypeName = "DiagnosisModifier";
  // Evidence and Site need no qualification here, because no member of this struct bears either
  // name.
  OptList<Evidence> AssociatedProcedures;
  OptList<Site> Sites;

  static constexpr auto Fields() {
    return std::tuple{Member("associatedProcedures", &DiagnosisModifier::AssociatedProcedures),
                      Member("sites", &DiagnosisModifier::Sites)};
  }
};

struct ProcedureModifier {
  static constexpr std::string_view kTypeName = "ProcedureModifier";
  // A list despite the singular name, and the JSON name is singular too. This is the counterpart
  // of AssociatedProcedures in DiagnosisModifier.
  OptList<Evidence> AssociatedDiagnosis;
  OptList<Site> Sites;

  static constexpr auto Fields() {
    return std::tuple{Member("associatedDiagnosis", &ProcedureModifier::AssociatedDiagnosis),
                      Member("sites", &ProcedureModifier::Sites)};
  }
};

// The four parts are independent optionals, so a procedure can carry a usage without a task or a
// type, and readers must test each part before using it.
struct ProcedureInsight {
  static constexpr std::string_view kTypeName = "ProcedureInsight";
  std::optional<zanticzqxv1::Task> Task;
  std::optional<zanticzqxv1::Type> Type;
  std::optional<zanticzqxv1::Usage> Usage;
  std::optional<ProcedureModifier> Modifiers;

  static constexpr auto Fields() {
    return std::tuple{Member("task", &ProcedureInsight::Task), Member("type", &ProcedureInsight::Type),
                      Member("usage", &ProcedureInsight::Usage), Member("modifiers", &ProcedureInsight::Modifiers)};
  }
};

// Mixes nested models with scores of its own: the suspected, symptom, trauma and family history
// scores sit directly in this struct, while the scores of Usage are one level down under "usage".
struct DiagnosisInsight {
  static constexpr std::string_view kTypeName = "DiagnosisInsight";
  std::optional<zanticzqxv1::Usage> Usage;
  OptNumber SuspectedScore;
  OptNumber SymptomScore;
  OptNumber TraumaScore;
  OptNumber FamilyHistoryScore;
  std::optional<DiagnosisModifier> Modifiers;

  static constexpr auto Fields() {
    return std::tuple{Member("usage", &DiagnosisInsight::Usage),
                      Member("suspectedScore", &DiagnosisInsight::SuspectedScore),
                      Member("symptomScore", &DiagnosisInsight::SymptomScore),
                      Member("traumaScore", &DiagnosisInsight::TraumaScore),
                      Member("familyHistoryScore", &DiagnosisInsight::FamilyHistoryScore),
                      Member("modifiers", &DiagnosisInsight::Modifiers)};
  }
};

// Usage appears at two levels: once here for the medication itself, and once inside each of the
// four events. Setting one does not touch the others, as they are separate values.
struct MedicationInsight {
  static constexpr std::string_view kTypeName = "MedicationInsight";
  std::optional<zanticzqxv1::Usage> Usage;
  std::optional<zanticzqxv1::StartedEvent> StartedEvent;
  std::optional<zanticzqxv1::StoppedEvent> StoppedEvent;
  std::optional<zanticzqxv1::DoseChangedEvent> DoseChangedEvent;
  std::optional<zanticzqxv1::AdverseEvent> AdverseEvent;

  static constexpr auto Fields() {
    return std::tuple{Member("usage", &MedicationInsight::Usage),
                      Member("startedEvent", &MedicationInsight::StartedEvent),
                      Member("stoppedEvent", &MedicationInsight::StoppedEvent),
                      Member("doseChangedEvent", &MedicationInsight::DoseChangedEvent),
                      Member("adverseEvent", &MedicationInsight::AdverseEvent)};
  }
};

struct NormalityInsight {
  static constexpr std::string_view kTypeName = "NormalityInsight";
  // The JSON name is "usage", as in the other insights, but the type differs: here it holds
  // normal, abnormal, unknown and non-finding scores. Renaming the member leaves the JSON
  // unchanged, since the table gives the name as a string.
  std::optional<zanticzqxv1::NormalityUsage> NormalityUsage;
  // A list of spans, where the modifiers use the same model under other names.
  OptList<zanticzqxv1::Evidence> Evidence;
  OptNumber DirectlyAffectedScore;

  static constexpr auto Fields() {
    return std::tuple{Member("usage", &NormalityInsight::NormalityUsage),
                      Member("evidence", &NormalityInsight::Evidence),
                      Member("directlyAffectedScore", &NormalityInsight::DirectlyAffectedScore)};
  }
};

// The root of the tree. A default-constructed model has none of its four parts, and the parts do
// not exclude one another, so code must not take the presence of one as the absence of the rest.
struct InsightModel {
  static constexpr std::string_view kTypeName = "InsightModel";
  std::optional<ProcedureInsight> Procedure;
  std::optional<DiagnosisInsight> Diagnosis;
  std::optional<MedicationInsight> Medication;
  std::optional<NormalityInsight> Normality;

  static constexpr auto Fields() {
    return std::tuple{Member("procedure", &InsightModel::Procedure), Member("diagnosis", &InsightModel::Diagnosis),
                      Member("medication", &InsightModel::Medication), Member("normality", &InsightModel::Normality)};
  }
};

// The model comes back through the reference and failure through the return value, so check the
// Result before reading the optional. The functions differ in name as well as in type, and a new
// model needs its own declaration here to be decoded by name.
Result<void> UnmarshalInsightModel(const platform::json::Value& raw, std::optional<InsightModel>& result);
Result<void> UnmarshalProcedureInsight(const platform::json::Value& raw, std::optional<ProcedureInsight>& result);
Result<void> UnmarshalDiagnosisInsight(const platform::json::Value& raw, std::optional<DiagnosisInsight>& result);
Result<void> UnmarshalMedicationInsight(const platform::json::Value& raw, std::optional<MedicationInsight>& result);
Result<void> UnmarshalNormalityInsight(const platform::json::Value& raw, std::optional<NormalityInsight>& result);
Result<void> UnmarshalUsage(const platform::json::Value& raw, std::optional<Usage>& result);
Result<void> UnmarshalNormalityUsage(const platform::json::Value& raw, std::optional<NormalityUsage>& result);
Result<void> UnmarshalTask(const platform::json::Value& raw, std::optional<Task>& result);
Result<void> UnmarshalType(const platform::json::Value& raw, std::optional<Type>& result);
Result<void> UnmarshalStartedEvent(const platform::json::Value& raw, std::optional<StartedEvent>& result);
Result<void> UnmarshalStoppedEvent(const platform::json::Value& raw, std::optional<StoppedEvent>& result);
Result<void> UnmarshalDoseChangedEvent(const platform::json::Value& raw, std::optional<DoseChangedEvent>& result);
Result<void> UnmarshalAdverseEvent(const platform::json::Value& raw, std::optional<AdverseEvent>& result);
Result<void> UnmarshalDiagnosisModifier(const platform::json::Value& raw, std::optional<DiagnosisModifier>& result);
Result<void> UnmarshalProcedureModifier(const platform::json::Value& raw, std::optional<ProcedureModifier>& result);
Result<void> UnmarshalEvidence(const platform::json::Value& raw, std::optional<Evidence>& result);
Result<void> UnmarshalSite(const platform::json::Value& raw, std::optional<Site>& result);

}  // namespace vexa::client::zanticzqxv1
