// StackTraceElement, the typed view of the runtime's frame record, and trace decoding.
#include "std/core/stack_trace_element.h"

#include <bit>
#include <cstddef>

#include "std/core/checked.h"
#include "std/core/index_out_of_bounds_exception.h"
#include "std/core/string_builder.h"
#include "std/core/string_common.h"

namespace Quorvel::Core {

// Turns raw traces, three words per frame, into StackTraceElement objects. Decode bounds-checks a
// frame's words and has the runtime decode them, IsDropped filters the result, and ElementOf
// builds the object. getStackTraceImpl calls Decode directly, whereas decodeRawStackTrace goes
// through decodeStackTraceWrapper and so needs the file initialiser to have run. These asserts
// keep the two StackTraceData structs alike in layout, because Decode copies one to the other bit
// by bit.
static_assert(sizeof(StackTraceData) == sizeof(::StackTraceData));
static_assert(offsetof(StackTraceData, className) == offsetof(::StackTraceData, className));
static_assert(offsetof(StackTraceData, methodName) == offsetof(::StackTraceData, methodName));
static_assert(offsetof(StackTraceData, fileName) == offsetof(::StackTraceData, fileName));
static_assert(offsetof(StackTraceData, lineNumber) == offsetof(::StackTraceData, lineNumber));

Closure<StackTraceData(RawArray<UInt64>*, Int64)> decodeStackTraceWrapper;

namespace {

constexpr ToString::Methods kStackTraceElementAsToString = {&StackTraceElement::toStringImpl};

UInt64 WordAt(RawArray<UInt64>* raw, Int64 index)
{
    if (index < 0 || index >= raw->length) {
        ThrowNew<IndexOutOfBoundsException>();
    }
    return raw->Elements()[index];
}

StackTraceData Decode(RawArray<UInt64>* raw, Int64 frame)
{
    // Frame 2 reads words 6, 7 and 8.
    const Int64 first = mul(frame, Int64{3});
    const UInt64 word0 = WordAt(raw, first);
    const UInt64 word1 = WordAt(raw, add(first, Int64{1}));
    const UInt64 word2 = WordAt(raw, add(first, Int64{2}));
    return std::bit_cast<StackTraceData>(QV_VCC_DecodeStackTrace(word0, word1, word2, TypeInfoOf<RawArray<UInt8>*>()));
}

StackTraceData DecodeThroughClosure(Object*, RawArray<UInt64>* raw, Int64 frame)
{
    return Decode(raw, frame);
}

bool IsDropped(const StackTraceData& data)
{
    return data.lineNumber == -1 || (data.lineNumber == 0 && data.fileName->length == 0);
}

StackTraceElement* ElementOf(const StackTraceData& data)
{
    return New<StackTraceElement>(String::make(data.className), String::make(data.methodName),
                                  String::make(data.fileName), data.lineNumber);
}

} // namespace

QV_DEFINE_CLASS(StackTraceElement, Object, QV_MTABLE(StackTraceElement, ToString, kStackTraceElementAsToString));

void StackTraceElement::init(String declaringClass_, String methodName_, String fileName_, Int64 lineNumber_)
{
    declaringClass = declaringClass_;
    methodName = methodName_;
    fileName = fileName_;
    lineNumber = lineNumber_;
}

// Compares the texts by content, not by identity; other must not be null.
Bool StackTraceElement::equals(StackTraceElement* other)
{
    return declaringClass.View() == other->declaringClass.View() && methodName.View() == other->methodName.View() &&
        fileName.View() == other->fileName.View() && lineNumber == other->lineNumber;
}

String StackTraceElement::toStringImpl(Object* self)
{
    auto* e = static_cast<StackTraceElement*>(self);
    // Both names must be empty for the short form; a class without a method still takes the long
    // one.
    if (e->declaringClass.isEmpty() && e->methodName.isEmpty()) {
        auto* text = New<StringBuilder>(Int64{43});
        text->append(e->fileName);
        text->append(QV_STR(":"));
        text->append(e->lineNumber);
        return text->toString();
    }
    auto* text = New<StringBuilder>(Int64{141});
    text->append(e->declaringClass);
    if (!e->declaringClass.isEmpty()) {
        text->append(QV_STR("."));
    }
    text->append(e->methodName);
    text->append(QV_STR("("));
    text->append(e->fileName);
    text->append(QV_STR(":"));
    text->append(e->lineNumber);
    text->append(QV_STR(")"));
    return text->toString();
}

StackTraceData StackTraceData::make()
{
    return {EMPTY_UINT8_RAW_ARRAY, EMPTY_UINT8_RAW_ARRAY, EMPTY_UINT8_RAW_ARRAY, 0};
}

Array<StackTraceElement*> getStackTraceImpl(RawArray<UInt64>* pcArray)
{
    // The division leaves out a trailing fold word: 7 words give 2 frames.
    const Int64 frames = pcArray->length / 3;
    // Fills the array until real elements replace it; slots never replaced are cut off by the
    // final slice.
    auto* placeholder = New<StackTraceElement>(String::make(), String::make(), String::make(), Int64{0});
    Array<StackTraceElement*> result = Array<StackTraceElement*>::make(frames, placeholder);
    Int64 kept = 0;
    for (Int64 i = 0; i < frames; ++i) {
        const StackTraceData data = Decode(pcArray, i);
        if (IsDropped(data)) {
            continue;
        }
        // kept advances only for kept frames, so the elements stay contiguous and in trace order.
        result.set(kept, ElementOf(data));
        kept = add(kept, Int64{1});
    }
    // With 5 frames and 2 dropped, the result has 3 elements, copied out of the larger array.
    return result.slice(0, kept).clone();
}

__attribute__((noinline)) Array<UInt64> getRawStackTrace()
{
    auto* raw = static_cast<RawArray<UInt64>*>(static_cast<Object*>(
        QV_VCC_FillInStackTrace(TypeInfoOf<RawArray<UInt64>*>(), String::empty.rawData().clone().rawptr)));
    return Array<UInt64>::make(raw, 0, raw->length);
}

Option<StackTraceElement*> decodeRawStackTrace(Array<UInt64> rawTrace, Int64 index)
{
    // The frame's words lie within the view, counted from its start.
    const Int64 first = mul(index, Int64{3});
    // Tests the frame's last word against the view's size, not the underlying array's. In a folded
    // trace of 7 words, index 2 would need word 8 and throws.
    if (first < 0 || add(first, Int64{2}) >= rawTrace.size()) {
        ThrowNew<IndexOutOfBoundsException>();
    }
    RawArray<UInt64>* words = rawTrace.rawptr;
    Int64 frame = index;
    // The decoder takes a bare array and counts from its first word, so a view's offset would be
    // lost. For a view starting at word 3, index 1 gives first = 3, and words 6 to 8 of the
    // underlying array are copied and decoded as frame 0.
    if (rawTrace.start != 0) {
        words = rawTrace.slice(first, 3).clone().rawptr; // the frame's three words alone
        frame = 0;
    }
    const StackTraceData data = decodeStackTraceWrapper(words, frame);
    // Dropped frames keep their index here, so an index need not match a position in
    // getStackTraceImpl's result.
    if (IsDropped(data)) {
        return Option<StackTraceElement*>::None();
    }
    return Option<StackTraceElement*>::Some(ElementOf(data));
}

QV_DEFINE_FILE_INITIALISER(stack_trace_element)
{
    // The environment is null because DecodeThroughClosure ignores it and works from its other
    // arguments alone.
    decodeStackTraceWrapper = {&DecodeThroughClosure, nullptr};
}

} // namespace Quorvel::Core
