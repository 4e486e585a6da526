// The date, time and date-time pattern parsers. Their text comes from the
// command line (--inactivedate), the run-state file, the staging database and
// the source's date columns; a pattern may be any text. The input is
// "pattern NUL text", or, without a NUL, a text read with every pattern the
// program reads dates with.

#include "FuzzSupport.h"
#include "XDate.h"
#include "XDateTime.h"
#include "XTime.h"

namespace {

const char* const ProgramPatterns[] = {
    "YYYY-MM-DD",           "YYYYMMDD",           "dd-mmm-yyyy",         "dd-mmm-yyyy hh:nn:ss",
    "HH:NN:SS.LLL",         "MMM DD YYYY HH:NN:SS", "MMM DD YYYY",       "mm/dd/yyyy HH:NN:SS AA",
    "YYYY/MM/DD HH:NN:SS",  "DD-MMM-YYYY",        "HH:NN AA",            "dd/mm/yyyy|hh:nn:ss",
    "mm/dd/yyyy",           "yyyy-mm-dd",
};

void ReadWith(const char* pattern, const char* text)
{
    XDate date;
    const bool dateParsed = date.Parse(pattern, text);
    fuzz::Require(dateParsed == (date.day != XDate::kUnset), "a date parse is true exactly when a date was set");
    if (dateParsed) {
        fuzz::Require(date.day >= 0, "a parsed date is a day number");
        int year = 0, month = 0, day = 0;
        date.GetYMD(&year, &month, &day);
        fuzz::Require(month >= 1 && month <= 12 && day >= 1 && day <= XDate::DaysInMonth(month, year),
                      "a parsed date splits into a calendar date");
        XDate again;
        again.SetYMD(year, month, day);
        fuzz::Require(again == date, "splitting a parsed date and putting it together gives it back");
        date.Format(pattern);
        date.ToString();
    }

    XTime time;
    const bool timeParsed = XTime::Parse(&time, pattern, text);
    fuzz::Require(timeParsed == (time.ms != XTime::kUnset), "a time parse is true exactly when a time was set");
    fuzz::Require(time.ms >= XTime::kUnset, "a parsed time is unset or not negative");
    time.Format(pattern);

    XDateTime dateTime;
    const bool parsed = dateTime.Parse(pattern, text);
    fuzz::Require(parsed == !dateTime.IsUnset(), "a date-time parse is true unless both parts stay unset");
    fuzz::Require(dateTime.date == date && dateTime.time == time, "a date-time parses as its date and its time");
    dateTime.Format(pattern);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = fuzz::Bytes(data, size);
    const std::size_t split = input.find('\0');
    if (split != std::string::npos) {
        // Text after a second NUL is cut off, as a C string is.
        const std::string pattern = input.substr(0, split);
        const std::string text = input.substr(split + 1);
        ReadWith(pattern.c_str(), text.c_str());
        return 0;
    }
    for (const char* pattern : ProgramPatterns)
        ReadWith(pattern, input.c_str());
    XDate date;
    date.FromString(input.c_str());
    XDateTime dateTime;
    dateTime.FromString(input.c_str());
    return 0;
}
