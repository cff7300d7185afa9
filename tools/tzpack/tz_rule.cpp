// The TZ rule text: a small checked parser and the daylight-time decision at an instant.
#include "tools/tzpack/tz_rule.h"

#include <algorithm>
#include <cctype>

namespace Quorvel::TzPack {
namespace {

// Parses a TZ rule text and works out which of its offsets holds at an instant. ParseTzRule drives
// a Cursor from left to right; a method that fails does not put back what it consumed, so a
// failure ends the parse. RuleUtoffAt has LocalSeconds turn the start and end dates into instants
// for three neighbouring years, sorts them and takes the state set by the last one reached. The
// Cursor keeps a reference, so the text must outlive it.
class Cursor {
public:
    explicit Cursor(const std::string& text) : text_(text) {}
    bool AtEnd() const { return at_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
    bool Take(char c)
    {
        // Peek gives '\0' at the end, so AtEnd is needed to keep Take('\0') from stepping past the
        // text.
        if (Peek() != c || AtEnd()) {
            return false;
        }
        ++at_;
        return true;
    }
    // A decimal number of at most `digits` digits (at least one).
    bool Number(int32_t* value, int digits)
    {
        // Callers ask for at most three digits, so the sum cannot overflow.
        int32_t n = 0;
        int seen = 0;
        // Digits beyond the limit stay unread for the next check: a limit of 2 on "123" gives 12
        // and leaves the 3.
        while (seen < digits && std::isdigit(static_cast<unsigned char>(Peek()))) {
            n = n * 10 + (Peek() - '0');
            ++at_;
            ++seen;
        }
        *value = n;
        return seen > 0;
    }
    // A zone abbreviation: three or more letters, or <...> of letters, digits, '+' and '-'.
    bool Name()
    {
        size_t begin = at_;
        if (Take('<')) {
            while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '+' || Peek() == '-')) {
                ++at_;
            }
            // The position is at the closing bracket here, so the opening one is subtracted:
            // "<+03>" gives 4 - 0 - 1 = 3.
            size_t length = at_ - begin - 1;
            return Take('>') && length >= 3;
        }
        while (std::isalpha(static_cast<unsigned char>(Peek()))) {
            ++at_;
        }
        return at_ - begin >= 3;
    }
    // [+-]hh[:mm[:ss]] with hh at most maxHours; seconds, sign applied.
    bool Clock(int32_t maxHours, int32_t* seconds)
    {
        int32_t sign = 1;
        if (Take('-')) {
            sign = -1;
        } else {
            Take('+');
        }
        int32_t hours = 0;
        int32_t minutes = 0;
        int32_t secs = 0;
        if (!Number(&hours, 3) || hours > maxHours) {
            return false;
        }
        // A colon makes the number after it mandatory, and seconds can only follow minutes. "5:30"
        // gives 18000 + 1800 = 19800.
        if (Take(':') && (!Number(&minutes, 2) || minutes > 59 || (Take(':') && (!Number(&secs, 2) || secs > 59)))) {
            return false;
        }
        *seconds = sign * (hours * 3600 + minutes * 60 + secs);
        return true;
    }
    // The first character picks the form: J, M or a bare day number. Number never yields a
    // negative, so fields that may be zero need only an upper bound.
    bool Date(TzRuleDate* date)
    {
        if (Take('J')) {
            date->kind = TzRuleDate::Julian1;
            if (!Number(&date->day, 3) || date->day < 1 || date->day > 365) {
                return false;
            }
        } else if (Take('M')) {
            date->kind = TzRuleDate::MonthWeekDay;
            if (!Number(&date->month, 2) || date->month < 1 || date->month > 12 || !Take('.') ||
                !Number(&date->week, 1) || date->week < 1 || date->week > 5 || !Take('.') || !Number(&date->day, 1) ||
                date->day > 6) {
                return false;
            }
        } else {
            date->kind = TzRuleDate::Julian0;
            if (!Number(&date->day, 3) || date->day > 365) {
                return false;
            }
        }
        // Two o'clock holds unless a slash follows; the time may be negative or run past a day, so
        // "/-1" gives -3600.
        date->time = 7200;
        return !Take('/') || Clock(167, &date->time);
    }

private:
    const std::string& text_;
    size_t at_ = 0;
};

bool IsLeap(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, int32_t month, int32_t day)
{
    // January and February count as the end of the previous year, which puts a leap day last in
    // the shifted year.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are moved down first: year -1 lands in era
    // -1 with yoe 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    // Days since 1 March: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5 = 306.
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The UTC year of an instant, found by running the day arithmetic of DaysFromCivil backwards.
int64_t YearOf(int64_t instant)
{
    // Rounds down before 1970 too: instant -1 gives day -1, which is 31 December 1969.
    int64_t days = instant >= 0 ? instant / 86400 : -((-instant + 86399) / 86400);
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // Taking the leap days out first makes the division by 365 land on the right year, 0 to 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    return yoe + era * 400 + (month <= 2);
}

// Seconds since 1970 of the date's local wall-clock instant in the year, as if it were UTC.
int64_t LocalSeconds(const TzRuleDate& date, int64_t year)
{
    int64_t days = DaysFromCivil(year, 1, 1);
    switch (date.kind) {
        // Day 60 is 1 March in every year, so a leap year adds one from there on.
        case TzRuleDate::Julian1: days += date.day - 1 + (IsLeap(year) && date.day >= 60 ? 1 : 0); break;
        case TzRuleDate::Julian0: days += date.day; break;
        case TzRuleDate::MonthWeekDay: {
            static constexpr int32_t kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            int32_t monthDays = kMonthDays[date.month - 1] + (date.month == 2 && IsLeap(year) ? 1 : 0);
            int64_t first = DaysFromCivil(year, date.month, 1);
            int32_t firstWeekday = static_cast<int32_t>(((first % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
            // The first matching weekday plus whole weeks; week 5 may overshoot and is stepped
            // back. For M10.5.0 in 2025, 1 October is a Wednesday (3), so 1 + 4 + 28 = 33 becomes
            // 26.
            int32_t day = 1 + (date.day - firstWeekday + 7) % 7 + (date.week - 1) * 7;
            while (day > monthDays) {
                day -= 7;
            }
            days = first + day - 1;
            break;
        }
    }
    return days * 86400 + date.time;
}

} // namespace

bool ParseTzRule(const std::string& text, TzRule* rule, std::string* error)
{
    Cursor at(text);
    TzRule parsed;
    int32_t offset = 0;
    if (!at.Name() || !at.Clock(24, &offset)) {
        *error = "bad standard time in the rule";
        return false;
    }
    // The text counts west as positive: "CET-1" parses to -3600 and is stored as 3600.
    parsed.stdUtoff = -offset;
    if (!at.AtEnd()) {
        if (!at.Name()) {
            *error = "bad daylight name in the rule";
            return false;
        }
        parsed.hasDst = true;
        parsed.dstUtoff = parsed.stdUtoff + 3600;
        // A comma right after the name means no daylight offset was given, so the hour ahead of
        // standard time stays.
        if (!at.AtEnd() && at.Peek() != ',') {
            if (!at.Clock(24, &offset)) {
                *error = "bad daylight offset in the rule";
                return false;
            }
            parsed.dstUtoff = -offset;
        }
        if (at.AtEnd()) {
            // Second Sunday of March and first Sunday of November, both at 02:00 local time.
            parsed.start = {TzRuleDate::MonthWeekDay, 0, 3, 2, 7200};
            parsed.end = {TzRuleDate::MonthWeekDay, 0, 11, 1, 7200};
        } else if (!at.Take(',') || !at.Date(&parsed.start) || !at.Take(',') || !at.Date(&parsed.end)) {
            *error = "bad dates in the rule";
            return false;
        }
    }
    if (!at.AtEnd()) {
        *error = "text after the rule";
        return false;
    }
    *rule = parsed;
    return true;
}

int32_t RuleUtoffAt(const TzRule& rule, int64_t instant)
{
    if (!rule.hasDst) {
        return rule.stdUtoff;
    }
    // The switches of the years around the instant, in order; at one instant an end comes
    // before a start, so a rule that starts a year where the last one ended is daylight all year.
    struct Switch {
        int64_t at;
        bool toDst;
    };
    // The Gregorian calendar, weekdays included, repeats every 400 years: work within one such
    // cycle, where no sum can overflow.
    constexpr int64_t kCycle = 146097LL * 86400;
    instant %= kCycle;
    // The remainder keeps the sign of the instant, so a negative one is moved up into the cycle.
    if (instant < 0) {
        instant += kCycle;
    }
    Switch switches[6] = {};
    int n = 0;
    int64_t year = YearOf(instant);
    // The neighbouring years supply a switch before an early January instant and cover switches
    // that offsets or long times push over a year's edge.
    for (int64_t y = year - 1; y <= year + 1; ++y) {
        // Each date is in the local time in force before its switch, so the start subtracts the
        // standard offset and the end the daylight one. For "CET-1CEST,M3.5.0,M10.5.0/3" both come
        // to 01:00 UTC.
        switches[n++] = {LocalSeconds(rule.start, y) - rule.stdUtoff, true};
        switches[n++] = {LocalSeconds(rule.end, y) - rule.dstUtoff, false};
    }
    std::sort(switches, switches + n,
              [](const Switch& a, const Switch& b) { return a.at != b.at ? a.at < b.at : (!a.toDst && b.toDst); });
    // Before the first switch the state is the opposite of what that switch sets.
    bool dst = !switches[0].toDst;
    // A switch takes effect at its own second, hence the inclusive comparison.
    for (int i = 0; i < n && switches[i].at <= instant; ++i) {
        dst = switches[i].toDst;
    }
    return dst ? rule.dstUtoff : rule.stdUtoff;
}

} // namespace Quorvel::TzPack
