// The interface text of the built-in package std.core.
#include "prelude.h"

namespace Quorvel {

std::string_view PreludeText()
{
    // The package name in the first line must match PRELUDE_PACKAGE, which the import manager
    // looks up and compares. The text may not contain a closing parenthesis directly followed by a
    // double quote, as that would end the literal.
    static constexpr std::string_view TEXT = R"(public package std.core

public open class Object {
    public init() {}
}

public interface Any {}

public interface ToString {
    func toString(): String
}

public interface Hashable {
    func hashCode(): Int64
}

public interface Equatable<T> {}

public interface Comparable<T> <: Equatable<T> {}

public interface Iterable<T> {}

public interface Resource {
    func isClosed(): Bool
    func close(): Unit
}

public struct String <: ToString & Hashable {
    public func toString(): String { this }
    public func hashCode(): Int64 { 0 }
    public prop size: Int64 {
        get() { 0 }
    }
}

public struct CString {}

public struct Array<T> {
    public prop size: Int64 {
        get() { 0 }
    }
}

public enum Option<T> {
    | Some(T)
    | None
}

public open class Exception <: ToString {
    public init() {}
    public init(message: String) {}
    public open func toString(): String { "" }
}

public open class Error <: ToString {
    public init() {}
    public open func toString(): String { "" }
}
)";
    return TEXT;
}

} // namespace Quorvel
