// std.core's four initialisers, in the image's initialiser section. The package initialiser
// runs the file initialisers _QGFatU<file>$iiHv in the package's fixed order; a source file
// takes part by defining its own (the references here are weak, so files not written yet are
// skipped).
#include "std/core/builtin_type_infos.h"

extern "C" {

// The image header (package_image.ld places it; 64-bit images hand it to the runtime).
extern char __QVMetadataStart[] __attribute__((visibility("hidden")));

#define QV_FILE_INITIALISER(file) void QvFileInit_##file() QV_LINK_NAME("_QGFatU" #file "$iiHv") __attribute__((weak));
QV_FILE_INITIALISER(thread_local)
QV_FILE_INITIALISER(thread)
QV_FILE_INITIALISER(string_builder)
QV_FILE_INITIALISER(stack_trace_element)
QV_FILE_INITIALISER(overflow_exception)
QV_FILE_INITIALISER(libc)
QV_FILE_INITIALISER(hashable)
QV_FILE_INITIALISER(string_common)
QV_FILE_INITIALISER(string)
QV_FILE_INITIALISER(runtime_call_throw_exception)
QV_FILE_INITIALISER(future)
QV_FILE_INITIALISER(duration)
QV_FILE_INITIALISER(sleep)
QV_FILE_INITIALISER(atexit)
#undef QV_FILE_INITIALISER
// The implicit-exception raiser (runtime_call_throw_exception, package-local).
void QvThrowImplicitException(int64_t kind, void* word) QV_LINK_NAME("rt$ThrowImplicitException")
    __attribute__((weak, visibility("hidden")));
// The atexit file's literal initialiser.
void QvFileLiteralInit_atexit() QV_LINK_NAME("_QGFatUatexit$ilHv") __attribute__((weak));

QV_DLL_EXPORT void QvInitLiterals() QV_LINK_NAME("_QGPatilHv") QV_INITIALISER_SECTION;
QV_DLL_EXPORT void QvInitPackage() QV_LINK_NAME("_QGPatiiHv") QV_INITIALISER_SECTION;
QV_DLL_EXPORT void QvInitRearm() QV_LINK_NAME("_QGPatifHv") QV_INITIALISER_SECTION;
struct QvInitCallback {
    void (*function)(void* argument);
    void* argument;
};
QV_DLL_EXPORT void QvInitReset(const QvInitCallback* callback) QV_LINK_NAME("_QGPatirHv") QV_INITIALISER_SECTION;

} // extern "C"

namespace {

// Package globals: zero at load, set only by the initialisers.
bool has_invoked_pkg_init_literal;
bool has_applied_pkg_init_func;

using FileInitialiser = void (*)();

// The file initialisers in the package's order (one file that sets nothing is left out).
FileInitialiser const kFileInitialisers[] = {
    QvFileInit_thread_local,
    QvFileInit_thread,
    QvFileInit_string_builder,
    QvFileInit_stack_trace_element,
    QvFileInit_overflow_exception,
    QvFileInit_libc,
    QvFileInit_hashable,
    QvFileInit_string_common,
    QvFileInit_string,
    QvFileInit_runtime_call_throw_exception,
    QvFileInit_future,
    QvFileInit_duration,
    QvFileInit_sleep,
    QvFileInit_atexit,
};

} // namespace

void QvInitLiterals()
{
    if (has_invoked_pkg_init_literal) {
        return;
    }
    has_invoked_pkg_init_literal = true;
    // No imports. The literal blobs are static; the instances they point to are registered here.
    Quorvel::Core::RegisterStaticInstances();
    if (QvFileLiteralInit_atexit != nullptr) {
        QvFileLiteralInit_atexit();
    }
}

void QvInitPackage()
{
    if (has_applied_pkg_init_func) {
        return;
    }
    has_applied_pkg_init_func = true; // first, so that a re-entrant call returns at once
    // No imports.
    Quorvel::Core::RegisterStaticInstances(); // before any code of the package runs
#if UINTPTR_MAX == UINT32_MAX
    QV_VRT_PreInitializePackage(nullptr); // 32-bit ARM objects pass 0
#else
    QV_VRT_PreInitializePackage(__QVMetadataStart);
#endif
    for (FileInitialiser init : kFileInitialisers) {
        if (init != nullptr) {
            init();
        }
    }
    // Last, once every global it uses exists: the implicit-exception raiser.
    if (QvThrowImplicitException != nullptr) {
        QV_VCC_RegisterImplicitExceptionRaisers(&QvThrowImplicitException);
    }
}

void QvInitRearm()
{
    has_invoked_pkg_init_literal = false;
    has_applied_pkg_init_func = false;
}

void QvInitReset(const QvInitCallback* callback)
{
    QvInitRearm();
    QvInitLiterals();
    QvInitPackage();
    if (callback != nullptr && callback->function != nullptr) {
        callback->function(callback->argument);
    }
}
