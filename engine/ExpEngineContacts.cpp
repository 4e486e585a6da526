// PLACEHOLDER: these steps are not built yet; each writes nothing.
#include "ExpEngine.h"

void ExpEngine::ExportStudentContacts() {}
void ExpEngine::ExportContactAddresses() {}
void ExpEngine::ExportContactCustom() {}
void ExpEngine::ExportStudentPhysician() {}
