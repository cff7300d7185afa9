// Exception: the root of the recoverable throwables.
#include "std/core/print.h"
#include "std/core/throwable.h"

namespace Quorvel::Core {
namespace {

constexpr Exception::Methods kExceptionTable = Exception::TableFor<Exception>();
constexpr ToString::Methods kExceptionAsToString = {&Exception::toStringImpl};

// One exception under its title; its trace, for the cause's comparison.
Array<StackTraceElement*> PrintOne(Exception* self, String title, Array<StackTraceElement*> enclosing)
{
    auto* header = New<StringBuilder>(Int64{64});
    header->append(title);
    header->append(ToString::toString(self));
    eprintln(header->toString());

    Array<StackTraceElement*> trace = self->getStackTrace();
    // The outermost frames shared with the enclosing trace are counted, not printed.
    Int64 i = sub(trace.size(), Int64{1});
    Int64 j = sub(enclosing.size(), Int64{1});
    while (i >= 0 && j >= 0 && trace[i]->equals(enclosing[j])) {
        i = sub(i, Int64{1});
        j = sub(j, Int64{1});
    }
    const Int64 shared = sub(sub(trace.size(), Int64{1}), i);

    for (Int64 k = 0; k <= i; k = add(k, Int64{1})) {
        StackTraceElement* frame = trace[k];
        if (frame->methodName.View().find("Exception::init") != std::string_view::npos) {
            continue; // a constructor of the exception classes
        }
        if (frame->declaringClass.isEmpty() && frame->methodName.isEmpty()) {
            auto* line = New<StringBuilder>(Int64{48});
            line->append(QV_STR("\t at "));
            line->append(frame->fileName);
            line->append(QV_STR(":"));
            line->append(frame->lineNumber);
            eprintln(line->toString());
            continue;
        }
        auto* line = New<StringBuilder>(Int64{146});
        Detail::AppendFrameStart(line, frame, QV_STR("::"));
        line->append(QV_STR(":"));
        line->append(frame->lineNumber);
        line->append(QV_STR(")"));
        eprintln(line->toString());
    }
    if (shared > 0) {
        auto* line = New<StringBuilder>(Int64{21});
        line->append(QV_STR("\t ... "));
        line->append(shared);
        line->append(QV_STR(" more"));
        eprintln(line->toString());
    }
    return trace;
}

// Whether candidate is one of the chain from first to last, printed already.
bool InChain(Exception* first, Exception* last, Exception* candidate)
{
    for (Exception* e = first;; e = static_cast<Exception*>(e->innerCause)) {
        if (e == candidate) {
            return true;
        }
        if (e == last) {
            return false;
        }
    }
}

} // namespace

__attribute__((noinline)) void Exception::init()
{
    Detail::ConstructThrowable(this, String::empty);
}

__attribute__((noinline)) void Exception::init(String message)
{
    Detail::ConstructThrowable(this, message);
}

Array<StackTraceElement*> Exception::getStackTrace()
{
    return getStackTraceImpl(pcArray);
}

Unit Exception::printStackTrace()
{
    return printStackTrace(QV_STR("An exception has occurred:\n"), Array<StackTraceElement*>::make());
}

Unit Exception::printStackTrace(String title, Array<StackTraceElement*> enclosingTrace)
{
    // Each cause is printed under "Caused by: " against the trace of the one it caused; a cause
    // printed already (a cycle) ends the chain.
    Exception* current = this;
    for (;;) {
        Array<StackTraceElement*> trace = PrintOne(current, title, enclosingTrace);
        auto* cause = static_cast<Exception*>(current->innerCause);
        if (cause == nullptr || InChain(this, current, cause)) {
            return {};
        }
        title = QV_STR("Caused by: ");
        enclosingTrace = trace;
        current = cause;
    }
}

String Exception::getClassNameImpl(Exception*)
{
    return QV_STR("Exception");
}

String Exception::messageImpl(Exception* self)
{
    return self->detailMessage;
}

String Exception::toStringImpl(Object* self)
{
    return Detail::ThrowableText(static_cast<Exception*>(self));
}

QV_DEFINE_CLASS(Exception, Object, QV_MTABLE(Exception, Exception, kExceptionTable),
                QV_MTABLE(Exception, ToString, kExceptionAsToString));

} // namespace Quorvel::Core
