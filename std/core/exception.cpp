// Exception, Error, ArithmeticException, OverflowException: construction and class tables.
#include "std/core/exception.h"

namespace Quorvel::Core {
namespace {

template <typename Throwable>
void Construct(Throwable* self, String message)
{
    self->detailMessage = message;
    self->pcArray = static_cast<RawArray<UInt64>*>(static_cast<Object*>(
        QV_VCC_FillInStackTrace(TypeInfoOf<RawArray<UInt64>*>(), message.myData)));
}

constexpr Exception::Methods kExceptionTable = Exception::TableFor<Exception>();
constexpr Error::Methods kErrorTable = Error::TableFor<Error>();

} // namespace

void Exception::init()
{
    Construct(this, String{});
}

void Exception::init(String message)
{
    Construct(this, message);
}

String Exception::getClassNameImpl(Exception*)
{
    return QV_STR("Exception");
}

String Exception::messageImpl(Exception* self)
{
    return self->detailMessage;
}

void Error::init()
{
    Construct(this, String{});
}

void Error::init(String message)
{
    Construct(this, message);
}

String Error::getClassNameImpl(Error*)
{
    return QV_STR("Error");
}

String Error::messageImpl(Error* self)
{
    return self->detailMessage;
}

QV_DEFINE_CLASS(Exception, Object, QV_MTABLE(Exception, Exception, kExceptionTable));
QV_DEFINE_CLASS(Error, Object, QV_MTABLE(Error, Error, kErrorTable));
QV_DEFINE_EXCEPTION(ArithmeticException, Exception);
QV_DEFINE_EXCEPTION(OverflowException, ArithmeticException);

} // namespace Quorvel::Core

using Quorvel::Core::New;

Quorvel::Core::OverflowException* QvCreateOverflowException(Quorvel::Core::String message)
{
    return New<Quorvel::Core::OverflowException>(message);
}

Quorvel::Core::ArithmeticException* QvCreateArithmeticException(Quorvel::Core::String message)
{
    return New<Quorvel::Core::ArithmeticException>(message);
}
