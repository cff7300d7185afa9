// IndexOutOfBoundsException: its class name and class table.
#include "std/core/index_out_of_bounds_exception.h"

namespace Quorvel::Core {
namespace {
constexpr Exception::Methods kClassTable = {&IndexOutOfBoundsException::getClassNameImpl, &Exception::messageImpl};
} // namespace

String IndexOutOfBoundsException::getClassNameImpl(Exception*)
{
    return QV_STR("IndexOutOfBoundsException");
}

QV_DEFINE_CLASS(IndexOutOfBoundsException, Exception, QV_MTABLE(IndexOutOfBoundsException, Exception, kClassTable));

} // namespace Quorvel::Core
