// PPM output, the USB joystick report and the RF test: pulse widths and reports as tables of
// channel values and options, the trainer-socket interplay, and the test packet on each of
// the four chip simulators.
#include "chip_sim.h"
#include "config/records.h"
#include "emu.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "protocol/spi/cc2500.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Shared between hid_sink, which appends, and the tests, which count. It is cleared in SetUp and
// again before each HID case.
std::vector<std::vector<s8>> reports;
void hid_sink(const s8 *r, u8 n) { reports.emplace_back(r, r + n); }

// Base of the PPM, HID and RF tests. It starts from a cleared transmitter, model and channel set
// with no timer running, and fits no radio module itself.
class OutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The timer and both callbacks go first, so nothing an earlier test left behind can run
        // while the state below is being cleared.
        CLOCK_StopTimer();
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
        tp::reset();
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        CONFIG_ClearModelRecord(&Model);
        for (auto &c : Channels)
            c = 0;
        tp::clear_console();
        reports.clear();
        emu_hid_sink = hid_sink;
    }
    void TearDown() override
    {
        // The timer stops before the sink is taken away, so no report can be due while
        // emu_hid_sink is null.
        CLOCK_StopTimer();
        emu_hid_sink = nullptr;
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::reset();
    }
    // Builds the exact console line of one pulse train. Widths are padded to four digits and each
    // is followed by a space, the last one too: low 400 with 1500 and 700 gives "PPM: low=400 1500
    // 0700 " and a newline.
    static std::string ppm_line(int low, const std::vector<int> &widths)
    {
        std::string s = "PPM: low=" + std::to_string(low) + " ";
        char buf[16];
        for (int w : widths) {
            snprintf(buf, sizeof(buf), "%04d ", w);
            s += buf;
        }
        return s + "\n";
    }
};

// A width is centre + channel * delta / 10000. With 1500 and 500, channel -3333 gives -166.65, cut
// to -166, so 1334. Channel 15000 adds 750 and gives 2250.
TEST_F(OutputTest, PpmPulseWidths)
{
    struct Case {
        s16 centre, delta, notch;
        u8 num_channels;
        std::vector<s32> channels;
        std::vector<int> widths;
    } cases[] = {
        {0, 0, 0, 4, {0, 0, 0, 0}, {1100, 1100, 1100, 1100}},  // defaults
        {0, 0, 0, 3, {10000, -10000, 5000}, {1500, 700, 1300}},
        {1500, 500, 300, 2, {10000, -3333}, {2000, 1334}},  // quotient truncated toward zero
        {1500, 500, 300, 2, {15000, -15000}, {2250, 750}},  // beyond full stick: not limited
        {1000, 100, 100, 200, std::vector<s32>(12, 10000), std::vector<int>(12, 1100)},  // count clamped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.centre * 1000 + c.num_channels);
        tp::clear_console();
        Model.proto_opts[0] = c.centre;
        Model.proto_opts[1] = c.delta;
        Model.proto_opts[2] = c.notch;
        // A centre of 0 marks options that were never set, so such a case leaves all four at 0 and
        // expects the start to supply them: centre 1100, delta 400, notch 400 and frame size
        // 22500.
        Model.proto_opts[3] = c.centre ? 22500 : 0;
        Model.num_channels = c.num_channels;
        // Channels past the case's list keep the values of earlier cases; num_channels keeps them
        // out of the output.
        for (size_t i = 0; i < c.channels.size(); i++)
            Channels[i] = c.channels[i];
        PPMOUT_Cmds(PROTOCMD_INIT);
        // The first train comes exactly 1000 units after the start, so one unit earlier the
        // console must still be empty.
        tp::advance_ms(999);
        EXPECT_EQ(tp::console(), "");
        tp::advance_ms(1);
        EXPECT_EQ(tp::console(), ppm_line(c.centre ? c.notch : 400, c.widths));
        if (!c.centre) {
            EXPECT_EQ(Model.proto_opts[0], 1100);  // the start filled in the defaults
            EXPECT_EQ(Model.proto_opts[3], 22500);
        }
        PPMOUT_Cmds(PROTOCMD_DEINIT);
        CLOCK_StopTimer();
    }
}

// Options are read again for every train, without a restart. With delta 200 the full stick gives
// 1100 + 200 = 1300, and the new notch 250 appears as the low time. The second train follows 3000
// units after the first.
TEST_F(OutputTest, PpmOptionsTakeEffectAtTheNextPulseTrain)
{
    Model.num_channels = 1;
    Channels[0] = 10000;
    PPMOUT_Cmds(PROTOCMD_INIT);
    tp::advance_ms(1000);
    EXPECT_EQ(tp::console(), ppm_line(400, {1500}));
    tp::clear_console();
    Model.proto_opts[1] = 200;
    Model.proto_opts[2] = 250;
    tp::advance_ms(2999);
    EXPECT_EQ(tp::console(), "");
    tp::advance_ms(1);
    EXPECT_EQ(tp::console(), ppm_line(250, {1300}));
}

TEST_F(OutputTest, PpmSocketInTrainerModeSendsNothing)
{
    for (u8 mode : {PPM_IN_TRAIN1, PPM_IN_TRAIN2, PPM_IN_SOURCE}) {
        // The mode sits in the top two bits of num_ppmin, above a six-bit field that is set to 8
        // here.
        Model.num_ppmin = (u8)(mode << 6 | 8);
        Model.num_channels = 6;
        PPMOUT_Cmds(PROTOCMD_INIT);
        tp::advance_ms(10000);
        EXPECT_EQ(tp::console(), "");
        // Still 0, so the start gave up before filling in the default options.
        EXPECT_EQ(Model.proto_opts[0], 0);
    }
}

// The limit is (frame size - notch) / (centre + delta + notch), cut to a whole number and held to
// 12 outputs. For the fourth case that is 9500 / 3000 = 3. A negative quotient gives 12, and so
// does the last case, where 1000 - 600 - 400 = 0 leaves nothing to divide by.
TEST_F(OutputTest, PpmChannelLimit)
{
    struct Case {
        s16 centre, delta, notch, period;
        uintptr_t expected;
    } cases[] = {
        {0, 0, 0, 0, 10},             // just chosen: options not read yet
        {1100, 400, 400, 22500, 11},  // (22500 - 400) / 1900
        {1000, 100, 100, 30000, 12},  // 24 is more than the outputs
        {1800, 700, 500, 10000, 3},
        {1000, 100, 100, -5000, 12},  // a negative quotient
        {1000, -600, -400, 20000, 12},  // no pulse width at all
    };
    for (const Case &c : cases) {
        Model.proto_opts[0] = c.centre;
        Model.proto_opts[1] = c.delta;
        Model.proto_opts[2] = c.notch;
        Model.proto_opts[3] = c.period;
        EXPECT_EQ(PPMOUT_Cmds(PROTOCMD_NUMCHAN), c.expected) << c.centre << " " << c.period;
    }
    // Back to unset options, for which the limit was 10. The 11 expected after the option list is
    // fetched therefore proves that the fetch stored the defaults.
    memset(Model.proto_opts, 0, sizeof(Model.proto_opts));
    ProtoOption opts[4];
    ASSERT_EQ(PROTOCOL_ParseOptions((const char *const *)PPMOUT_Cmds(PROTOCMD_GETOPTIONS), opts, 4), 4);
    EXPECT_EQ(PPMOUT_Cmds(PROTOCMD_NUMCHAN), 11u);  // reading the options set the defaults
    EXPECT_STREQ(opts[3].name, "Frame Size");
    EXPECT_EQ(opts[0].small_step, 10);
    EXPECT_EQ(opts[0].large_step, 50);
    EXPECT_EQ(opts[3].small_step, 100);
    EXPECT_EQ(opts[3].large_step, 500);
    EXPECT_EQ(PPMOUT_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ(PPMOUT_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ((int)PPMOUT_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
}

// A report has nine bytes. The first eight are channel / 100, cut toward zero and limited to 127
// either way, so 12800 gives 127 and -5099 gives -50. The ninth holds one bit for each of channels
// 9 to 12, set when the value is at least 100: 100, 99, -10000, 10000 sets bits 0 and 3, which is
// 0x09. Channels beyond num_channels report 0, even with the stick at full travel.
TEST_F(OutputTest, HidReports)
{
    struct Case {
        u8 num_channels;
        std::vector<s32> channels;
        std::vector<s8> report;
    } cases[] = {
        {8, {12800, -12800, -99, 99, 100, -100, 5050, -5099}, {127, -127, 0, 0, 1, -1, 50, -50, 0}},
        {6, {1, 2, 3, 4, 5, 6, 10000, 10000, 10000, 10000, 10000, 10000}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {12, {0, 0, 0, 0, 0, 0, 0, 0, 100, 99, -10000, 10000}, {0, 0, 0, 0, 0, 0, 0, 0, 0x09}},
        {10, {0, 0, 0, 0, 0, 0, 0, 0, 200, 200, 200, 200}, {0, 0, 0, 0, 0, 0, 0, 0, 0x03}},
        {255, {0, 0, 0, 0, 0, 0, 0, 0, 200, 200, 200, 200}, {0, 0, 0, 0, 0, 0, 0, 0, 0x0F}},  // from a bad file
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.num_channels);
        reports.clear();
        // Cleared because a case may list fewer than twelve channels, and leftovers would show up
        // in the report.
        for (auto &ch : Channels)
            ch = 0;
        for (size_t i = 0; i < c.channels.size(); i++)
            Channels[i] = c.channels[i];
        Model.num_channels = c.num_channels;
        USBHID_Cmds(PROTOCMD_INIT);
        EXPECT_EQ(emu_hid_enabled, 1);
        tp::advance_ms(1000);
        // An assert, because the next line indexes the first report.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], c.report);
        // The second report is due 50000 units after the first, so these two steps pin the period
        // to the exact unit.
        tp::advance_ms(49999);
        EXPECT_EQ(reports.size(), 1u);
        tp::advance_ms(1);
        EXPECT_EQ(reports.size(), 2u);  // twenty reports a second
        USBHID_Cmds(PROTOCMD_DEINIT);
        EXPECT_EQ(emu_hid_enabled, 0);
        CLOCK_StopTimer();
    }
    EXPECT_EQ(USBHID_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(USBHID_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ(USBHID_Cmds(PROTOCMD_GETOPTIONS), 0u);
    EXPECT_EQ(USBHID_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
}

// All four chips are fitted, so a test can check both that the chosen chip sends and that the
// others stay silent.
class TestRfTest : public OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        for (int m = CYRF6936; m <= NRF24L01; m++)
            sim::fit(m);
    }
    // The order of the four words is the order of TestRF's option list. The casts let tests store
    // out-of-range values such as -1 or 300 unchanged.
    static void options(int radio, int power, int chan, int rate)
    {
        Model.proto_opts[0] = (s16)radio;
        Model.proto_opts[1] = (s16)power;
        Model.proto_opts[2] = (s16)chan;
        Model.proto_opts[3] = (s16)rate;
    }
};

TEST_F(TestRfTest, PacketOnEachChip)
{
    // The power each chip shows for TxPower 5, read back from its simulator's frame.
    for (int m = CYRF6936; m <= NRF24L01; m++) {
        SCOPED_TRACE(m);
        // Every chip is cleared, not just the one under test, because the end of the loop requires
        // the other three to have sent nothing.
        for (int c = CYRF6936; c <= NRF24L01; c++)
            sim::clear_frames(c);
        tp::clear_console();
        // Channel 298 must come out as 42, since 298 - 256 = 42. Rate 10 means a packet every 10 *
        // 1000 units.
        options(m, 5, 256 + 42, 10);  // the channel's low 8 bits
        TESTRF_Cmds(PROTOCMD_INIT);
        EXPECT_EQ(tp::console(), "TestRF: Proto: " + std::to_string(m) + "\n");
        if (m == A7105) {
            // The bind id, and the last step after the three calibrations.
            EXPECT_EQ(sim::reg_bytes(A7105, 0x06), (std::vector<u8>{0x54, 0x75, 0xC5, 0x2A}));
            EXPECT_EQ(sim::reg(A7105, 0x25), 0x08);
        }
        // The first packet leaves 20000 units after the start and three more follow at 10000 each,
        // so the run ends right on the fourth.
        tp::advance_ms(19999);
        EXPECT_TRUE(sim::frames(m).empty());
        tp::advance_ms(1 + 3 * 10000);
        ASSERT_EQ(sim::frames(m).size(), 4u);
        // The counter in the first byte goes on from earlier runs, so its start is taken from the
        // frame and not assumed to be 0. An empty payload falls back to 0 and then fails the
        // comparison below.
        const u8 first = sim::frames(m)[0].payload.empty() ? 0 : sim::frames(m)[0].payload[0];
        for (size_t i = 0; i < 4; i++) {
            const sim::Frame &f = sim::frames(m)[i];
            std::vector<u8> expected(16, 0);
            expected[0] = (u8)(first + i);
            EXPECT_FALSE(f.xn297);
            EXPECT_EQ(f.payload, expected) << i;
            EXPECT_EQ(f.channel, 42) << i;
        }
        for (int c = CYRF6936; c <= NRF24L01; c++)
            if (c != m) {
                EXPECT_TRUE(sim::frames(c).empty()) << c;
            }
        TESTRF_Cmds(PROTOCMD_DEINIT);
    }
}

// One frame comes before the restart. Afterwards there is one at 20000 and 300 more at 5000 each,
// 302 in all. That is more than 256, so the one-byte counter must wrap on the way, and the restart
// must neither reset it nor skip a value.
TEST_F(TestRfTest, CounterSurvivesRestartsAndWraps)
{
    options(CC2500, 7, 10, 5);
    TESTRF_Cmds(PROTOCMD_INIT);
    tp::advance_ms(20000);
    ASSERT_EQ(sim::frames(CC2500).size(), 1u);
    const u8 first = sim::frames(CC2500)[0].payload[0];
    options(CC2500, 2, 10, 5);
    TESTRF_Cmds(PROTOCMD_SETOPTIONS);  // every option change restarts the test
    EXPECT_EQ(sim::reg(CC2500, CC2500_3E_PATABLE), 0x6E);  // the CC2500 set-up applies the power
    tp::advance_ms(20000 + 300 * 5000);
    const auto &f = sim::frames(CC2500);
    ASSERT_EQ(f.size(), 302u);
    for (size_t i = 1; i < f.size(); i++)
        EXPECT_EQ(f[i].payload[0], (u8)(first + i)) << i;
}

TEST_F(TestRfTest, RateZeroSendsEveryTick)
{
    options(CC2500, 0, 1, 0);  // options cleared by choosing the protocol, then radio set
    TESTRF_Cmds(PROTOCMD_INIT);
    // The first packet comes at 20000, and each of the nine further units brings another, which
    // makes ten.
    tp::advance_ms(20000 + 9);
    EXPECT_EQ(sim::frames(CC2500).size(), 10u);
}

TEST_F(TestRfTest, ModuleWithoutPinOrOutOfRange)
{
    // An empty pin entry makes the chosen A7105 count as not fitted, while the other three chips
    // stay fitted.
    Transmitter.module_enable[A7105] = {0, 0};
    options(A7105, 3, 10, 10);
    // Emptied so that the reset strobe looked for below must come from this start, not from SetUp.
    sim::clear_log(CC2500);
    sim::clear_log(CYRF6936);
    TESTRF_Cmds(PROTOCMD_INIT);
    tp::advance_ms(100000);
    EXPECT_EQ(tp::console(), "");
    for (int m = CYRF6936; m <= NRF24L01; m++)
        EXPECT_TRUE(sim::frames(m).empty()) << m;
    // The fitted chips were reset: a CC2500 reset is the SRES strobe.
    bool sres = false;
    for (const auto &t : sim::transactions(CC2500))
        sres |= !t.empty() && t[0] == CC2500_SRES;
    EXPECT_TRUE(sres);

    // 4 is the module switch's slot: with no switch configured it is a module that is not
    // fitted, and nothing is printed; with one, or for a value beyond the slots, the value is
    // printed and no chip is set up.
    for (int bad : {4, 7, -1, 300}) {
        tp::clear_console();
        options(bad, 3, 10, 10);
        TESTRF_Cmds(PROTOCMD_INIT);
        tp::advance_ms(100000);
        EXPECT_EQ(tp::console(), bad == 4 ? "" : "TestRF: Proto: " + std::to_string(bad) + "\n");
        for (int m = CYRF6936; m <= NRF24L01; m++)
            EXPECT_TRUE(sim::frames(m).empty()) << m;
    }
    Transmitter.module_enable[MULTIMOD] = {EMU_PORT_G, 0x8000};
    tp::clear_console();
    options(MULTIMOD, 3, 10, 10);
    TESTRF_Cmds(PROTOCMD_INIT);
    tp::advance_ms(100000);
    EXPECT_EQ(tp::console(), "TestRF: Proto: 4\n");
    for (int m = CYRF6936; m <= NRF24L01; m++)
        EXPECT_TRUE(sim::frames(m).empty()) << m;
    // The switch is removed again before the option list is examined.
    Transmitter.module_enable[MULTIMOD] = {};
    ProtoOption opts[4];
    ASSERT_EQ(PROTOCOL_ParseOptions((const char *const *)TESTRF_Cmds(PROTOCMD_GETOPTIONS), opts, 4), 4);
    // The list offers just the four chips, so the switch slot and the values beyond it, tried
    // above, would have to come from stored options.
    EXPECT_EQ(opts[0].count, 4);
    EXPECT_STREQ(opts[0].values[2], "CC2500");
    EXPECT_EQ(opts[1].max, 7);
    EXPECT_EQ(opts[2].min, 1);
    EXPECT_EQ(opts[3].max, 50);
}

// With no simulator answering, the start and the sending must still finish for every chip. Each
// run covers over a hundred packets at rate 5, and the single start line has to remain the whole
// console output.
TEST_F(TestRfTest, RunsOnTheEchoBus)
{
    memset(&Transmitter.module_enable, 0, sizeof(Transmitter.module_enable));
    // Each chip gets its own pin, from 0x100 for the first to 0x800 for the fourth, so all of them
    // count as fitted.
    for (int m = CYRF6936; m <= NRF24L01; m++)
        Transmitter.module_enable[m] = {EMU_PORT_G, (u16)(0x100 << m)};  // pins no simulator answers to
    for (int m = CYRF6936; m <= NRF24L01; m++) {
        tp::clear_console();
        options(m, 4, 20, 5);
        TESTRF_Cmds(PROTOCMD_INIT);
        tp::advance_ms(600000);
        EXPECT_EQ(tp::console(), "TestRF: Proto: " + std::to_string(m) + "\n");
        TESTRF_Cmds(PROTOCMD_DEINIT);
    }
}

}  // namespace
