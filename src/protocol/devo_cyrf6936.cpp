// DEVO receivers over the CYRF6936: twelve channels in groups of four, three hopping channels,
// a failsafe beacon every tenth packet, binding by broadcast and telemetry between packets.
#include "mixer.h"
#include "protocol/common/cmds.h"
#include "protocol/interface.h"
#include "protocol/common/scale.h"
#include "protocol/spi/cyrf6936.h"
#include "telemetry.h"

namespace {

constexpr int PKT_LEN = 16;
constexpr int MAX_CHANNELS = 12;
constexpr u16 BIND_MSEC = 12000;
// An even count brings bind_counter to exactly 0 in DEVO_BIND_SENDCH: 4 runs 3, 2, 1, 0. An odd
// one would leave it at -1, and devo_telemetry_cb opens its receive window at 0 alone.
constexpr int BIND_PACKETS = 4;
constexpr u32 FIXED_ID_LIMIT = 1000000;

// The order matters, since build_packet steps through the bound states by adding 1. DEVO_BOUND_10
// sends the beacon and returns to DEVO_BOUND_1, so nine data packets lie between two beacons.
enum PktState : u8 {
    DEVO_BIND = 0,
    DEVO_BIND_SENDCH,
    DEVO_BOUND,
    DEVO_BOUND_1,
    DEVO_BOUND_2,
    DEVO_BOUND_3,
    DEVO_BOUND_4,
    DEVO_BOUND_5,
    DEVO_BOUND_6,
    DEVO_BOUND_7,
    DEVO_BOUND_8,
    DEVO_BOUND_9,
    DEVO_BOUND_10,
};

enum { TELEM_ON = 0, TELEM_OFF = 1 };

const char *const devo_opts[] = {"Telemetry", "On", "Off", nullptr, nullptr};

constexpr u8 sopcodes[10][8] = {
    {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91},
    {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
    {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A},
    {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
    {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44},
    {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
    {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C},
    {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
    {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49},
    {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
};

constexpr u8 voltpkt[5] = {TELEM_DEVO_VOLT1, TELEM_DEVO_VOLT2, TELEM_DEVO_VOLT3, TELEM_DEVO_RPM1,
                           TELEM_DEVO_RPM2};

u8 packet[PKT_LEN];
u8 cyrfmfg_id[6];
// The three hopping channels and copies of the first two, so the two channels after any
// current one read without wrapping.
u8 radio_ch[5];
u8 *radio_ch_ptr = radio_ch;
u32 fixed_id;
u8 use_fixed_id;
s16 bind_counter;
PktState state;
// Step of the callback: 0 builds and sends, 1 checks the transmission, 2 (telemetry callback only)
// reads the receiver.
u8 txState;
u8 pkt_num;
u8 num_channels;
u8 ch_idx;
u8 failsafe_pkt;

// The model may ask for more channels than the link carries.
unsigned model_channels() { return Model.num_channels > MAX_CHANNELS ? MAX_CHANNELS : Model.num_channels; }

void cyrf_init()
{
    static constexpr u8 regs[][2] = {
        {CYRF_1D_MODE_OVERRIDE, 0x38}, {CYRF_03_TX_CFG, 0x0F},       {CYRF_06_RX_CFG, 0x4A},
        {CYRF_0B_PWR_CTRL, 0x00},      {CYRF_10_FRAMING_CFG, 0xA4},  {CYRF_11_DATA32_THOLD, 0x05},
        {CYRF_12_DATA64_THOLD, 0x0E},  {CYRF_1B_TX_OFFSET_LSB, 0x55}, {CYRF_1C_TX_OFFSET_MSB, 0x05},
        {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTO_CAL_OFFSET, 0x14}, {CYRF_39_ANALOG_CTRL, 0x01},
        {CYRF_1E_RX_OVERRIDE, 0x10},   {CYRF_1F_TX_OVERRIDE, 0x00},  {CYRF_01_TX_LENGTH, 0x10},
        {CYRF_27_CLK_OVERRIDE, 0x02},  {CYRF_28_CLK_EN, 0x02},
    };
    for (const auto &r : regs)
        CYRF_WriteRegister(r[0], r[1]);
}

void cyrf_set_bound_sop_code()
{
    const u8 *m = cyrfmfg_id;
    CYRF_SetTxRxMode(TX_EN);
    u8 seed = (u8)(m[0] + (m[1] >> 6) + m[2]);
    // Zero is the seed used while binding, so a sum that wraps to 0 becomes 1. The product then
    // repeats the byte: 0x18 gives 0x1818.
    if (seed == 0)
        seed = 1;
    CYRF_ConfigCRCSeed((u16)(seed * 0x0101));
    // The cast wraps the sum at 256 before the remainder: bytes 100, 50 and 20 make 470, wrap to
    // 214 and pick row 4, where 470 itself would pick row 0.
    CYRF_ConfigSOPCode(sopcodes[(u8)(4 * m[0] + m[1] + m[2]) % 10]);
    CYRF_SetPower(Model.tx_power);
}

void set_radio_channels()
{
    CYRF_FindBestChannels(radio_ch, 3, 4, 4, 80);
    radio_ch[3] = radio_ch[0];
    radio_ch[4] = radio_ch[1];
}

// XOR is its own inverse, so the same function scrambles outgoing packets and opens incoming ones.
// Byte 0 stays readable, and bytes 13 to 15 meet id bytes 0 to 2.
void scramble_pkt()
{
    for (int i = 1; i < PKT_LEN; i++)
        packet[i] ^= cyrfmfg_id[(i - 1) % 4];
}

// The low bits of byte 10 count the packets left on this channel, 3 down to 0, so build_packet may
// advance pkt_num only after this has run. With a fixed id, a running bind_counter and pkt_num 1,
// byte 10 is 0xC2.
void add_pkt_suffix()
{
    u8 flags = 0;
    if (use_fixed_id)
        flags = bind_counter > 0 ? 0xC0 : 0x80;
    packet[10] = (u8)(flags | (3 - pkt_num));
    // These are the channels the next two hops will use; the copies at the end of radio_ch keep
    // both reads valid from index 2.
    packet[11] = radio_ch_ptr[1];
    packet[12] = radio_ch_ptr[2];
    packet[13] = fixed_id & 0xFF;
    packet[14] = (fixed_id >> 8) & 0xFF;
    packet[15] = (fixed_id >> 16) & 0xFF;
}

void build_bind_packet()
{
    packet[0] = (u8)((num_channels << 4) | 0x0A);
    packet[1] = bind_counter & 0xFF;
    packet[2] = (bind_counter >> 8) & 0xFF;
    packet[3] = radio_ch_ptr[0];
    packet[4] = radio_ch_ptr[1];
    packet[5] = radio_ch_ptr[2];
    packet[6] = cyrfmfg_id[0];
    packet[7] = cyrfmfg_id[1];
    packet[8] = cyrfmfg_id[2];
    packet[9] = cyrfmfg_id[3];
    add_pkt_suffix();
    // The bind packet skips scramble_pkt, so its id bytes are masked here with the same bytes that
    // function would use. This has to follow add_pkt_suffix, which writes them plain.
    packet[13] ^= cyrfmfg_id[0];
    packet[14] ^= cyrfmfg_id[1];
    packet[15] ^= cyrfmfg_id[2];
}

void build_data_packet()
{
    packet[0] = (u8)((num_channels << 4) | (0x0B + ch_idx));
    u8 sign = 0x0B;
    for (int i = 0; i < 4; i++) {
        const unsigned ch = 4u * ch_idx + (unsigned)i;
        s32 value = ch < OUTPUT_CHANNEL_COUNT ? SCALE_Linear(Channels[ch], 1600, 0) : 0;
        // Values travel as a magnitude plus a sign bit: -300 on the second channel of the group is
        // stored as 0x2C, 0x01 and sets 0x40 in byte 9.
        if (value < 0) {
            value = -value;
            sign |= (u8)(1 << (7 - i));
        }
        packet[2 * i + 1] = value & 0xFF;
        packet[2 * i + 2] = (value >> 8) & 0xFF;
    }
    packet[9] = sign;
    add_pkt_suffix();
    ch_idx++;
    if (4u * ch_idx >= num_channels)
        ch_idx = 0;
}

void build_beacon_pkt(int upper)
{
    packet[0] = (u8)((num_channels << 4) | (upper ? 0x08 : 0x07));
    const unsigned max = upper ? 4 : 8;
    const unsigned offset = upper ? 8 : 0;
    u8 enable = 0;
    for (unsigned i = 0; i < max; i++) {
        const unsigned k = offset + i;
        // Tested against the model's own count, not the rounded num_channels, so padding channels
        // are not enabled. In the upper beacon, zero-based channel 9 sets 0x40 and fills byte 2.
        if (k < model_channels() && (Model.limits[k].flags & CH_FAILSAFE_EN)) {
            enable |= (u8)(0x80 >> i);
            packet[i + 1] = (u8)Model.limits[k].failsafe;
        } else {
            packet[i + 1] = 0;
        }
    }
    packet[9] = enable;
    add_pkt_suffix();
}

void build_packet()
{
    switch (state) {
    case DEVO_BIND:
        // Counted down before building, so the packet carries the number of binding packets still
        // to come: 3 in the first bind packet, 1 in the second.
        bind_counter--;
        build_bind_packet();
        state = DEVO_BIND_SENDCH;
        break;
    case DEVO_BIND_SENDCH:
        bind_counter--;
        build_data_packet();
        scramble_pkt();
        if (bind_counter > 0) {
            state = DEVO_BIND;
        } else {
            state = DEVO_BOUND;
            PROTOCOL_SetBindState(0);
        }
        break;
    case DEVO_BOUND_10:
        build_beacon_pkt(num_channels > 8 ? failsafe_pkt : 0);
        failsafe_pkt = failsafe_pkt ? 0 : 1;
        scramble_pkt();
        state = DEVO_BOUND_1;
        break;
    default:  // DEVO_BOUND .. DEVO_BOUND_9
        build_data_packet();
        scramble_pkt();
        state = (PktState)(state + 1);
        // Non-zero here after bind(): the packet above was built before the decrement, so four
        // data packets carry the 0xC0 flag, and the last one ends the bind indication.
        if (bind_counter > 0) {
            bind_counter--;
            if (bind_counter == 0)
                PROTOCOL_SetBindState(0);
        }
        break;
    }
    pkt_num = (pkt_num + 1) % 4;
}

// Plain decimal accumulation of n characters, as the receiver sends them (unchecked digits).
s64 text_to_int(const u8 *p, int n)
{
    // s64 because the digits are unchecked: a byte of 255 counts as 207, so three of them make
    // 22977, and the caller's factor of 3600000 takes that beyond 32 bits.
    s64 value = 0;
    for (int i = 0; i < n; i++)
        value = value * 10 + (p[i] - '0');
    return value;
}

// A decimal text of up to 7 characters as thousandths; a text without "." is a whole number.
s64 float_to_int(const u8 *p, int max)
{
    s64 value = 0;
    int decimals = -1;
    for (int i = 0; i < 7 && i < max; i++) {
        const u8 c = p[i];
        if (c == 0)
            break;
        if (c == '.' && decimals < 0) {
            // "12.5" becomes 12, then 12000 at the point, then 12500. Leaving after three decimals
            // keeps the index inside weight.
            value *= 1000;
            decimals = 0;
            continue;
        }
        if (decimals < 0) {
            value = value * 10 + (c - '0');
        } else {
            static constexpr int weight[3] = {100, 10, 1};
            value += (s64)(c - '0') * weight[decimals];
            if (++decimals == 3)
                break;
        }
    }
    return value;
}

void set_value(int id, s32 v, bool mark)
{
    Telemetry.value[id] = v;
    if (mark)
        TELEMETRY_SetUpdated(id);
}

void parse_telemetry_packet()
{
    scramble_pkt();
    if ((packet[0] & 0xF0) != 0x30)
        return;
    const u32 id = (u32)packet[13] | ((u32)packet[14] << 8) | ((u32)packet[15] << 16);
    if (id != (fixed_id & 0xFFFFFF))
        return;
    switch (packet[0]) {
    case '0':
        set_value(TELEM_DEVO_VOLT1, packet[1], false);
        set_value(TELEM_DEVO_VOLT2, packet[3], false);
        set_value(TELEM_DEVO_VOLT3, packet[5], false);
        set_value(TELEM_DEVO_RPM1, packet[7] * 120, false);
        set_value(TELEM_DEVO_RPM2, packet[9] * 120, false);
        for (int i = 0; i < 5; i++)
            if (packet[1 + 2 * i])
                TELEMETRY_SetUpdated(voltpkt[i]);
        break;
    case '1':
        for (int i = 0; i < 4; i++)
            set_value(TELEM_DEVO_TEMP1 + i, packet[1 + i], packet[1 + i] != 0xFF);
        break;
    case '2': {
        // Thousandths of an arc second: 3600000 per degree, 60000 per minute, 6 per ten-thousandth
        // of a minute. Byte 6, between minutes and fraction, is skipped. "01223.4500E" gives
        // 43200000 + 1380000 + 27000 = 44607000.
        const s64 v = text_to_int(packet + 1, 3) * 3600000 + text_to_int(packet + 4, 2) * 60000 +
                      text_to_int(packet + 7, 4) * 6;
        Telemetry.gps.longitude = (s32)(packet[11] == 'W' ? -v : v);
        if (packet[1])
            TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        break;
    }
    case '3': {
        const s64 v = text_to_int(packet + 1, 2) * 3600000 + text_to_int(packet + 3, 2) * 60000 +
                      text_to_int(packet + 6, 4) * 6;
        Telemetry.gps.latitude = (s32)(packet[10] == 'S' ? -v : v);
        if (packet[1])
            TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        break;
    }
    case '4':
        Telemetry.gps.altitude = (s32)float_to_int(packet + 1, PKT_LEN - 1);
        if (packet[1])
            TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        break;
    case '5':
        Telemetry.gps.velocity = (u32)float_to_int(packet + 7, PKT_LEN - 7);
        if (packet[7])
            TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        break;
    case '6': {
        const u32 hh = (u32)text_to_int(packet + 1, 2), mm = (u32)text_to_int(packet + 3, 2);
        const u32 ss = (u32)text_to_int(packet + 5, 2), dd = (u32)text_to_int(packet + 7, 2);
        const u32 mo = (u32)text_to_int(packet + 9, 2), yy = (u32)text_to_int(packet + 11, 2);
        // Year, month, day, hour, minute and second are packed from the top bits down; the masks
        // keep a bad digit from spilling into the neighbouring field.
        Telemetry.gps.time = ((yy & 0x3F) << 26) | ((mo & 0x0F) << 22) | ((dd & 0x1F) << 17) |
                             ((hh & 0x1F) << 12) | ((mm & 0x3F) << 6) | (ss & 0x3F);
        if (packet[1])
            TELEMETRY_SetUpdated(TELEM_GPS_TIME);
        break;
    }
    default:
        break;
    }
}

// The desktop's radio never receives: a random packet stands in so the telemetry screens
// have something to show. The buffer still holds the last sent packet, whose id passes.
void emulate_telemetry()
{
    packet[0] = (u8)('0' + rand32() % 7);
    for (int i = 1; i <= 12; i++)
        packet[i] = rand32() & 0xFF;
    parse_telemetry_packet();
    for (int i = 0; i < 3; i++)
        Telemetry.updated[i] = 0xFF;
}

void hop()
{
    CYRF_SetPower(Model.tx_power);
    radio_ch_ptr = radio_ch_ptr == &radio_ch[2] ? radio_ch : radio_ch_ptr + 1;
    CYRF_ConfigRFChannel(*radio_ch_ptr);
}

// Joining the cycle at DEVO_BOUND_3 puts seven data packets before the first beacon. Both
// callbacks call this in the step after sending, so the last binding packet still goes out under
// the binding codes.
void enter_bound_state()
{
    state = DEVO_BOUND_3;
    cyrf_set_bound_sop_code();
}

// Polls the transmit status up to n times for "complete"; returns the last status read.
u8 wait_tx_done(int n, bool *done)
{
    u8 status = 0;
    *done = false;
    for (int i = 0; i < n; i++) {
        status = CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
        if (status & 0x02) {
            *done = true;
            break;
        }
    }
    return status;
}

// Returns true when a packet arrived (whether or not it was usable).
bool receive_packet()
{
    u8 status = CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    // Complete without an error may be half an update, so a second read is ORed in to catch an
    // error bit that follows.
    if ((status & 0x03) == 0x02)
        status |= CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((status & 0x07) != 0x02)
        return false;
    CYRF_WriteRegister(CYRF_07_RX_IRQ_STATUS, 0x80);
    const u8 len = CYRF_ReadRegister(CYRF_09_RX_COUNT);
    // A short packet would leave our own last transmission in the tail, whose id matches.
    if (CYRF_ReadDataPacketLen(packet, len) == PKT_LEN)
        parse_telemetry_packet();
    return true;
}

// Each path adds up to 2400 us per packet: 900 + 1500 without a receive window, 900 + 1300 + 200
// with one. Change one delay and another has to absorb it.
u16 devo_telemetry_cb()
{
    if (txState == 0) {
        build_packet();
        CYRF_WriteDataPacket(packet);
        txState = 1;
        return 900;
    }
    if (txState == 1) {
        bool done;
        const u8 status = wait_tx_done(20, &done);
        // An error without completion, or a start bit still set, is taken as a stuck transmitter.
        // The reset discards the chip's setup, so registers, bound codes and the current channel
        // are written again.
        if ((status & 0x22) == 0x20 || (CYRF_ReadRegister(CYRF_02_TX_CTRL) & 0x80)) {
            CYRF_Reset();
            cyrf_init();
            cyrf_set_bound_sop_code();
            CYRF_ConfigRFChannel(*radio_ch_ptr);
        } else {
            if (state == DEVO_BOUND)
                enter_bound_state();
            // Listens while the channel stays the same, after three packets out of four. The early
            // return skips the hop below, which is not due while pkt_num is non-zero.
            if (pkt_num != 0 && bind_counter == 0) {
                CYRF_SetTxRxMode(RX_EN);
                CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
                txState = 2;
                return 1300;
            }
        }
        if (pkt_num == 0)
            hop();
        txState = 0;
        return 1500;
    }
    const bool received = receive_packet();
    CYRF_SetTxRxMode(TX_EN);
    if (!received)
        emulate_telemetry();
    txState = 0;
    return 200;
}

// Two steps of 1200 us keep the same 2400 us packet period as devo_telemetry_cb.
u16 devo_cb()
{
    if (txState == 0) {
        txState = 1;
        build_packet();
        CYRF_WriteDataPacket(packet);
        return 1200;
    }
    txState = 0;
    bool done;
    wait_tx_done(21, &done);
    if (!done)
        return 1200;
    if (state == DEVO_BOUND)
        enter_bound_state();
    if (pkt_num == 0)
        hop();
    return 1200;
}

void initialize()
{
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    CYRF_GetMfgData(cyrfmfg_id);
    CYRF_SetTxRxMode(TX_EN);
    CYRF_ConfigCRCSeed(0x0000);
    CYRF_ConfigSOPCode(sopcodes[0]);
    set_radio_channels();
    use_fixed_id = 0;
    failsafe_pkt = 0;
    radio_ch_ptr = radio_ch;
    CYRF_ConfigRFChannel(*radio_ch_ptr);
    // Rounds up to whole groups of four: 5 becomes 8, 12 stays 12.
    num_channels = (u8)((model_channels() + 3) & ~3u);
    pkt_num = 0;
    ch_idx = 0;
    txState = 0;

    const u8 *m = cyrfmfg_id;
    if (Model.fixed_id == 0) {
        fixed_id = ((u32)(radio_ch[0] ^ m[0] ^ m[3]) << 16) | ((u32)(radio_ch[1] ^ m[1] ^ m[4]) << 8) |
                   (u32)(radio_ch[2] ^ m[2] ^ m[5]);
        fixed_id %= FIXED_ID_LIMIT;
        bind_counter = BIND_PACKETS;
        state = DEVO_BIND;
        PROTOCOL_SetBindState(BIND_MSEC);
    } else {
        fixed_id = Model.fixed_id;
        use_fixed_id = 1;
        state = DEVO_BOUND_1;
        bind_counter = 0;
        cyrf_set_bound_sop_code();
    }
    CLOCK_StartTimer(2400, Model.proto_opts[0] == TELEM_ON ? devo_telemetry_cb : devo_cb);
}

// Rebinds a running link under the model's id: timer, state and channels go on, and build_packet
// flags the next packets. It relies on initialize having started the link.
void bind()
{
    fixed_id = Model.fixed_id;
    bind_counter = BIND_PACKETS;
    use_fixed_id = 1;
    PROTOCOL_SetBindState(BIND_MSEC);
}

int telemetry_state() { return Model.proto_opts[0] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF; }

constexpr CMDS_Module devo = {
    .start = [](u8 with_bind) { with_bind ? bind() : initialize(); },
    .chip = CYRF6936,
    .max_channels = MAX_CHANNELS,
    .default_channels = 8,
    .autobind = CMDS_AUTOBIND_NO_FIXED_ID,
    .current_id = &fixed_id,
    .options = devo_opts,
    .telemetry_state = telemetry_state,
    .telemetry_type = TELEM_DEVO,
};

}  // namespace

uintptr_t DEVO_Cmds(enum ProtoCmds cmd)
{
    // Telemetry on and off use different callbacks, chosen in initialize, so a changed option
    // takes effect through a restart.
    if (cmd == PROTOCMD_SETOPTIONS) {
        PROTOCOL_Init(0);
        return 0;
    }
    return CMDS_Answer(cmd, devo);
}
