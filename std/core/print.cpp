// Printing to the standard streams through the print natives.
#include "std/core/print.h"

#include "std/core/natives.h"
#include "std/core/out_of_memory_error.h"

namespace Quorvel::Core {

Unit eprintln(String text)
{
    CPointerHandle<UInt8> bytes = acquireArrayRawData(text.rawData());
    const int64_t written = QV_CORE_ErrorPrintUTF8(bytes.pointer, text.size(), true, true);
    releaseArrayRawData(bytes);
    if (written == -1) {
        ThrowNew<OutOfMemoryError>();
    }
    return {};
}

} // namespace Quorvel::Core
