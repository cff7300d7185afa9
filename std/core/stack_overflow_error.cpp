// StackOverflowError: its constructors, which read the fold word of the raw trace, class name,
// class table and type info.
#include "std/core/stack_overflow_error.h"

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

QV_DEFINE_CLASS(StackOverflowError, Error, QV_MTABLE(StackOverflowError, Error, kStackOverflowErrorTable));

} // namespace Quorvel::Core
