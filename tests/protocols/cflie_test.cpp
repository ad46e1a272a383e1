// CFlie on the nRF24L01 simulator: channel and rate from the id, the scan (channels 1..126, then 0..126 at the next rate),
// commander frames with their float encoding, the log set-up against a scripted craft,
// battery telemetry, hostile acknowledgement payloads, bounded waits and the echo bus.
#include <cstring>

#include "nrf24_1_fixture.h"
#include "protocol/common/ack_payload.h"

namespace {

// Virtual time between two protocol calls in steady running. The first call comes only after
// FIRST_CALL, so limits counted from begin() add both.
constexpr u32 PERIOD = 10000;
constexpr u32 FIRST_CALL = 50000;

// Reads a little-endian float: the shifts make the result independent of the host's byte order,
// and memcpy reinterprets the bits without an aliasing problem. Bytes 00 00 48 C2 become
// 0xC2480000, which is -50. The caller must make sure that four bytes follow the offset.
float f32_at(const std::vector<u8> &p, size_t at)
{
    u32 v = 0;
    for (int i = 0; i < 4; i++)
        v |= (u32)p[at + (size_t)i] << (8 * i);
    float f;
    memcpy(&f, &v, sizeof(f));
    return f;
}

// Builds the part of a table entry that follows the index: type, group, zero, name, zero.
// respond() puts the 0x50, 0, index header in front of it.
std::vector<u8> toc_entry(u8 type, const char *group, const char *name)
{
    std::vector<u8> e = {type};
    for (const char *s = group; *s; s++)
        e.push_back((u8)*s);
    e.push_back(0);
    for (const char *s = name; *s; s++)
        e.push_back((u8)*s);
    e.push_back(0);
    return e;
}

class CFlie : public Nrf24Test {
protected:
    // The telemetry option decides whether the log set-up runs; with 0 and a fixed id, the first
    // frame is already a commander frame.
    void begin(u32 fixed_id, u8 telemetry = 0)
    {
        Model.protocol = PROTOCOL_CFlie;
        Model.fixed_id = fixed_id;
        Model.proto_opts[0] = telemetry;
        start(CFlie_Cmds);
    }
    // Picks the frames whose first byte is 0x30. The test for an empty payload has to come before
    // that byte is read.
    static std::vector<sim::Frame> commander_frames()
    {
        std::vector<sim::Frame> out;
        for (const sim::Frame &f : frames())
            if (!f.payload.empty() && f.payload[0] == 0x30)
                out.push_back(f);
        return out;
    }
    // Waits for one commander frame more than have been logged so far, so the payload returned was
    // sent after the caller changed Channels. The limit includes FIRST_CALL because the first use
    // may come straight after begin().
    std::vector<u8> next_commander()
    {
        const size_t n = commander_frames().size() + 1;
        EXPECT_TRUE(run_until([n] { return commander_frames().size() >= n; }, FIRST_CALL + 3 * PERIOD));
        return commander_frames().back().payload;
    }

    // A craft answering the log requests it sees, one frame later, as its acknowledgements do.
    std::vector<std::vector<u8>> toc;
    // Number of table size requests that get a null packet before the real answer, to make the
    // protocol ask again.
    int nulls_before_info = 0;
    // Index of the first frame respond() has not looked at yet; it keeps a request from being
    // answered twice.
    size_t seen = 0;
    // Handles each new frame once and queues the matching answer for a later acknowledgement.
    // Frames under two bytes, such as the one-byte search frame, and commander frames get no
    // answer.
    void respond()
    {
        for (; seen < frames().size(); seen++) {
            const std::vector<u8> &p = frames()[seen].payload;
            if (p.size() < 2)
                continue;
            if (p[0] == 0x50 && p[1] == 1) {
                if (nulls_before_info-- > 0)
                    sim::queue_rx(NRF24L01, {0xF3});
                else
                    sim::queue_rx(NRF24L01, {0x50, 1, (u8)toc.size(), 0x12, 0x34, 0x56, 0x78, 10, 10});
            } else if (p[0] == 0x50 && p[1] == 0 && p.size() >= 3 && p[2] < toc.size()) {
                // The requested index is echoed, as the protocol matches answers by it. An index
                // past the table gets no answer at all, because the condition above fails.
                std::vector<u8> a = {0x50, 0, p[2]};
                a.insert(a.end(), toc[p[2]].begin(), toc[p[2]].end());
                sim::queue_rx(NRF24L01, a);
            } else if (p[0] == 0x51) {
                // Echoing the command byte lets one branch confirm both the create (0) and the
                // start (3) request.
                sim::queue_rx(NRF24L01, {0x51, p[1], 1, 0});
            }
        }
    }
    // Runs the craft until the start-logging request was answered and data frames flow.
    const std::vector<u8> *run_setup()
    {
        bool started = false;
        // Time moves in single steps so that each answer is queued before the next frame goes out.
        // Both limits end the loop if the set-up never gets to the start request.
        for (u32 t = 0; t < 200 * PERIOD && commander_frames().size() < 200; t++) {
            tp::advance_ms(1);
            respond();
            for (const sim::Frame &f : frames())
                if (f.payload.size() == 4 && f.payload[0] == 0x51 && f.payload[1] == 3)
                    started = true;
            if (started)
                break;
        }
        EXPECT_TRUE(started);
        // The start request has only been seen at this point; its answer still has to be collected
        // by later frames.
        tp::advance_ms(3 * PERIOD);
        respond();
        // Returns the create request, whose seven bytes show which table entries were chosen, or
        // null if none was sent. The pointer leads into the frame log, so callers read it before
        // running more time.
        for (const sim::Frame &f : frames())
            if (f.payload.size() == 7 && f.payload[0] == 0x51 && f.payload[1] == 0)
                return &f.payload;
        return nullptr;
    }
};

// The id splits into channel = id % 100 and rate code = id / 100: 299 means channel 99 and code 2,
// and 5 means channel 5 and code 0. The last row depends on the one before it, so the order of the
// rows matters.
TEST_F(CFlie, ChannelAndRateComeFromTheFixedId)
{
    const struct {
        u32 fixed_id;
        u8 channel;
        u8 rate_bits;  // RF_SETUP bits 5 and 3
    } cases[] = {
        {180, 80, 0x00}, {5, 5, 0x20}, {100, 0, 0x00}, {299, 99, 0x08},
        {380, 80, 0x08},  // rate code 3 keeps the 2 Mbit/s of the start before
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "fixed id " << c.fixed_id);
        sim::clear_frames(NRF24L01);
        begin(c.fixed_id);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        ASSERT_TRUE(frames_until(2, FIRST_CALL + 2 * PERIOD));
        EXPECT_EQ(frames()[0].channel, c.channel);
        // The mask keeps only the two rate bits and drops the output power held in the same
        // register.
        EXPECT_EQ(frames()[0].power & 0x28, c.rate_bits);
        EXPECT_EQ(frames()[0].address, std::vector<u8>(5, 0xE7));
        // One header byte, three floats of four bytes and a 16-bit thrust.
        EXPECT_EQ(frames()[0].payload.size(), 15u);
        CLOCK_StopTimer();
    }
}

// Full travel of 10000 is 50 degrees of roll or pitch and 400 of yaw, all with the sign reversed.
// Thrust is 3 * throttle + 35535, cut at 65535, and anything under 6000 becomes 0: -9846 gives
// 5997 and so 0, while -9845 gives exactly 6000.
TEST_F(CFlie, CommanderFramesCarryFloatAnglesAndThrust)
{
    begin(180);
    // A negative fifth channel selects the X configuration; 0 and 1 do not. There roll is (roll +
    // pitch) * 181 / 256 and pitch is (pitch - roll) * 181 / 256, so -50 and -50 turn into
    // -70.703125 and 0.
    const struct {
        s32 ail, ele, thr, rud, ch5;
        float roll, pitch, yaw;
        u16 thrust;
    } cases[] = {
        {0, 0, -10000, 0, 0, 0, 0, 0, 0},
        {10000, 0, 10000, 0, 0, -50, 0, 0, 65535},
        {0, -10000, 0, 10000, 0, 0, 50, -400, 35535},
        {-5000, 2500, -9846, -10000, 1, 25, -12.5f, 400, 0},  // 5997: the motors stay stopped
        {0, 0, -9845, 0, 0, 0, 0, 0, 6000},
        {10000, 10000, 12000, 0, -1, -70.703125f, 0, 0, 65535},  // X configuration
        {-10000, 10000, 0, 0, -10000, 0, -70.703125f, 0, 35535},
        {32767, 0, 0, 0, 0, -163.835f, 0, 0, 35535},  // far past full travel, no overflow
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "roll " << c.ail << " pitch " << c.ele << " throttle " << c.thr);
        Channels[0] = c.ail;
        Channels[1] = c.ele;
        Channels[2] = c.thr;
        Channels[3] = c.rud;
        Channels[4] = c.ch5;
        // The channels must be set before this call, which returns only a frame sent from now on.
        const std::vector<u8> p = next_commander();
        ASSERT_EQ(p.size(), 15u);
        EXPECT_FLOAT_EQ(f32_at(p, 1), c.roll);
        EXPECT_FLOAT_EQ(f32_at(p, 5), c.pitch);
        EXPECT_FLOAT_EQ(f32_at(p, 9), c.yaw);
        // Thrust is little-endian in the last two bytes.
        EXPECT_EQ(p[13] | p[14] << 8, c.thrust);
    }
}

TEST_F(CFlie, ScanRunsToChannel126ThenStepsTheRateAndStopsAtTheCraft)
{
    // Without acknowledgements no channel ever looks occupied, so the scan keeps going.
    sim::set_ack(false);
    tp::clear_console();
    begin(0);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
    ASSERT_TRUE(frames_until(130, FIRST_CALL + 140 * PERIOD));
    for (size_t i = 0; i < 130; i++) {
        const sim::Frame &f = frames()[i];
        EXPECT_EQ(f.payload, std::vector<u8>{0xFF});
        // 1..126 at 250 kbit/s, then from 0 at 1 Mbit/s.
        const u8 expect = i < 126 ? (u8)(i + 1) : (u8)(i - 126);
        EXPECT_EQ(f.channel, expect) << "search frame " << i;
        EXPECT_EQ(f.power & 0x28, i < 126 ? 0x20 : 0x00) << "search frame " << i;
    }
    // Round the rates: 2 Mbit/s after 1 Mbit/s, never past channel 126.
    ASSERT_TRUE(frames_until(130 + 127 + 2, 300 * PERIOD));
    for (const sim::Frame &f : frames())
        EXPECT_LE(f.channel, 126);
    // The first pass has 126 frames because it starts at channel 1, the second 127 from channel 0.
    // Frames 126 to 252 are therefore the 1 Mbit/s pass, and frame 253 opens the next rate.
    EXPECT_EQ(frames()[252].channel, 126);
    EXPECT_EQ(frames()[252].power & 0x28, 0x00);
    EXPECT_EQ(frames()[253].power & 0x28, 0x08);
    EXPECT_EQ(frames()[253].channel, 0);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
    // A craft answers: binding ends and it is flown on that channel at once.
    sim::set_ack(true);
    ASSERT_TRUE(frames_until(frames().size() + 3, 5 * PERIOD));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    const std::vector<sim::Frame> cmd = commander_frames();
    ASSERT_GE(cmd.size(), 1u);
    // Commander frames are the newest in the log, so stepping back over them reaches the search
    // frame that was answered. With 262 frames of which two are commander frames, that is index
    // 259.
    EXPECT_EQ(cmd.back().channel, frames()[frames().size() - 1 - cmd.size()].channel);
    EXPECT_EQ(count_lines(tp::console(), "cflie init\n"), 1);
}

// Walks the whole set-up in order: table size, every entry, create, start, then log data. Each
// wrong entry differs from a wanted one in only one respect, so type, group and full name all have
// to be compared.
TEST_F(CFlie, LogSetUpFindsTheBatteryVariablesAndDecodesLogData)
{
    toc = {
        toc_entry(2, "pm", "vbat"),       // a name that only starts the same
        toc_entry(2, "pm", "vbatMV"),     // 1
        toc_entry(7, "pm", "extVbatMV"),  // wrong type
        toc_entry(2, "pm", "extVbatMV"),  // 3
        toc_entry(2, "pmx", "vbatMV"),    // wrong group
    };
    nulls_before_info = 1;
    begin(180, 1);
    const std::vector<u8> *create = run_setup();
    ASSERT_NE(create, nullptr);
    // After the command and block number 1 come two pairs of type and table index: entry 1 for
    // vbatMV and entry 3 for extVbatMV.
    EXPECT_EQ(*create, (std::vector<u8>{0x51, 0, 1, 2, 1, 2, 3}));
    // The null answer made it ask for the table size again.
    int info_requests = 0, item_requests = 0;
    for (const sim::Frame &f : frames()) {
        if (f.payload == std::vector<u8>{0x50, 1})
            info_requests++;
        if (f.payload.size() == 3 && f.payload[0] == 0x50 && f.payload[1] == 0)
            item_requests++;
    }
    EXPECT_EQ(info_requests, 2);
    // One request for each of the five entries: the walk goes on to the end although both
    // variables are known after index 3.
    EXPECT_EQ(item_requests, 5);
    const std::vector<u8> start_block = {0x51, 3, 1, 50};
    bool saw_start = false;
    for (const sim::Frame &f : frames())
        saw_start |= f.payload == start_block;
    EXPECT_TRUE(saw_start);
    // Commander frames kept the craft flying while the set-up waited, and follow it.
    EXPECT_GE(commander_frames().size(), 5u);

    clear_updated();
    // Five header bytes, then two little-endian values in the order of the create request. 0x0E10
    // = 3600 is stored as 360 and 0x07D0 = 2000 as 200, a tenth of each.
    sim::queue_rx(NRF24L01, {0x52, 1, 0, 0, 0, 0x10, 0x0E, 0xD0, 0x07});
    tp::advance_ms(3 * PERIOD);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 360);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 200);
    EXPECT_TRUE(updated(TELEM_DSM_FLOG_VOLT1));
    EXPECT_TRUE(updated(TELEM_DSM_FLOG_VOLT2));
    // Short log data, another block, an oversized width: nothing changes.
    const struct {
        std::vector<u8> air;
        int reported;
    } hostile[] = {
        {{0x52, 1, 0, 0, 0, 0x10, 0x0E, 0xD0}, -1},
        {{0x52, 2, 0, 0, 0, 0x10, 0x0E, 0xD0, 0x07}, -1},
        {{0x52, 1, 0, 0, 0, 0x10, 0x0E, 0xD0, 0x07}, 33},
        {std::vector<u8>(32, 0x52), 0},
    };
    for (const auto &h : hostile) {
        clear_updated();
        sim::queue_rx(NRF24L01, h.air, h.reported);
        tp::advance_ms(3 * PERIOD);
        // A rejected payload must still be taken out of the receive queue, or it would stand in
        // front of the next answers.
        EXPECT_EQ(sim::rx_pending(NRF24L01), 0u);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 360);
        EXPECT_FALSE(updated(TELEM_DSM_FLOG_VOLT1));
    }
}

// Variables that were not found are sent as index 0, here twice, and the create and start requests
// still follow, so the set-up cannot hang on such a craft.
TEST_F(CFlie, ACraftWithoutBatteryVariablesStillCompletesTheSetUp)
{
    toc = {toc_entry(2, "stab", "roll"), toc_entry(2, "pm", "state")};
    begin(180, 1);
    const std::vector<u8> *create = run_setup();
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(*create, (std::vector<u8>{0x51, 0, 1, 2, 0, 2, 0}));
}

// Calls the parsers directly with payloads cut at each critical place. NOT_IT means the payload
// does not answer the entry asked for, or is too short to hold an index; OTHER means it is that
// entry but not a complete wanted name.
TEST_F(CFlie, LogAnswersAreReadOnlyWithinTheirLength)
{
    u8 size = 0;
    EXPECT_FALSE(ACKPAY_CflieTocInfo(std::vector<u8>{0x50, 1}, &size));
    EXPECT_FALSE(ACKPAY_CflieTocInfo(std::vector<u8>{0x50, 0, 5}, &size));
    EXPECT_TRUE(ACKPAY_CflieTocInfo(std::vector<u8>{0x50, 1, 5}, &size));
    EXPECT_EQ(size, 5);
    const struct {
        std::vector<u8> p;
        ACKPAY_TocItem expect;
    } items[] = {
        {{0x50, 0, 3, 2, 'p', 'm', 0, 'v', 'b', 'a', 't', 'M', 'V', 0}, ACKPAY_TOC_VBAT},
        {{0x50, 0, 3, 2, 'p', 'm', 0, 'v', 'b', 'a', 't', 'M', 'V'}, ACKPAY_TOC_VBAT},  // ends with the payload
        {{0x50, 0, 3, 2, 'p', 'm', 0, 'e', 'x', 't', 'V', 'b', 'a', 't', 'M', 'V', 0}, ACKPAY_TOC_EXTVBAT},
        {{0x50, 0, 3, 2, 'p', 'm', 0, 'v', 'b', 'a', 't', 'M'}, ACKPAY_TOC_OTHER},  // cut short
        {{0x50, 0, 3, 2, 'p', 'm', 0, 'v', 'b', 'a', 't', 'M', 'V', 'X'}, ACKPAY_TOC_OTHER},
        {{0x50, 0, 3, 2, 'p', 'm'}, ACKPAY_TOC_OTHER},
        {{0x50, 0, 3, 2}, ACKPAY_TOC_OTHER},
        {{0x50, 0, 3}, ACKPAY_TOC_OTHER},
        {{0x50, 0, 4, 2, 'p', 'm', 0, 'v', 'b', 'a', 't', 'M', 'V', 0}, ACKPAY_TOC_NOT_IT},  // another entry
        {{0x50, 0}, ACKPAY_TOC_NOT_IT},
        {{}, ACKPAY_TOC_NOT_IT},
    };
    for (size_t i = 0; i < std::size(items); i++)
        EXPECT_EQ(ACKPAY_CflieTocItem(items[i].p, 3), items[i].expect) << "case " << i;
    // 0xF3 and 0xF7 differ only in bit 0x04, and both count as null whatever follows the header.
    EXPECT_TRUE(ACKPAY_CflieNull(std::vector<u8>{0xF3}));
    EXPECT_TRUE(ACKPAY_CflieNull(std::vector<u8>{0xF7, 1}));
    EXPECT_FALSE(ACKPAY_CflieNull(std::vector<u8>{}));
    // A settings answer needs its command byte; one byte alone is refused even when command 0 is
    // expected.
    EXPECT_FALSE(ACKPAY_CflieSettingsAnswer(std::vector<u8>{0x51}, 0));
    EXPECT_TRUE(ACKPAY_CflieSettingsAnswer(std::vector<u8>{0x51, 3}, 3));
}

TEST_F(CFlie, FrameLossAccumulatesAndAStuckChipDoesNotStallTheLink)
{
    begin(180);
    ASSERT_TRUE(frames_until(3, FIRST_CALL + 3 * PERIOD));
    // The upper half of OBSERVE_TX is the chip's lost packet count, here 3. It is added once per
    // call, so four periods give 12.
    sim::set_reg(NRF24L01, NRF24L01_08_OBSERVE_TX, 0x30);
    tp::advance_ms(4 * PERIOD);
    sim::set_reg(NRF24L01, NRF24L01_08_OBSERVE_TX, 0x00);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 12);
    // The chip stops reporting: after a bounded wait the frame counts as lost.
    sim::set_reg(NRF24L01, NRF24L01_00_CONFIG, 0x0C);
    sim::set_reg(NRF24L01, NRF24L01_07_STATUS, 0x00);
    const size_t sent = frames().size();
    tp::advance_ms(5 * PERIOD);
    EXPECT_EQ(frames().size(), sent);
    sim::set_reg(NRF24L01, NRF24L01_00_CONFIG, 0x0E);
    // Restoring the power bit is enough for sending to resume, with no new start of the protocol.
    EXPECT_TRUE(frames_until(sent + 3, 10 * PERIOD));
}

TEST_F(CFlie, RunsOnTheEchoBusAndAnswersTheFramework)
{
    memset(&Transmitter, 0, sizeof(struct Transmitter));
    tp::clear_console();
    // Scan and fixed id, each with telemetry off and on, make the four starts whose init lines are
    // counted below.
    for (u32 id : {0u, 180u}) {
        for (u8 telemetry : {(u8)0, (u8)1}) {
            begin(id, telemetry);
            tp::advance_ms(FIRST_CALL + 200 * PERIOD);
            // This also holds for id 0: the first search frame seems to be answered, so the scan
            // ends there.
            EXPECT_EQ(PROTOCOL_Binding(), 0u);  // every frame reads as acknowledged
            EXPECT_EQ(CFlie_Cmds(PROTOCMD_DEINIT), 0u);
        }
    }
    const std::string con = tp::console();
    EXPECT_EQ(count_lines(con, "cflie init\n"), 4);
    // About one status line per 51 checks: 200 calls each give three or four.
    EXPECT_GE(count_lines(con, "S: ff\n"), 12);
    // Four runs with three or four lines each give 12 to 16; the upper bound leaves some slack.
    EXPECT_LE(count_lines(con, "S: ff\n"), 20);

    // The checks from here on read registers and logged frames, so the simulated chip has to be in
    // place.
    sim::fit(NRF24L01);
    Model.fixed_id = 4711;
    // The middle value is written to proto_opts[0] before the command; only the telemetry state
    // follows it, from off with 0 to on with 1.
    const struct {
        ProtoCmds cmd;
        s16 opt;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 0, 5}, {PROTOCMD_DEFAULT_NUMCHAN, 0, 5}, {PROTOCMD_CHECK_AUTOBIND, 0, 0},
        {PROTOCMD_RESET, 0, 0}, {PROTOCMD_CURRENT_ID, 0, 4711}, {PROTOCMD_TELEMETRYSTATE, 0, PROTO_TELEM_OFF},
        {PROTOCMD_TELEMETRYSTATE, 1, PROTO_TELEM_ON}, {PROTOCMD_TELEMETRYTYPE, 0, TELEM_DSM},
    };
    for (const auto &c : cases) {
        Model.proto_opts[0] = c.opt;
        tp::clear_console();
        EXPECT_EQ((intptr_t)CFlie_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
        // Comparing the whole console shows that a query prints its trace line and nothing else.
        EXPECT_EQ(tp::console(), "CFlie_Cmds " + std::to_string((int)c.cmd) + "\n");
    }
    begin(180);
    ASSERT_TRUE(frames_until(1, FIRST_CALL + PERIOD));
    EXPECT_EQ(CFlie_Cmds(PROTOCMD_DEINIT), 0u);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_00_CONFIG), 0x00);  // powered down
    const size_t sent = frames().size();
    // Five further periods without a frame show that DEINIT ended the sending as well as powering
    // down the chip.
    tp::advance_ms(5 * PERIOD);
    EXPECT_EQ(frames().size(), sent);
}

}  // namespace
