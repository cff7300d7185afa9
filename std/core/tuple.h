// Tuple values: the fields in order, as the language lays a tuple out.
#pragma once

namespace Quorvel::Core {

template <typename A, typename B>
struct Tuple {
    A first;
    B second;
};

} // namespace Quorvel::Core
