// NoneValueException: its class name and class table.
#include "std/core/none_value_exception.h"

namespace Quorvel::Core {
namespace {
constexpr Exception::Methods kClassTable = {&NoneValueException::getClassNameImpl, &Exception::messageImpl};
} // namespace

String NoneValueException::getClassNameImpl(Exception*)
{
    return QV_STR("NoneValueException");
}

QV_DEFINE_CLASS(NoneValueException, Exception, QV_MTABLE(NoneValueException, Exception, kClassTable));

} // namespace Quorvel::Core
