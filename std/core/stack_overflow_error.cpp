// StackOverflowError: its constructors, which read the fold word of the raw trace, class name,
// class table and type info.
#include "std/core/stack_overflow_error.h"

#include "std/core/print.h"
#include "std/core/throwable.h"

namespace Quorvel::Core {
namespace {

constexpr Error::Methods kStackOverflowErrorTable = Error::TableFor<StackOverflowError>();

// The folded states' names, then the fold word of a raw trace of 3n + 1 words.
[[gnu::always_inline]] inline void SetFoldStates(StackOverflowError* self)
{
    self->NotFolded = 0;
    self->TopFolded = 1;
    self->BottomFolded = 2;
    self->FoldedFlag = self->NotFolded;
}

[[gnu::always_inline]] inline void ReadFoldWord(StackOverflowError* self)
{
    const Int64 length = self->pcArray->length;
    if (length % 3 == 1) {
        self->FoldedFlag = self->pcArray->Elements()[length - 1];
    }
}

} // namespace

__attribute__((noinline)) void StackOverflowError::init()
{
    SetFoldStates(this);
    Error::init();
    ReadFoldWord(this);
}

__attribute__((noinline)) void StackOverflowError::init(String message)
{
    SetFoldStates(this);
    Error::init(message);
    ReadFoldWord(this);
}

String StackOverflowError::getClassNameImpl(Error*)
{
    return QV_STR("StackOverflowError");
}

Unit StackOverflowError::printStackTraceImpl(Error* error)
{
    auto* self = static_cast<StackOverflowError*>(error);
    const String folded = QV_STR("\t ... Some frames are not displayed ...");
    eprintln(QV_STR("An exception has occurred:"));
    eprintln(Error::toStringImpl(self));
    self->traceElementArray = self->getStackTrace();
    if (self->FoldedFlag == self->TopFolded) {
        eprintln(folded);
    }
    Array<StackTraceElement*> trace = self->traceElementArray;
    // An empty trace (every frame without a position) prints no frame line.
    if (!trace.isEmpty()) {
        auto* line = New<StringBuilder>(Int64{135});
        Detail::AppendFrameStart(line, trace[0], QV_STR("."));
        line->append(QV_STR(")"));
        eprintln(line->toString());
    }
    for (Int64 k = 1; k < trace.size(); k = add(k, Int64{1})) {
        auto* line = New<StringBuilder>(Int64{146});
        Detail::AppendFrameStart(line, trace[k], QV_STR("."));
        line->append(QV_STR(":"));
        line->append(trace[k]->lineNumber);
        line->append(QV_STR(")"));
        eprintln(line->toString());
    }
    if (self->FoldedFlag == self->BottomFolded) {
        eprintln(folded);
    }
    return {};
}

QV_DEFINE_CLASS(StackOverflowError, Error, QV_MTABLE(StackOverflowError, Error, kStackOverflowErrorTable));

} // namespace Quorvel::Core
