// Telemetry configuration and monitor pages: alarms set on the page fire from values a
// DSM receiver sends through the CYRF6936 simulator; the monitor shows them and marks the
// ones that stopped arriving. FrSky D8 on the CC2500 simulator feeds the monitor and an
// alarm; the layout checks write their values into the store directly (a scripted protocol
// stands in, so that every value can be set).
#include "mainpage/fixture.h"

#include "chip_sim.h"
#include "music.h"
#include "pages/text/monitor_pages.h"
#include "protocol/interface.h"
#include "protocol/spi/cyrf6936.h"
#include "sound_sink.h"

#include <fstream>
#include <functional>
#include <vector>

namespace pagetest {
namespace {

const std::string MARK(1, '\x1c');  // the inverted style's marker before a text
const unsigned alarm_freq[6] = {523, 587, 659, 698, 784, 880};

int scripted_state = PROTO_TELEM_ON;
int scripted_type = TELEM_FRSKY;
uintptr_t scripted_cmds(ProtoCmds cmd)
{
    if (cmd == PROTOCMD_TELEMETRYSTATE)
        return (uintptr_t)(intptr_t)scripted_state;
    if (cmd == PROTOCMD_TELEMETRYTYPE)
        return (uintptr_t)scripted_type;
    return 0;
}

class TelemetryPages : public PageTest {
  protected:
    static void SetUpTestSuite()
    {
        PageTest::SetUpTestSuite();
        // One note per alarm, so the test hears which alarm sounds.
        std::ofstream f("media/sound.ini", std::ios::trunc);
        const char *notes[6] = {"c1", "d1", "e1", "f1", "g1", "a1"};
        for (int i = 0; i < 6; i++)
            f << "[telem_alarm" << i + 1 << "]\n" << notes[i] << " = 30\n";
    }
    void SetUp() override
    {
        PageTest::SetUp();
        SOUND_Init();
        Transmitter.volume = 10;
        memset(Model.telem_alarm, 0, sizeof(Model.telem_alarm));
        memset(Model.telem_alarm_val, 0, sizeof(Model.telem_alarm_val));
        Model.telem_flags = 0;
        memset(Model.proto_opts, 0, sizeof(Model.proto_opts));
        for (int i = 0; i < 6; i++)
            TELEMETRY_ResetAlarm(i);
        // Alarm deadlines of earlier tests lie behind us, and their freshness window is
        // turned out (the store itself is cleared).
        Model.protocol = PROTOCOL_NONE;
        PROTOCOL_Load(0);
        tp::set_time_ms(tp::now_ms() + 20000);
        TELEMETRY_Alarm();
        sim::reset();
        tp::sound_clear();
        heard.clear();
        notes_seen = 0;
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        PROTOCOL_OverrideEntry(PROTOCOL_FRSKYX, nullptr);
        sim::reset();
        PageTest::TearDown();
    }

    // DSMX with telemetry on, on the simulated CYRF6936.
    static void start_dsm(bool telemetry = true)
    {
        sim::fit(CYRF6936);
        Model.protocol = PROTOCOL_DSMX;
        Model.num_channels = 7;
        Model.proto_opts[0] = telemetry ? 1 : 0;
        PROTOCOL_Init(1);
    }
    static void start_scripted(int type, int state = PROTO_TELEM_ON)
    {
        scripted_type = type;
        scripted_state = state;
        PROTOCOL_OverrideEntry(PROTOCOL_FRSKYX, scripted_cmds);
        Transmitter.module_enable[CC2500].port = 1;
        Model.protocol = PROTOCOL_FRSKYX;
        PROTOCOL_Init(1);
    }

    static bool run_until(const std::function<bool()> &done, u32 max_ms)
    {
        for (u32 i = 0; i < max_ms && !done(); i++)
            tp::advance_ms(1);
        return done();
    }
    // One DSM telemetry frame in the receiver's next listening window.
    static void receive(std::vector<u8> bytes)
    {
        auto receiving = [] { return sim::reg(CYRF6936, CYRF_0E_GPIO_CTRL) == 0x20; };
        auto transmitting = [] { return sim::reg(CYRF6936, CYRF_0E_GPIO_CTRL) == 0x80; };
        ASSERT_TRUE(run_until(receiving, 40000));
        sim::queue_rx(CYRF6936, std::move(bytes));
        ASSERT_TRUE(run_until(transmitting, 20000));
    }
    static std::vector<u8> flight_log(u16 fades_a, u16 frame_loss)
    {
        std::vector<u8> p = {0x7F, 0, (u8)(fades_a >> 8), (u8)fades_a, 0, 1, 0, 2, 0, 3,
                             (u8)(frame_loss >> 8), (u8)frame_loss, 0, 2, 0x01, 0xF4};
        return p;
    }

    struct Sound {
        u32 at;
        unsigned freq;
    };
    std::vector<Sound> heard;
    size_t notes_seen = 0;
    // Housekeeping passes as the event loop runs them, the protocol running in between.
    void housekeeping(int passes)
    {
        for (int i = 0; i < passes; i++) {
            pass();
            TELEMETRY_Alarm();
            GUI_RefreshScreen();
            const auto notes = tp::sound_notes();
            for (size_t n = notes_seen; n < notes.size(); n++)
                if (notes[n].freq)
                    heard.push_back({tp::now_ms(), notes[n].freq});
            notes_seen = notes.size();
        }
    }
    static std::string cell_text(int row, int col, int len) { return tp::screen_row(row).substr((size_t)col, (size_t)len); }
    // The configuration page keeps its list position across visits: tests pick their widget.
    static void select(guiTextSelect_t (telemcfg_obj::*column)[TELEMCFG_ROWS], int row)
    {
        GUI_SetSelected(&(PAGE_Objs<telemcfg_obj>().*column)[row].header);
    }
};

TEST_F(TelemetryPages, WithoutTelemetryOnlyTheReasonIsShown)
{
    struct {
        const char *name;
        std::function<void()> start;
        const char *reason;
    } cases[] = {
        {"no telemetry", [] { Model.protocol = PROTOCOL_NONE; PROTOCOL_Init(1); }, "is not supported"},
        {"telemetry off", [] { start_dsm(false); }, "is turned off"},
        {"scripted off", [] { start_scripted(TELEM_FRSKY, PROTO_TELEM_OFF); }, "is turned off"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.start();
        for (PageID page : {PAGEID_TELEMCFG, PAGEID_TELEMMON}) {
            PAGE_ChangeByID(page, 0);
            GUI_DrawScreen();
            EXPECT_EQ(tp::screen_row(0), "") << "no title line";
            EXPECT_EQ(tp::screen_row(5), std::string(10, ' ') + "Telemetry");
            EXPECT_EQ(tp::screen_row(6), std::string(10, ' ') + c.reason);
            press(RIGHT);
            pass();
            EXPECT_EQ(PAGE_GetID(), page);
            press(EXIT);
            EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
        }
        PROTOCOL_DeInit();
    }
    EXPECT_EQ(PAGE_TelemtestSubPage(), telemetry_off);
}

TEST_F(TelemetryPages, AlarmSetOnThePageFiresFromReceivedValues)
{
    start_dsm();
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    PAGE_PushByID(PAGEID_TELEMCFG, 0);
    GUI_DrawScreen();
    EXPECT_EQ(tp::screen_row(0), "Telemetry config");
    select(&telemcfg_obj::name, 0);
    press(RIGHT);  // alarm 1 watches FadesA
    press(DOWN);   // "<=" / ">"
    press(DOWN);   // threshold
    for (int i = 0; i < 5; i++)
        press(RIGHT);
    GUI_RefreshScreen();
    EXPECT_EQ(Model.telem_alarm[0], TELEM_DSM_FLOG_FADESA);
    EXPECT_EQ(Model.telem_alarm_val[0], 5);
    EXPECT_EQ(Model.telem_flags, 0);
    const std::string row = tp::screen_row(1);
    EXPECT_NE(row.find("FadesA"), std::string::npos) << row;
    EXPECT_NE(row.find(">"), std::string::npos) << row;
    EXPECT_NE(row.find("[5"), std::string::npos) << row;

    PAGE_PushFromMain(PAGEID_TXMENU, 0);
    PAGE_PushByID(PAGEID_TELEMMON, 0);
    GUI_DrawScreen();
    EXPECT_EQ(tp::screen_row(0).rfind("Telemetry monitor", 0), 0u);
    receive(flight_log(10, 20));
    housekeeping(1);
    // Received values are plain; values never received are inverted.
    EXPECT_EQ(cell_text(1, 0, 5), "A 10 ");
    EXPECT_EQ(cell_text(1, 17, 3), "F20") << "frame loss";
    EXPECT_EQ(cell_text(3, 18, 5), "5.00V") << tp::screen_row(3);
    EXPECT_EQ(cell_text(3, 5, 2), MARK + "0") << "no temperature received";
    EXPECT_EQ(cell_text(4, 5, 2), MARK + "0") << "no battery received";

    // Within a second alarm 1 sounds, and its value blinks: inverted one refresh in four.
    housekeeping(10);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0].freq, alarm_freq[0]);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DSM_FLOG_FADESA), 1);
    int inverted = 0;
    for (int i = 0; i < 8; i++) {
        housekeeping(1);
        inverted += cell_text(1, 2, 1) == MARK;
        EXPECT_NE(tp::screen_row(1).find("10"), std::string::npos);
    }
    EXPECT_EQ(inverted, 2);
    EXPECT_EQ(cell_text(3, 5, 2), MARK + "0") << "a stale value stays inverted";

    // Enter mutes: the value stops blinking and no alarm sounds for now.
    press(ENTER);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DSM_FLOG_FADESA), 0);
    heard.clear();
    for (int i = 0; i < 8; i++) {
        housekeeping(1);
        EXPECT_EQ(cell_text(1, 2, 2), "10");
    }
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(PAGE_GetID(), PAGEID_TELEMMON);

    // Nothing more arrives: after the freshness window the received values turn inverted too.
    housekeeping(110);
    EXPECT_EQ(cell_text(1, 2, 3), MARK + "10");
    EXPECT_EQ(cell_text(3, 18, 2), MARK + "5");
    EXPECT_TRUE(heard.empty());
}

TEST_F(TelemetryPages, AlarmBelowItsThresholdAndTheComparisonToggle)
{
    start_dsm();
    Model.telem_alarm[2] = TELEM_DSM_FLOG_VOLT1;
    Model.telem_alarm_val[2] = 600;  // 6.00 V
    PAGE_ChangeByID(PAGEID_TELEMCFG, 0);
    receive(flight_log(1, 1));  // receiver at 5.00 V
    housekeeping(12);
    EXPECT_TRUE(heard.empty()) << "5.00 V is not above 6.00 V";

    // Row 3's comparison: Left or Right flips it; pressing it plays the alarm's sound.
    select(&telemcfg_obj::gtlt, 2);
    press(RIGHT);
    EXPECT_EQ(Model.telem_flags, 0) << "Right steps towards \">\"";
    press(LEFT);
    GUI_RefreshScreen();
    EXPECT_EQ(Model.telem_flags, 1 << 2);
    EXPECT_NE(tp::screen_row(3).find("<="), std::string::npos) << tp::screen_row(3);
    receive(flight_log(1, 1));
    housekeeping(12);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0].freq, alarm_freq[2]);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DSM_FLOG_VOLT1), 1);

    // Flipping back returns the alarm to idle at once.
    press(RIGHT);
    EXPECT_EQ(Model.telem_flags, 0);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DSM_FLOG_VOLT1), 0);
    press(LEFT);
    EXPECT_EQ(Model.telem_flags, 1 << 2);
    tp::sound_clear();
    notes_seen = 0;
    heard.clear();
    press(ENTER);
    housekeeping(1);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0].freq, alarm_freq[2]) << "the press lets the pilot hear the alarm";
}

TEST_F(TelemetryPages, ValueIdStepping)
{
    start_scripted(TELEM_DSM);
    PAGE_ChangeByID(PAGEID_TELEMCFG, 0);
    select(&telemcfg_obj::name, 0);
    struct {
        u8 from;
        int dir;
        u8 to;
    } cases[] = {
        {0, 1, 1},   {29, 1, 31}, {31, -1, 29}, {35, 1, 37}, {37, -1, 35}, {1, -1, 0},
        {58, 1, 58}, {0, -1, 0},  {29, 2, 31},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from * 10 + c.dir);
        Model.telem_alarm[0] = c.from;
        press(c.dir > 0 ? RIGHT : LEFT, c.dir == 2 ? 550 : 50);
        EXPECT_EQ(Model.telem_alarm[0], c.to);
    }
    // The GPS ids lie above the type's count and are never offered.
    PROTOCOL_DeInit();
    start_scripted(TELEM_FRSKY);
    PAGE_ChangeByID(PAGEID_TELEMCFG, 0);
    select(&telemcfg_obj::name, 0);
    Model.telem_alarm[0] = TELEM_FRSKY_LAST - 1;
    press(RIGHT);
    EXPECT_EQ(Model.telem_alarm[0], TELEM_FRSKY_LAST - 1);
}

TEST_F(TelemetryPages, ThresholdStepsFollowTheValuesRange)
{
    start_scripted(TELEM_DSM);
    PAGE_ChangeByID(PAGEID_TELEMCFG, 0);
    select(&telemcfg_obj::value, 0);
    struct {
        u8 id;
        s32 from;
        u32 button;
        u32 hold;
        s32 to;
    } cases[] = {
        {TELEM_DSM_JETCAT_RPM, 1000, RIGHT, 50, 1010},    // max 999999: tens from 1000 up
        {TELEM_DSM_JETCAT_RPM, 1000, LEFT, 50, 999},      // ones below
        {TELEM_DSM_JETCAT_RPM, 10000, RIGHT, 50, 10100},  // hundreds from 10000 up
        {TELEM_DSM_JETCAT_RPM, 10000, LEFT, 50, 9990},
        {TELEM_DSM_JETCAT_RPM, 10000, RIGHT, 550, 11000},
        {TELEM_DSM_FLOG_RPM1, 1000, RIGHT, 50, 1050},     // min 200: always fifties
        {TELEM_DSM_FLOG_RPM1, 1000, LEFT, 50, 950},
        {TELEM_DSM_FLOG_RPM1, 200, RIGHT, 550, 700},
        {TELEM_DSM_FLOG_FADESA, 999, RIGHT, 50, 999},     // clamped at the maximum
        {TELEM_DSM_FLOG_TEMP1, -40, LEFT, 50, -40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id * 100000 + c.from);
        Model.telem_alarm[0] = c.id;
        Model.telem_alarm_val[0] = c.from;
        press(c.button, c.hold);
        EXPECT_EQ(Model.telem_alarm_val[0], c.to);
    }

    // A threshold keeps its number when the watched value changes, shown in the new format;
    // showing it never rounds it.
    Model.telem_alarm[0] = TELEM_DSM_FLOG_VOLT1;
    Model.telem_alarm_val[0] = 1234;
    PAGE_ChangeByID(PAGEID_TELEMCFG, 0);
    GUI_DrawScreen();
    EXPECT_NE(tp::screen_row(1).find("12.3V"), std::string::npos) << tp::screen_row(1);
    select(&telemcfg_obj::name, 0);
    press(RIGHT);
    press(RIGHT);  // past "Bat" to RPM
    GUI_RefreshScreen();
    EXPECT_EQ(Model.telem_alarm[0], TELEM_DSM_FLOG_RPM1);
    EXPECT_EQ(Model.telem_alarm_val[0], 1234);
    EXPECT_NE(tp::screen_row(1).find("1234"), std::string::npos) << tp::screen_row(1);
    Model.telem_alarm[1] = 0;
    EXPECT_NE(tp::screen_row(2).find("----"), std::string::npos);
}

// The longest names and threshold texts show whole between their selector's brackets, and
// a selected name's closing bracket stays clear of the comparison beside it.
TEST_F(TelemetryPages, LongestNamesAndThresholdsShowWhole)
{
    struct {
        int type;
        u8 id;
        s32 value;
        u8 units;
        const char *name;
        const char *text;
    } cases[] = {
        {TELEM_DSM, TELEM_DSM_PBOX_VOLT1, 1000, 0, "Pbox.V1", "10.0V"},
        {TELEM_DSM, TELEM_DSM_GFORCE_XMAX, -4000, 0, "g max X", "-40.0g"},
        {TELEM_DSM, TELEM_DSM_JETCAT_RPM, 999999, 0, "Jc.RPM", "999999"},
        {TELEM_FRSKY, TELEM_FRSKY_MIN_CELL, 420, 0, "MinCell", "4.20V"},
        {TELEM_FRSKY, TELEM_FRSKY_VARIO, -500000, TELEMUNIT_FEET, "VSI", "-16400'"},
        {TELEM_FRSKY, TELEM_FRSKY_DISCHARGE, 500000, 0, "DIS", "500000D"},
    };
    const u8 old_units = Transmitter.telem;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PROTOCOL_DeInit();
        start_scripted(c.type);
        Transmitter.telem = (u8)((old_units & ~(TELEMUNIT_FEET | TELEMUNIT_FAREN)) | c.units);
        Model.telem_alarm[0] = c.id;
        Model.telem_alarm_val[0] = c.value;
        PAGE_ChangeByID(PAGEID_TELEMCFG, 0);
        select(&telemcfg_obj::value, 0);
        GUI_DrawScreen();
        EXPECT_NE(tp::screen_row(1).find(std::string("[") + c.text), std::string::npos) << tp::screen_row(1);
        select(&telemcfg_obj::name, 0);
        GUI_RefreshScreen();
        const std::string row = tp::screen_row(1);
        EXPECT_NE(row.find(c.name), std::string::npos) << row;
        EXPECT_NE(row.find("] >"), std::string::npos) << row;
        EXPECT_NE(row.find(c.text), std::string::npos) << row;
    }
    Transmitter.telem = old_units;
}

TEST_F(TelemetryPages, SubPagesAndLayouts)
{
    start_scripted(TELEM_FRSKY);
    for (int id = 1; id < TELEM_FRSKY_LAST; id++) {
        Telemetry.value[id] = id * 100;
        TELEMETRY_SetUpdated(id);
    }
    Telemetry.gps.latitude = 173222280;
    Telemetry.gps.time = (24u << 26) | (3u << 22) | (17u << 17) | (12u << 12) | (34u << 6) | 56u;
    TELEMETRY_SetUpdated(TELEM_GPS_LAT);
    PAGE_PushByID(PAGEID_TXMENU, 0);
    PAGE_PushByID(PAGEID_TELEMMON, 0);
    GUI_DrawScreen();
    pass();
    // FrSky basic: eight numbered rows with all 31 cells at once, no title text.
    EXPECT_EQ(tp::screen_row(0), "  Misc   Bat    Cells          ->");
    EXPECT_EQ(tp::screen_row(1), "1 100d   2.00V    13.0V");
    EXPECT_EQ(tp::screen_row(8), "8 400    500d");
    EXPECT_EQ(tp::screen_row(7), "7 22.0m  200A     2300D");
    EXPECT_EQ(tp::screen_text().find(MARK), std::string::npos) << "every value is fresh";

    press(RIGHT);
    pass();
    EXPECT_EQ(PAGE_TelemtestSubPage(), telemetry_gps);
    EXPECT_EQ(tp::screen_row(0), "Telemetry monitor GPS          <-");
    EXPECT_EQ(tp::screen_row(1), "Latitude:");
    EXPECT_EQ(tp::screen_row(2), "N  48\xC2\xB0 07' 02.280\"");
    EXPECT_EQ(tp::screen_row(9), "Time:");
    EXPECT_EQ(tp::screen_row(10), MARK + "12:34:56 2024-03-17") << "time not marked fresh";
    press(RIGHT);
    EXPECT_EQ(PAGE_TelemtestSubPage(), telemetry_gps);

    // Left and reopened: the monitor comes back on the sub-page last shown.
    press(EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    PAGE_PushByID(PAGEID_TELEMMON, 0);
    GUI_DrawScreen();
    EXPECT_EQ(tp::screen_row(0), "Telemetry monitor GPS          <-");
    press(LEFT);
    EXPECT_EQ(PAGE_TelemtestSubPage(), telemetry_basic);
    press(LEFT);
    EXPECT_EQ(PAGE_TelemtestSubPage(), telemetry_basic);

    // DEVO and DSM basic layouts.
    PROTOCOL_DeInit();
    start_scripted(TELEM_DEVO);
    Telemetry.value[TELEM_DEVO_TEMP1] = 45;
    Telemetry.value[TELEM_DEVO_VOLT2] = 111;
    Telemetry.value[TELEM_DEVO_RPM1] = 1200;
    for (int id : {TELEM_DEVO_TEMP1, TELEM_DEVO_VOLT2, TELEM_DEVO_RPM1})
        TELEMETRY_SetUpdated(id);
    PAGE_ChangeByID(PAGEID_TELEMMON, 0);
    GUI_DrawScreen();
    pass();
    EXPECT_EQ(tp::screen_row(0), "  Temp   Volt   RPM            ->");
    EXPECT_EQ(tp::screen_row(1), "1 25C    " + MARK + "0V    1200");
    EXPECT_EQ(tp::screen_row(2), "2 " + MARK + "0C    11.1V  " + MARK + "0");
    EXPECT_EQ(tp::screen_row(4), "4 " + MARK + "0C");

    PROTOCOL_DeInit();
    start_scripted(TELEM_DSM);
    PAGE_ChangeByID(PAGEID_TELEMMON, 0);
    GUI_DrawScreen();
    EXPECT_EQ(tp::screen_row(0), "Telemetry monitor DSM          ->");
    EXPECT_EQ(tp::screen_row(1).substr(0, 2), "A ");
    EXPECT_NE(tp::screen_row(3).find("RxV"), std::string::npos);
    EXPECT_NE(tp::screen_row(4).find("RPM"), std::string::npos);
}

// A flight pack above 10 V and a temperature in Fahrenheit fill the DSM cells before "RxV" and
// "RPM"; fresh or gone stale (with the marker), they leave those labels whole.
TEST_F(TelemetryPages, DsmValuesLeaveTheLabelsBesideThemWhole)
{
    const u8 old_units = Transmitter.telem;
    Transmitter.telem = (u8)(old_units | TELEMUNIT_FAREN);
    start_scripted(TELEM_DSM);
    Telemetry.value[TELEM_DSM_FLOG_VOLT2] = 1110;
    Telemetry.value[TELEM_DSM_FLOG_TEMP1] = 45;  // 113F
    Telemetry.value[TELEM_DSM_FLOG_VOLT1] = 495;
    Telemetry.value[TELEM_DSM_FLOG_RPM1] = 1500;
    for (int id : {TELEM_DSM_FLOG_VOLT2, TELEM_DSM_FLOG_TEMP1, TELEM_DSM_FLOG_VOLT1, TELEM_DSM_FLOG_RPM1})
        TELEMETRY_SetUpdated(id);
    PAGE_PushByID(PAGEID_TXMENU, 0);
    PAGE_PushByID(PAGEID_TELEMMON, 0);
    GUI_DrawScreen();
    for (bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "stale" : "fresh");
        if (stale) {
            // Two freshness windows without a frame.
            for (int i = 0; i < 2; i++) {
                tp::set_time_ms(tp::now_ms() + 5000);
                TELEMETRY_Alarm();
            }
            Telemetry.value[TELEM_DSM_FLOG_VOLT2] = 1120;
            Telemetry.value[TELEM_DSM_FLOG_TEMP1] = 46;
        }
        pass();
        const std::string m = stale ? MARK : "";
        const std::string temp = tp::screen_row(3), bat = tp::screen_row(4);
        EXPECT_NE(temp.find(m + (stale ? "114F" : "113F")), std::string::npos) << temp;
        EXPECT_NE(temp.find("RxV " + m + "4.95V"), std::string::npos) << temp;
        EXPECT_NE(bat.find(m + (stale ? "11.2V" : "11.1V")), std::string::npos) << bat;
        EXPECT_NE(bat.find("RPM " + m + "1500"), std::string::npos) << bat;
    }
    Transmitter.telem = old_units;
}

// A long-running alarm on alarms 4 to 6 leaves other pages, but not the telemetry pages.
// FrSky D8 on the simulated CC2500: the hub values the receiver reports (here the recorded
// ones the protocol plays where no receiver answers) reach the monitor marked fresh, the
// values it never sends stay inverted, and an alarm set on the page sounds from them.
TEST_F(TelemetryPages, FrskyValuesFromTheProtocolOnTheMonitorAndAnAlarm)
{
    sim::fit(CC2500);
    Model.protocol = PROTOCOL_FRSKY2WAY;
    // The recorded frames keep the id of the model that used them last: a round and more
    // under another model first, so that they are foreign to ours whatever ran before.
    Model.fixed_id = 0x0D8A0005;
    PROTOCOL_Init(1);
    tp::advance_ms(100 + 22 * 360);
    PROTOCOL_DeInit();
    memset(&Telemetry, 0, sizeof(Telemetry));
    Model.fixed_id = 0x0D8A0004;
    PROTOCOL_Init(1);
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    PAGE_PushByID(PAGEID_TELEMCFG, 0);
    select(&telemcfg_obj::name, 0);
    for (int i = 0; i < TELEM_FRSKY_TEMP2; i++)
        press(RIGHT);
    press(DOWN);
    press(LEFT);  // "<=": at or below the threshold of 0
    EXPECT_EQ(Model.telem_alarm[0], TELEM_FRSKY_TEMP2);
    EXPECT_EQ(Model.telem_flags, 1);
    EXPECT_EQ(Model.telem_alarm_val[0], 0);

    PAGE_PushFromMain(PAGEID_TXMENU, 0);
    PAGE_PushByID(PAGEID_TELEMMON, 0);
    GUI_DrawScreen();
    housekeeping(1);
    EXPECT_EQ(cell_text(3, 2, 3), MARK + "0C") << "nothing received yet";
    // Temp2 is in its alarm, so it blinks: inverted on one refresh in four. Received, it is
    // plain on the other three; stale, it would stay inverted on all four.
    auto temp2_received_and_blinking = [&] {
        int inverted = 0;
        for (int i = 0; i < 4; i++) {
            housekeeping(1);
            const std::string cell = cell_text(3, 2, 5);
            if (cell == MARK + "-20C")
                inverted++;
            else
                EXPECT_EQ(cell, "-20C ") << tp::screen_row(3);
        }
        EXPECT_EQ(inverted, 1);
    };
    // The first round of recorded frames carries another id; the second one is ours.
    housekeeping(130);
    EXPECT_EQ(cell_text(2, 2, 4), "26C ") << tp::screen_row(2);
    temp2_received_and_blinking();
    EXPECT_EQ(cell_text(5, 2, 5), "100% ") << tp::screen_row(5);
    EXPECT_EQ(cell_text(6, 2, 6), "-0.74m") << tp::screen_row(6);
    EXPECT_EQ(cell_text(8, 9, 2), "-3") << tp::screen_row(8) << " link RSSI, -32d to -39d";
    EXPECT_EQ(cell_text(8, 12, 1), "d") << tp::screen_row(8);
    EXPECT_EQ(cell_text(4, 2, 3), MARK + "0R") << "no RPM in the recording";
    EXPECT_EQ(cell_text(1, 18, 3), MARK + "0V") << "no cell voltages";
    ASSERT_FALSE(heard.empty()) << "Temp2 at -20 is at or below 0";
    EXPECT_EQ(heard[0].freq, alarm_freq[0]);
    // The values keep arriving: they stay fresh across many freshness windows.
    housekeeping(300);
    EXPECT_EQ(cell_text(2, 2, 4), "26C ") << tp::screen_row(2);
    temp2_received_and_blinking();
}

TEST_F(TelemetryPages, LongRunningAlarmLeavesOtherPages)
{
    start_scripted(TELEM_FRSKY);
    Model.telem_alarm[3] = TELEM_FRSKY_VOLT1;
    Model.telem_alarm_val[3] = 100;
    Telemetry.value[TELEM_FRSKY_VOLT1] = 500;
    PAGE_PushByID(PAGEID_TXMENU, 0);
    PAGE_PushByID(PAGEID_TELEMMON, 0);
    for (int i = 0; i < 12; i++) {
        TELEMETRY_SetUpdated(TELEM_FRSKY_VOLT1);
        housekeeping(1);
    }
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(PAGE_GetID(), PAGEID_TELEMMON);
    PAGE_PushByID(PAGEID_CHANMON, 0);
    for (int i = 0; i < 25; i++) {
        TELEMETRY_SetUpdated(TELEM_FRSKY_VOLT1);
        housekeeping(1);
    }
    EXPECT_NE(PAGE_GetID(), PAGEID_CHANMON);
}

}  // namespace
}  // namespace pagetest
