// The throwable roots Exception and Error, the macro pair that defines the classes below them,
// and the arithmetic exceptions that the checked operations throw. A constructor records the
// raw call stack of its point of construction.
#pragma once

#include "std/core/array.h"
#include "std/core/string_value.h"

namespace Quorvel::Core {

QV_CLASS_FORWARD(Exception, "std.core:Exception");
struct QV_CORE_API Exception : Object {
    String detailMessage;
    RawArray<UInt64>* pcArray;
    Array<Object*> traceElementArray;
    Object* innerCause; // Option<Exception>: null is None
    QV_REFERENCES(Exception, Object, detailMessage, pcArray, traceElementArray, innerCause)

    // Class method table, in slot order.
    struct Methods {
        String (*getClassName)(Exception* self);
        String (*message)(Exception* self);
    };
    // Class C's table: its own implementations or the nearest base's, in slot order.
    template <typename C>
    static constexpr Methods TableFor()
    {
        return {&C::getClassNameImpl, &C::messageImpl};
    }
    using Root = Exception; // the class that declares the class methods
    String getClassName() { return QV_CALL(Exception, getClassName, this); }
    String message() { return QV_CALL(Exception, message, this); }

    void init();
    void init(String message);

    static String getClassNameImpl(Exception* self);
    static String messageImpl(Exception* self);
};
QV_ASSERT_OFFSET(Exception, detailMessage, sizeof(void*))

QV_CLASS_FORWARD(Error, "std.core:Error");
struct QV_CORE_API Error : Object {
    String detailMessage;
    RawArray<UInt64>* pcArray;
    Array<Object*> traceElementArray;
    QV_REFERENCES(Error, Object, detailMessage, pcArray, traceElementArray)

    struct Methods {
        String (*getClassName)(Error* self);
        String (*message)(Error* self);
    };
    template <typename C>
    static constexpr Methods TableFor()
    {
        return {&C::getClassNameImpl, &C::messageImpl};
    }
    using Root = Error;
    String getClassName() { return QV_CALL(Error, getClassName, this); }
    String message() { return QV_CALL(Error, message, this); }

    void init();
    void init(String message);

    static String getClassNameImpl(Error* self);
    static String messageImpl(Error* self);
};

// An exception or error class that adds nothing to its base but its name, "std.core:<Name>".
// QV_DECLARE_EXCEPTION(Name, Base), in a header, declares its type info and the class (the
// base's layout, its own class name); QV_DEFINE_EXCEPTION(Name, Base), in a source file,
// defines the class name, the class table (its getClassName, the rest as its base has them)
// and the type info.
#define QV_DECLARE_EXCEPTION(Cls_, Base)                                                              \
    QV_CLASS_FORWARD(Cls_, "std.core:" #Cls_);                                                         \
    struct QV_CORE_API Cls_ : Base {                                                                   \
        static ::Quorvel::Core::String getClassNameImpl(Base::Root* self);                             \
    }

#define QV_DEFINE_EXCEPTION(Cls_, Base)                                                               \
    ::Quorvel::Core::String Cls_::getClassNameImpl(Base::Root*)                                        \
    {                                                                                                  \
        return QV_STR(#Cls_);                                                                          \
    }                                                                                                  \
    static constexpr Base::Root::Methods Cls_##_qvClassTable = Base::Root::TableFor<Cls_>();           \
    QV_DEFINE_CLASS(Cls_, Base, QV_MTABLE(Cls_, Base::Root, Cls_##_qvClassTable))

QV_DECLARE_EXCEPTION(ArithmeticException, Exception);
QV_DECLARE_EXCEPTION(OverflowException, ArithmeticException);

// A new exception of class E (constructed with the arguments, a message or none), thrown.
template <typename E, typename... Args>
[[noreturn]] void ThrowNew(Args... args)
{
    Throw(New<E>(args...));
}

} // namespace Quorvel::Core

// The creators that compiled checks call in every package (the caller throws the result).
extern "C" QV_DLL_EXPORT Quorvel::Core::OverflowException* QvCreateOverflowException(Quorvel::Core::String message)
    QV_LINK_NAME("rt$CreateOverflowException_msg");
extern "C" QV_DLL_EXPORT Quorvel::Core::ArithmeticException* QvCreateArithmeticException(Quorvel::Core::String message)
    QV_LINK_NAME("rt$CreateArithmeticException_msg");
