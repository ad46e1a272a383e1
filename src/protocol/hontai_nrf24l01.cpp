// HonTai, JJRCX1 and FQ777-951: toy quadcopters whose frames end with a CRC-16 of their own;
// 20 bind frames carry the five-byte id on channel 0, then data goes to an address derived
// from the id on three channels. JJRCX1 sends plain nRF24L01 frames, the others XN297 frames.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/scale.h"
#include "protocol/common/toy_rules.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum { FORMAT_HONTAI = 0, FORMAT_JJRCX1, FORMAT_FQ777, FORMAT_COUNT };

const char *const hontai_opts[] = {"Format", "Hontai", "JJRCX1", "FQ777-951", nullptr, nullptr};

enum { HonTai_INIT1 = 0, HonTai_BIND2, HonTai_DATA };

enum {
    CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6,
    CHANNEL7, CHANNEL8, CHANNEL9, CHANNEL10, CHANNEL11,
};

constexpr int PACKET_SIZE = 12;
constexpr int BIND_SIZE = 10;
constexpr u16 FIRST_US = 500;
constexpr u16 BIND_FRAMES = 20;

constexpr u8 rf_channels[FORMAT_COUNT][3] = {{5, 25, 40}, {10, 30, 45}, {5, 25, 40}};

constexpr u8 rx_tx_addr[5] = {0xD2, 0xB5, 0x99, 0xB3, 0x4A};

// Digits of the data address, one row per nibble of the id's last two bytes.
constexpr u8 addr_vals[4][16] = {
    {0x24, 0x26, 0x2A, 0x2C, 0x32, 0x34, 0x36, 0x4A, 0x4C, 0x4E, 0x54, 0x56, 0x5A, 0x64, 0x66, 0x6A},
    {0x92, 0x94, 0x96, 0x9A, 0xA4, 0xA6, 0xAC, 0xB2, 0xB4, 0xB6, 0xCA, 0xCC, 0xD2, 0xD4, 0xD6, 0xDA},
    {0x93, 0x95, 0x99, 0x9B, 0xA5, 0xA9, 0xAB, 0xAD, 0xB3, 0xB5, 0xC9, 0xCB, 0xCD, 0xD3, 0xD5, 0xD9},
    {0x25, 0x29, 0x2B, 0x2D, 0x33, 0x35, 0x49, 0x4B, 0x4D, 0x59, 0x5B, 0x65, 0x69, 0x6B, 0x6D, 0x6E},
};

struct FlagBit {
    u8 byte;
    u8 ch;
    u8 mask;
};

struct Format {
    u8 xn297;
    u8 id_head[2];
    u8 byte0;         // fixed bits of byte 0
    u8 byte4;         // fixed bits of byte 4
    s16 byte8;        // replaces the rudder trim when not -1
    u8 corner_flag;   // FQ777-951: byte 5 bit 7 with aileron and elevator at opposite ends
    FlagBit flags[7];
    u8 num_flags;
};

constexpr Format formats[FORMAT_COUNT] = {
    // Hontai
    {1, {0x4C, 0x4B}, 0x0B, 0x00, -1, 0,
     {{3, CHANNEL7, 0x01}, {4, CHANNEL10, 0x80}, {4, CHANNEL9, 0x40}, {5, CHANNEL11, 0x80}, {5, CHANNEL6, 0x40},
      {6, CHANNEL8, 0x80}}, 6},
    // JJRCX1
    {0, {0x4B, 0x59}, 0x00, 0x80, 0xC0, 0,
     {{0, CHANNEL5, 0x02}, {3, CHANNEL7, 0x01}, {5, CHANNEL11, 0x80}, {5, CHANNEL6, 0x40}, {6, CHANNEL8, 0x80},
      {8, CHANNEL10, 0x02}, {8, CHANNEL9, 0x01}}, 7},
    // FQ777-951
    {1, {0x4C, 0x4B}, 0x00, 0xC0, -1, 1,
     {{0, CHANNEL7, 0x01}, {0, CHANNEL8, 0x02}, {3, CHANNEL6, 0x01}, {6, CHANNEL9, 0x40}}, 4},
};

u8 packet[PACKET_SIZE];
u8 format;
const Format *fmt = &formats[0];
u8 txid[5];
u8 rf_chan;
u8 phase;
u16 counter;
u16 packet_period;
u8 tx_power;

// start + (value + 10000 + bias) × (end − start) / 20000 with a bias that puts the centre on
// the receiver's middle value.
s8 scale_channel(u8 ch, s8 start, s8 end)
{
    const s32 v = SCALE_Limit(Channels[ch], -10000, 10000);
    const s32 range = end - start;
    s32 bias = 0;
    if (start < 0)
        bias = range ? 10000 / range : 0;
    else if (range > 0)
        bias = 20000 / range;
    return (s8)(start + ((v + 10000 + bias) * range) / 20000);
}

// CRC-16/X-25 of the frame into its last two bytes, low byte first.
void crc16(u8 *data_p, u32 length)
{
    const u16 crc = CRC16_X25(data_p, length - 2);
    data_p[length - 2] = (u8)(crc & 0xFF);
    data_p[length - 1] = (u8)(crc >> 8);
}

void write_address(const u8 *addr)
{
    if (fmt->xn297) {
        XN297_SetTXAddr(addr, 5);
    } else {
        NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);  // five bytes, whatever the last protocol left
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, 5);
    }
}

void build_data_packet()
{
    for (u8 &b : packet)
        b = 0;
    packet[0] = fmt->byte0;
    packet[3] = (u8)(scale_channel(CHANNEL3, 0, 127) << 1);
    packet[4] = (u8)(scale_channel(CHANNEL1, 63, 1) | fmt->byte4);
    packet[5] = (u8)scale_channel(CHANNEL2, 1, 63);
    packet[6] = (u8)scale_channel(CHANNEL4, 63, 1);
    packet[7] = (u8)scale_channel(CHANNEL1, -16, 16);
    packet[8] = fmt->byte8 >= 0 ? (u8)fmt->byte8 : (u8)scale_channel(CHANNEL4, -16, 16);
    packet[9] = (u8)scale_channel(CHANNEL2, -16, 16);
    for (int i = 0; i < fmt->num_flags; i++) {
        const FlagBit &f = fmt->flags[i];
        if (TOY_On(f.ch))
            packet[f.byte] |= f.mask;
    }
    if (fmt->corner_flag && (packet[4] & 0x3F) > 61 && (packet[5] & 0x3F) <= 2)
        packet[5] |= 0x80;
}

void send_packet(u8 bind)
{
    const int len = bind ? BIND_SIZE : PACKET_SIZE;
    if (bind) {
        for (int i = 0; i < 5; i++)
            packet[i] = txid[i];
        packet[5] = packet[6] = packet[7] = 0;
    } else {
        build_data_packet();
    }
    crc16(packet, (u32)len);

    if (fmt->xn297)
        XN297_Configure(0x0E);
    else
        NRF24L01_SetTxRxMode(TX_EN);
    if (bind) {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0);
    } else {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[format][rf_chan]);
        rf_chan = (u8)((rf_chan + 1) % 3);
    }
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    if (fmt->xn297)
        XN297_WritePayload(packet, len);
    else
        NRF24L01_WritePayload(packet, (u8)len);
    NRFFAM_UpdatePower(&tx_power);

    tfp_printf("next chan 0x%02x, bind %d, data %02x", bind ? 0 : rf_channels[format][rf_chan], bind, packet[0]);
    NRFFAM_TraceBytes(packet, 1, len);
}

// The data address, from the id's last two bytes.
void ht_init2()
{
    const u8 addr[5] = {addr_vals[0][txid[3] & 0x0F], addr_vals[1][txid[3] >> 4], addr_vals[2][txid[4] & 0x0F],
                        addr_vals[3][txid[4] >> 4], 0x24};
    write_address(addr);
}

u16 ht_callback()
{
    switch (phase) {
    case HonTai_INIT1:
        NRFFAM_BindTune();
        phase = HonTai_BIND2;
        break;
    case HonTai_BIND2:
        if (counter) {
            send_packet(1);
            counter--;
        } else {
            ht_init2();
            phase = HonTai_DATA;
            NRFFAM_BindDone();
        }
        break;
    default:
        send_packet(0);
        break;
    }
    return packet_period;
}

void initialize_txid()
{
    const u32 s = NRFFAM_IdSeed();
    txid[0] = fmt->id_head[0];
    txid[1] = fmt->id_head[1];
    txid[2] = 0x3A;
    txid[3] = (u8)(s >> 8);
    txid[4] = (u8)s;
}

void ht_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    write_address(rx_tx_addr);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_Activate(0x73);
    if (fmt->xn297) {
        NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
        NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x00);
        NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x00);
        NRF24L01_Activate(0x73);
    } else {
        // Dynamic payloads and frames without acknowledgement stay unlocked.
        NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0xFF);
        NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
        NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    }
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_A, "");
}

void initialize(u8 /*bind: the module binds at every start*/)
{
    CLOCK_StopTimer();
    format = TOY_Format(FORMAT_COUNT);
    fmt = &formats[format];
    tx_power = (u8)Model.tx_power;
    packet_period = 150;
    counter = BIND_FRAMES;
    initialize_txid();
    ht_init();
    phase = HonTai_INIT1;
    // The tune's call, the bind frames and the call that ends binding.
    PROTOCOL_SetBindState(TOY_BindMsec(FIRST_US, BIND_FRAMES + 1, packet_period));
    CLOCK_StartTimer(FIRST_US, ht_callback);
}

constexpr NRFFAM_Module hontai = {initialize, 11, 11, 1, hontai_opts, nullptr, 0};

}  // namespace

uintptr_t HonTai_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, hontai); }
