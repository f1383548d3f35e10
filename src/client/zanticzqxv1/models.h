// All models of the annotation service.
#pragma once

#include "client/zanticzqxv1/models_analysis.h"
#include "client/zanticzqxv1/models_clinical.h"
#include "client/zanticzqxv1/models_concepts.h"
#include "client/zanticzqxv1/models_config.h"
#include "client/zanticzqxv1/models_insight.h"
