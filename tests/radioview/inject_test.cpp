// Injected telemetry goes the whole way: built into a receiver's frame, handed to the
// simulated chip, read by the protocol's own receive path into the store, shown by the
// monitor's text and raising the model's alarm.
#include <string>

#include "radio_inject.h"
#include "radioview_fixture.h"

namespace {

struct Case {
    const char *name;
    Protocols protocol;
    const char *value;    // log name
    s32 injected;         // store units
    s32 alarm_below;      // the alarm's threshold
    const char *shown;    // the monitor's text
};

const Case cases[] = {
    {"FrSkyCell", PROTOCOL_FRSKY2WAY, "CELL1", 330, 340, "3.30V"},
    {"FrSkyRpm", PROTOCOL_FRSKY2WAY, "RPM", 1500, 2000, "1500R"},
    // (TEMP1, TEMP2, FUEL, VOLT1 and RSSI also come from the module's recorded sequence)
    {"FrSkyVolt3", PROTOCOL_FRSKY2WAY, "VOLT3", 1110, 1200, "11.1V"},
    {"DevoVoltage", PROTOCOL_DEVO, "VOLT2", 52, 60, "5.2V"},
    {"DevoTemperature", PROTOCOL_DEVO, "TEMP3", 45, 50, "25C"},  // sent as 20 + degrees
    {"SportCell", PROTOCOL_FRSKYX, "CELL4", 327, 340, "3.27V"},
    {"SportRpm", PROTOCOL_FRSKYX, "RPM", 12345, 20000, "12345R"},
    {"SportTemp", PROTOCOL_FRSKYX, "TEMP1", -5, 0, "-5C"},
    {"SportGpsAltitude", PROTOCOL_FRSKYX, "GPS_ALT", 123450, 200000, " 123.450m"},
    {"DsmFlightLogVolts", PROTOCOL_DSMX, "VOLT1", 480, 500, "4.80V"},
    {"DsmTemperature", PROTOCOL_DSM2, "TEMP1", -12, 0, "-12C"},
    {"DsmRpm", PROTOCOL_DSMX, "RPM1", 6000, 7000, "6000"},
};

class Injection : public RadioViewTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Injection, ValueReachesTheStoreTheMonitorAndTheAlarm)
{
    const Case &c = GetParam();
    // DSM listens only with its telemetry option on.
    if (c.protocol == PROTOCOL_DSM2 || c.protocol == PROTOCOL_DSMX)
        Model.proto_opts[0] = 1;
    start(c.protocol, 8, c.protocol == PROTOCOL_DEVO ? 0 : 4321);
    ASSERT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_ON);
    const radioview::InjectFamily family = radioview::inject_family(c.protocol);
    const radioview::InjectValue *v = radioview::find_inject_value(family, c.value);
    ASSERT_NE(v, nullptr);
    TELEMETRY_SetType(PROTOCOL_GetTelemetryType());
    const int chip = radioview::inject_chip(family);

    // The link id comes from the frames on the air (DSM checks none).
    capture(3, radioview::KIND_DATA, 400000);
    if (family != radioview::INJECT_DSM) {
        ASSERT_TRUE(decoder.link_id_known(c.protocol));
    }

    Model.telem_alarm[0] = (u8)v->telem_id;
    Model.telem_alarm_val[0] = c.alarm_below;
    Model.telem_flags = 1;  // alarm at or below the value
    radioview::TelemetryBuilder builder(family);
    builder.set(*v, c.injected);
    u8 key[4] = {};
    for (int i = 0; i < 4; i++)
        key[i] = sim::mfg_id()[(size_t)i];
    u8 frame[64];
    bool alarm = false;
    for (int round = 0; round < 200 && !alarm; round++) {
        if (sim::rx_pending(chip) == 0) {
            for (int part = 0; part < builder.parts(*v); part++) {
                const size_t n = builder.build_part(*v, part, decoder.link_id(), key, frame, sizeof(frame));
                ASSERT_GT(n, 0u);
                ASSERT_TRUE(radioview::inject_frame(chip, frame, n));
            }
        }
        radioview::deliver_injected();
        for (int t = 0; t < 10; t++) {
            tp::advance_ms(100);
            TELEMETRY_Alarm();
        }
        alarm = TELEMETRY_HasAlarm(v->telem_id) != 0;
    }
    EXPECT_EQ(TELEMETRY_GetValue(v->telem_id), c.injected);
    char text[32];
    EXPECT_EQ(std::string(TELEMETRY_GetValueStr(text, v->telem_id)), c.shown);
    EXPECT_TRUE(alarm) << c.value << " did not raise its alarm";

    // Above the threshold, fresh values clear the alarm (not staleness: the value keeps coming).
    builder.set(*v, c.alarm_below + 10);
    int fresh_rounds = 0;
    for (int round = 0; round < 400 && fresh_rounds < 3; round++) {
        if (sim::rx_pending(chip) == 0)
            for (int part = 0; part < builder.parts(*v); part++) {
                const size_t n = builder.build_part(*v, part, decoder.link_id(), key, frame, sizeof(frame));
                radioview::inject_frame(chip, frame, n);
            }
        radioview::deliver_injected();
        for (int t = 0; t < 10; t++) {
            tp::advance_ms(100);
            TELEMETRY_Alarm();
        }
        if (TELEMETRY_GetValue(v->telem_id) == c.alarm_below + 10 && TELEMETRY_IsUpdated(v->telem_id))
            fresh_rounds++;
    }
    EXPECT_EQ(TELEMETRY_GetValue(v->telem_id), c.alarm_below + 10);
    EXPECT_TRUE(TELEMETRY_IsUpdated(v->telem_id));
    EXPECT_EQ(TELEMETRY_HasAlarm(v->telem_id), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, Injection, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RadioViewTest, InjectionQueueIsBoundedAndCountsWhatItCannotTake)
{
    const u8 frame[16] = {};
    size_t taken = 0;
    for (int i = 0; i < 100; i++)
        taken += radioview::inject_frame(CYRF6936, frame, sizeof(frame)) ? 1 : 0;
    EXPECT_EQ(taken, 32u);
    const u32 before = radioview::injected_dropped();
    EXPECT_GE(before, 68u);
    // A chip that does not listen keeps only a few; the rest are counted, not queued.
    radioview::deliver_injected();
    EXPECT_LE(sim::rx_pending(CYRF6936), 4u);
    EXPECT_EQ(radioview::injected_dropped(), before + (32 - (u32)sim::rx_pending(CYRF6936)));
    u8 big[radioview::MAX_PAYLOAD + 1] = {};
    EXPECT_FALSE(radioview::inject_frame(CC2500, big, sizeof(big)));
    EXPECT_FALSE(radioview::inject_frame(7, frame, sizeof(frame)));
}

// The injection window hands over a frame only when nothing waits for the receiver, so a
// changed value is neither dropped nor queued behind older ones.
TEST_F(RadioViewTest, InjectionIsReadyOnlyWhenNoFrameWaitsForTheReceiver)
{
    start(PROTOCOL_FRSKY2WAY, 8, 4321);
    TELEMETRY_SetType(PROTOCOL_GetTelemetryType());
    const radioview::InjectFamily family = radioview::inject_family(PROTOCOL_FRSKY2WAY);
    const radioview::InjectValue *cell = radioview::find_inject_value(family, "CELL1");
    ASSERT_NE(cell, nullptr);
    const int chip = radioview::inject_chip(family);
    capture(3, radioview::KIND_DATA, 400000);
    ASSERT_TRUE(decoder.link_id_known(PROTOCOL_FRSKY2WAY));
    EXPECT_TRUE(radioview::inject_ready(chip));
    EXPECT_FALSE(radioview::inject_ready(-1));
    EXPECT_FALSE(radioview::inject_ready(NRF24L01 + 1));

    radioview::TelemetryBuilder builder(family);
    builder.set(*cell, 377);
    const u8 key[4] = {};
    u8 frame[64];
    const size_t n = builder.build_part(*cell, 0, decoder.link_id(), key, frame, sizeof(frame));
    ASSERT_TRUE(radioview::inject_frame(chip, frame, n));
    EXPECT_FALSE(radioview::inject_ready(chip));  // still in the queue to the chips
    radioview::deliver_injected();
    bool ready = radioview::inject_ready(chip);
    EXPECT_FALSE(ready && sim::rx_pending(chip) > 0);
    // The receiver takes it the next time it listens; then the way is free again.
    for (int t = 0; t < 5000 && !ready; t++) {
        tp::advance_ms(1);
        ready = radioview::inject_ready(chip);
    }
    EXPECT_TRUE(ready);
    for (int t = 0; t < 5000 && TELEMETRY_GetValue(cell->telem_id) != 377; t++)
        tp::advance_ms(1);
    EXPECT_EQ(TELEMETRY_GetValue(cell->telem_id), 377);
}

}  // namespace

namespace {

TEST(ReplayLog, LinesOfTheLog)
{
    struct Case {
        const char *line;
        radioview::ReplayLine kind;
        u32 time_ms;
        const char *name;
        s32 value;
    };
    const Case cases[] = {
        {"0,CELL1,410", radioview::REPLAY_ENTRY, 0, "CELL1", 410},
        {"12.5,TEMP1,-7\r\n", radioview::REPLAY_ENTRY, 12500, "TEMP1", -7},
        {"  3.075,RPM,+1500\n", radioview::REPLAY_ENTRY, 3075, "RPM", 1500},
        {"1.23456,VOLT1,5", radioview::REPLAY_ENTRY, 1234, "VOLT1", 5},
        {"time,name,value", radioview::REPLAY_SKIP, 0, "", 0},
        {"# a comment", radioview::REPLAY_SKIP, 0, "", 0},
        {"", radioview::REPLAY_SKIP, 0, "", 0},
        {"\r\n", radioview::REPLAY_SKIP, 0, "", 0},
        {"1,CELL1", radioview::REPLAY_BAD, 0, "", 0},
        {"1,,5", radioview::REPLAY_BAD, 0, "", 0},
        {"x,CELL1,5", radioview::REPLAY_BAD, 0, "", 0},
        {"1,CELL1,4.1", radioview::REPLAY_BAD, 0, "", 0},
        {"1,CELL1,99999999999", radioview::REPLAY_BAD, 0, "", 0},
        {"99999999,CELL1,1", radioview::REPLAY_BAD, 0, "", 0},
        {"1,AVERYLONGVALUENAME,1", radioview::REPLAY_BAD, 0, "", 0},
        {"1,CELL1,5,6", radioview::REPLAY_BAD, 0, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        radioview::ReplayEntry e;
        ASSERT_EQ(radioview::parse_replay_line(c.line, e), c.kind);
        if (c.kind != radioview::REPLAY_ENTRY)
            continue;
        EXPECT_EQ(e.time_ms, c.time_ms);
        EXPECT_STREQ(e.name, c.name);
        EXPECT_EQ(e.value, c.value);
    }
}

}  // namespace
