#pragma once

#include <string>

#include "XDate.h"
#include "XDateTime.h"
#include "XString.h"
#include "XTime.h"

// The texts of dates and times in the data files. The engine's patterns
// ("YYYYMMDD", "HHNN" and the writer's date-time default) are written digit by
// digit, with exactly the text the pattern formatters give; any other pattern
// goes through them. An unset date or time gives the empty text, as the
// pattern formatters do.
namespace ColumnFormat {

constexpr char kCompactDatePattern[] = "YYYYMMDD";
constexpr char kCompactTimePattern[] = "HHNN";
constexpr char kUsDateTimePattern[] = "mm/dd/yyyy HH:NN:SS AA";

void AppendDate(std::string& out, const XDate& date, const XString& pattern);
void AppendTime(std::string& out, const XTime& time, const XString& pattern);
XString FormatDate(const XDate& date, const XString& pattern);
XString FormatTime(const XTime& time, const XString& pattern);
XString FormatDateTime(const XDateTime& value, const XString& pattern);

}  // namespace ColumnFormat
