// Size of the terminal on standard output.
#include <sys/ioctl.h>

#include "std/native/console.h"

namespace {

// The window size of descriptor 1; false when it is no terminal.
bool OutputWindow(winsize* size)
{
    return ioctl(1, TIOCGWINSZ, size) == 0;
}

} // namespace

int64_t GetTerminalWidth()
{
    winsize size{};
    return OutputWindow(&size) ? size.ws_col : 0;
}

int64_t GetTerminalHeight()
{
    winsize size{};
    return OutputWindow(&size) ? size.ws_row : 0;
}
