// Finalizer registrations, recorded under a mutex.
#include "platform/runtime/base_object.h"

#include <mutex>

namespace VorneRuntime {
namespace {

struct Registrations {
    std::mutex mutex;
    std::vector<const BaseObject*> objects;
};

Registrations& TheRegistrations()
{
    static Registrations* registrations = new Registrations(); // finalizers may be made late at exit
    return *registrations;
}

} // namespace

void BaseObject::OnFinalizerCreated()
{
    Registrations& r = TheRegistrations();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.objects.push_back(this);
}

std::vector<const BaseObject*> BaseObject::FinalizerRegistrations()
{
    Registrations& r = TheRegistrations();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.objects;
}

} // namespace VorneRuntime
