// FrSky D8 receivers over the CC2500: eight channels in three frames per cycle hopping over
// 47 channels, then a receive window for the receiver's analog values, link quality and
// the hub sensor stream.
#include "mixer.h"
#include "protocol/common/cmds.h"
#include "protocol/common/id.h"
#include "protocol/frsky_hub.h"
#include "protocol/interface.h"
#include "protocol/spi/cc2500.h"
#include "telemetry.h"

namespace {

// Runs a timer-driven state machine that binds, then repeats a cycle of three data frames and one
// receive slot. The hop counter advances once for each of these four, so sending and listening
// share one channel sequence. What arrives in the receive slot is read at the start of the next
// cycle, before the next frame is built, because both directions use the same packet buffer. A
// received frame and a recorded one go through the same parser, which updates the telemetry values
// and passes sensor bytes to the hub decoder. The parser's sequence number goes back out in the
// data frames.
enum {
    // These indexes follow the order of the groups in frsky_opts; moving a group there without its
    // entry here would read the wrong option.
    PROTO_OPTS_TELEM = 0,
    PROTO_OPTS_FREQFINE,
    PROTO_OPTS_FREQCOURSE,
    PROTO_OPTS_AD2GAIN,
};
enum { TELEM_ON = 0, TELEM_OFF };

const char *const frsky_opts[] = {
    "Telemetry", "On", "Off", nullptr,
    "Freq-Fine", "-127", "127", nullptr,
    "Freq-Course", "-127", "127", nullptr,
    "AD2GAIN", "1", "255", nullptr,
    nullptr,
};

// The order matters: values below FRSKY_BIND_DONE are bind frames and double as the index of the
// hop table slice, and the data states advance by a plain increment.
enum {
    FRSKY_BIND = 0,
    FRSKY_BIND_DONE = 10,
    FRSKY_DATA1,
    FRSKY_DATA2,
    FRSKY_DATA3,
    FRSKY_DATA4,
    FRSKY_DATA5,
};

constexpr int PACKET_SIZE = 40;
constexpr u8 FRAME_LEN = 18;
constexpr unsigned NUM_CHANNELS = 8;
constexpr unsigned TABLE_FRAMES = 17;
constexpr unsigned TABLE_FRAME_LEN = 20;

// Telemetry recorded from a receiver with a hub; it keeps the telemetry pages alive where no
// receiver answers. Bytes 1 and 2 take our id once a frame has been used.
u8 telem_table[TABLE_FRAMES][TABLE_FRAME_LEN] = {
    {0x11, 0x5A, 0xDF, 0x45, 0x00, 0x4B, 0x0A, 0x00, 0x10, 0x46, 0x00, 0x5E, 0x04, 0x64, 0x00, 0x5E, 0x02, 0x1A, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4A, 0x0A, 0x01, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x4C, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x02, 0x05, 0xEC, 0xFF, 0x5E, 0x10, 0x46, 0x00, 0x5E, 0x02, 0x1A, 0x3E, 0xAE},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x03, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x4D, 0xAE},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4C, 0x0A, 0x04, 0x05, 0xEC, 0xFF, 0x5E, 0x04, 0x64, 0x00, 0x5E, 0x10, 0x46, 0x3E, 0xAE},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x05, 0x00, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x4D, 0xAC},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4A, 0x0A, 0x06, 0x10, 0x46, 0x00, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0x3E, 0xAF},
    {0x11, 0x5A, 0xDF, 0x47, 0x00, 0x4B, 0x0A, 0x07, 0xFF, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x4D, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4C, 0x0A, 0x00, 0x10, 0x46, 0x00, 0x5E, 0x21, 0x64, 0x00, 0x5E, 0x02, 0x1A, 0x4B, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4A, 0x0A, 0x01, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x3F, 0xAE},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4C, 0x0A, 0x02, 0x05, 0xEC, 0xFF, 0x5E, 0x10, 0x46, 0x00, 0x5E, 0x21, 0x1A, 0x4B, 0xAC},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x03, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x3E, 0xAC},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x04, 0x05, 0xEC, 0xFF, 0x5E, 0x04, 0x64, 0x00, 0x5E, 0x10, 0x46, 0x4A, 0xAE},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4A, 0x0A, 0x05, 0x00, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x41, 0xAE},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x06, 0x10, 0x46, 0x00, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0x4A, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4A, 0x0A, 0x07, 0xFF, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x41, 0xAC},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x00, 0x00, 0xFF, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x49, 0xAE},
};

u8 packet[PACKET_SIZE];
u32 state;
u8 counter;
u32 fixed_id;
s8 fine;
s8 course;
// Number of the last hub frame accepted, sent back in byte 4 of each data frame.
u8 sequence;
u8 table_idx;

struct RegValue {
    u8 reg;
    u8 value;
};

// Register set-up; FSCTRL0, FREQ0 and AGCCTRL2 are written in their places from the trims
// and the bind flag.
constexpr RegValue init_regs[] = {
    {CC2500_17_MCSM1, 0x0C},    {CC2500_18_MCSM0, 0x18},   {CC2500_06_PKTLEN, 0x19},  {CC2500_07_PKTCTRL1, 0x04},
    {CC2500_08_PKTCTRL0, 0x05}, {CC2500_3E_PATABLE, 0xFF}, {CC2500_0B_FSCTRL1, 0x08}, {CC2500_0C_FSCTRL0, 0},
    {CC2500_0D_FREQ2, 0x5C},    {CC2500_0E_FREQ1, 0x76},   {CC2500_0F_FREQ0, 0},      {CC2500_10_MDMCFG4, 0xAA},
    {CC2500_11_MDMCFG3, 0x39},  {CC2500_12_MDMCFG2, 0x11}, {CC2500_13_MDMCFG1, 0x23}, {CC2500_14_MDMCFG0, 0x7A},
    {CC2500_15_DEVIATN, 0x42},  {CC2500_19_FOCCFG, 0x16},  {CC2500_1A_BSCFG, 0x6C},   {CC2500_1B_AGCCTRL2, 0},
    {CC2500_1C_AGCCTRL1, 0x40}, {CC2500_1D_AGCCTRL0, 0x91}, {CC2500_21_FREND1, 0x56}, {CC2500_22_FREND0, 0x10},
    {CC2500_23_FSCAL3, 0xA9},   {CC2500_24_FSCAL2, 0x0A},  {CC2500_25_FSCAL1, 0x00},  {CC2500_26_FSCAL0, 0x11},
    {CC2500_29_FSTEST, 0x59},   {CC2500_2C_TEST2, 0x88},   {CC2500_2D_TEST1, 0x31},   {CC2500_2E_TEST0, 0x0B},
    {CC2500_03_FIFOTHR, 0x07},  {CC2500_09_ADDR, 0x00},
};

s8 option_trim(int idx) { return (s8)(Model.proto_opts[idx] & 0xFF); }

// Runs at start and again when data begins, since the reset and the bind argument change the gain
// setting and the address register. The trims and fixed_id must be set before it.
void frsky2way_init(int bind)
{
    CC2500_Reset();
    for (const RegValue &r : init_regs) {
        u8 v = r.value;
        if (r.reg == CC2500_0C_FSCTRL0)
            v = (u8)fine;
        else if (r.reg == CC2500_0F_FREQ0)
            v = (u8)(course + 0x27);
        else if (r.reg == CC2500_1B_AGCCTRL2)
            v = bind ? 0x43 : 0x03;
        CC2500_WriteReg(r.reg, v);
    }
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SIDLE);
    // The same value as byte 1 of the frames being sent: 0x03 while binding, the id's low byte
    // afterwards.
    CC2500_WriteReg(CC2500_09_ADDR, bind ? 0x03 : (u8)(fixed_id & 0xFF));
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x04);
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, 0);
    CC2500_WriteReg(CC2500_23_FSCAL3, 0x89);
    CC2500_Strobe(CC2500_SFRX);
}

// Multiples of 30 modulo 235 visit 47 different channels before repeating. Entry 3 gives 90 and
// entry 23 gives 220, raised to 91 and 221. Data frames use entries 0 to 46 only; 47 and above
// occur just in the last bind frame, where 47 gives 1 and the rest 0.
u8 get_chan_num(unsigned idx)
{
    if (idx > 47)
        return 0;
    u8 ret = (u8)((idx * 30) % 235);
    if (idx == 3 || idx == 23 || idx == 47)
        ret++;
    return ret;
}

void build_bind_packet()
{
    packet[0] = 0x11;
    packet[1] = 0x03;
    packet[2] = 0x01;
    packet[3] = (u8)fixed_id;
    packet[4] = (u8)(fixed_id >> 8);
    // Each bind frame carries five hop entries and the index of the first: state 2 sends entries
    // 10 to 14. One run through the bind states sends the whole table once.
    const unsigned b = (state % 10) * 5;
    packet[5] = (u8)b;
    for (unsigned i = 0; i < 5; i++)
        packet[6 + i] = get_chan_num(b + i);
    for (int i = 11; i < 17; i++)
        packet[i] = 0;
    packet[17] = 0x01;
}

u16 channel_value(unsigned ch, unsigned used)
{
    // A slot without a model channel gets the centre, 2250. For the others, 10000 gives 2850 and
    // -10000 gives 1650, which fit the 12 bits the frame allows.
    if (ch >= used)
        return 2250;
    return (u16)(Channels[ch] * 600 / 10000 + 2250);
}

void build_data_packet()
{
    unsigned used = Model.num_channels;
    if (used > NUM_CHANNELS)
        used = NUM_CHANNELS;
    packet[0] = 0x11;
    packet[1] = (u8)fixed_id;
    packet[2] = (u8)(fixed_id >> 8);
    packet[3] = counter;
    packet[4] = sequence;
    packet[5] = 0x01;
    // Four 12-bit values take six bytes: four low bytes, then two bytes holding the high nibbles
    // in pairs. With all four at 2250 (0x8CA) the group is CA CA CA CA 88 88.
    for (unsigned group = 0; group < 2; group++) {
        u16 v[4];
        for (unsigned i = 0; i < 4; i++)
            v[i] = channel_value(group * 4 + i, used);
        u8 *p = &packet[6 + group * 6];
        for (unsigned i = 0; i < 4; i++)
            p[i] = (u8)v[i];
        p[4] = (u8)(((v[0] >> 8) & 0x0F) | ((v[1] >> 4) & 0xF0));
        p[5] = (u8)(((v[2] >> 8) & 0x0F) | ((v[3] >> 4) & 0xF0));
    }
}

void parse_telem(const u8 *pkt, unsigned len)
{
    // The chip appends two status bytes, so a whole frame is its length byte, the counted bytes
    // and those two: 0x11 needs 20 in total. Bit 7 of the last byte is the chip's CRC result. More
    // than four counted bytes are needed for the fields up to pkt[5].
    if (len < 3 || len != pkt[0] + 3u || pkt[0] <= 4 || !(pkt[len - 1] & 0x80))
        return;
    if (pkt[1] != (u8)fixed_id || pkt[2] != (u8)(fixed_id >> 8))
        return;
    const u8 gain = (u8)(Model.proto_opts[PROTO_OPTS_AD2GAIN] & 0xFF);
    Telemetry.value[TELEM_FRSKY_VOLT1] = pkt[3] * 52 / 10;
    TELEMETRY_SetUpdated(TELEM_FRSKY_VOLT1);
    // A reading of 100 with a gain of 2 gives 26 after integer division.
    Telemetry.value[TELEM_FRSKY_VOLT2] = pkt[4] * gain * 132 / 1000;
    TELEMETRY_SetUpdated(TELEM_FRSKY_VOLT2);
    Telemetry.value[TELEM_FRSKY_RSSI] = pkt[5];
    TELEMETRY_SetUpdated(TELEM_FRSKY_RSSI);
    Telemetry.value[TELEM_FRSKY_LQI] = pkt[len - 1] & 0x7F;
    TELEMETRY_SetUpdated(TELEM_FRSKY_LQI);
    // The signal byte is signed in half-dB steps: 0x40 gives -38 and 0xC0 gives -102.
    Telemetry.value[TELEM_FRSKY_LRSSI] = (s8)pkt[len - 2] / 2 - 70;
    TELEMETRY_SetUpdated(TELEM_FRSKY_LRSSI);

    if (pkt[0] <= 6)
        return;
    // Hub bytes start at pkt[8], so a frame can hold pkt[0] - 7 of them, 10 for a length of 0x11.
    // The check above keeps that subtraction from going negative, and a larger count would feed
    // the status bytes to the decoder. A frame without hub bytes leaves the sequence alone.
    const unsigned n = pkt[6];
    if (n == 0 || n > pkt[0] - 7u)
        return;
    sequence = (u8)((sequence + 1) & 0x1F);
    if (pkt[7] != sequence) {
        // A frame went missing: a record split across it must not be joined to this one.
        FRSKYHUB_ResetStream();
        sequence = pkt[7];
    }
    for (unsigned i = 0; i < n; i++)
        FRSKYHUB_ParseByte(pkt[8 + i]);
}

// Must run before send_data_frame, which flushes the receive FIFO and overwrites the packet buffer
// used here.
void receive_telemetry()
{
    // Bit 7 of RXBYTES flags an overflow; any count outside one frame is not a frame.
    const u8 len = CC2500_ReadReg(CC2500_3B_RXBYTES);
    if (len >= 1 && len < PACKET_SIZE) {
        const u8 got = CC2500_ReadData(packet, len);
        parse_telem(packet, got);
    }
    u8 *recorded = telem_table[table_idx];
    for (unsigned i = 0; i < TABLE_FRAME_LEN; i++)
        packet[i] = recorded[i];
    recorded[1] = (u8)fixed_id;
    recorded[2] = (u8)(fixed_id >> 8);
    table_idx = (u8)((table_idx + 1) % TABLE_FRAMES);
    parse_telem(packet, TABLE_FRAME_LEN);
}

void send_data_frame()
{
    // The chip has to be idle before the frequency registers change and the receive FIFO is
    // flushed.
    CC2500_Strobe(CC2500_SIDLE);
    const s8 want_fine = option_trim(PROTO_OPTS_FREQFINE);
    const s8 want_course = option_trim(PROTO_OPTS_FREQCOURSE);
    // Trim changes take effect while flying, and the registers are written only when a value
    // differs.
    if (want_fine != fine || want_course != course) {
        fine = want_fine;
        course = want_course;
        CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
        CC2500_WriteReg(CC2500_0F_FREQ0, (u8)(course + 0x27));
    }
    CC2500_WriteReg(CC2500_0A_CHANNR, get_chan_num(counter % 47));
    CC2500_WriteReg(CC2500_23_FSCAL3, 0x89);
    CC2500_Strobe(CC2500_SFRX);
    build_data_packet();
    CC2500_WriteData(packet, FRAME_LEN);
}

u16 frsky2way_cb()
{
    if (state < FRSKY_BIND_DONE) {
        build_bind_packet();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, 0);
        CC2500_WriteData(packet, FRAME_LEN);
        state++;
        return 90;
    }
    // A start without binding enters here too. The first cycle begins at FRSKY_DATA2, because
    // FRSKY_DATA1 reads telemetry and no receive window has been open yet.
    if (state == FRSKY_BIND_DONE) {
        state = FRSKY_DATA2;
        PROTOCOL_SetBindState(0);
        frsky2way_init(0);
        counter = 0;
    } else if (state == FRSKY_DATA5) {
        // Listening starts one call after the channel was set, and the hop counter stays put, so
        // this step does not use up a hop.
        CC2500_Strobe(CC2500_SRX);
        state = FRSKY_DATA1;
        return 92;
    }
    // 188 is 4 * 47, so the wrap to 0 breaks neither the 47-entry hop sequence nor the four-slot
    // cycle: the receive slot always falls on counts 3, 7, 11 and so on.
    counter = (u8)((counter + 1) % 188);
    if (state == FRSKY_DATA4) {
        CC2500_SetTxRxMode(RX_EN);
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, get_chan_num(counter % 47));
        CC2500_WriteReg(CC2500_23_FSCAL3, 0x89);
        state = FRSKY_DATA5;
        return 13;
    }
    // The telemetry is read before the switch back to transmitting. Power is set again here, so a
    // changed model setting applies from the next cycle.
    if (state == FRSKY_DATA1) {
        receive_telemetry();
        CC2500_SetTxRxMode(TX_EN);
        CC2500_SetPower(Model.tx_power);
    }
    send_data_frame();
    // Leads from FRSKY_DATA1 through FRSKY_DATA3 to FRSKY_DATA4, the receive slot, which follows
    // the third frame after a shorter wait.
    state++;
    return state == FRSKY_DATA4 ? 75 : 90;
}

void initialize(u8 bind)
{
    CLOCK_StopTimer();
    fine = option_trim(PROTO_OPTS_FREQFINE);
    course = option_trim(PROTO_OPTS_FREQCOURSE);
    fixed_id = ID_FromSerial(Model.fixed_id);
    sequence = 8;
    counter = 0;
    // Every start plays the recording from its first frame, so that what a start shows does
    // not depend on where an earlier run stopped (the ground level is the first altitude).
    table_idx = 0;
    FRSKYHUB_Reset();
    frsky2way_init(bind);
    if (bind) {
        PROTOCOL_SetBindState(PROTO_BIND_FOREVER);
        state = FRSKY_BIND;
    } else {
        state = FRSKY_BIND_DONE;
    }
    CLOCK_StartTimer(100, frsky2way_cb);
}

// The option only changes this answer: telemetry is received either way.
int telemetry_state() { return Model.proto_opts[PROTO_OPTS_TELEM] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF; }

// The limit of eight matches the clamp in build_data_packet; the frame has room for two groups of
// four and no more.
constexpr CMDS_Module frsky2way = {
    .start = initialize,
    .chip = CC2500,
    .max_channels = NUM_CHANNELS,
    .default_channels = NUM_CHANNELS,
    .autobind = CMDS_AUTOBIND_NO,
    .current_id = &Model.fixed_id,
    .options = frsky_opts,
    .telemetry_state = telemetry_state,
    .telemetry_type = TELEM_FRSKY,
};

}  // namespace

uintptr_t FRSKY2WAY_Cmds(enum ProtoCmds cmd) { return CMDS_Answer(cmd, frsky2way); }
