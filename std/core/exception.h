// The throwable roots Exception and Error, the macro pair that defines the classes below them,
// and the arithmetic exceptions that the checked operations throw. A constructor records the
// raw call stack of its point of construction; the constructors are out of line, so that each
// keeps a frame of its own in that record.
#pragma once

#include "std/core/array.h"
#include "std/core/option.h"
#include "std/core/stack_trace_element.h"
#include "std/core/string_value.h"
#include "std/core/to_string.h"

namespace Quorvel::Core {

QV_CLASS_FORWARD(Exception, "std.core:Exception");
struct QV_CORE_API Exception : Object {
    String detailMessage;
    RawArray<UInt64>* pcArray;
    Array<StackTraceElement*> traceElementArray; // never filled: getStackTrace decodes afresh
    Object* innerCause;                          // Option<Exception>, its layout: an Exception or null for None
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
    String toString() { return ToString::toString(this); }
    // The decoded trace of the construction point, innermost frame first.
    Array<StackTraceElement*> getStackTrace();
    // "An exception has occurred:", this exception's text and frames, then its causes.
    Unit printStackTrace();
    // One exception under a title, without the frames it shares at the outer end with the
    // enclosing trace (counted in a " more" line), then its causes, each printed once.
    Unit printStackTrace(String title, Array<StackTraceElement*> enclosingTrace);

    void init();
    void init(String message);

    static String getClassNameImpl(Exception* self);
    static String messageImpl(Exception* self);
    static String toStringImpl(Object* self);
};
QV_ASSERT_OFFSET(Exception, detailMessage, sizeof(void*))

QV_CLASS_FORWARD(Error, "std.core:Error");
struct QV_CORE_API Error : Object {
    String detailMessage;
    RawArray<UInt64>* pcArray;
    Array<StackTraceElement*> traceElementArray; // the trace decoded by the last print
    QV_REFERENCES(Error, Object, detailMessage, pcArray, traceElementArray)

    struct Methods {
        String (*getClassName)(Error* self);
        String (*message)(Error* self);
        Unit (*printStackTrace)(Error* self);
        String (*getStackTraceMessage)(Error* self);
    };
    template <typename C>
    static constexpr Methods TableFor()
    {
        return {&C::getClassNameImpl, &C::messageImpl, &C::printStackTraceImpl, &C::getStackTraceMessageImpl};
    }
    using Root = Error;
    String getClassName() { return QV_CALL(Error, getClassName, this); }
    String message() { return QV_CALL(Error, message, this); }
    String toString() { return ToString::toString(this); }
    Array<StackTraceElement*> getStackTrace();
    // "An exception has occurred: " and the trace message, in one line's write.
    Unit printStackTrace() { return QV_CALL(Error, printStackTrace, this); }
    // The text and one line per frame, each ending in a line feed; stores the decoded trace.
    String getStackTraceMessage() { return QV_CALL(Error, getStackTraceMessage, this); }

    void init();
    void init(String message);

    static String getClassNameImpl(Error* self);
    static String messageImpl(Error* self);
    static Unit printStackTraceImpl(Error* self);
    static String getStackTraceMessageImpl(Error* self);
    static String toStringImpl(Object* self);
};
QV_ASSERT_OFFSET(Error, detailMessage, sizeof(void*))

// An exception or error class that adds nothing to its base but its name, "std.core:<Name>".
// QV_DECLARE_EXCEPTION(Name, Base), in a header, declares its type info and the class (the
// base's layout, its own class name, the two constructors); QV_DEFINE_EXCEPTION(Name, Base), in
// a source file, defines the class name, the constructors (each calls the base's same one), the
// class table (its getClassName, the rest as its base has them) and the type info.
#define QV_DECLARE_EXCEPTION(Cls_, Base)                                   \
    QV_CLASS_FORWARD(Cls_, "std.core:" #Cls_);                             \
    struct QV_CORE_API Cls_ : Base {                                       \
        void init();                                                       \
        void init(::Quorvel::Core::String message);                        \
        static ::Quorvel::Core::String getClassNameImpl(Base::Root* self); \
    }

// The empty statement after a base constructor's call keeps the call from becoming a jump, so the
// subclass constructor's frame stays on the stack that the base records.
#define QV_DEFINE_EXCEPTION(Cls_, Base)                                                      \
    __attribute__((noinline)) void Cls_::init()                                              \
    {                                                                                        \
        Base::init();                                                                        \
        asm volatile("" ::: "memory");                                                       \
    }                                                                                        \
    __attribute__((noinline)) void Cls_::init(::Quorvel::Core::String message)               \
    {                                                                                        \
        Base::init(message);                                                                 \
        asm volatile("" ::: "memory");                                                       \
    }                                                                                        \
    ::Quorvel::Core::String Cls_::getClassNameImpl(Base::Root*)                              \
    {                                                                                        \
        return QV_STR(#Cls_);                                                                \
    }                                                                                        \
    static constexpr Base::Root::Methods Cls_##_qvClassTable = Base::Root::TableFor<Cls_>(); \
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
