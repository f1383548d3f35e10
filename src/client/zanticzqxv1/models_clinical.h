// Clinical indicator annotations of an analysis result: assistance needs, cancer, ejection
// fraction, lab values, medications, procedures, smoking, symptoms and diseases.
#pragma once

#include "client/zanticzqxv1/models_common.h"
#include "client/zanticzqxv1/models_concepts.h"
#include "client/zanticzqxv1/models_insight.h"

namespace vexa::client::zanticzqxv1 {

// Shared by the bathing, seeing, toileting and walking lists of ContainerAnnotation. Nothing in
// the struct's own members names the activity, so an entry taken out of its list loses that
// information.
struct AssistanceAnnotation {
  static constexpr std::string_view kTypeName = "AssistanceAnnotation";
  // No semicolon follows because the macro supplies complete declarations. It goes together with
  // SpanFields in Fields(): a struct that uses one needs the other, or its span data is not bound
  // to JSON.
  VEXA_SPAN_MEMBERS
  OptText Modality;
  OptText PrimaryActionNormalizedName;
  OptText PrimaryActionSurfaceForm;
  // The section pair is declared by hand in each struct, while SectionFields binds it. Keep both
  // names exactly as they are, since that shared helper relies on them.
  OptText SectionNormalizedName;
  OptText SectionSurfaceForm;
  // Held by value, so models_insight.h must be included for the full type. Empty means that the
  // annotation has no insight data.
  std::optional<InsightModel> InsightModelData;

  // Returns one flat tuple of bindings, joined from shared and own parts. A member that is
  // declared but not listed here has no JSON name and so takes no part in reading or writing.
  static constexpr auto Fields() {
    using A = AssistanceAnnotation;
    // Parts are joined in declaration order: span, own members, section pair, insight.
    return std::tuple_cat(SpanFields<A>(),
                          std::tuple{Member("modality", &A::Modality),
                                     Member("primaryActionNormalizedName", &A::PrimaryActionNormalizedName),
                                     Member("primaryActionSurfaceForm", &A::PrimaryActionSurfaceForm)},
                          SectionFields<A>(), std::tuple{Member("insightModelData", &A::InsightModelData)});
  }
};

// Adds a code, a modality and optional disambiguation to the span. DisambiguationData is a nested
// model and can be absent while the text members are set.
struct CancerAnnotation {
  static constexpr std::string_view kTypeName = "CancerAnnotation";
  VEXA_SPAN_MEMBERS
  OptText Cui;
  OptText Modality;
  // Generic objects, so their keys are not checked against any struct at compile time.
  OptGenericObjects Cancer;
  std::optional<Disambiguation> DisambiguationData;
  OptText SectionNormalizedName;
  OptText SectionSurfaceForm;
  std::optional<InsightModel> InsightModelData;

  static constexpr auto Fields() {
    using C = CancerAnnotation;
    // SpanFields and SectionFields take the struct as template argument because their member
    // pointers must belong to this type, not to a common base.
    return std::tuple_cat(
        SpanFields<C>(),
        std::tuple{Member("cui", &C::Cui), Member("modality", &C::Modality), Member("cancer", &C::Cancer),
                   Member("disambiguationData", &C::DisambiguationData)},
        SectionFields<C>(), std::tuple{Member("insightModelData", &C::InsightModelData)});
  }
};

// Describes a value that may be a single figure or a range, along with the wording found for the
// value, its suffix and its term. Those three come in pairs of normalised name and surface form.
struct EjectionFractionAnnotation {
  static constexpr std::string_view kTypeName = "EjectionFractionAnnotation";
  VEXA_SPAN_MEMBERS
  OptText IsRange;
  OptText FirstValue;
  // Separately optional, so FirstValue can be set without it.
  OptText SecondValue;
  OptText EfAlphabeticValueNormalizedName;
  OptText EfAlphabeticValueSurfaceForm;
  OptText EfSuffixNormalizedName;
  OptText EfSuffixSurfaceForm;
  OptText EfTermNormalizedName;
  OptText EfTermSurfaceForm;
  OptText SectionNormalizedName;
  OptText SectionSurfaceForm;
  std::optional<InsightModel> InsightModelData;

  static constexpr auto Fields() {
    using E = EjectionFractionAnnotation;
    // The JSON names are the member names with a lower-case first letter: EfTermSurfaceForm
    // becomes "efTermSurfaceForm".
    return std::tuple_cat(SpanFields<E>(),
                          std::tuple{Member("isRange", &E::IsRange), Member("firstValue", &E::FirstValue),
                                     Member("secondValue", &E::SecondValue),
                                     Member("efAlphabeticValueNormalizedName", &E::EfAlphabeticValueNormalizedName),
                                     Member("efAlphabeticValueSurfaceForm", &E::EfAlphabeticValueSurfaceForm),
                                     Member("efSuffixNormalizedName", &E::EfSuffixNormalizedName),
                                     Member("efSuffixSurfaceForm", &E::EfSuffixSurfaceForm),
                                     Member("efTermNormalizedName", &E::EfTermNormalizedName),
                                     Member("efTermSurfaceForm", &E::EfTermSurfaceForm)},
                          SectionFields<E>(), std::tuple{Member("insightModelData", &E::InsightModelData)});
  }
};

// Both the measured value and its date are text, so comparing two entries as numbers takes a
// conversion first; as text, "10" sorts before "9".
struct LabValueAnnotation {
  static constexpr std::string_view kTypeName = "LabValueAnnotation";
  VEXA_SPAN_MEMBERS
  OptText DateInMilliseconds;
  OptText LabValue;
  OptText LabTypeNormalizedName;
  OptText LabTypeSurfaceForm;
  OptText SectionNormalizedName;
  OptText SectionSurfaceForm;
  std::optional<InsightModel> InsightModelData;

  static constexpr auto Fields() {
    using L = LabValueAnnotation;
    // LabValue is bound as "labValue", one name for reading and writing, while the list that holds
    // these entries is "LabValueInd" with a capital.
    return std::tuple_cat(
        SpanFields<L>(),
        std::tuple{Member("dateInMilliseconds", &L::DateInMilliseconds), Member("labValue", &L::LabValue),
                   Member("labTypeNormalizedName", &L::LabTypeNormalizedName),
                   Member("labTypeSurfaceForm", &L::LabTypeSurfaceForm)},
        SectionFields<L>(), std::tuple{Member("insightModelData", &L::InsightModelData)});
  }
};

// Has only one member of its own between the span and the section pair; what is known of the
// medication lies inside Drug.
struct MedicationAnnotation {
  static constexpr std::string_view kTypeName = "MedicationAnnotation";
  VEXA_SPAN_MEMBERS
  OptGenericObjects Drug;
  OptText SectionNormalizedName;
  OptText SectionSurfaceForm;
  std::optional<InsightModel> InsightModelData;

  static constexpr auto Fields() {
    using M = MedicationAnnotation;
    // Even a single binding is wrapped in std::tuple, because tuple_cat joins tuples and does not
    // accept a bare element.
    return std::tuple_cat(SpanFields<M>(), std::tuple{Member("drug", &M::Drug)}, SectionFields<M>(),
                          std::tuple{Member("insightModelData", &M::InsightModelData)});
  }
};

// Keeps the procedure's normalised name apart from its surface form; either may be missing.
struct ProcedureAnnotation {
  static constexpr std::string_view kTypeName = "ProcedureAnnotation";
  VEXA_SPAN_MEMBERS
  OptText DateInMilliseconds;
  std::optional<Disambiguation> DisambiguationData;
  OptText ProcedureNormalizedName;
  OptText ProcedureSurfaceForm;
  OptText SectionNormalizedName;
  OptText SectionSurfaceForm;
  OptText SnomedConceptId;
  std::optional<InsightModel> InsightModelData;

  static constexpr auto Fields() {
    using P = ProcedureAnnotation;
    // The concept id is bound after the section pair, to follow the declaration order above, so
    // two bindings stand in the last tuple here.
    return std::tuple_cat(
        SpanFields<P>(),
        std::tuple{Member("dateInMilliseconds", &P::DateInMilliseconds),
                   Member("disambiguationData", &P::DisambiguationData),
                   Member("procedureNormalizedName", &P::ProcedureNormalizedName),
                   Member("procedureSurfaceForm", &P::ProcedureSurfaceForm)},
        SectionFields<P>(),
        std::tuple{Member("snomedConceptId", &P::SnomedConceptId), Member("insightModelData", &P::InsightModelData)});
  }
};

// Current and Participation are text like the other members, so neither can be used as a truth
// value.
struct SmokingAnnotation {
  static constexpr std::string_view kTypeName = "SmokingAnnotation";
  VEXA_SPAN_MEMBERS
  OptText Modality;
  OptText Current;
  OptText Participation;
  OptText SmokeTermNormalizedName;
  OptText SmokeTermSurfaceForm;
  OptText SectionNormalizedName;
  OptText SectionSurfaceForm;
  std::optional<InsightModel> InsightModelData;

  static constexpr auto Fields() {
    using S = SmokingAnnotation;
    // The smoking term pair sits with the struct's own members, since SectionFields covers only
    // the section names.
    return std::tuple_cat(SpanFields<S>(),
                          std::tuple{Member("modality", &S::Modality), Member("current", &S::Current),
                                     Member("participation", &S::Participation),
                                     Member("smokeTermNormalizedName", &S::SmokeTermNormalizedName),
                                     Member("smokeTermSurfaceForm", &S::SmokeTermSurfaceForm)},
                          SectionFields<S>(), std::tuple{Member("insightModelData", &S::InsightModelData)});
  }
};

// Holds several independent codes for one finding. Each is optional text, so the lack of one says
// nothing about the others, and leading zeros are kept.
struct SymptomDiseaseAnnotation {
  static constexpr std::string_view kTypeName = "SymptomDiseaseAnnotation";
  VEXA_SPAN_MEMBERS
  OptText DateInMilliseconds;
  std::optional<Disambiguation> DisambiguationData;
  OptText CcsCode;
  OptText Cui;
  OptText HccCode;
  OptText Icd9Code;
  OptText Icd10Code;
  OptText Modality;
  OptText SnomedConceptId;
  // The C++ names use the correct spelling throughout. JSON spelling is decided by the strings in
  // Fields() alone, so renaming these members does not affect what is read or written.
  OptText SymptomDiseaseNormalizedName;
  OptText SymptomDiseaseSurfaceForm;
  OptText SectionNormalizedName;
  OptText SectionSurfaceForm;
  std::optional<InsightModel> InsightModelData;

  static constexpr auto Fields() {
    using S = SymptomDiseaseAnnotation;
    // The service writes these two members with a misspelling ("Diease"); the surface form is
    // read under it too, while the normalised name is read under the correct spelling.
    return std::tuple_cat(
        SpanFields<S>(),
        std::tuple{Member("dateInMilliseconds", &S::DateInMilliseconds),
                   Member("disambiguationData", &S::DisambiguationData), Member("ccsCode", &S::CcsCode),
                   Member("cui", &S::Cui), Member("hccCode", &S::HccCode), Member("icd9Code", &S::Icd9Code),
                   Member("icd10Code", &S::Icd10Code), Member("modality", &S::Modality),
                   Member("snomedConceptId", &S::SnomedConceptId),
                   Member("symptomDiseaseNormalizedName", &S::SymptomDiseaseNormalizedName)
                       .WrittenAs("symptomDieaseNormalizedName"),
                   Member("symptomDieaseSurfaceForm", &S::SymptomDiseaseSurfaceForm)},
        SectionFields<S>(), std::tuple{Member("insightModelData", &S::InsightModelData)});
  }
};

// Defined in models_annotations.cpp, together with the decoders of the other annotation models.
// Each handles a single annotation, so a caller with a JSON list has to pass its elements one at a
// time.
Result<void> UnmarshalAssistanceAnnotation(const platform::json::Value& raw,
                                           std::optional<AssistanceAnnotation>& result);
Result<void> UnmarshalCancerAnnotation(const platform::json::Value& raw, std::optional<CancerAnnotation>& result);
Result<void> UnmarshalEjectionFractionAnnotation(const platform::json::Value& raw,
                                                 std::optional<EjectionFractionAnnotation>& result);
Result<void> UnmarshalLabValueAnnotation(const platform::json::Value& raw, std::optional<LabValueAnnotation>& result);
Result<void> UnmarshalMedicationAnnotation(const platform::json::Value& raw,
                                           std::optional<MedicationAnnotation>& result);
Result<void> UnmarshalProcedureAnnotation(const platform::json::Value& raw, std::optional<ProcedureAnnotation>& result);
Result<void> UnmarshalSmokingAnnotation(const platform::json::Value& raw, std::optional<SmokingAnnotation>& result);
// Takes an optional of exactly this model type; passing one of another annotation type is a
// compile error.
Result<void> UnmarshalSymptomDiseaseAnnotation(const platform::json::Value& raw,
                                               std::optional<SymptomDiseaseAnnotation>& result);

}  // namespace vexa::client::zanticzqxv1
