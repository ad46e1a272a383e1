// Cost of drawing: one full redraw of the main page with everything dirty (headless), and
// one paint of the window's halved screen.
#include "config/display.h"
#include "config/model.h"
#include "config/records.h"
#include "config/tx.h"
#include "emu.h"
#include "gui/gui.h"
#include "mixer.h"
#include "pages/text/pages.h"
#include "screen/lcd.h"
#include "test_platform.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <vector>

namespace {

void BM_FullRedrawMainPage(benchmark::State &state)
{
    // Each call makes its own directory and removes it after the loop, so set-up and clean-up stay
    // outside the timing.
    const std::string root = tp::fresh_data_dir();
    tp::enter_data_dir();
    tp::reset();
    CONFIG_LoadTx();
    LCD_Init();
    CONFIG_ReadDisplay();
    LCD_SetFont(DEFAULT_FONT.font);
    CONFIG_ReadModel(1);
    MIXER_Init();
    // One pass so that the channels are calculated before the page is opened.
    MIXER_CalcChannels();
    PAGE_Init();
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    PAGE_Event();
    for (auto _ : state)
        GUI_DrawScreen();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_FullRedrawMainPage);

void BM_WindowPaint(benchmark::State &state)
{
    std::vector<u8> halved((LCD_WIDTH / 2) * (LCD_HEIGHT / 2) * 3);
    // The cast keeps the low byte, so index 7 gives 259 - 256 = 3; neighbouring bytes differ and
    // the pattern repeats every 256.
    for (size_t i = 0; i < sizeof(emu_image); i++)
        emu_image[i] = (u8)(i * 37);
    for (auto _ : state) {
        // LCD_WIDTH / 2 * 3 is worked out left to right, three bytes for each halved pixel, which
        // matches the rows that the buffer was sized for.
        EMU_Resample(emu_image, LCD_WIDTH, LCD_HEIGHT, 3, LCD_WIDTH * 3, halved.data(), LCD_WIDTH / 2,
                     LCD_HEIGHT / 2, 3, LCD_WIDTH / 2 * 3, 3);
        benchmark::DoNotOptimize(halved.data());
    }
}
BENCHMARK(BM_WindowPaint);

}  // namespace

BENCHMARK_MAIN();
