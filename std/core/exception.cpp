// Exception: the root of the recoverable throwables.
#include "std/core/throwable.h"

namespace Quorvel::Core {
namespace {

constexpr Exception::Methods kExceptionTable = Exception::TableFor<Exception>();
constexpr ToString::Methods kExceptionAsToString = {&Exception::toStringImpl};

} // namespace

__attribute__((noinline)) void Exception::init()
{
    Detail::ConstructThrowable(this, String::empty);
}

__attribute__((noinline)) void Exception::init(String message)
{
    Detail::ConstructThrowable(this, message);
}

String Exception::getClassNameImpl(Exception*)
{
    return QV_STR("Exception");
}

String Exception::messageImpl(Exception* self)
{
    return self->detailMessage;
}

String Exception::toStringImpl(Object* self)
{
    return Detail::ThrowableText(static_cast<Exception*>(self));
}

QV_DEFINE_CLASS(Exception, Object, QV_MTABLE(Exception, Exception, kExceptionTable),
                QV_MTABLE(Exception, ToString, kExceptionAsToString));

} // namespace Quorvel::Core
