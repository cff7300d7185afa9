// The fixed colour sequences of the front end (ESC [ n m).
#include "quorvel/basic/color.h"

namespace Quorvel {

ColorSingleton::ColorSingleton()
    : strings{
          "\x1b[0m",     // RESET
          "\x1b[1m",     // BRIGHT
          "\x1b[30m",    // BLACK
          "\x1b[31m",    // RED
          "\x1b[32m",    // GREEN
          "\x1b[33m",    // YELLOW
          "\x1b[34m",    // BLUE
          "\x1b[35m",    // MAGENTA
          "\x1b[36m",    // CYAN
          "\x1b[37m",    // WHITE
          "\x1b[30;47m", // WHITE_BACKGROUND_BLACK_FOREGROUND
      }
{
}

ColorSingleton::~ColorSingleton() = default;

} // namespace Quorvel
