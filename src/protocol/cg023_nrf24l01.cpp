// CG023 and YD-829: XN297 toy quadcopters with 15-byte frames to a fixed address on one
// channel derived from the id; 20 bind frames on channel 45; optional dynamic trims.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/id.h"
#include "protocol/common/scale.h"
#include "protocol/common/toy_rules.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

// Sends a 15-byte frame on each timer call, with everything that differs between the two aircraft
// kept in the formats table. initialize picks the table entry, derives the id and data channel,
// sets up the chip and starts the timer; cg023_callback then goes through the bind frames to
// endless data frames. Bind and data frames share one address and differ in their first byte and
// channel. The period in fmt paces binding as well as data, so fmt must be chosen before the bind
// time is worked out.
enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_DYNTRIM };
enum { FORMAT_CG023 = 0, FORMAT_YD829, FORMAT_COUNT };

const char *const cg023_opts[] = {
    "Format", "CG023", "YD-829", nullptr, "Dyn Trims", "Off", "On", nullptr, nullptr,
};

enum { CG023_INIT1 = 0, CG023_BIND2, CG023_DATA };

enum {
    CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6,
    CHANNEL7, CHANNEL8, CHANNEL9,
};

// Byte 13, CG023.
enum {
    FLAG_FLIP = 0x01,
    FLAG_EASY = 0x02,
    FLAG_VIDEO = 0x04,
    FLAG_STILL = 0x08,
    FLAG_LED_OFF = 0x10,
    MASK_RATE = 0x60,
    FLAG_RATE_MID = 0x20,
    FLAG_RATE_HIGH = 0x40,
};
// Byte 13, YD-829.
enum {
    YD_FLAG_FLIP = 0x01,
    YD_MASK_RATE = 0x0C,
    YD_FLAG_RATE_MID = 0x04,
    YD_FLAG_RATE_HIGH = 0x08,
    YD_FLAG_HEADLESS = 0x20,
    YD_FLAG_VIDEO = 0x40,
    YD_FLAG_STILL = 0x80,
};

constexpr int PACKET_SIZE = 15;
constexpr u16 FIRST_US = 500;
constexpr u16 BIND_FRAMES = 20;
constexpr u8 BIND_CHANNEL = 45;

struct FlagBit {
    u8 ch;
    u8 mask;
};

// One entry per aircraft. Only the first num_flags entries of flags are used; the YD-829 leaves
// the fifth zeroed, and channel 5 has no function there.
struct Format {
    u16 packet_period;
    u8 rate;          // the rate bits always sent
    u8 mirror_ail;    // aileron sent as 254 minus the value
    FlagBit flags[5];
    u8 num_flags;
};

constexpr Format formats[FORMAT_COUNT] = {
    {8200, FLAG_RATE_HIGH, 0,
     {{CHANNEL5, FLAG_LED_OFF}, {CHANNEL6, FLAG_FLIP}, {CHANNEL7, FLAG_STILL}, {CHANNEL8, FLAG_VIDEO},
      {CHANNEL9, FLAG_EASY}},
     5},
    {4100, YD_FLAG_RATE_HIGH, 1,
     {{CHANNEL6, YD_FLAG_FLIP}, {CHANNEL7, YD_FLAG_STILL}, {CHANNEL8, YD_FLAG_VIDEO}, {CHANNEL9, YD_FLAG_HEADLESS}},
     4},
};

constexpr u8 rx_tx_addr[5] = {0x26, 0xA8, 0x67, 0x35, 0xCC};

u8 packet[PACKET_SIZE];
const Format *fmt = &formats[0];
u8 dyn_trims;
u8 txid[2];
u8 rf_chan;
u8 phase;
u16 counter;
u8 tx_power;

u8 scale_channel(u8 ch, s16 destMin, s16 destMax) { return (u8)SCALE_Range(Channels[ch], destMin, destMax); }

// Fills the whole packet from the current sticks and sends it. Bind frames carry live stick values
// too.
void send_packet(u8 bind)
{
    packet[0] = bind ? 0xAA : 0x55;
    packet[1] = txid[0];
    packet[2] = txid[1];
    packet[3] = 0;
    packet[4] = 0;
    packet[5] = scale_channel(CHANNEL3, 0, 255);
    // Direction and size are sent apart: above centre the value runs from 128 to 188, and at or
    // below centre the reversed range yields 0 to 60. Both halves thus grow with deflection.
    packet[6] = Channels[CHANNEL4] > 0 ? scale_channel(CHANNEL4, 68, 188) : scale_channel(CHANNEL4, 60, -60);
    packet[7] = scale_channel(CHANNEL2, 187, 67);
    const u8 ail = scale_channel(CHANNEL1, 67, 187);
    // Mirroring maps 67..187 onto 187..67 and leaves the centre, 127, where it is.
    packet[8] = fmt->mirror_ail ? (u8)(254 - ail) : ail;
    packet[9] = 0x20;
    if (dyn_trims) {
        packet[10] = scale_channel(CHANNEL4, 16, 48);
        packet[11] = scale_channel(CHANNEL2, 96, 32);
        packet[12] = scale_channel(CHANNEL1, 96, 32);
    } else {
        // The fixed trims equal the midpoints of the dynamic ranges above: 32 between 16 and 48,
        // and 64 between 96 and 32.
        packet[10] = 0x20;
        packet[11] = 0x40;
        packet[12] = 0x40;
    }
    u8 flags = fmt->rate;
    for (int i = 0; i < fmt->num_flags; i++)
        if (TOY_On(fmt->flags[i].ch))
            flags |= fmt->flags[i].mask;
    packet[13] = flags;
    packet[14] = 0;

    // cg023_init does not set the XN297 configuration, so it is set here, ahead of each payload.
    XN297_Configure(0x0E);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, bind ? BIND_CHANNEL : rf_chan);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, PACKET_SIZE);
    NRFFAM_UpdatePower(&tx_power);
}

u16 cg023_callback()
{
    switch (phase) {
    case CG023_INIT1:
        NRFFAM_BindTune();
        phase = CG023_BIND2;
        break;
    case CG023_BIND2:
        if (counter) {
            send_packet(1);
            counter--;
        } else {
            // This call sends nothing; the first data frame follows one period later.
            phase = CG023_DATA;
            NRFFAM_BindDone();
        }
        break;
    default:
        send_packet(0);
        break;
    }
    return fmt->packet_period;
}

// Derives both id bytes from a checksum of the fixed id, or of ID_RecordsCrc when there is none.
// The same fixed id therefore gives the same id and channel at every start.
void initialize_txid()
{
    const u32 fixed_id = Model.fixed_id;
    const u32 c = fixed_id ? Crc(&fixed_id, sizeof(fixed_id)) : ID_RecordsCrc();
    txid[0] = (u8)((c & 0x3F) | 0x80);
    // 0xAA would also map to 170 - 125 = 45, the bind channel. Using 0xAB instead gives channel
    // 46, so data frames never share the channel with bind frames.
    if (txid[0] == 0xAA)  // the bind marker
        txid[0] = 0xAB;
    txid[1] = (u8)(c >> 8);
    rf_chan = (u8)(txid[0] - 125);  // 3 .. 66
}

void cg023_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(rx_tx_addr, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    // Rate and power are fields of this register, so the two calls below must come after this
    // write or it would undo them.
    NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, 0x07);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_Activate(0x73);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0);
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_A, "");
}

void initialize(u8 /*bind: the module binds at every start*/)
{
    CLOCK_StopTimer();
    fmt = &formats[TOY_Format(FORMAT_COUNT)];
    // Read once here, like the format, so a changed option takes effect at the next start.
    dyn_trims = Model.proto_opts[PROTOOPTS_DYNTRIM] == 1;
    tx_power = (u8)Model.tx_power;
    counter = BIND_FRAMES;
    initialize_txid();
    cg023_init();
    phase = CG023_INIT1;
    // The tune's call, the bind frames and the call that ends binding.
    PROTOCOL_SetBindState(TOY_BindMsec(FIRST_US, BIND_FRAMES + 1, fmt->packet_period));
    CLOCK_StartTimer(FIRST_US, cg023_callback);
}

constexpr NRFFAM_Module cg023 = {initialize, 9, 9, 1, cg023_opts, nullptr, 0};

}  // namespace

uintptr_t CG023_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, cg023); }
