// S-FHSS receivers over the CC2500: eight 10-bit channels in two half-frames on one channel,
// hopping over 30 channels with an id-derived step, each channel's synthesizer calibration
// measured once at start.
#include "mixer.h"
#include "protocol/common/cmds.h"
#include "protocol/common/id.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/spi/cc2500.h"

namespace {

// Positions in Model.proto_opts, in the same order as the entries of SFHSS_opts, so the two lists
// have to change together.
enum { PROTO_OPTS_FREQFINE = 0, PROTO_OPTS_FREQCOARSE };

const char *const SFHSS_opts[] = {
    "Freq-Fine", "-127", "127", nullptr,
    "Freq-Coarse", "-127", "127", nullptr,
    nullptr,
};

// SFHSS_START and SFHSS_CAL run once, then DATA1, DATA2 and TUNE repeat every 1650 + 2000 + 3150 =
// 6800 us. The two DATA values also go out in the low bits of packet[12], so they are part of the
// frame format and cannot be renumbered.
enum {
    SFHSS_START = 257,
    SFHSS_CAL,
    SFHSS_TUNE,
    SFHSS_DATA1 = 2,
    SFHSS_DATA2 = 11,
};

constexpr unsigned NUM_CHANNELS = 8;
constexpr u8 HOP_CHANNELS = 30;
constexpr u8 FRAME_LEN = 13;
// Lies outside the TxPower levels, so the first tune_power after a reset sees a change and writes
// the register.
constexpr u8 NO_POWER = 255;

// Registers 0x00 (IOCFG2) .. 0x26 (FSCAL0), written in one burst.
constexpr u8 init_values[] = {
    0x2F, 0x2E, 0x2F, 0x07, 0xD3, 0x91, 0x0D, 0x04, 0x0C, 0x29, 0x10, 0x06, 0x00, 0x5C, 0x4E, 0xC4,
    0x7C, 0x43, 0x83, 0x23, 0x3B, 0x44, 0x07, 0x0C, 0x08, 0x1D, 0x1C, 0x43, 0x40, 0x91, 0x57, 0x6B,
    0xF8, 0xB6, 0x10, 0xEA, 0x0A, 0x11, 0x11,
};
// The burst places values by position alone, so one missing or extra entry would shift those
// behind it; 0x26 + 1 = 39 entries are needed.
static_assert(sizeof(init_values) == CC2500_26_FSCAL0 + 1);

u8 packet[FRAME_LEN];
u32 state;
u8 rf_chan;
u8 fhss_code;
u8 tx_id[2];
u8 tx_power;
s8 coarse;
s8 fine;
// FSCAL3, FSCAL2 and FSCAL1 as read back for each hop channel; filled in SFHSS_CAL and replayed by
// tune_chan_fast.
u8 rf_cal[HOP_CHANNELS][3];

// The id with no more than seven equal bits in a row, which the receiver's decoder needs.
void get_tx_id()
{
    u32 r = ID_FromSerial(Model.fixed_id) & 0xFFFF;
    // Starts with the opposite of the first bit, so the first comparison sees a change and the run
    // count begins at zero.
    u32 id = (r & 1) ? 0 : 1;
    unsigned run = 0;
    for (int i = 0; i < 16; i++) {
        id = (id << 1) | (r & 1);
        r >>= 1;
        if ((id & 1) == ((id >> 1) & 1)) {
            // run counts repeats, so 7 means an eighth equal bit, which is flipped. Sixteen zero
            // bits come out as 0x0101: bits eight and sixteen become 1.
            if (++run > 6) {
                id ^= 1;
                run = 0;
            }
        } else {
            run = 0;
        }
    }
    // The starting bit has moved up to bit 16 by now and the casts drop it.
    tx_id[0] = (u8)(id >> 8);
    tx_id[1] = (u8)id;
}

// Hop channel 0 maps to register value 16 and channel 29 to 190, so the result fits a byte.
u8 channel_reg() { return (u8)(rf_chan * 6 + 16); }

void tune_power()
{
    if (tx_power != (u8)Model.tx_power) {
        tx_power = (u8)Model.tx_power;
        CC2500_SetPower(tx_power);
    }
}

void rf_init()
{
    CC2500_Reset();
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteRegisterMulti(CC2500_00_IOCFG2, init_values, sizeof(init_values));
    // Has to follow the burst, which also covers IOCFG2 and IOCFG0, the two registers that drive
    // the antenna switch.
    CC2500_SetTxRxMode(TX_EN);
    tx_power = NO_POWER;
    tune_power();
}

// Only starts a calibration. The result is collected by the next SFHSS_CAL call, 2000 us later.
void tune_chan()
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, channel_reg());
    CC2500_Strobe(CC2500_SCAL);
}

// Loads the stored calibration in place of a new SCAL strobe, so a hop takes microseconds. rf_cal
// must already be filled for rf_chan.
void tune_chan_fast()
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, channel_reg());
    CC2500_WriteRegisterMulti(CC2500_23_FSCAL3, rf_cal[rf_chan], 3);
    _usleep(6);
}

// Writes only on a change. The starting zeros of fine and coarse match the init table: FSCTRL0 is
// 0x00 there and FREQ0 is 0xC4, which is 0 - 60 as a byte.
void tune_freq()
{
    const s8 want_fine = (s8)(Model.proto_opts[PROTO_OPTS_FREQFINE] & 0xFF);
    const s8 want_coarse = (s8)(Model.proto_opts[PROTO_OPTS_FREQCOARSE] & 0xFF);
    if (want_fine != fine || want_coarse != coarse) {
        fine = want_fine;
        coarse = want_coarse;
        CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
        CC2500_WriteReg(CC2500_0F_FREQ0, (u8)(coarse - 60));
    }
}

// Walks modulo 31 and skips the value 30, so rf_chan stays within 0..29. With fhss_code 0 the step
// is 2: channel 28 gives 30, moves on to 32 and lands on 1. As 31 is prime and the step is 2..29,
// all 30 channels are visited before one repeats.
void calc_next_chan()
{
    unsigned c = rf_chan + fhss_code + 2u;
    if (c > 29) {
        if (c == 30)
            c += fhss_code + 2u;
        c -= 31;
    }
    rf_chan = (u8)c;
}

// Higher stick, lower number: 86 .. 906 around 496.
u16 convert_channel(unsigned ch)
{
    const s32 v = SCALE_Limit(Channels[ch], -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE);
    return (u16)(496 - v * 410 / CHANNEL_FULL_SCALE);
}

void build_data_packet()
{
    // The half is chosen by state and packet[5] carries rf_chan, so the callback may change either
    // only after the frame is built and sent.
    const unsigned first = state == SFHSS_DATA1 ? 0 : 4;
    const u16 a = convert_channel(first), b = convert_channel(first + 1);
    const u16 c = convert_channel(first + 2), d = convert_channel(first + 3);
    packet[0] = 0x81;
    packet[1] = tx_id[0];
    packet[2] = tx_id[1];
    packet[3] = 0;
    packet[4] = 0;
    // Four 10-bit values are packed across byte borders with fixed marker bits between them. With
    // the sticks centred each is 496 (0x1F0), which gives 0xF8 in packet[6], 0x2F in packet[7] and
    // 0x82 in packet[8].
    packet[5] = (u8)((rf_chan << 3) | 0x02 | ((a >> 9) & 1));
    packet[6] = (u8)(a >> 1);
    packet[7] = (u8)(((a & 1) << 7) | 0x20 | ((b >> 5) & 0x1F));
    packet[8] = (u8)(((b & 0x1F) << 3) | 0x02 | ((c >> 9) & 1));
    packet[9] = (u8)(c >> 1);
    packet[10] = (u8)(((c & 1) << 7) | 0x20 | ((d >> 5) & 0x1F));
    // The five-bit hop code is split: the upper three bits here, the lower two on top of
    // packet[12]. Code 27 gives 6 here and 0xC2 there in the first half-frame.
    packet[11] = (u8)(((d & 0x1F) << 3) | ((fhss_code >> 2) & 0x07));
    packet[12] = (u8)((fhss_code << 6) | state);
}

void send_packet()
{
    tune_chan_fast();
    CC2500_WriteData(packet, FRAME_LEN);
}

u16 SFHSS_cb()
{
    switch (state) {
    case SFHSS_START:
        rf_chan = 0;
        tune_chan();
        state = SFHSS_CAL;
        return 2000;
    case SFHSS_CAL:
        CC2500_ReadRegisterMulti(CC2500_23_FSCAL3, rf_cal[rf_chan], 3);
        if (++rf_chan == HOP_CHANNELS) {
            rf_chan = 0;
            state = SFHSS_DATA1;
        } else {
            tune_chan();
        }
        return 2000;
    case SFHSS_DATA1:
        build_data_packet();
        send_packet();
        state = SFHSS_DATA2;
        return 1650;
    case SFHSS_DATA2:
        build_data_packet();
        send_packet();
        // Hops only after the second half, since both halves share one channel.
        calc_next_chan();
        state = SFHSS_TUNE;
        return 2000;
    case SFHSS_TUNE:
    default:
        tune_freq();
        tune_power();
        state = SFHSS_DATA1;
        return 3150;
    }
}

void initialize()
{
    CLOCK_StopTimer();
    coarse = 0;
    fine = 0;
    get_tx_id();
    // Limits the code to 0..27, which calc_next_chan relies on for its range.
    fhss_code = (u8)(rand32() % 28);
    rf_init();
    state = SFHSS_START;
    CLOCK_StartTimer(10000, SFHSS_cb);
}

// Binds on every start: INIT and BIND start alike.
constexpr CMDS_Module sfhss = {
    .start = [](u8) { initialize(); },
    .chip = CC2500,
    .max_channels = NUM_CHANNELS,
    .default_channels = NUM_CHANNELS,
    .autobind = CMDS_AUTOBIND_YES,
    .current_id = &Model.fixed_id,
    .options = SFHSS_opts,
};

}  // namespace

uintptr_t SFHSS_Cmds(enum ProtoCmds cmd) { return CMDS_Answer(cmd, sfhss); }
