// Tuple values: the fields in order, as the language lays a tuple out.
#pragma once

#include "std/core/object.h"

namespace Quorvel::Core {

template <typename A, typename B>
struct Tuple {
    A first;
    B second;

    QV_VALUE_REFERENCES(Tuple, first, second)
};

} // namespace Quorvel::Core
