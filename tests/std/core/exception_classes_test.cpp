// The seventeen throwable classes of std.core: class names, texts, constructors and where each
// stands in the hierarchy, as C++ handlers, the runtime's subtype test and the class tables see it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/std/core/throwables.h"

namespace {

using namespace Quorvel::Core;

using StdCoreTests::AllThrowables;

// Each class's base, as the package declares it.
const std::map<std::string, std::string> kBase = {
    {"ArithmeticException", "Exception"},
    {"OverflowException", "ArithmeticException"},
    {"IllegalArgumentException", "Exception"},
    {"IllegalFormatException", "IllegalArgumentException"},
    {"IllegalStateException", "Exception"},
    {"IllegalMemoryException", "Exception"},
    {"IndexOutOfBoundsException", "Exception"},
    {"NegativeArraySizeException", "Exception"},
    {"NoneValueException", "Exception"},
    {"SpawnException", "Exception"},
    {"TimeoutException", "Exception"},
    {"UnsupportedException", "Exception"},
    {"IncompatiblePackageException", "Exception"},
    {"OutOfMemoryError", "Error"},
    {"StackOverflowError", "Error"},
};

// Follows the table upward from the class itself, so a class counts as deriving from itself.
// IllegalFormatException against Exception goes through IllegalArgumentException and ends in true.
// Exception and Error have no entry, so reaching one of them without a match gives false.
bool DerivesFrom(std::string name, const std::string& ancestor)
{
    for (;;) {
        if (name == ancestor) {
            return true;
        }
        auto base = kBase.find(name);
        if (base == kBase.end()) {
            return false;
        }
        name = base->second;
    }
}

template <typename C>
std::string NameOf()
{
    std::string name = TypeInfoOfClass<C>()->name;
    // Drops the package prefix up to the first colon. Without a colon, find gives npos, npos + 1
    // wraps to 0 and the whole name stays.
    return name.substr(name.find(':') + 1);
}

// Whether a handler for A catches a thrown C.
template <typename C, typename A>
bool Catches()
{
    try {
        // Handlers are tried in order, so the one for A gets the first chance. Object* takes the
        // rest, which keeps a class that A does not catch from leaving the function.
        Throw(New<C>());
    } catch (A*) {
        return true;
    } catch (Object*) {
        return false;
    }
}

template <typename C>
void ExpectPlacedAsDeclared()
{
    // The tuple's elements serve only to carry their types into the lambda; C is checked against
    // each class, itself included.
    std::apply(
        [](auto... ancestors) {
            auto check = [](auto ancestor) {
                using A = decltype(ancestor);
                const bool expected = DerivesFrom(NameOf<C>(), NameOf<A>());
                SCOPED_TRACE(NameOf<C>() + " against " + NameOf<A>());
                // Handler matching and the runtime's subtype test are checked against the same
                // expectation, so they cannot drift apart unnoticed.
                EXPECT_EQ((Catches<C, A>()), expected);
                EXPECT_EQ(QV_VCC_IsSubType(TypeInfoOfClass<C>(), TypeInfoOfClass<A>()), expected);
            };
            (check(ancestors), ...);
        },
        AllThrowables{});
}

TEST(ThrowableClasses, HandlersAndTheSubtypeTestFollowTheDeclaredHierarchy)
{
    std::apply([](auto... classes) { (ExpectPlacedAsDeclared<decltype(classes)>(), ...); }, AllThrowables{});
    // The two roots stay apart: no Exception handler catches an error.
    EXPECT_FALSE((Catches<OutOfMemoryError, Exception>()));
    EXPECT_FALSE((Catches<StackOverflowError, Exception>()));
    EXPECT_TRUE((Catches<StackOverflowError, Error>()));
}

// Runs the checks for one class: without a message the text is the bare class name, with one it is
// the name, a colon and the message.
template <typename C>
void ExpectNamesAndTexts()
{
    const std::string name = NameOf<C>();
    SCOPED_TRACE(name);
    C* plain = New<C>();
    EXPECT_EQ(plain->getClassName().View(), name);
    EXPECT_EQ(plain->message().View(), "");
    EXPECT_EQ(plain->toString().View(), name);
    EXPECT_EQ(ToString::toString(plain).View(), name);
    // Compares the data pointers, so a newly made empty string would not pass.
    EXPECT_EQ(plain->detailMessage.myData, String::empty.myData); // init() stores String.empty
    // The recorded stack takes three entries per frame, so a length that is not a multiple of
    // three means a broken record.
    EXPECT_EQ(plain->pcArray->length % 3, 0);
    EXPECT_EQ(plain->traceElementArray.size(), 0);

    C* withMessage = New<C>(NewString("bad"));
    EXPECT_EQ(withMessage->message().View(), "bad");
    EXPECT_EQ(withMessage->toString().View(), name + ": bad");
    // An empty message reads as none.
    EXPECT_EQ(New<C>(NewString(""))->toString().View(), name);
}

TEST(ThrowableClasses, EachNamesItselfAndBuildsItsText)
{
    std::apply([](auto... classes) { (ExpectNamesAndTexts<decltype(classes)>(), ...); }, AllThrowables{});
}

// Checked on one class from each root, because a copy of the text would show only in the data
// pointer, not in the message.
TEST(ThrowableClasses, TheMessageIsSharedNotCopied)
{
    String message = NewString("shared");
    auto* e = New<IllegalStateException>(message);
    EXPECT_EQ(e->detailMessage.myData, message.myData);
    auto* err = New<OutOfMemoryError>(message);
    EXPECT_EQ(err->detailMessage.myData, message.myData);
    EXPECT_EQ(New<Exception>()->innerCause, nullptr);
}

TEST(ThrowableClasses, AStackOverflowErrorNamesItsFoldStates)
{
    auto* error = New<StackOverflowError>();
    EXPECT_EQ(error->NotFolded, 0u);
    EXPECT_EQ(error->TopFolded, 1u);
    EXPECT_EQ(error->BottomFolded, 2u);
    EXPECT_EQ(error->FoldedFlag, 0u); // a shallow stack is recorded whole
    EXPECT_EQ(error->getClassName().View(), "StackOverflowError");
    // Called through the base pointer, toString still has to name the object's own class.
    EXPECT_EQ(static_cast<Error*>(error)->toString().View(), "StackOverflowError");
}

} // namespace
