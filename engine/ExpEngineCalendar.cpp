// PLACEHOLDER: these steps are not built yet; each writes nothing.
#include "ExpEngine.h"

void ExpEngine::ExportCalendar() {}
void ExpEngine::ExportReportPeriods() {}
void ExpEngine::ExportDays() {}
void ExpEngine::ExportPeriods() {}
void ExpEngine::ExportGradingPeriods() {}
