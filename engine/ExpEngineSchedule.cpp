// PLACEHOLDER: these steps are not built yet; each writes nothing.
#include "ExpEngine.h"

void ExpEngine::ExportStudentSchedule() {}
void ExpEngine::ExportStudentGrades() {}
void ExpEngine::ExportGradesHistory() {}
void ExpEngine::ExportStaff() {}
void ExpEngine::ExportStaffAddresses() {}
