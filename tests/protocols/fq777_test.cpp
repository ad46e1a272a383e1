// FQ777 on the nRF24L01 simulator: the receiver chip's own framing (checked against an
// independent decoder and a known frame), bind and data payloads, the fixed hop channels with
// the packet number, three sends per frame, and a long run on the echo stub.
#include "nrf2_fixture.h"

namespace {

// Stored lowest byte first: decode() starts at index 4, so 0x67 leads the bit stream.
const std::vector<u8> BIND_ADDR = {0xE7, 0xE7, 0xE7, 0xE7, 0x67};
const int CHANNELS[4] = {77, 67, 39, 7};
// XOR mask, one byte per payload byte, and the two entries after the payload mask the CRC. An
// 8-byte payload uses entries 0 to 7, its CRC 0x7C and 0xF1.
const u8 WHITEN[30] = {0x80, 0x44, 0x64, 0x75, 0x6C, 0x71, 0x2A, 0x36, 0x7C, 0xF1, 0x6E, 0x52, 0x09, 0x9D, 0x1F,
                       0x78, 0x3F, 0xE1, 0xEE, 0x16, 0x6D, 0xE8, 0x73, 0x09, 0x15, 0xD7, 0x92, 0xE7, 0x03, 0xBA};

// What the receiver chip makes of the bytes after the address: the 9-bit control field, the
// de-whitened payload and whether its CRC (over address, control field and payload) holds.
struct Decoded {
    // A frame too short for its stated length keeps the parsed length and pid, but has an empty
    // payload and crc_ok false.
    int length = -1, pid = -1;
    std::vector<u8> payload;
    bool crc_ok = false;
};

// Needs a five-byte address and at least two raw bytes, because the control field is read before
// any length check.
Decoded decode(const std::vector<u8> &addr, const std::vector<u8> &raw)
{
    // The bit stream: address (addr[4] first, msb first), 9 control bits, payload, 16 CRC bits.
    std::vector<int> bits;
    for (int i = 4; i >= 0; i--)
        for (int b = 7; b >= 0; b--)
            bits.push_back((addr[(size_t)i] >> b) & 1);
    const size_t addr_bits = bits.size();
    for (u8 byte : raw)
        for (int b = 7; b >= 0; b--)
            bits.push_back((byte >> b) & 1);
    // Reads n bits, top bit first, from any bit position. The 9-bit control field leaves
    // everything after it off byte boundaries.
    auto take = [&](size_t from, int n) {
        u32 v = 0;
        for (int i = 0; i < n; i++)
            v = (v << 1) | (u32)bits[from + (size_t)i];
        return v;
    };
    Decoded d;
    const u32 pcf = take(addr_bits, 9);
    // Six bits of length, two of packet number, one flag that is dropped. Raw 0x20 0x50 starts
    // 001000 00 0: length 8, pid 0.
    d.length = (int)(pcf >> 3);
    d.pid = (int)((pcf >> 1) & 3);
    const size_t body = addr_bits + 9;
    // For 12 raw bytes and length 8 this is 64 + 16 + 49 = 129 of 136 bits; the last 7 are filler.
    if ((size_t)d.length * 8 + 16 + body > bits.size())
        return d;
    u16 crc = 0x3C18;
    auto crc_bit = [&crc](int bit) {
        const int top = (crc >> 15) & 1;
        crc = (u16)(crc << 1);
        if (top ^ bit)
            crc ^= 0x1021;
    };
    // The CRC runs over the address from its top bit, padded to whole bytes from the start.
    const size_t covered = body + (size_t)d.length * 8;
    // For length 8, covered is 113 bits, so 7 zero bits go in front to make 15 bytes.
    const size_t pad = (8 - covered % 8) % 8;
    for (size_t i = 0; i < pad; i++)
        crc_bit(0);
    for (size_t i = 0; i < addr_bits + 9; i++)
        crc_bit(bits[i]);
    for (int i = 0; i < d.length; i++) {
        const u8 whitened = (u8)take(body + 8 * (size_t)i, 8);
        const u8 plain = whitened ^ WHITEN[i];
        d.payload.push_back(plain);
        // The CRC takes the plain byte, not the whitened one, so the mask must come off first.
        for (int b = 7; b >= 0; b--)
            crc_bit((plain >> b) & 1);
    }
    // The CRC is sent high byte first and whitened like the payload; for length 8 the mask is
    // 0x7CF1.
    const u16 sent = (u16)(take(covered, 16) ^ (WHITEN[d.length] << 8) ^ WHITEN[d.length + 1]);
    d.crc_ok = sent == crc;
    return d;
}

class Fq777 : public Nrf2Test {
protected:
    void begin(ProtoCmds cmd = PROTOCMD_INIT)
    {
        Model.protocol = PROTOCOL_FQ777;
        Model.num_channels = 10;
        launch(FQ777_Cmds, cmd);
    }
    static std::vector<u8> addr()
    {
        // Follows Model.fixed_id at the time of the call, so a test sets the id first. State
        // 0x1234 gives 0x12, 0x34 as the first two bytes.
        const u32 s = nrfid::state(ID_SEED_A, Model.fixed_id, 4);
        return {(u8)(s >> 8), (u8)s, 0x00, 0xE7, 0x67};
    }
    // One entry per callback: the first of its three sends.
    std::vector<sim::Frame> sent() const
    {
        std::vector<sim::Frame> out;
        // An incomplete last group would still give an entry, which is why the tests also check
        // the total frame count.
        for (size_t i = 0; i < frames().size(); i += 3)
            out.push_back(frames()[i]);
        return out;
    }
};

TEST_F(Fq777, TheBindFrameMatchesAKnownFrame)
{
    Model.fixed_id = nrfid::fixed_id_for(ID_SEED_A, 4, 0x00001234);
    ASSERT_NE(Model.fixed_id, 0u);
    ASSERT_EQ(addr(), (std::vector<u8>{0x12, 0x34, 0x00, 0xE7, 0x67}));
    begin();
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    at(500);
    ASSERT_EQ(frames().size(), 3u);
    const std::vector<u8> want = {0x20, 0x50, 0x28, 0xB0, 0xB9, 0xBF, 0x22, 0x95, 0x38, 0x2C, 0xAF, 0x80};
    for (const sim::Frame &f : frames()) {
        EXPECT_EQ(f.payload, want);
        EXPECT_EQ(f.address, BIND_ADDR);
        EXPECT_EQ(f.channel, 77);
        EXPECT_EQ(f.regs[NRF24L01_00_CONFIG], 0x02);  // the chip's own CRC off
    }
    const Decoded d = decode(BIND_ADDR, want);
    EXPECT_TRUE(d.crc_ok);
    EXPECT_EQ(d.pid, 0);
    // Bytes 4 to 6 are the first three bytes of the data address, and the last is their sum alone:
    // 0x12 + 0x34 + 0x00 = 0x46.
    EXPECT_EQ(d.payload, (std::vector<u8>{0x20, 0x15, 0x05, 0x06, 0x12, 0x34, 0x00, 0x46}));
}

TEST_F(Fq777, TwentyBindFramesThenDataOnFourChannels)
{
    Model.fixed_id = 777;
    begin();
    // The first callback comes at 500 and the next ones every 2000, so this stops right after the
    // 20th.
    at(500 + 19 * 2000);
    std::vector<sim::Frame> s = sent();
    ASSERT_EQ(s.size(), 20u);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // The data address is already in the chip after the last bind frame, before the first data
    // frame goes out.
    EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_10_TX_ADDR), addr());
    at(500 + 27 * 2000);
    s = sent();
    ASSERT_EQ(s.size(), 28u);
    ASSERT_EQ(frames().size(), 3 * 28u);
    for (size_t n = 0; n < s.size(); n++) {
        const bool bind = n < 20;
        const std::vector<u8> &a = bind ? BIND_ADDR : addr();
        EXPECT_EQ(s[n].address, a) << "frame " << n;
        // Channel and packet number step together. 20 is a multiple of 4, so data begins on
        // channel 77 with number 0.
        EXPECT_EQ(s[n].channel, CHANNELS[n % 4]) << "frame " << n;
        const Decoded d = decode(a, s[n].payload);
        EXPECT_TRUE(d.crc_ok) << "frame " << n;
        EXPECT_EQ(d.length, 8);
        EXPECT_EQ(d.pid, (int)(n % 4)) << "frame " << n;
        EXPECT_EQ(s[n].payload.size(), 12u);
        for (int k = 1; k < 3; k++)
            EXPECT_EQ(frames()[3 * n + (size_t)k].payload, s[n].payload);
        if (!bind) {
            // The checksum covers the seven bytes before it and keeps the low byte: 200 + 96 + 65
            // = 361, sent as 105.
            const std::vector<u8> want = {50, 50, 50, 50, 0x60, 0x41, 0x00, (u8)(200 + 0x60 + 0x41)};
            EXPECT_EQ(d.payload, want) << "frame " << n;
        }
    }
}

TEST_F(Fq777, SticksSwitchesAndTheTrimCycle)
{
    begin();
    at(500 + 19 * 2000);  // binding done
    // Channels not listed are zero. Sticks map to 0..100 with 50 at centre, and bytes 1 and 3 run
    // reversed. Byte 5 starts at 0x41: channel 6 adds 0x80, channel 9 adds 0x04. Byte 4 is left to
    // the trim loop below.
    const struct {
        s32 ch[10];
        std::vector<u8> head;  // throttle, rudder, elevator, aileron, then byte 5
    } cases[] = {
        {{10000, 10000, 10000, 10000}, {100, 0, 100, 0, 0x41}},
        {{-10000, -10000, -10000, -10000}, {0, 100, 0, 100, 0x41}},
        {{0, 0, 25000, 0}, {100, 50, 50, 50, 0x41}},  // limited
        {{10000, 0, 0, 0}, {50, 50, 50, 0, 0x41}},
        {{0, 0, 0, 0, 0, 1}, {50, 50, 50, 50, 0xC1}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 1}, {50, 50, 50, 50, 0x45}},
        {{0, 0, 0, 0, 0, 1, 0, 0, 0, 1}, {50, 50, 50, 50, 0x81}},  // channel 10 clears 0x40
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {50, 50, 50, 50, 0x01}},
    };
    for (const auto &c : cases) {
        for (int i = 0; i < 10; i++)
            Channels[i] = c.ch[i];
        // One period is one callback, so each case is exactly one data frame, and the eight cases
        // are data frames 0 to 7.
        tp::advance_ms(2000);
        const Decoded d = decode(addr(), frames().back().payload);
        ASSERT_TRUE(d.crc_ok);
        EXPECT_EQ((std::vector<u8>{d.payload[0], d.payload[1], d.payload[2], d.payload[3], d.payload[5]}), c.head)
            << "channel 1 = " << c.ch[0];
        EXPECT_EQ(d.payload[7], sum8(d.payload, 7));
    }
    // The trim byte over data frames 0 .. 143 of each 144 (the first ones are above).
    for (auto &v : Channels)
        v = 0;
    // Starts at 8 because the cases used up the first frames; two full cycles show that the
    // pattern repeats.
    for (int n = (int)std::size(cases); n < 2 * 144; n++) {
        tp::advance_ms(2000);
        const Decoded d = decode(addr(), frames().back().payload);
        const int m = n % 144;
        // The phases are uneven: 0x60 for 0..35, 0x20 for 36..71, 0x60 again for 72..108, 0xA0 for
        // 109..143.
        const u8 want = m >= 36 && m <= 71 ? 0x20 : m >= 109 ? 0xA0 : 0x60;
        ASSERT_EQ(d.payload[4], want) << "data frame " << n;
    }
}

TEST_F(Fq777, ChipSetUpAndFrameworkAnswers)
{
    // Set before the start, since the bank 1 writes counted below are made during chip set-up.
    sim::set_bk2421(true);
    Model.fixed_id = 10;
    begin();
    const struct {
        u8 reg, value;
    } regs[] = {
        {NRF24L01_01_EN_AA, 0}, {NRF24L01_02_EN_RXADDR, 0}, {NRF24L01_03_SETUP_AW, 3}, {NRF24L01_04_SETUP_RETR, 0},
        {NRF24L01_06_RF_SETUP, 0x27}, {NRF24L01_1C_DYNPD, 0}, {NRF24L01_1D_FEATURE, 1},
    };
    for (const auto &r : regs)
        EXPECT_EQ(sim::reg(NRF24L01, r.reg), r.value) << "register " << (int)r.reg;
    EXPECT_EQ(sim::reg_bytes(NRF24L01, NRF24L01_10_TX_ADDR), BIND_ADDR);
    EXPECT_EQ(sim::bank1_writes().size(), std::size(NRF24L01_BANK1_SET_A));
    // PROTOCMD_DEINIT has to stay last: the silence check at the end relies on it.
    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 10}, {PROTOCMD_DEFAULT_NUMCHAN, 10}, {PROTOCMD_CHECK_AUTOBIND, 1},
        {PROTOCMD_CURRENT_ID, 10}, {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_UNSUPPORTED}, {PROTOCMD_DEINIT, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)FQ777_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    const char *const *opts = (const char *const *)FQ777_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "Format");
    EXPECT_STREQ(opts[1], "124 SSV");
    EXPECT_EQ(opts[2], nullptr);
    EXPECT_EQ(opts[3], nullptr);
    // Long enough for five callbacks if the timer were still running.
    tp::advance_ms(10000);
    EXPECT_TRUE(frames().empty());
}

TEST_F(Fq777, TenMinutesOnTheEchoStubWithARestart)
{
    echo_stub();
    for (ProtoCmds cmd : {PROTOCMD_INIT, PROTOCMD_BIND}) {
        // Each pass must count only its own writes.
        sim::clear_log(NRF24L01);
        begin(cmd);
        at(300000);
        // 299500 / 2000 rounds down to 149, plus the first callback makes 150, hence 450 payload
        // writes.
        const size_t callbacks = (300000 - 500) / 2000 + 1;
        EXPECT_EQ(payload_writes().size(), 3 * callbacks);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        CLOCK_StopTimer();
    }
}

}  // namespace
