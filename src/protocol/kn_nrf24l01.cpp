// KN: helicopters of the WLToys and Feilun receiver families; 16-byte plain nRF24L01 frames,
// each repeated several times per hop over four channels, four 10-bit sticks, trims or
// auxiliary values centred on 100, and switch flags.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"
#include "target.h"

namespace {

// These number the entries of Model.proto_opts and must keep the order of the labels in
// KN_PROTOCOL_OPTIONS. The value enums below follow the order of the strings after each label in
// the same way.
enum { PROTOOPTS_STARTBIND = 0, PROTOOPTS_USE1MBPS, PROTOOPTS_FORMAT, PROTOOPTS_DYNTRIM };
enum { STARTBIND_NO = 0, STARTBIND_YES };
enum { USE1MBPS_NO = 0, USE1MBPS_YES };
enum { FORMAT_WLTOYS = 0, FORMAT_FEILUN };
enum { DYNTRIM_OFF = 0, DYNTRIM_ON };

// Each option is a label, its values and a null; the extra null at the end closes the list.
const char *const KN_PROTOCOL_OPTIONS[] = {
    "Re-bind", "No", "Yes", nullptr,
    "1Mbps", "No", "Yes", nullptr,
    "Format", "WLToys", "Feilun", nullptr,
    "DynTrim", "Off", "On", nullptr,
    nullptr,
};

enum { KN_BIND_START = 0, KN_BINDING, KN_DATA_START, KN_SENDING };

enum {
    CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6,
    CHANNEL7, CHANNEL8, CHANNEL9, CHANNEL10, CHANNEL11,
};

// The switch flags of byte 12.
struct ContorlFlags_S {
    static constexpr u8 DR = 0x01;       // channel 5
    static constexpr u8 THOLD = 0x02;    // channel 6
    static constexpr u8 IDLEUP = 0x04;   // channel 7
    static constexpr u8 GYRO_6G = 0x40;  // channel 8
};

constexpr unsigned SENT_CHANNELS = 11;
constexpr int PACKET_SIZE = 16;
constexpr u8 BIND_CHANNEL = 83;
constexpr u16 BIND_PERIOD = 1000;
constexpr u8 bind_addr[5] = {'K', 'N', 'D', 'Z', 'K'};
// Added at each step of the address generator.
constexpr u32 KN_ADDR_INCREMENT = 0x6B8B4567u;
// Tries of the Feilun address loop and of the hop-channel draw before the fallback.
constexpr int MAX_TRIES = 256;

u32 tx_state_;
u8 packet_[PACKET_SIZE];
u8 hopping_channels_[4];
u8 tx_addr_[5];
u16 sending_packet_period;
u16 bind_count;
u8 packet_send_count;
// Counts bind frames while binding, and the frames sent on the current channel while sending data.
s32 packet_sent;
s32 rf_ch_idx;
u32 tx_power_;
u8 format;

// One step of a linear generator; the 32-bit overflow is part of the calculation.
u32 next_addr(u32 r) { return r * ID_SEED_A + KN_ADDR_INCREMENT; }

// Derives the address from the serial number and the fixed id alone, so the same model gets the
// same address at each start and a bound receiver still matches. It reads format, which must be
// set before.
void kn_calculate_tx_addr()
{
    u8 serial[12];
    MCU_SerialNumber(serial, sizeof(serial));
    u32 r = (u32)serial[0] | ((u32)serial[1] << 8) | ((u32)serial[2] << 16) | ((u32)serial[3] << 24);
    // A fixed id of 0 is left out, since multiplying by it would wipe out the serial number.
    if (Model.fixed_id)
        r *= Model.fixed_id;
    for (int i = 0; i < 8; i++)
        r = next_addr(r);
    if (format == FORMAT_WLTOYS) {
        for (int i = 0; i < 4; i++)
            tx_addr_[i] = (u8)(r >> (8 * i));
    } else {
        tx_addr_[0] = (u8)r;
        tx_addr_[1] = (u8)(r % 40 + 1);
        r = next_addr(r);
        const u8 step = (u8)(r % 40 + 1);
        // Byte 2 is dropped to 0 when the first two bytes already exceed 255. With 250 and 10 the
        // base is 260, so the loop below does not run and byte 3 stays 0. With 100, 20 and a step
        // of 30 the base is 150, and byte 3 climbs 30, 60, 90 to 120, where the sum is 270.
        tx_addr_[2] = tx_addr_[0] + tx_addr_[1] > 255 ? 0 : step;
        // The receivers want the four bytes to sum above 256. Byte 3 wraps at 256, so the
        // loop is bounded; should it end short, byte 3 takes the smallest value that does.
        const int base = tx_addr_[0] + tx_addr_[1] + tx_addr_[2];
        u8 b3 = 0;
        int tries = 0;
        while (base + b3 <= 256 && tries++ < MAX_TRIES)
            b3 = (u8)(b3 + step);
        // The base is at least 2, because byte 1 and the step both start at 1, so 257 - base fits
        // in one byte.
        if (base + b3 <= 256)
            b3 = (u8)(257 - base);
        tx_addr_[3] = b3;
    }
    tx_addr_[4] = 0x4B;
    tfp_printf("TX ID %02X %02X %02X %02X\n", tx_addr_[0], tx_addr_[1], tx_addr_[2], tx_addr_[3]);
}

// WLToys draws four separate channels from a generator seeded with the address; Feilun derives two
// from the sum of the address bytes. It therefore has to run after kn_calculate_tx_addr.
void kn_calculate_freqency_hopping_channels(u32 seed)
{
    if (format == FORMAT_WLTOYS) {
        int chosen = 0;
        for (int tries = 0; chosen < 4 && tries < 16 * MAX_TRIES; tries++) {
            seed = seed * 1664525 + 1013904223;
            const u8 b = (u8)((seed >> 8) % 73);
            bool free = true;
            // The stored channel is b + 1, so this refuses a draw equal or adjacent to an earlier
            // one. With channel 20 taken, draws 18, 19 and 20 fail, which are channels 19, 20 and
            // 21.
            for (int i = 0; i < chosen; i++)
                if (b <= hopping_channels_[i] && hopping_channels_[i] <= b + 2)
                    free = false;
            if (free)
                hopping_channels_[chosen++] = (u8)(b + 1);
        }
        // Never reached with this generator; keeps the channels valid and apart if it were.
        for (; chosen < 4; chosen++)
            hopping_channels_[chosen] = (u8)(1 + 18 * chosen);
    } else {
        // The sum is cut to eight bits: address bytes 100, 20, 30 and 120 add up to 270, which
        // gives 14. The list becomes 14, 46, 14, 46, so the hop index can still run over four
        // entries.
        const u8 s = (u8)(tx_addr_[0] + tx_addr_[1] + tx_addr_[2] + tx_addr_[3]);
        hopping_channels_[0] = s;
        hopping_channels_[1] = (u8)(s + 32);
        hopping_channels_[2] = s;
        hopping_channels_[3] = (u8)(s + 32);
    }
    tfp_printf("FQ ch %02u %02u %02u %02u\n", hopping_channels_[0], hopping_channels_[1], hopping_channels_[2],
               hopping_channels_[3]);
}

// 1..1023 around 512; the value is limited before it is scaled.
u16 kn_convert_channel(unsigned ch)
{
    const s32 v = SCALE_Limit(NRFFAM_Channel(ch, SENT_CHANNELS), -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE);
    return (u16)(v * 511 / CHANNEL_FULL_SCALE + 512);
}

// 1..199 around 100.
u8 aux_byte(unsigned ch)
{
    const s32 v = SCALE_Limit(NRFFAM_Channel(ch, SENT_CHANNELS), -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE);
    // Division truncates towards zero, so values from -100 to 100 all send the centre 100; 5050
    // sends 150.
    return (u8)(v / 101 + 100);
}

void kn_update_packet_send_count(u8 *packet, s32 count, s32 index)
{
    // WLToys frames number themselves: the repeat count sits in bits 5 to 7 and the hop index in
    // bits 2 and 3, so count 3 on index 2 gives 0x68. Five repeats count 0 to 4, which fits the
    // three bits.
    packet[13] = format == FORMAT_WLTOYS ? (u8)((count << 5) | (index << 2)) : 0;
}

void kn_update_packet_control_data(u8 *packet, s32 count, s32 index)
{
    for (unsigned i = 0; i < 4; i++) {
        const u16 v = kn_convert_channel(CHANNEL1 + i);
        packet[2 * i] = (u8)(v >> 8);
        packet[2 * i + 1] = (u8)v;
    }
    packet[8] = aux_byte(CHANNEL9);
    // With DynTrim on, the trim bytes follow the live values of channels 2 to 4. Otherwise
    // channels 10 and 11 supply two of them and the third stays centred.
    if (Model.proto_opts[PROTOOPTS_DYNTRIM] == DYNTRIM_ON) {
        packet[9] = aux_byte(CHANNEL2);
        packet[10] = aux_byte(CHANNEL3);
        packet[11] = aux_byte(CHANNEL4);
    } else {
        packet[9] = aux_byte(CHANNEL10);
        packet[10] = aux_byte(CHANNEL11);
        packet[11] = 100;
    }
    u8 flags = 0;
    if (NRFFAM_On(CHANNEL5, SENT_CHANNELS))
        flags |= ContorlFlags_S::DR;
    if (NRFFAM_On(CHANNEL6, SENT_CHANNELS))
        flags |= ContorlFlags_S::THOLD;
    if (NRFFAM_On(CHANNEL7, SENT_CHANNELS))
        flags |= ContorlFlags_S::IDLEUP;
    if (NRFFAM_On(CHANNEL8, SENT_CHANNELS))
        flags |= ContorlFlags_S::GYRO_6G;
    packet[12] = flags;
    kn_update_packet_send_count(packet, count, index);
    packet[14] = 0;
    packet[15] = 0;
    // NRFFAM_UpdatePower works on a u8 while tx_power_ is a u32, so the value passes through a
    // local and is stored back only when the call reports a change.
    u8 power = (u8)tx_power_;
    if (NRFFAM_UpdatePower(&power))
        tx_power_ = power;
}

void kn_send_packet(const u8 *packet, s32 channel)
{
    // Callers pass -1 to stay on the current channel, which saves a register write for each
    // repeated frame.
    if (channel > 0)
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, (u8)channel);
    NRF24L01_WritePayload(packet, PACKET_SIZE);
}

void kn_bind_init()
{
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_addr, 5);
    packet_[0] = 'K';
    packet_[1] = 'N';
    packet_[2] = 'D';
    packet_[3] = 'Z';
    for (int i = 0; i < 4; i++) {
        packet_[4 + i] = tx_addr_[i];
        // Only WLToys announces its hop list; for Feilun the four bytes are 0, as its channels
        // follow from the address in bytes 4 to 7.
        packet_[8 + i] = format == FORMAT_WLTOYS ? hopping_channels_[i] : 0;
    }
    packet_[12] = 0;
    packet_[13] = 0;
    packet_[14] = 0;
    // Binding itself runs at 1 Mbps in either case; this byte announces the rate that kn_send_init
    // selects for data.
    packet_[15] = Model.proto_opts[PROTOOPTS_USE1MBPS] == USE1MBPS_YES ? 1 : 0;
    // Tunes the chip to the bind channel and sends a first frame that packet_sent does not count.
    // The frames from KN_BINDING rely on this tuning.
    kn_send_packet(packet_, BIND_CHANNEL);
}

void kn_send_init()
{
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr_, 5);
    NRF24L01_SetBitrate(Model.proto_opts[PROTOOPTS_USE1MBPS] == USE1MBPS_YES ? NRF24L01_BR_1M : NRF24L01_BR_2M);
    kn_update_packet_control_data(packet_, 0, 0);
}

void kn_init()
{
    // The address comes first because the hop channels are computed from it, and the bind frame
    // needs both.
    kn_calculate_tx_addr();
    kn_calculate_freqency_hopping_channels((u32)tx_addr_[0] | ((u32)tx_addr_[1] << 8) | ((u32)tx_addr_[2] << 16) |
                                           ((u32)tx_addr_[3] << 24));
    NRF24L01_Initialize();
    // 0x0C keeps the chip powered down with a two-byte CRC during setup. The last write, 0x0E,
    // adds the power-up bit once the registers are ready.
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0C);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, 32);
    // On the nRF24L01 this command unlocks the DYNPD and FEATURE registers, so it has to precede
    // the two writes below.
    NRF24L01_Activate(0x73);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x01);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x04);
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_B, "");
    tx_power_ = Model.tx_power;
    NRF24L01_SetPower((u8)tx_power_);
    NRF24L01_FlushTx();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
}

// Timer callback; the return value is the wait until the next call. Binding repeats one frame,
// then drops through to data within the same call. In data, WLToys spends 5 * 2000 = 10000 on each
// channel and Feilun 8 * 1200 = 9600.
u16 kn_tx_callback()
{
    switch (tx_state_) {
    case KN_BIND_START:
        kn_bind_init();
        tx_state_ = KN_BINDING;
        packet_sent = 0;
        [[fallthrough]];
    case KN_BINDING:
        if (packet_sent < bind_count) {
            packet_sent++;
            kn_send_packet(packet_, -1);
            return BIND_PERIOD;
        }
        NRFFAM_BindDone();
        tx_state_ = KN_DATA_START;
        [[fallthrough]];
    case KN_DATA_START:
        packet_sent = 0;
        kn_send_init();
        rf_ch_idx = 0;
        tx_state_ = KN_SENDING;
        [[fallthrough]];
    case KN_SENDING:
        // Channel values are refreshed only at a hop. The repeats on a channel carry the same
        // values and update byte 13 alone, so a control change waits for the next hop.
        if (packet_sent >= packet_send_count) {
            packet_sent = 0;
            rf_ch_idx = (rf_ch_idx + 1) % 4;
            kn_update_packet_control_data(packet_, 0, rf_ch_idx);
            kn_send_packet(packet_, hopping_channels_[rf_ch_idx]);
        } else {
            kn_update_packet_send_count(packet_, packet_sent, rf_ch_idx);
            kn_send_packet(packet_, -1);
        }
        packet_sent++;
        return sending_packet_period;
    default:
        packet_sent = 0;
        tx_state_ = KN_DATA_START;
        return sending_packet_period;
    }
}

void kn_start_tx(u8 bind)
{
    CLOCK_StopTimer();
    if (Model.proto_opts[PROTOOPTS_STARTBIND] == STARTBIND_YES)
        bind = 1;
    // A stored value other than Feilun is treated as WLToys. The choice must be made before
    // kn_init, whose address and channel calculations depend on it.
    format = Model.proto_opts[PROTOOPTS_FORMAT] == FORMAT_FEILUN ? FORMAT_FEILUN : FORMAT_WLTOYS;
    if (format == FORMAT_WLTOYS) {
        sending_packet_period = 2000;
        bind_count = 5;
        packet_send_count = 5;
        tfp_printf("KN protocol: WL Toys\n");
    } else {
        sending_packet_period = 1200;
        bind_count = 5;
        packet_send_count = 8;
        tfp_printf("KN protocol: Feilun\n");
    }
    kn_init();
    if (bind) {
        // The bind state takes milliseconds, and the bind frames are 1000 us apart, so the frame
        // count doubles as the duration: five frames, 5 ms.
        PROTOCOL_SetBindState(bind_count);
        tx_state_ = KN_BIND_START;
    } else {
        tx_state_ = KN_DATA_START;
    }
    CLOCK_StartTimer(10000, kn_tx_callback);
}

constexpr NRFFAM_Module kn = {
    kn_start_tx, SENT_CHANNELS, SENT_CHANNELS, 0, KN_PROTOCOL_OPTIONS, nullptr, 0,
};

}  // namespace

uintptr_t KN_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, kn); }
