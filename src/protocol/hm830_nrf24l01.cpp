// HM830: a small aircraft whose receiver acknowledges every frame. Binding offers a bind frame
// on seven fixed channels, at the transmitter's own address and at a fixed bind address in
// turn, until one is acknowledged; in flight a missed acknowledgement moves to the next channel.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum {
    HM830_BIND1A = 0, HM830_BIND2A, HM830_BIND3A, HM830_BIND4A, HM830_BIND5A, HM830_BIND6A, HM830_BIND7A,
    HM830_DATA1, HM830_DATA2, HM830_DATA3, HM830_DATA4, HM830_DATA5, HM830_DATA6, HM830_DATA7,
    HM830_BIND1B = 128, HM830_BIND2B, HM830_BIND3B, HM830_BIND4B, HM830_BIND5B, HM830_BIND6B, HM830_BIND7B,
};

constexpr int PACKET_SIZE = 7;
constexpr int NUM_RF_CHANNELS = 7;
constexpr s8 FRAMES_PER_CHANNEL = 98;
constexpr u16 PERIOD_US = 20000;
constexpr u16 RETUNE_US = 14000;

const u8 rf_ch[NUM_RF_CHANNELS] = {8, 53, 18, 63, 28, 73, 38};
const u8 bind_addr[6] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xC2};
const u8 init_vals[][2] = {
    {0x17, 0x00}, {0x16, 0x07}, {0x15, 0x07}, {0x14, 0x07}, {0x13, 0x07}, {0x12, 0x07}, {0x11, 0x07},
    {0x0F, 0xC6}, {0x0E, 0xC5}, {0x0D, 0xC4}, {0x0C, 0xC3}, {0x09, 0x00}, {0x08, 0x00}, {0x07, 0x07},
    {0x05, 0x18},  // channel 24
    {0x04, 0x3F},  // retransmit every 1000 us, up to 15 times
    {0x03, 0x03}, {0x02, 0x3F}, {0x01, 0x3F},  // auto-acknowledge and every pipe on
    {0x00, 0x0E},
};

// Set B without register 0x0E.
constexpr NRF24L01_Bank1Write hm830_bank1[] = {
    NRF24L01_BANK1_SET_B[0],  NRF24L01_BANK1_SET_B[1],  NRF24L01_BANK1_SET_B[2],  NRF24L01_BANK1_SET_B[3],
    NRF24L01_BANK1_SET_B[4],  NRF24L01_BANK1_SET_B[5],  NRF24L01_BANK1_SET_B[6],  NRF24L01_BANK1_SET_B[7],
    NRF24L01_BANK1_SET_B[8],  NRF24L01_BANK1_SET_B[9],  NRF24L01_BANK1_SET_B[10], NRF24L01_BANK1_SET_B[11],
    NRF24L01_BANK1_SET_B[12], NRF24L01_BANK1_SET_B[13], NRF24L01_BANK1_SET_B[15], NRF24L01_BANK1_SET_B[16],
};

enum { CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5 };

u8 packet[PACKET_SIZE];
u8 rx_addr[6];
u8 phase;
s8 count;
u8 status, config;  // read at the start of each callback, written back to clear the flags

void set_address(const u8 *addr)
{
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, addr, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0B_RX_ADDR_P1, addr + 1, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, 5);
}

// Each bit shifted out at the top comes back at the bottom: the start value XOR the bytes.
u8 crc8(u8 result, const u8 *data, int len) { return CRC8_Msb(result, data, (unsigned)len, 0x01); }

void initialize_tx_id()
{
    const u32 s = NRFFAM_IdSeed();
    for (int i = 0; i < 4; i++)
        rx_addr[i] = (u8)(s >> (8 * i));
    rx_addr[4] = 0xEE;
    rx_addr[5] = 0xC2;
}

void HM830_init()
{
    NRF24L01_Initialize();
    for (const auto &rv : init_vals)
        NRF24L01_WriteReg(rv[0], rv[1]);
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    set_address(rx_addr);
    NRF24L01_Activate(0x73);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_SetupBK2421(hm830_bank1, "=>HM830 : ");
    NRF24L01_FlushTx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x0E);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
}

void build_bind_packet()
{
    for (int i = 0; i < 6; i++)
        packet[i] = rx_addr[i];
    packet[6] = crc8(0xA5, packet, 6);
}

// Bytes 2..4 keep what the bind frame put there.
void build_data_packet()
{
    // Limited first: beyond +12500 the throttle would read as a negative byte and cut to 0.
    const s32 thr = SCALE_Limit(Channels[CHANNEL1], -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE);
    const s32 t = thr * 50 / CHANNEL_FULL_SCALE + 50;
    packet[0] = (u8)(t < 0 ? 0 : t);

    const s32 a = SCALE_Limit(Channels[CHANNEL2], -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE) * 8 / CHANNEL_FULL_SCALE;
    const s32 amag = a < 0 ? -a : a;
    packet[1] = (u8)((amag > 7 ? 7 : amag) | (a < 0 ? 0x20 : 0) | (Channels[CHANNEL3] > 0 ? 0x40 : 0) |
                     (Channels[CHANNEL5] > 0 ? 0x80 : 0));

    const s32 r = SCALE_Limit(Channels[CHANNEL4], -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE) * 31 / CHANNEL_FULL_SCALE;
    const s32 rmag = r < 0 ? -r : r;
    packet[5] = (u8)((rmag > 31 ? 31 : rmag) | (r < 0 ? 0x20 : 0));
    packet[6] = crc8(0xA5, packet, 6);
}

void clear_flags()
{
    NRF24L01_WriteReg(NRF24L01_07_STATUS, status);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, config);
}

void send_packet()
{
    NRF24L01_ReadReg(NRF24L01_17_FIFO_STATUS);
    NRF24L01_WritePayload(packet, PACKET_SIZE);
}

bool acknowledged() { return NRFFAM_TxState() == NRFFAM_TX_SENT; }

u16 handle_binding()
{
    if (acknowledged()) {
        // The acknowledgement is seen one callback later: the phase is one channel ahead,
        // and flying goes on where the receiver answered.
        phase = (u8)((phase & 0x7F) + 7);
        count = 0;
        PROTOCOL_SetBindState(0);
        set_address(rx_addr);
        NRF24L01_FlushTx();
        build_data_packet();
        clear_flags();
        send_packet();
        return RETUNE_US;
    }
    switch (phase) {
    case HM830_BIND1A:
        NRF24L01_SetPower(Model.tx_power);
        set_address(rx_addr);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_ch[0]);
        build_bind_packet();
        break;
    case HM830_BIND1B:
        set_address(bind_addr);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_ch[0]);
        break;
    default:
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_ch[(phase & 0x7F) % NUM_RF_CHANNELS]);
        break;
    }
    NRF24L01_FlushTx();
    clear_flags();
    send_packet();
    if (phase == HM830_BIND7A)
        phase = HM830_BIND1B;
    else if (phase == HM830_BIND7B)
        phase = HM830_BIND1A;
    else
        phase++;
    return PERIOD_US;
}

u16 handle_data()
{
    if (acknowledged() && count >= 0) {
        build_data_packet();
        if (++count == FRAMES_PER_CHANNEL) {
            count = -1;  // a channel change at the next frame
            NRF24L01_SetPower(Model.tx_power);
        }
        clear_flags();
        send_packet();
        return PERIOD_US;
    }
    // No acknowledgement, or a channel worn out: on to the next channel of the seven, the
    // way the bind scan steps through them, so the receiver finds the transmitter again.
    count = 0;
    phase = phase == HM830_DATA7 ? (u8)HM830_DATA1 : (u8)(phase + 1);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_ch[phase - HM830_DATA1]);
    NRF24L01_FlushTx();
    build_data_packet();
    clear_flags();
    send_packet();
    return RETUNE_US;
}

u16 HM830_callback()
{
    status = NRF24L01_ReadReg(NRF24L01_07_STATUS);
    config = NRF24L01_ReadReg(NRF24L01_00_CONFIG);
    if ((phase & 0x7F) > HM830_BIND7A)
        return handle_data();
    return handle_binding();
}

void initialize(u8 /*bind: the module binds at every start*/)
{
    CLOCK_StopTimer();
    PROTOCOL_SetBindState(PROTO_BIND_FOREVER);
    count = 0;
    initialize_tx_id();
    // Data frames carry bytes of the bind frame: they are right even before one went out.
    build_bind_packet();
    HM830_init();
    phase = HM830_BIND1A;
    CLOCK_StartTimer(50000, HM830_callback);
}

constexpr NRFFAM_Module hm830 = {initialize, 5, 5, 1, nullptr, nullptr, 0};

}  // namespace

uintptr_t HM830_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, hm830); }
