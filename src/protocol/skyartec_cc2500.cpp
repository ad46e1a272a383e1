// Skyartec receivers over the CC2500: seven channels on the channel and sync word the id
// gives, with bind frames mixed into the data for the first six minutes after every start.
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/cmds.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/spi/cc2500.h"

namespace {

// Even states send and odd states idle the radio; skyartec_cb tests only the low bit, so the
// alternation must be kept. SKYARTEC_LAST is 11, the idle step after the sixth frame.
enum {
    SKYARTEC_PKT1 = 0,
    SKYARTEC_SLEEP1,
    SKYARTEC_PKT2,
    SKYARTEC_SLEEP2,
    SKYARTEC_PKT3,
    SKYARTEC_SLEEP3,
    SKYARTEC_PKT4,
    SKYARTEC_SLEEP4,
    SKYARTEC_PKT5,
    SKYARTEC_SLEEP5,
    SKYARTEC_PKT6,
    SKYARTEC_LAST,
};

constexpr unsigned NUM_CHANNELS = 7;
constexpr u8 DATA_LEN = 20;
constexpr u8 BIND_LEN = 12;
// One cycle is 12 steps of 3000 us, or 36 ms, and holds one bind frame, so 10000 cycles last 360
// seconds.
constexpr u32 BIND_CYCLES = 10000;
constexpr u8 BIND_ADDR = 0x7D;

u8 packet[DATA_LEN];
u32 state;
// Each byte has its own job on the air, from the top: channel, address, SYNC0, SYNC1.
u32 fixed_id;
u32 bind_count;

struct RegValue {
    u8 reg;
    u8 value;
};

// Written in this order as single registers, since the addresses do not run in sequence. The sync,
// address and channel values are only placeholders: both send functions overwrite them before a
// frame goes out.
constexpr RegValue init_regs[] = {
    {CC2500_16_MCSM2, 0x07},    {CC2500_17_MCSM1, 0x30},    {CC2500_1E_WOREVT1, 0x87},  {CC2500_1F_WOREVT0, 0x6B},
    {CC2500_20_WORCTRL, 0xF8},  {CC2500_2A_PTEST, 0x7F},    {CC2500_2B_AGCTEST, 0x3F},  {CC2500_0B_FSCTRL1, 0x09},
    {CC2500_0C_FSCTRL0, 0x00},  {CC2500_0D_FREQ2, 0x5D},    {CC2500_0E_FREQ1, 0x93},    {CC2500_0F_FREQ0, 0xB1},
    {CC2500_10_MDMCFG4, 0x2D},  {CC2500_11_MDMCFG3, 0x20},  {CC2500_12_MDMCFG2, 0x73},  {CC2500_13_MDMCFG1, 0x22},
    {CC2500_14_MDMCFG0, 0xF8},  {CC2500_0A_CHANNR, 0xCD},   {CC2500_15_DEVIATN, 0x50},  {CC2500_21_FREND1, 0xB6},
    {CC2500_22_FREND0, 0x10},   {CC2500_18_MCSM0, 0x18},    {CC2500_19_FOCCFG, 0x1D},   {CC2500_1A_BSCFG, 0x1C},
    {CC2500_1B_AGCCTRL2, 0xC7}, {CC2500_1C_AGCCTRL1, 0x00}, {CC2500_1D_AGCCTRL0, 0xB2}, {CC2500_23_FSCAL3, 0xEA},
    {CC2500_24_FSCAL2, 0x0A},   {CC2500_25_FSCAL1, 0x00},   {CC2500_26_FSCAL0, 0x11},   {CC2500_29_FSTEST, 0x59},
    {CC2500_2C_TEST2, 0x88},    {CC2500_2D_TEST1, 0x31},    {CC2500_2E_TEST0, 0x0B},    {CC2500_07_PKTCTRL1, 0x05},
    {CC2500_08_PKTCTRL0, 0x05}, {CC2500_09_ADDR, 0x43},     {CC2500_06_PKTLEN, 0xFF},   {CC2500_04_SYNC1, 0x13},
    {CC2500_05_SYNC0, 0x18},
};

void skyartec_init()
{
    CC2500_Reset();
    for (const RegValue &r : init_regs)
        CC2500_WriteReg(r.reg, r.value);
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SFTX);
    CC2500_Strobe(CC2500_SFRX);
    CC2500_Strobe(CC2500_SXOFF);
    CC2500_Strobe(CC2500_SIDLE);
}

void initialize_txid()
{
    fixed_id = ID_SEED_A;
    const u32 f = Model.fixed_id;
    if (f) {
        // Adds the low 16 bits to the upper half too, so even a small id changes the channel and
        // address bytes: 0x1234 becomes 0x12341234 before the XOR.
        fixed_id ^= f + (f << 16);
    } else {
        // Without a model id the chip's own part and version numbers make it.
        const u32 p = CC2500_ReadReg(CC2500_30_PARTNUM);
        const u32 v = CC2500_ReadReg(CC2500_31_VERSION);
        fixed_id ^= p << 24;
        fixed_id ^= v << 16;
        fixed_id ^= ((v << 4) | (p >> 4)) << 8;
        fixed_id ^= ((p << 4) | (v >> 4)) << 8;
    }
    // A byte that came out as zero takes the matching byte of ID_SEED_A; the other bytes stay as
    // they are.
    for (int shift = 0; shift < 32; shift += 8)
        if (((fixed_id >> shift) & 0xFF) == 0)
            fixed_id |= ID_SEED_A & (0xFFu << shift);
}

void send_data_packet()
{
    // The length byte does not count itself, so 19 stands for a 20-byte frame.
    packet[0] = DATA_LEN - 1;
    packet[1] = (u8)(fixed_id >> 16);
    packet[2] = 0x01;
    for (unsigned i = 0; i < NUM_CHANNELS; i++) {
        // Maps full scale to 0..1280 with the centre at 640, high byte first. Half deflection
        // gives 960, sent as 0x03 0xC0. The limit comes after the scaling, so overdriven channels
        // stop at the ends.
        const s32 v = SCALE_Limit(Channels[i] * 640 / CHANNEL_FULL_SCALE + 640, 0, 1280);
        packet[3 + 2 * i] = (u8)(v >> 8);
        packet[4 + 2 * i] = (u8)v;
    }
    // The three check bytes cover different spans: this one all seven channels, the next the first
    // six, and the last is a plain sum of the high bytes of those six.
    packet[17] = CHECKSUM_Xor8(&packet[3], 14);
    packet[18] = CHECKSUM_Xor8(&packet[3], 12);
    u8 sum = 0;
    for (int i = 3; i <= 13; i += 2)
        sum = (u8)(sum + packet[i]);
    packet[19] = sum;
    // Set again for each data frame, because a bind frame leaves BIND_ADDR in all four registers.
    CC2500_WriteReg(CC2500_04_SYNC1, (u8)fixed_id);
    CC2500_WriteReg(CC2500_05_SYNC0, (u8)(fixed_id >> 8));
    CC2500_WriteReg(CC2500_09_ADDR, (u8)(fixed_id >> 16));
    CC2500_WriteReg(CC2500_0A_CHANNR, (u8)(fixed_id >> 24));
    CC2500_WriteData(packet, DATA_LEN);
}

void send_bind_packet()
{
    packet[0] = BIND_LEN - 1;
    packet[1] = BIND_ADDR;
    packet[2] = 0x01;
    packet[3] = 0x01;
    // The id goes out top byte first, which is the order channel, address, SYNC0, SYNC1 that
    // send_data_packet loads from the same bytes.
    packet[4] = (u8)(fixed_id >> 24);
    packet[5] = (u8)(fixed_id >> 16);
    packet[6] = (u8)(fixed_id >> 8);
    packet[7] = (u8)fixed_id;
    packet[8] = 0;
    packet[9] = 0;
    packet[10] = (u8)(fixed_id >> 16);
    packet[11] = CHECKSUM_Xor8(&packet[3], 8);
    CC2500_WriteReg(CC2500_04_SYNC1, BIND_ADDR);
    CC2500_WriteReg(CC2500_05_SYNC0, BIND_ADDR);
    CC2500_WriteReg(CC2500_09_ADDR, BIND_ADDR);
    CC2500_WriteReg(CC2500_0A_CHANNR, BIND_ADDR);
    CC2500_WriteData(packet, BIND_LEN);
}

u16 skyartec_cb()
{
    // Tested before the odd-state branch, because SKYARTEC_LAST is odd too and would otherwise
    // count on past the end of the cycle. Power changes from the model are taken up here, once per
    // cycle.
    if (state == SKYARTEC_LAST) {
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_SetPower(Model.tx_power);
        state = SKYARTEC_PKT1;
        return 3000;
    }
    if (state & 1) {
        CC2500_Strobe(CC2500_SIDLE);
    } else if (state == SKYARTEC_PKT1 && bind_count) {
        send_bind_packet();
        if (--bind_count == 0)
            tfp_printf("Done binding\n");
    } else {
        send_data_packet();
    }
    state++;
    return 3000;
}

void initialize()
{
    // Stopped first so that the callback cannot run while the chip and the id are being set up.
    CLOCK_StopTimer();
    skyartec_init();
    initialize_txid();
    bind_count = BIND_CYCLES;
    state = SKYARTEC_PKT1;
    CLOCK_StartTimer(10000, skyartec_cb);
}

// INIT and BIND start alike.
constexpr CMDS_Module skyartec = {
    .start = [](u8) { initialize(); },
    .chip = CC2500,
    .max_channels = NUM_CHANNELS,
    .default_channels = NUM_CHANNELS,
    .autobind = CMDS_AUTOBIND_NO,
    .current_id = &Model.fixed_id,
};

}  // namespace

uintptr_t SKYARTEC_Cmds(enum ProtoCmds cmd) { return CMDS_Answer(cmd, skyartec); }
