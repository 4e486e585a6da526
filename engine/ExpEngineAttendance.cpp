// PLACEHOLDER: these steps are not built yet; each writes nothing.
#include "ExpEngine.h"

void ExpEngine::ExportAttendanceCodes() {}
