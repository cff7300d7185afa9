// Exception entry points: an object is thrown as a C++ pointer of its own class (through the
// throw thunk its type info names), so handlers catch it by a base-class pointer.
#include "platform/runtime/vcc_entry_points.h"
#include "platform/runtime/vcc_fatal.h"

using VorneRuntime::ClassReflection;
using VorneRuntime::ManagedObject;
using VorneRuntime::TypeKind;

void QV_VCC_ThrowException(void* object)
{
    if (object == nullptr) {
        VorneRuntime::StandIn::Fatal("Check failed: object != nullptr");
    }
    // The nearest class with a throw thunk: its own, or a base class's for classes without one.
    for (const TypeInfo* t = static_cast<ManagedObject*>(object)->typeInfo; t != nullptr;
         t = t->kind == TypeKind::Class ? t->super : nullptr) {
        auto* reflection = static_cast<const ClassReflection*>(t->reflection);
        if (reflection != nullptr && reflection->throwThunk != nullptr) {
            reflection->throwThunk(object);
        }
    }
    VorneRuntime::StandIn::Fatal("Check failed: the thrown object's class has a throw thunk");
}

void* QV_VCC_GetExceptionWrapper()
{
    try {
        throw;
    } catch (ManagedObject* object) {
        return object;
    } catch (...) {
        return nullptr;
    }
}

void* QV_VCC_PostThrowException(void* wrapper)
{
    return wrapper;
}
