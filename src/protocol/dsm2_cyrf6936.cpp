// DSM2 and DSMX receivers over the CYRF6936: a 22 ms frame that sends each packet on two
// successive channels, failsafe positions after binding until the sticks move, and telemetry
// of many sensor types in receive windows.
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/cmds.h"
#include "protocol/common/hop.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/spi/cyrf6936.h"
#include "telemetry.h"

namespace {

constexpr int PKT_LEN = 16;
constexpr int DSMX_CHANNELS = 23;
constexpr u8 UNUSED_SLOT = 255;
constexpr u16 NO_READING = 0xFFFF;

// The callback moves on with state++, so the order here is the order of a frame: half A, then half
// B. The step after DSM2_BIND is value 1 and has no name, which is why DSM2_CHANSEL is fixed at 2.
enum {
    DSM2_BIND = 0,
    DSM2_CHANSEL = 2,
    DSM2_CH1_WRITE_A,
    DSM2_CH1_CHECK_A,
    DSM2_CH2_WRITE_A,
    DSM2_CH2_CHECK_A,
    DSM2_CH2_READ_A,
    DSM2_CH1_WRITE_B,
    DSM2_CH1_CHECK_B,
    DSM2_CH2_WRITE_B,
    DSM2_CH2_CHECK_B,
    DSM2_CH2_READ_B,
};

enum {
    PROTOOPTS_TELEMETRY = 0,
    PROTOOPTS_ORANGERX,
    PROTOOPTS_HIGHSPEED,
    PROTOOPTS_FLOGFILTER,
};

const char *const dsm_opts[] = {
    "Telemetry", "Off", "On", nullptr,
    "OrangeRx", "No", "Yes", nullptr,
    "HighSpeed", "Off", "On", nullptr,
    "F.Log filter", "Off", "On", nullptr,
    nullptr,
};

// Our transmitter id: it must never change, or bound receivers stop recognising us.
constexpr u8 cyrfmfg_id[6] = {0x4B, 0x1E, 0xA5, 0x62, 0xD9, 0x35};

constexpr u8 init_vals[][2] = {
    {CYRF_03_TX_CFG, 0x3F},        {CYRF_06_RX_CFG, 0x4A},         {CYRF_12_DATA64_THOLD, 0x0A},
    {CYRF_1B_TX_OFFSET_LSB, 0x55}, {CYRF_1C_TX_OFFSET_MSB, 0x05},  {CYRF_32_AUTO_CAL_TIME, 0x3C},
    {CYRF_35_AUTO_CAL_OFFSET, 0x14}, {CYRF_01_TX_LENGTH, 0x10},    {CYRF_28_CLK_EN, 0x02},
};
constexpr u32 PREAMBLE = 0x333304;

constexpr u8 bind_vals[][2] = {
    {CYRF_03_TX_CFG, 0x3F},      {CYRF_10_FRAMING_CFG, 0x4A}, {CYRF_1E_RX_OVERRIDE, 0x14},
    {CYRF_1F_TX_OVERRIDE, 0x04}, {CYRF_14_EOP_CTRL, 0x02},
};

// Overwrites four of the registers that bind_vals sets. It is also written when no binding took
// place and after a chip reset.
constexpr u8 transfer_vals[][2] = {
    {CYRF_03_TX_CFG, 0x2F},
    {CYRF_10_FRAMING_CFG, 0xEA},
    {CYRF_1E_RX_OVERRIDE, 0x00},
    {CYRF_1F_TX_OVERRIDE, 0x00},
};

constexpr u8 ch_map7[7] = {1, 5, 2, 3, 0, 4, 6};
// Seven entries for each of the two packets of a frame; UNUSED_SLOT marks a word without a
// channel.
constexpr u8 ch_map12[14] = {1, 5, 2, 4, 6, 10, 255, 0, 7, 3, 8, 9, 11, 255};
// Channels 1, 5, 2 and 3 appear in both halves, so they are refreshed every 11 ms instead of every
// 22.
constexpr u8 ch_map14[14] = {1, 5, 2, 3, 4, 6, 8, 1, 5, 2, 3, 0, 7, 9};

// Rows are chosen by radio channel, columns by transmitter id. Nine columns are needed because a
// data code joins columns data_col and data_col + 1, up to 7 and 8.
constexpr u8 pncodes[5][9][8] = {
    {
        {0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8},
        {0x88, 0x17, 0x13, 0x3B, 0x2D, 0xBF, 0x06, 0xD6},
        {0xF1, 0x94, 0x30, 0x21, 0xA1, 0x1C, 0x88, 0xA9},
        {0xD0, 0xD2, 0x8E, 0xBC, 0x82, 0x2F, 0xE3, 0xB4},
        {0x8C, 0xFA, 0x47, 0x9B, 0x83, 0xA5, 0x66, 0xD0},
        {0x07, 0xBD, 0x9F, 0x26, 0xC8, 0x31, 0x0F, 0xB8},
        {0xEF, 0x03, 0x95, 0x89, 0xB4, 0x71, 0x61, 0x9D},
        {0x40, 0xBA, 0x97, 0xD5, 0x86, 0x4F, 0xCC, 0xD1},
        {0xD7, 0xA1, 0x54, 0xB1, 0x5E, 0x89, 0xAE, 0x86},
    },
    {
        {0x83, 0xF7, 0xA8, 0x2D, 0x7A, 0x44, 0x64, 0xD3},
        {0x3F, 0x2C, 0x4E, 0xAA, 0x71, 0x48, 0x7A, 0xC9},
        {0x17, 0xFF, 0x9E, 0x21, 0x36, 0x90, 0xC7, 0x82},
        {0xBC, 0x5D, 0x9A, 0x5B, 0xEE, 0x7F, 0x42, 0xEB},
        {0x24, 0xF5, 0xDD, 0xF8, 0x7A, 0x77, 0x74, 0xE7},
        {0x3D, 0x70, 0x7C, 0x94, 0xDC, 0x84, 0xAD, 0x95},
        {0x1E, 0x6A, 0xF0, 0x37, 0x52, 0x7B, 0x11, 0xD4},
        {0x62, 0xF5, 0x2B, 0xAA, 0xFC, 0x33, 0xBF, 0xAF},
        {0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97},
    },
    {
        {0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97},
        {0x8E, 0x4A, 0xD0, 0xA9, 0xA7, 0xFF, 0x20, 0xCA},
        {0x4C, 0x97, 0x9D, 0xBF, 0xB8, 0x3D, 0xB5, 0xBE},
        {0x0C, 0x5D, 0x24, 0x30, 0x9F, 0xCA, 0x6D, 0xBD},
        {0x50, 0x14, 0x33, 0xDE, 0xF1, 0x78, 0x95, 0xAD},
        {0x0C, 0x3C, 0xFA, 0xF9, 0xF0, 0xF2, 0x10, 0xC9},
        {0xF4, 0xDA, 0x06, 0xDB, 0xBF, 0x4E, 0x6F, 0xB3},
        {0x9E, 0x08, 0xD1, 0xAE, 0x59, 0x5E, 0xE8, 0xF0},
        {0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E},
    },
    {
        {0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E},
        {0x80, 0x69, 0x26, 0x80, 0x08, 0xF8, 0x49, 0xE7},
        {0x7D, 0x2D, 0x49, 0x54, 0xD0, 0x80, 0x40, 0xC1},
        {0xB6, 0xF2, 0xE6, 0x1B, 0x80, 0x5A, 0x36, 0xB4},
        {0x42, 0xAE, 0x9C, 0x1C, 0xDA, 0x67, 0x05, 0xF6},
        {0x9B, 0x75, 0xF7, 0xE0, 0x14, 0x8D, 0xB5, 0x80},
        {0xBF, 0x54, 0x98, 0xB9, 0xB7, 0x30, 0x5A, 0x88},
        {0x35, 0xD1, 0xFC, 0x97, 0x23, 0xD4, 0xC9, 0x88},
        {0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93},
    },
    {
        {0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93},
        {0xDC, 0x68, 0x08, 0x99, 0x97, 0xAE, 0xAF, 0x8C},
        {0xC3, 0x0E, 0x01, 0x16, 0x0E, 0x32, 0x06, 0xBA},
        {0xE0, 0x83, 0x01, 0xFA, 0xAB, 0x3E, 0x8F, 0xAC},
        {0x5C, 0xD5, 0x9C, 0xB8, 0x46, 0x9C, 0x7D, 0x84},
        {0xF1, 0xC6, 0xFE, 0x5C, 0x9D, 0xA5, 0x4F, 0xB7},
        {0x58, 0xB5, 0xB3, 0xDD, 0x0E, 0x28, 0xF1, 0xB0},
        {0x5F, 0x30, 0x3B, 0x56, 0x96, 0x45, 0xF4, 0xA1},
        {0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8},
    },
};
// The OrangeRx receivers expect this in place of the second half of row 3's last data code.
constexpr u8 orangerx_code[8] = {0x88, 0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40};

// Value ids that take the telemetry words one by one.
struct WordType {
    u8 type;
    u8 count;
    u8 ids[7];
};
constexpr WordType word_types[] = {
    {0x03, 1, {TELEM_DSM_AMPS1}},
    {0x11, 1, {TELEM_DSM_AIRSPEED}},
    {0x12, 2, {TELEM_DSM_ALTITUDE, TELEM_DSM_ALTITUDE_MAX}},
    {0x14, 7, {TELEM_DSM_GFORCE_X, TELEM_DSM_GFORCE_Y, TELEM_DSM_GFORCE_Z, TELEM_DSM_GFORCE_XMAX,
               TELEM_DSM_GFORCE_YMAX, TELEM_DSM_GFORCE_ZMAX, TELEM_DSM_GFORCE_ZMIN}},
    {0x18, 3, {TELEM_DSM_RXPCAP_AMPS, TELEM_DSM_RXPCAP_CAPACITY, TELEM_DSM_RXPCAP_VOLT}},
    {0x34, 3, {TELEM_DSM_FPCAP_AMPS, TELEM_DSM_FPCAP_CAPACITY, TELEM_DSM_FPCAP_TEMP}},
    {0x40, 7, {TELEM_DSM_VARIO_ALTITUDE, TELEM_DSM_VARIO_CLIMBRATE1, TELEM_DSM_VARIO_CLIMBRATE2,
               TELEM_DSM_VARIO_CLIMBRATE3, TELEM_DSM_VARIO_CLIMBRATE4, TELEM_DSM_VARIO_CLIMBRATE5,
               TELEM_DSM_VARIO_CLIMBRATE6}},
    {0x7F, 7, {TELEM_DSM_FLOG_FADESA, TELEM_DSM_FLOG_FADESB, TELEM_DSM_FLOG_FADESL, TELEM_DSM_FLOG_FADESR,
               TELEM_DSM_FLOG_FRAMELOSS, TELEM_DSM_FLOG_HOLDS, TELEM_DSM_FLOG_VOLT1}},
    {0xFF, 7, {TELEM_DSM_FLOG_FADESA, TELEM_DSM_FLOG_FADESB, TELEM_DSM_FLOG_FADESL, TELEM_DSM_FLOG_FADESR,
               TELEM_DSM_FLOG_FRAMELOSS, TELEM_DSM_FLOG_HOLDS, TELEM_DSM_FLOG_VOLT1}},
};

// Shared by sending and receiving. The two channels of a half carry the same contents, so a
// received packet may land here only after the second write.
u8 packet[PKT_LEN];
u8 channels[DSMX_CHANNELS];
u8 chidx;
u16 crc;
// Toggles with each set_sop_data_crc call. Two calls per packet built keep the first transmission
// on crc and the second on its complement.
u8 crcidx;
u8 sop_col;
u8 data_col;
u8 num_channels;
u8 model;
u8 binding;
u16 state;
// Words 1 to 7 of the last telemetry packet, word i from bytes 2 * i and 2 * i + 1; entry 0 stays
// unused.
u16 pktTelem[8];
// High altitude digits from packet 0x17, kept for the next packet 0x16.
u8 altitude;
u8 dsmx;

bool telemetry_on() { return Model.proto_opts[PROTOOPTS_TELEMETRY] == 1; }

void write_regs(const u8 (*regs)[2], unsigned n)
{
    for (unsigned i = 0; i < n; i++)
        CYRF_WriteRegister(regs[i][0], regs[i][1]);
}

void write_init_vals()
{
    write_regs(init_vals, sizeof(init_vals) / sizeof(init_vals[0]));
    CYRF_WritePreamble(PREAMBLE);
}

void write_transfer_vals() { write_regs(transfer_vals, sizeof(transfer_vals) / sizeof(transfer_vals[0])); }

// Needs crc, model and num_channels, so initialize calls it after setting them. The id bytes go
// out inverted and the first four bytes are repeated: B4 E1 5A 9D twice with model 0. The second
// checksum is passed the first, and its range begins with those two bytes.
void build_bind_packet()
{
    packet[0] = crc >> 8;
    packet[1] = crc & 0xFF;
    packet[2] = (u8)~cyrfmfg_id[2];
    packet[3] = (u8)(~cyrfmfg_id[3] + model);
    packet[4] = packet[0];
    packet[5] = packet[1];
    packet[6] = packet[2];
    packet[7] = packet[3];
    const u16 sum1 = CHECKSUM_Sum16(packet, 8, 0x170);
    packet[8] = sum1 >> 8;
    packet[9] = sum1 & 0xFF;
    packet[10] = 0x01;
    packet[11] = num_channels;
    if (dsmx)
        packet[12] = num_channels <= 7 && !telemetry_on() ? 0xA2 : 0xB2;
    else
        packet[12] = num_channels <= 7 ? 0x01 : 0x02;
    packet[13] = 0x00;
    const u16 sum2 = CHECKSUM_Sum16(packet + 8, 6, sum1);
    packet[14] = sum2 >> 8;
    packet[15] = sum2 & 0xFF;
}

void build_data_packet(int upper)
{
    // Until the sticks move after binding, channels with a failsafe are sent at their failsafe
    // position. This test runs before the values are built, so the packet that notices the
    // movement already carries live sticks.
    if (binding && PROTOCOL_SticksMoved(0)) {
        PROTOCOL_SetBindState(0);
        binding = 0;
    }
    packet[0] = dsmx ? cyrfmfg_id[2] : (u8)~cyrfmfg_id[2];
    packet[1] = (u8)((dsmx ? cyrfmfg_id[3] : (u8)~cyrfmfg_id[3]) + model);

    // Up to 7 channels fit one packet; 8 to 10 use the faster map if HighSpeed is on; 11 and 12
    // use ch_map12 whatever the option says.
    const u8 *map = num_channels <= 7                                                   ? ch_map7
                    : num_channels <= 10 && Model.proto_opts[PROTOOPTS_HIGHSPEED] == 1 ? ch_map14
                                                                                        : ch_map12;
    const unsigned bits = dsmx ? 11 : 10;
    const s32 full = 1 << bits;
    const s32 half = full / 2;
    // Leaves room for 150 % throws. For DSMX full is 2048, so scale is 682 around a centre of
    // 1024; for DSM2 it is 341 around 512.
    const s32 scale = (full * 100 / 150) / 2;
    for (int i = 0; i < 7; i++) {
        // ch_map7 has no second packet: more than seven channels always use a 14-slot map.
        const unsigned idx = map[(map == ch_map7 ? 0 : 7 * upper) + i];
        u16 word;
        // With ch_map7 the channel count is not checked, so a 6-channel model does not have index
        // 6 blanked in the last word.
        if (idx == UNUSED_SLOT || (num_channels > 7 && idx >= num_channels) || idx >= OUTPUT_CHANNEL_COUNT) {
            word = 0xFFFF;
        } else {
            s32 value;
            if (binding && (Model.limits[idx].flags & CH_FAILSAFE_EN))
                value = SCALE_Linear(Model.limits[idx].failsafe * 100, scale, half);
            else
                value = SCALE_Linear(Channels[idx], scale, half);
            // Clamping keeps an extreme value from running into the channel index above it. Index
            // 5 at centre is 5 << 11 | 1024 = 0x2C00 on DSMX and 5 << 10 | 512 = 0x1600 on DSM2.
            value = SCALE_Limit(value, 0, full - 1);
            word = (u16)(value | (idx << bits));
            // The top bit marks the second packet; indices up to 11 leave it free, as 11 << 11 is
            // 0x5800.
            if (upper && i == 0)
                word |= 0x8000;
        }
        packet[2 + 2 * i] = word >> 8;
        packet[3 + 2 * i] = word & 0xFF;
    }
}

// Prepares the chip for the next transmission, then advances chidx and crcidx, so it has to run
// exactly once per transmission. An extra call would put DSM2's first send on the second channel
// with the inverted seed.
void set_sop_data_crc()
{
    const u8 ch = channels[chidx];
    const u8 row = dsmx ? (u8)((ch - 2) % 5) : (u8)(ch % 5);
    CYRF_ConfigRFChannel(ch);
    CYRF_ConfigCRCSeed(crcidx ? (u16)~crc : crc);
    CYRF_ConfigSOPCode(pncodes[row][sop_col]);
    // Both halves in one burst: the chip's data-code register is filled from its start on
    // every access.
    u8 code[16];
    for (int i = 0; i < 8; i++) {
        code[i] = pncodes[row][data_col][i];
        code[8 + i] = pncodes[row][data_col + 1][i];
    }
    if (Model.proto_opts[PROTOOPTS_ORANGERX] == 1 && row == 3 && data_col == 7)
        for (int i = 0; i < 8; i++)
            code[8 + i] = orangerx_code[i];
    CYRF_ConfigDataCode(code, sizeof(code));
    chidx = dsmx ? (u8)((chidx + 1) % DSMX_CHANNELS) : (u8)(chidx ? 0 : 1);
    crcidx = crcidx ? 0 : 1;
}

void calc_dsmx_channel()
{
    const u32 id = ~(((u32)cyrfmfg_id[0] << 24) | ((u32)cyrfmfg_id[1] << 16) | ((u32)cyrfmfg_id[2] << 8) |
                     (u32)cyrfmfg_id[3]);
    // The sequence comes from the inverted transmitter id instead of a scan of the band.
    HOP_DsmxChannels(channels, id);
}

void choose_dsm2_channels()
{
    u8 tmp[10];
    CYRF_FindBestChannels(tmp, 10, 5, 3, 75);
    channels[0] = tmp[rand32() % 10];
    // The scan can repeat a channel when it runs out of room; never draw forever.
    for (int tries = 0; tries < 1000; tries++) {
        channels[1] = tmp[rand32() % 10];
        if (channels[1] != channels[0])
            return;
    }
    // Reached when 1000 draws gave the same channel: takes the first candidate that differs. If
    // all ten are equal, both entries stay the same.
    for (u8 c : tmp)
        if (c != channels[0]) {
            channels[1] = c;
            return;
        }
}

// Packed decimal digits, least significant nibble first.
u32 bcd_to_int(u32 x)
{
    // 0x1234 gives 4 + 30 + 200 + 1000 = 1234. Eight proper digits reach at most 99999999, which
    // fits; nibbles are not checked, so 0x0A adds 10.
    u32 value = 0, mult = 1;
    for (int i = 0; i < 8; i++) {
        value += (x & 0x0F) * mult;
        x >>= 4;
        mult *= 10;
    }
    return value;
}

// Byte 3 holds degrees, bytes 2 to 0 minutes with four decimals; the result is in thousandths of
// an arc second. Bytes 00 45 23 12 give 12 * 3600000 + 234500 * 6 = 44607000.
s32 coordinate(const u8 *p)
{
    return (s32)(bcd_to_int(p[3]) * 3600000u + bcd_to_int(((u32)p[2] << 16) | ((u32)p[1] << 8) | p[0]) * 6u);
}

void store(int id, s32 v)
{
    Telemetry.value[id] = v;
    TELEMETRY_SetUpdated(id);
}

// Flight-log packets carry counters that only grow; the filter drops implausible jumps.
bool flog_plausible()
{
    if (Model.proto_opts[PROTOOPTS_FLOGFILTER] != 1)
        return true;
    const u16 holds = pktTelem[6];
    if (holds > 15)
        return false;
    // A higher hold count accepts the packet whole, without looking at the jumps in the other
    // counters.
    if (holds > (Telemetry.value[TELEM_DSM_FLOG_HOLDS] & 0xFFFF))
        return true;
    for (int i = 1; i <= 5; i++) {
        if (i <= 4 && pktTelem[i] == NO_READING)
            continue;
        // Relies on the value ids from TELEM_DSM_FLOG_FADESA to TELEM_DSM_FLOG_FRAMELOSS being
        // consecutive in word order. With 100 stored, 610 passes and 611 drops the packet.
        const s32 stored = Telemetry.value[TELEM_DSM_FLOG_FADESA + i - 1] & 0xFFFF;
        if (pktTelem[i] > stored + 510)
            return false;
    }
    return true;
}

void parse_telemetry_packet()
{
    const u8 type = packet[0];
    // These types send the low byte first: bytes 2C 01 read as 300 here, and as 0x2C01 for the
    // other types.
    const bool little_endian = (type >= 0x15 && type <= 0x18) || type == 0x34;
    for (int i = 1; i <= 7; i++) {
        const u8 a = packet[2 * i], b = packet[2 * i + 1];
        pktTelem[i] = little_endian ? (u16)(a | (b << 8)) : (u16)((a << 8) | b);
    }

    for (const WordType &t : word_types) {
        if (t.type != type)
            continue;
        if ((type == 0x7F || type == 0xFF) && !flog_plausible())
            return;
        for (int k = 0; k < t.count; k++) {
            // A missing reading is stored but not marked, so 0xFFFF can sit in the value without
            // being reported as new.
            Telemetry.value[t.ids[k]] = pktTelem[k + 1];
            if (pktTelem[k + 1] != NO_READING)
                TELEMETRY_SetUpdated(t.ids[k]);
        }
        return;
    }

    switch (type) {
    case 0x0A:
        store(TELEM_DSM_PBOX_VOLT1, pktTelem[1]);
        store(TELEM_DSM_PBOX_VOLT2, pktTelem[2]);
        store(TELEM_DSM_PBOX_CAPACITY1, pktTelem[3]);
        store(TELEM_DSM_PBOX_CAPACITY2, pktTelem[4]);
        // The alarm values keep the weight of their bit, so a set alarm reads 1, 2, 4 or 8; test
        // for non-zero.
        store(TELEM_DSM_PBOX_ALARMV1, packet[15] & 0x01);
        store(TELEM_DSM_PBOX_ALARMV2, packet[15] & 0x02);
        store(TELEM_DSM_PBOX_ALARMC1, packet[15] & 0x04);
        store(TELEM_DSM_PBOX_ALARMC2, packet[15] & 0x08);
        break;
    case 0x15:
        store(TELEM_DSM_JETCAT_STATUS, packet[2]);
        store(TELEM_DSM_JETCAT_THROTTLE, (s32)bcd_to_int(packet[3]));
        store(TELEM_DSM_JETCAT_PACKVOLT, (s32)bcd_to_int(pktTelem[2]));
        store(TELEM_DSM_JETCAT_PUMPVOLT, (s32)bcd_to_int(pktTelem[3]));
        store(TELEM_DSM_JETCAT_RPM, (s32)bcd_to_int(pktTelem[4] & 0x0FFF));
        store(TELEM_DSM_JETCAT_TEMPEGT, (s32)bcd_to_int(pktTelem[6]));
        store(TELEM_DSM_JETCAT_OFFCOND, packet[15]);
        break;
    case 0x16: {
        // The saved high digits go on top, and the shift appends two zero digits, giving
        // thousandths: 0x01 and 0x2345 make 0x01234500, read as 1234500. Until a packet 0x17
        // arrives the high digits are whatever was left, 0 at program start.
        const s32 alt = (s32)bcd_to_int(((u32)altitude << 24) | ((u32)pktTelem[1] << 8));
        Telemetry.gps.altitude = packet[15] & 0x80 ? -alt : alt;
        const s32 lat = coordinate(packet + 4);
        Telemetry.gps.latitude = packet[15] & 0x01 ? lat : -lat;
        s32 lon = coordinate(packet + 8);
        // The degrees byte holds two digits, so a flag adds the missing 100 degrees: 100 *
        // 3600000.
        if (packet[15] & 0x04)
            lon += 360000000;
        Telemetry.gps.longitude = packet[15] & 0x02 ? lon : -lon;
        Telemetry.gps.heading = (u16)bcd_to_int(pktTelem[6]);
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        TELEMETRY_SetUpdated(TELEM_GPS_HEADING);
        break;
    }
    case 0x17: {
        // Tenths of a knot to millimetres per second: 100 (10 knots) gives 555600 / 4 / 27 = 5144.
        // Multiplying first keeps the precision.
        Telemetry.gps.velocity = (bcd_to_int(pktTelem[1]) * 5556 / 4) / 27;
        const u32 hh = bcd_to_int(packet[7]), mm = bcd_to_int(packet[6]), ss = bcd_to_int(packet[5]);
        // No date is taken from this packet, so those bits are 0. 12:30:15 packs to 49152 + 1920 +
        // 15 = 51087.
        Telemetry.gps.time = ((hh & 0x1F) << 12) | ((mm & 0x3F) << 6) | (ss & 0x3F);
        Telemetry.gps.satcount = (u8)bcd_to_int(packet[8]);
        altitude = packet[9];
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        TELEMETRY_SetUpdated(TELEM_GPS_TIME);
        TELEMETRY_SetUpdated(TELEM_GPS_SATCOUNT);
        break;
    }
    case 0x20:
        store(TELEM_DSM_ESC_RPM, pktTelem[1] * 10);
        store(TELEM_DSM_ESC_VOLT1, pktTelem[2]);
        store(TELEM_DSM_ESC_TEMP1, pktTelem[3]);
        store(TELEM_DSM_ESC_AMPS1, pktTelem[4]);
        store(TELEM_DSM_ESC_TEMP2, pktTelem[5]);
        store(TELEM_DSM_ESC_AMPS2, packet[12]);
        store(TELEM_DSM_ESC_VOLT2, packet[13] * 5);
        store(TELEM_DSM_ESC_THROTTLE, packet[14] * 5);
        store(TELEM_DSM_ESC_OUTPUT, packet[15] * 5);
        break;
    case 0x7E:
    case 0xFE:
        // Word 1 is a period in microseconds: 6000 gives 10000 rpm. The lower limit of 200 also
        // rules out a division by zero.
        store(TELEM_DSM_FLOG_RPM1, pktTelem[1] == NO_READING || pktTelem[1] < 200 ? 0 : 60000000 / pktTelem[1]);
        store(TELEM_DSM_FLOG_VOLT2, pktTelem[2]);
        // Fahrenheit to Celsius in whole numbers: 212 gives (1060 - 160) / 9 = 100. A reading of
        // 0x7FFF is stored as 0.
        store(TELEM_DSM_FLOG_TEMP1, pktTelem[3] == 0x7FFF ? 0 : (pktTelem[3] * 5 - 160) / 9);
        break;
    default:
        break;
    }
}

void receive_packet()
{
    u8 status = CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((status & 0x03) == 0x02)
        status |= CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((status & 0x07) != 0x02)
        return;
    CYRF_WriteRegister(CYRF_07_RX_IRQ_STATUS, 0x80);
    const u8 len = CYRF_ReadRegister(CYRF_09_RX_COUNT);
    // Every telemetry packet fills the buffer; a shorter one would be parsed from stale bytes.
    if (CYRF_ReadDataPacketLen(packet, len) == PKT_LEN)
        parse_telemetry_packet();
}

// Polls the transmit status up to n times for "complete"; returns the last status read.
u8 wait_tx_done(int n)
{
    u8 status = 0;
    for (int i = 0; i < n; i++) {
        status = CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
        if (status & 0x02)
            break;
    }
    return status;
}

// Returns the microseconds until the next call. A frame adds up to 22000 on each path: 1550 + 2460
// + 1550 + 16440 with up to 7 channels, two halves of 11000 above that. Telemetry splits the last
// gap into 4840 + 600, or 4840 + 11000 + 600 with up to 7 channels. A longer delay must be taken
// from another.
u16 dsm2_cb()
{
    switch (state) {
    case DSM2_BIND:
    case DSM2_BIND + 1:
        state++;
        if (state == 1) {
            CYRF_WriteDataPacket(packet);
            return 8500;
        }
        CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
        return 1500;
    case DSM2_CHANSEL:
        write_transfer_vals();
        CYRF_SetTxRxMode(TX_EN);
        chidx = 0;
        crcidx = 0;
        state = DSM2_CH1_WRITE_A;
        set_sop_data_crc();
        return 10000;
    case DSM2_CH1_WRITE_A:
    case DSM2_CH1_WRITE_B:
        build_data_packet(state == DSM2_CH1_WRITE_B);
        CYRF_WriteDataPacket(packet);
        state++;
        return 1550;
    case DSM2_CH2_WRITE_A:
    case DSM2_CH2_WRITE_B:
        CYRF_WriteDataPacket(packet);
        state++;
        return 1550;
    case DSM2_CH1_CHECK_A:
    case DSM2_CH1_CHECK_B: {
        const u8 status = wait_tx_done(20);
        if (telemetry_on() &&
            ((status & 0x22) == 0x20 || (CYRF_ReadRegister(CYRF_02_TX_CTRL) & 0x80))) {
            // The reset discards the chip's setup; channel, seed and codes come back through
            // set_sop_data_crc below, which tunes to the second channel at the same time.
            CYRF_Reset();
            write_init_vals();
            write_transfer_vals();
            CYRF_SetTxRxMode(TX_EN);
        }
        set_sop_data_crc();
        state++;
        return 2460;
    }
    case DSM2_CH2_CHECK_A:
    case DSM2_CH2_CHECK_B:
        wait_tx_done(21);
        // Power is written once per frame, so a change in the model takes effect without a
        // restart; power 5 gives 0x2D.
        if (state == DSM2_CH2_CHECK_A)
            CYRF_WriteRegister(CYRF_03_TX_CFG, (u8)((Model.tx_power & 0x07) | 0x28));
        if (telemetry_on()) {
            state++;
            CYRF_SetTxRxMode(RX_EN);
            CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
            return 4840;
        }
        set_sop_data_crc();
        if (state == DSM2_CH2_CHECK_A) {
            if (num_channels <= 7) {
                state = DSM2_CH1_WRITE_A;
                return 16440;
            }
            state = DSM2_CH1_WRITE_B;
            return 5440;
        }
        state = DSM2_CH1_WRITE_A;
        return 5440;
    case DSM2_CH2_READ_A:
    case DSM2_CH2_READ_B:
        receive_packet();
        // With up to 7 channels there is no second packet, so the receiver is armed again and
        // listens for 11 ms more. Bit 0x20 ends the current receive first, and the wait for it to
        // clear is bounded at 21 reads.
        if (state == DSM2_CH2_READ_A && num_channels <= 7) {
            state = DSM2_CH2_READ_B;
            CYRF_WriteRegister(CYRF_0F_XACT_CFG, CYRF_ReadRegister(CYRF_0F_XACT_CFG) | 0x20);
            for (int i = 0; i < 21; i++)
                if (!(CYRF_ReadRegister(CYRF_0F_XACT_CFG) & 0x20))
                    break;
            CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
            return 11000;
        }
        state = state == DSM2_CH2_READ_A ? DSM2_CH1_WRITE_B : DSM2_CH1_WRITE_A;
        CYRF_SetTxRxMode(TX_EN);
        set_sop_data_crc();
        return 600;
    default:
        return 0;
    }
}

void initialize(u8 bind)
{
    CLOCK_StopTimer();
    CYRF_Reset();
    write_init_vals();
    dsmx = Model.protocol == PROTOCOL_DSMX;
    if (dsmx)
        calc_dsmx_channel();
    else
        choose_dsm2_channels();
    crc = (u16)~((cyrfmfg_id[0] << 8) + cyrfmfg_id[1]);
    // 75 + 30 + 165 + 2 = 272, whose low three bits give sop_col 0 and data_col 7. The mask keeps
    // both within 0 to 7, so data_col + 1 stays inside the nine columns of pncodes.
    sop_col = (cyrfmfg_id[0] + cyrfmfg_id[1] + cyrfmfg_id[2] + 2) & 0x07;
    data_col = 7 - sop_col;
    crcidx = 0;
    model = 0;
    num_channels = Model.num_channels < 6 ? 6 : Model.num_channels > 12 ? 12 : Model.num_channels;
    if (bind) {
        state = DSM2_BIND;
        // The 2 s are for the indication; binding itself lasts until build_data_packet sees the
        // sticks move, however long that takes.
        PROTOCOL_SetBindState(2000);
        write_regs(bind_vals, sizeof(bind_vals) / sizeof(bind_vals[0]));
        CYRF_WriteRegister(CYRF_00_CHANNEL, 0x0D);
        CYRF_ConfigDataCode(pncodes[0][8], 8);
        CYRF_ConfigDataCode(pncodes[0][8], 8);
        build_bind_packet();
        binding = 1;
    } else {
        state = DSM2_CHANSEL;
        binding = 0;
    }
    CYRF_SetTxRxMode(TX_EN);
    CLOCK_StartTimer(10000, dsm2_cb);
}

int telemetry_state() { return telemetry_on() ? PROTO_TELEM_ON : PROTO_TELEM_OFF; }

// DSM2 and DSMX answer alike; SETOPTIONS does nothing: options take effect at the next start.
constexpr CMDS_Module dsm2 = {
    .start = initialize,
    .chip = CYRF6936,
    .max_channels = 12,
    .default_channels = 7,
    .autobind = CMDS_AUTOBIND_NO,
    .current_id = &Model.fixed_id,
    .options = dsm_opts,
    .telemetry_state = telemetry_state,
    .telemetry_type = TELEM_DSM,
};

}  // namespace

uintptr_t DSM2_Cmds(enum ProtoCmds cmd) { return CMDS_Answer(cmd, dsm2); }
