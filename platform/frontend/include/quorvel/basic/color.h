// The front end's terminal colour strings: one singleton holding eleven ANSI SGR sequences.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace Quorvel {

class ColorSingleton {
public:
    // Positions of the strings inside the singleton.
    enum Index : std::size_t {
        RESET = 0,
        BRIGHT,
        BLACK,
        RED,
        GREEN,
        YELLOW,
        BLUE,
        MAGENTA,
        CYAN,
        WHITE,
        WHITE_BACKGROUND_BLACK_FOREGROUND,
        COUNT
    };

    // The one instance, built on first use; its destructor runs at exit.
    static ColorSingleton& getInstance()
    {
        static ColorSingleton singleton;
        return singleton;
    }

    const std::string& Get(std::size_t index) const { return strings.at(index); }

    ColorSingleton(const ColorSingleton&) = delete;
    ColorSingleton& operator=(const ColorSingleton&) = delete;

private:
    ColorSingleton();
    ~ColorSingleton();

    std::array<std::string, COUNT> strings;
};

} // namespace Quorvel
