// Test helper: a managed class whose objects the runtime can throw (its type info names a throw
// thunk that throws the object as a C++ pointer of its own class).
#pragma once

#include "platform/runtime/vcc_records.h"

namespace VorneRuntime::Testing {

struct TestThrowable : ManagedObject {
    int64_t code;
};

inline void ThrowTestThrowable(void* object)
{
    throw static_cast<TestThrowable*>(object);
}

inline ClassReflection g_testThrowableReflection{&ThrowTestThrowable};

inline TypeInfo MakeTestThrowableType()
{
    TypeInfo type{};
    type.name = "test:Throwable";
    type.kind = TypeKind::Class;
    type.size = sizeof(int64_t);
    type.reflection = &g_testThrowableReflection;
    return type;
}

inline TypeInfo g_testThrowableType = MakeTestThrowableType();

inline TestThrowable NewTestThrowable(int64_t code)
{
    return TestThrowable{{&g_testThrowableType}, code};
}

} // namespace VorneRuntime::Testing
