// The throwable roots Exception and Error and the arithmetic exceptions that the checked
// operations throw. A constructor records the raw call stack of its point of construction.
#pragma once

#include "std/core/array_value.h"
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
    String getClassName() { return QV_CALL(Error, getClassName, this); }
    String message() { return QV_CALL(Error, message, this); }

    void init();
    void init(String message);

    static String getClassNameImpl(Error* self);
    static String messageImpl(Error* self);
};

QV_CLASS_FORWARD(ArithmeticException, "std.core:ArithmeticException");
struct QV_CORE_API ArithmeticException : Exception {
    static String getClassNameImpl(Exception* self);
};

QV_CLASS_FORWARD(OverflowException, "std.core:OverflowException");
struct QV_CORE_API OverflowException : ArithmeticException {
    static String getClassNameImpl(Exception* self);
};

} // namespace Quorvel::Core

// The creators that compiled checks call in every package (the caller throws the result).
extern "C" QV_DLL_EXPORT Quorvel::Core::OverflowException* QvCreateOverflowException(Quorvel::Core::String message)
    QV_LINK_NAME("rt$CreateOverflowException_msg");
extern "C" QV_DLL_EXPORT Quorvel::Core::ArithmeticException* QvCreateArithmeticException(Quorvel::Core::String message)
    QV_LINK_NAME("rt$CreateArithmeticException_msg");
