// H377 on the nRF24L01 simulator: the nine stored identities and how the model picks one, the
// nine-step cycle with its bind frames, the 10-bit channel frame, the console traces and a
// long run on the echo stub.
#include <cstdio>

#include "nrf2_fixture.h"

namespace {

// Row n belongs to identity n, as in FIRST_CH and BIND_TAIL, so the three tables must stay in the
// same order.
const std::vector<std::vector<u8>> ADDRESSES = {
    {0xAD, 0x9A, 0xA6, 0x69, 0xB2}, {0x92, 0x9A, 0x9D, 0x69, 0x99}, {0x92, 0xB2, 0x9D, 0x69, 0x9A},
    {0xAD, 0x9A, 0x5A, 0x69, 0x96}, {0x95, 0x9A, 0x52, 0x69, 0x99}, {0x52, 0x52, 0x52, 0x69, 0xB9},
    {0x52, 0x52, 0x52, 0x52, 0x55}, {0x92, 0xB2, 0x9D, 0x69, 0x9A}, {0x96, 0x9A, 0x45, 0x69, 0xB2},
};
// Only the first hop channel is listed. The other nineteen follow in steps of 3, so identity 6
// runs from 1 to 58 and identity 2 from 29 to 86.
const int FIRST_CH[9] = {28, 27, 29, 17, 14, 13, 1, 29, 21};
// The last four bytes of the ten-byte bind payload, after the five address bytes and a 1.
const std::vector<std::vector<u8>> BIND_TAIL = {
    {0xCF, 0x1C, 0x19, 0x1A}, {0xFF, 0x48, 0x19, 0x19}, {0xF3, 0x4D, 0x19, 0x19},
    {0x9E, 0x1F, 0x19, 0x19}, {0x8D, 0x3D, 0x19, 0x19}, {0xBD, 0x23, 0x19, 0x19},
    {0xF3, 0x28, 0x19, 0x19}, {0xF3, 0x4D, 0x19, 0x19}, {0x82, 0x8D, 0x19, 0x19},
};
// Bind frames go out on this address and data frames on the identity's own. It matches no row of
// ADDRESSES, so the helpers below can sort frames by address alone.
const std::vector<u8> BIND_ADDR = {0x32, 0xAA, 0x45, 0x45, 0x78};

class H377 : public Nrf2Test {
protected:
    // The console is cleared before the launch because start-up itself writes the traces that the
    // tests look for and count. Eight model channels keep every slot of the data frame live unless
    // a test lowers the number.
    void begin(ProtoCmds cmd = PROTOCMD_INIT)
    {
        Model.protocol = PROTOCOL_H377;
        Model.num_channels = 8;
        tp::clear_console();
        launch(H377_Cmds, cmd);
    }
    std::vector<sim::Frame> data_frames() const
    {
        std::vector<sim::Frame> out;
        for (const sim::Frame &f : frames())
            if (f.address != BIND_ADDR)
                out.push_back(f);
        return out;
    }
    std::vector<sim::Frame> bind_frames() const
    {
        std::vector<sim::Frame> out;
        for (const sim::Frame &f : frames())
            if (f.address == BIND_ADDR)
                out.push_back(f);
        return out;
    }
};

TEST_F(H377, TheFixedIdPicksOneOfNineIdentities)
{
    // Without a fixed id the shift register from ID_SEED_B, fed 0 .. 4, decides.
    u32 lfsr = ID_SEED_B;
    // The index is fed into each step, so the result depends on the order 0 to 4 as well as on the
    // seed.
    for (u8 i = 0; i < 5; i++)
        rand32_r(&lfsr, i);
    // The identity is the fixed id modulo 9: 104 gives 5 and 109 gives 1. The ids 100, 104 and 108
    // also bind on a plain start, while 99 and 109 on either side do not. An id of 0 takes its
    // identity from the generator and binds too.
    const struct {
        u32 fixed_id;
        int identity;
        bool binds;
    } cases[] = {
        {9, 0, false},   {18, 0, false},  {1, 1, false},   {7, 7, false}, {8, 8, false},
        {104, 5, true},  {100, 1, true},  {108, 0, true},  {99, 0, false}, {109, 1, false},
        {0, (int)(lfsr % 9), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "fixed id " << c.fixed_id);
        sim::clear_frames(NRF24L01);
        Model.fixed_id = c.fixed_id;
        begin();
        char line[48];
        snprintf(line, sizeof(line), "=>H377 : select_ch_id = %d \n", c.identity);
        EXPECT_EQ(count_lines(tp::console(), line), 1);
        EXPECT_EQ(PROTOCOL_Binding() != 0, c.binds);
        // A cycle has nine steps of 100, the first one at 1000. Data goes out at step 9, so the
        // first data frame is at 1800 and the fifth at 1800 + 4 * 900 = 5400.
        at(1000 + 4 * 900 + 800);  // five cycles
        EXPECT_EQ(bind_frames().size(), c.binds ? 5u : 0u);
        const std::vector<sim::Frame> data = data_frames();
        ASSERT_EQ(data.size(), 5u);
        for (size_t n = 0; n < data.size(); n++) {
            EXPECT_EQ(data[n].address, ADDRESSES[(size_t)c.identity]);
            EXPECT_EQ(data[n].channel, FIRST_CH[c.identity] + 3 * (int)n);
        }
        CLOCK_StopTimer();
        // The bind state is cleared by hand so that a leftover from this case cannot make the next
        // one look as if it were binding.
        PROTOCOL_SetBindState(0);
    }
    // Identities 2 and 7 are one and the same.
    EXPECT_EQ(ADDRESSES[2], ADDRESSES[7]);
}

TEST_F(H377, BindFramesAndTheCycle)
{
    Model.fixed_id = 6;  // identity 6: channels 1, 4, 7 .. 58
    begin(PROTOCMD_BIND);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    // Steps 1 and 2, at 1000 and 1100, send nothing, and one unit before step 3 the log must still
    // be empty.
    at(1199);
    EXPECT_TRUE(frames().empty());
    at(1200);  // step 3
    ASSERT_EQ(frames().size(), 1u);
    std::vector<u8> bind = ADDRESSES[6];
    bind.push_back(1);
    bind.insert(bind.end(), BIND_TAIL[6].begin(), BIND_TAIL[6].end());
    EXPECT_EQ(frames()[0].payload, bind);
    EXPECT_EQ(frames()[0].address, BIND_ADDR);
    EXPECT_EQ(frames()[0].channel, 80);
    at(1799);
    EXPECT_EQ(frames().size(), 1u);
    at(1800);  // step 9
    ASSERT_EQ(frames().size(), 2u);
    EXPECT_EQ(frames()[1].channel, 1);
    // Twenty channels, then round again; five bind frames in all.
    at(1800 + 20 * 900);
    const std::vector<sim::Frame> data = data_frames();
    // Both ends count: the frame at 1800 and twenty more up to 19800. The last has n = 20 and
    // shows the wrap from channel 58 back to 1.
    ASSERT_EQ(data.size(), 21u);
    for (size_t n = 0; n < data.size(); n++)
        EXPECT_EQ(data[n].channel, 1 + 3 * (int)(n % 20)) << "frame " << n;
    EXPECT_EQ(data[19].channel, 58);
    EXPECT_EQ(bind_frames().size(), 5u);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(H377, ChannelFrame)
{
    // Each channel is 500 plus 450 at full deflection, clipped to 0 to 1000. The low bytes fill
    // payload 0 to 7; the top two bits go into byte 8 for channels 1 to 4 and byte 9 for 5 to 8,
    // lowest channel in the lowest bits. In the second case the values 950, 50, 50, 1000 have top
    // bits 3, 0, 0, 3, which makes 0xC3.
    const struct {
        u8 num_channels;
        s32 ch[8];
        std::vector<u8> payload;
    } cases[] = {
        // 500 = 0x1F4 everywhere.
        {8, {0, 0, 0, 0, 0, 0, 0, 0}, {0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x55, 0x55}},
        // Channel 3 runs the other way; 950 = 0x3B6, 50 = 0x032; limits at 0 and 1000 (0x3E8).
        {8, {10000, -10000, 10000, 30000, -30000, 0, 0, 0}, {0xB6, 0x32, 0x32, 0xE8, 0x00, 0xF4, 0xF4, 0xF4, 0xC3, 0x54}},
        {8, {0, 0, -30000, 0, 0, 0, 0, 0}, {0xF4, 0xF4, 0xE8, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x75, 0x55}},
        // Channels beyond the model's count are centred, whatever their value.
        {6, {0, 0, 0, 0, 0, 0, 10000, -10000}, {0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x55, 0x55}},
        {0, {10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000},
         {0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x55, 0x55}},
    };
    Model.fixed_id = 3;
    begin();
    // The first data frame has just gone out, so each advance of 900 below yields exactly one
    // more, built from the channels set before it.
    at(1800);
    for (const auto &c : cases) {
        for (int i = 0; i < 8; i++)
            Channels[i] = c.ch[i];
        // Changed without a restart: the channel count has to act on the very next frame.
        Model.num_channels = c.num_channels;
        const size_t n = frames().size();
        tp::advance_ms(900);
        ASSERT_EQ(frames().size(), n + 1);
        EXPECT_EQ(frames().back().payload, c.payload) << "channel 1 = " << c.ch[0];
    }
    // The trace shows the full value beside the byte sent: 244 is 0xF4, the low byte of 500, and
    // 85 is 0x55, the packed top bits.
    EXPECT_NE(tp::console().find("=>H377 : ch[0]=500,  payload[0]=244\n"), std::string::npos);
    EXPECT_NE(tp::console().find("=>H377 : payload[8]=85\n"), std::string::npos);
}

TEST_F(H377, TracesItsSetUpAndCommands)
{
    sim::set_bk2421(true);
    Model.fixed_id = 4;
    begin(PROTOCMD_BIND);
    // A copy, so the lines can be searched whatever happens to the console afterwards.
    const std::string con = tp::console();
    // Identity 4 starts at channel 14, so the twentieth entry of its hop list is 14 + 19 * 3 = 71,
    // the value that closes the sequence line.
    for (const char *line : {
             "=>H377 : initialize, bind=0x01, Model.fixed_id=0x04 \n",
             "=>H377 : select_ch_id = 4 \n",
             "=2=>H377 : Effective id(rf_adr_buf): 0x95(149), 0x9A(154), 0x52(82), 0x69(105), 0x99(153)\r\n",
             "=>H377 : calc_fh_channels\n",
             "=>H377 : FH Seq(hopping_frequency): 14(0x0e), 17(0x11), ",
             "71(0x47),  \r\n",
             "==>bind_buf_arry\n 0x95(149),  0x9a(154), ",
             " 0x19(25), \n<==bind_buf_arry\n",
             "=>H377 : h377_init\n",
             "=>H377 : Trying to switch banks\n",
             "=>H377 : BK2421 detected\n",
             "=>H377 : initialize((bind || ! Model.fixed_id) \n",
             "=>H377 : counter = 5\n",
             "=>H377 : cmd 2 PROTOCMD_BIND\n",
         })
        EXPECT_NE(con.find(line), std::string::npos) << line;
    EXPECT_EQ(sim::bank1_writes().size(), std::size(NRF24L01_BANK1_SET_B));
    const struct {
        ProtoCmds cmd;
        intptr_t expect;
        const char *trace;
    } cases[] = {
        {PROTOCMD_CHECK_AUTOBIND, 0, "=>H377 : cmd 3 PROTOCMD_CHECK_AUTOBIND\n"},
        {PROTOCMD_NUMCHAN, 6, "=>H377 : cmd 4 PROTOCMD_NUMCHAN\n"},
        {PROTOCMD_DEFAULT_NUMCHAN, 6, "=>H377 : cmd 5 PROTOCMD_DEFAULT_NUMCHAN\n"},
        {PROTOCMD_CURRENT_ID, 4, "=>H377 : cmd 6 PROTOCMD_CURRENT_ID\n"},
        {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED, ""},
        {PROTOCMD_GETOPTIONS, 0, ""},
        {PROTOCMD_DEINIT, 1, ""},
    };
    for (const auto &c : cases) {
        // With an empty console before each command, the whole text can be compared. An empty
        // expected trace therefore demands that the command prints nothing.
        tp::clear_console();
        EXPECT_EQ((intptr_t)H377_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
        EXPECT_EQ(tp::console(), c.trace);
    }
    // A plain start with fixed id 5 sets the bind counter to 0, against 5 for the bind start
    // above, and the command's own trace comes after those of the set-up.
    Model.fixed_id = 5;
    tp::clear_console();
    begin();
    EXPECT_NE(tp::console().find("=>H377 : counter = 0\n=>H377 : cmd 0 PROTOCMD_INIT\n"), std::string::npos);
}

TEST_F(H377, TenMinutesOnTheEchoStubWithARestart)
{
    echo_stub();
    for (ProtoCmds cmd : {PROTOCMD_BIND, PROTOCMD_INIT}) {
        sim::clear_log(NRF24L01);
        Model.fixed_id = 2;
        begin(cmd);
        at(300000);
        // One data frame at step 9 of every 900-unit cycle from 1000; five bind frames first.
        const auto writes = payload_writes();
        // Rounds down and adds the first frame: 298200 / 900 = 331, so 332 data frames in each
        // run.
        const size_t cycles = (300000 - 1800) / 900 + 1;
        EXPECT_EQ(writes.size(), cycles + (cmd == PROTOCMD_BIND ? 5 : 0));
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        // The data frame trace appears once per cycle in both runs, so the five bind frames do not
        // print this line.
        EXPECT_EQ(count_lines(tp::console(), "=>H377 : payload[9]="), (int)cycles);
        CLOCK_StopTimer();
    }
}

}  // namespace
