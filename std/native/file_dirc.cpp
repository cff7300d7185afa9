// File kinds and the working directory.
#include "std/native/file_dirc.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file-type bits of each numbered kind, kind 1 first.
constexpr mode_t kKindModes[] = {S_IFREG, S_IFDIR, S_IFCHR, S_IFBLK, S_IFIFO, S_IFLNK, S_IFSOCK};
constexpr int32_t kKinds = sizeof kKindModes / sizeof kKindModes[0];

} // namespace

bool QV_OS_IsType(const char* path, int32_t mode)
{
    struct stat status;
    return path != nullptr && lstat(path, &status) == 0 &&
        static_cast<int64_t>(status.st_mode & S_IFMT) == static_cast<int64_t>(mode);
}

bool QV_OS_IsTypeFunc(const char* path, int32_t kind)
{
    return kind >= 1 && kind <= kKinds && QV_OS_IsType(path, static_cast<int32_t>(kKindModes[kind - 1]));
}

char* QV_OS_GetCwd()
{
    return getcwd(nullptr, 0);
}
