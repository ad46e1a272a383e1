// Common set-up of the screen tests: initialised fonts, a clear screen, an empty mapped
// window and character RAM, and a scratch directory for image files.
#pragma once

#include "platform/screen_text.h"
#include "platform/test_platform.h"
#include "screen/lcd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tp::reset();
        LCD_Init();
        if (LCD_GetMappedWindow())
            LCD_SetMappedWindow(0);
        LCD_CreateMappedWindow(1, 0, 0, 0, 0);
        memset(font_map, 0, sizeof(font_map));
        memset(font_ram, 0, sizeof(font_ram));
        LCD_Clear(0);
        LCD_SetFont(1);
        LCD_SetFontColor(0xFFFF);
        LCD_SetXY(0, 0);
        tp::clear_console();
    }

    // Writes `bytes` to a file in a scratch directory and returns its path.
    std::string write_file(const std::string &name, const std::string &bytes)
    {
        if (dir_.empty()) {
            char tmpl[] = "/tmp/tarvex-screen-XXXXXX";
            dir_ = mkdtemp(tmpl);
        }
        const std::string path = dir_ + "/" + name;
        FILE *fh = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), fh);
        fclose(fh);
        return path;
    }

    void TearDown() override
    {
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }

    // Whether mapped-window pixel (x, y) is set in `cells` (font_map or a font_ram entry).
    static bool cell_pixel(const u8 *cells, int x, int y)
    {
        const u8 *cell = cells + ((y / 18) * 6 + x / 12) * 27;
        const int c = x % 12, r = y % 18;
        return (cell[(r / 2) * 3 + c / 4] >> ((r & 1 ? 4 : 0) + 3 - (c & 3))) & 1;
    }
    static bool mapped(int x, int y) { return cell_pixel(font_map, x, y); }
    static int mapped_count()
    {
        int n = 0;
        for (int y = 0; y < MAPPED_HEIGHT; y++)
            for (int x = 0; x < MAPPED_WIDTH; x++)
                n += mapped(x, y);
        return n;
    }

private:
    std::string dir_;
};
