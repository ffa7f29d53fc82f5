#include "platform/input/x11_keysyms.hpp"

#include <utility>

namespace qm {

std::optional<std::uint32_t> keysymForKeyCode(std::uint32_t keyCode) {
    // Latin-1 keysyms equal their character; the rest are the X11 function-key keysyms.
    static constexpr std::pair<std::uint32_t, std::uint32_t> table[] = {
        // Keys that bear one character.
        {0, 'a'}, {1, 's'}, {2, 'd'}, {3, 'f'}, {4, 'h'}, {5, 'g'}, {6, 'z'}, {7, 'x'},
        {8, 'c'}, {9, 'v'}, {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'},
        {17, 't'}, {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'}, {23, '5'}, {24, '='},
        {25, '9'}, {26, '7'}, {27, '-'}, {28, '8'}, {29, '0'}, {30, ']'}, {31, 'o'}, {32, 'u'},
        {33, '['}, {34, 'i'}, {35, 'p'}, {37, 'l'}, {38, 'j'}, {39, '\''}, {40, 'k'}, {41, ';'},
        {42, '\\'}, {43, ','}, {44, '/'}, {45, 'n'}, {46, 'm'}, {47, '.'}, {50, '`'},
        // Keys with a name.
        {36, 0xff0d},   // Return
        {48, 0xff09},   // Tab
        {49, ' '},      // space
        {51, 0xff08},   // BackSpace
        {53, 0xff1b},   // Escape
        {117, 0xffff},  // Delete
        {123, 0xff51},  // Left
        {124, 0xff53},  // Right
        {125, 0xff54},  // Down
        {126, 0xff52},  // Up
        {115, 0xff50},  // Home
        {119, 0xff57},  // End
        {116, 0xff55},  // Prior (Page Up)
        {121, 0xff56},  // Next (Page Down)
        {76, 0xff8d},   // KP_Enter
        {122, 0xffbe}, {120, 0xffbf}, {99, 0xffc0}, {118, 0xffc1}, {96, 0xffc2}, {97, 0xffc3},
        {98, 0xffc4}, {100, 0xffc5}, {101, 0xffc6}, {109, 0xffc7}, {103, 0xffc8}, {111, 0xffc9},  // F1 to F12
        // Further keys a binding can hold: the keypad, F13 to F19 and the help key.
        {65, 0xffae}, {67, 0xffaa}, {69, 0xffab}, {75, 0xffaf}, {78, 0xffad}, {81, 0xffbd},
        {82, 0xffb0}, {83, 0xffb1}, {84, 0xffb2}, {85, 0xffb3}, {86, 0xffb4}, {87, 0xffb5}, {88, 0xffb6},
        {89, 0xffb7}, {91, 0xffb8}, {92, 0xffb9},
        {105, 0xffca}, {107, 0xffcb}, {113, 0xffcc}, {106, 0xffcd}, {64, 0xffce}, {79, 0xffcf}, {80, 0xffd0},
        {114, 0xff63},  // Help → Insert
    };
    for (const auto& [code, keysym] : table)
        if (code == keyCode) return keysym;
    return std::nullopt;
}

}  // namespace qm
