// PLACEHOLDER: these steps are not built yet; each writes nothing.
#include "ExpEngine.h"

void ExpEngine::ExportIncidentTypes() {}
void ExpEngine::ExportOutcomeTypes() {}
void ExpEngine::ExportConductSuspensionTypes() {}
void ExpEngine::ExportResolutionTypes() {}
void ExpEngine::ExportIncidents() {}
void ExpEngine::ExportIncidentOffences() {}
void ExpEngine::ExportOutcomes() {}
void ExpEngine::ExportSuspensions() {}
void ExpEngine::ExportSuspensionResolutions() {}
