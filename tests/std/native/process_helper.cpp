// The child program of the process tests. The first argument names what it does:
//   argv            writes each of its arguments (argv[0] included) closed by a zero byte
//   env             writes each environment entry closed by a zero byte
//   cwd             writes the working directory and a line feed
//   fds             writes "<fd> <target>\n" for each open descriptor
//   echo            copies standard input to standard output, then "echoed <n>\n" to standard error
//   wait [args...]  writes "waiting\n", then reads standard input until end of file
//   rename NAME     names its thread NAME, spends a little processor time, writes "ready\n",
//                   then reads standard input until end of file
//   exit N          exits with N
//   sleep S         sleeps S seconds
//   kill SIG        sends itself SIG
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool WriteText(const std::string& text)
{
    return WriteAll(1, text.data(), text.size());
}

// Reads standard input to its end, copying it to `copyTo` unless that is -1; the byte count.
long long Drain(int copyTo)
{
    char buffer[16384];
    long long total = 0;
    for (;;) {
        ssize_t got = read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return total;
        }
        if (copyTo >= 0 && !WriteAll(copyTo, buffer, static_cast<size_t>(got))) {
            exit(20);
        }
        total += got;
    }
}

int ListDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return 21;
    }
    std::string listing;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || atoi(entry->d_name) == dirfd(dir)) {
            continue;
        }
        char target[4096] = {};
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) < 0) {
            continue;
        }
        listing += std::string(entry->d_name) + " " + target + "\n";
    }
    closedir(dir);
    return WriteText(listing) ? 0 : 22;
}

int WriteStrings(char* const* strings)
{
    std::string out;
    for (char* const* s = strings; *s != nullptr; ++s) {
        out.append(*s);
        out.push_back('\0');
    }
    return WriteText(out) ? 0 : 23;
}

void SpendProcessorTime()
{
    volatile unsigned long sink = 0;
    for (unsigned long i = 0; i < 20000000UL; ++i) {
        sink = sink + i;
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string action = argc > 1 ? argv[1] : "";
    const char* value = argc > 2 ? argv[2] : "";
    if (action == "argv") {
        return WriteStrings(argv);
    }
    if (action == "env") {
        return WriteStrings(environ);
    }
    if (action == "cwd") {
        char path[4096];
        return getcwd(path, sizeof path) != nullptr && WriteText(std::string(path) + "\n") ? 0 : 24;
    }
    if (action == "fds") {
        return ListDescriptors();
    }
    if (action == "echo") {
        long long total = Drain(1);
        std::string summary = "echoed " + std::to_string(total) + "\n";
        return WriteAll(2, summary.data(), summary.size()) ? 0 : 25;
    }
    if (action == "wait") {
        if (!WriteText("waiting\n")) {
            return 29;
        }
        Drain(-1);
        return 0;
    }
    if (action == "rename") {
        prctl(PR_SET_NAME, value, 0, 0, 0);
        SpendProcessorTime();
        if (!WriteText("ready\n")) {
            return 26;
        }
        Drain(-1);
        return 0;
    }
    if (action == "exit") {
        return atoi(value);
    }
    if (action == "sleep") {
        sleep(static_cast<unsigned>(atoi(value)));
        return 0;
    }
    if (action == "kill") {
        kill(getpid(), atoi(value));
        return 27;
    }
    fprintf(stderr, "process helper: unknown action '%s'\n", action.c_str());
    return 28;
}
