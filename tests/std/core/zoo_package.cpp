// The test package's classes and their method tables.
#include "tests/std/core/zoo_package.h"

namespace ZooPackage {

// Implements the zoo classes and ties them to their type infos. The Impl functions are placed in
// constant method tables, and the definitions at the end attach each table to a class.
void Animal::init(Int64 legCount)
{
    legs = legCount;
}

Int64 Animal::soundImpl(Animal*)
{
    return 0;
}

Int64 Animal::legCountImpl(Animal* self)
{
    return self->legs;
}

void Dog::init(Int64 trickCount)
{
    // Nothing chains init calls, so the base fields are set explicitly.
    Animal::init(4);
    tricks = trickCount;
}

Int64 Dog::soundImpl(Animal*)
{
    return 1;
}

Int64 Dog::fetchImpl(Dog* self)
{
    return self->tricks;
}

// The cast relies on this function being listed in Dog's Pet table alone, which Puppy inherits.
// With scale 3 and 2 tricks it returns 6.
Int64 Dog::affectionImpl(Object* self, Int64 scale)
{
    return scale * static_cast<Dog*>(self)->tricks;
}

Int64 Puppy::fetchImpl(Dog* self)
{
    return -self->tricks;
}

Int64 Cat::soundImpl(Animal*)
{
    return 2;
}

namespace {
constexpr Animal::Methods kAnimalAsAnimal = {&Animal::soundImpl, &Animal::legCountImpl};
// Entries follow the field order of Methods, so a method that is not overridden must be repeated.
constexpr Animal::Methods kDogAsAnimal = {&Dog::soundImpl, &Animal::legCountImpl};
constexpr Dog::Methods kDogAsDog = {&Dog::fetchImpl};
constexpr Pet::Methods kDogAsPet = {&Dog::affectionImpl};
constexpr Dog::Methods kPuppyAsDog = {&Puppy::fetchImpl};
constexpr Animal::Methods kCatAsAnimal = {&Cat::soundImpl, &Animal::legCountImpl};
} // namespace

QV_DEFINE_INTERFACE(Pet);
QV_DEFINE_CLASS(Animal, Object, QV_MTABLE(Animal, Animal, kAnimalAsAnimal));
QV_DEFINE_CLASS(Dog, Animal, QV_MTABLE(Dog, Animal, kDogAsAnimal), QV_MTABLE(Dog, Dog, kDogAsDog),
                QV_MTABLE(Dog, Pet, kDogAsPet));
// Puppy keeps Dog's Animal and Pet tables (found through the super class) and overrides fetch.
QV_DEFINE_CLASS(Puppy, Dog, QV_MTABLE(Puppy, Dog, kPuppyAsDog));
QV_DEFINE_CLASS(Cat, Animal, QV_MTABLE(Cat, Animal, kCatAsAnimal));
// Each Cage instance builds its own table in qvExtensions.
QV_DEFINE_TEMPLATE(Cage);
QV_DEFINE_CLASS(ZooException, Exception);
QV_DEFINE_CLASS(DogException, ZooException);
QV_DEFINE_CLASS(CatException, ZooException);

} // namespace ZooPackage
