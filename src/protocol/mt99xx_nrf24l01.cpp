// MT99XX: four families of XN297 toy quadcopters with 9-byte frames; a two-byte id from a CRC
// of the fixed id, 20 bind frames to CC CC CC CC CC, then data on a fixed sixteen-channel list
// shifted by an id-derived offset.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/id.h"
#include "protocol/common/scale.h"
#include "protocol/common/toy_rules.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum {
    PROTOOPTS_FORMAT_MT99 = 0,
    PROTOOPTS_FORMAT_H7,
    PROTOOPTS_FORMAT_YZ,
    PROTOOPTS_FORMAT_LS,
    FORMAT_COUNT,
};

const char *const mt99xx_opts[] = {"Format", "MT9916", "H7", "YZ i6S", "LS114", nullptr, nullptr};

enum { MT99XX_INIT = 0, MT99XX_BIND, MT99XX_DATA };

enum {
    CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6,
    CHANNEL7, CHANNEL8, CHANNEL9,
};

enum {
    FLAG_MT_RATE1 = 0x01,
    FLAG_MT_RATE2 = 0x02,
    FLAG_MT_VIDEO = 0x10,
    FLAG_MT_SNAPSHOT = 0x20,
    FLAG_MT_FLIP = 0x80,
};

enum {
    FLAG_LS_INVERT = 0x01,
    FLAG_LS_RATE = 0x02,
    FLAG_LS_HEADLESS = 0x10,
    FLAG_LS_SNAPSHOT = 0x20,
    FLAG_LS_VIDEO = 0x40,
    FLAG_LS_FLIP = 0x80,
};

constexpr int PACKET_SIZE = 9;
constexpr u16 FIRST_US = 500;
constexpr u16 BIND_FRAMES = 20;
constexpr u8 LS_CHANNEL = 45;

constexpr u8 data_freq[16] = {0x02, 0x48, 0x0C, 0x3E, 0x16, 0x34, 0x20, 0x2A,
                              0x2A, 0x20, 0x34, 0x16, 0x3E, 0x0C, 0x48, 0x02};
constexpr u8 h7_mys_byte[16] = {0x01, 0x11, 0x02, 0x12, 0x03, 0x13, 0x04, 0x14,
                                0x05, 0x15, 0x06, 0x16, 0x07, 0x17, 0x00, 0x10};
constexpr u8 ls_mys_byte[24] = {0x05, 0x15, 0x25, 0x06, 0x16, 0x26, 0x07, 0x17, 0x27, 0x00, 0x10, 0x20,
                                0x01, 0x11, 0x21, 0x02, 0x12, 0x22, 0x03, 0x13, 0x23, 0x04, 0x14, 0x24};
constexpr u8 yz_p4_seq[3] = {0xA0, 0x20, 0x60};

struct FlagBit {
    u8 ch;
    u8 mask;
};

struct Format {
    u8 scrambled;
    u8 bitrate;
    u16 packet_period;
    u8 bind_head[4];
    u8 hop_step;       // rf_chan steps through data_freq by this much; 0: the fixed LS channel
    u8 yz;             // the YZ i6S frame and its fixed id
    u8 ls;             // the LS114 id place, checksum base and sequence byte
    u8 flags_base;     // byte 6 of the MT9916 / H7 / LS114 frames, before the flip bit
    FlagBit flags[5];
    u8 num_flags;
};

constexpr Format formats[FORMAT_COUNT] = {
    // MT9916
    {1, NRF24L01_BR_1M, 2625, {0x20, 0x14, 0x03, 0x25}, 1, 0, 0, 0x42,
     {{CHANNEL7, FLAG_MT_SNAPSHOT}, {CHANNEL8, FLAG_MT_VIDEO}}, 2},
    // H7
    {1, NRF24L01_BR_1M, 2625, {0x20, 0x14, 0x03, 0x25}, 1, 0, 0, FLAG_MT_RATE1, {}, 0},
    // YZ i6S
    {0, NRF24L01_BR_250K, 3125, {0x20, 0x15, 0x05, 0x06}, 2, 1, 0, 0, {}, 0},
    // LS114
    {1, NRF24L01_BR_1M, 2625, {0x20, 0x14, 0x05, 0x11}, 0, 0, 1, FLAG_LS_RATE,
     {{CHANNEL9, FLAG_LS_HEADLESS}, {CHANNEL5, FLAG_LS_INVERT}, {CHANNEL7, FLAG_LS_SNAPSHOT}, {CHANNEL8, FLAG_LS_VIDEO}},
     4},
};

u8 packet[PACKET_SIZE];
const Format *fmt = &formats[0];
u8 txid[2];
u8 rx_tx_addr[5];
u8 checksum_offset;
u8 channel_offset;
u8 rf_chan;  // kept across starts
u8 state;
u16 bind_counter;
u8 tx_power;
u8 packet_count, yz_seq_num;  // kept across starts
u8 ls_counter;                // kept across starts

u8 scale_channel(u8 ch, s16 destMin, s16 destMax) { return (u8)SCALE_Range(Channels[ch], destMin, destMax); }

u8 calcChecksum() { return CHECKSUM_Sum8(packet, 8, checksum_offset); }

void build_mt_packet()
{
    packet[0] = scale_channel(CHANNEL3, 225, 0);
    packet[1] = scale_channel(CHANNEL4, 0, 225);
    packet[2] = scale_channel(CHANNEL1, 225, 0);
    packet[3] = scale_channel(CHANNEL2, 0, 225);
    packet[4] = 0x20;
    packet[5] = 0x20;
    u8 flags = (u8)(fmt->flags_base | (TOY_On(CHANNEL6) ? FLAG_MT_FLIP : 0));
    for (int i = 0; i < fmt->num_flags; i++)
        if (TOY_On(fmt->flags[i].ch))
            flags |= fmt->flags[i].mask;
    packet[6] = flags;
    if (fmt->ls) {
        packet[7] = ls_mys_byte[ls_counter];
        ls_counter = (u8)((ls_counter + 1) % 24);
    } else {
        packet[7] = h7_mys_byte[rf_chan & 15];
    }
    packet[8] = calcChecksum();
}

void build_yz_packet()
{
    packet[0] = scale_channel(CHANNEL3, 0, 100);
    packet[1] = scale_channel(CHANNEL4, 100, 0);
    packet[2] = scale_channel(CHANNEL2, 0, 100);
    packet[3] = scale_channel(CHANNEL1, 100, 0);
    // Each sequence value goes out in 24 frames in a row.
    if (packet_count++ > 22) {
        yz_seq_num = (u8)((yz_seq_num + 1) % 3);
        packet_count = 0;
    }
    packet[4] = yz_p4_seq[yz_seq_num % 3];
    packet[5] = (u8)(0x02 | (TOY_On(CHANNEL8) ? 0x10 : 0) | (TOY_On(CHANNEL6) ? 0x80 : 0) |
                     (TOY_On(CHANNEL9) ? 0x04 : 0) | (TOY_On(CHANNEL7) ? 0x20 : 0));
    packet[6] = TOY_On(CHANNEL5) ? 0x80 : 0;
    packet[7] = CHECKSUM_Sum8(packet, 7);
    packet[8] = 0xFF;
}

void next_channel()
{
    rf_chan = (u8)(rf_chan + (fmt->hop_step ? fmt->hop_step : 1));
    if (rf_chan > 15)
        rf_chan = 0;
}

void send(u8 channel)
{
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, channel);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, PACKET_SIZE);
    next_channel();
}

void mt99xx_send_packet()
{
    if (fmt->yz)
        build_yz_packet();
    else
        build_mt_packet();
    send(fmt->hop_step ? (u8)(data_freq[rf_chan & 15] + channel_offset) : LS_CHANNEL);
    NRFFAM_UpdatePower(&tx_power);
}

void build_bind_packet()
{
    for (int i = 0; i < 4; i++)
        packet[i] = fmt->bind_head[i];
    if (fmt->ls) {
        packet[4] = 0xCC;
        packet[5] = txid[0];
        packet[6] = txid[1];
    } else {
        packet[4] = txid[0];
        packet[5] = txid[1];
        packet[6] = 0x00;
    }
    packet[7] = checksum_offset;
    packet[8] = 0xAA;
}

u16 mt99xx_callback()
{
    switch (state) {
    case MT99XX_INIT:
        NRFFAM_BindTune();
        state = MT99XX_BIND;
        break;
    case MT99XX_BIND:
        if (bind_counter) {
            // Bind frames go on the plain list, without the id's offset.
            send(fmt->hop_step ? data_freq[rf_chan & 15] : LS_CHANNEL);
            bind_counter--;
            break;
        }
        if (fmt->ls) {
            rx_tx_addr[1] = txid[0];
            rx_tx_addr[2] = txid[1];
        } else {
            rx_tx_addr[0] = txid[0];
            rx_tx_addr[1] = txid[1];
            rx_tx_addr[2] = 0x00;
        }
        XN297_SetTXAddr(rx_tx_addr, 5);
        state = MT99XX_DATA;
        NRFFAM_BindDone();
        break;
    default:
        mt99xx_send_packet();
        break;
    }
    return fmt->packet_period;
}

void initialize_txid()
{
    const u32 fixed_id = Model.fixed_id;
    const u32 c = fixed_id ? Crc(&fixed_id, sizeof(fixed_id)) : ID_RecordsCrc();
    if (fmt->yz) {
        txid[0] = 0x53;
        txid[1] = 0x00;
    } else {
        txid[0] = (u8)(c >> 8);
        txid[1] = (u8)c;
    }
    checksum_offset = (u8)((fmt->ls ? 0xCC : 0) + txid[0] + txid[1]);
    channel_offset = (u8)(((checksum_offset >> 4) + (checksum_offset & 0x0F)) & 7);
}

void mt99xx_init()
{
    NRF24L01_Initialize();
    if (!fmt->scrambled)
        XN297_SetScrambledMode(XN297_UNSCRAMBLED);
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_FlushTx();
    for (u8 &b : rx_tx_addr)
        b = 0xCC;
    XN297_SetTXAddr(rx_tx_addr, 5);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetBitrate(fmt->bitrate);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0);
    NRF24L01_Activate(0x73);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0);
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_A, "");
    XN297_Configure(0x0E);
}

void initialize(u8 /*bind: the module binds at every start*/)
{
    CLOCK_StopTimer();
    fmt = &formats[TOY_Format(FORMAT_COUNT)];
    tx_power = (u8)Model.tx_power;
    bind_counter = BIND_FRAMES;
    // The YZ i6S receiver hops the even entries in order: an odd step left by another
    // format would send it the list backwards.
    if (fmt->hop_step == 2)
        rf_chan &= 0x0E;
    initialize_txid();
    mt99xx_init();
    state = MT99XX_INIT;
    build_bind_packet();
    // The tune's call, the bind frames and the call that ends binding.
    PROTOCOL_SetBindState(TOY_BindMsec(FIRST_US, BIND_FRAMES + 1, fmt->packet_period));
    CLOCK_StartTimer(FIRST_US, mt99xx_callback);
}

constexpr NRFFAM_Module mt99xx = {initialize, 9, 9, 1, mt99xx_opts, nullptr, 0};

}  // namespace

uintptr_t MT99XX_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, mt99xx); }
