// The TZif reader on files built here field by field (versions 1 to 4, the 64-bit block, leap
// records, footers) and on every way a file can be cut or contradict itself; the offset at an
// instant; the footer rules' texts and their daylight time.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/tzpack/tzif.h"

namespace {

using Quorvel::TzPack::ParseTzif;
using Quorvel::TzPack::ParseTzRule;
using Quorvel::TzPack::RuleUtoffAt;
using Quorvel::TzPack::TzifZone;
using Quorvel::TzPack::TzRule;
using Quorvel::TzPack::UtoffAt;

// One local time type. abbreviation is a byte index into the file's chars: in "STD\0DST\0", 0 is
// STD and 4 is DST.
struct Type {
    int32_t utoff;
    uint8_t isDst;
    uint8_t abbreviation;
};

// The fields of one TZif file; Bytes() writes it as a zone compiler would.
struct Tzif {
    // The byte as it stands in the header: '\0' is version 1, and later versions are digits.
    char version = '2';
    // times and timeTypes run in parallel: from times[i] on, types[timeTypes[i]] holds. Change
    // both together, or the counts in the header no longer match the data.
    std::vector<int64_t> times{-100, 1000};
    std::vector<uint8_t> timeTypes{1, 0};
    std::vector<Type> types{{3600, 0, 0}, {7200, 1, 4}};
    // Built from pieces because a single literal would end at its first zero byte. The result is 8
    // bytes long.
    std::string chars = std::string("STD") + '\0' + "DST" + '\0';
    int leaps = 0;
    bool indicators = true;
    // The rule stands between two newlines. STD-1 means one hour east of UTC, which agrees with
    // type 0, the type of the last transition.
    std::string footer = "\nSTD-1\n";

    // Appends one header and its data. A timeSize of 4 gives the version 1 block and 8 the block
    // of later versions; only transition and leap times change width.
    void Block(std::string& out, int timeSize) const
    {
        // Writes the low bytes of value with the highest first: 3600 in four bytes is 00 00 0E 10.
        auto put = [&](uint64_t value, int bytes) {
            for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
                out.push_back(static_cast<char>(value >> shift));
            }
        };
        out += "TZif";
        out.push_back(version);
        out += std::string(15, '\0');
        // The count is used for both indicator arrays, which are either absent or hold one entry
        // per type.
        uint32_t indicatorCount = indicators ? static_cast<uint32_t>(types.size()) : 0;
        // The order is fixed by the format: UT indicators, standard indicators, leaps,
        // transitions, types, abbreviation bytes. With the 20 bytes before them they make a
        // 44-byte header.
        for (uint32_t count :
             {indicatorCount, indicatorCount, static_cast<uint32_t>(leaps), static_cast<uint32_t>(times.size()),
              static_cast<uint32_t>(types.size()), static_cast<uint32_t>(chars.size())}) {
            put(count, 4);
        }
        for (int64_t t : times) {
            // In the four-byte block only the low half is kept, so a time beyond 32 bits is stored
            // there as a different number.
            put(static_cast<uint64_t>(t), timeSize);
        }
        for (uint8_t type : timeTypes) {
            put(type, 1);
        }
        for (const Type& type : types) {
            put(static_cast<uint32_t>(type.utoff), 4);
            put(type.isDst, 1);
            put(type.abbreviation, 1);
        }
        out += chars;
        // Each leap record is a time and a running correction: 100 with 1, then 101 with 2.
        for (int i = 0; i < leaps; ++i) {
            put(static_cast<uint64_t>(100 + i), timeSize);
            put(static_cast<uint32_t>(i + 1), 4);
        }
        for (uint32_t i = 0; i < 2 * indicatorCount; ++i) {
            put(0, 1);
        }
    }
    std::string Bytes() const
    {
        std::string out;
        Block(out, 4);
        // Version 1 ends after the first block. Later versions repeat everything with 8-byte times
        // and then add the footer.
        if (version != '\0') {
            Block(out, 8);
            out += footer;
        }
        return out;
    }
};

bool Parse(const std::string& bytes, TzifZone* zone, std::string* error)
{
    return ParseTzif(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), zone, error);
}

TEST(Tzif, EveryVersionReads)
{
    for (char version : {'\0', '2', '3', '4'}) {
        Tzif file;
        file.version = version;
        TzifZone zone;
        std::string error;
        ASSERT_TRUE(Parse(file.Bytes(), &zone, &error)) << int{version} << ": " << error;
        // Version 1 is stored as a zero byte but reported as 1; the others are reported as their
        // digit's value.
        EXPECT_EQ(zone.version, version == '\0' ? 1 : version - '0');
        EXPECT_EQ(zone.transitions, (std::vector<int64_t>{-100, 1000}));
        EXPECT_EQ(zone.types.size(), 2u);
        // The rule comes from the footer, which a version 1 file does not have.
        EXPECT_EQ(zone.hasRule, version != '\0');
    }
}

TEST(Tzif, LaterVersionsUseThe64BitBlock)
{
    Tzif file;
    // The four-byte block holds these cut to -705032704 and 705032704, still in order. A reader
    // that used that block would succeed with the wrong times, and the comparison below would show
    // it.
    file.times = {-5000000000, 5000000000}; // beyond 32 bits
    file.leaps = 2;
    std::string bytes = file.Bytes();
    TzifZone zone;
    std::string error;
    ASSERT_TRUE(Parse(bytes, &zone, &error)) << error;
    EXPECT_EQ(zone.transitions, (std::vector<int64_t>{-5000000000, 5000000000}));
    EXPECT_EQ(zone.leapRecords, 2);
}

TEST(Tzif, OffsetAtAnInstant)
{
    Tzif file; // type 1 (+2h) from -100, type 0 (+1h) from 1000, then the rule STD-1 (+1h)
    // Three hours differs from both types, so the rows can tell the rule from the last
    // transition's type, which is one hour.
    file.footer = "\nSTD-3\n";
    TzifZone zone;
    std::string error;
    ASSERT_TRUE(Parse(file.Bytes(), &zone, &error)) << error;
    // Before the first transition type 0 holds. A transition counts from its own second: -101
    // gives 3600 and -100 gives 7200. From the last transition on the rule takes over, so 1000
    // already gives 10800.
    struct Row {
        int64_t instant;
        int32_t utoff;
    } rows[] = {{INT64_MIN, 3600}, {-101, 3600}, {-100, 7200}, {999, 7200}, {1000, 10800}, {INT64_MAX, 10800}};
    for (const Row& row : rows) {
        EXPECT_EQ(UtoffAt(zone, row.instant), row.utoff) << row.instant;
    }
    // Without a rule the last transition's type holds on; without transitions, type 0 or the rule.
    file.footer = "\n\n";
    // The same zone is filled again, so ParseTzif must clear what an earlier call left. A rule
    // kept from before would give 10800 here.
    ASSERT_TRUE(Parse(file.Bytes(), &zone, &error)) << error;
    EXPECT_EQ(UtoffAt(zone, INT64_MAX), 3600);
    file.times = {};
    file.timeTypes = {};
    ASSERT_TRUE(Parse(file.Bytes(), &zone, &error)) << error;
    EXPECT_EQ(UtoffAt(zone, 0), 3600);
    file.footer = "\n<+0530>-5:30\n";
    ASSERT_TRUE(Parse(file.Bytes(), &zone, &error)) << error;
    // The sign in a rule is reversed: -5:30 is east of UTC, so 5 * 3600 + 30 * 60 = 19800. With no
    // transitions, the rule holds for all instants.
    EXPECT_EQ(UtoffAt(zone, 0), 19800);
}

TEST(Tzif, BadFilesGiveAReason)
{
    struct Row {
        const char* what;
        std::string bytes;
    };
    std::vector<Row> rows;
    // Each row starts from a fresh good file and changes it, so the named defect is the only one
    // meant to be found.
    auto with = [](auto change) {
        Tzif file;
        change(file);
        return file.Bytes();
    };
    // 171 bytes: 78 for the first block, 86 for the second, 7 for the footer. The cuts fall inside
    // the first header, one byte before its end, right at its end, in the types, in the second
    // header, one byte before the second block's end, and before the closing newline.
    std::string good = Tzif().Bytes();
    rows.push_back({"empty", ""});
    rows.push_back({"bad magic", "TZiF" + good.substr(4)});
    rows.push_back({"unknown version", with([](Tzif& f) { f.version = '5'; })});
    for (size_t cut :
         {size_t{10}, size_t{43}, size_t{44}, size_t{60}, good.size() / 2, good.size() - 8, good.size() - 1}) {
        rows.push_back({"cut short", good.substr(0, cut)});
    }
    rows.push_back({"bytes after the end", good + "x"});
    // The transitions go as well, or their type indexes would be at fault before the missing
    // types.
    rows.push_back({"no types", with([](Tzif& f) {
                        f.types = {};
                        f.times = {};
                        f.timeTypes = {};
                    })});
    // Only one type is left, so the transitions are removed too; one of them points at type 1.
    rows.push_back({"no abbreviations", with([](Tzif& f) {
                        f.chars = "";
                        f.types = {{0, 0, 0}};
                        f.times = {};
                        f.timeTypes = {};
                    })});
    // There are two types, so 2 is the first index outside.
    rows.push_back({"transition type outside", with([](Tzif& f) { f.timeTypes = {1, 2}; })});
    rows.push_back({"transitions out of order", with([](Tzif& f) { f.times = {1000, -100}; })});
    // Transition times must strictly increase; equal ones are refused like falling ones.
    rows.push_back({"equal transitions", with([](Tzif& f) { f.times = {5, 5}; })});
    // The abbreviations fill 8 bytes, so 8 is one past the last valid index.
    rows.push_back({"abbreviation outside", with([](Tzif& f) { f.types[1].abbreviation = 8; })});
    rows.push_back({"bad daylight flag", with([](Tzif& f) { f.types[1].isDst = 2; })});
    // This value has no positive counterpart in 32 bits, so negating it would overflow.
    rows.push_back({"utoff -2^31", with([](Tzif& f) { f.types[0].utoff = INT32_MIN; })});
    rows.push_back({"footer missing", with([](Tzif& f) { f.footer = ""; })});
    rows.push_back({"footer not closed", with([](Tzif& f) { f.footer = "\nSTD-1"; })});
    // An abbreviation needs at least three letters.
    rows.push_back({"footer rule malformed", with([](Tzif& f) { f.footer = "\nST-1\n"; })});
    // Counts far beyond the bytes (a reader trusting them would read or reserve gigabytes).
    std::string huge = good;
    huge[32] = huge[33] = huge[34] = huge[35] = '\xFF'; // timecnt of the first header
    rows.push_back({"count beyond the bytes", huge});
    std::string mismatch = good;
    // The indicator counts start at byte 20, each with its highest byte first, so byte 23 is the
    // low byte of the first one. It must be 0 or equal the number of types.
    mismatch[20 + 3] = 1; // isutcnt 1 with two types
    rows.push_back({"indicator count", mismatch});
    for (const Row& row : rows) {
        TzifZone zone;
        std::string error;
        EXPECT_FALSE(Parse(row.bytes, &zone, &error)) << row.what;
        EXPECT_FALSE(error.empty()) << row.what;
    }
    TzifZone zone;
    std::string error;
    // A null pointer with a size must be refused before any byte is read.
    EXPECT_FALSE(ParseTzif(nullptr, 10, &zone, &error));
}

TEST(TzRule, Texts)
{
    // Offsets are given west of UTC, so EST5 is -18000. A daylight offset left out is one hour
    // more than standard, here -14400, but a stated one may be smaller, as in IST-1GMT0. The
    // refused rows step just past a limit: 24 hours, 59 minutes, month 12, week 5, weekday 6, J
    // days from 1, plain days to 365, and switch times to 167 hours.
    struct Row {
        const char* text;
        bool ok;
        int32_t stdUtoff;
        int32_t dstUtoff;
    } rows[] = {
        {"UTC0", true, 0, 0},
        {"EST5EDT,M3.2.0,M11.1.0", true, -18000, -14400},
        {"CET-1CEST,M3.5.0,M10.5.0/3", true, 3600, 7200},
        {"<+0545>-5:45", true, 20700, 0},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", true, 43200, 46800},
        {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", true, -10800, -7200},
        {"EST5EDT,0/0,J365/25", true, -18000, -14400},
        {"IST-1GMT0,M10.5.0,M3.5.0/1", true, 3600, 0},
        {"AAA-1:30:15", true, 5415, 0},
        {"EST5EDT", true, -18000, -14400},
        {"", false, 0, 0},
        {"ES5", false, 0, 0},
        {"EST", false, 0, 0},
        {"EST25", false, 0, 0},
        {"EST5:60", false, 0, 0},
        {"EST5EDT,M13.1.0,M11.1.0", false, 0, 0},
        {"EST5EDT,M3.6.0,M11.1.0", false, 0, 0},
        {"EST5EDT,M3.2.7,M11.1.0", false, 0, 0},
        {"EST5EDT,J0,J365", false, 0, 0},
        {"EST5EDT,366,0", false, 0, 0},
        {"EST5EDT,M3.2.0/168,M11.1.0", false, 0, 0},
        {"EST5EDT,M3.2.0", false, 0, 0},
        {"EST5 ", false, 0, 0},
        {"<+05", false, 0, 0},
    };
    for (const Row& row : rows) {
        TzRule rule;
        std::string error;
        EXPECT_EQ(ParseTzRule(row.text, &rule, &error), row.ok) << "'" << row.text << "' " << error;
        if (row.ok) {
            EXPECT_EQ(rule.stdUtoff, row.stdUtoff) << row.text;
            // dstUtoff has a meaning only when the rule has daylight time; for rows such as UTC0
            // the 0 in the table is not compared.
            if (rule.hasDst) {
                EXPECT_EQ(rule.dstUtoff, row.dstUtoff) << row.text;
            }
        }
    }
}

TEST(TzRule, DaylightTimeAtInstants)
{
    // A switch time is read on the clock in force before it and is 02:00 if not given. EST5EDT
    // thus starts at 02:00 + 5 h = 07:00 UTC and ends at 02:00 + 4 h = 06:00 UTC. The rows one
    // second apart show that daylight time includes its start and excludes its end. In the
    // all-year rule, J365/25 on the daylight clock is midnight standard time on 1 January, just
    // where 0/0 starts again.
    struct Row {
        const char* rule;
        int64_t instant;
        int32_t utoff;
    } rows[] = {
        // 2024: daylight from 10 March 07:00 UTC to 3 November 06:00 UTC.
        {"EST5EDT,M3.2.0,M11.1.0", 1710053999, -18000},
        {"EST5EDT,M3.2.0,M11.1.0", 1710054000, -14400},
        {"EST5EDT,M3.2.0,M11.1.0", 1730613599, -14400},
        {"EST5EDT,M3.2.0,M11.1.0", 1730613600, -18000},
        // 2024 in Berlin: 31 March 01:00 UTC to 27 October 01:00 UTC (last Sundays).
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1711846799, 3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1711846800, 7200},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1729990800, 3600},
        // Southern hemisphere: daylight across the new year.
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1704067200, 39600}, // 1 January 2024
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1719792000, 36000}, // 1 July 2024
        // Daylight all year.
        {"EST5EDT,0/0,J365/25", 1704067200, -14400},
        {"EST5EDT,0/0,J365/25", 1719792000, -14400},
        // Julian days: J60 is 1 March in every year.
        {"AAA0BBB,J60/0,J61/0", 1709251200, 3600}, // 1 March 2024 00:00 UTC (a leap year)
        {"AAA0BBB,J60/0,J61/0", 1709164800, 0},    // 29 February 2024
    };
    for (const Row& row : rows) {
        TzRule rule;
        std::string error;
        ASSERT_TRUE(ParseTzRule(row.rule, &rule, &error)) << row.rule << ": " << error;
        EXPECT_EQ(RuleUtoffAt(rule, row.instant), row.utoff) << row.rule << " at " << row.instant;
    }
    // The rule repeats every 400 years, so far instants are whole cycles away from near ones.
    TzRule rule;
    std::string error;
    ASSERT_TRUE(ParseTzRule("EST5EDT,M3.2.0,M11.1.0", &rule, &error));
    // 400 Gregorian years have 400 * 365 + 97 = 146097 days. That is exactly 20871 weeks, so the
    // weekdays that M rules depend on repeat too.
    constexpr int64_t kCycle = 146097LL * 86400;
    for (int64_t instant : {int64_t{1710054000}, int64_t{1730613600}}) {
        // A million cycles is about 1.26e16 seconds, far from the limits of int64_t, so neither
        // sum overflows. Both instants are exact switches, where an error of one second would
        // change the result.
        for (int64_t far : {instant + 1000000 * kCycle, instant - 1000000 * kCycle}) {
            EXPECT_EQ(RuleUtoffAt(rule, far), RuleUtoffAt(rule, instant)) << far;
        }
    }
    // Either season is accepted: what counts is that the last possible instant still gives one of
    // the rule's two offsets.
    int32_t extreme = RuleUtoffAt(rule, INT64_MAX);
    EXPECT_TRUE(extreme == -18000 || extreme == -14400);
}

} // namespace
