// QV_CORE_FromCharToUtf8 over std.core's UTF-8 encoder.
#include "std/core/string_natives.h"
#include "std/core/utf8_encoder.h"

// Range-checks the code point first, so the encoder sees only values up to kMaxCodePoint.
int64_t QV_CORE_FromCharToUtf8(uint32_t codePoint, uint8_t* out)
{
    return codePoint > Quorvel::Core::kMaxCodePoint ? -1 : Quorvel::Core::EncodeUtf8(codePoint, out);
}
