// The entry points the runtime and the compiled checks call: creators of the checks' exceptions.
#include "std/core/exception.h"

using Quorvel::Core::New;

Quorvel::Core::OverflowException* QvCreateOverflowException(Quorvel::Core::String message)
{
    return New<Quorvel::Core::OverflowException>(message);
}

Quorvel::Core::ArithmeticException* QvCreateArithmeticException(Quorvel::Core::String message)
{
    return New<Quorvel::Core::ArithmeticException>(message);
}
