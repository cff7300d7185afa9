// Packing zones and finding them again with the time natives' lookup; ids the packer refuses.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "std/native/tz_index.h"
#include "tools/tzpack/tz_pack.h"

namespace {

using Quorvel::TzPack::PackZones;
using Quorvel::TzPack::ZoneBlob;

// The lookup's read callback over a vector in memory. A range that does not lie wholly inside the
// bytes fails without copying anything.
bool ReadAtMemory(void* context, uint64_t offset, void* into, size_t size)
{
    const auto* bytes = static_cast<const std::vector<uint8_t>*>(context);
    // Written without offset + size, which could wrap around. The first test also keeps the
    // subtraction from going below zero.
    if (offset > bytes->size() || size > bytes->size() - offset) {
        return false;
    }
    std::memcpy(into, bytes->data() + offset, size);
    return true;
}

std::string Lookup(const std::vector<uint8_t>& packed, const std::string& id)
{
    // The const is cast away only to fit the void* context; ReadAtMemory turns it back into a
    // const vector and does not write to it.
    Quorvel::Native::TzSource source{ReadAtMemory, const_cast<std::vector<uint8_t>*>(&packed), packed.size()};
    int64_t size = -1;
    uint8_t* data = Quorvel::Native::ReadTzData(source, id.c_str(), &size);
    // Null means not found. A zone with no data must come back as a non-null pointer with size 0,
    // which is how "UTC" gives "" and not "(none)".
    if (data == nullptr) {
        return "(none)";
    }
    std::string text(reinterpret_cast<char*>(data), static_cast<size_t>(size));
    // The returned buffer belongs to the caller and is released with free, not delete.
    free(data);
    return text;
}

std::vector<uint8_t> Blob(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(TzPack, PackedZonesAreFoundAgain)
{
    // Forty bytes is the longest id accepted; RefusedInput tries 41. The zones are also passed out
    // of order.
    const std::string forty(40, 'x');
    std::vector<ZoneBlob> zones = {
        {"Europe/Berlin", Blob("berlin")}, {"UTC", Blob("")}, {"A", Blob("a")}, {forty, Blob("forty")}};
    std::vector<uint8_t> packed;
    std::string error;
    ASSERT_TRUE(PackZones("2025b", zones, &packed, &error)) << error;
    EXPECT_EQ(std::string(packed.begin(), packed.begin() + 9), std::string("QVTZ2025b"));
    // 24 bytes of header, 48 per entry, then the data of the four zones without gaps: 24 + 192 +
    // 12 = 228.
    EXPECT_EQ(packed.size(), 24u + 4 * 48 + 6 + 0 + 1 + 5);
    EXPECT_EQ(Lookup(packed, "Europe/Berlin"), "berlin");
    EXPECT_EQ(Lookup(packed, "UTC"), "");
    EXPECT_EQ(Lookup(packed, "A"), "a");
    EXPECT_EQ(Lookup(packed, forty), "forty"); // the last entry, ending at dataOffset
    EXPECT_EQ(Lookup(packed, "Europe/Paris"), "(none)");
    // Agrees with a packed id in all of its 40 bytes, so a lookup that compared only that many
    // would wrongly find it.
    EXPECT_EQ(Lookup(packed, forty + "x"), "(none)");
}

TEST(TzPack, RefusedInput)
{
    // The explicit length 3 keeps the zero byte in the string, since a plain literal would end at
    // "a". Lookup passes ids as C strings, so such an id could not be asked for anyway. The
    // release of 13 bytes is one row's only fault.
    struct Row {
        const char* what;
        std::string release;
        std::vector<ZoneBlob> zones;
    } rows[] = {
        {"empty id", "", {{"", Blob("a")}}},
        {"41-byte id", "", {{std::string(41, 'x'), Blob("a")}}},
        {"zero byte in id", "", {{std::string("a\0b", 3), Blob("a")}}},
        {"id twice", "", {{"UTC", Blob("a")}, {"UTC", Blob("b")}}},
        {"long release", "1234567890123", {{"UTC", Blob("a")}}},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> packed;
        std::string error;
        EXPECT_FALSE(PackZones(row.release, row.zones, &packed, &error)) << row.what;
        EXPECT_FALSE(error.empty()) << row.what;
    }
}

} // namespace
