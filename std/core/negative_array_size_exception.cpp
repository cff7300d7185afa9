// NegativeArraySizeException: its class name and class table.
#include "std/core/negative_array_size_exception.h"

namespace Quorvel::Core {
namespace {
constexpr Exception::Methods kClassTable = {&NegativeArraySizeException::getClassNameImpl, &Exception::messageImpl};
} // namespace

String NegativeArraySizeException::getClassNameImpl(Exception*)
{
    return QV_STR("NegativeArraySizeException");
}

QV_DEFINE_CLASS(NegativeArraySizeException, Exception, QV_MTABLE(NegativeArraySizeException, Exception, kClassTable));

} // namespace Quorvel::Core
