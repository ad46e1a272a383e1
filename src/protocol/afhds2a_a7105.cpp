// AFHDS-2A receivers over the A7105: fourteen channels in 38-byte packets on sixteen hopping
// channels, a receive window after each packet for telemetry and settings requests, and a
// bind handshake in which the receiver tells its id, kept in the model's options.
#include "mixer.h"
#include "protocol/common/a7105_setup.h"
#include "protocol/common/bind.h"
#include "protocol/common/cmds.h"
#include "protocol/common/hop.h"
#include "protocol/common/id.h"
#include "protocol/common/rx_frames.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/spi/a7105.h"
#include "telemetry.h"

#include <cstring>

namespace {

// Runs the radio link as a state machine on a timer. initialize sets up the chip, derives the ids
// and starts afhds2a_cb, which does half a cycle per call and returns the wait in microseconds
// until the next. A plain state sends a packet, the same state with WAIT_WRITE opens the receiver,
// and what arrived is read just after the following send. Binding circles through three states
// until the receiver's final answer, confirms its id in BIND4 and moves on to DATA, where each
// packet's type is chosen one packet ahead.
constexpr int PKT_LEN = 38;
constexpr int PKT_CHANNELS = 14;
constexpr int MAX_CHANNELS = 12;
constexpr u32 BIND_ID = 0x5475C52A;
constexpr u8 BIND_CH_ODD = 13;
constexpr u8 BIND_CH_EVEN = 140;
constexpr u8 RX_PACKET_WAITING = 0x1B;

enum {
    PROTOOPTS_OUTPUTS = 0,
    PROTOOPTS_SERVO_HZ,
    PROTOOPTS_RXID,
    PROTOOPTS_RXID2,
};
enum { PWM_IBUS = 0, PPM_IBUS, PWM_SBUS, PPM_SBUS };
enum : u8 { PACKET_STICKS = 0, PACKET_SETTINGS, PACKET_FAILSAFE };
enum : u8 { BIND1 = 0, BIND2, BIND3, BIND4, DATA = 4 };
// Flag added to a state between its send and the opening of the receiver. build_packet relies on
// it being clear: with it, a bind state would compare above BIND4 and be built as data.
constexpr u8 WAIT_WRITE = 0x80;

constexpr s16 SERVO_HZ_MIN = 50;
constexpr s16 SERVO_HZ_MAX = 400;

const char *const afhds2a_opts[] = {
    "Outputs", "PWM/IBUS", "PPM/IBUS", "PWM/SBUS", "PPM/SBUS", nullptr,
    "Servo Hz", "50", "400", "5", nullptr,
    "RX ID", "-32768", "32767", nullptr,
    "RX ID2", "-32768", "32767", nullptr,
    nullptr,
};

// Registers 0x00..0x31; 0xFF entries are not written.
constexpr u8 AFHDS2A_regs[] = {
    0xFF, 0x62, 0x00, 0x25, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x3C, 0x05, 0x00, 0x50,
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x4F, 0x62, 0x80, 0xFF, 0xFF, 0x2A, 0x32, 0xC3, 0x1F,
    0x1E, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,
    0x01, 0x0F,
};
static_assert(sizeof(AFHDS2A_regs) == 50, "registers 0x00..0x31");

u8 packet[PKT_LEN];
u8 rx_packet[RXFRAME_AFHDS2A_LEN];
u8 txid[4];
u8 rxid[4];
u8 hopping_frequency[16];
u8 packet_type;
s32 packet_count;
u8 bind_reply;
u8 state;
u8 channel;

unsigned model_channels() { return Model.num_channels > MAX_CHANNELS ? MAX_CHANNELS : Model.num_channels; }

void put_le16(u8 *p, u16 v)
{
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
}

int afhds2a_init()
{
    A7105_WriteID(BIND_ID);
    A7105_WriteRegTable(AFHDS2A_regs, sizeof(AFHDS2A_regs));
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    // On a failed calibration initialize gives up before it starts the timer, so nothing is sent.
    if (!A7105_CalibrateFilter())
        return 0;
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_26_VCO_SBCAL_II, 0x3B);
    if (!A7105_CalibrateVco(0x00, true) || !A7105_CalibrateVco(0xA0, true))
        return 0;
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x0A);
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    return 1;
}

// Seeding from the serial number gives the same ids on each start. The number and order of the
// random steps are part of the result: changing them changes txid and the hop channels, and
// receivers bound earlier were told the old ones.
void build_ids()
{
    u8 serial[12];
    MCU_SerialNumber(serial, sizeof(serial));
    tfp_printf("Manufacturer id: ");
    for (u8 b : serial)
        tfp_printf("%02X", b);
    tfp_printf("\r\n");
    u32 seed = ID_SEED_B;
    for (u8 b : serial)
        rand32_r(&seed, b);
    if (Model.fixed_id)
        ID_Feed(&seed, Model.fixed_id);
    ID_Steps(&seed, 4);
    for (u8 i = 0; i < 4; i++) {
        txid[i] = (u8)seed;
        rand32_r(&seed, i);
    }
    ID_Steps(&seed, 4);
    HOP_Afhds2aChannels(hopping_frequency, seed);
}

void rxid_from_options()
{
    const u16 a = (u16)Model.proto_opts[PROTOOPTS_RXID];
    const u16 b = (u16)Model.proto_opts[PROTOOPTS_RXID2];
    rxid[0] = (u8)(a >> 8);
    rxid[1] = (u8)a;
    rxid[2] = (u8)(b >> 8);
    rxid[3] = (u8)b;
}

// Goes through u16 so that the bits survive the signed option: bytes 0x9A and 0xBC become 0x9ABC,
// stored as -25924, and rxid_from_options gets the same two bytes back.
void rxid_to_options()
{
    Model.proto_opts[PROTOOPTS_RXID] = (s16)(u16)((rxid[0] << 8) | rxid[1]);
    Model.proto_opts[PROTOOPTS_RXID2] = (s16)(u16)((rxid[2] << 8) | rxid[3]);
}

void build_sticks()
{
    const unsigned n = model_channels();
    // Fourteen slots of two bytes fill packet bytes 9 to 36. The model drives at most twelve of
    // them; the rest stay at 1500, the middle of the range.
    for (int i = 0; i < PKT_CHANNELS; i++) {
        s32 v = 1500;
        if ((unsigned)i < n)
            v = SCALE_Limit(SCALE_Linear(Channels[i], 497, 1497), 875, 2125);
        put_le16(&packet[9 + 2 * i], (u16)v);
    }
}

void build_failsafe()
{
    const unsigned n = model_channels();
    for (int i = 0; i < PKT_CHANNELS; i++) {
        // 0xFFFF marks a channel without a failsafe. Otherwise a stored value of -100 gives 1000
        // and 100 gives 2000.
        u16 v = 0xFFFF;
        if ((unsigned)i < n && (Model.limits[i].flags & CH_FAILSAFE_EN))
            v = (u16)(Model.limits[i].failsafe * 5 + 1500);
        put_le16(&packet[9 + 2 * i], v);
    }
}

void build_settings()
{
    const s16 outputs = Model.proto_opts[PROTOOPTS_OUTPUTS];
    packet[9] = 0xFD;
    packet[10] = 0xFF;
    // A model that never showed its options holds 0 here: the receiver gets the default.
    s16 hz = Model.proto_opts[PROTOOPTS_SERVO_HZ];
    if (hz < SERVO_HZ_MIN || hz > SERVO_HZ_MAX)
        hz = SERVO_HZ_MIN;
    put_le16(&packet[11], (u16)hz);
    // The output mode is split over two bytes: PPM or PWM here, SBUS or IBUS in byte 21. PPM/SBUS
    // gives 0x01 and 0xDD; an unknown value ends up as PWM and IBUS.
    packet[13] = (outputs == PPM_IBUS || outputs == PPM_SBUS) ? 0x01 : 0x00;
    packet[14] = 0x00;
    packet[15] = packet[16] = packet[17] = 0xFF;
    packet[18] = 0x05;
    packet[19] = 0xDC;
    packet[20] = 0x05;
    packet[21] = (outputs == PWM_SBUS || outputs == PPM_SBUS) ? 0xDD : 0xDE;
    memset(&packet[22], 0xFF, 15);
}

void build_packet(u8 type)
{
    static constexpr u8 type_byte[] = {0x58, 0xAA, 0x56};
    const bool binding = state <= BIND4;
    packet[0] = binding ? (state == BIND1 ? 0xBB : 0xBC) : type_byte[type % 3];
    memcpy(&packet[1], txid, 4);
    if (binding && state != BIND4)
        memset(&packet[5], 0xFF, 4);
    else
        memcpy(&packet[5], rxid, 4);
    if (binding) {
        // Gives 1, 0, 1 and 2 for BIND1 to BIND4. BIND1 and BIND3 share the 1 but differ in the
        // first byte and in the tail from byte 27.
        packet[9] = state == BIND1 ? 0x01 : (u8)(state - 1);
        packet[10] = 0x00;
        if (state == BIND4)
            memset(&packet[11], 0xFF, 16);
        else
            memcpy(&packet[11], hopping_frequency, 16);
        if (state == BIND1) {
            memset(&packet[27], 0xFF, 10);
        } else {
            packet[27] = 0x01;
            packet[28] = 0x80;
            memset(&packet[29], 0xFF, 8);
        }
    } else if (type == PACKET_SETTINGS) {
        build_settings();
    } else if (type == PACKET_FAILSAFE) {
        build_failsafe();
    } else {
        build_sticks();
    }
    packet[37] = 0x00;
}

void send_bind_packet()
{
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    build_packet(PACKET_STICKS);
    // The three repeating states each get both channels in turn: BIND1 goes out on 140 at count 0
    // and on 13 at count 3.
    A7105_WriteData(packet, PKT_LEN, (packet_count & 1) ? BIND_CH_ODD : BIND_CH_EVEN);
}

void open_receiver()
{
    A7105_SetTxRxMode(RX_EN);
    A7105_Strobe(A7105_RX);
}

void check_bind_answer()
{
    if (A7105_ReadReg(A7105_00_MODE) != RX_PACKET_WAITING)
        return;
    A7105_ReadData(rx_packet, RXFRAME_AFHDS2A_LEN);
    u8 id[4];
    const RxBindAnswer answer = RXFRAME_Afhds2aBindAnswer(rx_packet, id);
    if (answer == RXBIND_NONE)
        return;
    memcpy(rxid, id, 4);
    rxid_to_options();  // the model keeps the id, so the next start needs no bind
    // Another kind of answer still stores the id, but binding goes round again until the final
    // one.
    if (answer == RXBIND_ID_DONE)
        state = BIND4;
}

void check_downlink()
{
    if (A7105_ReadReg(A7105_00_MODE) & 0x60)
        return;  // nothing received, or a CRC error
    // One byte is read first, so a frame of another kind costs no full read.
    A7105_ReadData(rx_packet, 1);
    if (rx_packet[0] != 0xAA)
        return;
    A7105_ReadData(rx_packet, RXFRAME_AFHDS2A_LEN);
    if (rx_packet[9] == 0xFC)
        packet_type = PACKET_SETTINGS;  // the receiver asks for its settings
    else
        RXFRAME_Afhds2aTelemetry(rx_packet);
}

u16 afhds2a_cb()
{
    // The flag is masked off so that binding can end in either half of a cycle. DATA is then set
    // without it, and this same call sends the first data packet.
    if ((state & (u8)~WAIT_WRITE) < DATA && BIND_Over()) {
        // The pilot ended binding: fly with the receiver id the model knows.
        state = DATA;
        rxid_from_options();
        packet_count = 0;
        channel = 0;
    }
    switch (state) {
    case BIND1:
    case BIND2:
    case BIND3:
        send_bind_packet();
        check_bind_answer();
        packet_count++;
        // The answer may just have moved the state to BIND4; the flag goes onto whichever state
        // results, so a receive window still follows this packet.
        state |= WAIT_WRITE;
        return 1700;
    case BIND1 | WAIT_WRITE:
    case BIND2 | WAIT_WRITE:
    case BIND3 | WAIT_WRITE:
        open_receiver();
        state &= (u8)~WAIT_WRITE;
        state = state == BIND3 ? (u8)BIND1 : (u8)(state + 1);
        return 2150;
    case BIND4:
        send_bind_packet();
        packet_count++;
        bind_reply++;
        // The fourth reply ends binding. DATA also gets the flag below, so one more receive window
        // passes before the first data packet, which uses hop index 1.
        if (bind_reply > 3) {
            packet_count = 0;
            channel = 1;
            state = DATA;
            PROTOCOL_SetBindState(0);
        }
        state |= WAIT_WRITE;
        return 1700;
    case BIND4 | WAIT_WRITE:
        open_receiver();
        state &= (u8)~WAIT_WRITE;
        return 2150;
    case DATA:
        A7105_Strobe(A7105_STANDBY);
        A7105_SetTxRxMode(TX_EN);
        build_packet(packet_type);
        A7105_WriteData(packet, PKT_LEN, hopping_frequency[channel & 0x0F]);
        channel = (u8)((channel + 1) & 0x0F);
        // Chooses the type of the next packet, since this one has gone. A cycle takes 1700 + 2150
        // = 3850 us, so settings go out about every 5 s and failsafe about every 6 s. Count 0
        // matches both and takes settings; the first failsafe is chosen at count 1569.
        if (packet_count % 1313 == 0)
            packet_type = PACKET_SETTINGS;
        else if (packet_count % 1569 == 0)
            packet_type = PACKET_FAILSAFE;
        else
            packet_type = PACKET_STICKS;
        // Must come after the choice above: a settings request from the receiver overrides
        // packet_type and would otherwise be overwritten.
        check_downlink();
        packet_count++;
        state |= WAIT_WRITE;
        return 1700;
    case DATA | WAIT_WRITE:
        state &= (u8)~WAIT_WRITE;
        open_receiver();
        return 2150;
    default:
        return 3850;
    }
}

void initialize(u8 bind)
{
    CLOCK_StopTimer();
    if (!A7105_Start(afhds2a_init))
        return;
    build_ids();
    packet_type = PACKET_STICKS;
    packet_count = 0;
    bind_reply = 0;
    if (bind) {
        state = BIND1;
        BIND_Start(PROTO_BIND_FOREVER);
    } else {
        state = DATA;
        rxid_from_options();
    }
    channel = 0;
    // Started last, once the chip, ids and state are ready for the callback; the first call comes
    // after 50 ms.
    CLOCK_StartTimer(50000, afhds2a_cb);
}

// A servo rate outside its range (as after choosing the protocol) reads as the lowest.
void repair_servo_hz(const char *const *)
{
    // Corrects the stored option itself, whereas build_settings only replaces the value it sends.
    if (Model.proto_opts[PROTOOPTS_SERVO_HZ] < SERVO_HZ_MIN || Model.proto_opts[PROTOOPTS_SERVO_HZ] > SERVO_HZ_MAX)
        Model.proto_opts[PROTOOPTS_SERVO_HZ] = SERVO_HZ_MIN;
}

constexpr CMDS_Module afhds2a = {
    .start = initialize,
    .chip = A7105,
    .max_channels = MAX_CHANNELS,
    .default_channels = 8,
    .autobind = CMDS_AUTOBIND_NO,
    .current_id = &Model.fixed_id,
    .options = afhds2a_opts,
    .repair = repair_servo_hz,
    .telemetry_state = CMDS_TelemetryAlwaysOn,
    .telemetry_type = TELEM_FRSKY,
};

}  // namespace

uintptr_t AFHDS2A_Cmds(enum ProtoCmds cmd) { return CMDS_Answer(cmd, afhds2a); }
