// The string pool of a package image: names stored as ULEB128 token numbers (ended by 0) into
// the dictionary of .qvmetadata.stringpooldict (u8 1, u32 token count, u32 8, then the tokens,
// each ended by ',', and a final 0). Reading is bounded by the section ranges and refuses
// malformed bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/runtime/cstring.h"

namespace VorneRuntime {

class PackageImage;

class StringPoolDict {
public:
    // Parses the dictionary in [data, data + size); false when it is malformed.
    static bool Parse(const uint8_t* data, size_t size, StringPoolDict& out);
    // The dictionary of an image's .qvmetadata.stringpooldict; false when absent or malformed.
    static bool FromImage(const PackageImage& image, StringPoolDict& out);

    size_t TokenCount() const { return tokens.size(); }
    // Token n, numbered from 1.
    std::string_view Token(size_t n) const { return tokens[n - 1]; }

    // Expands the name at `name`, reading at most `limit` bytes; false when a token number is
    // 0-less (unterminated), out of range or too long.
    bool Expand(const uint8_t* name, size_t limit, CString& out) const;

private:
    std::vector<std::string_view> tokens; // views into the image
};

// Expands a name of the image's string pool (a MethodInfo's name, directory or file name);
// false when the name lies outside .qvmetadata.stringpool or the bytes are malformed.
bool ExpandPoolName(const PackageImage& image, const uint8_t* name, CString& out);

} // namespace VorneRuntime
