// A synthetic package library with only a few metadata sections (no method infos, string
// pool, GC data, templates, mtable or extension lists): the absent ones must read as 0 and 0.
#include <cstdint>

#include "runtime/src/package_info.h"
#include "runtime/src/type_info.h"

#define QV_SECTION(name) __attribute__((section(name), used))

using namespace VorneRuntime;

extern "C" {

QV_SECTION(".qvmetadata.sdk.version") const char* qvSdkVersion = "1.2.0";
QV_SECTION(".qvmetadata.type.fields") char qvThingName[] = "sparse:Thing";
QV_SECTION(".qvmetadata.typeinfo") TypeInfo qvThingTi = {.name = qvThingName, .kind = TypeKind::Struct, .size = 4};
QV_SECTION(".qvmetadata.reflect.pkginfo")
PackageInfoRecord<1> qvSparsePackageInfo = {
    .info = {.typeInfoCount = 1},
    .entries = {{.typeInfo = &qvThingTi}},
};

} // extern "C"
