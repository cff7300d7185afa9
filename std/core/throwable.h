// What the two throwable roots, Exception and Error, do alike: construction and their text.
// Included by their source files only.
#pragma once

#include "std/core/exception.h"
#include "std/core/string_builder.h"

namespace Quorvel::Core::Detail {

// The constructor's steps: the message (shared), an empty element array, then the raw trace of
// the calling stack, handed a copy of the message's bytes. Inlined into the root's constructor,
// so the recorded stack starts at that constructor's frame.
template <typename Throwable>
[[gnu::always_inline]] inline void ConstructThrowable(Throwable* self, String message)
{
    self->detailMessage = message;
    self->traceElementArray = Array<StackTraceElement*>::make();
    void* bytes = message.rawData().clone().rawptr;
    self->pcArray = static_cast<RawArray<UInt64>*>(
        static_cast<Object*>(QV_VCC_FillInStackTrace(TypeInfoOf<RawArray<UInt64>*>(), bytes)));
}

// The class name, or the class name, ": " and the message; both through the class table.
template <typename Throwable>
String ThrowableText(Throwable* self)
{
    String name = self->getClassName();
    String message = self->message();
    if (message.isEmpty()) {
        return name;
    }
    auto* text = New<StringBuilder>(Int64{66});
    text->append(name);
    text->append(QV_STR(": "));
    text->append(message);
    return text->toString();
}

// "\t at " + class + (separator unless the class is empty) + method + "(" + file: the start of a
// printed frame line.
inline void AppendFrameStart(StringBuilder* line, StackTraceElement* frame, String separator)
{
    line->append(QV_STR("\t at "));
    line->append(frame->declaringClass);
    if (!frame->declaringClass.isEmpty()) {
        line->append(separator);
    }
    line->append(frame->methodName);
    line->append(QV_STR("("));
    line->append(frame->fileName);
}

} // namespace Quorvel::Core::Detail
