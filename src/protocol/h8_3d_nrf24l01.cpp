// H8-3D: XN297 toy quadcopters with 20-byte frames to a fixed address; ten bind frames carry
// the id on the first of four hopping channels chosen from fixed bands by the id.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/scale.h"
#include "protocol/common/toy_rules.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum { H8_3D_INIT1 = 0, H8_3D_BIND2, H8_3D_DATA };

enum {
    CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6,
    CHANNEL7, CHANNEL8, CHANNEL9, CHANNEL10, CHANNEL11,
};

// Byte 17.
enum {
    FLAG_RATE_MID = 0x02,
    FLAG_RATE_HIGH = 0x04,
    FLAG_LED = 0x08,
    FLAG_HEADLESS = 0x10,
    FLAG_RTH = 0x20,
};
// Byte 18.
enum {
    FLAG_CAM_UP = 0x04,
    FLAG_CAM_DOWN = 0x08,
    FLAG_CALIBRATE2 = 0x10,
    FLAG_CALIBRATE = 0x20,
    FLAG_SNAPSHOT = 0x40,
    FLAG_VIDEO = 0x80,
};

constexpr int PACKET_SIZE = 20;
constexpr u16 FIRST_US = 500;
constexpr u16 CALLBACK_US = 450;
constexpr u16 BIND_FRAMES = 10;
constexpr s32 RUDDER_DEAD_BAND = 166;

constexpr u8 rx_tx_addr[5] = {0xC4, 0x57, 0x09, 0x65, 0x21};

u8 packet[PACKET_SIZE];
u8 txid[4];
u8 rf_channels[4];
u8 rf_chan;  // not reset at a start
u8 phase;
u16 counter;
u8 tx_power;

// The range is chosen on the mixer's value before it is limited; the rudder has a dead band
// around centre and a reversed range to the left.
u8 scale_channel(u8 ch)
{
    const s32 v = Channels[ch];
    s32 lo, hi;
    switch (ch) {
    case CHANNEL1:
    case CHANNEL2:
        lo = 67, hi = 187;
        break;
    case CHANNEL3:
        lo = 0, hi = 255;
        break;
    case CHANNEL4:
        if (v > RUDDER_DEAD_BAND)
            lo = 68, hi = 188;
        else if (v < -RUDDER_DEAD_BAND)
            lo = 60, hi = -60;
        else
            return 0;
        break;
    default:
        return 0;
    }
    return (u8)SCALE_Range(v, lo, hi);
}

void send_packet(u8 bind)
{
    for (u8 &b : packet)
        b = 0;
    packet[0] = 0x13;
    for (int i = 0; i < 4; i++)
        packet[1 + i] = txid[i];
    packet[8] = CHECKSUM_Sum8(txid, 4);
    if (bind) {
        packet[7] = 0x01;
    } else {
        packet[5] = rf_chan;
        packet[6] = 0x08;
        packet[7] = 0x03;
        const u8 thr = scale_channel(CHANNEL3), rud = scale_channel(CHANNEL4);
        const u8 ele = scale_channel(CHANNEL2), ail = scale_channel(CHANNEL1);
        packet[9] = thr;
        packet[10] = rud;
        packet[11] = ele;
        packet[12] = ail;
        for (int i = 13; i <= 16; i++)
            packet[i] = 0x20;
        packet[17] = (u8)(FLAG_RATE_HIGH | (TOY_On(CHANNEL5) ? FLAG_LED : 0) | (TOY_On(CHANNEL6) ? 0x01 : 0) |
                          (TOY_On(CHANNEL9) ? FLAG_HEADLESS : 0) | (TOY_On(CHANNEL10) ? FLAG_RTH : 0));
        u8 f = (u8)((TOY_On(CHANNEL7) ? FLAG_SNAPSHOT : 0) | (TOY_On(CHANNEL8) ? FLAG_VIDEO : 0));
        if (TOY_Below(CHANNEL11, 5000))
            f |= FLAG_CAM_DOWN;
        else if (TOY_Above(CHANNEL11, 5000))
            f |= FLAG_CAM_UP;
        // Stick positions that ask the receiver to calibrate.
        if (thr <= 5 && ele <= 87) {
            if (rud > 166 && ail > 166)
                f |= FLAG_CALIBRATE;
            if (rud > 38 && rud <= 60 && ail <= 87)
                f |= FLAG_CALIBRATE2;
        }
        packet[18] = f;
    }
    packet[19] = CHECKSUM_Sum8(packet + 9, 10);

    XN297_Configure(0x0E);
    if (bind) {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[0]);
    } else {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[rf_chan]);
        rf_chan = (u8)((rf_chan + 1) % 4);
    }
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, PACKET_SIZE);
    NRFFAM_UpdatePower(&tx_power);
}

u16 h8_3d_callback()
{
    switch (phase) {
    case H8_3D_INIT1:
        NRFFAM_BindTune();
        phase = H8_3D_BIND2;
        break;
    case H8_3D_BIND2:
        if (counter) {
            send_packet(1);
            counter--;
        } else {
            phase = H8_3D_DATA;
            NRFFAM_BindDone();
        }
        break;
    default:
        send_packet(0);
        break;
    }
    return CALLBACK_US;
}

void initialize_txid()
{
    const u32 s = NRFFAM_IdSeed();
    for (int i = 0; i < 4; i++)
        txid[i] = (u8)(s >> (24 - 8 * i));
    // One channel in each band of 15, from 6 up.
    for (int i = 0; i < 4; i++)
        rf_channels[i] = (u8)(15 * i + ((txid[i] >> 4) + (txid[i] & 0x0F)) % 15 + 6);
}

void h8_3d_init()
{
    NRFFAM_ChipSetup s{};
    s.xn297 = 1;
    s.tx_addr = rx_tx_addr;
    s.addr_len = 5;
    s.en_aa = 0;
    s.en_rxaddr = 1;
    s.setup_aw = 3;
    s.setup_retr = 0;
    s.bitrate = NRF24L01_BR_1M;
    s.dynpd = 0;
    s.feature = 1;
    s.bank1 = NRF24L01_BANK1_SET_A;
    NRFFAM_SetupChip(s);
}

void initialize(u8 /*bind: the module binds at every start*/)
{
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    counter = BIND_FRAMES;
    initialize_txid();
    h8_3d_init();
    phase = H8_3D_INIT1;
    // The tune's call, the bind frames and the call that ends binding.
    PROTOCOL_SetBindState(TOY_BindMsec(FIRST_US, BIND_FRAMES + 1, CALLBACK_US));
    CLOCK_StartTimer(FIRST_US, h8_3d_callback);
}

constexpr NRFFAM_Module h8_3d = {initialize, 11, 11, 1, nullptr, nullptr, 0};

}  // namespace

uintptr_t H8_3D_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, h8_3d); }
