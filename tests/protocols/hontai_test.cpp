// HonTai, JJRCX1 and FQ777-951 on the nRF24L01 simulator: the CRC forms' check values, bind
// frames at the fixed address, the data address from the digit tables, XN297 and plain
// frames, stick scaling with its centre bias, the format flags, and a ten-minute soak.
#include "protocol/common/checksum.h"
#include "xn297_toys.h"

namespace {

// Spacing of the protocol's calls on the simulated clock. The helpers run_to() and run() are
// handed the same value as begin(), so their call counts only line up with the frames while this
// matches the protocol.
constexpr u32 PERIOD = 150;
// The values go straight into the format option, so their order has to match the option strings
// Hontai, JJRCX1, FQ777-951 that AnswersTheFramework checks.
enum { HONTAI = 0, JJRCX1, FQ777 };
const std::vector<u8> BIND_ADDRESS = {0xD2, 0xB5, 0x99, 0xB3, 0x4A};

// Rebuilds the five id bytes a bind frame must carry. The first three are fixed and only JJRCX1
// has its own set; the last two are the low 16 bits of the seed, high byte first, so a seed ending
// in 0x00FF gives 00, FF.
std::vector<u8> derive(u32 fixed_id, int format)
{
    const u32 s = toys::seed(fixed_id);
    if (format == JJRCX1)
        return {0x4B, 0x59, 0x3A, (u8)(s >> 8), (u8)s};
    return {0x4C, 0x4B, 0x3A, (u8)(s >> 8), (u8)s};
}

u16 x25(const std::vector<u8> &b, size_t n) { return CRC16_X25(b.data(), (unsigned)n); }

class HonTai : public ToyTest {
protected:
    void begin_format(int format) { begin(HonTai_Cmds, PROTOCOL_HONTAI, PERIOD, (s16)format); }
    // JJRCX1 goes out unscrambled, so its bytes are the raw payload, while the other two formats
    // are compared after the simulator has undone the XN297 coding. The result refers into f,
    // which must outlive it.
    static const std::vector<u8> &payload(const sim::Frame &f, int format)
    {
        return format == JJRCX1 ? f.payload : f.xn297_payload;
    }
    // Returns by value, so the bytes are copied before a temporary frame from next_frame() goes
    // away.
    std::vector<u8> data(int format) { return payload(next_frame(), format); }
    // The frame's own CRC is valid: X-25 of all but the last two bytes, low byte first.
    static void expect_crc(const std::vector<u8> &p)
    {
        // With fewer than two bytes the unsigned size() - 2 below would wrap to a huge length. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_GE(p.size(), 2u);
        const u16 crc = x25(p, p.size() - 2);
        EXPECT_EQ(p[p.size() - 2], (u8)crc);
        EXPECT_EQ(p[p.size() - 1], (u8)(crc >> 8));
    }
};

TEST_F(HonTai, CrcFormsGiveTheirCheckValues)
{
    const std::vector<u8> check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(x25(check, 9), 0x906E);                                         // CRC-16/X-25
    EXPECT_EQ(CRC16_Msb(check.data(), 9, 0xFFFF), 0x29B1);                    // CRC-16/CCITT-FALSE
    EXPECT_EQ(CRC16_Msb(check.data(), 9, 0xB5D2), 0xB4FC);                    // from the XN297's start
    // As the frame stores it: the nine bytes and then 6E 90.
    std::vector<u8> frame = check;
    // Adds two zero bytes for the CRC; the sum is still taken over the first nine only, as the
    // sender must do before it stores the result.
    frame.resize(11);
    const u16 crc = x25(frame, 9);
    frame[9] = (u8)crc;
    frame[10] = (u8)(crc >> 8);
    EXPECT_EQ(toys::bytes(frame, 9, 11), (std::vector<u8>{0x6E, 0x90}));
}

TEST_F(HonTai, BindFramesCarryTheIdOnChannel0ThenDataGoesToTheDerivedAddress)
{
    for (int format : {HONTAI, JJRCX1, FQ777}) {
        for (u32 fixed_id : {0u, 3u, 0xA5A5A5A5u}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " id " << fixed_id);
            // The frame count below is absolute, so frames of the previous format or id have to go
            // first.
            sim::clear_frames(NRF24L01);
            Model.fixed_id = fixed_id;
            const std::vector<u8> id = derive(fixed_id, format);
            begin_format(format);
            // 500 + 21 × 150 = 3650 thousandths of a second, which shows as 4; a truncated value
            // would be 3.
            EXPECT_EQ(PROTOCOL_Binding(), 4u);  // 500 + 21 calls of 150
            // Twenty frames are out by call 21 with the bind still running, and one more period
            // brings PROTOCOL_Binding() to 0. The two checks together pin the length of the bind
            // phase.
            run_to(21, PERIOD);
            ASSERT_EQ(frames().size(), 20u);
            for (const sim::Frame &f : frames()) {
                const std::vector<u8> &p = payload(f, format);
                ASSERT_EQ(p.size(), 10u);
                // Five id bytes and three zeros, followed by the two CRC bytes that expect_crc()
                // covers, make up the ten.
                EXPECT_EQ(toys::bytes(p, 0, 8), toys::cat({id, {0, 0, 0}}));
                expect_crc(p);
                EXPECT_EQ(f.channel, 0);
                if (format == JJRCX1) {
                    EXPECT_FALSE(f.xn297);
                    EXPECT_EQ(f.address, BIND_ADDRESS);
                } else {
                    EXPECT_TRUE(f.xn297_crc_ok);
                    EXPECT_EQ(f.xn297_address, BIND_ADDRESS);
                }
            }
            run(1, PERIOD);
            EXPECT_EQ(PROTOCOL_Binding(), 0u);
            const u8 digits[4][16] = {
                {0x24, 0x26, 0x2A, 0x2C, 0x32, 0x34, 0x36, 0x4A, 0x4C, 0x4E, 0x54, 0x56, 0x5A, 0x64, 0x66, 0x6A},
                {0x92, 0x94, 0x96, 0x9A, 0xA4, 0xA6, 0xAC, 0xB2, 0xB4, 0xB6, 0xCA, 0xCC, 0xD2, 0xD4, 0xD6, 0xDA},
                {0x93, 0x95, 0x99, 0x9B, 0xA5, 0xA9, 0xAB, 0xAD, 0xB3, 0xB5, 0xC9, 0xCB, 0xCD, 0xD3, 0xD5, 0xD9},
                {0x25, 0x29, 0x2B, 0x2D, 0x33, 0x35, 0x49, 0x4B, 0x4D, 0x59, 0x5B, 0x65, 0x69, 0x6B, 0x6D, 0x6E},
            };
            // Each of the two variable id bytes picks two address bytes, low nibble first, and
            // each nibble has its own row of the table. The fifth byte is constant. An id ending
            // in 00, FF takes entry 0 of the first two rows and entry 15 of the last two: 24 92 D9
            // 6E, then 24.
            const std::vector<u8> addr = {digits[0][id[3] & 15], digits[1][id[3] >> 4], digits[2][id[4] & 15],
                                          digits[3][id[4] >> 4], 0x24};
            const std::vector<u8> chans = format == JJRCX1 ? std::vector<u8>{10, 30, 45} : std::vector<u8>{5, 25, 40};
            // Six frames go twice round the three channels, so the wrap from the last back to the
            // first is seen as well.
            for (int n = 0; n < 6; n++) {
                const sim::Frame f = next_frame();
                const std::vector<u8> &p = payload(f, format);
                ASSERT_EQ(p.size(), 12u);
                expect_crc(p);
                EXPECT_EQ(format == JJRCX1 ? f.address : f.xn297_address, addr);
                // The test leaves open which channel comes first. The first frame only has to be
                // on the list; from the second on, the step from the frame before is checked too,
                // for example 40 back to 5.
                EXPECT_NE(std::find(chans.begin(), chans.end(), f.channel), chans.end());
                if (n > 0) {
                    const u8 before = frames()[frames().size() - 2].channel;
                    const size_t at = (size_t)(std::find(chans.begin(), chans.end(), before) - chans.begin());
                    EXPECT_EQ(f.channel, chans[(at + 1) % 3]);
                }
            }
            CLOCK_StopTimer();
        }
    }
}

TEST_F(HonTai, AnIdOf00FFGivesTheDocumentedAddress)
{
    // Looks for a fixed id whose seed ends in 0x00FF. One in 65536 seeds would do, so about 64
    // hits are to be expected in the 0x400000 tried if they spread evenly. The search starts at 1
    // because 0 in found means nothing was found.
    u32 found = 0;
    for (u32 id = 1; id < 0x400000 && !found; id++)
        if ((toys::seed(id) & 0xFFFF) == 0x00FF)  // id bytes 3 and 4: 00, FF
            found = id;
    ASSERT_NE(found, 0u);
    Model.fixed_id = found;
    begin_format(HONTAI);
    bind();
    EXPECT_EQ(next_frame().xn297_address, (std::vector<u8>{0x24, 0x92, 0xD9, 0x6E, 0x24}));
}

TEST_F(HonTai, JjrcX1IsAPlainFrameWithDynamicPayloads)
{
    // A protocol with a three-byte address ran before: the plain address must still be five.
    sim::set_reg(NRF24L01, NRF24L01_03_SETUP_AW, 0x01);
    begin_format(JJRCX1);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_03_SETUP_AW), 0x03);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_04_SETUP_RETR), 0xFF);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_1C_DYNPD), 0x3F);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_1D_FEATURE), 0x07);
    bind();
    const sim::Frame f = next_frame();
    EXPECT_EQ(f.regs[NRF24L01_00_CONFIG] & 0x0E, 0x0E);  // the chip's CRC, powered, transmitting
    EXPECT_EQ(f.address.size(), 5u);
    CLOCK_StopTimer();
    // Starting another format on the same chip must clear the retransmit and dynamic payload
    // registers again, or the settings of JJRCX1 would stay behind.
    begin_format(HONTAI);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_04_SETUP_RETR), 0x00);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_1C_DYNPD), 0x00);
    EXPECT_EQ(sim::reg(NRF24L01, NRF24L01_1D_FEATURE), 0x00);
}

TEST_F(HonTai, SticksScaleAroundTheReceiversMiddle)
{
    begin_format(HONTAI);
    bind();
    EXPECT_EQ(toys::bytes(data(HONTAI), 0, 10), (std::vector<u8>{0x0B, 0, 0, 0x80, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00}));
    // Sticks other than throttle run from 1 to 63 around 32, with aileron and rudder reversed:
    // +10000 gives 1 there but 63 on the elevator. Half travel is not symmetric, 48 being 16 above
    // the middle and 17 being 15 below it. Trims reach 16 either way, 0xF0 being -16 as a signed
    // byte. The 12000 and -30000 rows must equal the full-travel rows, which shows the clamping.
    const struct {
        s32 value;
        std::vector<u8> sticks;  // bytes 3 .. 9: throttle × 2, aileron, elevator, rudder, three trims
    } cases[] = {
        {10000, {254, 1, 63, 1, 16, 16, 16}},
        {12000, {254, 1, 63, 1, 16, 16, 16}},
        {-10000, {0, 63, 1, 63, 0xF0, 0xF0, 0xF0}},
        {-30000, {0, 63, 1, 63, 0xF0, 0xF0, 0xF0}},
        {5000, {192, 17, 48, 17, 8, 8, 8}},
    };
    for (const auto &c : cases) {
        for (int ch = 0; ch < 4; ch++)
            Channels[ch] = c.value;
        EXPECT_EQ(toys::bytes(data(HONTAI), 3, 10), c.sticks) << "value " << c.value;
    }
}

TEST_F(HonTai, FormatFlags)
{
    // A value of 1 is already enough to switch a flag on, and 0 leaves it off. In the FQ777 stick
    // rows bit 0x80 of byte 5 appears only when both sticks are at their limits: -9600 and -9800
    // give exactly 62 and 2 (0xFE is 0xC0 | 62, 0x82 is 0x80 | 2) and set it, while -9000 gives 60
    // or 5 and does not.
    const struct {
        int format;
        std::vector<std::pair<int, s32>> chans;  // zero-based channel, value
        std::vector<u8> expect;                  // bytes 0 .. 9
    } cases[] = {
        {HONTAI, {{6, 1}, {9, 1}, {8, 1}}, {0x0B, 0, 0, 0x81, 0xE0, 0x20, 0x20, 0, 0, 0}},
        {HONTAI, {{10, 1}, {5, 1}, {7, 1}}, {0x0B, 0, 0, 0x80, 0x20, 0xE0, 0xA0, 0, 0, 0}},
        {JJRCX1, {}, {0x00, 0, 0, 0x80, 0xA0, 0x20, 0x20, 0, 0xC0, 0}},
        {JJRCX1, {{4, 1}, {6, 1}, {9, 1}, {8, 1}}, {0x02, 0, 0, 0x81, 0xA0, 0x20, 0x20, 0, 0xC3, 0}},
        {JJRCX1, {{10, 1}, {5, 1}, {7, 1}, {3, 10000}}, {0x00, 0, 0, 0x80, 0xA0, 0xE0, 0x81, 0, 0xC0, 0}},
        {FQ777, {}, {0x00, 0, 0, 0x80, 0xE0, 0x20, 0x20, 0, 0, 0}},
        {FQ777, {{6, 1}, {7, 1}, {5, 1}, {8, 1}}, {0x03, 0, 0, 0x81, 0xE0, 0x20, 0x60, 0, 0, 0}},
        // Aileron at one end (62 and above) with the elevator at the other (2 and below).
        {FQ777, {{0, -10000}, {1, -10000}}, {0x00, 0, 0, 0x80, 0xFF, 0x81, 0x20, 0xF0, 0, 0xF0}},
        {FQ777, {{0, -9600}, {1, -9800}}, {0x00, 0, 0, 0x80, 0xFE, 0x82, 0x20, 0xF1, 0, 0xF0}},
        {FQ777, {{0, -10000}, {1, -9000}}, {0x00, 0, 0, 0x80, 0xFF, 0x05, 0x20, 0xF0, 0, 0xF2}},
        {FQ777, {{0, -9000}, {1, -10000}}, {0x00, 0, 0, 0x80, 0xFC, 0x01, 0x20, 0xF2, 0, 0xF0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        sim::clear_frames(NRF24L01);
        // Switches and sticks of the row before would otherwise show up in this row's bytes.
        for (auto &v : Channels)
            v = 0;
        begin_format(c.format);
        bind();
        for (const auto &s : c.chans)
            Channels[s.first] = s.second;
        const std::vector<u8> p = data(c.format);
        EXPECT_EQ(toys::bytes(p, 0, 10), c.expect);
        expect_crc(p);
        CLOCK_StopTimer();
    }
}

TEST_F(HonTai, TracesTheNextDataChannel)
{
    begin_format(HONTAI);
    tp::clear_console();
    run_to(2, PERIOD);
    // rfind() with position 0 can only match at the very start, so this checks how the console
    // text begins and ignores what follows.
    EXPECT_EQ(tp::console().rfind("next chan 0x00, bind 1, data 4c 4b 3a", 0), 0u) << tp::console();
    bind();
    tp::clear_console();
    const sim::Frame f = next_frame();
    const sim::Frame g = next_frame();
    char head[48];
    // The trace written while f is sent names the channel of the frame after it, which is why the
    // expected text is built from g.
    snprintf(head, sizeof(head), "next chan 0x%02x, bind 0, data 0b 00 00", g.channel);
    EXPECT_EQ(tp::console().rfind(head, 0), 0u) << tp::console();
    EXPECT_NE(f.channel, g.channel);
}

TEST_F(HonTai, AnswersTheFramework)
{
    Model.fixed_id = 5;
    EXPECT_EQ(HonTai_Cmds(PROTOCMD_NUMCHAN), 11u);
    EXPECT_EQ(HonTai_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 11u);
    EXPECT_EQ(HonTai_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(HonTai_Cmds(PROTOCMD_CURRENT_ID), 5u);
    EXPECT_EQ((intptr_t)HonTai_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    // One past the last format. Asking for the options has to bring it back to 0, as checked
    // below.
    Model.proto_opts[0] = 3;
    const char *const *opts = (const char *const *)HonTai_Cmds(PROTOCMD_GETOPTIONS);
    const char *expect[] = {"Format", "Hontai", "JJRCX1", "FQ777-951"};
    for (size_t i = 0; i < std::size(expect); i++)
        EXPECT_STREQ(opts[i], expect[i]);
    EXPECT_EQ(opts[4], nullptr);
    EXPECT_EQ(Model.proto_opts[0], 0);
    begin_format(FQ777);
    bind();
    EXPECT_EQ(HonTai_Cmds(PROTOCMD_DEINIT), 1u);
    const size_t sent = frames().size();
    // Long enough for 33 more calls of 150, so a timer left running would be noticed.
    tp::advance_ms(5000);
    EXPECT_EQ(frames().size(), sent);
}

TEST_F(HonTai, TenMinutesOfEveryFormatWithRestartsStayValid)
{
    for (int format : {HONTAI, JJRCX1, FQ777}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        Model.fixed_id = 0x77u + (u32)format;
        begin_format(format);
        for (const sim::Frame &f : soak((u8)format)) {
            if (format != JJRCX1) {
                ASSERT_TRUE(f.xn297_crc_ok);
            }
            const std::vector<u8> &p = payload(f, format);
            // Restarts during the soak bring bind frames of 10 bytes in between the data frames of
            // 12.
            ASSERT_TRUE(p.size() == 10 || p.size() == 12);
            const u16 crc = x25(p, p.size() - 2);
            ASSERT_EQ(p[p.size() - 2] | p[p.size() - 1] << 8, crc);
        }
    }
}

}  // namespace
