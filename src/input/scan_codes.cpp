#include "input/scan_codes.h"

#include <array>
#include <cstdint>
#include <utility>

namespace {

// (USB HID usage, DirectInput scan code), for every key of a full keyboard and the
// media and browser keys DirectInput names.
constexpr std::pair<std::uint16_t, std::uint8_t> kKeys[] = {
    {4, 0x1E},   {5, 0x30},   {6, 0x2E},   {7, 0x20},   {8, 0x12},   {9, 0x21},   // A B C D E F
    {10, 0x22},  {11, 0x23},  {12, 0x17},  {13, 0x24},  {14, 0x25},  {15, 0x26},  // G H I J K L
    {16, 0x32},  {17, 0x31},  {18, 0x18},  {19, 0x19},  {20, 0x10},  {21, 0x13},  // M N O P Q R
    {22, 0x1F},  {23, 0x14},  {24, 0x16},  {25, 0x2F},  {26, 0x11},  {27, 0x2D},  // S T U V W X
    {28, 0x15},  {29, 0x2C},                                                      // Y Z
    {30, 0x02},  {31, 0x03},  {32, 0x04},  {33, 0x05},  {34, 0x06},               // 1 2 3 4 5
    {35, 0x07},  {36, 0x08},  {37, 0x09},  {38, 0x0A},  {39, 0x0B},               // 6 7 8 9 0
    {40, 0x1C},                                                                   // Return
    {41, 0x01},                                                                   // Escape
    {42, 0x0E},                                                                   // Backspace
    {43, 0x0F},                                                                   // Tab
    {44, 0x39},                                                                   // Space
    {45, 0x0C},  {46, 0x0D},                                                      // - =
    {47, 0x1A},  {48, 0x1B},  {49, 0x2B},                                         // [ ] backslash
    {50, 0x2B},                            // ISO # (backslash position)
    {51, 0x27},  {52, 0x28},  {53, 0x29},  // ; ' grave
    {54, 0x33},  {55, 0x34},  {56, 0x35},  // , . /
    {57, 0x3A},                            // Caps Lock
    {58, 0x3B},  {59, 0x3C},  {60, 0x3D},  {61, 0x3E},  {62, 0x3F},  {63, 0x40},  // F1-F6
    {64, 0x41},  {65, 0x42},  {66, 0x43},  {67, 0x44},  {68, 0x57},  {69, 0x58},  // F7-F12
    {70, 0xB7},                                                                   // Print Screen (SysRq)
    {71, 0x46},                                                                   // Scroll Lock
    {72, 0xC5},                                                                   // Pause
    {73, 0xD2},  {74, 0xC7},  {75, 0xC9},                                         // Insert Home Page Up
    {76, 0xD3},  {77, 0xCF},  {78, 0xD1},                                         // Delete End Page Down
    {79, 0xCD},  {80, 0xCB},  {81, 0xD0},  {82, 0xC8},                            // Right Left Down Up
    {83, 0x45},                                                                   // Num Lock
    {84, 0xB5},  {85, 0x37},  {86, 0x4A},  {87, 0x4E},  {88, 0x9C},               // keypad / * - + Enter
    {89, 0x4F},  {90, 0x50},  {91, 0x51},  {92, 0x4B},  {93, 0x4C},               // keypad 1-5
    {94, 0x4D},  {95, 0x47},  {96, 0x48},  {97, 0x49},  {98, 0x52},               // keypad 6-9 0
    {99, 0x53},                                                                   // keypad .
    {100, 0x56},                                                                  // ISO \ left of Z
    {101, 0xDD},                                                                  // Application (menu key)
    {102, 0xDE},                                                                  // Power
    {103, 0x8D},                                                                  // keypad =
    {104, 0x64}, {105, 0x65}, {106, 0x66},                                        // F13-F15
    {118, 0xDD},                                                                  // Menu
    {120, 0xE8},                                                                  // Stop
    {127, 0xA0}, {128, 0xB0}, {129, 0xAE},                                        // Mute Volume+ Volume-
    {130, 0x3A}, {131, 0x45}, {132, 0x46},                                        // locking Caps Num Scroll
    {133, 0xB3},                                                                  // keypad ,
    {134, 0x8D},                                                                  // keypad = (AS/400)
    {135, 0x73},                                                                  // Ro / ABNT C1
    {136, 0x70},                                                                  // Katakana/Hiragana (Kana)
    {137, 0x7D},                                                                  // Yen
    {138, 0x79},                                                                  // Henkan (Convert)
    {139, 0x7B},                                                                  // Muhenkan (No Convert)
    {140, 0x7E},                                                                  // keypad , (ABNT C2)
    {144, 0x72},                                                                  // Hangul/English
    {145, 0x71},                                                                  // Hanja
    {146, 0x70}, {147, 0x70},                                                     // Katakana, Hiragana
    {148, 0x94},                                                                  // Zenkaku/Hankaku (Kanji)
    {154, 0xB7},                                                                  // SysReq
    {158, 0x1C},                                                                  // Return (second)
    {224, 0x1D}, {225, 0x2A}, {226, 0x38}, {227, 0xDB},                           // left Ctrl Shift Alt GUI
    {228, 0x9D}, {229, 0x36}, {230, 0xB8}, {231, 0xDC},                           // right Ctrl Shift Alt GUI
    {257, 0xB8},                                                                  // Mode (AltGr)
    {258, 0x99}, {259, 0x90}, {260, 0xA4}, {261, 0xA2}, {262, 0xA0},              // next prev stop play mute
    {263, 0xED},                                                                  // media select
    {264, 0xB2},                                                                  // browser
    {265, 0xEC},                                                                  // mail
    {266, 0xA1},                                                                  // calculator
    {267, 0xEB},                                                                  // my computer
    {268, 0xE5}, {269, 0xB2}, {270, 0xEA}, {271, 0xE9},  // web search home back forward
    {272, 0xE8}, {273, 0xE7}, {274, 0xE6},               // web stop refresh favourites
    {282, 0xDF},                                         // sleep
};

constexpr std::size_t kUsageCount = 512;

constexpr std::array<std::uint8_t, kUsageCount> BuildTable() {
  std::array<std::uint8_t, kUsageCount> table{};
  for (const auto& [usage, code] : kKeys) table[usage] = code;
  return table;
}

constexpr std::array<std::uint8_t, kUsageCount> kTable = BuildTable();

}  // namespace

int ScanCodeFromUsbUsage(int usage) {
  if (usage < 0 || usage >= static_cast<int>(kUsageCount)) return 0;
  return kTable[static_cast<std::size_t>(usage)];
}
