// The string kernels without a vector unit (32-bit ARM; every target can run them).
#include "std/core/string_kernels.h"

namespace Quorvel::Core::StringNatives {
namespace {

struct ScalarLanes {
    static constexpr int64_t kWidth = 0;
};

} // namespace

const KernelTable kScalarKernels = Kernels<ScalarLanes>::Table("scalar");

} // namespace Quorvel::Core::StringNatives
