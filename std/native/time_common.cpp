// Time natives: the packed time-zone file through a descriptor, the local offset, file helpers.
#include "std/native/time_common.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "edgeguard/edgeguard.h"
#include "std/native/tz_index.h"

namespace {

// Serves the time package in two ways. Zone lookups open the packed file, wrap the descriptor in a
// TzSource and let ReadTzData search it through ReadAtFd, while the path helpers first turn a
// length-given path into a terminated copy that is freed right after the system call. Descriptors,
// streams and path copies are released before return, so what a caller receives does not depend on
// them.
constexpr int64_t kMaxPath = 4096;

bool ReadAtFd(void* context, uint64_t offset, void* into, size_t size)
{
    int fd = *static_cast<int*>(context);
    auto* bytes = static_cast<uint8_t*>(into);
    while (size > 0) {
        // off_t is signed, so a larger offset would turn negative in the cast below. The check is
        // repeated because offset grows with each partial read.
        if (offset > static_cast<uint64_t>(INT64_MAX)) {
            return false;
        }
        ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
        // A signal interrupted the read before any byte arrived, so the same range is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // 0 means the file ended before size bytes were read. That counts as failure, since the
        // reader promises all bytes or false.
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// A malloc'd, terminated copy of a length-given path; null for a null path, a length outside
// 1..4096 or a failed allocation or copy.
char* CopyPath(const uint8_t* path, int64_t pathLen)
{
    if (path == nullptr || pathLen < 1 || pathLen > kMaxPath) {
        return nullptr;
    }
    auto size = static_cast<size_t>(pathLen);
    auto* copy = static_cast<char*>(malloc(size + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    if (memcpy_s(copy, size + 1, path, size) != 0) {
        free(copy);
        return nullptr;
    }
    // The block has size + 1 bytes, so a path of the full 4096 still has room for its terminator
    // at index 4096.
    copy[size] = '\0';
    return copy;
}

} // namespace

namespace Quorvel::Native {

uint8_t* GetTzDataByIdFrom(const char* path, const char* tzId, int64_t* outSize)
{
    if (path == nullptr || tzId == nullptr || outSize == nullptr) {
        return nullptr;
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    uint8_t* data = nullptr;
    struct stat status {};
    if (fstat(fd, &status) == 0 && status.st_size >= 0) {
        // The source points at the local fd, so it may only be used while this function runs and
        // before the close below.
        TzSource source{ReadAtFd, &fd, static_cast<uint64_t>(status.st_size)};
        data = ReadTzData(source, tzId, outSize);
    }
    close(fd);
    return data;
}

} // namespace Quorvel::Native

uint8_t* QV_TIME_GetTzDataById(const char* tzId, int64_t* outSize)
{
    return Quorvel::Native::GetTzDataByIdFrom(QV_TIME_TZDATA_PATH, tzId, outSize);
}

int64_t QV_TIME_GetLocalTimeOffset()
{
    time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    // tm_gmtoff is in seconds east of UTC: 19800 gives 330 minutes, and -12600 gives -210.
    return static_cast<int64_t>(local.tm_gmtoff) / 60;
}

char* QV_TIME_GetRealPath(const char* path)
{
    // With a null second argument realpath allocates the result itself, which is why the caller
    // has to free it.
    return path == nullptr ? nullptr : realpath(path, nullptr);
}

int64_t QV_TIME_GetFileSize(const uint8_t* path, int64_t pathLen)
{
    struct stat status;
    if (memset_s(&status, sizeof status, 0, sizeof status) != 0) {
        return -1;
    }
    char* copy = CopyPath(path, pathLen);
    if (copy == nullptr) {
        return -1;
    }
    int rc = stat(copy, &status);
    free(copy);
    // rc is tested first, because status describes the file only when stat succeeded. Directories
    // and devices give -1 too.
    if (rc != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    return static_cast<int64_t>(status.st_size);
}

int64_t QV_TIME_ReadAllBytesFromFile(const uint8_t* path, int64_t pathLen, uint8_t* buf, int64_t len)
{
    if (buf == nullptr || len < 1) {
        return -1;
    }
    char* copy = CopyPath(path, pathLen);
    if (copy == nullptr) {
        return -1;
    }
    FILE* file = fopen(copy, "rbe");
    free(copy);
    if (file == nullptr) {
        return -1;
    }
    // A 32-bit target cannot hold more than SIZE_MAX bytes in buf anyway.
    size_t want = static_cast<uint64_t>(len) > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(len);
    // With an element size of 1 the result is a byte count: a 10-byte file read with len 64 gives
    // 10, and an empty file gives 0.
    size_t count = fread(buf, 1, want, file);
    fclose(file);
    return static_cast<int64_t>(count);
}
