// The rule text that closes a TZif file (the POSIX TZ form: "CET-1CEST,M3.5.0,M10.5.0/3"):
// a standard offset, optionally a daylight offset with the dates and times it starts and ends.
// Parsed with every field range-checked; evaluated at an instant for the UTC offset.
#pragma once

#include <cstdint>
#include <string>

namespace Quorvel::TzPack {

struct TzRuleDate {
    enum Kind { Julian1, Julian0, MonthWeekDay } kind = MonthWeekDay;
    int32_t day = 0;     // Julian1 1..365 (29 February never counted), Julian0 0..365, weekday 0..6
    int32_t month = 0;   // MonthWeekDay: 1..12
    int32_t week = 0;    // MonthWeekDay: 1..5 (5: the last)
    int32_t time = 7200; // seconds after local midnight, -167..167 hours
};

struct TzRule {
    int32_t stdUtoff = 0; // seconds east of UTC (the text's sign is the other way round)
    bool hasDst = false;
    int32_t dstUtoff = 0;
    TzRuleDate start; // in local standard time
    TzRuleDate end;   // in local daylight time
};

// Parses the whole text; false with a reason otherwise. A daylight part without dates takes
// the dates M3.2.0 and M11.1.0.
bool ParseTzRule(const std::string& text, TzRule* rule, std::string* error);

// The UTC offset in seconds at the instant (seconds since 1970 UTC).
int32_t RuleUtoffAt(const TzRule& rule, int64_t instant);

} // namespace Quorvel::TzPack
