// The object model of package code. Every heap object starts with its TypeInfo*; classes are
// C++ structs with single public non-virtual inheritance mirroring the language's (base fields
// first, no C++ virtual functions). Overridable methods and interfaces go through method tables
// reached from the type info, behind inline wrappers, in the declared slot order. Objects are
// allocated zero-filled through the runtime entry points; a constructor is an init(...) member.
//
// A class:
//   header:  QV_CLASS_FORWARD(Dog, "pkg:Dog");
//            struct Dog : Animal {
//                ...fields...; String name; Dog* friend;
//                QV_REFERENCES(Dog, Animal, name, friend)   // the fields that hold references
//                void init(...); static ... implementations;
//            };
//   source:  constexpr Animal::Methods kDogAsAnimal = {&Dog::speakImpl, ...};
//            QV_DEFINE_CLASS(Dog, Animal, QV_MTABLE(Dog, Animal, kDogAsAnimal));
// QV_DEFINE_CLASS generates the exported type info "pkg:Dog.ti" (kind, payload size, GC bitmap,
// super class, the method tables in the order given), and the throw thunk.
#pragma once

#include <cstddef>
#include <type_traits>

#include "platform/runtime/vcc_entry_points.h"
#include "std/core/builtin_types.h"
#include "std/core/gc_references.h"
#include "std/core/mtable_cache.h"
#include "quorvel/export.h"

// std.core's public classes and functions, called by the other packages by their names.
#define QV_CORE_API QV_DLL_EXPORT

namespace Quorvel::Core {

using VorneRuntime::ClassReflection;
using VorneRuntime::MTableEntry;
using VorneRuntime::TypeInfo;
using VorneRuntime::TypeKind;
using VorneRuntime::TypeTemplate;

// The root class: only the type-info word, no references.
struct Object : VorneRuntime::ManagedObject {
    static constexpr ReferenceSlots qvReferenceSlots() { return {}; }
};
static_assert(sizeof(Object) == sizeof(void*));

// Adds the references a field of type T holds at byteOffset (of the payload or value): a class
// reference is one slot; a value type brings its declared slots; an array its elements'; other
// types hold none.
template <typename T>
constexpr void AddFieldReferences(ReferenceSlots& slots, size_t byteOffset)
{
    using Field = std::remove_cv_t<T>;
    if constexpr (std::is_pointer_v<Field> &&
                  std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<Field>>>) {
        if (byteOffset % sizeof(void*) != 0) {
            throw "a reference field is not pointer-aligned";
        }
        slots.Mark(byteOffset / sizeof(void*));
    } else if constexpr (std::is_array_v<Field>) {
        using Element = std::remove_extent_t<Field>;
        for (size_t i = 0; i < std::extent_v<Field>; ++i) {
            AddFieldReferences<Element>(slots, byteOffset + i * sizeof(Element));
        }
    } else if constexpr (!std::is_base_of_v<Object, Field> && requires { Field::qvReferenceSlots(); }) {
        constexpr ReferenceSlots inner = Field::qvReferenceSlots();
        if (inner.count != 0) {
            if (byteOffset % sizeof(void*) != 0) {
                throw "a value field with references is not pointer-aligned";
            }
            slots.MarkAll(inner, byteOffset / sizeof(void*));
        }
    }
}

#define QV_REFERENCE_FIELD_(Type_, field) \
    ::Quorvel::Core::AddFieldReferences<decltype(Type_::field)>(slots, offsetof(Type_, field) - qvPayloadStart);

// In a class's body: the fields of its own that hold references (class references, or values
// with references such as String and Array<T>), after those of its super class. A class that
// adds no such field declares nothing and inherits its super class's. A field left out shows in
// the collector stand-in's pass as a reference outside the GC bitmap.
#define QV_REFERENCES(Cls_, Super_, ...)                                                                       \
    static constexpr ::Quorvel::Core::ReferenceSlots qvReferenceSlots()                                        \
    {                                                                                                          \
        _Pragma("GCC diagnostic push")                                                                         \
            _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") constexpr size_t qvPayloadStart = sizeof( \
                ::Quorvel::Core::Object);                                                                      \
        ::Quorvel::Core::ReferenceSlots slots = Super_::qvReferenceSlots();                                    \
        QV_FOR_EACH_FIELD(QV_REFERENCE_FIELD_, Cls_, __VA_ARGS__)                                              \
        return slots;                                                                                          \
        _Pragma("GCC diagnostic pop")                                                                          \
    }

// In a value type's body (a struct, String, Array<T>, a closure): its fields that hold
// references, from the value's start.
#define QV_VALUE_REFERENCES(Type_, ...)                                 \
    static constexpr ::Quorvel::Core::ReferenceSlots qvReferenceSlots() \
    {                                                                   \
        constexpr size_t qvPayloadStart = 0;                            \
        ::Quorvel::Core::ReferenceSlots slots;                          \
        QV_FOR_EACH_FIELD(QV_REFERENCE_FIELD_, Type_, __VA_ARGS__)      \
        return slots;                                                   \
    }

// Fixed-length element storage: {type info, Int64 length, elements from byte 16}.
template <typename T>
struct RawArray : Object {
    Int64 length;

    T* Elements() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + 16); }
    const T* Elements() const { return reinterpret_cast<const T*>(reinterpret_cast<const char*>(this) + 16); }
};
static_assert(sizeof(RawArray<UInt8>) == 16, "elements start at byte 16");

// Layout pins for classes (single inheritance makes them non-standard-layout for offsetof).
#define QV_ASSERT_OFFSET(Type, member, offset)                                                             \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static_assert( \
        offsetof(Type, member) == (offset), #Type "." #member " is at " #offset);                          \
    _Pragma("GCC diagnostic pop")

// The assembler name of a variable that may hold ':' and '.' (type infos): quoted for GCC,
// which emits labels as written.
#if defined(__clang__)
#define QV_SYMBOL_NAME(name) __asm__(name)
#else
#define QV_SYMBOL_NAME(name) __asm__("\"" name "\"")
#endif
// Type records live in the image's metadata sections (writable data). Placed there, they are
// also left alone by the address sanitizer, whose guard symbols cannot take quoted names.
// Records keep their own alignment, so that a section is an array of them without padding.
#define QV_TYPE_INFO_SECTION \
    __attribute__((section(".qvmetadata.typeinfo"), aligned(alignof(::VorneRuntime::TypeInfo))))
#define QV_TYPE_TEMPLATE_SECTION \
    __attribute__((section(".qvmetadata.typetemplate"), aligned(alignof(::VorneRuntime::TypeTemplate))))
// The linkage name of a function ('$' allowed, no ':'), which GCC may split into ".cold" parts.
#define QV_LINK_NAME(name) __asm__(name)
// The code section of the package, file and global-variable initialisers.
#define QV_INITIALISER_SECTION __attribute__((section(".qvinit_function")))
// The file initialiser _QGFatU<file>$iiHv of a std.core source file, followed by its body; the
// package initialiser calls it in the package's order.
#define QV_DEFINE_FILE_INITIALISER(file)                                                              \
    extern "C" void QvFileInit_##file() QV_LINK_NAME("_QGFatU" #file "$iiHv") QV_INITIALISER_SECTION; \
    void QvFileInit_##file()

// The type info of a class, exported as "<name>.ti"; found from the class by qvTypeInfoOf (ADL).
#define QV_CLASS_FORWARD(Cls_, name)                                                                                  \
    struct Cls_;                                                                                                      \
    extern QV_DLL_EXPORT QV_TYPE_INFO_SECTION ::Quorvel::Core::TypeInfo Cls_##_qvTypeInfo QV_SYMBOL_NAME(name ".ti"); \
    inline constexpr char Cls_##_qvName[] = name;                                                                     \
    constexpr ::Quorvel::Core::TypeInfo* qvTypeInfoOf(const Cls_*)                                                    \
    {                                                                                                                 \
        return &Cls_##_qvTypeInfo;                                                                                    \
    }

// An interface: its type info (kind Interface) and the Methods struct that its implementers fill.
#define QV_INTERFACE_FORWARD(Ifc_, name) QV_CLASS_FORWARD(Ifc_, name)

// A value type (struct) with a type info of its own, exported as "<name>.ti" and found by
// qvStructTypeInfoOf (ADL): kind Struct, its size, the bitmap of its QV_VALUE_REFERENCES (from
// the value's start) and its alignment. Arrays of it walk each element by that bitmap.
#define QV_STRUCT_FORWARD(Type_, name)                                                                                 \
    struct Type_;                                                                                                      \
    extern QV_DLL_EXPORT QV_TYPE_INFO_SECTION ::Quorvel::Core::TypeInfo Type_##_qvTypeInfo QV_SYMBOL_NAME(name ".ti"); \
    inline constexpr char Type_##_qvName[] = name;                                                                     \
    constexpr ::Quorvel::Core::TypeInfo* qvStructTypeInfoOf(const Type_*)                                              \
    {                                                                                                                  \
        return &Type_##_qvTypeInfo;                                                                                    \
    }

#define QV_DEFINE_STRUCT(Type_)                                                         \
    QV_DLL_EXPORT QV_TYPE_INFO_SECTION ::Quorvel::Core::TypeInfo Type_##_qvTypeInfo = { \
        .name = Type_##_qvName,                                                         \
        .kind = ::Quorvel::Core::TypeKind::Struct,                                      \
        .size = static_cast<uint32_t>(sizeof(Type_)),                                   \
        .gcBitmap = ::Quorvel::Core::GCBitmapWordOf<Type_>(),                           \
        .alignment = ::Quorvel::Core::Detail::AlignmentWord(alignof(Type_))}

// The type info of class C as a constant.
template <typename C>
constexpr TypeInfo* TypeInfoOfClass()
{
    return qvTypeInfoOf(static_cast<const C*>(nullptr));
}

// One method-table entry: the implementations of interface (or class) I for class C.
template <typename C, typename I, const auto* Table>
inline MTableEntry qvMTableEntry = {.functionCount = static_cast<uint16_t>(sizeof(*Table) / sizeof(void*)),
                                    .extendedType = TypeInfoOfClass<C>(),
                                    .interfaceType = TypeInfoOfClass<I>(),
                                    .functions = reinterpret_cast<void* const*>(
                                        const_cast<std::remove_cv_t<std::remove_pointer_t<decltype(Table)>>*>(Table))};

#define QV_MTABLE(Cls_, Ifc_, table) &::Quorvel::Core::qvMTableEntry<Cls_, Ifc_, &table>

namespace Detail {
constexpr uint32_t AlignmentWord(size_t alignment)
{
    return 0x80000000u | static_cast<uint32_t>(alignment);
}
} // namespace Detail

// The size word of class C's record: its payload, the instance without the object header.
template <typename C>
constexpr uint32_t PayloadSize()
{
    static_assert(sizeof(C) >= VorneRuntime::kObjectHeaderSize);
    return static_cast<uint32_t>(sizeof(C) - VorneRuntime::kObjectHeaderSize);
}

#define QV_DEFINE_TYPE_INFO_(Cls_, kindValue, superInfo, payloadSize, bitmapWord, instanceAlignment, reflectionRecord, \
                             ...)                                                                                      \
    static const ::Quorvel::Core::MTableEntry* const Cls_##_qvExtensions[] = {__VA_ARGS__ __VA_OPT__(, ) nullptr};     \
    QV_DLL_EXPORT QV_TYPE_INFO_SECTION ::Quorvel::Core::TypeInfo Cls_##_qvTypeInfo = {                                 \
        .name = Cls_##_qvName,                                                                                         \
        .kind = kindValue,                                                                                             \
        .size = static_cast<uint32_t>(payloadSize),                                                                    \
        .gcBitmap = bitmapWord,                                                                                        \
        .alignment = ::Quorvel::Core::Detail::AlignmentWord(instanceAlignment),                                        \
        .super = superInfo,                                                                                            \
        .extensions = const_cast<void*>(static_cast<const void*>(Cls_##_qvExtensions)),                                \
        .reflection = reflectionRecord}

// A class: type info with its super class and method tables, and the throw thunk that throws an
// object of the class as a C++ pointer of its own type.
#define QV_DEFINE_CLASS(Cls_, Super, ...)                                                                              \
    [[noreturn]] static void Cls_##_qvThrow(void* object)                                                              \
    {                                                                                                                  \
        throw static_cast<Cls_*>(static_cast<::Quorvel::Core::Object*>(object));                                       \
    }                                                                                                                  \
    static ::Quorvel::Core::ClassReflection Cls_##_qvReflection = {&Cls_##_qvThrow};                                   \
    static_assert(Cls_::qvReferenceSlots().Includes(Super::qvReferenceSlots()),                                        \
                  #Cls_ "'s references leave out its super class's: QV_REFERENCES names another super");               \
    QV_DEFINE_TYPE_INFO_(Cls_, ::Quorvel::Core::TypeKind::Class, ::Quorvel::Core::TypeInfoOfClass<Super>(),            \
                         ::Quorvel::Core::PayloadSize<Cls_>(), ::Quorvel::Core::GCBitmapWordOf<Cls_>(), alignof(Cls_), \
                         &Cls_##_qvReflection, __VA_ARGS__)

// The root class itself (no super class).
#define QV_DEFINE_ROOT_CLASS(Cls_, ...)                                                                         \
    [[noreturn]] static void Cls_##_qvThrow(void* object)                                                       \
    {                                                                                                           \
        throw static_cast<Cls_*>(object);                                                                       \
    }                                                                                                           \
    static ::Quorvel::Core::ClassReflection Cls_##_qvReflection = {&Cls_##_qvThrow};                            \
    QV_DEFINE_TYPE_INFO_(Cls_, ::Quorvel::Core::TypeKind::Class, nullptr, ::Quorvel::Core::PayloadSize<Cls_>(), \
                         ::Quorvel::Core::GCBitmapWordOf<Cls_>(), alignof(Cls_), &Cls_##_qvReflection, __VA_ARGS__)

// An interface: the entries list the interfaces it extends (with no functions of their own).
#define QV_DEFINE_INTERFACE(Ifc_, ...)                                           \
    QV_DEFINE_TYPE_INFO_(Ifc_, ::Quorvel::Core::TypeKind::Interface, nullptr, 0, \
                         ::Quorvel::Core::NoReferencesBitmapWord(), 1, nullptr, __VA_ARGS__)

// The method table of interface (or class) I for object's class, cast to I's Methods struct:
// from I's cache of tables (mtable_cache.h), the runtime's lookup on a miss.
template <typename I>
inline const typename I::Methods* MethodsOf(const Object* object)
{
    return static_cast<const typename I::Methods*>(
        static_cast<const void*>(qvMTableCacheOf<I>.Find(object->typeInfo, TypeInfoOfClass<I>())));
}

// An overridable call through I's table: QV_CALL(Animal, speak, this, args...).
#define QV_CALL(Ifc_, slot, self, ...) (::Quorvel::Core::MethodsOf<Ifc_>(self)->slot(self __VA_OPT__(, ) __VA_ARGS__))

// A zero-filled object of class C whose first word is its type info; init(...) is called next.
// Both are inlined into the caller, so a constructor's recorded stack starts at the constructors.
template <typename C>
[[gnu::always_inline]] inline C* Allocate()
{
    return static_cast<C*>(static_cast<Object*>(QV_VCC_NewObject(TypeInfoOfClass<C>(), sizeof(C))));
}

template <typename C, typename... Args>
[[gnu::always_inline]] inline C* New(Args&&... args)
{
    C* object = Allocate<C>();
    object->init(static_cast<Args&&>(args)...);
    return object;
}

// Throws a package object: as a C++ pointer of its dynamic class, through its throw thunk.
[[noreturn]] inline void Throw(Object* object)
{
    QV_VCC_ThrowException(object);
}

// Whether object's class is T or a subtype of it (class or interface).
template <typename T>
inline bool IsInstance(const Object* object)
{
    return object != nullptr && QV_VCC_IsSubType(object->typeInfo, TypeInfoOfClass<T>());
}

QV_CLASS_FORWARD(Object, "std.core:Object");

} // namespace Quorvel::Core
