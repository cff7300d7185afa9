// The globals of string_common and their file initialiser.
#include "std/core/string_common.h"

namespace Quorvel::Core {

Array<UInt8> EMPTY_UINT8_ARRAY;
RawArray<UInt8>* EMPTY_UINT8_RAW_ARRAY;
Array<Int64> EMPTY_INT64_ARRAY;
Array<String> EMPTY_STRING_ARRAY;

} // namespace Quorvel::Core

QV_DEFINE_FILE_INITIALISER(string_common)
{
    using namespace Quorvel::Core;
    EMPTY_UINT8_ARRAY = Array<UInt8>::make();
    EMPTY_UINT8_RAW_ARRAY = NewRawArray<UInt8>(0);
    EMPTY_INT64_ARRAY = Array<Int64>::make();
    EMPTY_STRING_ARRAY = Array<String>::make();
}
