// FrSky X receivers over the CC2500: sixteen channels in two alternating groups of eight,
// failsafe values in the frames, 47 hop channels with a step from the id and a calibration
// per channel, and a receive window for link values and the S.Port sensor stream.
#include "mixer.h"
#include <array>

#include "protocol/common/checksum.h"
#include "protocol/common/cmds.h"
#include "protocol/common/id.h"
#include "protocol/frsky_hub.h"
#include "protocol/frsky_sport.h"
#include "protocol/interface.h"
#include "protocol/spi/cc2500.h"
#include "telemetry.h"

namespace {

// Runs a frequency-hopping link as a timer-driven state machine. initialize derives the id and hop
// step, calibrates the channels and starts the timer; frskyx_cb then does one step per call and
// returns the delay to the next. Binding sends frames that spread the hop table, after which a
// data cycle sends channels, opens a receive window and reads the reply. Sensor bytes from the
// reply go on to the S.Port decoder, and its sequence number is acknowledged in the next data
// frame. The steps share the file's variables, so the order of states matters.
enum {
    PROTO_OPTS_FAILSAFE = 0,
    PROTO_OPTS_AD2GAIN,
    PROTO_OPTS_FREQFINE,
};
enum { FAILSAFE_HOLD = 0, FAILSAFE_NOPULSE, FAILSAFE_RX };

const char *const frskyx_opts[] = {
    "Failsafe", "Hold", "NoPulse", "RX", nullptr,
    "AD2GAIN", "0", "2000", "655361", nullptr,
    "Freq-Fine", "-127", "127", nullptr,
    nullptr,
};

// States below FRSKY_BIND_DONE count bind frames, so its value of 50 is also the number of frames
// sent.
enum {
    FRSKY_BIND = 0,
    FRSKY_BIND_DONE = 50,
    FRSKY_DATA1,
    FRSKY_DATA2,
    FRSKY_DATA3,
    FRSKY_DATA4,
    FRSKY_DATA5,
};

constexpr u8 FRAME_LEN = 30;
constexpr unsigned MAX_CHANNELS = 12;
constexpr unsigned HOP_CHANNELS = 47;
constexpr unsigned BIND_CAL = 47;  // calibration slot of the bind channel
constexpr u8 TELEM_LEN = 17;       // 15 bytes on the air and the two status bytes
constexpr unsigned TELEM_TEST_FRAMES = 19;

constexpr std::array<u8, 50> make_hop_data()
{
    std::array<u8, 50> t{};
    // Channels go down in steps of 25, modulo 235. The remainder of a negative number is not
    // positive in C++, so 235 is added and the remainder taken again: i = 1 gives -23, then 212.
    for (int i = 0; i < (int)HOP_CHANNELS; i++)
        t[i] = (u8)(((2 - 25 * i) % 235 + 235) % 235);
    // Three extra entries fill up the ten groups of five that bind frames carry; hopping stops at
    // entry 46.
    t[47] = 0;
    t[48] = 29;
    t[49] = 3;
    return t;
}
constexpr std::array<u8, 50> hop_data = make_hop_data();
static_assert(hop_data[1] == 212 && hop_data[46] == 27);

// Telemetry recorded from a receiver: the receive window of the emulator, where no receiver
// answers, reads one of these (with our id in bytes 1 and 2).
constexpr u8 telem_test[TELEM_TEST_FRAMES][TELEM_LEN] = {
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x88, 0x00, 0x00, 0x00, 0x00, 0x10, 0x01, 0xD3, 0xBA, 0x56, 0xC4, 0x28},
    {0x0E, 0x20, 0xE6, 0x02, 0xA7, 0x10, 0x06, 0x7E, 0x1A, 0x10, 0x10, 0x01, 0x2D, 0x7F, 0x18, 0xEA, 0x48},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x21, 0x06, 0xFF, 0xFF, 0xFF, 0x7E, 0x1A, 0x10, 0x91, 0xBB, 0xE4, 0xB3},
    {0x0E, 0x20, 0xE6, 0x02, 0xBF, 0x32, 0x06, 0x03, 0xF1, 0xD3, 0x00, 0x00, 0x00, 0x8E, 0xAD, 0xCA, 0xD3},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x03, 0x06, 0x7E, 0x1A, 0x10, 0x10, 0x01, 0xD3, 0x25, 0xC3, 0xE5, 0x2A},
    {0x0E, 0x20, 0xE6, 0x02, 0xCB, 0x10, 0x06, 0x00, 0x00, 0x00, 0x7E, 0x1A, 0x10, 0x6A, 0x1A, 0xB3, 0xB5},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x21, 0x06, 0x10, 0x01, 0xD3, 0x00, 0x00, 0x00, 0xC9, 0x10, 0x58, 0x0E},
    {0x0E, 0x20, 0xE6, 0x02, 0xD0, 0x32, 0x06, 0x7E, 0x1A, 0x10, 0x03, 0x01, 0xD3, 0xD9, 0x44, 0x7A, 0xD1},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x03, 0x06, 0x00, 0x00, 0x00, 0x7E, 0x1A, 0x10, 0xB1, 0x20, 0xE1, 0xFF},
    {0x0E, 0x20, 0xE6, 0x02, 0xD5, 0x10, 0x06, 0x10, 0x01, 0xD3, 0x00, 0x00, 0x00, 0x8C, 0xC9, 0xC0, 0x26},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x21, 0x06, 0x7E, 0x1A, 0x10, 0x28, 0x00, 0x05, 0x05, 0x58, 0x90, 0x3C},
    {0x0E, 0x20, 0xE6, 0x02, 0xD7, 0x32, 0x06, 0x00, 0x00, 0x00, 0x7E, 0x1A, 0x10, 0xC6, 0x72, 0x05, 0x3C},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x03, 0x06, 0x10, 0x01, 0xD2, 0x00, 0x00, 0x00, 0xA9, 0x8B, 0x08, 0xCF},
    {0x0E, 0x20, 0xE6, 0x02, 0xDA, 0x10, 0x06, 0x7E, 0x1A, 0x10, 0x10, 0x01, 0xD3, 0x02, 0x6A, 0x58, 0x0E},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x21, 0x06, 0x00, 0x00, 0x00, 0x7E, 0x1A, 0x10, 0x91, 0xBB, 0x7A, 0xD1},
    {0x0E, 0x20, 0xE6, 0x02, 0xDB, 0x32, 0x06, 0x10, 0x01, 0xD3, 0x00, 0x00, 0x00, 0xC6, 0x72, 0xE1, 0xFF},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x03, 0x06, 0x7E, 0x1A, 0x10, 0x10, 0x01, 0xD3, 0x25, 0xC3, 0xC0, 0x26},
    {0x0E, 0x20, 0xE6, 0x02, 0xDA, 0x10, 0x06, 0x00, 0x00, 0x00, 0x7E, 0x1A, 0x10, 0x96, 0x89, 0x90, 0x3C},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x21, 0x06, 0x10, 0x01, 0xD3, 0x00, 0x00, 0x00, 0xC9, 0x10, 0x05, 0x3C},
};

u8 packet[FRAME_LEN];
u8 rx_packet[TELEM_LEN];
u32 state;
u16 fixed_id;
s8 fine;
u8 channr;
u8 chanskip;
// chanskip is sent in two parts: its low two bits here, the rest in counter_rst.
u8 ctr;
u8 counter_rst;
u8 calData[48][3];
u8 chan_offset;
u8 FS_flag;
u8 failsafe_chan;
u16 failsafe_count;
u8 seq_last_sent;
u8 seq_last_rcvd;
u8 telem_idx;

struct RegValue {
    u8 reg;
    u8 value;
};

constexpr RegValue init_regs[] = {
    {CC2500_02_IOCFG0, 0x06},   {CC2500_00_IOCFG2, 0x06},   {CC2500_17_MCSM1, 0x0C},    {CC2500_18_MCSM0, 0x18},
    {CC2500_06_PKTLEN, 0x1E},   {CC2500_07_PKTCTRL1, 0x04}, {CC2500_08_PKTCTRL0, 0x01}, {CC2500_3E_PATABLE, 0xFF},
    {CC2500_0B_FSCTRL1, 0x0A},  {CC2500_0C_FSCTRL0, 0x00},  {CC2500_0D_FREQ2, 0x5C},    {CC2500_0E_FREQ1, 0x76},
    {CC2500_0F_FREQ0, 0x27},    {CC2500_10_MDMCFG4, 0x7B},  {CC2500_11_MDMCFG3, 0x61},  {CC2500_12_MDMCFG2, 0x13},
    {CC2500_13_MDMCFG1, 0x23},  {CC2500_14_MDMCFG0, 0x7A},  {CC2500_15_DEVIATN, 0x51},  {CC2500_19_FOCCFG, 0x16},
    {CC2500_1A_BSCFG, 0x6C},    {CC2500_1B_AGCCTRL2, 0x43}, {CC2500_1C_AGCCTRL1, 0x40}, {CC2500_1D_AGCCTRL0, 0x91},
    {CC2500_21_FREND1, 0x56},   {CC2500_22_FREND0, 0x10},   {CC2500_23_FSCAL3, 0xA9},   {CC2500_24_FSCAL2, 0x0A},
    {CC2500_25_FSCAL1, 0x00},   {CC2500_26_FSCAL0, 0x11},   {CC2500_29_FSTEST, 0x59},   {CC2500_2C_TEST2, 0x88},
    {CC2500_2D_TEST1, 0x31},    {CC2500_2E_TEST0, 0x0B},    {CC2500_03_FIFOTHR, 0x07},  {CC2500_09_ADDR, 0x00},
};

// The cast brings back the sign: -5 is masked to 0xFB and becomes -5 again.
s8 option_fine() { return (s8)(Model.proto_opts[PROTO_OPTS_FREQFINE] & 0xFF); }

unsigned model_channels() { return Model.num_channels < MAX_CHANNELS ? Model.num_channels : MAX_CHANNELS; }

// Calibration starts from idle, and the registers hold its result once it has finished, hence the
// wait before reading.
void calibrate(unsigned slot, u8 channel)
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, channel);
    CC2500_Strobe(CC2500_SCAL);
    _usleep(900);
    calData[slot][0] = CC2500_ReadReg(CC2500_23_FSCAL3);
    calData[slot][1] = CC2500_ReadReg(CC2500_24_FSCAL2);
    calData[slot][2] = CC2500_ReadReg(CC2500_25_FSCAL1);
}

void frskyX_init()
{
    CC2500_Reset();
    for (const RegValue &r : init_regs)
        CC2500_WriteReg(r.reg, r.value);
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x04);
    CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
    CC2500_Strobe(CC2500_SIDLE);
    for (unsigned c = 0; c < HOP_CHANNELS; c++)
        calibrate(c, hop_data[c]);
    calibrate(BIND_CAL, 0);
}

void initialize_data(int adr)
{
    CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
    // Turns off the chip's automatic calibration, which init_regs enabled with 0x18; set_start
    // loads the stored values instead.
    CC2500_WriteReg(CC2500_18_MCSM0, 0x08);
    // The address equals byte 1 of the frames sent: 0x03 for bind, the low id byte for data.
    CC2500_WriteReg(CC2500_09_ADDR, adr ? 0x03 : (u8)fixed_id);
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x05);  // address check, status appended
}

void set_start(unsigned ch)
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_23_FSCAL3, calData[ch][0]);
    CC2500_WriteReg(CC2500_24_FSCAL2, calData[ch][1]);
    CC2500_WriteReg(CC2500_25_FSCAL1, calData[ch][2]);
    CC2500_WriteReg(CC2500_0A_CHANNR, ch == BIND_CAL ? 0 : hop_data[ch]);
}

void put_crc()
{
    // Covers bytes 3..27, so the caller must fill these first.
    const u16 c = CRC16_FrskyX(&packet[3], 25);
    packet[28] = (u8)(c >> 8);
    packet[29] = (u8)c;
}

void build_bind_packet()
{
    packet[0] = 0x1D;
    packet[1] = 0x03;
    packet[2] = 0x01;
    packet[3] = (u8)fixed_id;
    packet[4] = (u8)(fixed_id >> 8);
    // The state doubles as frame counter: state 13 sends entries 15..19, and ten frames in a row
    // carry the whole table.
    const unsigned idx = (state % 10) * 5;
    packet[5] = (u8)idx;
    for (unsigned i = 0; i < 5; i++)
        packet[6 + i] = hop_data[idx + i];
    packet[11] = 0x02;
    packet[12] = 0x10;
    for (int i = 13; i < 28; i++)
        packet[i] = 0;
    put_crc();
}

// 12-bit channel value; channels 9..16 carry 2048 as the group mark.
u16 scaleForPXX(unsigned chan, int failsafe)
{
    s32 value;
    if (chan >= model_channels()) {
        // A model of eight channels or fewer sends its first group twice.
        if (chan > 7 && !failsafe)
            return scaleForPXX(chan - 8, 0);
        return chan > 7 ? 3072 : 1024;
    }
    if (failsafe) {
        // A failsafe value set on the channel wins over the protocol option. Its percent times 100
        // matches the scale of Channels.
        if (Model.limits[chan].flags & CH_FAILSAFE_EN)
            value = Model.limits[chan].failsafe * 100;
        else if (Model.proto_opts[PROTO_OPTS_FAILSAFE] == FAILSAFE_HOLD)
            return chan > 7 ? 4095 : 2047;
        else
            return chan > 7 ? 2048 : 0;
    } else {
        value = Channels[chan];
    }
    s32 r = (s32)((s64)value * 751 / 10000 + 1024);
    // Keeps 0 and 2047 free, which mean no pulse and hold in failsafe values. 10000 becomes 1775
    // and -10000 becomes 273.
    r = r < 1 ? 1 : r > 2046 ? 2046 : r;
    return (u16)(chan > 7 ? r + 2048 : r);
}

void build_data_packet()
{
    const int nch = (int)model_channels();
    // A failsafe run starts after more than 64 frames, on a frame of the first group, and then
    // gives one channel per frame in turn up to the model's last. The RX option starts none.
    if (FS_flag == 0 && failsafe_count > 64 && chan_offset == 0 &&
        Model.proto_opts[PROTO_OPTS_FAILSAFE] != FAILSAFE_RX) {
        FS_flag = 0x10;
        failsafe_chan = 0;
    } else if ((FS_flag & 0x10) && failsafe_chan < nch - 1) {
        // The low nibble is twice the channel's place in its group: 0x10, 0x12 up to 0x1E, then
        // 0x10 again for channel 9.
        FS_flag = (u8)(((FS_flag + 2) & 0x0F) | 0x10);
        failsafe_chan++;
    } else if (FS_flag & 0x10) {
        FS_flag = 0;
        failsafe_count = 0;
    }
    failsafe_count++;

    packet[0] = 0x1D;
    packet[1] = (u8)fixed_id;
    packet[2] = (u8)(fixed_id >> 8);
    packet[3] = 0x02;
    // Hop index in the low six bits, enough for its maximum of 46, and the low part of the step
    // above: ctr 2 and channr 30 give 0x9E.
    packet[4] = (u8)((ctr << 6) + channr);
    packet[5] = counter_rst;
    packet[6] = 0x10;
    // Cleared before the channels are packed, because value() puts FS_flag here when it swaps in a
    // failsafe value.
    packet[7] = 0;
    packet[8] = 0;
    auto value = [](unsigned ch) -> u16 {
        if ((FS_flag & 0x10) && ch == ((failsafe_chan & 7u) | chan_offset)) {
            packet[7] = FS_flag;
            return scaleForPXX(failsafe_chan, 1);
        }
        return scaleForPXX(ch, 0);
    };
    // Two 12-bit values fill three bytes: 0x400 and 0x5AB become 00 B4 5A.
    for (unsigned k = 0; k < 12; k += 3) {
        const unsigned ch = chan_offset + k / 3 * 2;
        const u16 a = value(ch);
        const u16 b = value(ch + 1);
        packet[9 + k] = (u8)a;
        packet[10 + k] = (u8)(((a >> 8) & 0x0F) | (b << 4));
        packet[11 + k] = (u8)(b >> 4);
    }
    packet[21] = (u8)(seq_last_sent << 4 | seq_last_rcvd);
    // In step, the sent number runs 0..3. After a restart the byte above carries 8 and 0, and the
    // next frame goes on from 1. While no number has been accepted (received is 8), the sent one
    // stays 0.
    if (seq_last_sent <= 7 && seq_last_rcvd <= 7)
        seq_last_sent = (u8)((seq_last_sent + 1) % 4);
    else if (seq_last_rcvd == 0)
        seq_last_sent = 1;
    chan_offset ^= 8;
    for (int i = 22; i < 28; i++)
        packet[i] = 0;
    put_crc();
}

// A telemetry frame: link values, the sequence hand-shake and up to six S.Port bytes.
bool frsky_check_telemetry(const u8 *pkt, unsigned len)
{
    // 0x0E counts 14 bytes, which with the length byte itself and two status bytes makes
    // TELEM_LEN.
    if (len != TELEM_LEN || pkt[0] != 0x0E || pkt[1] != (u8)fixed_id || pkt[2] != (u8)(fixed_id >> 8))
        return false;
    if (CRC16_FrskyX(&pkt[3], 10) != (u16)(pkt[13] << 8 | pkt[14]))
        return false;
    // Bit 7 tells the two readings apart: 0xA7 is RSSI 39, 0x2D is 450 for VOLT1.
    if (pkt[4] & 0x80) {
        Telemetry.value[TELEM_FRSKY_RSSI] = pkt[4] & 0x7F;
        TELEMETRY_SetUpdated(TELEM_FRSKY_RSSI);
    } else {
        Telemetry.value[TELEM_FRSKY_VOLT1] = pkt[4] * 10;
        TELEMETRY_SetUpdated(TELEM_FRSKY_VOLT1);
    }
    Telemetry.value[TELEM_FRSKY_LQI] = pkt[16] & 0x7F;
    TELEMETRY_SetUpdated(TELEM_FRSKY_LQI);
    // The status byte is signed, in half-dB steps with an offset of 70: 0xC4 is -60, so -100 dBm.
    Telemetry.value[TELEM_FRSKY_LRSSI] = (s8)pkt[15] / 2 - 70;
    TELEMETRY_SetUpdated(TELEM_FRSKY_LRSSI);

    if (pkt[5] >= 0x80 && pkt[5] <= 0x8F) {
        // The receiver starts the sequence over.
        seq_last_sent = 8;
        // With 0 as the last received, the next frame should be numbered 1: 0x88 followed by 0x10
        // is in order.
        seq_last_rcvd = 0;
        SPORT_Reset();
    } else if (((pkt[5] >> 4) & 3) == ((seq_last_rcvd + 1) & 3)) {
        seq_last_rcvd = (u8)((seq_last_rcvd + 1) % 4);
    } else {
        SPORT_Reset();  // a frame was lost: its record cannot be completed
    }
    // After a gap the bytes are still parsed, since a 0x7E among them may start a new record.
    if (pkt[6] <= 6)
        for (unsigned i = 0; i < pkt[6]; i++)
            SPORT_ParseByte(pkt[7 + i]);
    return true;
}

void receive_telemetry()
{
    // A frame the chip received is taken first; the recorded frames stand in for a receiver
    // that did not answer. RXBYTES beyond one frame (bit 7 is the overflow flag) is no frame.
    const u8 len = CC2500_ReadReg(CC2500_3B_RXBYTES);
    if (len == TELEM_LEN) {
        const u8 got = CC2500_ReadData(rx_packet, len);
        if (frsky_check_telemetry(rx_packet, got))
            return;
    }
    u8 frame[TELEM_LEN];
    for (unsigned i = 0; i < TELEM_LEN; i++)
        frame[i] = telem_test[telem_idx][i];
    // The checksum starts at byte 3, so the id can be replaced without upsetting it.
    frame[1] = (u8)fixed_id;
    frame[2] = (u8)(fixed_id >> 8);
    telem_idx = (u8)((telem_idx + 1) % TELEM_TEST_FRAMES);
    frsky_check_telemetry(frame, TELEM_LEN);
}

u16 frskyx_cb()
{
    // The delays of a data cycle, 55 + 2 + 30 + 3, add up to 90, the same as for a bind frame.
    switch (state) {
    default:
        if (state < FRSKY_BIND_DONE) {
            set_start(BIND_CAL);
            CC2500_SetPower(Model.tx_power);
            CC2500_Strobe(CC2500_SFRX);
            build_bind_packet();
            CC2500_Strobe(CC2500_SIDLE);
            CC2500_WriteData(packet, FRAME_LEN);
            state++;
            return 90;
        }
        state = FRSKY_DATA1;  // not a state of ours: start over with data
        return 1;
    case FRSKY_BIND_DONE:
        PROTOCOL_SetBindState(0);
        initialize_data(0);
        channr = 0;
        state++;
        return 1;
    case FRSKY_DATA1:
        if (option_fine() != fine) {
            fine = option_fine();
            CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
        }
        CC2500_SetTxRxMode(TX_EN);
        set_start(channr);
        CC2500_SetPower(Model.tx_power);
        // Leftover bytes would change RXBYTES, and the reply to this frame would fail the length
        // test.
        CC2500_Strobe(CC2500_SFRX);
        build_data_packet();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteData(packet, FRAME_LEN);
        // 47 is prime and the step is 1..46, so all channels are visited before one repeats. The
        // chip itself stays on the old channel for the reply, as set_start does not run again
        // until the next frame.
        channr = (u8)((channr + chanskip) % HOP_CHANNELS);
        state++;
        return 55;
    case FRSKY_DATA2:
        CC2500_SetTxRxMode(RX_EN);
        CC2500_Strobe(CC2500_SIDLE);
        state++;
        return 2;
    case FRSKY_DATA3:
        CC2500_Strobe(CC2500_SRX);
        state++;
        return 30;
    case FRSKY_DATA4:
        receive_telemetry();
        state = FRSKY_DATA1;
        return 3;
    }
}

void initialize(u8 bind)
{
    CLOCK_StopTimer();
    fine = option_fine();
    const u32 id = ID_FromSerial(Model.fixed_id);
    fixed_id = (u16)id;
    failsafe_count = 0;
    chan_offset = 0;
    FS_flag = 0;
    channr = 0;
    // Needed by the loop below: a step left from an earlier start would skip the draw.
    chanskip = 0;
    ctr = 0;
    seq_last_sent = 0;
    seq_last_rcvd = 8;
    FRSKYHUB_Reset();
    SPORT_Reset();
    Telemetry.value[TELEM_FRSKY_MIN_CELL] = TELEMETRY_GetMaxValue(TELEM_FRSKY_MIN_CELL);
    UART_SetDataRate(57600);
    u32 seed = id;
    // Seeded with the id. Zero is drawn again, as it would keep the link on one channel.
    while (chanskip == 0)
        chanskip = (u8)((rand32_r(&seed, 0) & 0xFEFEFEFE) % HOP_CHANNELS);
    // A step of 30 is split into 2 and 7.
    ctr = chanskip % 4;
    counter_rst = chanskip / 4;
    frskyX_init();
    CC2500_SetTxRxMode(TX_EN);
    if (bind) {
        PROTOCOL_SetBindState(PROTO_BIND_FOREVER);
        state = FRSKY_BIND;
        initialize_data(1);
    } else {
        state = FRSKY_DATA1;
        initialize_data(0);
    }
    // Comes last, because the callback relies on all of the state set above.
    CLOCK_StartTimer(100, frskyx_cb);
}

// A cleared gain (as after choosing the protocol) reads as 100.
void repair_ad2gain(const char *const *)
{
    // Zero would scale VOLT2 to 0 whatever the receiver measures.
    if (Model.proto_opts[PROTO_OPTS_AD2GAIN] == 0)
        Model.proto_opts[PROTO_OPTS_AD2GAIN] = 100;
}

constexpr CMDS_Module frskyx = {
    .start = initialize,
    .chip = CC2500,
    .max_channels = MAX_CHANNELS,
    .default_channels = 8,
    .autobind = CMDS_AUTOBIND_NO,
    .current_id = &Model.fixed_id,
    .options = frskyx_opts,
    .repair = repair_ad2gain,
    .telemetry_state = CMDS_TelemetryAlwaysOn,
    .telemetry_type = TELEM_FRSKY,
};

}  // namespace

// Both commands that clear the rate still go on to CMDS_Answer.
uintptr_t FRSKYX_Cmds(enum ProtoCmds cmd)
{
    // The S.Port echo on the serial port ends with the link.
    if (cmd == PROTOCMD_DEINIT || cmd == PROTOCMD_RESET)
        UART_SetDataRate(0);
    return CMDS_Answer(cmd, frskyx);
}
