// The object model on a small test package: allocation, dispatch through method tables,
// subtyping, throwing by class, generic type infos and exported type-info names.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>

#include "std/core/builtin_type_infos.h"
#include "tests/std/core/zoo_package.h"

namespace {

using namespace ZooPackage;

// Exercises the runtime's object model through the classes of ZooPackage, comparing what the
// runtime answers with what the C++ types say. Objects are made with New, or with Allocate
// followed by init, and their typeInfo then drives method dispatch, subtype checks and the choice
// of catch handler. Later tests cover the raw trace an exception stores, the sharing of generic
// type infos, symbol lookup and string literals. Generic records live on between tests, so a test
// about who asks first for a record needs type arguments that no other test uses.
TEST(ObjectModel, ObjectsAreZeroFilledWithTheTypeInfoFirst)
{
    Dog* dog = Allocate<Dog>();
    EXPECT_EQ(dog->typeInfo, &Dog_qvTypeInfo);
    const auto* bytes = reinterpret_cast<const unsigned char*>(dog);
    // The check starts after the header pointer and runs over the raw bytes up to sizeof(Dog), so
    // padding must be zero as well as the fields. It has to come before init, which stores
    // non-zero values.
    for (size_t i = sizeof(void*); i < sizeof(Dog); ++i) {
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }
    EXPECT_EQ(dog->legs, 0);
    EXPECT_FALSE(dog->tame);
    dog->init(3);
    EXPECT_EQ(dog->legs, 4);
    EXPECT_EQ(dog->tricks, 3);
}

TEST(ObjectModel, TypeInfoRecordsDescribeTheClass)
{
    EXPECT_STREQ(Dog_qvTypeInfo.name, "tests.zoo:Dog");
    EXPECT_EQ(Dog_qvTypeInfo.kind, TypeKind::Class);
    EXPECT_EQ(Dog_qvTypeInfo.size, sizeof(Dog) - sizeof(Object)); // the payload, without the header
    EXPECT_EQ(Dog_qvTypeInfo.super, &Animal_qvTypeInfo);
    EXPECT_EQ(Animal_qvTypeInfo.super, &Object_qvTypeInfo);
    EXPECT_EQ(Object_qvTypeInfo.super, nullptr);
    EXPECT_EQ(Pet_qvTypeInfo.kind, TypeKind::Interface);
    // The extensions field is untyped; here it is read as an array of entry pointers that ends
    // with a null pointer. The order checked below is the superclass, the class itself, then the
    // interface it implements.
    auto* entries = static_cast<const MTableEntry* const*>(Dog_qvTypeInfo.extensions);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(entries[0]->interfaceType, &Animal_qvTypeInfo);
    EXPECT_EQ(entries[0]->functionCount, 2);
    EXPECT_EQ(entries[1]->interfaceType, &Dog_qvTypeInfo);
    EXPECT_EQ(entries[2]->interfaceType, &Pet_qvTypeInfo);
    EXPECT_EQ(entries[3], nullptr);
}

TEST(ObjectModel, OverridableCallsReachTheOverride)
{
    Animal* animal = New<Animal>(6);
    Dog* dog = New<Dog>(5);
    Puppy* puppy = New<Puppy>(2);
    Cat* cat = New<Cat>(4);
    // The tuple stores each receiver as Animal*, so the calls below can reach an override only
    // through the object's own type. Puppy expects the same sound and leg count as Dog, and the
    // plain Animal reports the 6 it was built with.
    const std::tuple<Animal*, Int64, Int64> cases[] = {{animal, 0, 6}, {dog, 1, 4}, {puppy, 1, 4}, {cat, 2, 4}};
    for (const auto& [receiver, sound, legs] : cases) {
        EXPECT_EQ(receiver->sound(), sound) << receiver->typeInfo->name;
        EXPECT_EQ(receiver->legCount(), legs) << receiver->typeInfo->name;
    }
    EXPECT_EQ(dog->fetch(), 5);
    // The cast changes only the static type: the call still reaches Puppy's result, -2, where a
    // Dog built with 2 would follow the pattern of the line above and give 2.
    EXPECT_EQ(static_cast<Dog*>(puppy)->fetch(), -2);
    EXPECT_EQ(Pet::affection(dog, 3), 15);
    EXPECT_EQ(Pet::affection(puppy, 3), 6);
    // Cat does not implement Pet, and the lookup reports that with a null table rather than by
    // throwing.
    EXPECT_EQ(QV_VCC_GetMTable(cat->typeInfo, &Pet_qvTypeInfo), nullptr);
    // The Pet method a Puppy runs belongs to Dog, so the outer type is Dog although the lookup
    // starts from Puppy.
    EXPECT_EQ(QV_VCC_GetMethodOuterTI(puppy->typeInfo, &Pet_qvTypeInfo, 0, 0), &Dog_qvTypeInfo);
}

// Every ordered pair of the package's types: the runtime's relation is the C++ one (classes by
// inheritance; Pet implemented by Dog and so by Puppy).
template <typename A, typename B>
constexpr bool Related()
{
    // Pet is handled apart because its implementers are listed by hand: Related<Puppy, Pet> is
    // true since Dog is a base of Puppy. This branch must come first, so that Pet against itself
    // gives true before the next branch answers false for Pet against anything else.
    if constexpr (std::is_same_v<B, Pet>) {
        return std::is_same_v<A, Pet> || std::is_base_of_v<Dog, A>;
    } else if constexpr (std::is_same_v<A, Pet>) {
        return false;
    } else {
        // is_base_of also holds for a class and itself, which matches a subtype relation that is
        // reflexive.
        return std::is_base_of_v<B, A>;
    }
}

template <typename... Types>
void ExpectSubtypingAgrees()
{
    // The lambda takes a type_identity, so it learns A without needing an object of that type. The
    // outer fold calls it once per type and the inner fold walks all types again, so the 13 types
    // listed below give 169 ordered pairs.
    auto row = [](auto a) {
        using A = typename decltype(a)::type;
        (
            [] {
                // The extra parentheses around Related keep the comma of its template arguments
                // from splitting the macro's arguments.
                EXPECT_EQ(QV_VCC_IsSubType(TypeInfoOfClass<A>(), TypeInfoOfClass<Types>()), (Related<A, Types>()))
                    << TypeInfoOfClass<A>()->name << " <: " << TypeInfoOfClass<Types>()->name;
            }(),
            ...);
    };
    (row(std::type_identity<Types>{}), ...);
}

TEST(ObjectModel, IsSubTypeAgreesWithTheClassRelation)
{
    ExpectSubtypingAgrees<Object, Animal, Dog, Puppy, Cat, Pet, Exception, ArithmeticException, OverflowException,
                          ZooException, DogException, CatException, Error>();
}

template <typename Caught, typename Thrown>
bool CaughtAs()
{
    // The inner handler tests the wanted type; the outer Object* handler takes whatever it lets
    // through, so a mismatch returns false instead of escaping from the test. Both check that the
    // handler receives the thrown object itself.
    Thrown* thrown = New<Thrown>();
    try {
        try {
            QV_VCC_ThrowException(thrown);
        } catch (Caught* caught) {
            EXPECT_EQ(static_cast<Object*>(caught), static_cast<Object*>(thrown));
            return true;
        }
    } catch (Object* other) {
        EXPECT_EQ(other, static_cast<Object*>(thrown));
    }
    return false;
}

TEST(ObjectModel, ThrownObjectsAreCaughtByBaseHandlersOnly)
{
    EXPECT_TRUE((CaughtAs<DogException, DogException>()));
    EXPECT_TRUE((CaughtAs<ZooException, DogException>()));
    EXPECT_TRUE((CaughtAs<Exception, DogException>()));
    EXPECT_TRUE((CaughtAs<Object, DogException>()));
    EXPECT_FALSE((CaughtAs<CatException, DogException>()));
    EXPECT_FALSE((CaughtAs<Error, DogException>()));
    EXPECT_FALSE((CaughtAs<DogException, ZooException>()));
}

TEST(ObjectModel, HandlerWrapperGivesTheThrownObject)
{
    DogException* thrown = New<DogException>();
    void* object = nullptr;
    try {
        Throw(thrown);
    } catch (...) {
        // A catch-all handler has no typed pointer to the object, so it is recovered from the
        // runtime's wrapper. The pointer starts as null, so a skipped handler would fail the
        // comparison below.
        object = QV_VCC_PostThrowException(QV_VCC_GetExceptionWrapper());
    }
    EXPECT_EQ(object, static_cast<void*>(thrown));
    EXPECT_TRUE(IsInstance<ZooException>(static_cast<Object*>(object)));
}

TEST(ObjectModel, ExceptionsKeepMessageAndClassName)
{
    String message = NewString("boom");
    Exception* e = New<ZooException>(message);
    EXPECT_EQ(e->message().View(), "boom");
    EXPECT_EQ(e->getClassName().View(), "Exception"); // ZooException does not override it
    EXPECT_EQ(New<OverflowException>()->getClassName().View(), "OverflowException");
    EXPECT_EQ(New<OverflowException>()->message().View(), "");
    ASSERT_NE(e->pcArray, nullptr);
    // Each frame takes three words of the array, the same stride the decoding test below uses.
    EXPECT_EQ(e->pcArray->length % 3, 0);
    EXPECT_GT(e->pcArray->length, 0);
}

// Inlining would merge this function into the test body, and the trace could then lack a frame
// named ConstructHere.
__attribute__((noinline)) Exception* ConstructHere()
{
    Exception* e = New<ZooException>();
    // The empty asm uses the pointer after New returns, so the call to New cannot become a tail
    // call that drops this frame from the stack.
    asm volatile("" : : "r"(e) : "memory");
    return e;
}

TEST(ObjectModel, AnExceptionsRawTraceDecodesToItsPointOfConstruction)
{
    Exception* e = ConstructHere();
    auto* words = e->pcArray->Elements();
    bool found = false;
    // The position of the wanted frame is not assumed: triples are decoded in order until a name
    // matches. Frame 2, for example, uses words 6, 7 and 8.
    for (Int64 frame = 0; frame < e->pcArray->length / 3 && !found; ++frame) {
        ::StackTraceData data = QV_VCC_DecodeStackTrace(words[3 * frame], words[3 * frame + 1], words[3 * frame + 2],
                                                        TypeInfoOf<RawArray<UInt8>*>());
        // The decoded texts arrive as untyped pointers to byte arrays. The string is built from
        // the array's stored length, so no terminating zero is needed.
        auto text = [](void* bytes) {
            auto* array = static_cast<RawArray<UInt8>*>(static_cast<Object*>(bytes));
            return std::string(reinterpret_cast<const char*>(array->Elements()), static_cast<size_t>(array->length));
        };
        if (text(data.methodName) == "ConstructHere") {
            found = true;
            EXPECT_EQ(text(data.fileName), "object_model_test.cpp");
            EXPECT_GT(data.lineNumber, 0);
        }
    }
    EXPECT_TRUE(found);
}

TEST(GenericTypeInfo, OnePointerPerArgumentList)
{
    TypeInfo* uint8 = TypeInfoOf<UInt8>();
    TypeInfo* dog = TypeInfoOf<Dog*>();
    TypeInfo* a = QV_VCC_GetOrCreateTypeInfo(&RawArray_qvTemplate, 1, &uint8);
    TypeInfo* b = QV_VCC_GetOrCreateTypeInfo(&RawArray_qvTemplate, 1, &uint8);
    TypeInfo* c = QV_VCC_GetOrCreateTypeInfo(&RawArray_qvTemplate, 1, &dog);
    // Equal argument lists must give the same pointer, not just equal contents, so that type infos
    // can be compared by address.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a, TypeInfoOf<RawArray<UInt8>*>());
    EXPECT_EQ(a, &RawArrayOfUInt8_qvInstance); // the static instance, registered by _QGPatilHv
    EXPECT_EQ(c, TypeInfoOf<RawArray<Dog*>*>());
    EXPECT_STREQ(c->name, "RawArray<tests.zoo:Dog>");
    EXPECT_EQ(c->kind, TypeKind::RawArray);
    // For a RawArray record, size is that of one element slot, here a reference, and super holds
    // the element type rather than a superclass.
    EXPECT_EQ(c->size, sizeof(void*));
    EXPECT_EQ(c->super, dog);
    TypeInfo* nested = TypeInfoOf<RawArray<RawArray<Dog*>*>*>();
    EXPECT_EQ(nested->super, c);
    EXPECT_EQ(nested, QV_VCC_GetOrCreateTypeInfo(&RawArray_qvTemplate, 1, &c));
}

TEST(GenericTypeInfo, GenericClassInstancesAreRegisteredOncePerArguments)
{
    TypeInfo* cageOfInt64 = TypeInfoOf<Cage<Int64>*>();
    TypeInfo* cageOfDog = TypeInfoOf<Cage<Dog*>*>();
    EXPECT_EQ(cageOfInt64, TypeInfoOf<Cage<Int64>*>());
    EXPECT_NE(cageOfInt64, cageOfDog);
    TypeInfo* int64 = TypeInfoOf<Int64>();
    // The runtime lookup by template and argument must find the record that the C++ side already
    // obtained, not build a second one.
    EXPECT_EQ(QV_VCC_GetOrCreateTypeInfo(&Cage_qvTemplate, 1, &int64), cageOfInt64);
    EXPECT_STREQ(cageOfInt64->name, "tests.zoo:Cage<Int64>");
    EXPECT_STREQ(cageOfDog->name, "tests.zoo:Cage<tests.zoo:Dog>");
    EXPECT_EQ(cageOfInt64->size, sizeof(Cage<Int64>) - sizeof(Object));
    EXPECT_EQ(cageOfInt64->super, &Animal_qvTypeInfo);
    EXPECT_TRUE(QV_VCC_IsSubType(cageOfDog, &Animal_qvTypeInfo));
    EXPECT_FALSE(QV_VCC_IsSubType(cageOfDog, &Dog_qvTypeInfo));

    Cage<Int64>* cage = New<Cage<Int64>>(Int64{7});
    EXPECT_EQ(cage->typeInfo, cageOfInt64);
    EXPECT_EQ(cage->occupant, 7);
    // Cage reports 100 plus the size of its type argument, so Int64 gives 100 + 8 = 108. The
    // result shows which instance's method ran.
    EXPECT_EQ(cage->sound(), 108);
    Animal* dogCage = New<Cage<Dog*>>(New<Dog>(1));
    EXPECT_EQ(dogCage->sound(), 100 + static_cast<Int64>(sizeof(void*)));
    EXPECT_EQ(dogCage->legCount(), 0);
    // The object is thrown through an Animal* variable, so only its own type info can tell the
    // instances apart. The handler for the wrong instance stands first and would win if the two
    // were confused.
    try {
        Throw(dogCage);
    } catch (Cage<Int64>*) {
        ADD_FAILURE() << "caught as another instance";
    } catch (Cage<Dog*>* caught) {
        EXPECT_EQ(caught, dogCage);
    }
}

// One instantiation of Cage per case, so that nothing else has asked for its record before.
template <typename T>
void ExpectCompleteInstance(bool runtimeFirst)
{
    SCOPED_TRACE(runtimeFirst ? "runtime first" : "C++ first");
    TypeInfo* argument = TypeInfoOf<T>();
    // Exactly one side asks before the other. Whichever comes first, both must end with one record
    // that is complete: size, super, arguments and method tables.
    TypeInfo* asked = runtimeFirst ? QV_VCC_GetOrCreateTypeInfo(&Cage_qvTemplate, 1, &argument) : nullptr;
    TypeInfo* described = TypeInfoOf<Cage<T>*>();
    if (!runtimeFirst) {
        asked = QV_VCC_GetOrCreateTypeInfo(&Cage_qvTemplate, 1, &argument);
    }
    ASSERT_EQ(asked, described);
    EXPECT_EQ(asked->size, sizeof(Cage<T>) - sizeof(Object));
    EXPECT_EQ(asked->super, &Animal_qvTypeInfo);
    EXPECT_EQ(asked->typeArguments[0], argument);
    EXPECT_TRUE(QV_VCC_IsSubType(asked, &Animal_qvTypeInfo));
    EXPECT_TRUE(QV_VCC_IsSubType(asked, &Object_qvTypeInfo));
    EXPECT_FALSE(QV_VCC_IsSubType(&Animal_qvTypeInfo, asked));
    // The outer type of the first Animal method is the instance itself, which shows that its table
    // holds Cage's override and not Animal's function.
    EXPECT_EQ(QV_VCC_GetMethodOuterTI(asked, &Animal_qvTypeInfo, 0, 0), asked);

    Animal* cage = New<Cage<T>>(T{});
    EXPECT_EQ(cage->typeInfo, asked);
    EXPECT_EQ(cage->sound(), 100 + static_cast<Int64>(sizeof(T)));
    bool caught = false;
    try {
        Throw(cage);
    } catch (Animal* base) {
        caught = true;
        EXPECT_EQ(base, cage);
    }
    EXPECT_TRUE(caught);
}

TEST(GenericTypeInfo, AnInstanceIsCompleteWhicheverSideAskedFirst)
{
    // Each type argument appears once and differs from the Int64 and Dog* used above. A repeated
    // one would find a finished record, and the order of asking would no longer be tested.
    ExpectCompleteInstance<Float64>(true);
    ExpectCompleteInstance<Int16>(true);
    ExpectCompleteInstance<Float32>(false);
    ExpectCompleteInstance<UInt16>(false);
}

TEST(ExportedNames, TypeInfosAreExportedUnderTheirExactNames)
{
    // A null path opens the main program itself, and lookups through that handle also search the
    // libraries loaded with it.
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(dlsym(self, "std.core:Exception.ti"), static_cast<void*>(&Exception_qvTypeInfo));
    EXPECT_EQ(dlsym(self, "std.core:OverflowException.ti"), static_cast<void*>(&OverflowException_qvTypeInfo));
    EXPECT_EQ(dlsym(self, "Int64.ti"), static_cast<void*>(&Int64_qvBuiltin));
    EXPECT_EQ(dlsym(self, "RawArray.tt"), static_cast<void*>(&RawArray_qvTemplate));
    dlclose(self);
}

TEST(StringLiterals, AreStaticRawArrayBlobs)
{
    String literal = QV_STR("Divided by zero!");
    EXPECT_EQ(literal.View(), "Divided by zero!");
    EXPECT_EQ(literal.myData->typeInfo, TypeInfoOf<RawArray<UInt8>*>());
    // The length counts the 16 characters of the text without a terminating zero.
    EXPECT_EQ(literal.myData->length, 16);
}

} // namespace
