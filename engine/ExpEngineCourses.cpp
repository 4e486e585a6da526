// PLACEHOLDER: these steps are not built yet; each writes nothing.
#include "ExpEngine.h"

void ExpEngine::ExportCourses() {}
void ExpEngine::ExportSections() {}
void ExpEngine::ExportSectionTeachers() {}
void ExpEngine::ExportSectionSchedule() {}
void ExpEngine::ExportSectionRooms() {}
