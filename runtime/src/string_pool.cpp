// Reading the string pool and its dictionary.
#include "runtime/src/string_pool.h"

#include <cstring>

#include "runtime/src/method_info.h"
#include "runtime/src/package_image.h"

namespace VorneRuntime {

namespace {

// Expands names stored as token numbers. Parse checks the dictionary bytes and records one view
// per token; Expand then decodes numbers from a name and appends the matching tokens;
// ExpandPoolName joins the two for an image, parsing the dictionary anew on each call. The tokens
// are views, so the dictionary bytes must outlive the StringPoolDict.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v; // the image is little-endian, as are all targets
}

} // namespace

bool StringPoolDict::Parse(const uint8_t* data, size_t size, StringPoolDict& out)
{
    out.tokens.clear();
    if (data == nullptr || size < kStringPoolDictHeaderSize || data[0] != kStringPoolDictVersion ||
        ReadU32(data + 5) != kStringPoolDictThirdWord) {
        return false;
    }
    const uint32_t count = ReadU32(data + 1);
    // Each token takes at least its ',': a count beyond the bytes left is malformed.
    if (count > size - kStringPoolDictHeaderSize) {
        return false;
    }
    out.tokens.reserve(count);
    size_t pos = kStringPoolDictHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        const void* comma = std::memchr(data + pos, ',', size - pos);
        if (comma == nullptr) {
            out.tokens.clear();
            return false;
        }
        const size_t end = static_cast<size_t>(static_cast<const uint8_t*>(comma) - data);
        out.tokens.emplace_back(reinterpret_cast<const char*>(data + pos), end - pos);
        pos = end + 1;
    }
    // After the last comma pos must be on the closing 0: for "ab,c," and a 0, count 2 ends there,
    // while count 1 stops at 'c' and is refused.
    if (pos >= size || data[pos] != 0) {
        out.tokens.clear();
        return false;
    }
    return true;
}

bool StringPoolDict::FromImage(const PackageImage& image, StringPoolDict& out)
{
    const SectionRange& r = image.Section(MetadataSection::StringPoolDict);
    // An absent section stops before Parse, so out then keeps the tokens it had.
    return !r.IsAbsent() && Parse(reinterpret_cast<const uint8_t*>(r.start), r.size, out);
}

bool StringPoolDict::Expand(const uint8_t* name, size_t limit, CString& out) const
{
    out = CString();
    if (name == nullptr) {
        return false;
    }
    size_t pos = 0;
    while (true) {
        // One ULEB128 token number; 0 ends the name.
        uint64_t number = 0;
        unsigned shift = 0;
        while (true) {
            // Shifts 0, 7, 14, 21 and 28 allow five bytes per number; a sixth is refused.
            if (pos >= limit || shift > 28) {
                out = CString();
                return false;
            }
            const uint8_t b = name[pos++];
            // The low seven bits come first: bytes 0x85 0x01 give 5 + (1 << 7) = 133.
            number |= static_cast<uint64_t>(b & 0x7Fu) << shift;
            shift += 7;
            if ((b & 0x80u) == 0) {
                break;
            }
        }
        if (number == 0) {
            return true;
        }
        if (number > tokens.size()) {
            out = CString();
            return false;
        }
        // number is at least 1 here, which keeps number - 1 from wrapping.
        const std::string_view t = tokens[number - 1];
        out.Append(t.data(), t.size());
    }
}

bool ExpandPoolName(const PackageImage& image, const uint8_t* name, CString& out)
{
    const SectionRange& pool = image.Section(MetadataSection::StringPool);
    StringPoolDict dict;
    if (!pool.Contains(reinterpret_cast<uintptr_t>(name)) || !StringPoolDict::FromImage(image, dict)) {
        out = CString();
        return false;
    }
    // name has been found inside the pool, so the subtraction cannot wrap and Expand stops at the
    // section's end.
    const size_t limit = pool.start + pool.size - reinterpret_cast<uintptr_t>(name);
    return dict.Expand(name, limit, out);
}

} // namespace VorneRuntime
