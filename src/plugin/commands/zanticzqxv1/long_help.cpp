#include "plugin/commands/zanticzqxv1/long_help.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace vexa::plugin::commands::zanticzqxv1 {

namespace {

// The texts joined at compile time, with one terminating NUL.
template <std::size_t... N>
constexpr auto join(const char (&... parts)[N]) {
  std::array<char, (N + ...) - sizeof...(N) + 1> joined{};
  std::size_t at = 0;
  for (std::string_view part : {std::string_view(parts, N - 1)...}) {
    for (const char c : part) joined[at++] = c;
  }
  return joined;
}

// The flow that keeps only neoplastic concepts: an example in two of the texts below.
constexpr char kNeopFilterFlows[] = R"(  'annotatorFlows': [
    {
      'flow': {
        'elements': [
          {
            'annotator': {
              'name': 'concept_detection',
              'configurations': [
                {
                  'filter': {
                    'target': 'unstructured.data.concepts',
                    'condition': {
                      'type': 'match',
                      'field': 'semanticType',
                      'values': ['neop'],
                      'not': false,
                      'caseInsensitive': false,
                      'operator': 'equals'
                    }
                  }
                }
              ]
            }
          }
        ],
        'async': false
      }
    }
)";

}  // namespace

// A const variable at namespace scope has internal linkage by default. The extern declaration in
// the included header is what makes this one visible to other files, so a new text needs its
// declaration there too. The neop filter is written out again in this text, because a profile
// lists annotators directly and does not wrap them in a flow; a change to the example has to be
// made here as well as in the shared fragment.
const char* const kCreateProfileLongHelp =
    R"(This API persists a new profile.  A profile is identified by an ID.  This ID can optionally be specified as part of the request body when invoking <b>POST /v1/analyze</b> API.  A profile contains annotator configuration information that will be applied to the annotators specified in the annotator flow.<p>If a caller would choose to have the ID of the new profile generated on their behalf, then in the request body the "id" field of the profile definition should be an empty string ("").  The auto-generated ID would be a normalized form of the "name" field from the profile definition.<p><b>Sample Profile #1</b><br>A profile definition that configures the 'concept_detection' annotator to use the UMLS umls.latest library.<br><pre>{
  "id": "acd_profile_cd_umls_latest",
  "name": "Profile for the latest Concept Detection UMLS Library",
  "description": "Provides configurations for running Concept Detection with the latest UMLS library",
  "annotatorDefinitionConfigurations": [
    {
      "annotatorDefinitionId": "concept_detection",
      "configurations": [{ "id": "umls_library", "type": "string", "value": "umls.latest" }]
    }
  ]
}</pre><p>The same profile written with single quotes, as it is passed to the annotator:<br><pre>{
  'annotators': [
    { 'name': 'concept_detection', 'parameters': { 'libraries': ['umls.latest'] } }
  ]
}</pre><p><b>Sample Profile #2</b><br>A profile definition that configures the 'concept_detection' annotator to exclude any annotations where the semantic type does not equal 'neop'.<br><pre>{
  'annotators': [
    {
      'name': 'concept_detection',
      'configurations': [
        {
          'filter': {
            'target': 'unstructured.data.concepts',
            'condition': { 'type': 'match', 'field': 'semanticType', 'values': ['neop'], 'not': false, 'caseInsensitive': false, 'operator': 'equals' }
          }
        }
      ]
    }
  ]
}</pre>)";

namespace {
constexpr auto kCreateFlowsText = join(
    R"(This API persists a new flow.  A flow is identified by an ID.  This ID can optionally be specified as part of the request body when invoking <b>POST /v1/analyze</b> API.  A flow definition contains a list of one or more annotators, and optionally can include annotator configuration, a flow ID, and/or flow sequence.<p>If a caller would choose to have the ID of the new flow generated on their behalf, then in the request body the "id" field of the flow definition should be an empty string ("").  The auto-generated ID would be a normalized form of the "name" field from the flow definition.<p><b>Sample Flow #1</b><br>A flow definition that includes two annotators.<br><pre>{
  'id': 'flow_simple',
  'name': 'flow simple',
  'description': 'A simple flow with two annotators',
  'annotatorFlows': [
    {
      'flow': {
        'elements': [
          { 'annotator': { 'name': 'concept_detection' } },
          { 'annotator': { 'name': 'symptom_disease' } }
        ],
        'async': false
      }
    }
  ]
}</pre><p><b>Sample Flow #2</b><br>A flow definition that includes the 'concept_detection' annotator and configuration details for the 'concept_detection' annotator, so that only annotations whose semantic type equals 'neop' are kept.<br><pre>{
  'id': 'flow_concept_detection_neop',
  'name': 'flow concept detection neop',
  'description': 'A flow with one annotator that keeps only neoplastic concepts',
)",
    kNeopFilterFlows, R"(  ]
}</pre>)");
}  // namespace

// The pointer is valid for the whole run because the array behind it has static storage. Both are
// constant expressions, so the pointer is set before any dynamic initialisation, and code that
// runs at start-up can already read it. Join's trailing NUL makes it usable as an ordinary C
// string.
const char* const kCreateFlowsLongHelp = kCreateFlowsText.data();

namespace {
constexpr auto kRunPipelineText = join(
    R"(<p>This API accepts a JSON request model featuring both the unstructured data to be analyzed as well as the desired annotator flow.<p/><p><b>Annotator Chaining</b><br/>Sample request invoking both the concept_detection and symptom_disease annotators asynchronously. This sample request references configurations via a profile id. Profiles define configurations that can be referenced within a request. Profile is optional. A default profile is used if no profile id is available in the annotator flow. The default profile contains the parameters for the concept detection and the attribute detection. An empty profile can be used if absolutely no parameters are attached to any annotators. See <a href=".." target="_blank">documentation</a> for more information. </p><pre>{
  "annotatorFlows": [
    {
      "profile" : "default_profile_v1.0",
      "flow": {
        "elements": [
          {
            "annotator": {
              "name": "concept_detection"
            }
          },
          {
            "annotator": {
              "name": "symptom_disease"
            }
          }
        ],
        "async": false
      }
    }
  ],
  "unstructured": [
    {
      "text": "Patient has lung cancer, but did not smoke. She may consider chemotherapy as part of a treatment plan."
    }
  ]
}
</pre><p>The same request written with single quotes:</p><pre>{
  'annotatorFlows': [
    {
      'profile': 'default_profile_v1.0',
      'flow': {
        'elements': [
          { 'annotator': { 'name': 'concept_detection' } },
          { 'annotator': { 'name': 'symptom_disease' } }
        ],
        'async': false
      }
    }
  ],
  'unstructured': [
    { 'text': 'Patient has lung cancer, but did not smoke. She may consider chemotherapy as part of a treatment plan.' }
  ]
}
</pre><hr/><p><b>Annotation Filtering</b><br/>Sample request invoking concept_detection with a filter defined to exclude any annotations detected from concept_detection where the semantic type does not equal 'neop'.</p><pre>{
)",
    kNeopFilterFlows, R"(  ],
  'unstructured': [
    { 'text': 'Patient has lung cancer, but did not smoke. She may consider chemotherapy as part of a treatment plan.' }
  ]
}
</pre><hr/><p><b>Annotation Augmentation</b><br/>Sample request invoking the cancer annotator and providing a whitelist entry for a new custom surface form: "lungcancer".</p><pre>{
 'annotatorFlows': [
    {
      'flow': {
        'elements': [
          {
            'annotator': {
              'name': 'cancer',
              'configurations': [
                {
                  'whitelist': {
                    'name': 'cancer',
                    'entries': [
                      {
                        'surfaceForms': ['lungcancer'],
                        'features': {
                          'normalizedName': 'lung cancer',
                          'hccCode': '10',
                          'icd10Code': 'C34.9',
                          'ccsCode': '19',
                          'icd9Code': '162.9',
                          'conceptId': 'C0242379'
                        }
                      }
                    ]
                  }
                }
              ]
            }
          }
        ],
        'async': false
      }
    }
  ],
  'unstructured': [
    { 'text': 'Patient has lungcancer, but did not smoke. She may consider chemotherapy as part of a treatment plan.' }
  ]
}
</pre><hr/><p>The following annotators support filtering: allergy, bathing_assistance, cancer, concept_detection, dressing_assistance, eating_assistance, ejection_fraction, lab_value, medication, named_entities, procedure, seeing_assistance, smoking, symptom_disease, toileting_assistance, walking_assistance.</p><p>The following annotators support augmentation: allergy, bathing_assistance, cancer, dressing_assistance, eating_assistance, ejection_fraction, lab_value, medication, named_entities, procedure, seeing_assistance, smoking, symptom_disease, toileting_assistance, walking_assistance.</p>)");
}  // namespace

// It has to follow the array's definition, which is local to this file; other files reach the text
// only through this pointer.
const char* const kRunPipelineLongHelp = kRunPipelineText.data();

// This text shares no fragment, so a single literal is enough and Join is not involved. In the
// sample annotation, begin and end are character offsets with the end excluded: 0 to 7 covers the
// seven letters of Patient, matching coveredText. Anyone who edits the sample sentence has to
// recompute them.
const char* const kRunPipelineWithFlowLongHelp =
    R"(<p>This API accepts a flow identifier as well as a <emph>TEXT</emph> or a <emph>JSON</emph> request model featuring the unstructured text to be analyzed. <p><b>JSON request model with unstructured text </b></p><pre>{
  'unstructured': [
    {
      'text': 'Patient has lung cancer, but did not smoke. She may consider chemotherapy as part of a treatment plan.'
    }
  ]
}
</pre><p><b>JSON request model with existing annotations </b><br/></p><pre>{
  'unstructured': [
    {
      'text': 'Patient will not start on cisplatin 80mg on 1/1/2018. Patient is also diabetic.',
      'data': {
        'concepts': [
          {
            'cui': 'C0030705',
            'preferredName': 'Patients',
            'semanticType': 'podg',
            'source': 'umls',
            'sourceVersion': '2020AA',
            'type': 'umls.PatientOrDisabledGroup',
            'begin': 0,
            'end': 7,
            'coveredText': 'Patient'
          }
        ]
      }
    }
  ]
}
</pre>)";

}  // namespace vexa::plugin::commands::zanticzqxv1
