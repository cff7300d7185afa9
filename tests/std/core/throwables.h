// Every throwable class of std.core, as one type list for the tests that go through them all.
#pragma once

#include <tuple>

#include "std/core/illegal_argument_exception.h"
#include "std/core/illegal_format_exception.h"
#include "std/core/illegal_memory_exception.h"
#include "std/core/illegal_state_exception.h"
#include "std/core/incompatible_package_exception.h"
#include "std/core/index_out_of_bounds_exception.h"
#include "std/core/negative_array_size_exception.h"
#include "std/core/none_value_exception.h"
#include "std/core/out_of_memory_error.h"
#include "std/core/spawn_exception.h"
#include "std/core/stack_overflow_error.h"
#include "std/core/timeout_exception.h"
#include "std/core/unsupported_exception.h"

namespace StdCoreTests {

using namespace Quorvel::Core;

using AllThrowables =
    std::tuple<Exception, Error, ArithmeticException, OverflowException, IllegalArgumentException,
               IllegalFormatException, IllegalStateException, IllegalMemoryException, IndexOutOfBoundsException,
               NegativeArraySizeException, NoneValueException, SpawnException, TimeoutException, UnsupportedException,
               IncompatiblePackageException, OutOfMemoryError, StackOverflowError>;

} // namespace StdCoreTests
