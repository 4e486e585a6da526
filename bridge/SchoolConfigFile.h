#pragma once

#include <functional>

#include "XDate.h"
#include "XDateTime.h"
#include "XFileSpec.h"
#include "XString.h"

class XVector;

// The run-state file "SchoolConfig.xml" of the import folder: the settings of
// the previous run and the date up to which data was exported. A missing or
// unreadable file is no error: the readers give their empty or unset default.
// Values are the program's text (Windows-1252), but paths (the master file,
// folders) are kept as the system's bytes, so that they name the same entry
// when read back.
namespace SchoolConfigFile {
constexpr char kFileName[] = "SchoolConfig.xml";
constexpr char kRoot[] = "SchoolConfig";
// Patterns of the saved "UpdateDate" and "UpdateDateTime" values; month names
// are English, so a saved date reads back whatever the locale.
constexpr char kDatePattern[] = "dd-mmm-yyyy";
constexpr char kDateTimePattern[] = "dd-mmm-yyyy hh:nn:ss";
} // namespace SchoolConfigFile

// Each reader takes the folder that holds the file; the last matching element wins.
XDate ReadSchoolConfigUpdateDate(XFileSpec folder);
XDateTime ReadSchoolConfigUpdateDateTime(XFileSpec folder);
XString ReadSchoolConfigOverlap(XFileSpec folder);
XFileSpec ReadSchoolConfigGlobalFolder(XFileSpec folder);

// Deletes the entries of the list, then loads every known key of the file into
// it (SchoolConfigEntry*, sorted; a repeated element replaces the earlier one).
void LoadSchoolConfig(XFileSpec folder, XVector& entries);
// Creates or replaces the file from the list, one line per entry in list order.
// beforeReplacing, when given, runs once the new file is whole beside the old
// one and before it replaces it; when it throws, the old file stays.
void WriteSchoolConfig(XFileSpec folder, const XVector& entries,
                       const std::function<void()>& beforeReplacing = nullptr);
