// Flysky and Joysway receivers over the A7105, which share the chip's bind id. Flysky: eight
// channels in 21-byte packets on sixteen hopping channels, with extensions for several toy
// models. Joysway: four channels in 16-byte packets with a bind beacon every 255 packets.
#include "mixer.h"
#include "protocol/common/a7105_setup.h"
#include "protocol/common/bind.h"
#include "protocol/common/checksum.h"
#include "protocol/common/cmds.h"
#include "protocol/common/id.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/spi/a7105.h"

#include <cstring>

namespace {

// Flysky leaves this id in the chip for data as well and carries its own id inside the packet;
// Joysway loads it only around its beacon.
constexpr u32 BIND_ID = 0x5475C52A;

unsigned model_channels(unsigned max)
{
    return Model.num_channels > max ? max : Model.num_channels;
}

namespace flysky {

constexpr int PKT_LEN = 21;
constexpr int MAX_CHANNELS = 12;
// Used as a modulus, so a generated id is 0..999998. A fixed id is not reduced.
constexpr u32 ID_LIMIT = 999999;
// Bind packets of one bind: a receiver needs a few seconds of them to lock on.
constexpr u16 BIND_COUNT = 2500;

enum { PROTOOPTS_WLTOYS = 0 };
enum { WLT_NONE = 0, WLT_V9X9, WLT_V6X6, WLT_V912, WLT_CX20 };

enum : u8 {
    FLAG_V9X9_VIDEO = 0x40,
    FLAG_V9X9_CAMERA = 0x80,
    FLAG_V9X9_UNK = 0x10,
    FLAG_V9X9_LED = 0x20,
};
enum : u8 {
    FLAG_V6X6_HLESS1 = 0x80,
    FLAG_V6X6_VIDEO = 0x01,
    FLAG_V6X6_YCAL = 0x02,
    FLAG_V6X6_XCAL = 0x04,
    FLAG_V6X6_RTH = 0x08,
    FLAG_V6X6_CAMERA = 0x10,
    FLAG_V6X6_HLESS2 = 0x20,
    FLAG_V6X6_LED = 0x40,
    FLAG_V6X6_FLIP = 0x80,
};
enum : u8 {
    FLAG_V912_TOPBTN = 0x40,
    FLAG_V912_BTMBTN = 0x80,
};

const char *const flysky_opts[] = {
    "WLToys ext.", "Off", "V9x9", "V6x6", "V912", "CX20", nullptr,
    nullptr,
};

// Registers 0x00..0x32; 0xFF entries are not written.
constexpr u8 A7105_regs[] = {
    0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21, 0x05, 0x00, 0x50,
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80, 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F,
    0x13, 0xC3, 0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,
    0x01, 0x0F, 0xFF,
};
// A value's position is its register address, so one entry too few or too many would shift all
// registers after it.
static_assert(sizeof(A7105_regs) == 0x33, "registers 0x00..0x32");

// Each hex digit is a channel in steps of ten, from 1 to 8; build_hop_table() makes two hops of
// each digit.
constexpr u8 tx_channels[8][4] = {
    {0x12, 0x34, 0x56, 0x78}, {0x18, 0x27, 0x36, 0x45}, {0x41, 0x82, 0x36, 0x57}, {0x84, 0x13, 0x65, 0x72},
    {0x87, 0x64, 0x15, 0x32}, {0x76, 0x84, 0x13, 0x52}, {0x71, 0x62, 0x84, 0x35}, {0x71, 0x86, 0x43, 0x52},
};
constexpr u8 V912_X17_SEQ[10] = {20, 49, 64, 73, 73, 73, 73, 73, 73, 73};

u32 id;
u8 packet[PKT_LEN];
u16 counter;
u16 packet_period;
u8 hopping_frequency[16];
// Runs freely and is masked to 0..15 on use. As 256 is a multiple of 16, the wrap from 255 to 0
// does not break the hop order.
u8 hopping_frequency_no;
u8 tx_power;
u8 seq_counter;

int wltoys() { return Model.proto_opts[PROTOOPTS_WLTOYS]; }

int flysky_init()
{
    // A working copy, because the table is constant and CX20 needs three registers changed.
    u8 regs[sizeof(A7105_regs)];
    memcpy(regs, A7105_regs, sizeof(regs));
    if (wltoys() == WLT_CX20) {
        regs[A7105_0E_DATA_RATE] = 0x01;
        regs[A7105_1F_CODE_I] = 0x1F;
        regs[A7105_20_CODE_II] = 0x1E;
    }
    A7105_WriteID(BIND_ID);
    A7105_WriteRegTable(regs, sizeof(regs));
    A7105_Strobe(A7105_STANDBY);
    if (!A7105_CalibrateFilter())
        return 0;
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_26_VCO_SBCAL_II, 0x3B);
    // 0x00 and 0xA0 enclose the channels in use: the hop table yields 1..160. A failed calibration
    // returns 0, and initialize() then leaves the timer stopped.
    if (!A7105_CalibrateVco(0x00, true) || !A7105_CalibrateVco(0xA0, true))
        return 0;
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x08);
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return 1;
}

bool on(unsigned ch) { return Channels[ch] > 0; }

// Runs after the channel loop of build_packet(), for bind packets too, and changes its result.
// Flags ORed into bytes 10 and 12 share them with the high bytes of the third and fourth channels;
// plain assignments from byte 13 on replace the slots of channels five to eight.
void apply_extension()
{
    switch (wltoys()) {
    case WLT_V9X9:
        if (on(4))
            packet[12] |= FLAG_V9X9_LED;
        if (on(5))
            packet[10] |= FLAG_V9X9_VIDEO;
        if (on(6))
            packet[10] |= FLAG_V9X9_CAMERA;
        if (on(7))
            packet[12] |= FLAG_V9X9_UNK;
        break;
    case WLT_V6X6: {
        const unsigned n = model_channels(MAX_CHANNELS);
        packet[13] = 0x03;
        packet[14] = 0x00;
        if (on(4))
            packet[14] |= FLAG_V6X6_LED;
        if (on(5))
            packet[14] |= FLAG_V6X6_FLIP;
        if (on(6))
            packet[14] |= FLAG_V6X6_CAMERA;
        if (on(7))
            packet[14] |= FLAG_V6X6_VIDEO;
        // The ninth channel sets one flag in each of two bytes. Channels from the ninth on count
        // only if the model has them, unlike the four before.
        if (n > 8 && on(8)) {
            packet[13] |= FLAG_V6X6_HLESS1;
            packet[14] |= FLAG_V6X6_HLESS2;
        }
        if (n > 9 && on(9))
            packet[14] |= FLAG_V6X6_RTH;
        if (n > 10 && on(10))
            packet[14] |= FLAG_V6X6_XCAL;
        if (n > 11 && on(11))
            packet[14] |= FLAG_V6X6_YCAL;
        static constexpr u8 tail[6] = {0x10, 0x10, 0xAA, 0xAA, 0x60, 0x02};
        memcpy(&packet[15], tail, sizeof(tail));
        break;
    }
    case WLT_V912:
        // Steps through 0..9, one step per packet. It starts from 0 and is advanced before use, so
        // the first packet takes entry 1, and byte 18 is 0x02 in one packet out of ten.
        seq_counter = seq_counter >= 9 ? 0 : (u8)(seq_counter + 1);
        packet[12] |= 0x20;
        packet[13] = 0x00;
        packet[14] = 0x00;
        if (on(4))
            packet[14] |= FLAG_V912_BTMBTN;
        if (on(5))
            packet[14] |= FLAG_V912_TOPBTN;
        packet[15] = 0x27;
        packet[16] = 0x03;
        packet[17] = V912_X17_SEQ[seq_counter];
        packet[18] = seq_counter == 0 ? 0x02 : 0x00;
        packet[19] = 0x00;
        packet[20] = 0x00;
        break;
    case WLT_CX20:
        packet[19] = 0x00;
        // The upper nibble is the hop index of this very packet, since the counter advances only
        // after sending. The cast drops higher bits: 0x13 gives 0x13A, sent as 0x3A.
        packet[20] = (u8)((hopping_frequency_no << 4) | 0x0A);
        break;
    default:
        break;
    }
}

void build_packet(bool init)
{
    packet[0] = init ? 0xAA : 0x55;
    packet[1] = (u8)id;
    packet[2] = (u8)(id >> 8);
    packet[3] = (u8)(id >> 16);
    packet[4] = (u8)(id >> 24);
    // The slot at the model's channel count is sent too: receivers expect it.
    const unsigned n = Model.num_channels;
    for (unsigned i = 0; i < 8; i++) {
        s32 value = 0;
        // With four channels, slots 0..4 are filled and 5..7 stay zero.
        if (i <= n) {
            value = SCALE_Linear(Channels[i], 497, 1497);
            // CX20 wants the second channel reversed.
            if (i == 1 && wltoys() == WLT_CX20)
                value = 3000 - value;
            value = SCALE_Limit(value, 0, 0xFFFF);
        }
        packet[5 + 2 * i] = (u8)value;
        packet[6 + 2 * i] = (u8)(value >> 8);
    }
    apply_extension();
}

// Bit 0 of the id sets the direction, bits 1..3 the row and bits 4..7 the offset taken from each
// channel. Id 0x35 means row 2, offset 3, filled backwards: digit 4 gives 40 and 120, so slot 15
// gets 37 and slot 14 gets 117.
void build_hop_table()
{
    const u8 *row = tx_channels[(id >> 1) & 7];
    const u8 offset = (u8)((id >> 4) & 0x0F);
    for (int i = 0; i < 16; i++) {
        const u8 c = row[i / 4];
        u8 t = (u8)(((i & 2) ? (c & 0x0F) : (c >> 4)) * 10 + ((i & 1) ? 80 : 0));
        // CX20 replaces the two extreme channels, 10 and 160, before the offset is subtracted.
        if (wltoys() == WLT_CX20) {
            if (t == 10)
                t = 65;
            else if (t == 160)
                t = offset <= 3 ? 55 : offset <= 8 ? 45 : 41;
        }
        hopping_frequency[(id & 1) ? 15 - i : i] = (u8)(t - offset);
    }
}

u16 flysky_cb()
{
    // The bind ends when the packets run out or BIND_Over() says so, whichever is first. In the
    // second case this same call already sends a data packet.
    if (counter && BIND_Over()) {
        counter = 0;
        PROTOCOL_SetBindState(0);
    }
    if (counter) {
        build_packet(true);
        // Bind packets stay on channel 1, though the hop counter keeps advancing below.
        A7105_WriteData(packet, PKT_LEN, 1);
        counter--;
        if (counter == 0)
            PROTOCOL_SetBindState(0);
    } else {
        build_packet(false);
        A7105_WriteData(packet, PKT_LEN, hopping_frequency[hopping_frequency_no & 0x0F]);
        if (tx_power != (u8)Model.tx_power) {
            tx_power = (u8)Model.tx_power;
            A7105_SetPower(tx_power);
        }
    }
    hopping_frequency_no++;
    return packet_period;
}

void initialize(u8 bind)
{
    CLOCK_StopTimer();
    packet_period = wltoys() == WLT_CX20 ? 3984 : 1510;
    if (!A7105_Start(flysky_init))
        return;
    id = Model.fixed_id ? Model.fixed_id : ID_RecordsCrc() % ID_LIMIT;
    // Keeps the hop offset at 9 or less: upper nibbles A..F become 3..8, so 0xF0 turns into 0x80.
    // With an offset of 15 the lowest channel, 10, would go below zero and wrap to 251. It must
    // come before the hop table and the packets, which both use the id.
    if ((id & 0xF0) >= 0xA0)
        id -= 0x70;
    build_hop_table();
    tx_power = (u8)Model.tx_power;
    A7105_SetPower(tx_power);
    hopping_frequency_no = 0;
    seq_counter = 0;
    if (bind || !Model.fixed_id) {
        counter = BIND_COUNT;
        // The time limit in milliseconds equals the length of the packet count: 2500 * 1510 / 1000
        // = 3775, or 9960 for CX20.
        BIND_Start((u32)BIND_COUNT * packet_period / 1000);
    } else {
        counter = 0;
    }
    CLOCK_StartTimer(2400, flysky_cb);
}

}  // namespace flysky

namespace joysway {

constexpr int PKT_LEN = 16;
constexpr int NUM_CHANNELS = 4;
// Packet byte of each channel; the bytes between, 8, 9, 12 and 13, are set to a constant 100.
constexpr u8 chmap[NUM_CHANNELS] = {6, 7, 10, 11};

// Registers 0x00..0x32; 0xFF entries are not written.
constexpr u8 A7105_regs[] = {
    0x00, 0x62, 0xFF, 0x0F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0xF5, 0x00, 0x15,
    0x9E, 0x4B, 0x00, 0x03, 0x56, 0x2B, 0x12, 0x4A, 0x02, 0x80, 0x80, 0x00, 0x0E, 0x91, 0x03, 0x0F,
    0x16, 0x2A, 0x00, 0xFF, 0xFF, 0xFF, 0x3A, 0x06, 0x1F, 0x47, 0x80, 0x01, 0x05, 0x45, 0x18, 0x00,
    0x01, 0x0F, 0x00,
};
static_assert(sizeof(A7105_regs) == 0x33, "registers 0x00..0x32");

u32 id;
u8 packet[PKT_LEN];
u8 counter;
u8 next_ch;

// One calibration round of the Joysway set-up, after which the chip stands by.
bool calibrate()
{
    A7105_Strobe(A7105_PLL);
    A7105_WriteReg(A7105_02_CALC, 0x01);
    if (!A7105_WaitCalibration())
        return false;
    A7105_Strobe(A7105_STANDBY);
    // A set FBCF bit means that the filter calibration failed, even though it finished.
    if (A7105_ReadReg(A7105_22_IF_CALIB_I) & A7105_MASK_FBCF)
        return false;
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x09);
    return true;
}

// Calibrates once under each id and ends with the link id loaded, so `id` must be set before this
// runs.
int joysway_init()
{
    counter = 0;
    next_ch = 0x30;
    A7105_WriteRegTable(A7105_regs, sizeof(A7105_regs));
    A7105_WriteID(BIND_ID);
    if (!calibrate())
        return 0;
    A7105_WriteID(id);
    if (!calibrate())
        return 0;
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return 1;
}

// A counter of 0 marks the beacon in bytes 0 and 14. The id goes highest byte first, the reverse
// of Flysky.
void build_packet()
{
    packet[0] = counter == 0 ? 0xDD : 0xFF;
    packet[1] = (u8)(id >> 24);
    packet[2] = (u8)(id >> 16);
    packet[3] = (u8)(id >> 8);
    packet[4] = (u8)id;
    packet[5] = 0x00;
    const unsigned n = model_channels(OUTPUT_CHANNEL_COUNT);
    for (unsigned i = 0; i < NUM_CHANNELS; i++) {
        s32 value = 100;
        if (i < n) {
            value = SCALE_Linear(Channels[i], 102, 0);
            // Moves the centre to 102 and limits the result to a byte: -40 gives 62, 200 gives
            // 255, and anything under -102 gives 0.
            value = value < -102 ? 0 : SCALE_Limit(value + 102, 0, 255);
        }
        packet[chmap[i]] = (u8)value;
    }
    packet[8] = packet[9] = packet[12] = packet[13] = 100;
    packet[14] = counter == 0 ? 0x30 : 0xAA;
    packet[15] = CHECKSUM_Sum8(packet, 15);
}

u16 joysway_cb()
{
    u8 ch;
    // The counter runs 0..253, so a cycle has 254 packets and takes about 1.5 s. The bind id stays
    // loaded for packets 0 and 1, sent on 0x0A and 0x30; packet 2 brings the link id back.
    if (counter == 254) {
        counter = 0;
        A7105_WriteID(BIND_ID);
        ch = 0x0A;
    } else if (counter == 2) {
        A7105_WriteID(id);
        ch = 0x30;
    } else {
        ch = (counter & 1) ? 0x30 : next_ch;
    }
    // Even packets walk through 0x30..0x44 while odd ones stay on 0x30. The walk also advances at
    // counts 0 and 2, whose channel is fixed, so those steps are passed over.
    if (!(counter & 1))
        next_ch = next_ch >= 0x44 ? 0x30 : (u8)(next_ch + 1);
    build_packet();
    A7105_Strobe(A7105_STANDBY);
    A7105_WriteData(packet, PKT_LEN, ch);
    counter++;
    return 6000;
}

void initialize()
{
    CLOCK_StopTimer();
    // Without a fixed id every transmitter gets the same link id; the beacon re-binds anyway.
    const u32 seed = ID_FromFixedId(ID_SEED_A, Model.fixed_id, 4);
    // The top byte is always 0xF8 and the seed's lowest byte is dropped: 0x12345678 gives
    // 0xF8123456.
    id = (seed >> 8) | 0xF8000000;
    if (!A7105_Start(joysway_init))
        return;
    CLOCK_StartTimer(2400, joysway_cb);
}

}  // namespace joysway

// The id pointer refers to the live variable, so it shows a generated or adjusted id as well. The
// autobind rule has to agree with the condition in flysky::initialize().
constexpr CMDS_Module flysky_module = {
    .start = flysky::initialize,
    .chip = A7105,
    .max_channels = flysky::MAX_CHANNELS,
    .default_channels = 8,
    .autobind = CMDS_AUTOBIND_NO_FIXED_ID,
    .current_id = &flysky::id,
    .options = flysky::flysky_opts,
};

// Joysway always binds: INIT and BIND start alike.
constexpr CMDS_Module joysway_module = {
    .start = [](u8) { joysway::initialize(); },
    .chip = A7105,
    .max_channels = joysway::NUM_CHANNELS,
    .default_channels = joysway::NUM_CHANNELS,
    .autobind = CMDS_AUTOBIND_YES,
    .current_id = &Model.fixed_id,
};

}  // namespace

uintptr_t FLYSKY_Cmds(enum ProtoCmds cmd) { return CMDS_Answer(cmd, flysky_module); }

uintptr_t JOYSWAY_Cmds(enum ProtoCmds cmd) { return CMDS_Answer(cmd, joysway_module); }
