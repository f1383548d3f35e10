// General annotation models of an analysis result: plain annotations, concepts, concept values,
// attribute values, negated spans, sections, language entities, relations, spelling corrections.
#pragma once

#include "client/zanticzqxv1/models_common.h"
#include "client/zanticzqxv1/models_insight.h"

namespace vexa::client::zanticzqxv1 {

// Declared ahead of Concept and AttributeValueAnnotation because both hold it in a std::optional,
// which needs a complete type.
struct Disambiguation {
  static constexpr std::string_view kTypeName = "Disambiguation";
  OptText Validity;
  static constexpr auto Fields() { return std::tuple{Member("validity", &Disambiguation::Validity)}; }
};

// The vocabulary codes shared by concepts and attribute values, cptCode to sourceVersion.
template <class M>
constexpr auto VocabularyCodeFields() {
  // M must declare twelve data members under exactly these names, or the instantiation does not
  // compile. Concept and AttributeValueAnnotation do; ConceptValue has only PreferredName and
  // Source of them and so names those two in its own list. The quoted text is the JSON key and is
  // independent of the C++ name, so renaming a member leaves the wire format alone, while editing
  // the text changes it.
  return std::tuple{Member("cptCode", &M::CptCode),     Member("icd9Code", &M::Icd9Code),
                    Member("icd10Code", &M::Icd10Code), Member("loincId", &M::LoincId),
                    Member("meshId", &M::MeshId),       Member("name", &M::Name),
                    Member("nciCode", &M::NciCode),     Member("preferredName", &M::PreferredName),
                    Member("rxNormId", &M::RxNormId),   Member("snomedConceptId", &M::SnomedConceptId),
                    Member("source", &M::Source),       Member("sourceVersion", &M::SourceVersion)};
}

// Has six of the eight span fields. Without Hypothetical and Negated, SpanFields<Annotation>()
// would not compile, so the members and their entries are spelled out here.
struct Annotation {
  static constexpr std::string_view kTypeName = "Annotation";
  OptInt Begin;
  OptInt End;
  OptText CoveredText;
  OptText ID;
  OptText Type;
  OptInt UID;
  // Held by value in the optional, so the full definition of InsightModel has to be included
  // before this point.
  std::optional<InsightModel> InsightModelData;

  // The body of a member function is compiled as if the class were complete, so it can take
  // pointers to members and hand the type itself to templates such as SpanFields.
  static constexpr auto Fields() {
    return std::tuple{Member("begin", &Annotation::Begin),
                      Member("end", &Annotation::End),
                      Member("coveredText", &Annotation::CoveredText),
                      Member("id", &Annotation::ID),
                      Member("type", &Annotation::Type),
                      Member("uid", &Annotation::UID),
                      Member("insightModelData", &Annotation::InsightModelData)};
  }
};

// A node of a tree: a concept may list further concepts in DerivedFrom, each with the same
// members. Code that walks a concept has to expect nesting of a depth the type does not limit.
struct Concept {
  static constexpr std::string_view kTypeName = "Concept";
  // Expands to Begin through Negated, so these eight come first in the struct. Designated
  // initialisers follow declaration order, so Begin may be given before Cui but not after it.
  VEXA_SPAN_MEMBERS
  OptText Cui;
  std::optional<Disambiguation> DisambiguationData;
  OptText SectionNormalizedName;
  OptText SectionSurfaceForm;
  OptText CptCode;
  OptText Icd9Code;
  OptText Icd10Code;
  OptText LoincId;
  OptText MeshId;
  OptText Name;
  OptText NciCode;
  OptText PreferredName;
  OptText RxNormId;
  OptText SnomedConceptId;
  OptText Source;
  OptText SourceVersion;
  OptText SemanticType;
  OptText Vocabs;
  std::optional<InsightModel> InsightModelData;
  OptText RuleId;
  // The type can contain itself only through the vector, which may be declared while Concept is
  // still incomplete; a plain std::optional<Concept> here would not compile. Absent means the list
  // was not given, which differs from an empty list.
  OptList<Concept> DerivedFrom;

  static constexpr auto Fields() {
    // Joins the groups in the order written: 8 span + 2 + 2 section + 12 vocabulary + 5 = 29
    // entries, one for each data member. A member added to the struct but left out here still
    // compiles, yet nothing that works from Fields() will see it.
    return std::tuple_cat(
        SpanFields<Concept>(),
        std::tuple{Member("cui", &Concept::Cui), Member("disambiguationData", &Concept::DisambiguationData)},
        SectionFields<Concept>(), VocabularyCodeFields<Concept>(),
        std::tuple{Member("semanticType", &Concept::SemanticType), Member("vocabs", &Concept::Vocabs),
                   Member("insightModelData", &Concept::InsightModelData), Member("ruleId", &Concept::RuleId),
                   Member("derivedFrom", &Concept::DerivedFrom)});
  }
};

// Shares the span and section groups with Concept but not the vocabulary group, since it lacks
// most of those codes. It refers back to full concepts through DerivedFrom, so Concept has to be
// declared first.
struct ConceptValue {
  static constexpr std::string_view kTypeName = "ConceptValue";
  VEXA_SPAN_MEMBERS
  OptText Cui;
  OptText Dimension;
  OptText SectionNormalizedName;
  OptText SectionSurfaceForm;
  OptText PreferredName;
  OptText Trigger;
  // Text, as are Unit, RangeBegin and RangeEnd: a number arrives as a string, and turning it into
  // one is left to the user of the model.
  OptText Value;
  OptText Source;
  OptText RuleId;
  OptList<Concept> DerivedFrom;
  OptText Unit;
  // Elements stay generic JSON here, unlike the member of the same name in
  // AttributeValueAnnotation, whose elements are AttributeValueEntry. Code written for one does
  // not carry over to the other.
  OptGenericObjects Values;
  // Text bounds, not to be confused with the integers Begin and End from the span group.
  OptText RangeBegin;
  OptText RangeEnd;

  static constexpr auto Fields() {
    using C = ConceptValue;
    // 8 span + 2 + 2 section + 10 = 22 entries, again one for each data member.
    return std::tuple_cat(
        SpanFields<C>(), std::tuple{Member("cui", &C::Cui), Member("dimension", &C::Dimension)}, SectionFields<C>(),
        std::tuple{Member("preferredName", &C::PreferredName), Member("trigger", &C::Trigger),
                   Member("value", &C::Value), Member("source", &C::Source), Member("ruleId", &C::RuleId),
                   Member("derivedFrom", &C::DerivedFrom), Member("unit", &C::Unit), Member("values", &C::Values),
                   Member("rangeBegin", &C::RangeBegin), Member("rangeEnd", &C::RangeEnd)});
  }
};

// Element type of AttributeValueAnnotation::Values. All five members are independent optionals, so
// an entry may have a value without a unit.
struct AttributeValueEntry {
  static constexpr std::string_view kTypeName = "AttributeValueEntry";
  OptText Value;
  OptText Unit;
  OptText Frequency;
  OptText Duration;
  OptText Dimension;

  static constexpr auto Fields() {
    using A = AttributeValueEntry;
    return std::tuple{Member("value", &A::Value), Member("unit", &A::Unit), Member("frequency", &A::Frequency),
                      Member("duration", &A::Duration), Member("dimension", &A::Dimension)};
  }
};

// The widest model here: it combines the span, section and vocabulary groups with a nested concept
// and typed values. It has its own copies of the vocabulary codes beside those inside the nested
// Concept, and nothing in this type keeps the two sets equal.
struct AttributeValueAnnotation {
  static constexpr std::string_view kTypeName = "AttributeValueAnnotation";
  VEXA_SPAN_MEMBERS
  std::optional<zanticzqxv1::Concept> Concept;
  std::optional<Disambiguation> DisambiguationData;
  OptText SectionNormalizedName;
  OptText SectionSurfaceForm;
  OptText CptCode;
  OptText Icd9Code;
  OptText Icd10Code;
  OptText LoincId;
  OptText MeshId;
  OptText Name;
  OptText NciCode;
  OptText PreferredName;
  OptText RxNormId;
  OptText SnomedConceptId;
  OptText Source;
  OptText SourceVersion;
  OptList<AttributeValueEntry> Values;
  OptText Vocabs;
  std::optional<InsightModel> InsightModelData;
  OptText CcsCode;
  OptText HccCode;
  OptText RuleId;
  // The namespace is needed: inside this class the plain name Concept means the data member
  // declared above, not the type.
  OptList<zanticzqxv1::Concept> DerivedFrom;

  static constexpr auto Fields() {
    using A = AttributeValueAnnotation;
    // 8 span + 2 + 2 section + 12 vocabulary + 7 = 31 entries. The helper templates match by
    // member name, so renaming a code or span member here breaks the build instead of dropping the
    // field.
    return std::tuple_cat(
        SpanFields<A>(),
        std::tuple{Member("concept", &A::Concept), Member("disambiguationData", &A::DisambiguationData)},
        SectionFields<A>(), VocabularyCodeFields<A>(),
        std::tuple{Member("values", &A::Values), Member("vocabs", &A::Vocabs),
                   Member("insightModelData", &A::InsightModelData), Member("ccsCode", &A::CcsCode),
                   Member("hccCode", &A::HccCode), Member("ruleId", &A::RuleId),
                   Member("derivedFrom", &A::DerivedFrom)});
  }
};

// Adds a single member to the span group: a list of trigger objects kept as generic JSON, whereas
// the trigger of a SectionAnnotation is one typed object.
struct NegatedSpan {
  static constexpr std::string_view kTypeName = "NegatedSpan";
  VEXA_SPAN_MEMBERS
  OptGenericObjects Trigger;

  static constexpr auto Fields() {
    return std::tuple_cat(SpanFields<NegatedSpan>(), std::tuple{Member("trigger", &NegatedSpan::Trigger)});
  }
};

// Declared before SectionAnnotation, which holds one by value. It has only the three short span
// fields, so ShortSpanFields is used and not SpanFields.
struct SectionTrigger {
  static constexpr std::string_view kTypeName = "SectionTrigger";
  OptInt Begin;
  OptInt End;
  OptText CoveredText;
  OptText Source;
  OptText Type;
  OptText SectionNormalizedName;

  static constexpr auto Fields() {
    using S = SectionTrigger;
    return std::tuple_cat(ShortSpanFields<S>(), std::tuple{Member("source", &S::Source), Member("type", &S::Type),
                                                           Member("sectionNormalizedName", &S::SectionNormalizedName)});
  }
};

// Both this type and its trigger have a span and a Type of their own; the two spans are separate
// values, and nothing here relates one to the other.
struct SectionAnnotation {
  static constexpr std::string_view kTypeName = "SectionAnnotation";
  OptInt Begin;
  OptInt End;
  OptText CoveredText;
  OptText SectionType;
  OptText Type;
  std::optional<SectionTrigger> Trigger;

  static constexpr auto Fields() {
    using S = SectionAnnotation;
    return std::tuple_cat(ShortSpanFields<S>(), std::tuple{Member("sectionType", &S::SectionType),
                                                           Member("type", &S::Type), Member("trigger", &S::Trigger)});
  }
};

// Has seven of the eight span fields but no ID, so SpanFields does not fit. The short group
// supplies three, and uid, negated and hypothetical are listed at the end, in another order than
// in the span group.
struct NluEntities {
  static constexpr std::string_view kTypeName = "NluEntities";
  OptInt Begin;
  OptInt End;
  OptText CoveredText;
  OptText Type;
  OptText Source;
  OptNumber Relevance;
  OptInt UID;
  OptBool Negated;
  OptBool Hypothetical;

  static constexpr auto Fields() {
    using N = NluEntities;
    return std::tuple_cat(
        ShortSpanFields<N>(),
        std::tuple{Member("type", &N::Type), Member("source", &N::Source), Member("relevance", &N::Relevance),
                   Member("uid", &N::UID), Member("negated", &N::Negated), Member("hypothetical", &N::Hypothetical)});
  }
};

// Holds no span or text, only a number. Relations reaches it in two steps:
// {"nodes":[{"entity":{"uid":7}}]} corresponds to one element in Nodes whose Entity has UID 7.
struct NodeEntityAnnotation {
  static constexpr std::string_view kTypeName = "NodeEntityAnnotation";
  OptInt UID;
  static constexpr auto Fields() { return std::tuple{Member("uid", &NodeEntityAnnotation::UID)}; }
};

// Entity may be absent, so test it before reading the UID inside.
struct NodeAnnotation {
  static constexpr std::string_view kTypeName = "NodeAnnotation";
  std::optional<NodeEntityAnnotation> Entity;
  static constexpr auto Fields() { return std::tuple{Member("entity", &NodeAnnotation::Entity)}; }
};

// Ties the node types together. Both the list and each node's entity are optional, so a reader has
// three levels to test: Nodes, Entity, then UID.
struct Relations {
  static constexpr std::string_view kTypeName = "Relations";
  OptText Source;
  OptNumber Score;
  OptList<NodeAnnotation> Nodes;
  OptText Type;

  static constexpr auto Fields() {
    return std::tuple{Member("source", &Relations::Source), Member("score", &Relations::Score),
                      Member("nodes", &Relations::Nodes), Member("type", &Relations::Type)};
  }
};

struct Suggestion {
  static constexpr std::string_view kTypeName = "Suggestion";
  OptBool Applied;
  OptNumber Confidence;
  // Absent and empty are different states, so testing only for an empty vector is not enough: the
  // optional has to be checked before it is dereferenced.
  OptTexts SemTypes;
  OptText Text;

  static constexpr auto Fields() {
    return std::tuple{Member("applied", &Suggestion::Applied), Member("confidence", &Suggestion::Confidence),
                      Member("semTypes", &Suggestion::SemTypes), Member("text", &Suggestion::Text)};
  }
};

// One span of text with its candidate replacements. Each Suggestion has its own Applied flag, and
// the type does not limit how many of them may be set.
struct SpellingCorrection {
  static constexpr std::string_view kTypeName = "SpellingCorrection";
  OptInt Begin;
  OptInt End;
  OptText CoveredText;
  OptList<Suggestion> Suggestions;

  static constexpr auto Fields() {
    return std::tuple_cat(ShortSpanFields<SpellingCorrection>(),
                          std::tuple{Member("suggestions", &SpellingCorrection::Suggestions)});
  }
};

// Plain texts: absent and empty are the same, and empty ones are not written.
struct SpellCorrectedText {
  static constexpr std::string_view kTypeName = "SpellCorrectedText";
  // A plain string has no absent state, so unlike the optional members elsewhere this one can be
  // read without a check.
  std::string CorrectedText;
  std::string DebugText;

  static constexpr auto Fields() {
    // OmitEmptyText is what makes up for the missing absent state: with CorrectedText "fever" and
    // DebugText empty, only correctedText is written.
    return std::tuple{Member("correctedText", &SpellCorrectedText::CorrectedText).OmitEmptyText(),
                      Member("debugText", &SpellCorrectedText::DebugText).OmitEmptyText()};
  }
};

// One decoder for each of the sixteen models above. The outcome comes back as the Result and the
// model through the optional, so check the Result before using the model.
Result<void> UnmarshalAnnotation(const platform::json::Value& raw, std::optional<Annotation>& result);
Result<void> UnmarshalConcept(const platform::json::Value& raw, std::optional<Concept>& result);
Result<void> UnmarshalConceptValue(const platform::json::Value& raw, std::optional<ConceptValue>& result);
Result<void> UnmarshalAttributeValueAnnotation(const platform::json::Value& raw,
                                               std::optional<AttributeValueAnnotation>& result);
Result<void> UnmarshalAttributeValueEntry(const platform::json::Value& raw, std::optional<AttributeValueEntry>& result);
Result<void> UnmarshalDisambiguation(const platform::json::Value& raw, std::optional<Disambiguation>& result);
Result<void> UnmarshalNegatedSpan(const platform::json::Value& raw, std::optional<NegatedSpan>& result);
Result<void> UnmarshalSectionAnnotation(const platform::json::Value& raw, std::optional<SectionAnnotation>& result);
Result<void> UnmarshalSectionTrigger(const platform::json::Value& raw, std::optional<SectionTrigger>& result);
Result<void> UnmarshalNluEntities(const platform::json::Value& raw, std::optional<NluEntities>& result);
Result<void> UnmarshalRelations(const platform::json::Value& raw, std::optional<Relations>& result);
Result<void> UnmarshalNodeAnnotation(const platform::json::Value& raw, std::optional<NodeAnnotation>& result);
Result<void> UnmarshalNodeEntityAnnotation(const platform::json::Value& raw,
                                           std::optional<NodeEntityAnnotation>& result);
Result<void> UnmarshalSpellingCorrection(const platform::json::Value& raw, std::optional<SpellingCorrection>& result);
Result<void> UnmarshalSuggestion(const platform::json::Value& raw, std::optional<Suggestion>& result);
Result<void> UnmarshalSpellCorrectedText(const platform::json::Value& raw, std::optional<SpellCorrectedText>& result);

}  // namespace vexa::client::zanticzqxv1
