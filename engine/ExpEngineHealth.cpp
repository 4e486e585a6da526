// PLACEHOLDER: these steps are not built yet; each writes nothing.
#include "ExpEngine.h"

void ExpEngine::ExportStudentConditions() {}
void ExpEngine::ExportStudentMedications() {}
void ExpEngine::ExportHealthVisits() {}
void ExpEngine::ExportImmunizations() {}
void ExpEngine::ExportMedicationsAdministered() {}
void ExpEngine::ExportStudentDiseases() {}
