// Injected telemetry on the main page: a FrSky cell voltage set through the injection path
// reaches the protocol's receive path and a telemetry box of the main page, which turns to
// its alarm style when the model's alarm sounds.
#include <filesystem>
#include <string>
#include <unistd.h>

#include "config/display.h"
#include "gui/gui.h"
#include "pages/text/pages.h"
#include "radio_inject.h"
#include "radioview_fixture.h"
#include "screen/lcd.h"
#include "screen_text.h"

namespace {

class InjectedMainPage : public RadioViewTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(saved_cwd_, sizeof(saved_cwd_)), nullptr);
        root_ = tp::fresh_data_dir();
        tp::enter_data_dir();
        RadioViewTest::SetUp();
        LCD_Init();
        CONFIG_ReadDisplay();
        LCD_SetFont(DEFAULT_FONT.font);
        LCD_SetFontColor(0xFFFF);
    }
    void TearDown() override
    {
        RadioViewTest::TearDown();
        ASSERT_EQ(chdir(saved_cwd_), 0);
        std::filesystem::remove_all(root_);
    }
    char saved_cwd_[4096];
    std::string root_;
};

TEST_F(InjectedMainPage, ACellVoltageShowsInItsBoxAndItsAlarmStyle)
{
    start(PROTOCOL_FRSKY2WAY, 8, 4321);
    TELEMETRY_SetType(PROTOCOL_GetTelemetryType());
    const radioview::InjectFamily family = radioview::inject_family(PROTOCOL_FRSKY2WAY);
    const radioview::InjectValue *cell = radioview::find_inject_value(family, "CELL1");
    ASSERT_NE(cell, nullptr);
    capture(3, radioview::KIND_DATA, 400000);  // the link id comes from the frames on the air
    ASSERT_TRUE(decoder.link_id_known(PROTOCOL_FRSKY2WAY));

    // The main page with one small box on the cell's value (box sources 5.. are telemetry).
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    ELEM_SET(Model.pagecfg2.elem[0], 20, 10, ELEM_SMALLBOX);
    Model.pagecfg2.elem[0].src = (u8)(cell->telem_id + 4);
    Model.telem_alarm[0] = (u8)cell->telem_id;
    Model.telem_alarm_val[0] = 340;
    Model.telem_flags = 1;  // alarm at or below 3.40 V
    GUI_HandleButtons(1);
    PAGE_Init();
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    PAGE_Event();
    GUI_DrawScreen();

    radioview::TelemetryBuilder builder(family);
    u8 key[4] = {};
    u8 frame[64];
    const int chip = radioview::inject_chip(family);
    // Sends `value` until the store holds it fresh.
    const auto inject_until_shown = [&](s32 value) {
        builder.set(*cell, value);
        for (int round = 0; round < 200; round++) {
            if (TELEMETRY_GetValue(cell->telem_id) == value && TELEMETRY_IsUpdated(cell->telem_id))
                return true;
            if (sim::rx_pending(chip) == 0)
                for (int part = 0; part < builder.parts(*cell); part++) {
                    const size_t n = builder.build_part(*cell, part, decoder.link_id(), key, frame, sizeof(frame));
                    if (!radioview::inject_frame(chip, frame, n))
                        return false;
                }
            radioview::deliver_injected();
            for (int t = 0; t < 10; t++) {
                tp::advance_ms(100);
                TELEMETRY_Alarm();
            }
        }
        return false;
    };
    ASSERT_TRUE(inject_until_shown(410));
    for (int t = 0; t < 20; t++) {  // past the alarm's own delay
        tp::advance_ms(100);
        TELEMETRY_Alarm();
    }
    PAGE_Event();
    GUI_RefreshScreen();
    EXPECT_EQ(TELEMETRY_HasAlarm(cell->telem_id), 0);
    EXPECT_EQ(tp::screen_row(5).find("4.10V"), 10u) << tp::screen_text();  // normal style: no marker

    ASSERT_TRUE(inject_until_shown(330));
    for (int t = 0; t < 20 && !TELEMETRY_HasAlarm(cell->telem_id); t++) {
        tp::advance_ms(100);
        TELEMETRY_Alarm();
    }
    ASSERT_TRUE(TELEMETRY_HasAlarm(cell->telem_id));
    PAGE_Event();
    GUI_RefreshScreen();
    // The box at unit (20, 10) is text row 5 from column 10: the alarm's marker, then the
    // value now received (not the one from before the alarm).
    EXPECT_EQ(tp::screen_row(5).find("\x1c" "3.30V"), 10u) << tp::screen_text();
}

}  // namespace
