// Older one-way FrSky receivers over the CC2500 ("V8"): eight channels in two alternating
// half-frames of four, hopping over 50 channels from a shift-and-modulo generator.
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/cmds.h"
#include "protocol/common/id.h"
#include "protocol/interface.h"
#include "protocol/spi/cc2500.h"
#include "telemetry.h"

namespace {

// Sends one 15-byte frame per timer call, with a single state counter choosing the kind. Counts 0
// to 199 send bind frames carrying the id and the hop channels; 201 to 205 repeat as the data
// cycle. The start routine must set the trims, id, CRC start and seed before it starts the timer,
// since the register writes and the frames read them. Each data frame steps the seed, tunes to the
// channel derived from it and carries that same seed.
constexpr int PACKET_SIZE = 16;
constexpr u8 FRAME_LEN = 15;
constexpr unsigned NUM_CHANNELS = 8;
constexpr u32 BIND_FRAMES = 200;
// The value 200 between binding and data is the hand-over step, so the data cycle begins at 201.
enum { DATA_FIRST = 201, DATA_LAST = 205 };
// No option list: slot 0 holds the fine trim, slot 1 the coarse trim.
enum { OPT_FINE = 0, OPT_COURSE };

u8 packet[PACKET_SIZE];
u32 state;
u32 seed;
u32 fixed_id;
u8 crc;
s8 fine;
s8 course;

struct RegValue {
    u8 reg;
    u8 value;
};

constexpr RegValue init_regs[] = {
    {CC2500_17_MCSM1, 0x0C},    {CC2500_18_MCSM0, 0x18},    {CC2500_06_PKTLEN, 0xFF},   {CC2500_07_PKTCTRL1, 0x04},
    {CC2500_08_PKTCTRL0, 0x05}, {CC2500_3E_PATABLE, 0xFE},  {CC2500_0B_FSCTRL1, 0x08},  {CC2500_0C_FSCTRL0, 0},
    {CC2500_0D_FREQ2, 0x5C},    {CC2500_0E_FREQ1, 0x58},    {CC2500_0F_FREQ0, 0},       {CC2500_10_MDMCFG4, 0xAA},
    {CC2500_11_MDMCFG3, 0x10},  {CC2500_12_MDMCFG2, 0x93},  {CC2500_13_MDMCFG1, 0x23},  {CC2500_14_MDMCFG0, 0x7A},
    {CC2500_15_DEVIATN, 0x41},  {CC2500_19_FOCCFG, 0x16},   {CC2500_1A_BSCFG, 0x6C},    {CC2500_1B_AGCCTRL2, 0x43},
    {CC2500_1C_AGCCTRL1, 0x40}, {CC2500_1D_AGCCTRL0, 0x91}, {CC2500_21_FREND1, 0x56},   {CC2500_22_FREND0, 0x10},
    {CC2500_23_FSCAL3, 0xA9},   {CC2500_24_FSCAL2, 0x0A},   {CC2500_25_FSCAL1, 0x00},   {CC2500_26_FSCAL0, 0x11},
    {CC2500_29_FSTEST, 0x59},   {CC2500_2C_TEST2, 0x88},    {CC2500_2D_TEST1, 0x31},    {CC2500_2E_TEST0, 0x0B},
    {CC2500_03_FIFOTHR, 0x07},  {CC2500_09_ADDR, 0x00},
};

// The low byte is read as signed, so a stored 0xFF means -1.
s8 option_trim(int idx) { return (s8)(Model.proto_opts[idx] & 0xFF); }

// Needs fine and course set beforehand, because they replace the table's zeros: a course of 0
// writes 157, which is -99 as a byte.
void frsky_init()
{
    CC2500_Reset();
    for (const RegValue &r : init_regs) {
        u8 v = r.value;
        if (r.reg == CC2500_0C_FSCTRL0)
            v = (u8)fine;
        else if (r.reg == CC2500_0F_FREQ0)
            v = (u8)(course - 99);
        CC2500_WriteReg(r.reg, v);
    }
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SIDLE);
}

void build_bind_packet()
{
    packet[0] = 0x0E;
    packet[1] = 0x03;
    packet[2] = 0x01;
    packet[3] = (u8)fixed_id;
    packet[4] = (u8)(fixed_id >> 8);
    // Ten consecutive frames cover all 50 hop entries, five each. State 13 gives b = 15 and the
    // channels 81, 86, 91, 96 and 101, by the same index * 5 + 6 that the data frames tune with.
    const unsigned b = (state % 10) * 5;
    packet[5] = (u8)b;
    for (unsigned i = 0; i < 5; i++)
        packet[6 + i] = (u8)(b * 5 + 6 + 5 * i);
    packet[11] = packet[12] = packet[13] = 0;
    packet[14] = CRC8_Msb(0x93, packet, 14);
}

void build_data_packet()
{
    unsigned used = Model.num_channels;
    if (used > NUM_CHANNELS)
        used = NUM_CHANNELS;
    packet[0] = 0x0E;
    packet[1] = (u8)fixed_id;
    packet[2] = (u8)(fixed_id >> 8);
    packet[3] = (u8)seed;
    packet[4] = (u8)(seed >> 8);
    // States 201 and 203 carry channels 0 to 3, 202 and 204 channels 4 to 7; 205 is marked 0x00
    // and repeats channels 0 to 3.
    packet[5] = state == 201 || state == 203 ? 0x0F : state == 202 || state == 204 ? 0xF0 : 0x00;
    const unsigned first = packet[5] == 0xF0 ? 4 : 0;
    for (unsigned i = 0; i < 4; i++) {
        const unsigned ch = first + i;
        // A channel value of 10000 gives 3784 and -10000 gives 712; slots beyond the model's
        // channels stay at the centre, 2248.
        const u16 v = ch < used ? (u16)(Channels[ch] * 1536 / 10000 + 2248) : 2248;
        packet[6 + 2 * i] = (u8)v;
        packet[7 + 2 * i] = (u8)(v >> 8);
    }
    packet[14] = CRC8_Msb(crc, packet, 14);
}

u16 frsky_cb()
{
    if (state < BIND_FRAMES) {
        build_bind_packet();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, 0);
        CC2500_WriteData(packet, FRAME_LEN);
        state++;
        return 53460;
    }
    // There is no return here: the call that ends binding goes on to send the first data frame.
    if (state == BIND_FRAMES) {
        state = DATA_FIRST;
        PROTOCOL_SetBindState(0);
    }
    // From 1 the seed goes to 170, then 28900, giving indexes 20 and 28 and channels 106 and 146.
    // It must not start at 0, which would stay 0.
    seed = (seed * 170) % 30323;
    const u8 index = (u8)((seed & 0xFF) % 50);
    CC2500_Strobe(CC2500_SIDLE);
    const s8 want_fine = option_trim(OPT_FINE);
    const s8 want_course = option_trim(OPT_COURSE);
    if (want_fine != fine || want_course != course) {
        fine = want_fine;
        course = want_course;
        CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
        CC2500_WriteReg(CC2500_0F_FREQ0, (u8)(course - 99));
    }
    CC2500_WriteReg(CC2500_0A_CHANNR, (u8)(index * 5 + 6));
    build_data_packet();
    if (state == DATA_LAST) {
        CC2500_SetPower(Model.tx_power);
        state = DATA_FIRST;
    } else {
        state++;
    }
    CC2500_WriteData(packet, FRAME_LEN);
    return 9006;
}

void initialize(u8 bind)
{
    CLOCK_StopTimer();
    fine = option_trim(OPT_FINE);
    course = option_trim(OPT_COURSE);
    fixed_id = ID_FromSerial(Model.fixed_id) & 0x7FFF;
    const u8 id_bytes[2] = {(u8)(fixed_id >> 8), (u8)fixed_id};
    crc = CRC8_Le(0x6B, id_bytes, 2);
    seed = 1;
    frsky_init();
    if (bind) {
        PROTOCOL_SetBindState(PROTO_BIND_FOREVER);
        state = 0;
    } else {
        state = DATA_FIRST;
    }
    CLOCK_StartTimer(10000, frsky_cb);
}

constexpr CMDS_Module frsky1way = {
    .start = initialize,
    .chip = CC2500,
    .max_channels = NUM_CHANNELS,
    .default_channels = NUM_CHANNELS,
    .autobind = CMDS_AUTOBIND_NO,
    .current_id = &Model.fixed_id,
};

}  // namespace

uintptr_t FRSKY1WAY_Cmds(enum ProtoCmds cmd) { return CMDS_Answer(cmd, frsky1way); }
