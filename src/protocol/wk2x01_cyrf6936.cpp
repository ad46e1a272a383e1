// WK2801, WK2601 and WK2401 receivers over the CYRF6936: 16-byte packets every 2800 µs on
// three quiet channels, a link id and two check bytes in every packet, eight, five to seven
// or four channels, and a failsafe beacon every eighth WK2801 packet.
#include "mixer.h"
#include "protocol/common/bind.h"
#include "protocol/common/checksum.h"
#include "protocol/common/cmds.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/spi/cyrf6936.h"

#include <cstring>

namespace {

constexpr int PKT_LEN = 16;
// At one packet per 2800 µs this makes 2980 bind packets, or 372 beacons at one in eight.
constexpr u32 BIND_MSEC = 8344;
constexpr u16 PACKET_PERIOD = 2800;
// Bind packets (WK2601, WK2401, WK2801 without a fixed id) and beacons (WK2801's fixed-id
// bind, one in eight packets) that fill the time the binding dialog shows.
constexpr s16 BIND_PACKETS = (s16)(BIND_MSEC * 1000 / PACKET_PERIOD);
constexpr s16 BIND_BEACONS = (s16)(BIND_MSEC * 1000 / (8 * PACKET_PERIOD));

// Used by the WK2801 alone. build_packet() steps through the bound states by adding one, so they
// must stay consecutive: seven send data and WK_BOUND_8 sends the beacon.
enum PktState : u8 {
    WK_BIND = 0,
    WK_BOUND_1,
    WK_BOUND_2,
    WK_BOUND_3,
    WK_BOUND_4,
    WK_BOUND_5,
    WK_BOUND_6,
    WK_BOUND_7,
    WK_BOUND_8,
};

// These indexes and the CHANMODE values follow the order of groups and choices in wk2601_opts.
enum {
    WK2601_OPT_CHANMODE = 0,
    WK2601_OPT_PIT_INV,
    WK2601_OPT_PIT_LIMIT,
};
enum { CHANMODE_5_1 = 0, CHANMODE_HELI, CHANMODE_6_1 };

const char *const wk2601_opts[] = {
    "Chan mode", "5+1", "Heli", "6+1", nullptr,
    "COL Inv", "Normal", "Inverted", nullptr,
    "COL Limit", "-100", "100", nullptr,
    nullptr,
};

constexpr u8 sopcodes[8] = {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49};
// Beacon slot to channel index: the first four entries serve the beacons with last_beacon 0, the
// other four those with 1.
constexpr u8 fail_map[8] = {2, 1, 0, 3, 4, 5, 6, 7};
// Bytes 0, 1, 4 and 13 of the bind packet and the start value of its check bytes.
constexpr u8 init_2801[5] = {0xC5, 0x34, 0x60, 0x00, 0x25};
constexpr u8 init_2601[5] = {0xB9, 0x45, 0xB0, 0xF1, 0x3A};
constexpr u8 init_2401[5] = {0xA5, 0x23, 0xD0, 0xF0, 0x00};

u8 packet[PKT_LEN];
// Packets carry at most the low 20 bits; see add_pkt_suffix().
u32 fixed_id;
u8 radio_ch[3];
u8 *radio_ch_ptr = radio_ch;
// Runs from 0 to 11. Twelve is a multiple of both the three WK2601 frame kinds and the four
// packets sent per radio channel, so both cycles stay in step with it.
u8 pkt_num;
// Nonzero means binding is in progress; it counts bind packets, or beacons when a WK2801 has a
// fixed id.
s16 bind_counter;
PktState state;
// 0 when the next callback writes a packet, 1 when it finishes one.
u8 txState;
u8 last_beacon;

bool is(Protocols p) { return Model.protocol == p; }

// centre + channel × scale / 10000, limited to centre ± range.
s32 value(unsigned ch, s32 scale, s32 centre, s32 range)
{
    return SCALE_Limit(SCALE_Linear(Channels[ch], scale, centre), centre - range, centre + range);
}

s32 abs32(s32 v) { return v < 0 ? -v : v; }

void cyrf_init()
{
    static constexpr u8 regs[][2] = {
        {CYRF_06_RX_CFG, 0x4A},        {CYRF_0B_PWR_CTRL, 0x00},      {CYRF_0C_XTAL_CTRL, 0xC0},
        {CYRF_0D_IO_CFG, 0x04},        {CYRF_0F_XACT_CFG, 0x2C},      {CYRF_10_FRAMING_CFG, 0xEE},
        {CYRF_1B_TX_OFFSET_LSB, 0x55}, {CYRF_1C_TX_OFFSET_MSB, 0x05}, {CYRF_1D_MODE_OVERRIDE, 0x18},
        {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTO_CAL_OFFSET, 0x14}, {CYRF_1E_RX_OVERRIDE, 0x90},
        {CYRF_1F_TX_OVERRIDE, 0x00},   {CYRF_01_TX_LENGTH, 0x10},     {CYRF_0F_XACT_CFG, 0x2C},
        {CYRF_28_CLK_EN, 0x02},        {CYRF_27_CLK_OVERRIDE, 0x02},
    };
    // The power setting shares this register with the 0x28 bits. wk_cb() repeats the write at each
    // channel change, which is how a new power setting reaches the chip while running.
    CYRF_WriteRegister(CYRF_03_TX_CFG, (u8)(Model.tx_power | 0x28));
    // The table is written in order, and CYRF_0F_XACT_CFG appears in it twice, so it cannot be
    // sorted or merged freely.
    for (const auto &r : regs)
        CYRF_WriteRegister(r[0], r[1]);
    CYRF_ConfigSOPCode(sopcodes);
    CYRF_WriteRegister(CYRF_0F_XACT_CFG, 0x28);
    CYRF_WriteRegister(CYRF_1E_RX_OVERRIDE, 0x10);
    CYRF_WriteRegister(CYRF_0E_GPIO_CTRL, 0x20);
    CYRF_WriteRegister(CYRF_0F_XACT_CFG, 0x2C);
}

void add_pkt_crc(u8 start)
{
    // Both check bytes cover bytes 0 to 13 from the same start value; byte 15 does not include
    // byte 14. Call this after everything else is filled in.
    packet[14] = CHECKSUM_Xor8(packet, 14, start);
    packet[15] = CHECKSUM_Sum8(packet, 14, start);
}

void add_pkt_suffix(bool bind)
{
    // Id 0x12345 with pkt_num 7 gives 0x45, 0x23 and 0x17: bits 16 to 19 of the id share byte 12
    // with the packet number. The WK2401 keeps just bits 1 to 3 of the low byte and marks bind or
    // data in its high half.
    u8 low = (u8)fixed_id;
    if (is(PROTOCOL_WK2401))
        low = (u8)((fixed_id & 0x0E) | (bind ? 0x10 : 0xE0));
    packet[10] = low;
    packet[11] = (u8)(fixed_id >> 8);
    packet[12] = (u8)(((fixed_id >> 12) & 0xF0) | pkt_num);
}

void build_bind_pkt(const u8 *init)
{
    packet[0] = init[0];
    packet[1] = init[1];
    // Bytes 2, 3 and 5 tell the receiver the three radio channels in hopping order.
    packet[2] = radio_ch[0];
    packet[3] = radio_ch[1];
    packet[4] = init[2];
    packet[5] = radio_ch[2];
    packet[6] = 0xFF;
    packet[7] = 0x00;
    packet[8] = 0x00;
    packet[9] = 0x32;
    add_pkt_suffix(true);
    packet[13] = init[3];
    add_pkt_crc(init[4]);
}

void build_data_pkt_2801()
{
    u16 msb = 0;
    u8 sign = 0;
    for (unsigned i = 0; i < 8; i++) {
        // Ten bits of magnitude: the low byte goes to its own slot, skipping byte 4, the top two
        // bits are gathered in msb and the sign in byte 13. A channel at -10000 gives -400,
        // magnitude 0x190: low byte 0x90, top bits 01, sign bit set.
        const s32 v = value(i, 400, 0, 1023);
        const s32 a = abs32(v);
        packet[i < 4 ? i : i + 1] = (u8)a;
        msb = (u16)((msb << 2) | ((a >> 8) & 0x03));
        if (v < 0)
            sign |= (u8)(1 << i);
    }
    // Channel 1 has been shifted furthest, so its two bits head byte 4; channel 8 ends byte 9.
    packet[4] = (u8)(msb >> 8);
    packet[9] = (u8)msb;
    add_pkt_suffix(false);
    packet[13] = sign;
    add_pkt_crc(0x25);
}

void build_beacon_pkt_2801()
{
    // Beacons alternate between two groups of four channels, so it takes two to report eight
    // failsafe settings. After a start the first one carries channels 5 to 8.
    last_beacon ^= 1;
    packet[0] = 0;
    for (unsigned i = 0; i < 4; i++) {
        const u8 k = fail_map[i + 4 * last_beacon];
        if (Model.limits[k].flags & CH_FAILSAFE_EN) {
            // A failsafe of 0 becomes 128. The bit in byte 0 tells an enabled setting of value 0
            // from a channel without failsafe.
            packet[i + 1] = (u8)SCALE_Limit(Model.limits[k].failsafe + 128, 0, 255);
            packet[0] |= (u8)(1 << i);
        } else {
            packet[i + 1] = 0;
        }
    }
    // The loop left the fourth value in byte 4; it has to move to byte 5 before the group number
    // overwrites it.
    packet[5] = packet[4];
    packet[4] = (u8)(last_beacon << 6);
    packet[6] = radio_ch[0];
    packet[7] = radio_ch[1];
    packet[8] = radio_ch[2];
    // The caller lowers bind_counter after this, so the last beacon of a bind still carries 0xE4.
    packet[9] = !Model.fixed_id ? 0x99 : bind_counter ? 0xE4 : 0x1B;
    add_pkt_suffix(false);
    packet[13] = 0;
    add_pkt_crc(0x1C);
}

void build_data_pkt_2601()
{
    // Channels 1 to 4 go in each packet, while the fields u and w change meaning over a cycle of
    // three packets.
    const u8 frame = pkt_num % 3;
    u8 msb = 0;
    for (unsigned i = 0; i < 4; i++) {
        const s32 v = value(i, 400, 0, 511);
        const s32 a = abs32(v);
        packet[i] = (u8)a;
        // Two bits per channel, sign above magnitude bit 8, with channel 1 at the top of byte 4.
        msb = (u8)((msb << 2) | ((a >> 8) & 0x01) | (v < 0 ? 0x02 : 0x00));
    }
    packet[4] = msb;
    s32 u = 512, w = 512;
    if (frame == 0) {
        u = value(6, 512, 512, 512);
        w = 0;
    }
    switch (Model.proto_opts[WK2601_OPT_CHANMODE]) {
    case CHANMODE_HELI: {
        const s32 c = value(5, 1024, 0, 1024);
        // Frame 1 carries the collective size in u and its limit in w: -100 gives 0, -50 gives
        // 512, and from 0 upwards the limit below caps it at 1023. The sign travels in byte 8.
        if (frame == 1) {
            u = abs32(c);
            w = 1024 + Model.proto_opts[WK2601_OPT_PIT_LIMIT] * 1024 / 100;
        }
        packet[7] = Model.proto_opts[WK2601_OPT_PIT_INV] ? 0x04 : 0x00;
        packet[8] = c >= 0 ? 0x02 : 0x00;
        break;
    }
    case CHANMODE_6_1: {
        // Throttle is turned into two curves. Up to 779 either way tp stays at 218 and e varies
        // with t; beyond that e sits at an end value and tp climbs, reaching (293000 - 228540) /
        // 220 + 218 = 511 at t = 1000.
        s32 t = value(2, 1000, 0, 1000);
        u8 thr_rev = 0;
        s32 e, tp;
        if (t > 0) {
            if (t > 779) {
                e = 0;
                tp = (293 * t - 228540) / 220 + 218;
            } else {
                e = 1023 - t * 1023 / 1490;
                tp = 218;
            }
        } else {
            t = -t;
            thr_rev = 1;
            if (t > 779) {
                e = 1023;
                tp = (293 * t - 228540) / 220 + 218;
            } else {
                e = t * 1023 / 1490;
                tp = 218;
            }
        }
        if (tp > 511)
            tp = 511;
        // tp replaces the throttle magnitude the loop stored. In byte 4 just bit 2, its ninth bit,
        // is rewritten; the sign in bit 3 stays.
        packet[2] = (u8)tp;
        packet[4] = (u8)((packet[4] & ~0x04) | (((tp >> 8) & 0x01) << 2));
        const s32 c = value(5, 1024, 0, 1024);
        const u8 ch6_rev = c < 0 ? 1 : 0;
        const s32 m6 = abs32(c);
        if (frame == 1) {
            u = 0;
            // Channel 6 is reduced as tp rises, by up to 16 %: at tp = 511 a magnitude of 1000
            // becomes 1000 - 160 = 840.
            w = tp > 218 ? m6 - m6 * 16 * (tp - 218) / 29300 : m6;
        } else if (frame == 2) {
            u = e;
            w = 512;
        }
        packet[7] = (u8)((thr_rev << 5) | (ch6_rev << 2));
        packet[8] = 0;
        break;
    }
    default:  // 5+1
        if (frame == 1)
            w = 0;
        packet[7] = 0;
        packet[8] = 0;
        break;
    }
    // Ten bits each; an out-of-range collective limit in the model must not wrap.
    u = SCALE_Limit(u, 0, 1023);
    w = SCALE_Limit(w, 0, 1023);
    packet[5] = (u8)w;
    packet[6] = (u8)u;
    // Must follow the switch, where each mode assigns byte 8 afresh.
    if (value(4, 400, 0, 511) > 0)
        packet[8] |= 0x01;
    // Bits 8 and 9 of w and u go into bits 7-6 and 5-4, the frame number into the lowest two. u =
    // 1023, w = 512 in frame 2 gives 0xB6.
    packet[9] = (u8)(((u >> 4) & 0x30) | ((w >> 2) & 0xC0) | 0x04 | frame);
    add_pkt_suffix(false);
    packet[13] = 0xFF;
    add_pkt_crc(0x3A);
}

void build_data_pkt_2401()
{
    // Positions of the coarse bytes, each followed by its fine byte; bytes 4 and 9 stay free for
    // the high bits.
    static constexpr u8 pos[4] = {0, 2, 5, 7};
    u16 msb = 0;
    for (unsigned i = 0; i < 4; i++) {
        // Full travel is 2048, split into a coarse part in steps of four and a remainder. v =
        // -1001 gives b = 250 and r = 1, sent as 262 and 511 around the centre of 512. Past full
        // travel b stays at 511 and r takes the excess.
        const s32 v = value(i, 2048, 0, 2560);
        const s32 a = abs32(v);
        s32 b = a >> 2;
        s32 r = a & 0x03;
        if (b > 511) {
            r = b * 4 - 2048;
            b = 511;
        }
        // Beyond full travel the fine part would reach 1024 and wrap to the other end.
        if (r > 511)
            r = 511;
        const s32 bp = v < 0 ? 512 - b : 512 + b;
        const s32 rp = v < 0 ? 512 - r : 512 + r;
        packet[pos[i]] = (u8)bp;
        packet[pos[i] + 1] = (u8)rp;
        msb = (u16)((msb << 4) | (((bp >> 8) & 0x03) << 2) | ((rp >> 8) & 0x03));
    }
    packet[4] = (u8)(msb >> 8);
    packet[9] = (u8)msb;
    add_pkt_suffix(false);
    packet[13] = 0xF0;
    add_pkt_crc(0x00);
}

void end_bind()
{
    bind_counter = 0;
    PROTOCOL_SetBindState(0);
}

void build_packet()
{
    if (is(PROTOCOL_WK2801)) {
        switch (state) {
        case WK_BIND:
            build_bind_pkt(init_2801);
            // Binding ends at the count, on stick movement or when BIND_Over() says so. This
            // packet is still a bind packet; data starts with the next.
            bind_counter--;
            if (bind_counter <= 0 || PROTOCOL_SticksMoved(0) || BIND_Over()) {
                end_bind();
                state = WK_BOUND_1;
            }
            break;
        case WK_BOUND_8:
            build_beacon_pkt_2801();
            state = WK_BOUND_1;
            // Binding with a fixed id runs alongside normal data, so stick movement does not end
            // it here.
            if (bind_counter) {
                bind_counter--;
                if (bind_counter == 0 || BIND_Over())
                    end_bind();
            }
            break;
        default:
            build_data_pkt_2801();
            state = (PktState)(state + 1);
            break;
        }
    } else if (bind_counter) {
        bind_counter--;
        build_bind_pkt(is(PROTOCOL_WK2601) ? init_2601 : init_2401);
        if (bind_counter <= 0 || PROTOCOL_SticksMoved(0) || BIND_Over())
            end_bind();
    } else if (is(PROTOCOL_WK2601)) {
        build_data_pkt_2601();
    } else {
        build_data_pkt_2401();
    }
    // Advanced after the packet is built, so wk_cb() sees the number of the next one.
    pkt_num = (u8)((pkt_num + 1) % 12);
}

u16 wk_cb()
{
    // Two callbacks make one packet: write and wait 1600 µs, then finish and wait 1200 µs, 2800 µs
    // in total.
    if (txState == 0) {
        txState = 1;
        build_packet();
        CYRF_WriteDataPacket(packet);
        return 1600;
    }
    txState = 0;
    // Polls for the transmit-complete bit at most 21 times, so a chip that does not set it cannot
    // hold up the timer.
    for (int i = 0; i < 21; i++)
        if (CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS) & 0x02)
            break;
    // Packets 0 to 3, 4 to 7 and 8 to 11 each use one radio channel. The change falls between two
    // packets, after the wait for the last.
    if ((pkt_num & 0x03) == 0) {
        radio_ch_ptr = radio_ch_ptr == &radio_ch[2] ? radio_ch : radio_ch_ptr + 1;
        CYRF_ConfigRFChannel(*radio_ch_ptr);
        CYRF_WriteRegister(CYRF_03_TX_CFG, (u8)(Model.tx_power | 0x28));
    }
    return 1200;
}

// Rearranges the low 20 bits without losing any: bits 8 to 17 move up two places, and 18 and 19
// drop to 8 and 9. 0x12345 becomes 0x48C45. Higher bits are dropped.
u32 id_from_fixed(u32 f) { return ((f << 2) & 0xFFC00) | ((f >> 10) & 0x300) | (f & 0xFF); }

void initialize()
{
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    CYRF_SetTxRxMode(TX_EN);
    // Comes before the id, which is mixed from these channels when the model has no fixed id. Such
    // an id can change with the channels found, so the WK2801 then binds at each start.
    CYRF_FindBestChannels(radio_ch, 3, 4, 4, 80);
    tfp_printf("Radio Channels:");
    for (u8 c : radio_ch)
        tfp_printf(" %02x", c);
    tfp_printf("\n");
    radio_ch_ptr = radio_ch;
    CYRF_ConfigRFChannel(*radio_ch_ptr);
    pkt_num = 0;
    txState = 0;
    last_beacon = 0;
    if (Model.fixed_id) {
        fixed_id = id_from_fixed(Model.fixed_id);
    } else {
        u8 m[6];
        CYRF_GetMfgData(m);
        fixed_id = ((u32)(radio_ch[0] ^ m[0] ^ m[3]) << 16) | ((u32)(radio_ch[1] ^ m[1] ^ m[4]) << 8) |
                   (u32)(radio_ch[2] ^ m[2] ^ m[5]);
    }
    if (is(PROTOCOL_WK2401))
        fixed_id |= 0x01;
    if (is(PROTOCOL_WK2801) && Model.fixed_id) {
        state = WK_BOUND_1;
        bind_counter = 0;
    } else {
        state = WK_BIND;
        bind_counter = BIND_PACKETS;
        BIND_Start(BIND_MSEC);
    }
    CLOCK_StartTimer(2800, wk_cb);
}

void bind()
{
    if (!is(PROTOCOL_WK2801) || !Model.fixed_id) {
        initialize();  // these bind at every start
        return;
    }
    // The radio channels, packet number and timer are left as they are: this relies on an earlier
    // initialize() and merely changes what the coming beacons say.
    fixed_id = id_from_fixed(Model.fixed_id);
    bind_counter = BIND_BEACONS;
    BIND_Start(BIND_MSEC);
}

void start(u8 with_bind) { with_bind ? bind() : initialize(); }

// No chip reset of their own: DEINIT finds the timer stopped by the framework, and RESET is
// not implemented, so the start-up probe asks the next CYRF6936 protocol. No current id.
constexpr CMDS_Module wk2801 = {
    .start = start,
    .chip = TX_MODULE_LAST,
    .max_channels = 8,
    .default_channels = 8,
    .autobind = CMDS_AUTOBIND_NO_FIXED_ID,
};
constexpr CMDS_Module wk2601 = {
    .start = start,
    .chip = TX_MODULE_LAST,
    .max_channels = 7,
    .default_channels = 6,
    .autobind = CMDS_AUTOBIND_YES,
    .options = wk2601_opts,
};
constexpr CMDS_Module wk2401 = {
    .start = start,
    .chip = TX_MODULE_LAST,
    .max_channels = 4,
    .default_channels = 4,
    .autobind = CMDS_AUTOBIND_YES,
};

}  // namespace

// The three protocols share this entry and the state above; Model.protocol picks the table at each
// command.
uintptr_t WK2x01_Cmds(enum ProtoCmds cmd)
{
    return CMDS_Answer(cmd, is(PROTOCOL_WK2801) ? wk2801 : is(PROTOCOL_WK2601) ? wk2601 : wk2401);
}
