// Decoding raw traces into frames: which frames are kept, how many a raw trace holds, slices of
// a raw trace, and the frame element's equality and text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/vcc_test_control.h"
#include "std/core/string_common.h"
#include "tests/std/core/throwables.h"

namespace {

using namespace Quorvel::Core;

// A raw trace of the scripted frames, with `extra` words after the frames' words.
RawArray<UInt64>* RawTrace(const std::vector<QvScriptedFrame>& frames, Int64 keepWords = -1, Int64 extra = 0)
{
    // The script is active only for this one capture and is cleared at once, so a test's later
    // captures are real again.
    QvStandIn_ScriptStackTrace(frames.data(), static_cast<int64_t>(frames.size()));
    Array<UInt64> captured = getRawStackTrace();
    QvStandIn_ScriptStackTrace(nullptr, 0);
    // A negative keepWords means the whole capture. Otherwise only the first words are kept, which
    // may cut a frame in the middle.
    const Int64 words = keepWords < 0 ? captured.size() : keepWords;
    // The extra words hold 99 instead of zero, so reading them as part of a frame would not go
    // unnoticed as an empty one. RawTrace(kThree, 6, 2) gives eight words: two whole frames and
    // two fillers.
    Array<UInt64> trace = Array<UInt64>::make(words + extra, UInt64{99});
    captured.slice(0, words).copyTo(trace, 0, 0, words);
    return trace.rawptr;
}

// Reduces a decoded trace to its method names in order, enough to tell which frames were kept.
std::vector<std::string> Methods(Array<StackTraceElement*> trace)
{
    std::vector<std::string> names;
    for (Int64 i = 0; i < trace.size(); ++i) {
        names.emplace_back(trace[i]->methodName.View());
    }
    return names;
}

// Three frames of three words each, nine words in all. Each has a file and a positive line, so
// none is dropped for lack of a position.
const std::vector<QvScriptedFrame> kThree = {{"A", "a", "a.qv", 1}, {"B", "b", "b.qv", 2}, {"", "c", "c.qv", 3}};

// The frame count is the word count divided by three, rounded down: 2 words give none, 10 words
// give three and 8 words give two. Leftover words must neither add a frame nor cause an exception.
TEST(StackTraceDecoding, FramesCountByWholeTriples)
{
    struct Case {
        const char* name;
        RawArray<UInt64>* raw;
        std::vector<std::string> methods;
    };
    const Case cases[] = {
        {"no words", RawTrace(kThree, 0), {}},
        {"one word", RawTrace(kThree, 1), {}},
        {"two words", RawTrace(kThree, 2), {}},
        {"3n words", RawTrace(kThree), {"a", "b", "c"}},
        {"3n + 1 words: the last one is not read", RawTrace(kThree, 9, 1), {"a", "b", "c"}},
        {"3n + 2 words", RawTrace(kThree, 6, 2), {"a", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Methods(getStackTraceImpl(c.raw)), c.methods) << c.name;
    }
}

TEST(StackTraceDecoding, FramesWithoutAPositionAreDropped)
{
    const std::vector<QvScriptedFrame> frames = {
        {"A", "unknown", "", -1},
        {"A", "noPosition", "", 0},
        {"A", "lineZero", "z.qv", 0},
        {"A", "kept", "k.qv", 5},
        {"A", "lineMinusOneWithFile", "m.qv", -1},
    };
    RawArray<UInt64>* raw = RawTrace(frames);
    Array<StackTraceElement*> trace = getStackTraceImpl(raw);
    EXPECT_EQ(Methods(trace), (std::vector<std::string>{"lineZero", "kept"}));
    // Looks at the storage and not just the view, because a view of size 2 could still sit on an
    // array of five.
    EXPECT_EQ(trace.rawptr->length, 2); // a copy of the kept ones, no placeholder left over
    EXPECT_EQ(trace[0]->lineNumber, 0);

    // Decoding single frames uses the raw index, which dropped frames do not shift: lineZero is
    // index 2 here but index 0 in the finished trace. A dropped frame comes back as None, not as
    // an exception.
    Array<UInt64> view = Array<UInt64>::make(raw, 0, raw->length);
    EXPECT_FALSE(decodeRawStackTrace(view, 0).isSome());
    EXPECT_FALSE(decodeRawStackTrace(view, 1).isSome());
    Option<StackTraceElement*> lineZero = decodeRawStackTrace(view, 2);
    ASSERT_TRUE(lineZero.isSome());
    EXPECT_EQ(lineZero.getOrThrow()->fileName.View(), "z.qv");
    EXPECT_EQ(lineZero.getOrThrow()->lineNumber, 0);

    // With no frame left the result is an empty array.
    const std::vector<QvScriptedFrame> hidden = {{"", "", "", -1}, {"A", "f", "", 0}};
    EXPECT_EQ(getStackTraceImpl(RawTrace(hidden)).size(), 0);
}

TEST(StackTraceDecoding, ASliceDecodesFromItsOwnStart)
{
    RawArray<UInt64>* raw = RawTrace(kThree);
    // Start 3 and length 6 cover words 3 to 8, so index 0 of this view is the second frame of the
    // storage.
    Array<UInt64> fromSecond = Array<UInt64>::make(raw, 3, 6);
    EXPECT_EQ(decodeRawStackTrace(fromSecond, 0).getOrThrow()->methodName.View(), "b");
    EXPECT_EQ(decodeRawStackTrace(fromSecond, 1).getOrThrow()->methodName.View(), "c");
    // Frames beyond the view are outside it, whatever the storage holds.
    EXPECT_THROW(decodeRawStackTrace(fromSecond, 2), IndexOutOfBoundsException*);
    // Frame 1 would need words 3 to 5. The storage has them, but this view ends after word 2.
    EXPECT_THROW(decodeRawStackTrace(Array<UInt64>::make(raw, 0, 3), 1), IndexOutOfBoundsException*);
    EXPECT_THROW(decodeRawStackTrace(Array<UInt64>::make(raw, 0, 9), -1), IndexOutOfBoundsException*);
    // A view from the storage's start reads as before.
    Array<UInt64> whole = getRawStackTrace();
    // A fresh capture covers its storage from the first word to the last.
    EXPECT_EQ(whole.start, 0);
    EXPECT_EQ(whole.size(), whole.rawptr->length);
    EXPECT_EQ(decodeRawStackTrace(Array<UInt64>::make(raw, 0, 9), 2).getOrThrow()->methodName.View(), "c");
}

TEST(StackTraceDecoding, TheWrapperChecksEachWord)
{
    // Five words hold frame 0 in full and only two of the three words of frame 1.
    RawArray<UInt64>* raw = RawTrace(kThree, 5);
    EXPECT_EQ(String::make(decodeStackTraceWrapper(raw, 0).methodName).View(), "a");
    EXPECT_THROW(decodeStackTraceWrapper(raw, 1), IndexOutOfBoundsException*); // words 3 to 5 of 5
    try {
        // Half the maximum times three does not fit in Int64, so the index calculation itself must
        // fail with "mul" before any word is looked up. A wrapped product could otherwise land on
        // a valid index.
        decodeStackTraceWrapper(raw, Int64{0x7FFFFFFFFFFFFFFF} / 2);
        ADD_FAILURE() << "nothing thrown";
    } catch (OverflowException* e) {
        EXPECT_EQ(e->message().View(), "mul");
    }
    const Quorvel::Core::StackTraceData empty = Quorvel::Core::StackTraceData::make();
    // Empty data points to the shared empty array, not to null, so its fields can be read like any
    // other.
    EXPECT_EQ(empty.className, EMPTY_UINT8_RAW_ARRAY);
    EXPECT_EQ(empty.fileName, EMPTY_UINT8_RAW_ARRAY);
    EXPECT_EQ(empty.lineNumber, 0);
}

// Builds the strings anew for each element, so two elements with equal texts do not depend on
// sharing them.
StackTraceElement* Element(const char* cls, const char* method, const char* file, Int64 line)
{
    return New<StackTraceElement>(NewString(cls), NewString(method), NewString(file), line);
}

TEST(StackTraceDecoding, ElementsCompareByTextAndLine)
{
    StackTraceElement* e = Element("A", "f", "a.qv", 1);
    EXPECT_TRUE(e->equals(Element("A", "f", "a.qv", 1))); // other storage, same text
    // Each of these four differs from e in exactly one part, so leaving any part out of the
    // comparison makes one of them fail.
    EXPECT_FALSE(e->equals(Element("A", "f", "a.qv", 2)));
    EXPECT_FALSE(e->equals(Element("B", "f", "a.qv", 1)));
    EXPECT_FALSE(e->equals(Element("A", "g", "a.qv", 1)));
    EXPECT_FALSE(e->equals(Element("A", "f", "b.qv", 1)));
}

TEST(StackTraceDecoding, ElementTexts)
{
    // The dot depends on the class name alone, which is why "A." remains when the method is empty.
    // Only when class and method are both empty do the parentheses go too. Line numbers are
    // printed as they are, even 0 and negative ones.
    EXPECT_EQ(Element("A", "f", "a.qv", 1)->toString().View(), "A.f(a.qv:1)");
    EXPECT_EQ(Element("", "main", "m.qv", 3)->toString().View(), "main(m.qv:3)");
    EXPECT_EQ(Element("", "", "f.qv", 4)->toString().View(), "f.qv:4");
    EXPECT_EQ(Element("A", "", "a.qv", 0)->toString().View(), "A.(a.qv:0)");
    EXPECT_EQ(ToString::toString(Element("", "", "f.qv", -7)).View(), "f.qv:-7");
}

} // namespace
