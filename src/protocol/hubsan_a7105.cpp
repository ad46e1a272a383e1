// Hubsan quadcopters (H107, H301, H501 families) over the A7105: a handshake in which the
// aircraft takes the session id, then four sticks and feature flags every 10 ms on one
// channel, with a receive window for the battery voltage in between.
#include "mixer.h"
#include "protocol/common/a7105_setup.h"
#include "protocol/common/bind.h"
#include "protocol/common/checksum.h"
#include "protocol/common/cmds.h"
#include "protocol/common/id.h"
#include "protocol/common/rx_frames.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/spi/a7105.h"
#include "telemetry.h"

#include <cstring>

namespace {

// Runs an A7105 link in two stages from one timer callback. While state holds a bind step, bind_cb
// alternates sending and listening, and the replies move it forward or back; once state is DATA_1
// to DATA_5, data_cb sends a control packet and uses the rest of each 10 ms cycle to listen if
// telemetry is on. id_data holds the radio id tried during binding and, with the chosen format,
// decides the packet layout. Both stages build into the shared packet buffer, and initialize must
// set ids, counters and state before it starts the timer.
constexpr int PKT_LEN = 16;
constexpr int NUM_CHANNELS = 11;
constexpr u32 ID_H107 = 0x55201041;
constexpr u32 ID_H501 = 0xAA201041;
constexpr u32 TXID = 0xDB042679;
constexpr s16 VTX_DEFAULT = 5885;
// With a steady video option the first packet raises packet_count twice, once for the new
// frequency and once as a start-up packet, so 99 start-up packets go out before the count reads
// 100, about one second at 10 ms each.
constexpr u8 FIRST_PACKETS = 100;
constexpr u8 BIND_ROUNDS_PER_ID = 20;

enum {
    PROTOOPTS_FORMAT = 0,
    PROTOOPTS_VTX_FREQ,
    PROTOOPTS_TELEMETRY,
};
enum { FORMAT_H107 = 0, FORMAT_H301, FORMAT_H501 };
enum { TELEM_ON = 0, TELEM_OFF };

enum : u8 {
    BIND_1 = 0,
    BIND_2,
    BIND_3,
    BIND_4,
    BIND_5,
    BIND_6,
    BIND_7,
    BIND_8,
    DATA_1,
    DATA_2,
    DATA_3,
    DATA_4,
    DATA_5,
};
// Added to a bind step once its packet is written: 0x82 means the BIND_3 packet is on its way out.
// Such values lie above DATA_5, so hubsan_cb keeps passing them to bind_cb, where they reach the
// default case.
constexpr u8 WAIT_WRITE = 0x80;

// H107 flags (byte 9), H107 with the 0xAA id (bytes 9 and 13).
enum : u8 {
    FLAG_VIDEO = 0x01,
    FLAG_LED = 0x04,
    FLAG_FLIP = 0x08,
    FLAG_HEADLESS = 0x08,
    FLAG_SNAPSHOT = 0x01,
    FLAG_FLIP_PLUS = 0x80,
};
enum : u8 {
    FLAG_H301_VIDEO = 0x01,
    FLAG_H301_STAB = 0x02,
    FLAG_H301_LED = 0x10,
    FLAG_H301_RTH = 0x40,
};
enum : u8 {
    FLAG_H501_VIDEO = 0x01,
    FLAG_H501_LED = 0x04,
    FLAG_H501_RTH = 0x20,
    FLAG_H501_HEADLESS1 = 0x40,
    FLAG_H501_GPS_HOLD = 0x80,
    // byte 13
    FLAG_H501_SNAPSHOT = 0x01,
    FLAG_H501_HEADLESS2 = 0x02,
    FLAG_H501_ALT_HOLD = 0x08,
};

const char *const hubsan4_opts[] = {
    "Format", "H107", "H301", "H501", nullptr,
    "vTX MHz", "5645", "5945", "5", nullptr,
    "Telemetry", "On", "Off", nullptr,
    nullptr,
};

constexpr u8 allowed_ch[] = {20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130};
// Fills bytes 6 to 14 of the bind packet. The last four bytes equal TXID, high byte first, and
// land on bytes 11 to 14, where H107 data packets carry TXID too.
constexpr u8 h107_bind_tail[9] = {0x08, 0xE4, 0xEA, 0x9E, 0x50, 0xDB, 0x04, 0x26, 0x79};

u8 packet[PKT_LEN];
u8 rx_packet[PKT_LEN];
u8 channel;
u32 sessionid;
u32 id_data;
u8 state;
u8 packet_count;
u8 bind_count;
s16 vtx_freq;
u8 handshake_counter;
u32 h501_packet;
u8 txState;
u8 rfMode;

int format() { return Model.proto_opts[PROTOOPTS_FORMAT]; }

// A centred channel gives 128. Full positive travel of 10000 would give 256, so the limit to 255
// keeps the cast from wrapping to 0.
u8 scale(unsigned ch) { return (u8)SCALE_Limit(SCALE_Linear(Channels[ch], 128, 128), 0, 255); }
bool on(unsigned ch) { return Channels[ch] > 0; }

void put_be32(u8 *p, u32 v)
{
    p[0] = (u8)(v >> 24);
    p[1] = (u8)(v >> 16);
    p[2] = (u8)(v >> 8);
    p[3] = (u8)v;
}

// Covers bytes 0 to 14, so it must run after the last change to them; a packet with just 0xE8 in
// byte 0 gets 0x18.
void finish_packet() { packet[15] = (u8)(0 - CHECKSUM_Sum8(packet, 15)); }

int hubsan_init()
{
    static constexpr u8 regs[][2] = {
        {A7105_01_MODE_CONTROL, 0x63}, {A7105_03_FIFOI, 0x0F},       {A7105_0D_CLOCK, 0x05},
        {A7105_0E_DATA_RATE, 0x04},    {A7105_15_TX_II, 0x2B},       {A7105_18_RX, 0x62},
        {A7105_19_RX_GAIN_I, 0x80},    {A7105_1C_RX_GAIN_IV, 0x0A},  {A7105_1F_CODE_I, 0x07},
        {A7105_20_CODE_II, 0x17},      {A7105_29_RX_DEM_TEST_I, 0x47},
    };
    A7105_WriteID(ID_H107);
    for (const auto &r : regs)
        A7105_WriteReg(r[0], r[1]);
    A7105_Strobe(A7105_STANDBY);
    if (!A7105_CalibrateFilter() || !A7105_CalibrateVco(0x00, true) || !A7105_CalibrateVco(0xA0, false))
        return 0;
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return 1;
}

void build_bind_packet(u8 step)
{
    if (state < BIND_7)
        handshake_counter = 0;
    memset(packet, 0, PKT_LEN);
    packet[0] = step;
    packet[1] = channel;
    put_be32(&packet[2], sessionid);
    if (id_data == ID_H107 && format() != FORMAT_H501) {
        memcpy(&packet[6], h107_bind_tail, sizeof(h107_bind_tail));
    } else {
        if (state > BIND_2) {
            packet[7] = 0x62;
            packet[8] = 0x16;
        }
        // Numbers the BIND_7 packets from 0 in place of the session id's high byte. The tenth
        // carries 9, which bind_cb takes as the end of binding under ID_H501.
        if (state == BIND_7)
            packet[2] = handshake_counter++;
    }
    finish_packet();
}

void build_data_packet()
{
    memset(packet, 0, PKT_LEN);
    const s16 vtx = Model.proto_opts[PROTOOPTS_VTX_FREQ];
    // vtx_freq starts at 0, so the first packet takes this branch, as does the first after a
    // changed option. It is taken once more when start-up ends, and raising the count past
    // FIRST_PACKETS keeps that from repeating. 5885 is 0x16FD and is split into 0x16 and 0xFD.
    if (vtx != vtx_freq || packet_count == FIRST_PACKETS) {
        packet[0] = 0x40;
        packet[1] = (u8)((u16)vtx >> 8);
        packet[2] = (u8)vtx;
        packet[3] = 0x82;
        vtx_freq = vtx;
        if (packet_count < 0xFF)
            packet_count++;  // a wrap would bring back the start-up packets in flight
        // Restarting the H501 cycle makes this packet number 1, so the clearing done for numbers
        // 10 and 20 cannot wipe the frequency.
        h501_packet = 0;
    } else {
        packet[0] = 0x20;
        packet[2] = scale(2);
    }
    // The complement reverses this stick and the next: 0 is sent as 255 and the centre 128 as 127.
    packet[4] = (u8)~scale(3);
    packet[6] = (u8)~scale(1);
    packet[8] = scale(0);

    if (format() == FORMAT_H107 && id_data == ID_H107) {
        if (packet_count < FIRST_PACKETS) {
            packet[9] = 0x0E;
            packet_count++;
        } else {
            packet[9] = 0x02;
            if (on(4))
                packet[9] |= FLAG_LED;
            if (on(5))
                packet[9] |= FLAG_FLIP;
            if (on(7))
                packet[9] |= FLAG_VIDEO;
        }
        packet[10] = 0x64;
        put_be32(&packet[11], TXID);
    } else if (format() == FORMAT_H301) {
        // The first packets carry no features; counting them lets the features through later.
        if (packet_count < FIRST_PACKETS) {
            packet[9] = 0x02;
            packet_count++;
        } else {
            if (on(4))
                packet[9] |= FLAG_H301_LED;
            if (on(5))
                packet[9] |= FLAG_H301_STAB;
            if (on(7))
                packet[9] |= FLAG_H301_VIDEO;
            if (on(9))
                packet[9] |= FLAG_H301_RTH;
        }
        packet[10] = 0x18;
        packet[12] = 0x5C;
        packet[14] = 0xF6;
    } else {
        // Reached for H501, and for format H107 once id_data has moved to the 0xAA id.
        const bool h501 = format() == FORMAT_H501;
        if (h501) {
            packet[3] = packet[5] = packet[7] = 0;
            packet[9] = 0x02;
            if (on(4))
                packet[9] |= FLAG_H501_LED;
            if (on(7))
                packet[9] |= FLAG_H501_VIDEO;
            if (on(9))
                packet[9] |= FLAG_H501_RTH;
            if (on(10))
                packet[9] |= FLAG_H501_GPS_HOLD;
            if (on(8))
                packet[9] |= FLAG_H501_HEADLESS1;
            if (on(8))
                packet[13] |= FLAG_H501_HEADLESS2;
            if (on(5))
                packet[13] |= FLAG_H501_ALT_HOLD;
            if (on(6))
                packet[13] |= FLAG_H501_SNAPSHOT;
        } else {
            packet[3] = packet[5] = packet[7] = 100;
            packet[9] = 0x06;
            if (on(7))
                packet[9] |= FLAG_VIDEO;
            if (on(8))
                packet[9] |= FLAG_HEADLESS;
            packet[10] = 0x19;
            packet[12] = 0x5C;
            if (on(6))
                packet[13] |= FLAG_SNAPSHOT;
            if (on(5))
                packet[13] |= FLAG_FLIP_PLUS;
            packet[14] = 0x49;
        }
        // Comes after the flags because it overrides them: until the count reaches FIRST_PACKETS
        // the sticks go out centred and the switches have no effect.
        if (packet_count < FIRST_PACKETS) {
            packet[2] = packet[4] = packet[6] = packet[8] = 0x80;
            packet[9] = 0x06;
            packet[13] = 0;
            packet_count++;
        }
        if (h501) {
            // Number 10 of the cycle becomes a bare 0xE8 packet and number 20 a bare 0xE9 one,
            // after which the count restarts. These two carry no sticks or flags.
            h501_packet++;
            if (h501_packet == 10) {
                memset(packet, 0, PKT_LEN);
                packet[0] = 0xE8;
            } else if (h501_packet == 20) {
                memset(packet, 0, PKT_LEN);
                packet[0] = 0xE9;
                h501_packet = 0;
            }
        }
    }
    finish_packet();
}

void bind_done()
{
    state = DATA_1;
    A7105_WriteReg(A7105_1F_CODE_I, 0x0F);
    PROTOCOL_SetBindState(0);
}

// Polls the mode register up to n times for bit 0 (busy / nothing received) to clear.
bool wait_ready(int n)
{
    for (int i = 0; i < n; i++)
        if (!(A7105_ReadReg(A7105_00_MODE) & 0x01))
            return true;
    return false;
}

u16 send_bind_packet()
{
    // The step byte does not simply follow the state: BIND_1, BIND_3, BIND_5 and BIND_7 send 1, 3,
    // 1 and 9.
    const u8 step = state == BIND_7 ? 9 : state == BIND_5 ? 1 : (u8)(state + 1);
    build_bind_packet(step);
    A7105_Strobe(A7105_STANDBY);
    A7105_WriteData(packet, PKT_LEN, channel);
    state |= WAIT_WRITE;
    return 3000;
}

// Uses the session id itself as the radio id, which reaches only an aircraft that took it in an
// earlier handshake.
void enter_data_on_session_id()
{
    state = DATA_1;
    A7105_WriteID(sessionid);
    A7105_WriteReg(A7105_1F_CODE_I, 0x0F);
}

u16 bind_cb()
{
    if (BIND_Over()) {
        // The pilot ended binding: send data on the session id, as after an earlier bind.
        enter_data_on_session_id();
        A7105_SetTxRxMode(TX_EN);
        txState = 0;
        return 500;
    }
    switch (state) {
    case BIND_1:
        bind_count++;
        // The switch comes before the send, so ID_H107 gets 19 first-step packets and after that
        // the ids take turns of 20. Format H501 stays on ID_H107.
        if (bind_count == BIND_ROUNDS_PER_ID && format() != FORMAT_H501) {
            id_data = id_data == ID_H107 ? ID_H501 : ID_H107;
            A7105_WriteID(id_data);
            bind_count = 0;
        }
        return send_bind_packet();
    case BIND_3:
    case BIND_5:
    case BIND_7:
        return send_bind_packet();
    case BIND_2:
    case BIND_4:
    case BIND_6:
        A7105_SetTxRxMode(TX_EN);
        // Bit 0 still set means that no reply came, and a miss in any of these three steps
        // restarts the handshake from BIND_1.
        if (A7105_ReadReg(A7105_00_MODE) & 0x01) {
            state = BIND_1;
            return 4500;
        }
        A7105_ReadData(packet, PKT_LEN);
        state++;
        // The rest of the handshake runs on the radio id found in bytes 2 to 5 of this reply, so
        // it must be set before the BIND_5 packet goes out.
        if (state == BIND_5)
            A7105_WriteID(((u32)packet[2] << 24) | ((u32)packet[3] << 16) | ((u32)packet[4] << 8) | packet[5]);
        return 500;
    case BIND_8:
        A7105_SetTxRxMode(TX_EN);
        if (!(A7105_ReadReg(A7105_00_MODE) & 0x01)) {
            A7105_ReadData(packet, PKT_LEN);
            // Under ID_H107 a reply with 9 in byte 1 ends binding. Otherwise BIND_7 is sent again
            // 15 ms later, without going back to BIND_1.
            if (packet[1] == 9 && id_data == ID_H107) {
                bind_done();
                return 28000;
            }
        }
        state = BIND_7;
        return 15000;
    default:  // a bind packet went out: open the receiver
        // Lets the packet leave before the mode changes, since switching to receive would cut it
        // short. The poll limit bounds the time spent here, and a timeout is ignored.
        wait_ready(20);
        A7105_SetTxRxMode(RX_EN);
        A7105_Strobe(A7105_RX);
        state &= (u8)~WAIT_WRITE;
        // No reply has been read since the send, so packet still holds the bind packet itself and
        // byte 2 is its running number.
        if (id_data == ID_H501 && state == BIND_7 && packet[2] == 9) {
            bind_done();
            return 4500;
        }
        state++;
        return 4500;
    }
}

u16 data_cb()
{
    u16 delay;
    // Slot 0 sends and lasts 3 ms, slots 1 to 7 last 1 ms each: 3 + 7 × 1 = 10 ms per packet.
    if (txState == 0) {
        rfMode = A7105_TX;
        if (state == DATA_1)
            A7105_SetPower(Model.tx_power);
        build_data_packet();
        A7105_Strobe(A7105_STANDBY);
        // With plain H107 every fifth packet goes out 35 channels higher, for example on 55 when
        // channel is 20.
        const bool second_channel = state == DATA_5 && id_data == ID_H107 && format() == FORMAT_H107;
        A7105_WriteData(packet, PKT_LEN, second_channel ? (u8)(channel + 0x23) : channel);
        state = state == DATA_5 ? (u8)DATA_1 : (u8)(state + 1);
        delay = 3000;
    } else {
        if (Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON) {
            // Only the first slot after a send turns the radio round; the later ones just poll it.
            if (rfMode == A7105_TX) {
                wait_ready(10);
                A7105_SetTxRxMode(RX_EN);
                A7105_Strobe(A7105_RX);
                rfMode = A7105_RX;
            }
            if (rfMode == A7105_RX && wait_ready(10)) {
                A7105_ReadData(rx_packet, PKT_LEN);
                RXFRAME_HubsanTelemetry(rx_packet);
                A7105_Strobe(A7105_RX);
            }
        }
        delay = 1000;
    }
    if (++txState == 8) {
        txState = 0;
        A7105_SetTxRxMode(TX_EN);
    }
    return delay;
}

u16 hubsan_cb() { return state >= DATA_1 && state <= DATA_5 ? data_cb() : bind_cb(); }

void initialize(u8 bind)
{
    CLOCK_StopTimer();
    // If the radio fails to start, the timer stays stopped and no callback runs.
    if (!A7105_Start(hubsan_init))
        return;
    sessionid = ID_FromFixedId(ID_SEED_A, Model.fixed_id, 4);
    // The same session id gives the same channel each time, which a start without binding depends
    // on. A remainder of 5 picks channel 70.
    channel = allowed_ch[sessionid % sizeof(allowed_ch)];
    id_data = ID_H107;
    if (!bind && format() != FORMAT_H107) {
        enter_data_on_session_id();
        PROTOCOL_SetBindState(0);
    } else {
        BIND_Start(PROTO_BIND_FOREVER);
        state = BIND_1;
    }
    vtx_freq = 0;
    packet_count = 0;
    bind_count = 0;
    handshake_counter = 0;
    h501_packet = 0;
    txState = 0;
    rfMode = A7105_TX;
    // A frequency of 0 would equal the cleared vtx_freq, and the first packet would not be seen as
    // a change.
    if (Model.proto_opts[PROTOOPTS_VTX_FREQ] == 0)
        Model.proto_opts[PROTOOPTS_VTX_FREQ] = VTX_DEFAULT;
    CLOCK_StartTimer(10000, hubsan_cb);
}

// A cleared option (as after choosing the protocol) means the usual video channel.
void repair_vtx(const char *const *)
{
    if (Model.proto_opts[PROTOOPTS_VTX_FREQ] == 0)
        Model.proto_opts[PROTOOPTS_VTX_FREQ] = VTX_DEFAULT;
}

int telemetry_state() { return Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF; }

constexpr CMDS_Module hubsan = {
    .start = initialize,
    .chip = A7105,
    .max_channels = NUM_CHANNELS,
    .default_channels = NUM_CHANNELS,
    .options = hubsan4_opts,
    .repair = repair_vtx,
    .telemetry_state = telemetry_state,
    .telemetry_type = TELEM_DEVO,
};

}  // namespace

uintptr_t HUBSAN_Cmds(enum ProtoCmds cmd)
{
    // Only the H107 binds by itself.
    if (cmd == PROTOCMD_CHECK_AUTOBIND)
        return format() == FORMAT_H107;
    return CMDS_Answer(cmd, hubsan);
}
