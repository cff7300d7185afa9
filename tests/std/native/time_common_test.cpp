// Time natives: zones out of a packed file of 20 system zones built with tzpack (bytes equal to
// the sources, the last entry ending at dataOffset, a 38-byte id), malformed packed files, the
// local offset in children with TZ set against the TZif reader, and the file helpers.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "std/native/time_common.h"
#include "std/native/tz_index.h"
#include "tests/std/native/child_run.h"
#include "tests/std/native/tz_test_zones.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"
#include "tools/tzpack/tzif.h"

namespace {

using Quorvel::Native::GetTzDataByIdFrom;

// Checks zone lookup, the local offset and the path helpers against real zones and against files
// assembled by hand. Lookups return a malloc'd buffer plus a size, which this helper turns into a
// string and frees, with "(null)" standing for not found so that an empty zone stays distinct.
// Packed builds small index files whose offsets can be wrong on purpose. The offset test sets TZ
// in a child process, then reads the same zone's packed bytes in the parent to work out the
// expected minutes.
std::string ZoneBytes(const char* path, const char* id, int64_t* size)
{
    uint8_t* data = GetTzDataByIdFrom(path, id, size);
    if (data == nullptr) {
        return "(null)";
    }
    // The explicit length matters because zone data contains zero bytes.
    std::string bytes(reinterpret_cast<char*>(data), static_cast<size_t>(*size));
    free(data);
    return bytes;
}

TEST(TzData, PackedZonesEqualTheirSources)
{
    std::string packed = QvTest::ReadFile(NativeTest::kPackedZones);
    // ReadFile gives an empty string for an unreadable file, so this stops the test before the
    // lookups.
    ASSERT_GE(packed.size(), Quorvel::Native::kTzHeaderSize);
    for (const char* id : NativeTest::kZoneIds) {
        int64_t size = -1;
        std::string bytes = ZoneBytes(NativeTest::kPackedZones, id, &size);
        std::string source = QvTest::ReadFile(std::string(NativeTest::kZoneInfo) + "/" + id);
        // Without this, an unreadable source would be compared as if it were an empty zone.
        EXPECT_FALSE(source.empty()) << id;
        EXPECT_EQ(size, static_cast<int64_t>(source.size())) << id;
        EXPECT_TRUE(bytes == source) << id;
    }
}

TEST(TzData, LastEntryEndsAtDataOffsetAndHoldsA38ByteId)
{
    std::string packed = QvTest::ReadFile(NativeTest::kPackedZones);
    // Reads a big-endian 32-bit number. Going through uint8_t keeps bytes from 0x80 up from being
    // sign-extended.
    auto word = [&](size_t at) {
        const auto* p = reinterpret_cast<const uint8_t*>(packed.data() + at);
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    };
    uint32_t dataOffset = word(16);
    constexpr size_t kZones = sizeof NativeTest::kZoneIds / sizeof NativeTest::kZoneIds[0];
    ASSERT_EQ(kZones, 20u);
    // The header takes 24 bytes and each entry 48 (a 40-byte id, then offset and length of 4 bytes
    // each), so 20 zones give 24 + 960 = 984.
    EXPECT_EQ(dataOffset, 24 + 48 * kZones);
    // The last entry starts at 984 - 48 = 936. Going through c_str() cuts the field at its first
    // zero byte, leaving the 38 characters without their padding.
    std::string lastId = packed.substr(dataOffset - 48, 40).c_str();
    EXPECT_EQ(lastId.size(), 38u);
    int64_t size = -1;
    EXPECT_NE(ZoneBytes(NativeTest::kPackedZones, lastId.c_str(), &size), "(null)");
}

TEST(TzData, MissingZoneOrFile)
{
    // An arbitrary value that every failed lookup must leave in place.
    int64_t size = 12345;
    EXPECT_EQ(GetTzDataByIdFrom(NativeTest::kPackedZones, "Mars/Olympus_Mons", &size), nullptr);
    EXPECT_EQ(GetTzDataByIdFrom(NativeTest::kPackedZones, "", &size), nullptr);
    // Ids are case-sensitive: the zone is Asia/Kolkata.
    EXPECT_EQ(GetTzDataByIdFrom(NativeTest::kPackedZones, "asia/kolkata", &size), nullptr);
    EXPECT_EQ(GetTzDataByIdFrom("/nonexistent/tzdata", "UTC", &size), nullptr);
    EXPECT_EQ(GetTzDataByIdFrom(NativeTest::kPackedZones, nullptr, &size), nullptr);
    EXPECT_EQ(GetTzDataByIdFrom(NativeTest::kPackedZones, "UTC", nullptr), nullptr);
    EXPECT_EQ(size, 12345);
    // On a machine that has the system file, UTC could be found there, so a null result is
    // expected only when the file is absent.
    if (access(QV_TIME_TZDATA_PATH, F_OK) != 0) {
        EXPECT_EQ(QV_TIME_GetTzDataById("UTC", &size), nullptr);
        EXPECT_EQ(size, 12345);
    }
    EXPECT_EQ(QV_TIME_GetTzDataById(nullptr, &size), nullptr);
}

// A packed file written byte by byte.
struct Packed {
    std::string bytes;
    // Writes the 24-byte header: 16 leading bytes, the data offset, and a zero word. The offset is
    // taken as given, so a row can make it disagree with the entries that follow.
    Packed(uint32_t dataOffset)
    {
        bytes = std::string("QVTZtest") + std::string(8, '\0');
        Word(dataOffset);
        Word(0);
    }
    Packed& Word(uint32_t value)
    {
        // Highest byte first, so 72 becomes 0, 0, 0, 72.
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>(value >> shift));
        }
        return *this;
    }
    Packed& Entry(const std::string& id, uint32_t offset, uint32_t length)
    {
        // Cuts or zero-pads the id to exactly 40 bytes. An id of 40 characters therefore has no
        // terminator, and the offset follows it directly.
        std::string field = id.substr(0, 40);
        field.resize(40, '\0');
        bytes += field;
        // The offset counts from the data offset, not from the start of the file.
        return Word(offset).Word(length);
    }
    Packed& Data(const std::string& data)
    {
        bytes += data;
        return *this;
    }
};

TEST(TzData, MalformedFiles)
{
    const std::string forty(40, 'A');
    // One entry ends at 24 + 48 = 72 and two end at 120, so those data offsets are the consistent
    // ones. In the second row Z/Two starts at 120 + 3 = 123 and yields the two bytes "de". An
    // offset of 60 falls inside the only entry, and 8 falls inside the header.
    struct Row {
        const char* what;
        std::string file;
        std::string id;
        const char* expected; // null: not found
    } rows[] = {
        {"well formed", Packed(72).Entry("Z/One", 0, 3).Data("abc").bytes, "Z/One", "abc"},
        {"second entry", Packed(120).Entry("Z/One", 0, 3).Entry("Z/Two", 3, 2).Data("abcde").bytes, "Z/Two", "de"},
        {"empty zone", Packed(72).Entry("Z/One", 0, 0).bytes, "Z/One", ""},
        {"header cut short", Packed(72).bytes.substr(0, 20), "Z/One", nullptr},
        {"no header at all", "", "Z/One", nullptr},
        {"index cut short", Packed(120).Entry("Z/One", 0, 3).bytes.substr(0, 24 + 30), "Z/One", nullptr},
        {"index past the file", Packed(1000).Entry("Z/One", 0, 3).bytes, "Z/Two", nullptr},
        {"entry past dataOffset", Packed(60).Entry("Z/One", 0, 3).Data("abc").bytes, "Z/One", nullptr},
        {"dataOffset inside the header", Packed(8).Entry("Z/One", 0, 3).Data("abc").bytes, "Z/One", nullptr},
        {"id filling all 40 bytes", Packed(72).Entry(forty, 0, 3).Data("abc").bytes, forty, "abc"},
        {"id filling all 40 bytes, longer text", Packed(72).Entry(forty, 0, 3).Data("abc").bytes, forty + "B", nullptr},
        {"id filling all 40 bytes, shorter text", Packed(72).Entry(forty, 0, 3).Data("abc").bytes, forty.substr(1),
         nullptr},
        {"data past the end", Packed(72).Entry("Z/One", 0, 4).Data("abc").bytes, "Z/One", nullptr},
        {"offset past the end", Packed(72).Entry("Z/One", 1000, 1).Data("abc").bytes, "Z/One", nullptr},
        // Summed in 32 bits, the first start wraps round to the header and the second end to a
        // place inside the file.
        {"start past 32 bits", Packed(72).Entry("Z/One", 0xFFFFFFB8, 3).Data("abc").bytes, "Z/One", nullptr},
        {"end past 32 bits", Packed(72).Entry("Z/One", 1, 0xFFFFFFFF).Data("abc").bytes, "Z/One", nullptr},
        {"a 4 GiB length", Packed(72).Entry("Z/One", 0, 0xFFFFFFFF).Data("abc").bytes, "Z/One", nullptr},
    };
    QvTest::TempDir dir;
    for (const Row& row : rows) {
        std::string path = dir.Write("tzdata", row.file);
        // A marker that must survive each row that expects no result.
        int64_t size = -7;
        uint8_t* data = GetTzDataByIdFrom(path.c_str(), row.id.c_str(), &size);
        if (row.expected == nullptr) {
            EXPECT_EQ(data, nullptr) << row.what;
            EXPECT_EQ(size, -7) << row.what;
        } else {
            // Has to stop the test here, because the next line builds a string from data.
            ASSERT_NE(data, nullptr) << row.what;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(size)), row.expected) << row.what;
        }
        // free accepts null, so both branches can share it.
        free(data);
    }
}

TEST(TzData, IdsCompareWithinTheirFortyBytes)
{
    // An entry whose id fills its 40 bytes, followed by non-zero offset and length bytes.
    std::string entry = std::string(40, 'A') + "BBBBBBBB";
    const auto* bytes = reinterpret_cast<const uint8_t*>(entry.data());
    // The comparison must end at byte 40 even though no zero byte follows. Reading on would take
    // the B bytes for part of the id.
    EXPECT_TRUE(Quorvel::Native::TzIdEquals(bytes, std::string(40, 'A').c_str()));
    EXPECT_FALSE(Quorvel::Native::TzIdEquals(bytes, (std::string(40, 'A') + "BBBB").c_str()));
    // A 39-character id ends while the field still holds another A, so a matching prefix is not
    // enough.
    EXPECT_FALSE(Quorvel::Native::TzIdEquals(bytes, std::string(39, 'A').c_str()));
    // 3 letters and 37 zero bytes fill the field, so the B bytes again start at byte 40.
    std::string shorter = std::string("UTC") + std::string(37, '\0') + "BBBBBBBB";
    const auto* zoned = reinterpret_cast<const uint8_t*>(shorter.data());
    EXPECT_TRUE(Quorvel::Native::TzIdEquals(zoned, "UTC"));
    EXPECT_FALSE(Quorvel::Native::TzIdEquals(zoned, "UT"));
    EXPECT_FALSE(Quorvel::Native::TzIdEquals(zoned, "UTC0"));
}

TEST(LocalTimeOffset, EqualsTheZoneFilesOffsetInEveryZone)
{
    for (const char* id : NativeTest::kZoneIds) {
        // TZ is state of the whole process, so each zone gets a child of its own and the parent's
        // setting stays unchanged.
        std::string answer = NativeTest::RunInChild([id] {
            setenv("TZ", id, 1);
            // Makes the C library take up the TZ value just set.
            tzset();
            // The two clock readings bracket the query. If the zone changes its offset in between,
            // the answer may match either side.
            int64_t before = time(nullptr);
            int64_t offset = QV_TIME_GetLocalTimeOffset();
            int64_t after = time(nullptr);
            return std::to_string(before) + " " + std::to_string(after) + " " + std::to_string(offset);
        });
        long long before = 0;
        long long after = 0;
        long long offset = 0;
        ASSERT_EQ(sscanf(answer.c_str(), "%lld %lld %lld", &before, &after, &offset), 3) << answer;
        int64_t size = 0;
        std::string bytes = ZoneBytes(NativeTest::kPackedZones, id, &size);
        Quorvel::TzPack::TzifZone zone;
        std::string error;
        ASSERT_TRUE(
            Quorvel::TzPack::ParseTzif(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &zone, &error))
            << id << ": " << error;
        // The reader's offset is in seconds and the native one in minutes: 19800 / 60 = 330 for
        // Asia/Kolkata.
        int32_t low = Quorvel::TzPack::UtoffAt(zone, before) / 60;
        int32_t high = Quorvel::TzPack::UtoffAt(zone, after) / 60;
        EXPECT_TRUE(offset == low || offset == high) << id << ": " << offset << " against " << low;
        // A fixed figure that does not depend on the TZif reader, which would otherwise be the
        // only yardstick.
        if (std::string(id) == "Asia/Kolkata") {
            EXPECT_EQ(offset, 330);
        }
    }
}

TEST(FileHelpers, GetFileSize)
{
    QvTest::TempDir dir;
    std::string file = dir.Write("zone", std::string(1234, 'z'));
    std::string link = (dir.path / "link").string();
    // The size through the link must be the target's 1234, not the length of the path stored in
    // the link.
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    auto size = [](const std::string& path, int64_t length) {
        return QV_TIME_GetFileSize(reinterpret_cast<const uint8_t*>(path.data()), length);
    };
    EXPECT_EQ(size(file, static_cast<int64_t>(file.size())), 1234);
    EXPECT_EQ(size(link, static_cast<int64_t>(link.size())), 1234);
    // A directory exists but has no file size to report, so it gives -1 like a missing path.
    EXPECT_EQ(size(dir.path.string(), static_cast<int64_t>(dir.path.string().size())), -1);
    // 8 is the length of "-missing".
    EXPECT_EQ(size(file + "-missing", static_cast<int64_t>(file.size()) + 8), -1);
    // Only the given bytes are the path: what follows them is not read.
    std::string longer = file + "-and-more";
    EXPECT_EQ(size(longer, static_cast<int64_t>(file.size())), 1234);
    std::string huge(4097, '/');
    // Lengths of 0, 4097 and -1 are all refused, whatever the buffer holds.
    EXPECT_EQ(size(huge, 0), -1);
    EXPECT_EQ(size(huge, 4097), -1);
    EXPECT_EQ(size(huge, -1), -1);
    EXPECT_EQ(QV_TIME_GetFileSize(nullptr, 5), -1);
}

TEST(FileHelpers, ReadAllBytesFromFile)
{
    QvTest::TempDir dir;
    std::string file = dir.Write("zone", "0123456789");
    const auto* path = reinterpret_cast<const uint8_t*>(file.data());
    auto length = static_cast<int64_t>(file.size());
    // The filler shows where writing stopped: after a 10-byte file, buf[10] must still be 0xEE.
    std::vector<uint8_t> buf(64, 0xEE);
    EXPECT_EQ(QV_TIME_ReadAllBytesFromFile(path, length, buf.data(), 64), 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), 10), "0123456789");
    EXPECT_EQ(buf[10], 0xEE);
    // A buffer smaller than the file is not an error: the first 4 bytes are read and 4 is
    // returned.
    EXPECT_EQ(QV_TIME_ReadAllBytesFromFile(path, length, buf.data(), 4), 4);
    EXPECT_EQ(QV_TIME_ReadAllBytesFromFile(path, length, nullptr, 4), -1);
    EXPECT_EQ(QV_TIME_ReadAllBytesFromFile(path, length, buf.data(), 0), -1);
    EXPECT_EQ(QV_TIME_ReadAllBytesFromFile(path, 0, buf.data(), 4), -1);
    EXPECT_EQ(QV_TIME_ReadAllBytesFromFile(path, 4097, buf.data(), 4), -1);
    EXPECT_EQ(QV_TIME_ReadAllBytesFromFile(nullptr, 4, buf.data(), 4), -1);
    std::string missing = file + "-missing";
    EXPECT_EQ(QV_TIME_ReadAllBytesFromFile(reinterpret_cast<const uint8_t*>(missing.data()),
                                           static_cast<int64_t>(missing.size()), buf.data(), 4),
              -1);
}

TEST(FileHelpers, GetRealPath)
{
    QvTest::TempDir dir;
    std::string file = dir.Write("zone", "z");
    std::string link = (dir.path / "link").string();
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    char* real = QV_TIME_GetRealPath(link.c_str());
    ASSERT_NE(real, nullptr);
    // The temporary directory may itself lie behind a symlink, so the expected path starts from
    // its resolved form.
    EXPECT_EQ(std::string(real), dir.Real() + "/zone");
    // The resolved path belongs to the caller.
    free(real);
    EXPECT_EQ(QV_TIME_GetRealPath((dir.path / "missing").c_str()), nullptr);
    EXPECT_EQ(QV_TIME_GetRealPath(nullptr), nullptr);
}

} // namespace
