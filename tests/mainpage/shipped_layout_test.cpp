// Every shipped model's main page, in the states a pilot meets (timers past zero and long
// running, every switch position including hidden toggles, low and full battery): no element
// paints over another, no text is cut off, and a refresh leaves what a full redraw draws.
#include "fixture.h"

#include "emu.h"
#include "pages/text/main_page.h"

#include <vector>

namespace pagetest {
namespace {

using ShippedLayout = PageTest;

using Pixels = std::vector<bool>;

Pixels capture()
{
    // The red byte of each pixel tells foreground from background, as tp::screen_pixel reads it.
    Pixels p((size_t)LCD_WIDTH * LCD_HEIGHT);
    for (size_t i = 0; i < p.size(); i++)
        p[i] = emu_image[i * 3] != 0;
    return p;
}

std::string where(const Pixels &a, const Pixels &b)
{
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i])
            return "first difference at pixel (" + std::to_string(i % LCD_WIDTH) + ", " +
                   std::to_string(i / LCD_WIDTH) + ")";
    return "";
}

// The page drawn with only element `only` of the model's layout (-1: none, the name alone).
Pixels draw_alone(const struct elem (&layout)[LAYOUT_ELEMENT_COUNT], int only)
{
    memset(&Model.pagecfg2.elem, 0, sizeof(Model.pagecfg2.elem));
    if (only >= 0)
        Model.pagecfg2.elem[0] = layout[only];
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    PAGE_Event();
    GUI_DrawScreen();
    return capture();
}

// The whole page must be exactly what its elements draw each on their own, put together:
// an element that paints over another (its text, its blank cells, the icon's window) shows
// as a difference.
void expect_no_overlap(const std::string &state)
{
    struct elem layout[LAYOUT_ELEMENT_COUNT];
    memcpy(layout, Model.pagecfg2.elem, sizeof(layout));
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    PAGE_Event();
    GUI_DrawScreen();
    const Pixels whole = capture();
    const std::string text = tp::screen_text();

    Pixels merged = draw_alone(layout, -1);
    for (int i = 0; i < LAYOUT_ELEMENT_COUNT && ELEM_USED(layout[i]); i++) {
        const Pixels alone = draw_alone(layout, i);
        for (size_t p = 0; p < merged.size(); p++)
            merged[p] = merged[p] || alone[p];
    }
    memcpy(Model.pagecfg2.elem, layout, sizeof(layout));
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    PAGE_Event();
    GUI_DrawScreen();
    EXPECT_TRUE(whole == merged) << state << ": elements overlap, " << where(whole, merged) << "\n" << text;
}

// A refresh after a change must leave the screen as a full redraw of the same state draws
// it: nothing of an old value or a hidden toggle stays behind.
void expect_refresh_is_clean(const std::string &state)
{
    pass();
    const Pixels refreshed = capture();
    GUI_DrawScreen();
    EXPECT_TRUE(refreshed == capture()) << state << ": the refresh left pixels behind, " << where(refreshed, capture());
}

void set_switch(int first_input, int positions, int pos)
{
    for (int p = 0; p < positions; p++)
        tp::set_raw_input(first_input + p, p == pos ? 10000 : -10000);
}

// Runs the model's timers (their switches on) for `ms` of virtual time in one step.
void run_timers(u32 ms)
{
    TIMER_Update();
    tp::set_time_ms(tp::now_ms() + ms);
    TIMER_Update();
}

TEST_F(ShippedLayout, NoElementOverlapsAnotherOnAnyModelInAnyState)
{
    bool type_seen[MODELTYPE_MULTI + 2] = {};
    for (int model = 1; model <= 10; model++) {
        SCOPED_TRACE("model " + std::to_string(model));
        CONFIG_ReadModel(model);
        MIXER_Init();
        TIMER_Init();
        tp::set_voltage(10600);
        Transmitter.batt_alarm = 9600;
        for (int i = INP_RUD_DR0; i < INP_LAST; i++)
            tp::set_raw_input(i, -10000);
        MIXER_CalcChannels();
        show_main();
        const std::string name = Model.name;
        EXPECT_EQ(tp::screen_row(0).rfind(name, 0), 0u) << tp::screen_row(0);
        expect_no_overlap("at start");
        // The models share the layout; what differs is the name, the icon and the power.
        // Every state is checked once for each kind of model icon.
        const unsigned type = Model.type <= MODELTYPE_MULTI ? Model.type : MODELTYPE_MULTI + 1;
        if (type_seen[type])
            continue;
        type_seen[type] = true;

        // Timers past an hour: the widest texts, a count-down far below zero (inverted, with
        // its marker) and a stopwatch with hours.
        run_timers(4000000);
        expect_refresh_is_clean("timers past zero");
        expect_no_overlap("timers past zero");

        // Every position of every switch, the hidden toggle positions among them.
        const struct {
            int input, positions;
        } switches[] = {{INP_GEAR0, 2}, {INP_MIX0, 3}, {INP_FMOD0, 3}, {INP_RUD_DR0, 2}, {INP_ELE_DR0, 2}, {INP_AIL_DR0, 2}};
        for (int pos = 0; pos < 3; pos++) {
            for (const auto &s : switches)
                set_switch(s.input, s.positions, pos < s.positions ? pos : 0);
            MIXER_CalcChannels();
            expect_refresh_is_clean("switches at position " + std::to_string(pos));
            expect_no_overlap("switches at position " + std::to_string(pos));
        }

        // Low battery: the inverted text with its marker must still fit the screen.
        tp::set_voltage(9000);
        tp::advance_ms(2100);
        expect_refresh_is_clean("low battery");
        EXPECT_NE(tp::screen_text().find(" 9.00V"), std::string::npos) << tp::screen_text();
        expect_no_overlap("low battery");
    }
}

TEST_F(ShippedLayout, EveryTextIsShownWhole)
{
    CONFIG_ReadModel(1);
    TIMER_Init();
    tp::set_voltage(10600);
    show_main();
    const std::string full = tp::screen_text();
    for (const char *text : {"Trainer", "150mW", "10.60V", "05:00", "00:00"})
        EXPECT_NE(full.find(text), std::string::npos) << text << "\n" << full;
    run_timers(301000);
    pass();
    EXPECT_NE(tp::screen_text().find("\x1c-00:01"), std::string::npos) << tp::screen_text();
    run_timers(3422000);
    pass();
    const std::string later = tp::screen_text();
    for (const char *text : {"\x1c-57:03", "01:02:03"})
        EXPECT_NE(later.find(text), std::string::npos) << text << "\n" << later;
}

}  // namespace
}  // namespace pagetest
