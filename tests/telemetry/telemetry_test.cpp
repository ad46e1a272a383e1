// The telemetry store: reading values, display texts with the unit preferences, names,
// freshness windows and the alarms with their timing and tunes.
#include "config/records.h"
#include "music.h"
#include "protocol/interface.h"
#include "sound_sink.h"
#include "telemetry.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Checks what the telemetry store returns, how values are turned into texts, and when alarms
// sound. Tests write the globals Telemetry, Model and Transmitter directly and then call the
// TELEMETRY functions. The type has to be chosen before a value is read or shown, because the same
// id means different things under different types. Alarm tests move a simulated clock, call
// TELEMETRY_Alarm as the housekeeping loop would and look at the notes that reach the sound sink.
// Since the globals outlive a test, the set-ups clear them first.
void clear_store()
{
    memset((void *)&Telemetry, 0, sizeof(Telemetry));
}

// Starts from cleared records and a zeroed store. Tests then choose their type themselves, after
// the store has been wiped.
struct TypeFixture : ::testing::Test {
    void SetUp() override
    {
        CONFIG_ClearModelRecord(&Model);
        CONFIG_ClearTxRecord(&Transmitter);
        clear_store();
    }
};

using TelemetryValues = TypeFixture;

TEST_F(TelemetryValues, ReadingMarksNoReadingAndSignExtends)
{
    TELEMETRY_SetType(TELEM_DSM);
    // 0xFFFF marks a missing reading for this id and is returned as 0.
    Telemetry.value[TELEM_DSM_FLOG_VOLT1] = 0xFFFF;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_VOLT1), 0);
    // 0xFFFE is 65534 as stored and becomes 65534 - 65536 = -2 for ids kept as signed 16-bit
    // values; the RPM below stays unsigned.
    Telemetry.value[TELEM_DSM_ALTITUDE] = 0xFFFE;  // s16
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_ALTITUDE), -2);
    Telemetry.value[TELEM_DSM_FLOG_RPM1] = 0xFFFE;  // as stored
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_RPM1), 0xFFFE);
    // This id has its own mark for no reading, 0x7FFF.
    Telemetry.value[TELEM_DSM_AMPS1] = 0x7FFF;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_AMPS1), 0);
    Telemetry.value[TELEM_DSM_ESC_RPM] = -1;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_ESC_RPM), 0);
    // Wider than 16 bits: the value must neither be cut nor sign-extended. For this id -1 is the
    // mark for no reading.
    Telemetry.value[TELEM_DSM_ESC_RPM] = 0x18000;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_ESC_RPM), 0x18000);

    TELEMETRY_SetType(TELEM_DEVO);
    Telemetry.value[TELEM_DEVO_TEMP2] = 255;
    // The underscore function still returns the mark 0xFFFF, here made from the stored 255, and
    // TELEMETRY_GetValue turns it into 0. Callers that must tell a missing reading from a true 0
    // need the former.
    EXPECT_EQ(_TELEMETRY_GetValue(&Telemetry, TELEM_DEVO_TEMP2), 0xFFFF);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DEVO_TEMP2), 0);
    Telemetry.value[TELEM_DEVO_VOLT1] = 0xFFFE;  // only DSM sign-extends
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DEVO_VOLT1), 0xFFFE);

    // The GPS ids read the separate gps structure and not the value array.
    Telemetry.gps.satcount = 9;
    Telemetry.gps.heading = 3599;
    Telemetry.gps.latitude = -5;
    Telemetry.gps.velocity = 1234;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_GPS_SATCOUNT), 9);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_GPS_HEADING), 3599);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_GPS_LAT), -5);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_GPS_SPEED), 1234);
    // Ids outside the known ranges, and id 0 for no source, read as 0.
    for (int idx : {-1, 0, 66, 200})
        EXPECT_EQ(TELEMETRY_GetValue(idx), 0) << idx;
}

TEST_F(TelemetryValues, TypeBitsAndCounts)
{
    // The upper four bits are set beforehand to show that choosing a type leaves them alone.
    Telemetry.capabilities = 0xF0;
    struct Case {
        int type, count;
    } cases[] = {{TELEM_DSM, 58}, {TELEM_FRSKY, 23}, {TELEM_DEVO, 9}};
    for (const Case &c : cases) {
        TELEMETRY_SetType(c.type);
        EXPECT_EQ(TELEMETRY_Type(), c.type);
        EXPECT_EQ(TELEMETRY_GetNumTelemSrc(), c.count);
        EXPECT_EQ(Telemetry.capabilities & 0xF0, 0xF0);
    }
}

// One row of the display table: the type, the id, the raw value, the unit flags and the exact text
// expected.
struct Shown {
    int type;
    int idx;
    s32 value;
    u8 units;  // Transmitter.telem
    const char *text;
};

// Without these flags the rows expect Celsius and metres.
const u8 F = TELEMUNIT_FAREN, FT = TELEMUNIT_FEET;

// Raw units differ by id. FrSky voltage is in hundredths, so 1234 shows as 12.3V, its last digit
// dropped. Devo temperature carries an offset of 20: 45 is 25C, or 25 * 9 / 5 + 32 = 77F, while a
// raw 0 stays 0 in either unit. Latitude is in thousandths of an arc second: 173222280 is 48 *
// 3600000 + 7 * 60000 + 2280. GPS speed is taken as unsigned, so -1 shows as a huge speed. The
// smallest s32 is written as a difference because its digits alone do not fit an int.
const Shown shown[] = {
    // Number display: decimals, and the last digit giving way to the unit.
    {TELEM_FRSKY, TELEM_FRSKY_VOLT1, 5, 0, "0.05V"},
    {TELEM_FRSKY, TELEM_FRSKY_VOLT1, 123, 0, "1.23V"},
    {TELEM_FRSKY, TELEM_FRSKY_VOLT1, 1234, 0, "12.3V"},
    {TELEM_FRSKY, TELEM_FRSKY_VOLT1, 12345, 0, "123V"},
    {TELEM_FRSKY, TELEM_FRSKY_VOLT1, 0, 0, "0V"},
    {TELEM_DEVO, TELEM_DEVO_VOLT2, 5, 0, "0.5V"},
    {TELEM_DEVO, TELEM_DEVO_VOLT2, 123, 0, "12.3V"},
    {TELEM_DEVO, TELEM_DEVO_VOLT2, 1234, 0, "123V"},
    {TELEM_DEVO, TELEM_DEVO_RPM1, 30600, 0, "30600"},
    {TELEM_FRSKY, TELEM_FRSKY_RSSI, 87, 0, "87d"},
    {TELEM_FRSKY, TELEM_FRSKY_FUEL, 55, 0, "55%"},
    {TELEM_FRSKY, TELEM_FRSKY_CURRENT, 125, 0, "12.5A"},
    {TELEM_DSM, TELEM_DSM_GFORCE_X, -150, 0, "-1.50g"},
    {TELEM_DSM, TELEM_DSM_RXPCAP_CAPACITY, -2147483647 - 1, 0, "-214748364"},
    // Temperatures.
    {TELEM_DEVO, TELEM_DEVO_TEMP1, 45, 0, "25C"},
    {TELEM_DEVO, TELEM_DEVO_TEMP1, 45, F, "77F"},
    {TELEM_DEVO, TELEM_DEVO_TEMP1, 0, 0, "0C"},
    {TELEM_DEVO, TELEM_DEVO_TEMP1, 0, F, "0F"},
    {TELEM_DEVO, TELEM_DEVO_TEMP1, 10, F, "14F"},
    {TELEM_FRSKY, TELEM_FRSKY_TEMP1, -30, F, "-22F"},
    {TELEM_DSM, TELEM_DSM_FLOG_TEMP1, 100, F, "212F"},
    {TELEM_DSM, TELEM_DSM_FPCAP_TEMP, 250, 0, "25.0C"},
    {TELEM_DSM, TELEM_DSM_FPCAP_TEMP, 250, F, "77.0F"},  // tenths: the 32 degrees scale too
    {TELEM_DSM, TELEM_DSM_ESC_TEMP1, 1000, F, "212F"},
    // Altitudes.
    {TELEM_FRSKY, TELEM_FRSKY_ALTITUDE, 12345, 0, "123m"},
    {TELEM_FRSKY, TELEM_FRSKY_ALTITUDE, 12345, FT, "404'"},
    {TELEM_FRSKY, TELEM_FRSKY_ALTITUDE, 150, FT, "4.92'"},
    {TELEM_FRSKY, TELEM_FRSKY_VARIO, -150, 0, "-1.50m"},
    {TELEM_DSM, TELEM_DSM_ALTITUDE, 1234, 0, "123m"},
    {TELEM_DSM, TELEM_DSM_ALTITUDE, 100, FT, "32.8'"},
    // Special texts.
    {TELEM_DSM, TELEM_DSM_AMPS1, 100, 0, "19.6A"},
    {TELEM_DSM, TELEM_DSM_AMPS1, -762, 0, "-149A"},
    {TELEM_DSM, TELEM_DSM_PBOX_ALARMV1, 1, 0, "On"},
    {TELEM_DSM, TELEM_DSM_PBOX_ALARMC2, 0, 0, "Off"},
    {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 3, 0, "ACCELERATE"},
    {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 15, 0, "PRE HEAT"},
    {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 22, 0, "PRE HEAT 2"},
    {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 26, 0, "MAX STATE"},
    {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 27, 0, ""},
    {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 40, 0, ""},
    {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, -1, 0, ""},
    {TELEM_DSM, TELEM_DSM_JETCAT_OFFCOND, 29, 0, "MAX OFF CONDITION"},
    {TELEM_DSM, TELEM_DSM_JETCAT_OFFCOND, 30, 0, ""},
    {TELEM_DSM, TELEM_DSM_JETCAT_OFFCOND, 27, 0, "2nd ENGINE DIFFERENTIAL TOO HIGH"},  // longest text
    {TELEM_DSM, 59 + 10, 5, 0, ""},  // past the GPS ids
    {TELEM_FRSKY, 30, 5, 0, ""},
    {TELEM_DEVO, 12, 5, 0, ""},
    // GPS.
    {TELEM_DEVO, TELEM_GPS_LAT, 173222280, 0, "N  48\xC2\xB0 07' 02.280\""},
    {TELEM_DEVO, TELEM_GPS_LAT, -173222280, 0, "S  48\xC2\xB0 07' 02.280\""},
    {TELEM_DSM, TELEM_GPS_LONG, -411222333, 0, "W 114\xC2\xB0 13' 42.333\""},
    {TELEM_DSM, TELEM_GPS_LONG, 0, 0, "E   0\xC2\xB0 00' 00.000\""},
    {TELEM_FRSKY, TELEM_GPS_ALT, 123456, 0, " 123.456m"},
    {TELEM_FRSKY, TELEM_GPS_ALT, 123456, FT, " 404.935ft"},
    {TELEM_FRSKY, TELEM_GPS_ALT, -500, 0, "-0.500m"},
    {TELEM_FRSKY, TELEM_GPS_SPEED, 1000, 0, "3.600km/h"},
    {TELEM_FRSKY, TELEM_GPS_SPEED, 1000, FT, "2.237mph"},
    {TELEM_FRSKY, TELEM_GPS_SATCOUNT, 7, 0, "7"},
    // Values from a hostile receiver stay within the text buffer.
    {TELEM_DEVO, TELEM_GPS_LAT, -2147483647 - 1, 0, "S 596\xC2\xB0 31' 23.648\""},
    {TELEM_FRSKY, TELEM_GPS_SPEED, -1, 0, "15461882.262km/h"},
    {TELEM_FRSKY, TELEM_GPS_ALT, -2147483647 - 1, FT, "-7043746.365ft"},
    {TELEM_DSM, TELEM_DSM_AMPS1, 2147483647, 0, "214748364A"},  // the product saturates
    {TELEM_DEVO, TELEM_DEVO_TEMP1, -2147483647 - 1, 0, "-2147483648C"},  // the offset saturates
    {TELEM_FRSKY, TELEM_GPS_HEADING, 123, 0, "12.3"},
};

TEST_F(TelemetryValues, DisplayTexts)
{
    for (const Shown &s : shown) {
        // Set for each row, so a row with 0 does not inherit the units of the row before.
        Transmitter.telem = s.units;
        TELEMETRY_SetType(s.type);
        char str[TELEM_STR_LEN];
        EXPECT_STREQ(TELEMETRY_GetValueStrByValue(str, s.idx, s.value), s.text)
            << "type " << s.type << " id " << s.idx << " value " << s.value << " units " << (int)s.units;
    }
}

TEST_F(TelemetryValues, GpsTimeAndCurrentValueTexts)
{
    char str[TELEM_STR_LEN];
    // The time is packed as year since 2000, month, day, hour, minute and second, from bit 26
    // down. The value argument is 0 and plays no part: the text comes from Telemetry.gps.time. The
    // hour is padded with a blank.
    Telemetry.gps.time = (24u << 26) | (3u << 22) | (15u << 17) | (9u << 12) | (4u << 6) | 56u;
    EXPECT_STREQ(TELEMETRY_GetValueStrByValue(str, TELEM_GPS_TIME, 0), " 9:04:56 2024-03-15");
    TELEMETRY_SetType(TELEM_DEVO);
    // The mark is read as 0 and shown as 0C, not as 255 - 20 = 235C.
    Telemetry.value[TELEM_DEVO_TEMP3] = 255;  // no reading
    EXPECT_STREQ(TELEMETRY_GetValueStr(str, TELEM_DEVO_TEMP3), "0C");
    Telemetry.value[TELEM_DEVO_TEMP3] = 60;
    EXPECT_STREQ(TELEMETRY_GetValueStr(str, TELEM_DEVO_TEMP3), "40C");
}

TEST_F(TelemetryValues, NamesAndRanges)
{
    // TELEMETRY_Name knows no GPS names and treats those ids like unknown ones: FrSky builds a
    // name from the number, the other types give an empty text. TELEMETRY_ShortName does name
    // them. Ranges are in raw units, so 800 for a DSM voltage is not 800 volts.
    struct Case {
        int type, idx;
        const char *name, *shortname;
        s32 min, max;
    } cases[] = {
        {TELEM_DEVO, 0, "None", "None", 0, 0},
        {TELEM_DEVO, TELEM_DEVO_TEMP1, "TelemT1", "Temp1", -20, 220},
        {TELEM_DEVO, TELEM_DEVO_RPM2, "TelemRPM2", "RPM2", 120, 30600},
        {TELEM_DEVO, 10, "", "", 0, 0},
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT1, "Volt1", "RxV", 0, 800},
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT2, "Volt2", "Bat", 0, 6000},
        {TELEM_DSM, TELEM_DSM_GFORCE_ZMIN, "g min Z", "g min Z", -4000, 4000},
        {TELEM_DSM, TELEM_DSM_ESC_OUTPUT, "ESC.PWR", "ESC.PWR", 0, 1270},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT3, "TelemV5", "Volt5", 0, 3000},
        {TELEM_FRSKY, TELEM_FRSKY_VOLTA, "TelemVAmp", "VoltA", 0, 4800},
        {TELEM_FRSKY, TELEM_FRSKY_CELL6, "C6", "C6", 0, 500},
        {TELEM_FRSKY, TELEM_FRSKY_DISCHARGE, "DIS", "DIS", 0, 500000},
        {TELEM_FRSKY, 24, "FrST24", "FrST24", 0, 0},
        {TELEM_FRSKY, TELEM_GPS_LAT, "FrST59", "Latitude", 0, 0},
        {TELEM_DSM, TELEM_GPS_HEADING, "", "Heading", 0, 0},
        {TELEM_DEVO, TELEM_GPS_SATCOUNT, "", "SatCount", 0, 0},
        {TELEM_DSM, 200, "", "", 0, 0},
    };
    for (const Case &c : cases) {
        // Names the row when one of the four checks fails.
        SCOPED_TRACE(testing::Message() << "type " << c.type << " id " << c.idx);
        TELEMETRY_SetType(c.type);
        char str[TELEM_STR_LEN];
        EXPECT_STREQ(TELEMETRY_Name(str, c.idx), c.name);
        EXPECT_STREQ(TELEMETRY_ShortName(str, c.idx), c.shortname);
        EXPECT_EQ(TELEMETRY_GetMinValue(c.idx), c.min);
        EXPECT_EQ(TELEMETRY_GetMaxValue(c.idx), c.max);
    }
}

// Alarms sound through the buzzer; each alarm's tune is one note of its own.
const unsigned alarm_freq[6] = {523, 587, 659, 698, 784, 880};

// The state that telemetry_off_cmds reports to the telemetry code.
u16 telemetry_off_cmds_state = PROTO_TELEM_OFF;
// A protocol entry that reports telemetry as switched off, with FrSky as its type, and answers
// other commands with 0. TelemetrySwitchedOffIsNotEvaluated installs it in place of the real
// entry.
uintptr_t telemetry_off_cmds(ProtoCmds cmd)
{
    if (cmd == PROTOCMD_TELEMETRYSTATE)
        return telemetry_off_cmds_state;
    if (cmd == PROTOCMD_TELEMETRYTYPE)
        return TELEM_FRSKY;
    return 0;
}

// Runs the alarms on the simulated clock. A test calls watch() to set an alarm, stores a value and
// calls run(), which ticks the clock and collects the audible notes in heard. The data directory
// and sound file are made once for the suite; the protocol, records and alarm state are set afresh
// for each test.
class TelemetryAlarm : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // Kept because entering the data directory changes the working directory, which is
        // process-wide.
        ASSERT_NE(getcwd(saved_cwd, sizeof(saved_cwd)), nullptr);
        root = tp::fresh_data_dir();
        tp::enter_data_dir();
        // The tunes must be on disk before SOUND_Init is called. One note for each section lets a
        // test tell from the frequency which alarm sounded: c1 is 523, the first entry of
        // alarm_freq, and so on to a1 at 880.
        std::ofstream f("media/sound.ini", std::ios::trunc);
        const char *notes[6] = {"c1", "d1", "e1", "f1", "g1", "a1"};
        for (int i = 0; i < 6; i++)
            f << "[telem_alarm" << i + 1 << "]\n" << notes[i] << " = 30\n";
        // Closing writes out the buffered text before SOUND_Init runs.
        f.close();
        SOUND_Init();
    }
    static void TearDownTestSuite()
    {
        // Leave the directory before it is removed.
        ASSERT_EQ(chdir(saved_cwd), 0);
        std::filesystem::remove_all(root);
    }
    void SetUp() override
    {
        // The protocol of the test before is shut down while Model still names it.
        PROTOCOL_DeInit();
        CONFIG_ClearModelRecord(&Model);
        CONFIG_ClearTxRecord(&Transmitter);
        // Set after clearing the record, which would overwrite it.
        Transmitter.volume = 10;
        Model.protocol = PROTOCOL_NONE;  // no telemetry: alarms are still evaluated
        PROTOCOL_Load(0);
        clear_store();
        TELEMETRY_SetType(TELEM_FRSKY);
        for (int i = 0; i < 6; i++)
            TELEMETRY_ResetAlarm(i);
        // Every deadline of an earlier test lies behind us, and so do the half-second ones
        // these calls set: each alarm is due the first time its turn comes.
        tp::set_time_ms(tp::now_ms() + 20000);
        // A call deals with one alarm, so 12 calls go round the six alarms twice.
        for (int i = 0; i < 12; i++)
            TELEMETRY_Alarm();
        tp::set_time_ms(tp::now_ms() + 500);
        // The warm-up calls may have changed the store, so it is wiped again, and the type is
        // chosen again after that.
        clear_store();
        TELEMETRY_SetType(TELEM_FRSKY);
        SOUND_Stop();
        // Emptying the sink matches notes_seen, which is 0 in a new fixture object.
        tp::sound_clear();
        heard.clear();
    }

    // Sounds above the threshold, or at or below it when `below` is set. The flag bit is set but
    // never cleared here, so reusing an alarm in the other direction needs a cleared Model first.
    void watch(int alarm, int id, s32 threshold, bool below)
    {
        Model.telem_alarm[alarm] = (u8)id;
        Model.telem_alarm_val[alarm] = threshold;
        if (below)
            Model.telem_flags |= (u8)(1 << alarm);
    }

    // `at` is the clock at the end of the tick in which the note was found, so it is no finer than
    // the step.
    struct Sound {
        u32 at;
        unsigned freq;
    };
    std::vector<Sound> heard;
    // How many of the sink's notes were already looked at; run() starts from here so that a note
    // is not counted twice.
    size_t notes_seen = 0;

    // Housekeeping ticks of `step` ms; the value `fresh` (if any) is received every tick.
    void run(u32 ms, int fresh = -1, u32 step = 100)
    {
        // The order within a tick matters: time moves first, then the value is marked as received,
        // then the alarms are examined, so they see a value that is fresh at the new time.
        for (u32 t = 0; t < ms; t += step) {
            tp::advance_ms(step);
            if (fresh >= 0)
                TELEMETRY_SetUpdated(fresh);
            TELEMETRY_Alarm();
            const auto notes = tp::sound_notes();
            // Entries of frequency 0 are skipped and do not count as sound.
            for (size_t i = notes_seen; i < notes.size(); i++)
                if (notes[i].freq)
                    heard.push_back({tp::now_ms(), notes[i].freq});
            notes_seen = notes.size();
        }
    }
    void forget_sounds()
    {
        // The sink keeps its notes; moving the index past them is enough to ignore them.
        heard.clear();
        notes_seen = tp::sound_notes().size();
    }

    static inline char saved_cwd[4096];
    static inline std::string root;
};

TEST_F(TelemetryAlarm, EachAlarmPlaysItsOwnTune)
{
    for (int k = 0; k < 6; k++) {
        SCOPED_TRACE(k);
        CONFIG_ClearModelRecord(&Model);
        // Alarm k watches a different id, so the check of TELEMETRY_HasAlarm also shows that it is
        // tied to the right one.
        watch(k, TELEM_FRSKY_VOLT1 + k, 500, false);
        Telemetry.value[TELEM_FRSKY_VOLT1 + k] = 600;
        forget_sounds();
        run(1000, TELEM_FRSKY_VOLT1 + k);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard[0].freq, alarm_freq[k]);
        EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_FRSKY_VOLT1 + k), 1);
        // Id 0 switches the alarm off; the 3 seconds let its sound and repeat time run out before
        // the next one.
        Model.telem_alarm[k] = 0;
        run(3000);
    }
}

TEST_F(TelemetryAlarm, SoundRepeatsEveryTwoSecondsAtTheEarliest)
{
    watch(0, TELEM_FRSKY_RSSI, 50, false);
    const u32 start = tp::now_ms();
    Telemetry.value[TELEM_FRSKY_RSSI] = 80;
    run(10000, TELEM_FRSKY_RSSI);
    ASSERT_GE(heard.size(), 4u);
    EXPECT_LE(heard[0].at - start, 600u);  // one alarm per tick: at most six ticks to get to it
    for (size_t i = 1; i < heard.size(); i++) {
        EXPECT_GE(heard[i].at - heard[i - 1].at, 2000u);
        // The repeat falls due after 2000 ms and may then wait for one round of six alarms at 100
        // ms each.
        EXPECT_LE(heard[i].at - heard[i - 1].at, 2600u);
    }
}

TEST_F(TelemetryAlarm, AnAlarmIsExaminedAtMostEvery500ms)
{
    watch(0, TELEM_FRSKY_RSSI, 50, false);
    Telemetry.value[TELEM_FRSKY_RSSI] = 80;
    u32 on = 0;
    // Ticks of 10 ms fix the moment the alarm comes on closely enough to measure the 500 ms that
    // follow.
    for (int i = 0; i < 200 && !on; i++) {
        run(10, TELEM_FRSKY_RSSI, 10);
        if (TELEMETRY_HasAlarm(TELEM_FRSKY_RSSI))
            on = tp::now_ms();
    }
    ASSERT_NE(on, 0u);
    // The value drops right after the alarm was examined, so the alarm stays on until its next
    // turn.
    Telemetry.value[TELEM_FRSKY_RSSI] = 20;
    u32 off = 0;
    for (int i = 0; i < 200 && !off; i++) {
        run(10, TELEM_FRSKY_RSSI, 10);
        if (!TELEMETRY_HasAlarm(TELEM_FRSKY_RSSI))
            off = tp::now_ms();
    }
    ASSERT_NE(off, 0u);
    EXPECT_GE(off - on, 500u);
    // 500 ms of waiting plus one round of six alarms at 10 ms each.
    EXPECT_LE(off - on, 560u);
}

TEST_F(TelemetryAlarm, AboveOrAtOrBelowTheThreshold)
{
    // The value 500 appears in both directions: it is not above the threshold, but it counts as at
    // or below it.
    struct Case {
        s32 value;
        bool below;
        bool sounds;
    } cases[] = {
        {501, false, true}, {500, false, false}, {499, true, true}, {500, true, true}, {501, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.below ? " <= 500" : " > 500"));
        // Also removes the direction flag that the case before may have set.
        CONFIG_ClearModelRecord(&Model);
        run(3000);  // nothing watched: the case before falls silent
        watch(1, TELEM_FRSKY_LQI, 500, c.below);
        Telemetry.value[TELEM_FRSKY_LQI] = c.value;
        forget_sounds();
        run(1200, TELEM_FRSKY_LQI);
        EXPECT_EQ(!heard.empty(), c.sounds);
        TELEMETRY_ResetAlarm(1);
    }
}

TEST_F(TelemetryAlarm, StaleValuesSilenceTheAlarm)
{
    watch(2, TELEM_FRSKY_VOLT2, 100, false);
    Telemetry.value[TELEM_FRSKY_VOLT2] = 900;
    // Marked as received once; run() is called without a fresh id, so the value ages from here.
    TELEMETRY_SetUpdated(TELEM_FRSKY_VOLT2);
    const u32 start = tp::now_ms();
    run(20000);
    ASSERT_FALSE(heard.empty());
    // Two windows of 5 s plus one round of six ticks of 100 ms.
    EXPECT_LT(heard.back().at - start, 10600u);  // reset once two windows passed without the value
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_FRSKY_VOLT2), 0);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_FRSKY_VOLT2));
}

TEST_F(TelemetryAlarm, NeverUpdatedValuesStaySilent)
{
    watch(0, TELEM_FRSKY_RSSI, 10, false);
    // Well above the threshold, but not marked as received, so a stored value alone must not
    // trigger an alarm.
    Telemetry.value[TELEM_FRSKY_RSSI] = 900;
    run(5000);
    EXPECT_TRUE(heard.empty());
}

TEST_F(TelemetryAlarm, TelemetrySwitchedOffIsNotEvaluated)
{
    Transmitter.module_enable[CYRF6936] = {EMU_PORT_B, 1};
    // The override has to be in place before PROTOCOL_Load takes up the protocol.
    PROTOCOL_OverrideEntry(PROTOCOL_DEVO, telemetry_off_cmds);
    Model.protocol = PROTOCOL_DEVO;
    PROTOCOL_Load(0);
    watch(0, TELEM_FRSKY_RSSI, 10, false);
    Telemetry.value[TELEM_FRSKY_RSSI] = 900;
    TELEMETRY_SetUpdated(TELEM_FRSKY_RSSI);
    // The value stays fresh for the whole 12 s, so silence can only come from the telemetry state.
    run(12000, TELEM_FRSKY_RSSI);
    EXPECT_TRUE(heard.empty());
    // Not even the freshness window turns.
    Telemetry.updated[0] = 0;
    TELEMETRY_SetUpdated(TELEM_FRSKY_LQI);
    run(12000);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_LQI));
    // Taken out again so that later tests find the real entry, then the protocol is put back to
    // none.
    PROTOCOL_OverrideEntry(PROTOCOL_DEVO, nullptr);
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_Load(0);
}

TEST_F(TelemetryAlarm, MutingComparesTheChangeSinceMuting)
{
    // Muted at 600, the alarm then compares the growth with the threshold: 600 - 600 = 0 is
    // silent, 1200 - 600 = 600 is above 500 and sounds.
    watch(0, TELEM_FRSKY_RSSI, 500, false);
    Telemetry.value[TELEM_FRSKY_RSSI] = 600;
    run(1000, TELEM_FRSKY_RSSI);
    ASSERT_EQ(TELEMETRY_HasAlarm(TELEM_FRSKY_RSSI), 1);
    TELEMETRY_MuteAlarm();
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_FRSKY_RSSI), 0);
    forget_sounds();
    // Longer than the 2 s repeat, so the silence comes from muting and not from waiting.
    run(4000, TELEM_FRSKY_RSSI);
    EXPECT_TRUE(heard.empty());
    Telemetry.value[TELEM_FRSKY_RSSI] = 1200;  // 600 more than when muted
    run(1000, TELEM_FRSKY_RSSI);
    EXPECT_FALSE(heard.empty());

    // A below-threshold alarm mutes 256 under the value.
    CONFIG_ClearModelRecord(&Model);
    // Resets every alarm so that the muting and timing of the first half do not reach the second.
    for (int i = 0; i < 6; i++)
        TELEMETRY_ResetAlarm(i);
    watch(3, TELEM_FRSKY_FUEL, 20, true);
    Telemetry.value[TELEM_FRSKY_FUEL] = 10;
    run(1000, TELEM_FRSKY_FUEL);
    ASSERT_EQ(TELEMETRY_HasAlarm(TELEM_FRSKY_FUEL), 1);
    TELEMETRY_MuteAlarm();
    forget_sounds();
    run(3000, TELEM_FRSKY_FUEL);  // 10 - (10 - 256) = 256 > 20: silent
    EXPECT_TRUE(heard.empty());
}

// Uses no fixture, so it sets up the protocol and store itself. A mark moves from the current
// window to the previous one at a turn and is dropped at the next, so it lasts between 5 and 10
// seconds.
TEST(TelemetryFreshness, UpdatedBitsLastTwoWindows)
{
    CONFIG_ClearModelRecord(&Model);
    PROTOCOL_DeInit();
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_Load(0);
    clear_store();
    // Far enough ahead to pass a window deadline left by an earlier test.
    tp::set_time_ms(tp::now_ms() + 20000);
    TELEMETRY_Alarm();  // turns the window now; the next turn is 5 s on
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_ALL_UPDATED));
    TELEMETRY_SetUpdated(5);
    // Id 64 is kept in a later word than id 5, which is why updated[0] below holds the bit of id 5
    // alone.
    TELEMETRY_SetUpdated(64);
    EXPECT_TRUE(TELEMETRY_IsUpdated(5));
    EXPECT_TRUE(TELEMETRY_IsUpdated(64));
    EXPECT_FALSE(TELEMETRY_IsUpdated(6));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_ALL_UPDATED));
    // One millisecond short of the window's end, so this call must not turn it.
    tp::set_time_ms(tp::now_ms() + 4999);
    TELEMETRY_Alarm();
    EXPECT_EQ(Telemetry.updated[0], 1u << 5);  // not yet turned
    tp::set_time_ms(tp::now_ms() + 1);
    TELEMETRY_Alarm();
    EXPECT_EQ(Telemetry.updated[0], 0u);
    EXPECT_TRUE(TELEMETRY_IsUpdated(5));  // from the previous window
    // The second turn drops the previous window, and the mark with it.
    tp::set_time_ms(tp::now_ms() + 5000);
    TELEMETRY_Alarm();
    EXPECT_FALSE(TELEMETRY_IsUpdated(5));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_ALL_UPDATED));
    // Ids outside the bit field are neither stored nor reported. The last check shows that no
    // other id was marked by mistake.
    for (int idx : {-1, 96, 1000}) {
        TELEMETRY_SetUpdated(idx);
        EXPECT_FALSE(TELEMETRY_IsUpdated(idx));
    }
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_ALL_UPDATED));
}

}  // namespace
