// FrSky D8 two-way and one-way over the CC2500 simulator: bind and data frames byte by byte
// for several ids and stick positions, hop channels, the cycle's timing, the receive window
// with telemetry frames (good, foreign, corrupt, split hub records, lost frames) and the
// recorded telemetry, and long runs with bind and restart.
#include "cc2500_fixture.h"
#include "protocol/frsky_hub.h"

namespace {

u8 chan_num(unsigned idx)
{
    if (idx > 47)
        return 0;
    return (u8)((idx * 30) % 235 + (idx == 3 || idx == 23 || idx == 47 ? 1 : 0));
}

class FrskyD8Test : public Cc2500ProtocolTest {
protected:
    static std::vector<u8> bind_frame(u32 id, unsigned state)
    {
        const unsigned b = (state % 10) * 5;
        std::vector<u8> f = {0x11, 0x03, 0x01, (u8)id, (u8)(id >> 8), (u8)b};
        for (unsigned i = 0; i < 5; i++)
            f.push_back(chan_num(b + i));
        f.insert(f.end(), 6, 0);
        f.push_back(0x01);
        return f;
    }
    // Runs a non-binding start up to just after its first receive window opened.
    static void to_first_window()
    {
        FRSKY2WAY_Cmds(PROTOCMD_INIT);
        tp::advance_ms(100 + 90 + 75 + 13);  // DATA2, DATA3, DATA4 (receive), DATA5 (SRX)
    }
    // A telemetry frame as the chip hands it over: 17 bytes after the length, then RSSI and
    // LQI with the CRC flag.
    static std::vector<u8> telem_frame(u32 id, u8 a1, u8 a2, u8 rssi, const std::vector<u8> &hub, u8 seq,
                                       u8 lqi_crc = 0xAD, u8 status_rssi = 0x20)
    {
        std::vector<u8> f(20, 0);
        const u8 head[8] = {0x11, (u8)id, (u8)(id >> 8), a1, a2, rssi, (u8)hub.size(), seq};
        for (int i = 0; i < 8; i++)
            f[i] = head[i];
        for (size_t i = 0; i < hub.size() && 8 + i < 18; i++)
            f[8 + i] = hub[i];
        f[18] = status_rssi;
        f[19] = lqi_crc;
        return f;
    }
    // Delivers one frame into the next receive window and runs until it has been read.
    static void deliver(const std::vector<u8> &f)
    {
        sim::queue_rx(CC2500, f);
        tp::advance_ms(360);
    }
};

TEST_F(FrskyD8Test, HopChannelRule)
{
    const u8 first[] = {0, 30, 60, 91, 120, 150, 180, 210, 5};
    for (unsigned i = 0; i < sizeof(first); i++)
        EXPECT_EQ(chan_num(i), first[i]) << i;
    EXPECT_EQ(chan_num(23), (23 * 30) % 235 + 1);
    EXPECT_EQ(chan_num(48), 0);
}

TEST_F(FrskyD8Test, TenBindFramesOnChannelZeroThenData)
{
    for (u32 fixed : {0u, 0x12345678u, 777u}) {
        SCOPED_TRACE(fixed);
        sim::clear_frames(CC2500);
        Model.fixed_id = fixed;
        const u32 id = serial_id(fixed);
        FRSKY2WAY_Cmds(PROTOCMD_BIND);
        EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
        const std::vector<u32> t = frame_times(11);
        ASSERT_EQ(t.size(), 11u);
        for (unsigned s = 0; s < 10; s++) {
            EXPECT_EQ(frames()[s].payload, bind_frame(id, s)) << s;
            EXPECT_EQ(frames()[s].channel, 0);
            EXPECT_EQ(frames()[s].regs[CC2500_09_ADDR], 0x03);  // bind address
            EXPECT_EQ(frames()[s].regs[CC2500_1B_AGCCTRL2], 0x43);
            if (s) {
                EXPECT_EQ(t[s] - t[s - 1], 90u);
            }
        }
        const sim::Frame &data = frames()[10];
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        EXPECT_EQ(data.payload[0], 0x11);
        EXPECT_EQ(data.payload[1], (u8)id);
        EXPECT_EQ(data.payload[2], (u8)(id >> 8));
        EXPECT_EQ(data.regs[CC2500_09_ADDR], (u8)id);  // the chip re-set up for data
        EXPECT_EQ(data.regs[CC2500_1B_AGCCTRL2], 0x03);
        FRSKY2WAY_Cmds(PROTOCMD_DEINIT);
    }
}

TEST_F(FrskyD8Test, DataFramesCarryEightChannelsInTwelveBits)
{
    const s32 sticks[8] = {10000, -10000, 0, 5000, -5000, 2500, 10000, 0};
    struct Case {
        u8 num_channels;
        const char *channels;  // bytes 6..17
    } cases[] = {
        {8, "2272CAF66B98 9E6022CA978B"},
        {4, "2272CAF66B98 CACACACA8888"},  // the channels the model does not use sit at centre
        {12, "2272CAF66B98 9E6022CA978B"},  // more than eight are clamped to the frame
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.num_channels);
        sim::clear_frames(CC2500);
        Model.num_channels = c.num_channels;
        for (int i = 0; i < 8; i++)
            Channels[i] = sticks[i];
        Channels[8] = 10000;
        FRSKY2WAY_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(1));
        const u32 id = serial_id(0);
        std::vector<u8> expected = {0x11, (u8)id, (u8)(id >> 8), 1, 8, 0x01};
        const std::vector<u8> ch = hex(c.channels);
        expected.insert(expected.end(), ch.begin(), ch.end());
        EXPECT_EQ(frames()[0].payload, expected);
        FRSKY2WAY_Cmds(PROTOCMD_DEINIT);
    }
}

TEST_F(FrskyD8Test, CycleOfThreeFramesAndAReceiveWindow)
{
    FRSKY2WAY_Cmds(PROTOCMD_INIT);
    const std::vector<u32> t = frame_times(8);
    ASSERT_EQ(t.size(), 8u);
    // Start: frames at 100 and 190, the window at 265..278, then every 360 ms three frames.
    const u32 expected[] = {100, 190, 370, 460, 550, 730, 820, 910};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(t[i], expected[i]) << i;
    // The counter skips one value per cycle, for the receive window; the hop follows it.
    const u8 counters[] = {1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(frames()[i].payload[3], counters[i]);
        EXPECT_EQ(frames()[i].channel, chan_num(counters[i] % 47));
    }
    // Receive window: on the next hop channel, switch lines turned round.
    FRSKY2WAY_Cmds(PROTOCMD_DEINIT);
}

TEST_F(FrskyD8Test, CounterWrapsAt188AndHopsModulo47)
{
    FRSKY2WAY_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(160));
    u8 last = 0;
    bool wrapped = false;
    for (const sim::Frame &f : frames()) {
        const u8 c = f.payload[3];
        EXPECT_LT(c, 188);
        EXPECT_EQ(f.channel, chan_num(c % 47));
        if (c < last)
            wrapped = true;
        last = c;
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(FrskyD8Test, TrimsAndPowerFollowTheOptions)
{
    Model.proto_opts[1] = -5;   // Freq-Fine
    Model.proto_opts[2] = 3;    // Freq-Course
    FRSKY2WAY_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(1));
    EXPECT_EQ(frames()[0].regs[CC2500_0C_FSCTRL0], 0xFB);
    EXPECT_EQ(frames()[0].regs[CC2500_0F_FREQ0], 0x2A);
    Model.proto_opts[1] = 10;
    Model.proto_opts[2] = -40;
    Model.tx_power = TXPOWER_150mW;
    ASSERT_TRUE(run_frames(5));
    EXPECT_EQ(frames()[1].regs[CC2500_0C_FSCTRL0], 10);  // the next frame
    EXPECT_EQ(frames()[1].regs[CC2500_0F_FREQ0], (u8)(-40 + 0x27));
    EXPECT_EQ(frames()[1].power, 0xA9);  // power waits for the receive step
    EXPECT_EQ(frames()[2].power, 0xFF);
}

TEST_F(FrskyD8Test, TelemetryFrameIntoTheStore)
{
    Model.fixed_id = 0x0D8A0001;
    Model.proto_opts[3] = 100;  // AD2GAIN
    const u32 id = serial_id(Model.fixed_id);
    to_first_window();
    EXPECT_EQ(sim::reg(CC2500, CC2500_02_IOCFG0), 0x2F);  // receive: the transmit line low
    deliver(telem_frame(id, 0x64, 0x32, 0x50, {}, 0, 0xAD, 0xF0));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 100 * 52 / 10);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT2], 50 * 100 * 132 / 1000);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 0x50);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], 0x2D);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], -16 / 2 - 70);  // 0xF0 is -16, halved toward zero
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_LRSSI));
    EXPECT_EQ(frames().back().regs[CC2500_02_IOCFG0], 0x6F);  // back to transmit
}

TEST_F(FrskyD8Test, BadTelemetryFramesChangeNothing)
{
    Model.fixed_id = 0x0D8A0002;
    const u32 id = serial_id(Model.fixed_id);
    std::vector<u8> good = telem_frame(id, 0x64, 0x32, 0x50, {}, 0);
    std::vector<u8> crc_clear = good;
    crc_clear.back() = 0x2D;
    std::vector<u8> foreign = good;
    foreign[2] ^= 0x01;
    std::vector<u8> short_len = good;
    short_len[0] = 0x10;  // claims one byte less than arrived
    std::vector<u8> tiny = {0x04, (u8)id, (u8)(id >> 8), 1, 2, 0x20, 0xAD};
    std::vector<u8> too_long(60, 0x11);  // more than one frame in the FIFO
    to_first_window();
    for (const auto &f : {crc_clear, foreign, short_len, tiny, too_long}) {
        deliver(f);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 0);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 0);
    }
    // A chip that reports more bytes than it holds, or more than any buffer.
    sim::queue_rx(CC2500, good, 200);
    tp::advance_ms(360);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 0);
    deliver(good);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 520);
}

TEST_F(FrskyD8Test, HubRecordsSplitAcrossFramesAndLostFrames)
{
    Model.fixed_id = 0x0D8A0003;
    const u32 id = serial_id(Model.fixed_id);
    to_first_window();
    // The first frame's sequence number resets the decoder (we start at 8).
    deliver(telem_frame(id, 1, 1, 1, {0x5E, 0x02, 0x1A}, 0));
    deliver(telem_frame(id, 1, 1, 1, {0x00, 0x5E, 0x04}, 1));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP1], 26);
    deliver(telem_frame(id, 1, 1, 1, {0x5D, 0x3E, 0x00, 0x5E}, 2));  // escaped 0x5E as the low byte
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_FUEL], 0x5E);
    // Frame 4 is lost: the record begun before the gap is dropped.
    deliver(telem_frame(id, 1, 1, 1, {0x05, 0xEC}, 3));
    deliver(telem_frame(id, 1, 1, 1, {0xFF, 0x5E}, 5));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP2], 0);
    // A hub count beyond the frame is not read at all.
    std::vector<u8> over = telem_frame(id, 1, 1, 1, {0x5E, 0x03, 0x10, 0x00, 0x5E}, 6);
    over[6] = 11;
    deliver(over);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RPM], 0);
    deliver(telem_frame(id, 1, 1, 1, {0x5E, 0x03, 0x10, 0x00, 0x5E}, 7));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RPM], 16);
}

TEST_F(FrskyD8Test, RecordedTelemetryPassesFromTheSecondRound)
{
    // Another model used the recorded frames last, for a round and five frames: they carry
    // its id, and its playback stopped part-way through the recording.
    Model.fixed_id = 0x0D8A0005;
    FRSKY2WAY_Cmds(PROTOCMD_INIT);
    tp::advance_ms(100 + 22 * 360);
    FRSKY2WAY_Cmds(PROTOCMD_DEINIT);
    memset((void *)&Telemetry, 0, sizeof(Telemetry));

    // Our start plays the recording from its first frame, which is foreign to us once.
    Model.fixed_id = 0x0D8A0004;
    FRSKY2WAY_Cmds(PROTOCMD_INIT);
    tp::advance_ms(100 + 17 * 360);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_FUEL], 0);  // the recorded id fails the check
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 0);
    tp::advance_ms(17 * 360);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_FUEL], 100);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP1], 26);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP2], -20);
    // The first altitude, 70 m and 100 cm, is the ground level; the last one read 70 m 26 cm.
    EXPECT_EQ(frsky_hub.ground_level, 7100);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_ALTITUDE], -74);
    EXPECT_GE(Telemetry.value[TELEM_FRSKY_VOLT1], 0x44 * 52 / 10);
}

TEST_F(FrskyD8Test, RestartPlaysTheRecordingFromItsFirstFrame)
{
    // A round and five frames of our own: the recorded frames carry our id from then on.
    Model.fixed_id = 0x0D8A0004;
    FRSKY2WAY_Cmds(PROTOCMD_INIT);
    tp::advance_ms(100 + 22 * 360);
    FRSKY2WAY_Cmds(PROTOCMD_DEINIT);
    memset((void *)&Telemetry, 0, sizeof(Telemetry));
    // Restarted, the first receive step reads the first recorded frame, the only one whose
    // A1 is 0x45, and nothing more.
    FRSKY2WAY_Cmds(PROTOCMD_INIT);
    tp::advance_ms(100 + 360);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 0x45 * 52 / 10);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_FUEL], 100);
    tp::advance_ms(360);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 0x44 * 52 / 10) << "then the second frame";
}

TEST_F(FrskyD8Test, CommandsAnswerTheFramework)
{
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTOCMD_NUMCHAN), 8u);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 8u);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_FRSKY);
    EXPECT_EQ((int)FRSKY2WAY_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_ON);
    Model.proto_opts[0] = 1;
    EXPECT_EQ((int)FRSKY2WAY_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_OFF);
    Model.fixed_id = 4242;
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTOCMD_CURRENT_ID), 4242u);
    ProtoOption opts[4];
    ASSERT_EQ(PROTOCOL_ParseOptions((const char *const *)FRSKY2WAY_Cmds(PROTOCMD_GETOPTIONS), opts, 4), 4);
    EXPECT_STREQ(opts[0].name, "Telemetry");
    EXPECT_EQ(opts[1].min, -127);
    EXPECT_EQ(opts[2].max, 127);
    EXPECT_EQ(opts[3].min, 1);
    EXPECT_EQ(opts[3].max, 255);
    EXPECT_EQ((intptr_t)FRSKY2WAY_Cmds(PROTOCMD_RESET), 1);
    sim::set_present(CC2500, false);
    EXPECT_EQ((intptr_t)FRSKY2WAY_Cmds(PROTOCMD_RESET), -1);

    EXPECT_EQ(FRSKY1WAY_Cmds(PROTOCMD_NUMCHAN), 8u);
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTOCMD_GETOPTIONS), 0u);
    EXPECT_EQ((int)FRSKY1WAY_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ((intptr_t)FRSKY1WAY_Cmds(PROTOCMD_RESET), -1);
}

class FrskyV8Test : public Cc2500ProtocolTest {};

TEST_F(FrskyV8Test, BindFramesWithTheirCrc)
{
    Model.fixed_id = 99;
    const u32 id = serial_id(99) & 0x7FFF;
    FRSKY1WAY_Cmds(PROTOCMD_BIND);
    const std::vector<u32> t = frame_times(3);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], 10000u);
    EXPECT_EQ(t[1] - t[0], 53460u);
    for (unsigned s = 0; s < 3; s++) {
        const unsigned b = s * 5;
        std::vector<u8> f = {0x0E, 0x03, 0x01, (u8)id, (u8)(id >> 8), (u8)b,
                             (u8)(b * 5 + 6), (u8)(b * 5 + 11), (u8)(b * 5 + 16), (u8)(b * 5 + 21), (u8)(b * 5 + 26),
                             0, 0, 0};
        f.push_back(crc8_msb(0x93, f, 14));
        EXPECT_EQ(frames()[s].payload, f) << s;
        EXPECT_EQ(frames()[s].channel, 0);
    }
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
}

TEST_F(FrskyV8Test, DataFramesAlternateHalvesAndHop)
{
    Model.num_channels = 6;
    const s32 sticks[8] = {10000, -10000, 0, 5000, -5000, 2500, 10000, 10000};
    for (int i = 0; i < 8; i++)
        Channels[i] = sticks[i];
    const u32 id = serial_id(0) & 0x7FFF;
    // The id's CRC start value: reflected-input CRC-8 (0x83) of the id bytes, high first,
    // from the bit-reversed 0x6B.
    u8 crc = 0xD6;
    for (u8 byte : {(u8)(id >> 8), (u8)id}) {
        crc ^= byte;
        for (int b = 0; b < 8; b++)
            crc = (crc & 1) ? (u8)((crc >> 1) ^ 0x83) : (u8)(crc >> 1);
    }
    FRSKY1WAY_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(10));
    u32 seed = 1;
    const u8 marks[5] = {0x0F, 0xF0, 0x0F, 0xF0, 0x00};
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(i);
        seed = seed * 170 % 30323;
        const sim::Frame &f = frames()[i];
        EXPECT_EQ(f.channel, (seed & 0xFF) % 50 * 5 + 6);
        const u8 mark = marks[i % 5];
        // 1..4: 2248 + v × 1536 / 10000; 5, 6 the same; 7, 8 unused at 2248 (0x08C8).
        std::vector<u8> expected = {0x0E, (u8)id, (u8)(id >> 8), (u8)seed, (u8)(seed >> 8), mark};
        const char *half = mark == 0xF0 ? "C805 480A C808 C808" : "C80E C802 C808 C80B";
        const std::vector<u8> ch = hex(half);
        expected.insert(expected.end(), ch.begin(), ch.end());
        expected.push_back(crc8_msb(crc, expected, 14));
        EXPECT_EQ(f.payload, expected);
    }
}

TEST_F(FrskyV8Test, BindingEndsAfter200Frames)
{
    const u32 id = serial_id(0) & 0x7FFF;
    FRSKY1WAY_Cmds(PROTOCMD_BIND);
    ASSERT_TRUE(run_frames(201, 20000000));
    // The last bind frame: bind marks, the tenth group of hop channels, on channel 0.
    EXPECT_EQ(frames()[199].payload[1], 0x03);
    EXPECT_EQ(frames()[199].payload[5], 45);
    EXPECT_EQ(frames()[199].channel, 0);
    // Then data: our id, the first hop (seed 1 x 170), channels 1..4.
    const sim::Frame &data = frames()[200];
    EXPECT_EQ(data.payload[1], (u8)id);
    EXPECT_EQ(data.payload[2], (u8)(id >> 8));
    EXPECT_EQ(data.payload[3], 170);
    EXPECT_EQ(data.payload[4], 0);
    EXPECT_EQ(data.payload[5], 0x0F);
    EXPECT_EQ(data.channel, 170 % 50 * 5 + 6);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(FrskyV8Test, TrimsWrittenAtTheNextHop)
{
    Model.proto_opts[0] = 7;
    Model.proto_opts[1] = -1;
    FRSKY1WAY_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(1));
    EXPECT_EQ(frames()[0].regs[CC2500_0C_FSCTRL0], 7);
    EXPECT_EQ(frames()[0].regs[CC2500_0F_FREQ0], (u8)(-1 - 99));
    Model.proto_opts[1] = 20;
    ASSERT_TRUE(run_frames(2));
    EXPECT_EQ(frames()[1].regs[CC2500_0F_FREQ0], (u8)(20 - 99));
}

// Ten minutes of virtual time with a bind and a restart, on the simulator and on the plain
// echo bus of the desktop: no hang, no console output, frames keep coming.
TEST_F(FrskyD8Test, LongRunsWithBindAndRestart)
{
    for (bool fitted : {true, false}) {
        for (auto cmds : {FRSKY2WAY_Cmds, FRSKY1WAY_Cmds}) {
            SCOPED_TRACE(fitted * 10 + (cmds == FRSKY1WAY_Cmds));
            if (!fitted)
                memset(&Transmitter.module_enable, 0, sizeof(Transmitter.module_enable));
            tp::clear_console();
            sim::clear_frames(CC2500);
            Model.num_channels = 12;
            cmds(PROTOCMD_BIND);
            tp::advance_ms(300000);
            cmds(PROTOCMD_INIT);
            tp::advance_ms(300000);
            if (fitted) {
                EXPECT_GT(frames().size(), cmds == FRSKY2WAY_Cmds ? 4900u : 5u);
            }
            EXPECT_EQ(tp::console(), "");
            cmds(PROTOCMD_DEINIT);
        }
    }
}

}  // namespace
