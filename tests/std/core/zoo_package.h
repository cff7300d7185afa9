// A small test package written with the package-code machinery: a class hierarchy with
// overridable methods, one interface, and an exception hierarchy with two sibling branches.
#pragma once

#include "std/core/exception.h"
#include "std/core/generic_class.h"

namespace ZooPackage {

using namespace Quorvel::Core;

QV_INTERFACE_FORWARD(Pet, "tests.zoo:Pet");
struct Pet {
    struct Methods {
        Int64 (*affection)(Object* self, Int64 scale);
    };
    static Int64 affection(Object* self, Int64 scale) { return QV_CALL(Pet, affection, self, scale); }
};

QV_CLASS_FORWARD(Animal, "tests.zoo:Animal");
struct Animal : Object {
    Int64 legs;
    Bool tame;

    struct Methods {
        Int64 (*sound)(Animal* self);
        Int64 (*legCount)(Animal* self);
    };
    Int64 sound() { return QV_CALL(Animal, sound, this); }
    Int64 legCount() { return QV_CALL(Animal, legCount, this); }

    void init(Int64 legCount);
    static Int64 soundImpl(Animal* self);
    static Int64 legCountImpl(Animal* self);
};
QV_ASSERT_OFFSET(Animal, legs, 8) // after the type-info word, 8-aligned on every target

QV_CLASS_FORWARD(Dog, "tests.zoo:Dog");
struct Dog : Animal {
    Int64 tricks;

    // Dog adds an overridable method of its own.
    struct Methods {
        Int64 (*fetch)(Dog* self);
    };
    Int64 fetch() { return QV_CALL(Dog, fetch, this); }

    void init(Int64 tricks);
    static Int64 soundImpl(Animal* self);
    static Int64 fetchImpl(Dog* self);
    static Int64 affectionImpl(Object* self, Int64 scale);
};
QV_ASSERT_OFFSET(Dog, tricks, 24)

QV_CLASS_FORWARD(Puppy, "tests.zoo:Puppy");
struct Puppy : Dog {
    static Int64 fetchImpl(Dog* self);
};

QV_CLASS_FORWARD(Cat, "tests.zoo:Cat");
struct Cat : Animal {
    static Int64 soundImpl(Animal* self);
};

// A generic class: each instance has its own type info and method table.
QV_TEMPLATE_FORWARD(Cage, "tests.zoo:Cage", 1);
template <typename T>
struct Cage : Animal {
    T occupant;

    QV_GENERIC_CLASS(Cage, Animal, T)
    QV_REFERENCES(Cage, Animal, occupant)

    void init(T value)
    {
        Animal::init(0);
        occupant = value;
    }
    static Int64 soundImpl(Animal*) { return 100 + static_cast<Int64>(sizeof(T)); }
    static const MTableEntry* const* qvExtensions(TypeInfo* self)
    {
        static constexpr Animal::Methods table = {&Cage::soundImpl, &Animal::legCountImpl};
        static MTableEntry entry = MakeMTableEntry(self, TypeInfoOfClass<Animal>(), &table);
        static const MTableEntry* const entries[] = {&entry, nullptr};
        return entries;
    }
};

QV_CLASS_FORWARD(ZooException, "tests.zoo:ZooException");
struct ZooException : Exception {};
QV_CLASS_FORWARD(DogException, "tests.zoo:DogException");
struct DogException : ZooException {};
QV_CLASS_FORWARD(CatException, "tests.zoo:CatException");
struct CatException : ZooException {};

} // namespace ZooPackage
