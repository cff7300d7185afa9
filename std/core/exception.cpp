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

constexpr Exception::Methods kExceptionTable = {&Exception::getClassNameImpl, &Exception::messageImpl};
constexpr Error::Methods kErrorTable = {&Error::getClassNameImpl, &Error::messageImpl};
constexpr Exception::Methods kArithmeticTable = {&ArithmeticException::getClassNameImpl, &Exception::messageImpl};
constexpr Exception::Methods kOverflowTable = {&OverflowException::getClassNameImpl, &Exception::messageImpl};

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

String ArithmeticException::getClassNameImpl(Exception*)
{
    return QV_STR("ArithmeticException");
}

String OverflowException::getClassNameImpl(Exception*)
{
    return QV_STR("OverflowException");
}

QV_DEFINE_CLASS(Exception, Object, QV_MTABLE(Exception, Exception, kExceptionTable));
QV_DEFINE_CLASS(Error, Object, QV_MTABLE(Error, Error, kErrorTable));
QV_DEFINE_CLASS(ArithmeticException, Exception, QV_MTABLE(ArithmeticException, Exception, kArithmeticTable));
QV_DEFINE_CLASS(OverflowException, ArithmeticException, QV_MTABLE(OverflowException, Exception, kOverflowTable));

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
