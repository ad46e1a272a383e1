// Q303, CX35, CX10D and CX10WD: XN297 toy quadcopters; four bind frames on channel 2 to a
// fixed address, then data at an address built from the id. Three formats turn switch
// movements into one-shot button commands; CX35 also steps a video channel with beeps.
#include "config/model.h"
#include "mixer.h"
#include "music.h"
#include "protocol/common/scale.h"
#include "protocol/common/toy_rules.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum { FORMAT_Q303 = 0, FORMAT_CX35, FORMAT_CX10D, FORMAT_CX10WD, FORMAT_COUNT };

const char *const q303_opts[] = {"Format", "Q303", "CX35", "CX10D", "CX10WD", nullptr, nullptr};

enum { BIND = 0, DATA };

enum {
    CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6,
    CHANNEL7, CHANNEL8, CHANNEL9, CHANNEL10, CHANNEL11,
};

constexpr int PACKET_MAX = 11;
constexpr u16 FIRST_US = 500;
constexpr u16 BIND_FRAMES = 4;
constexpr u16 NEUTRAL_FRAMES = 50;  // button commands stay neutral this long after binding

enum HopScheme : u8 {
    HOP_OFFSET,      // 70 + 2 i + (id & 3)
    HOP_SEQUENCE,    // sixteen channels stepped by an id-derived offset
    HOP_EVERY_THIRD, // four of the sixteen: entries 0, 3, 6, 9
};

struct Format {
    u8 scrambled;
    u8 bitrate;
    u16 packet_period;
    u8 packet_size;
    u8 num_rf_channels;
    HopScheme hop;
    u8 words;         // sticks as 16-bit words, else packed 10-bit values
    u8 command_low;   // CX10D / CX10WD: the bit channel 5 below 0 toggles
};

constexpr Format formats[FORMAT_COUNT] = {
    {0, NRF24L01_BR_250K, 1500, 10, 4, HOP_OFFSET, 0, 0},
    {1, NRF24L01_BR_1M, 3000, 10, 4, HOP_EVERY_THIRD, 0, 0},
    {1, NRF24L01_BR_1M, 3000, 11, 16, HOP_SEQUENCE, 1, 0x80},
    {1, NRF24L01_BR_1M, 3000, 11, 4, HOP_OFFSET, 1, 0x20},
};

constexpr u8 bind_address[5] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

u8 packet[PACKET_MAX];
u8 format;
const Format *fmt = &formats[0];
u8 txid[4];
u8 tx_addr[5];
u8 rf_chans[16];
u8 current_chan;
u8 phase;
u16 bind_counter;
u32 packet_counter;
u8 tx_power;
u8 command, btn_state, vtx_channel;

u16 scale_channel(u8 ch, u16 destMin, u16 destMax) { return (u16)SCALE_Range(Channels[ch], destMin, destMax); }

// CX10D and CX10WD: channel 5 as a three-position switch; each move to one end toggles its
// command bit once, until the switch has been at the other end.
u8 cx10wd_getButtons()
{
    if (packet_counter < NEUTRAL_FRAMES) {
        command = 0;
        btn_state = 0;
        packet_counter++;
        return command;
    }
    if (TOY_Below(CHANNEL5, 0)) {
        if (!(btn_state & 0x02)) {
            btn_state = 0x02;
            command ^= fmt->command_low;
        }
    } else if (TOY_On(CHANNEL5)) {
        if (!(btn_state & 0x01)) {
            btn_state = 0x01;
            command ^= 0x40;
        }
    }
    return command;
}

// A repeated command alternates between n and n | 0x20, so the model sees a new press.
void issue(u8 n) { command = command == n ? (u8)(command | 0x20) : n; }

// CX35: one button event per frame, from switch edges.
u8 cx35_lastButton()
{
    if (packet_counter < NEUTRAL_FRAMES) {
        btn_state = 0;
        vtx_channel = 0;
        command = 0;
        packet_counter++;
    } else if (packet_counter < 150) {
        packet_counter++;
        command = 0x09;
    } else if (packet_counter < 250) {
        packet_counter++;
        command |= 0x20;
    } else if (!TOY_On(CHANNEL5) && !(btn_state & 0x02)) {
        btn_state = (u8)((btn_state | 0x02) & ~0x01);
        command = 0x0F;
    } else if (TOY_On(CHANNEL5) && !(btn_state & 0x01)) {
        btn_state = (u8)((btn_state | 0x01) & ~0x02);
        command = 0x0E;
    } else if (TOY_On(CHANNEL10) && !(btn_state & 0x10)) {
        btn_state |= 0x10;
        issue(0x11);
    } else if (!TOY_On(CHANNEL10) && (btn_state & 0x10)) {
        btn_state &= (u8)~0x10;
        issue(0x11);
    } else if (TOY_On(CHANNEL8) && !(btn_state & 0x08)) {
        btn_state |= 0x08;
        issue(0x0C);
    } else if (!TOY_On(CHANNEL8) && (btn_state & 0x08)) {
        btn_state &= (u8)~0x08;
        issue(0x0C);
    } else if (TOY_On(CHANNEL7) && !(btn_state & 0x04)) {
        btn_state |= 0x04;
        issue(0x0B);
    } else if (TOY_On(CHANNEL6) && !(btn_state & 0x20)) {
        btn_state |= 0x20;
        vtx_channel++;
        MUSIC_Beep("d2", 100, 100, (u8)((vtx_channel & 7) + 1));
        issue(0x10);
    }
    if (!TOY_On(CHANNEL7))
        btn_state &= (u8)~0x04;
    if (!TOY_On(CHANNEL6))
        btn_state &= (u8)~0x20;
    return command;
}

void put_packed(u16 a, u16 e, u16 t, u16 r)
{
    packet[1] = (u8)(a >> 2);
    packet[2] = (u8)(((a & 3) << 6) | (e >> 4));
    packet[3] = (u8)(((e & 0x0F) << 4) | (t >> 6));
    packet[4] = (u8)(((t & 0x3F) << 2) | (r >> 8));
    packet[5] = (u8)(r & 0xFF);
}

void put16(int at, u16 v)
{
    packet[at] = (u8)(v & 0xFF);
    packet[at + 1] = (u8)(v >> 8);
}

void build_data_packet()
{
    packet[0] = 0x55;
    if (fmt->words) {
        put16(1, scale_channel(CHANNEL1, 1000, 2000));
        put16(3, scale_channel(CHANNEL2, 2000, 1000));
        put16(5, scale_channel(CHANNEL3, 1000, 2000));
        put16(7, scale_channel(CHANNEL4, 2000, 1000));
        if (TOY_On(CHANNEL6))
            packet[8] |= 0x10;
    } else {
        u16 a = scale_channel(CHANNEL1, 1000, 0);
        if (format == FORMAT_CX35)
            a = (u16)(1000 - a);
        put_packed(a, scale_channel(CHANNEL2, 1000, 0), scale_channel(CHANNEL3, 0, 1000),
                   scale_channel(CHANNEL4, 0, 1000));
    }
    switch (format) {
    case FORMAT_Q303:
        packet[6] = 0x10;  // centred trims
        packet[7] = 0x10;
        packet[8] = (u8)((TOY_On(CHANNEL5) ? 0x43 : 0x03) | (TOY_On(CHANNEL10) ? 0x80 : 0));
        packet[9] = (u8)(0x40 | (TOY_On(CHANNEL9) ? 0x08 : 0) | (TOY_On(CHANNEL6) ? 0x80 : 0) |
                         (TOY_On(CHANNEL7) ? 0x10 : 0) | (TOY_On(CHANNEL8) ? 0x01 : 0));
        if (TOY_Below(CHANNEL11, 5000))
            packet[9] |= 0x04;
        else if (TOY_Above(CHANNEL11, 5000))
            packet[9] |= 0x20;
        break;
    case FORMAT_CX35: {
        const u16 g = scale_channel(CHANNEL11, 731, 342);  // the gimbal, reversed
        packet[6] = (u8)(g >> 2);
        packet[7] = (u8)(((g & 3) << 6) | 0x3E);
        packet[8] = 0x80;
        packet[9] = cx35_lastButton();
        break;
    }
    case FORMAT_CX10D:
        packet[9] = 0x02;
        packet[10] = cx10wd_getButtons();
        break;
    default:
        packet[9] = (u8)(cx10wd_getButtons() | 0x02);
        packet[10] = 0;
        break;
    }
}

void send_packet(u8 bind)
{
    if (bind) {
        packet[0] = 0xAA;
        for (int i = 0; i < 4; i++)
            packet[1 + i] = txid[i];
        for (int i = 5; i < fmt->packet_size; i++)
            packet[i] = 0;
    } else {
        build_data_packet();
    }
    XN297_Configure(0x0E);
    if (bind) {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, 2);
    } else {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_chans[current_chan]);
        current_chan = (u8)((current_chan + 1) % fmt->num_rf_channels);
    }
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, fmt->packet_size);
    NRFFAM_UpdatePower(&tx_power);
}

u16 q303_callback()
{
    if (phase == BIND) {
        if (bind_counter) {
            send_packet(1);
            bind_counter--;
        } else {
            tx_addr[0] = 0x55;
            for (int i = 0; i < 4; i++)
                tx_addr[1 + i] = txid[i];
            XN297_SetTXAddr(tx_addr, 5);
            phase = DATA;
            packet_counter = 0;
            PROTOCOL_SetBindState(0);  // this receiver family has no bind tunes
        }
    } else {
        send_packet(0);
    }
    return fmt->packet_period;
}

void initialize_txid()
{
    const u32 s = NRFFAM_IdSeed();
    for (int i = 0; i < 4; i++)
        txid[i] = (u8)(s >> (8 * i));
    if (fmt->hop == HOP_OFFSET) {
        const u8 offset = txid[0] & 3;
        for (int i = 0; i < 4; i++)
            rf_chans[i] = (u8)(70 + 2 * i + offset);
        return;
    }
    txid[0] &= 7;  // the reduced value is the one sent and used in the address
    const u8 offset = (u8)(txid[0] * 3 + 6);
    rf_chans[0] = 20;
    for (int i = 1; i < 16; i++) {
        u8 c = (u8)(rf_chans[i - 1] + offset);
        if (c > 65)
            c = (u8)(c - 51);
        if (c < 20)
            c = (u8)(c + offset);
        rf_chans[i] = c;
    }
    if (fmt->hop == HOP_EVERY_THIRD)
        for (int i = 0; i < 4; i++)
            rf_chans[i] = rf_chans[3 * i];
}

void q303_init()
{
    NRFFAM_ChipSetup s{};
    s.xn297 = 1;
    s.tx_addr = bind_address;
    s.addr_len = 5;
    s.en_aa = 0;
    s.en_rxaddr = 1;
    s.setup_aw = 3;
    s.setup_retr = 0;
    s.bitrate = fmt->bitrate;
    s.dynpd = 0;
    s.feature = 1;
    s.bank1 = NRF24L01_BANK1_SET_A;
    NRFFAM_SetupChip(s);
    XN297_SetScrambledMode(fmt->scrambled ? XN297_SCRAMBLED : XN297_UNSCRAMBLED);
}

void initialize(u8 /*bind: the module binds at every start*/)
{
    CLOCK_StopTimer();
    format = TOY_Format(FORMAT_COUNT);
    fmt = &formats[format];
    tx_power = (u8)Model.tx_power;
    initialize_txid();
    q303_init();
    bind_counter = BIND_FRAMES;
    current_chan = 0;
    // The bind frames from the first call on, and the call that ends binding.
    PROTOCOL_SetBindState(TOY_BindMsec(FIRST_US, BIND_FRAMES, fmt->packet_period));
    phase = BIND;
    CLOCK_StartTimer(FIRST_US, q303_callback);
}

constexpr NRFFAM_Module q303 = {initialize, 11, 11, 1, q303_opts, nullptr, 0};

}  // namespace

uintptr_t Q303_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, q303); }
