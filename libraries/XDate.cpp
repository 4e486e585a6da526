#include "XDate.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XClock.h"

namespace {

constexpr int kDaysPer400Years = 146097;
constexpr int kDaysPer4Years = 1461;
constexpr int kDaysPer5Months = 153; // of the March-based year
constexpr int kDayOfMarch1600 = 60;
constexpr int kDaysInJanuary = 31;
constexpr int kWeekdayOffset = 5; // day 0 (1600-01-01) was a Saturday
constexpr int kWindowYearsBack = 80;

constexpr const char* kIsoPattern = "YYYY-MM-DD";

// Month and day names are fixed English, whatever the locale says, so that
// a date written by one run reads back the same in the next: the Windows
// original took them from the user's locale, which made stored dates depend
// on the machine's settings.
constexpr const char* kEnglishMonths[12] = {"January", "February", "March",     "April",
                                            "May",     "June",     "July",      "August",
                                            "September", "October", "November", "December"};
constexpr const char* kEnglishDays[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                         "Friday", "Saturday", "Sunday"};

// Names live in fixed slots that hold at most 19 bytes.
constexpr int kNameSlot = 20;

struct Names {
    char months[12][kNameSlot];
    char days[7][kNameSlot];
    bool loaded;
};

void CopyName(char (&slot)[kNameSlot], const char* name)
{
    std::strncpy(slot, name, kNameSlot - 1);
    slot[kNameSlot - 1] = 0;
}

Names& TheNames()
{
    static Names names{};
    return names;
}

// Formatting and parsing may run from another file's static initialiser,
// before ours has loaded the names.
const Names& LoadedNames()
{
    if (!TheNames().loaded)
        XDate::LoadNames();
    return TheNames();
}

struct CenturyWindow {
    int base = 0;
    int pivot = 0;
    bool set = false;
};

CenturyWindow& TheWindow()
{
    static CenturyWindow window;
    return window;
}

int LocalYearNow()
{
    int year = 0, month = 0, day = 0;
    XClock::Now().date.GetYMD(&year, &month, &day);
    return year;
}

int ExpandTwoDigitYear(int yy)
{
    CenturyWindow& window = TheWindow();
    if (!window.set)
        XDate::InitCenturyWindow();
    return yy > window.pivot ? window.base + yy : window.base + 100 + yy;
}

// Both start-up steps run before main, as the Windows original did.
struct StartUp {
    StartUp()
    {
        XDate::InitCenturyWindow();
        XDate::LoadNames();
    }
} startUp;

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The forms of a pattern that dates take row by row ("YYYYMMDD",
// "yyyy-mm-dd"): four year letters, two month and two day letters in any
// order, any case, with separators that are not letters between them.
// Formatted and parsed directly, with exactly the results of the general walk.
struct NumericPattern {
    // 'Y', 'M' or 'D' per field, and the separator text before each field and after the last.
    char fields[3] = {};
    int count = 0;
    std::string separators[4];
};

bool AnalyseNumericPattern(const char* pattern, NumericPattern& out)
{
    out = NumericPattern();
    const char* p = pattern;
    while (*p) {
        const char letter = AsciiUpper(*p);
        if (!IsAsciiLetter(*p)) {
            if (IsAsciiDigit(*p))
                return false;
            out.separators[out.count] += *p++;
            continue;
        }
        const size_t width = letter == 'Y' ? 4 : (letter == 'M' || letter == 'D') ? 2 : 0;
        if (width == 0 || out.count == 3)
            return false;
        for (size_t k = 0; k < width; ++k)
            if (AsciiUpper(p[k]) != letter)
                return false;
        if (AsciiUpper(p[width]) == letter)
            return false;
        for (int k = 0; k < out.count; ++k)
            if (out.fields[k] == letter)
                return false;
        out.fields[out.count++] = letter;
        p += width;
    }
    return out.count == 3;
}

// The form of a numeric pattern, or null for any other; the last pattern is
// remembered, as a run formats and parses with few.
const NumericPattern* AsNumericPattern(const char* pattern)
{
    if (!pattern)
        return nullptr;
    struct Last {
        std::string pattern;
        bool numeric = false;
        NumericPattern form;
    };
    thread_local Last last;
    if (last.pattern != pattern) {
        last.pattern = pattern;
        last.numeric = AnalyseNumericPattern(pattern, last.form);
    }
    return last.numeric ? &last.form : nullptr;
}

bool AllDigits(const std::string& s)
{
    for (char c : s)
        if (!IsAsciiDigit(c))
            return false;
    return true;
}

bool IsPrefixNoCase(const std::string& prefix, const char* name)
{
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (name[i] == 0 || AsciiUpper(prefix[i]) != AsciiUpper(name[i]))
            return false;
    }
    return true;
}

// Brings a month into 1..12, moving whole years.
void NormaliseMonth(long long& month, long long& year)
{
    long long shift = (month - 1) / 12;
    if ((month - 1) % 12 < 0)
        --shift;
    month -= shift * 12;
    year += shift;
}

int DaysInMonthLL(long long month, long long year)
{
    NormaliseMonth(month, year);
    static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && XDate::IsLeapYear(static_cast<int>(year % 400)))
        return 29;
    return kLengths[month - 1];
}

int DayNumberOf(long long year, long long month, long long day)
{
    if (year < XDate::kFirstYear || month < 1 || day < 1)
        return XDate::kUnset;
    if (year == XDate::kFirstYear && month == 1)
        return day - 1 > INT_MAX ? XDate::kUnset : static_cast<int>(day - 1);
    if (year == XDate::kFirstYear && month == 2)
        return day + 30 > INT_MAX ? XDate::kUnset : static_cast<int>(day + kDaysInJanuary - 1);
    const bool early = month < 3;
    const long long a = year - XDate::kFirstYear - (early ? 1 : 0);
    const long long n = day + (a / 100) * kDaysPer400Years / 4 +
                        (month * kDaysPer5Months - 457 + (early ? 1836 : 0)) / 5 +
                        ((a % 100) * kDaysPer4Years) / 4 + 59;
    return n > INT_MAX ? XDate::kUnset : static_cast<int>(n);
}

} // namespace

XDate::XDate(const char* pattern, const char* text)
{
    Parse(pattern, text);
}

XDate::XDate(const double& oleDate)
{
    // Anything outside the day-number range (including NaN and dates before
    // 1600) is unset rather than an undefined conversion.
    if (oleDate == 0.0 || !(oleDate > -double(kOleEpochDay) - 1.0) ||
        !(oleDate < double(INT_MAX - kOleEpochDay)))
        return;
    const int whole = static_cast<int>(oleDate); // toward zero
    day = whole + kOleEpochDay;
}

void XDate::SetToday()
{
    *this = XClock::Now().date;
}

void XDate::GetYMD(int* year, int* month, int* dayOfMonth) const
{
    int y = 0, m = 0, d = 0;
    if (day >= 0 && day < kDayOfMarch1600) {
        y = kFirstYear;
        if (day < kDaysInJanuary) {
            m = 1;
            d = day + 1;
        } else {
            m = 2;
            d = day - kDaysInJanuary + 1;
        }
    } else if (day >= kDayOfMarch1600) {
        long long n = day - kDayOfMarch1600; // days since 1600-03-01
        const long long centuries = (4 * n + 3) / kDaysPer400Years;
        n -= kDaysPer400Years * centuries / 4;
        const long long years = (4 * n + 3) / kDaysPer4Years;
        n -= kDaysPer4Years * years / 4;
        const long long m5 = (5 * n + 2) / kDaysPer5Months;
        d = static_cast<int>(n - (kDaysPer5Months * m5 + 2) / 5 + 1);
        m = static_cast<int>(m5 + 3);
        y = static_cast<int>(kFirstYear + 100 * centuries + years);
        if (m > 12) {
            m -= 12;
            ++y;
        }
    }
    if (year)
        *year = y;
    if (month)
        *month = m;
    if (dayOfMonth)
        *dayOfMonth = d;
}

void XDate::SetYMD(int year, int month, int dayOfMonth)
{
    day = DayNumberOf(year, month, dayOfMonth);
}

int XDate::DaysInMonth(int month, int year)
{
    return DaysInMonthLL(month, year);
}

bool XDate::IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

void XDate::Add(XDateSpan span)
{
    const long long start = day < 0 ? 0 : day;
    if (span.years == 0 && span.months == 0) {
        const long long n = start + span.days;
        day = (n < INT_MIN || n > INT_MAX) ? kUnset : static_cast<int>(n);
        return;
    }
    int y = 0, m = 0, d = 0;
    XDate(static_cast<int>(start)).GetYMD(&y, &m, &d);
    long long year = y, month = m + static_cast<long long>(span.months), dd = d;
    NormaliseMonth(month, year);
    year += span.years;
    dd += span.days;
    for (int length; dd > (length = DaysInMonthLL(month, year));) {
        dd -= length;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    day = DayNumberOf(year, month, dd);
}

void XDate::Subtract(XDateSpan span)
{
    const long long start = day < 0 ? 0 : day;
    if (span.years == 0 && span.months == 0) {
        const long long n = start - span.days;
        day = (n < INT_MIN || n > INT_MAX) ? kUnset : static_cast<int>(n);
        return;
    }
    int y = 0, m = 0, d = 0;
    XDate(static_cast<int>(start)).GetYMD(&y, &m, &d);
    long long year = y - static_cast<long long>(span.years);
    long long month = m - static_cast<long long>(span.months), dd = d;
    NormaliseMonth(month, year);
    dd -= span.days;
    while (dd < 1) {
        if (--month < 1) {
            month = 12;
            --year;
        }
        dd += DaysInMonthLL(month, year);
    }
    day = DayNumberOf(year, month, dd);
}

XString XDate::Format(const char* pattern) const
{
    XString out;
    Format(out, pattern);
    return out;
}

XString XDate::Format(const XString& pattern) const
{
    return Format(static_cast<const char*>(pattern));
}

void XDate::Format(XString& out, const char* pattern) const
{
    const NumericPattern* form = day >= 0 ? AsNumericPattern(pattern) : nullptr;
    if (form) {
        const NumericPattern& numeric = *form;
        int y = 0, m = 0, d = 0;
        GetYMD(&y, &m, &d);
        char text[64];
        int length = 0;
        for (int k = 0; k <= numeric.count; ++k) {
            const std::string& separator = numeric.separators[k];
            if (separator.size() + 16 > sizeof text - size_t(length))
                break;
            std::memcpy(text + length, separator.data(), separator.size());
            length += int(separator.size());
            if (k == numeric.count)
                break;
            const char field = numeric.fields[k];
            const int value = field == 'Y' ? y : field == 'M' ? m : d;
            if (field != 'Y' && value < 10)
                text[length++] = '0';
            length = int(std::to_chars(text + length, text + sizeof text, value).ptr - text);
        }
        out.Assign(text, length);
        return;
    }
    std::string text;
    if (day >= 0 && pattern) {
        int y = 0, m = 0, d = 0;
        GetYMD(&y, &m, &d);
        const Names& names = LoadedNames();
        const char* weekday = names.days[(day + kWeekdayOffset) % 7];
        const char* monthName = names.months[m - 1];
        const std::string yearText = std::to_string(y);
        auto cut = [](const char* name, size_t n) { return std::string(name).substr(0, n); };
        auto twoDigits = [](int v) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02d", v);
            return std::string(buf);
        };

        for (size_t i = 0; pattern[i];) {
            const char letter = AsciiUpper(pattern[i]);
            if (letter != 'D' && letter != 'M' && letter != 'W' && letter != 'Y') {
                text += pattern[i++];
                continue;
            }
            size_t run = 1;
            while (AsciiUpper(pattern[i + run]) == letter)
                ++run;
            switch (letter) {
            case 'D':
                text += run == 1   ? std::to_string(d)
                        : run == 2 ? twoDigits(d)
                        : run == 3 ? cut(weekday, 3)
                                   : std::string(weekday);
                break;
            case 'M':
                text += run == 1   ? std::to_string(m)
                        : run == 2 ? twoDigits(m)
                        : run == 3 ? cut(monthName, 3)
                                   : std::string(monthName);
                break;
            case 'W':
                text += run <= 3 ? cut(weekday, run) : std::string(weekday);
                break;
            case 'Y':
                if (run == 4)
                    text += yearText;
                else if (run == 2 || run == 1)
                    text += yearText.size() > 4 - run ? yearText.substr(4 - run) : std::string();
                else
                    text.append(pattern + i, run);
                break;
            }
            i += run;
        }
    }
    out = text.c_str();
}

bool XDate::Parse(const char* pattern, const char* text)
{
    // The text of a numeric pattern, digits exactly where its letters are and
    // its separators where they are: read straight away.
    const NumericPattern* form = text ? AsNumericPattern(pattern) : nullptr;
    if (form) {
        const NumericPattern& numeric = *form;
        const char* t = text;
        int values[3] = {};
        bool plain = true;
        for (int k = 0; plain && k <= numeric.count; ++k) {
            const std::string& separator = numeric.separators[k];
            plain = std::strncmp(t, separator.c_str(), separator.size()) == 0;
            t += plain ? separator.size() : 0;
            if (!plain || k == numeric.count)
                break;
            const int width = numeric.fields[k] == 'Y' ? 4 : 2;
            for (int i = 0; plain && i < width; ++i)
                plain = IsAsciiDigit(t[i]);
            if (plain) {
                for (int i = 0; i < width; ++i)
                    values[k] = values[k] * 10 + (t[i] - '0');
                t += width;
            }
        }
        // A separator that is a blank or a digit next to the digits would read
        // otherwise in the general walk; neither is a numeric pattern.
        if (plain && *t == '\0') {
            int year = 0, month = 0, dayOfMonth = 0;
            for (int k = 0; k < numeric.count; ++k)
                (numeric.fields[k] == 'Y' ? year : numeric.fields[k] == 'M' ? month : dayOfMonth) = values[k];
            day = kUnset;
            SetYMD(year, month, dayOfMonth);
            return day != kUnset;
        }
    }

    int year = -1, month = -1, dayOfMonth = -1;
    const char* p = pattern ? pattern : "";
    const char* t = text ? text : "";
    const Names& names = LoadedNames();

    auto isUpperMRun = [](const char* s) { return s[0] == 'M' && s[1] == 'M' && s[2] == 'M'; };

    for (;;) {
        // Pattern fields are made of letters only; a digit in a pattern is
        // skipped like any separator so that it cannot stall the walk.
        while (*p && !IsAsciiLetter(*p))
            ++p;
        while (*t && !IsAsciiLetter(*t) && !IsAsciiDigit(*t))
            ++t;
        if (!*p || !*t)
            break;

        // A run of three or more upper-case M is a field of its own, so that
        // DDMMMYYYY splits into DD, MMM and YYYY.
        std::string field;
        if (isUpperMRun(p)) {
            while (*p == 'M')
                field += *p++;
        } else {
            while (IsAsciiLetter(*p) && !isUpperMRun(p))
                field += AsciiUpper(*p++);
        }
        std::string value;
        const bool digits = IsAsciiDigit(*t);
        while (*t && (digits ? IsAsciiDigit(*t) : IsAsciiLetter(*t)))
            value += *t++;

        std::string ys, ms, ds;
        for (size_t k = 0; k < field.size() && k < value.size(); ++k) {
            if (field[k] == 'Y')
                ys += value[k];
            else if (field[k] == 'M')
                ms += value[k];
            else if (field[k] == 'D')
                ds += value[k];
        }
        // A field whose letters all fall past the end of the text takes
        // nothing, and nothing is never a year, month or day.
        if (field.find("YYYY") != std::string::npos) {
            ys = ys.substr(0, 4);
            if (ys.size() == 4 && AllDigits(ys))
                year = std::atoi(ys.c_str());
        } else if (field.find("YY") != std::string::npos) {
            ys = ys.substr(0, 2);
            if (!ys.empty() && AllDigits(ys))
                year = ExpandTwoDigitYear(std::atoi(ys.c_str()));
        }
        if (field.find("MMM") != std::string::npos) {
            ms = ms.substr(0, 3);
            if (!ms.empty()) {
                // December is what is left when no other month matches.
                month = 12;
                for (int i = 0; i < 11; ++i) {
                    if (IsPrefixNoCase(ms, names.months[i])) {
                        month = i + 1;
                        break;
                    }
                }
            }
        } else if (field.find("MM") != std::string::npos) {
            ms = ms.substr(0, 2);
            if (!ms.empty() && AllDigits(ms))
                month = std::atoi(ms.c_str());
        }
        if (field.find("DD") != std::string::npos) {
            ds = ds.substr(0, 2);
            if (!ds.empty() && AllDigits(ds))
                dayOfMonth = std::atoi(ds.c_str());
        }
    }

    day = kUnset;
    if (year >= 0 && month >= 0 && dayOfMonth >= 0)
        SetYMD(year, month, dayOfMonth);
    // A month or day of 0 leaves the date unset; that is a failure, not a
    // parsed date.
    return day != kUnset;
}

XString XDate::ToString() const
{
    return Format(kIsoPattern);
}

bool XDate::FromString(const char* text)
{
    return Parse(kIsoPattern, text);
}

void XDate::InitCenturyWindow()
{
    InitCenturyWindow(LocalYearNow());
}

void XDate::InitCenturyWindow(int currentYear)
{
    const int p = currentYear - kWindowYearsBack;
    CenturyWindow& window = TheWindow();
    window.base = (p / 100) * 100;
    window.pivot = p % 100;
    window.set = true;
}

void XDate::LoadNames()
{
    Names& names = TheNames();
    for (int i = 0; i < 12; ++i)
        CopyName(names.months[i], kEnglishMonths[i]);
    for (int i = 0; i < 7; ++i)
        CopyName(names.days[i], kEnglishDays[i]);
    names.loaded = true;
}
