// Error: the root of the fatal throwables.
#include "std/core/print.h"
#include "std/core/throwable.h"

namespace Quorvel::Core {
namespace {

// Turns the raw call stack recorded at construction into one report string, which is written by a
// single eprintln call. Printing reaches getStackTraceMessage through the class method table, so a
// subclass's own version is the one used. Decoding waits until a trace is asked for.
constexpr Error::Methods kErrorTable = Error::TableFor<Error>();
constexpr ToString::Methods kErrorAsToString = {&Error::toStringImpl};

} // namespace

__attribute__((noinline)) void Error::init()
{
    Detail::ConstructThrowable(this, String::empty);
}

__attribute__((noinline)) void Error::init(String message)
{
    Detail::ConstructThrowable(this, message);
}

String Error::getClassNameImpl(Error*)
{
    return QV_STR("Error");
}

String Error::messageImpl(Error* self)
{
    return self->detailMessage;
}

Array<StackTraceElement*> Error::getStackTrace()
{
    // Decodes pcArray again on each call and leaves traceElementArray untouched; only
    // getStackTraceMessageImpl stores the result.
    return getStackTraceImpl(pcArray);
}

Unit Error::printStackTraceImpl(Error* self)
{
    return eprintln(BuildString(QV_STR("An exception has occurred: "), self->getStackTraceMessage()));
}

String Error::getStackTraceMessageImpl(Error* self)
{
    auto* text = New<StringBuilder>();
    text->append(ToString::toString(self));
    text->append(QV_STR("\n"));
    // Must precede the loop, which reads its frames from this field; a later call replaces the
    // stored trace.
    self->traceElementArray = self->getStackTrace();
    for (Int64 k = 0; k < self->traceElementArray.size(); k = add(k, Int64{1})) {
        // Every frame, in one form: an empty class and method leave "(" after "\t at ".
        auto* line = New<StringBuilder>(Int64{147});
        Detail::AppendFrameStart(line, self->traceElementArray[k], QV_STR("."));
        line->append(QV_STR(":"));
        line->append(self->traceElementArray[k]->lineNumber);
        line->append(QV_STR(")\n"));
        text->append(line->toString());
    }
    return text->toString();
}

String Error::toStringImpl(Object* self)
{
    // The ToString slot passes a plain Object*, so the downcast relies on this table serving only
    // Error and its subclasses.
    return Detail::ThrowableText(static_cast<Error*>(self));
}

QV_DEFINE_CLASS(Error, Object, QV_MTABLE(Error, Error, kErrorTable), QV_MTABLE(Error, ToString, kErrorAsToString));

} // namespace Quorvel::Core
