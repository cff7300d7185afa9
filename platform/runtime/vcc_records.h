// The records the compiled-code entry points read: the image-format records (TypeKind,
// TypeInfo, TypeTemplate, MTableEntry) and the stand-in's own object header and class
// reflection record.
#pragma once

#include "runtime/src/image_records.h"
#include "runtime/src/type_info.h"

namespace VorneRuntime {

// The header of every heap object. Package classes derive from it, so a handler here can catch
// any thrown package object by this pointer type.
struct ManagedObject {
    TypeInfo* typeInfo;
};
// A class's size word is its payload: the instance size without this header.
inline constexpr size_t kObjectHeaderSize = sizeof(ManagedObject);

// The reflection record of a class in this stand-in: the thunk that throws an object of the
// class as a C++ exception of its own type.
struct ClassReflection {
    void (*throwThunk)(void* object); // does not return
};

} // namespace VorneRuntime
