// IllegalArgumentException: its class name and class table.
#include "std/core/illegal_argument_exception.h"

namespace Quorvel::Core {
namespace {
constexpr Exception::Methods kClassTable = {&IllegalArgumentException::getClassNameImpl, &Exception::messageImpl};
} // namespace

String IllegalArgumentException::getClassNameImpl(Exception*)
{
    return QV_STR("IllegalArgumentException");
}

QV_DEFINE_CLASS(IllegalArgumentException, Exception, QV_MTABLE(IllegalArgumentException, Exception, kClassTable));

} // namespace Quorvel::Core
