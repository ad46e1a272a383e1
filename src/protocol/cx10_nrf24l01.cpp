// CX10: small XN297 quadcopters in eight formats that move the same fields around one frame;
// four bind frames on channel 2, or for Blue-A a handshake in which the receiver answers
// with its own id, then data on four hopping channels.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/scale.h"
#include "protocol/common/toy_rules.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum {
    FORMAT_CX10_GREEN = 0,
    FORMAT_CX10_BLUE,
    FORMAT_DM007,
    FORMAT_Q282,
    FORMAT_JC3015_1,
    FORMAT_JC3015_2,
    FORMAT_MK33041,
    FORMAT_Q242,
    FORMAT_COUNT,
};

const char *const cx10_opts[] = {
    "Format", "Green", "Blue-A", "DM007", "Q282", "JC3015-1", "JC3015-2", "MK33041", "Q242", nullptr,
    nullptr,
};

enum { CX10_INIT1 = 0, CX10_BIND1, CX10_BIND2, CX10_DATA };

enum {
    CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6,
    CHANNEL7, CHANNEL8, CHANNEL9, CHANNEL10, CHANNEL11, CHANNEL12,
};

constexpr int PACKET_MAX = 21;
constexpr u16 FIRST_US = 500;
constexpr u16 LISTEN_AFTER_US = 300;  // the bind frame's air time before the chip listens

// How a switch sets a bit of the frame.
enum FlagRule : u8 {
    WHEN_ON,       // the channel is above 0
    WHEN_OFF,      // the channel is at or below 0
    WHEN_HIGH,     // the channel is above 5000
    CLEAR_HIGH,    // the bit is cleared when the channel is above 5000
};

struct FlagBit {
    u8 byte;  // before the Blue-A offset
    u8 ch;
    u8 mask;
    FlagRule rule;
};

enum : u8 { REV_AIL = 1, REV_ELE = 2, REV_RUD = 4 };

struct Format {
    u8 packet_size;
    u16 packet_period;
    u8 offset;       // Blue-A carries the receiver's id before the sticks
    u8 bind_frames;  // 0: the receiver's handshake
    u8 reverse;      // sticks flipped on top of the usual elevator and rudder
    s16 rate;        // byte 13 when fixed (replacing the rate), else -1
    u8 chans_base;   // fixed hop channels base..base+6 step 2, 0: from the id
    u8 tail[6];      // bytes 15..20 of the long frames
    FlagBit flags[8];
    u8 num_flags;
};

constexpr Format formats[FORMAT_COUNT] = {
    // Green
    {15, 1316, 0, 4, 0, -1, 0, {}, {}, 0},
    // Blue-A
    {19, 6000, 4, 0, 0, -1, 0, {}, {{13, CHANNEL7, 0x10, WHEN_OFF}, {13, CHANNEL8, 0x08, WHEN_ON}}, 2},
    // DM007
    {15, 1316, 0, 4, REV_AIL, -1, 0, {},
     {{13, CHANNEL9, 0x04, WHEN_ON}, {14, CHANNEL7, 0x04, WHEN_ON}, {14, CHANNEL8, 0x02, WHEN_ON}}, 3},
    // Q282
    {21, 1316, 0, 4, REV_AIL | REV_RUD, 0x03, 0x46, {0x10, 0x10, 0xAA, 0xAA, 0x00, 0x00},
     {{13, CHANNEL10, 0x80, WHEN_ON}, {14, CHANNEL6, 0x80, WHEN_ON}, {14, CHANNEL5, 0x40, WHEN_ON},
      {14, CHANNEL9, 0x08, WHEN_ON}, {14, CHANNEL11, 0x04, WHEN_ON}, {14, CHANNEL12, 0x02, WHEN_ON},
      {14, CHANNEL8, 0x21, WHEN_ON}, {14, CHANNEL7, 0x10, WHEN_ON}}, 8},
    // JC3015-1
    {15, 1316, 0, 4, REV_AIL | REV_ELE, -1, 0, {}, {{14, CHANNEL7, 0x08, WHEN_ON}, {14, CHANNEL8, 0x10, WHEN_ON}}, 2},
    // JC3015-2
    {15, 1316, 0, 4, REV_AIL | REV_ELE, -1, 0, {},
     {{14, CHANNEL7, 0x08, WHEN_ON}, {14, CHANNEL6, 0x10, WHEN_HIGH}, {12, CHANNEL6, 0x10, CLEAR_HIGH}}, 3},
    // MK33041
    {15, 1316, 0, 4, REV_ELE, -1, 0, {},
     {{13, CHANNEL7, 0x80, WHEN_ON}, {13, CHANNEL10, 0x04, WHEN_ON}, {14, CHANNEL8, 0x01, WHEN_ON},
      {14, CHANNEL9, 0x20, WHEN_ON}}, 4},
    // Q242
    {21, 1316, 0, 4, REV_AIL | REV_RUD, 0x02, 0x48, {0x10, 0x10, 0x00, 0x00, 0x00, 0x00},
     {{13, CHANNEL10, 0x80, WHEN_ON}, {14, CHANNEL6, 0x80, WHEN_ON}, {14, CHANNEL5, 0x40, WHEN_ON},
      {14, CHANNEL9, 0x08, WHEN_ON}, {14, CHANNEL11, 0x04, WHEN_ON}, {14, CHANNEL12, 0x02, WHEN_ON},
      {14, CHANNEL7, 0x01, WHEN_ON}, {14, CHANNEL8, 0x10, WHEN_ON}}, 8},
};

constexpr u8 rx_tx_addr[5] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

u8 packet[PACKET_MAX];
const Format *fmt = &formats[0];
u8 phase;
u8 bind_phase;
u8 listen_pending;  // Blue-A: a bind frame left, the chip goes to listen at the next call
u16 bind_counter;
u8 tx_power;
u8 txid[4];
u8 rf_chans[4];
u8 current_chan;

u16 convert_channel(u8 ch) { return (u16)SCALE_Linear(SCALE_Limit(Channels[ch], -10000, 10000), 500, 1500); }

void put16(int at, u16 v)
{
    packet[at] = (u8)(v & 0xFF);
    packet[at + 1] = (u8)(v >> 8);
}

void send_packet(u8 bind)
{
    const u8 o = fmt->offset;
    packet[0] = bind ? 0xAA : 0x55;
    for (int i = 0; i < 4; i++)
        packet[1 + i] = txid[i];
    u16 ail = convert_channel(CHANNEL1);
    u16 ele = (u16)(3000 - convert_channel(CHANNEL2));
    const u16 thr = convert_channel(CHANNEL3);
    u16 rud = (u16)(3000 - convert_channel(CHANNEL4));
    if (fmt->reverse & REV_AIL)
        ail = (u16)(3000 - ail);
    if (fmt->reverse & REV_ELE)
        ele = (u16)(3000 - ele);
    if (fmt->reverse & REV_RUD)
        rud = (u16)(3000 - rud);
    put16(5 + o, ail);
    put16(7 + o, ele);
    put16(9 + o, thr);
    put16(11 + o, rud);
    if (TOY_On(CHANNEL6))
        packet[12 + o] |= 0x10;
    if (fmt->rate >= 0)
        packet[13 + o] = (u8)fmt->rate;
    else
        packet[13 + o] = !TOY_On(CHANNEL5) ? 0 : Channels[CHANNEL5] <= 4999 ? 1 : 2;
    if (14 + o < fmt->packet_size)
        packet[14 + o] = 0;
    for (int i = 0; i < fmt->num_flags; i++) {
        const FlagBit &f = fmt->flags[i];
        u8 &b = packet[f.byte + o];
        switch (f.rule) {
        case WHEN_ON:
            if (TOY_On(f.ch))
                b |= f.mask;
            break;
        case WHEN_OFF:
            if (!TOY_On(f.ch))
                b |= f.mask;
            break;
        case WHEN_HIGH:
            if (TOY_Above(f.ch, 5000))
                b |= f.mask;
            break;
        case CLEAR_HIGH:
            if (TOY_Above(f.ch, 5000))
                b &= (u8)~f.mask;
            break;
        }
    }
    if (fmt->packet_size == PACKET_MAX)
        for (int i = 0; i < 6; i++)
            packet[15 + i] = fmt->tail[i];

    const u8 chan = bind ? 2 : rf_chans[current_chan];
    tfp_printf("chan 0x%02x, bind %d, data %02x", chan, bind, packet[0]);
    NRFFAM_TraceBytes(packet, 1, fmt->packet_size);
    XN297_Configure(0x0E);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, chan);
    if (!bind)
        current_chan = (u8)((current_chan + 1) % 4);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, fmt->packet_size);
    NRFFAM_UpdatePower(&tx_power);
}

// Blue-A: one step of the handshake. The receiver answers a bind frame with its id in bytes
// 5..8 and byte 9 set to 1 once it has taken ours.
u16 blue_handshake()
{
    const u16 period = fmt->packet_period;
    if (listen_pending) {
        listen_pending = 0;
        NRF24L01_SetTxRxMode(TXRX_OFF);
        NRF24L01_FlushRx();
        NRF24L01_SetTxRxMode(RX_EN);
        XN297_Configure(0x0F);
        return (u16)(period - LISTEN_AFTER_US);
    }
    if (NRFFAM_Receive(std::span<u8>(packet, fmt->packet_size), fmt->packet_size, 1)) {
        NRF24L01_SetTxRxMode(TXRX_OFF);
        NRF24L01_SetTxRxMode(TX_EN);
        if (packet[9] == 1)
            phase = CX10_BIND1;  // its count is 0: the next call ends binding
        return period;
    }
    NRF24L01_SetTxRxMode(TXRX_OFF);
    NRF24L01_SetTxRxMode(TX_EN);
    send_packet(1);
    // The frame needs its air time before the chip turns to listen: wait by the timer, not here.
    listen_pending = 1;
    return LISTEN_AFTER_US;
}

u16 cx10_callback()
{
    switch (phase) {
    case CX10_INIT1:
        NRFFAM_BindTune();
        phase = bind_phase;
        break;
    case CX10_BIND1:
        if (bind_counter) {
            send_packet(1);
            bind_counter--;
        } else {
            phase = CX10_DATA;
            NRFFAM_BindDone();
        }
        break;
    case CX10_BIND2:
        return blue_handshake();
    default:
        send_packet(0);
        break;
    }
    return fmt->packet_period;
}

void initialize_txid(u8 format)
{
    const u32 s = NRFFAM_IdSeed();
    txid[0] = (u8)(s >> 24);
    txid[1] = (u8)(((s >> 16) & 0xFF) % 48);
    txid[2] = (u8)(s >> 8);
    txid[3] = (u8)s;
    const u8 base = formats[format].chans_base;
    if (base) {
        for (int i = 0; i < 4; i++)
            rf_chans[i] = (u8)(base + 2 * i);
    } else {
        rf_chans[0] = (u8)((txid[0] & 0x0F) + 0x03);
        rf_chans[1] = (u8)((txid[0] >> 4) + 0x16);
        rf_chans[2] = (u8)((txid[1] & 0x0F) + 0x2D);
        rf_chans[3] = (u8)((txid[1] >> 4) + 0x40);
    }
}

void cx10_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(rx_tx_addr, 5);
    XN297_SetRXAddr(rx_tx_addr, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, fmt->packet_size);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 2);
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
    tx_power = (u8)Model.tx_power;
    const u8 format = TOY_Format(FORMAT_COUNT);
    fmt = &formats[format];
    bind_counter = fmt->bind_frames;
    current_chan = 0;
    listen_pending = 0;
    for (u8 &b : packet)
        b = 0;
    if (fmt->bind_frames == 0) {
        for (int i = 5; i <= 8; i++)
            packet[i] = 0xFF;  // the receiver's id, until it answers
        packet[9] = 0;
        bind_phase = CX10_BIND2;
        PROTOCOL_SetBindState(PROTO_BIND_FOREVER);
    } else {
        bind_phase = CX10_BIND1;
        // The tune's call, the bind frames and the call that ends binding.
        PROTOCOL_SetBindState(TOY_BindMsec(FIRST_US, fmt->bind_frames + 1u, fmt->packet_period));
    }
    initialize_txid(format);
    cx10_init();
    phase = CX10_INIT1;
    CLOCK_StartTimer(FIRST_US, cx10_callback);
}

constexpr NRFFAM_Module cx10 = {initialize, 12, 5, 1, cx10_opts, nullptr, 0};

}  // namespace

uintptr_t CX10_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, cx10); }
