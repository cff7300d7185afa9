// The TZif reader.
#include "tools/tzpack/tzif.h"

#include <algorithm>

namespace Quorvel::TzPack {
namespace {

// Turns the bytes of a TZif file into a TzifZone and looks up offsets in it. ParseTzif runs
// ReadHeader and ReadBlock once with 4-byte times and, from version 2 on, again with 8-byte times
// before ReadFooter, all on one Reader that only moves forward. The zone is built in a local and
// handed over only on success. UtoffAt relies on what parsing established: at least one type,
// ascending transitions and valid type indexes.
constexpr size_t kHeaderSize = 44;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Left() const { return size_ - at_; }
    // Takes 64 bits so a large block size is not cut down, and compares with what is left so no
    // addition can wrap.
    bool Has(uint64_t n) const { return n <= Left(); }
    // Does no check of its own: callers must have covered the bytes with Has.
    const uint8_t* Take(size_t n)
    {
        const uint8_t* p = data_ + at_;
        at_ += n;
        return p;
    }
    uint32_t U32()
    {
        const uint8_t* p = Take(4);
        return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
            static_cast<uint32_t>(p[2]) << 8 | p[3];
    }
    int64_t I64()
    {
        // Separate statements fix the order of the two reads; within one expression it would be
        // unspecified.
        uint64_t high = U32();
        uint64_t low = U32();
        return static_cast<int64_t>(high << 32 | low);
    }
    uint8_t U8() { return *Take(1); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct Counts {
    uint32_t isut, isstd, leap, time, type, chars;
};

bool Fail(std::string* error, const char* reason)
{
    *error = reason;
    return false;
}

bool ReadHeader(Reader& in, int32_t* version, Counts* counts, std::string* error)
{
    if (!in.Has(kHeaderSize)) {
        return Fail(error, "header cut short");
    }
    const uint8_t* magic = in.Take(4);
    if (magic[0] != 'T' || magic[1] != 'Z' || magic[2] != 'i' || magic[3] != 'f') {
        return Fail(error, "no TZif magic");
    }
    // Version 1 is a zero byte, later versions an ASCII digit, so '2' becomes 2.
    uint8_t v = in.U8();
    if (v == 0) {
        *version = 1;
    } else if (v >= '2' && v <= '4') {
        *version = v - '0';
    } else {
        return Fail(error, "unknown version");
    }
    // Skips the unused bytes: 4 + 1 + 15 and six 4-byte counts make the 44 checked above.
    in.Take(15);
    counts->isut = in.U32();
    counts->isstd = in.U32();
    counts->leap = in.U32();
    counts->time = in.U32();
    counts->type = in.U32();
    counts->chars = in.U32();
    if (counts->type == 0 || counts->chars == 0) {
        return Fail(error, "no local time types or no abbreviations");
    }
    // Indicators are either absent or given once per type.
    if ((counts->isut != 0 && counts->isut != counts->type) || (counts->isstd != 0 && counts->isstd != counts->type)) {
        return Fail(error, "indicator counts differ from the type count");
    }
    // Transitions name their type in one byte, so indexes end at 255.
    if (counts->type > 256) {
        return Fail(error, "more than 256 local time types");
    }
    return true;
}

uint64_t BlockSize(const Counts& c, uint64_t timeSize)
{
    // The sums are in 64 bits because the counts are unchecked 32-bit values. With 8-byte times, 2
    // transitions, 1 type and 4 characters take 16 + 2 + 6 + 4 = 28 bytes.
    return uint64_t{c.time} * timeSize + c.time + uint64_t{c.type} * 6 + c.chars + uint64_t{c.leap} * (timeSize + 4) +
        c.isstd + c.isut;
}

bool ReadBlock(Reader& in, const Counts& c, uint64_t timeSize, TzifZone* zone, std::string* error)
{
    // This one check covers every read below.
    if (!in.Has(BlockSize(c, timeSize))) {
        return Fail(error, "data block cut short");
    }
    // A second block replaces the first one's tables instead of adding to them.
    zone->transitions.clear();
    zone->transitionTypes.clear();
    zone->types.clear();
    for (uint32_t i = 0; i < c.time; ++i) {
        // The cast to a signed 32-bit value comes first so that times before 1970 stay negative
        // when widened.
        int64_t t = timeSize == 8 ? in.I64() : static_cast<int32_t>(in.U32());
        if (!zone->transitions.empty() && t <= zone->transitions.back()) {
            return Fail(error, "transitions out of order");
        }
        zone->transitions.push_back(t);
    }
    for (uint32_t i = 0; i < c.time; ++i) {
        uint8_t type = in.U8();
        if (type >= c.type) {
            return Fail(error, "transition type outside the type table");
        }
        zone->transitionTypes.push_back(type);
    }
    for (uint32_t i = 0; i < c.type; ++i) {
        auto utoff = static_cast<int32_t>(in.U32());
        uint8_t isDst = in.U8();
        uint8_t abbreviation = in.U8();
        if (utoff == INT32_MIN || isDst > 1 || abbreviation >= c.chars) {
            return Fail(error, "bad local time type");
        }
        zone->types.push_back({utoff, isDst == 1, abbreviation});
    }
    const uint8_t* chars = in.Take(c.chars);
    zone->abbreviations.assign(reinterpret_cast<const char*>(chars), c.chars);
    // Leap records are skipped unread; only their number is kept.
    in.Take(static_cast<size_t>(uint64_t{c.leap} * (timeSize + 4)));
    zone->leapRecords = static_cast<int32_t>(std::min<uint32_t>(c.leap, INT32_MAX));
    // ReadHeader limits both counts to the type count, so the sum is at most 512.
    for (uint32_t i = 0; i < c.isstd + c.isut; ++i) {
        if (in.U8() > 1) {
            return Fail(error, "bad standard/UT indicator");
        }
    }
    return true;
}

// The footer is text between two newlines. An empty one is valid and means no rule; otherwise
// ParseTzRule decides and supplies the reason.
bool ReadFooter(Reader& in, TzifZone* zone, std::string* error)
{
    if (!in.Has(1) || in.U8() != '\n') {
        return Fail(error, "footer missing");
    }
    std::string text;
    for (;;) {
        if (!in.Has(1)) {
            return Fail(error, "footer not closed");
        }
        uint8_t c = in.U8();
        if (c == '\n') {
            break;
        }
        text.push_back(static_cast<char>(c));
    }
    zone->footer = text;
    zone->hasRule = !text.empty();
    return !zone->hasRule || ParseTzRule(text, &zone->rule, error);
}

} // namespace

bool ParseTzif(const uint8_t* data, size_t size, TzifZone* zone, std::string* error)
{
    if (data == nullptr && size > 0) {
        return Fail(error, "no data");
    }
    TzifZone parsed;
    Reader in(data, size);
    Counts counts{};
    // The 4-byte block is read even in later versions, since the second header starts where it
    // ends.
    if (!ReadHeader(in, &parsed.version, &counts, error) || !ReadBlock(in, counts, 4, &parsed, error)) {
        return false;
    }
    if (parsed.version >= 2) {
        int32_t version = 0;
        if (!ReadHeader(in, &version, &counts, error)) {
            return false;
        }
        if (version != parsed.version) {
            return Fail(error, "the two headers differ in version");
        }
        if (!ReadBlock(in, counts, 8, &parsed, error) || !ReadFooter(in, &parsed, error)) {
            return false;
        }
    }
    if (in.Left() != 0) {
        return Fail(error, "bytes after the end");
    }
    *zone = std::move(parsed);
    return true;
}

int32_t UtoffAt(const TzifZone& zone, int64_t instant)
{
    // The last transition's own instant already belongs to the footer rule. Without a rule, such
    // instants fall through to the search, which picks the last type.
    if (zone.transitions.empty() || instant >= zone.transitions.back()) {
        if (zone.hasRule) {
            return RuleUtoffAt(zone.rule, instant);
        }
        if (zone.transitions.empty()) {
            return zone.types[0].utoff;
        }
    }
    if (instant < zone.transitions.front()) {
        return zone.types[0].utoff;
    }
    // Finds the first transition after the instant, so the one before it is in force: with
    // transitions 100 and 200, instant 100 gives index 0. The check above keeps the index from
    // going below zero.
    auto after = std::upper_bound(zone.transitions.begin(), zone.transitions.end(), instant);
    size_t index = static_cast<size_t>(after - zone.transitions.begin()) - 1;
    return zone.types[zone.transitionTypes[index]].utoff;
}

} // namespace Quorvel::TzPack
