// Error: the root of the fatal throwables.
#include "std/core/throwable.h"

namespace Quorvel::Core {
namespace {

constexpr Error::Methods kErrorTable = Error::TableFor<Error>();
constexpr ToString::Methods kErrorAsToString = {&Error::toStringImpl};

} // namespace

__attribute__((noinline)) void Error::init()
{
    Detail::ConstructThrowable(this, String::empty);
}

__attribute__((noinline)) void Error::init(String message)
{
    Detail::ConstructThrowable(this, message);
}

String Error::getClassNameImpl(Error*)
{
    return QV_STR("Error");
}

String Error::messageImpl(Error* self)
{
    return self->detailMessage;
}

String Error::toStringImpl(Object* self)
{
    return Detail::ThrowableText(static_cast<Error*>(self));
}

QV_DEFINE_CLASS(Error, Object, QV_MTABLE(Error, Error, kErrorTable), QV_MTABLE(Error, ToString, kErrorAsToString));

} // namespace Quorvel::Core
