// MJXq: six families of toy quadcopters on one 16-byte frame; the formats differ in address,
// channel lists, id source, two flag bytes, bit rate and XN297 or plain framing.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/scale.h"
#include "protocol/common/toy_rules.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum {
    FORMAT_WLH08 = 0,
    FORMAT_X600,
    FORMAT_X800,
    FORMAT_H26D,
    FORMAT_H26WH,
    FORMAT_E010,
    FORMAT_COUNT,
};

// The names stand in the order of the FORMAT_ values, which also index formats. The first null
// ends the option, the second the list.
const char *const mjxq_opts[] = {"Format", "WLH08", "X600", "X800", "H26D", "H26WH", "E010", nullptr, nullptr};

enum { MJXq_INIT1 = 0, MJXq_BIND1, MJXq_DATA };

enum {
    CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6,
    CHANNEL7, CHANNEL8, CHANNEL9, CHANNEL10, CHANNEL11, CHANNEL12,
};

constexpr int PACKET_SIZE = 16;
constexpr u16 FIRST_US = 500;
constexpr u16 CALLBACK_US = 150;
constexpr u16 BIND_FRAMES = 20;

// An id and the data channels that belong to it. A format using a map takes both from the same
// row.
struct TxRf {
    u8 txid[3];
    u8 rfchan[4];
};

constexpr TxRf mjx_tx_rf_map[3] = {
    {{0xF8, 0x4F, 0x1C}, {0x0A, 0x46, 0x3A, 0x42}},
    {{0xC8, 0x6E, 0x02}, {0x0A, 0x3C, 0x36, 0x3F}},
    {{0x48, 0x6A, 0x40}, {0x0A, 0x43, 0x36, 0x3F}},
};

constexpr TxRf e010_tx_rf_map[8] = {
    {{0x4F, 0x1C, 0x00}, {0x3A, 0x35, 0x4A, 0x45}}, {{0x90, 0x1C, 0x00}, {0x2E, 0x36, 0x3E, 0x46}},
    {{0x24, 0x36, 0x00}, {0x32, 0x3E, 0x42, 0x4E}}, {{0x7A, 0x40, 0x00}, {0x2E, 0x3C, 0x3E, 0x4C}},
    {{0x61, 0x31, 0x00}, {0x2F, 0x3B, 0x3F, 0x4B}}, {{0x5D, 0x37, 0x00}, {0x33, 0x3B, 0x43, 0x4B}},
    {{0xFD, 0x4F, 0x00}, {0x33, 0x3B, 0x43, 0x4B}}, {{0x86, 0x3C, 0x00}, {0x34, 0x3E, 0x44, 0x4E}},
};

// Serves for both the id and the data channels. ID_SHIFT_REGISTER is handled only as an id source;
// as a channel source it would fall through to the MJX map.
enum IdSource : u8 { ID_SHIFT_REGISTER, ID_MJX_MAP, ID_E010_MAP, ID_FIXED };

// How a switch sets a bit of a flag byte.
enum FlagRule : u8 { WHEN_ON, WHEN_NEGATIVE };

// One switch: when the rule holds for channel ch, mask is set in the given packet byte.
struct FlagBit {
    u8 byte;
    u8 ch;
    u8 mask;
    FlagRule rule;
};

// Everything that differs between the families is data here, so send_packet needs few branches.
// num_flags must equal the number of filled entries in flags, at most six.
struct Format {
    const char *address;  // five ASCII letters
    u8 xn297;             // XN297 frames, else plain nRF24L01 frames with the chip's CRC
    u8 bitrate;
    u8 bind_chans[4];
    IdSource data_chans;  // ID_FIXED: data_list
    u8 data_list[4];
    IdSource id;          // ID_FIXED: fixed_id
    u8 fixed_id[3];
    u8 pan_tilt;          // byte 10 carries the camera's pan and tilt
    u8 byte10, byte10_data;  // fixed bits of byte 10, and those of data frames only
    u8 byte14;               // fixed bits of byte 14 in data frames
    FlagBit flags[6];
    u8 num_flags;
};

constexpr u8 BIND_LIST_H26[4] = {0x36, 0x3E, 0x46, 0x2E};

constexpr Format formats[FORMAT_COUNT] = {
    // WLH08
    {"mjwww", 1, NRF24L01_BR_1M, {0x12, 0x22, 0x32, 0x42}, ID_FIXED, {0x12, 0x22, 0x32, 0x42}, ID_SHIFT_REGISTER, {}, 0,
     0, 0, 0x04,
     {{10, CHANNEL10, 0x02, WHEN_ON}, {10, CHANNEL9, 0x01, WHEN_ON}, {14, CHANNEL6, 0x01, WHEN_ON},
      {14, CHANNEL7, 0x08, WHEN_ON}, {14, CHANNEL8, 0x10, WHEN_ON}, {14, CHANNEL5, 0x20, WHEN_NEGATIVE}}, 6},
    // X600
    {"mjsss", 1, NRF24L01_BR_1M, {0x0A, 0x35, 0x42, 0x3D}, ID_MJX_MAP, {}, ID_MJX_MAP, {}, 0, 0, 0, 0x02,
     {{10, CHANNEL5, 0x02, WHEN_NEGATIVE}, {11, CHANNEL10, 0x01, WHEN_ON}, {14, CHANNEL6, 0x04, WHEN_ON},
      {14, CHANNEL11, 0x10, WHEN_ON}, {14, CHANNEL9, 0x20, WHEN_ON}}, 5},
    // X800
    {"mjsss", 1, NRF24L01_BR_1M, {0x0A, 0x35, 0x42, 0x3D}, ID_MJX_MAP, {}, ID_MJX_MAP, {}, 0, 0x10, 0, 0x02,
     {{10, CHANNEL5, 0x02, WHEN_NEGATIVE}, {10, CHANNEL11, 0x01, WHEN_ON}, {14, CHANNEL6, 0x04, WHEN_ON},
      {14, CHANNEL7, 0x08, WHEN_ON}, {14, CHANNEL8, 0x10, WHEN_ON}}, 5},
    // H26D
    {"mjwww", 0, NRF24L01_BR_1M, {0x36, 0x3E, 0x46, 0x2E}, ID_FIXED, {0x32, 0x3E, 0x42, 0x4E}, ID_MJX_MAP, {}, 1,
     0, 0, 0x04,
     {{10, CHANNEL10, 0x02, WHEN_ON}, {10, CHANNEL9, 0x01, WHEN_ON}, {14, CHANNEL6, 0x01, WHEN_ON},
      {14, CHANNEL7, 0x08, WHEN_ON}, {14, CHANNEL8, 0x10, WHEN_ON}, {14, CHANNEL5, 0x20, WHEN_NEGATIVE}}, 6},
    // H26WH: the WLH08 bits of byte 14 without 0x20 and 0x04, and 0x02 for channel 5 on
    {"mjwww", 0, NRF24L01_BR_1M, {0x36, 0x3E, 0x46, 0x2E}, ID_FIXED, {0x47, 0x42, 0x37, 0x32}, ID_FIXED,
     {0xA4, 0x03, 0x00}, 1, 0, 0x40, 0x00,
     {{10, CHANNEL10, 0x02, WHEN_ON}, {10, CHANNEL9, 0x01, WHEN_ON}, {14, CHANNEL6, 0x01, WHEN_ON},
      {14, CHANNEL7, 0x08, WHEN_ON}, {14, CHANNEL8, 0x10, WHEN_ON}, {14, CHANNEL5, 0x02, WHEN_ON}}, 6},
    // E010
    {"mjwww", 1, NRF24L01_BR_250K, {0x36, 0x3E, 0x46, 0x2E}, ID_E010_MAP, {}, ID_E010_MAP, {}, 0, 0, 0, 0x04,
     {{10, CHANNEL10, 0x02, WHEN_ON}, {10, CHANNEL9, 0x01, WHEN_ON}, {14, CHANNEL6, 0x01, WHEN_ON},
      {14, CHANNEL7, 0x08, WHEN_ON}, {14, CHANNEL8, 0x10, WHEN_ON}, {14, CHANNEL5, 0x20, WHEN_NEGATIVE}}, 6},
};

u8 packet[PACKET_SIZE];
const Format *fmt = &formats[0];
u8 txid[3];
// Holds the bind list from mjxq_init until mjxq_init2 replaces it with the data list.
u8 rf_channels[4];
// Counts frames from 0 to 7; half of it is the index into rf_channels, so each channel carries two
// frames in a row.
u8 rf_chan;  // not reset at a start
u8 phase;
u16 counter;
u8 tx_power;
u8 count;  // pan and tilt call counter, kept across starts

u8 convert_channel(u8 ch) { return SCALE_SignMagnitude(Channels[ch]); }

// Pan and tilt are sent in 16 frames out of every 32.
u8 pan_tilt_value()
{
    // Bit 0x10 changes every 16 calls. The wrap from 255 to 0 keeps this rhythm, because 256 is a
    // multiple of 32.
    count++;
    u8 v = 0;
    if (count & 0x10) {
        if (TOY_Below(CHANNEL11, 5000))
            v |= 0x08;
        else if (TOY_Above(CHANNEL11, 5000))
            v |= 0x04;
        if (TOY_Below(CHANNEL12, 5000))
            v |= 0x20;
        else if (TOY_Above(CHANNEL12, 5000))
            v |= 0x10;
    }
    return v;
}

// Turns a sign-and-magnitude stick byte into a 7-bit trim: 0xFF gives 0x7F, 0x80 gives 0x40, 0x00
// gives 0x3F and 0x7F gives 0. With channel 9 on, the trim rests at 0x40 whatever the stick does.
u8 trim(u8 stick) { return TOY_On(CHANNEL9) ? 0x40 : (stick & 0x80) ? (u8)(stick >> 1) : (u8)((0x7F - stick) >> 1); }

// Builds one frame, sends it on the current channel and advances the hop. The trims are computed
// from bytes 2 and 3, so those must be filled first, and the checksum must follow every other
// byte.
void send_packet(u8 bind)
{
    const u8 t = convert_channel(CHANNEL3);
    // Converts sign and magnitude to one unsigned range: 0xFF becomes 0, 0x80 becomes 127, 0x00
    // becomes 128 and 0x7F becomes 255.
    packet[0] = (t & 0x80) ? (u8)(255 - t) : (u8)(t + 128);
    packet[1] = convert_channel(CHANNEL4);
    // Flipping the sign bit reverses the direction of this channel; trim then works on the
    // reversed value.
    packet[2] = (u8)(convert_channel(CHANNEL2) ^ 0x80);
    packet[3] = convert_channel(CHANNEL1);
    packet[4] = 0x40;
    packet[5] = trim(packet[2]);
    packet[6] = trim(packet[3]);
    packet[7] = txid[0];
    packet[8] = txid[1];
    packet[9] = txid[2];
    packet[10] = (u8)(fmt->byte10 | (bind ? 0 : fmt->byte10_data));
    if (fmt->pan_tilt)
        packet[10] |= pan_tilt_value();
    packet[11] = 0;
    packet[12] = 0;
    packet[13] = 0;
    packet[14] = fmt->byte14;
    // Flags are added to the fixed bits already in bytes 10 and 14, so this loop has to come after
    // those assignments.
    for (int i = 0; i < fmt->num_flags; i++) {
        const FlagBit &f = fmt->flags[i];
        const bool set = f.rule == WHEN_ON ? TOY_On(f.ch) : TOY_Below(f.ch, 0);
        if (set)
            packet[f.byte] |= f.mask;
    }
    // Replaces byte 14 after the flag loop, so no switch set there shows in a bind frame; flags in
    // bytes 10 and 11 are still sent.
    if (bind)
        packet[14] = 0xC0;
    packet[15] = CHECKSUM_Sum8(packet, PACKET_SIZE - 1);

    // Eight counter steps over four channels: rf_chan 0 and 1 use entry 0, 2 and 3 use entry 1,
    // and so on up to 7.
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[rf_chan >> 1]);
    rf_chan = (u8)((rf_chan + 1) & 7);
    // Writing ones to these three status bits clears the interrupt flags of the nRF24L01. Together
    // with the flush, this removes what an earlier frame left before the new payload is loaded.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    if (fmt->xn297) {
        XN297_Configure(0x0E);
        XN297_WritePayload(packet, PACKET_SIZE);
    } else {
        NRF24L01_SetTxRxMode(TX_EN);
        NRF24L01_WritePayload(packet, PACKET_SIZE);
    }
    NRFFAM_UpdatePower(&tx_power);

    // rf_chan has already advanced, so the trace names the channel of the next frame, not of the
    // one just sent.
    tfp_printf("next chan 0x%02x, bind %d, data %02x", rf_channels[rf_chan >> 1], bind, packet[0]);
    NRFFAM_TraceBytes(packet, 1, PACKET_SIZE);
}

const TxRf &map_entry(IdSource source)
{
    // The fixed id only selects a row: 10 picks row 2 of the E010 map or row 1 of the MJX map, and
    // 0 picks the first row of either. Models whose ids give the same remainder share an id and
    // channels.
    return source == ID_E010_MAP ? e010_tx_rf_map[Model.fixed_id & 7] : mjx_tx_rf_map[Model.fixed_id % 3];
}

void initialize_txid()
{
    const u32 s = NRFFAM_IdSeed();
    switch (fmt->id) {
    case ID_SHIFT_REGISTER:
        // The mask clears the low three bits of the first byte: a seed of 0x12345678 gives 0x30,
        // 0x56, 0x78.
        txid[0] = (u8)((s >> 16) & 0xF8);
        txid[1] = (u8)(s >> 8);
        txid[2] = (u8)s;
        break;
    case ID_FIXED:
        for (int i = 0; i < 3; i++)
            txid[i] = fmt->fixed_id[i];
        break;
    // Both map sources land here, and map_entry chooses between the tables.
    default:
        for (int i = 0; i < 3; i++)
            txid[i] = map_entry(fmt->id).txid[i];
        break;
    }
}

void mjxq_init()
{
    for (int i = 0; i < 4; i++)
        rf_channels[i] = fmt->bind_chans[i];
    // The braces zero the whole setup, so fields not assigned below have a defined value.
    NRFFAM_ChipSetup s{};
    s.xn297 = fmt->xn297;
    s.tx_addr = (const u8 *)fmt->address;
    s.addr_len = 5;
    s.en_aa = 0;
    s.en_rxaddr = 1;
    s.rx_pw_p0 = PACKET_SIZE;
    s.setup_retr = 0;
    s.bitrate = fmt->bitrate;
    s.dynpd = 0;
    s.feature = 0;
    s.bank1 = NRF24L01_BANK1_SET_A;
    NRFFAM_SetupChip(s);
}

// The data channel list, at the end of binding.
void mjxq_init2()
{
    const u8 *list = fmt->data_chans == ID_FIXED ? fmt->data_list : map_entry(fmt->data_chans).rfchan;
    for (int i = 0; i < 4; i++)
        rf_channels[i] = list[i];
}

// Timer callback, one step per call. The first call plays the tune, the next 20 send bind frames,
// and one more switches to the data channels without sending; from then on each call sends a data
// frame. By the timer periods, binding ends 500 + 21 * 150 = 3650 us after the start.
u16 mjxq_callback()
{
    switch (phase) {
    case MJXq_INIT1:
        NRFFAM_BindTune();
        phase = MJXq_BIND1;
        break;
    case MJXq_BIND1:
        if (counter) {
            send_packet(1);
            counter--;
        } else {
            // The channel list changes before the first data frame, while rf_chan simply runs on,
            // so data may begin at any entry of the new list.
            mjxq_init2();
            phase = MJXq_DATA;
            NRFFAM_BindDone();
        }
        break;
    default:
        send_packet(0);
        break;
    }
    return CALLBACK_US;
}

void initialize(u8 /*bind: the module binds at every start*/)
{
    CLOCK_StopTimer();
    // A stored format beyond the list flies as X800.
    fmt = &formats[TOY_Format(FORMAT_COUNT, FORMAT_X800)];
    tx_power = (u8)Model.tx_power;
    counter = BIND_FRAMES;
    // Needs fmt, which is chosen above, and must finish before the first frame because send_packet
    // copies txid into each one.
    initialize_txid();
    mjxq_init();
    phase = MJXq_INIT1;
    // The tune's call, the bind frames and the call that ends binding.
    PROTOCOL_SetBindState(TOY_BindMsec(FIRST_US, BIND_FRAMES + 1, CALLBACK_US));
    CLOCK_StartTimer(FIRST_US, mjxq_callback);
}

constexpr NRFFAM_Module mjxq = {initialize, 12, 12, 1, mjxq_opts, nullptr, 0};

}  // namespace

uintptr_t MJXq_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, mjxq); }
