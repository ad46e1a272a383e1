// Reads the screen buffer back: text cells decoded against the default font's glyphs
// and the user characters, and checksums of pixel regions for graphics.
#pragma once

#include "common.h"

#include <string>

namespace tp {

constexpr int TEXT_COLS = 33;  // the default font's 24 x 36 cells
constexpr int TEXT_ROWS = 13;
constexpr int CELL_NONE = -1;

// What text cell (col, row) shows: a glyph code 0..201, 256 + n for user character n, or
// CELL_NONE when it matches neither. Where several glyphs look the same the printable
// ASCII code wins, so an empty cell reads as ' '.
int screen_cell(int col, int row);

// One text row as UTF-8, trailing blanks removed: codes below 128 as themselves, codes
// 128..201 as the code point of that number (176 is "°"), user character n as
// user_char(n), an unrecognised cell as "\xEF\xBF\xBD" (U+FFFD).
std::string screen_row(int row);
// All rows, each ended by '\n'.
std::string screen_text();
std::string user_char(int n);
extern const char *const UNKNOWN_CELL;

// Whether pixel (x, y) shows the foreground, and a CRC-32 of the foreground bits of a
// region (one byte per pixel, row by row), for asserting graphics.
bool screen_pixel(int x, int y);
u32 screen_crc(int x, int y, int w, int h);
// Number of foreground pixels in a region.
int screen_count(int x, int y, int w, int h);

}  // namespace tp
