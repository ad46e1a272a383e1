// ESky150: small helicopters; four main channels and three auxiliary ones in 15-byte frames at
// 2 Mbit/s, alternating between two id-derived channels 40 apart. Binds on request or by option.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum { PROTOOPTS_STARTBIND = 0 };
enum { STARTBIND_NO = 0, STARTBIND_YES };

// The value texts stand in the order of the STARTBIND enum, so the position of a text is the
// number that initialize() compares: "Yes" is 1.
const char *const ESKY2_PROTOCOL_OPTIONS[] = {"Re-bind", "No", "Yes", nullptr, nullptr};

enum { STATE_PRE_BIND = 0, STATE_BINDING, STATE_PRE_SEND, STATE_SENDING };

constexpr int PACKET_SIZE = 15;
constexpr u8 BIND_CHANNEL = 1;
constexpr int BIND_RESENDS = 4;  // after the first two: six bind frames in all
constexpr u16 BIND_US = 2000;
constexpr u16 PERIOD_US = 4800;

enum { CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6, CHANNEL7 };

// Bank 1: set A's registers 0..5, register 8 cleared, 0x0C and 0x0D, set B's 0x0E, then set
// A's pulse of register 4.
constexpr NRF24L01_Bank1Write esky2_bank1[] = {
    NRF24L01_BANK1_SET_A[0], NRF24L01_BANK1_SET_A[1], NRF24L01_BANK1_SET_A[2], NRF24L01_BANK1_SET_A[3],
    NRF24L01_BANK1_SET_A[4], NRF24L01_BANK1_SET_A[5], {0x08, 4, {0x00, 0x00, 0x00, 0x00}},
    NRF24L01_BANK1_SET_A[6], NRF24L01_BANK1_SET_A[7], NRF24L01_BANK1_SET_B[14],
    NRF24L01_BANK1_SET_A[8], NRF24L01_BANK1_SET_A[9],
};

// Used three ways: as the receive address of pipe 0, as the transmit address while binding, and as
// bytes 4..7 of the bind frame.
const u8 u1_rx_addr[4] = {'s', 's', 't', 'c'};

u8 packet_[PACKET_SIZE];
u8 tx_addr_[4];
u8 hopping_channels_[2];
u32 tx_state_;
// Counts the resent bind frames while binding; in STATE_SENDING it only tells whether the current
// packet_ has already gone out.
s32 packet_sent;
s32 rf_ch_idx;
u8 tx_power_;

void esky2_calculate_tx_addr()
{
    const u32 s = NRFFAM_IdSeed();
    tx_addr_[0] = (u8)(s >> 24);
    tx_addr_[1] = (u8)(s >> 16);
    tx_addr_[2] = (u8)(s >> 8);
    tx_addr_[3] = (u8)s;
    tfp_printf("TX ID %02X %02X %02X %02X\n", tx_addr_[0], tx_addr_[1], tx_addr_[2], tx_addr_[3]);
}

// The first channel is 2..38 and the second 42..78. Seed 100 gives 100 % 37 = 26, so channels 28
// and 68. Neither can be 0, which esky2_send_packet() takes as "stay on the present channel".
void esky2_calculate_frequency_hopping_channels(u32 seed, u8 *hopping_channels)
{
    hopping_channels[0] = (u8)(seed % 37 + 2);
    hopping_channels[1] = (u8)(hopping_channels[0] + 40);
    tfp_printf("Using channels %02d and %02d\n", hopping_channels[0], hopping_channels[1]);
}

void esky2_init()
{
    esky2_calculate_tx_addr();
    // Joins the address lowest byte first, so the channel seed is the id seed with its bytes
    // reversed: 0x12345678 becomes 0x78563412.
    const u32 r = (u32)tx_addr_[0] | (u32)tx_addr_[1] << 8 | (u32)tx_addr_[2] << 16 | (u32)tx_addr_[3] << 24;
    esky2_calculate_frequency_hopping_channels(r, hopping_channels_);

    NRF24L01_Initialize();
    // Two-byte CRC with the chip still powered down. The same value plus the power-up bit, 0x0E,
    // is written last, when all else is set.
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0C);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x02);  // 4-byte addresses
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_SetBitrate(NRF24L01_BR_2M);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, u1_rx_addr, 4);
    // On a plain nRF24L01 the DYNPD and FEATURE registers take writes only after this command, so
    // it must precede them.
    NRF24L01_Activate(0x73);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x01);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    NRF24L01_SetupBK2421(esky2_bank1, "");
    tx_power_ = (u8)Model.tx_power;
    NRF24L01_SetPower(tx_power_);
    NRF24L01_FlushTx();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
}

// Full deflection gives 1000..2000 around a centre of 1500; half of it gives 1750. The limit also
// serves the frame layout: a value up to 2000 has a high byte of at most 7, which leaves the upper
// nibble free for other data.
u16 esky2_convert_channel(u8 num)
{
    const s32 v = SCALE_Limit(Channels[num], -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE);
    return (u16)(v * 500 / CHANNEL_FULL_SCALE + 1500);
}

// A switch channel in four positions; one the model does not mix reads 0.
u8 esky2_convert_2bit_channel(u8 num)
{
    if (num >= Model.num_channels)
        return 0;
    const s32 v = Channels[num];
    // Each bound belongs to the position above it: -5000 gives 1, 0 gives 2 and 5000 gives 3.
    return v < -5000 ? 0 : v < 0 ? 1 : v < 5000 ? 2 : 3;
}

struct Controls {
    u16 throttle, aileron, elevator, rudder, aux6;
    u8 flight_mode, aux7;
};

Controls esky2_read_controls()
{
    Controls c;
    c.throttle = esky2_convert_channel(CHANNEL1);
    // Subtracting from 3000 reverses the direction about the centre: 1000 becomes 2000 and 1500
    // stays. The rudder is treated alike.
    c.aileron = (u16)(3000 - esky2_convert_channel(CHANNEL2));
    c.elevator = esky2_convert_channel(CHANNEL3);
    c.rudder = (u16)(3000 - esky2_convert_channel(CHANNEL4));
    c.flight_mode = esky2_convert_2bit_channel(CHANNEL5);
    c.aux6 = esky2_convert_channel(CHANNEL6);
    c.aux7 = esky2_convert_2bit_channel(CHANNEL7);
    return c;
}

void esky2_update_packet_control_data()
{
    const Controls c = esky2_read_controls();
    packet_[0] = hopping_channels_[0];
    packet_[1] = hopping_channels_[1];
    // Flight mode fills bits 7..6, aux7 bits 5..4 and the throttle's high byte the rest. Mode 2,
    // aux7 1 and throttle 1500 (0x5DC) give 0x95, followed by 0xDC.
    packet_[2] = (u8)((c.flight_mode << 6) | ((c.aux7 << 4) & 0x30) | (c.throttle >> 8));
    packet_[3] = (u8)c.throttle;
    // The three nibbles of aux6 ride in the upper halves of bytes 4, 6 and 8, highest first: 1500
    // (0x5DC) adds 0x50, 0xD0 and 0xC0.
    packet_[4] = (u8)(((c.aux6 >> 4) & 0xF0) | (c.aileron >> 8));
    packet_[5] = (u8)c.aileron;
    packet_[6] = (u8)((c.aux6 & 0xF0) | (c.elevator >> 8));
    packet_[7] = (u8)c.elevator;
    packet_[8] = (u8)(((c.aux6 << 4) & 0xF0) | (c.rudder >> 8));
    packet_[9] = (u8)c.rudder;
    for (int i = 10; i < 14; i++)
        packet_[i] = 0;
    // Covers bytes 0..13, so it has to follow every other write to the packet.
    packet_[14] = CHECKSUM_Sum8(packet_, 14);
    NRFFAM_UpdatePower(&tx_power_);
}

void esky2_send_packet(const u8 *packet, int rf_ch)
{
    if (rf_ch > 0)
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, (u8)rf_ch);
    NRF24L01_WritePayload(packet, PACKET_SIZE);
}

void esky2_bind_init()
{
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, u1_rx_addr, 4);
    for (int i = 0; i < 4; i++) {
        packet_[i] = tx_addr_[i];
        packet_[4 + i] = u1_rx_addr[i];
        packet_[8 + i] = tx_addr_[i];
    }
    for (int i = 12; i < PACKET_SIZE; i++)
        packet_[i] = 0;
    // The callback falls through and sends the same frame again at once, so two frames leave in
    // the first timer call.
    esky2_send_packet(packet_, BIND_CHANNEL);
}

void esky2_send_init()
{
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr_, 4);
    esky2_update_packet_control_data();
}

u16 esky2_tx_callback()
{
    switch (tx_state_) {
    case STATE_PRE_BIND:
        esky2_bind_init();
        tx_state_ = STATE_BINDING;
        packet_sent = 0;
        [[fallthrough]];
    case STATE_BINDING:
        // True for counts 0..4, one frame per call. The sixth call finds 5, ends the bind and
        // sends the first data frame straight away.
        if (packet_sent <= BIND_RESENDS) {
            packet_sent++;
            esky2_send_packet(packet_, BIND_CHANNEL);
            return BIND_US;
        }
        NRFFAM_BindDone();
        [[fallthrough]];
    case STATE_PRE_SEND:
        packet_sent = 0;
        // Until this call the chip holds the bind address and packet_ the bind frame; both must be
        // replaced before anything is sent as data.
        esky2_send_init();
        rf_ch_idx = 0;
        tx_state_ = STATE_SENDING;
        [[fallthrough]];
    case STATE_SENDING:
        // Skipped on the first pass, because esky2_send_init() has just built the packet and index
        // 0 is still unused. Later passes switch channel and read the controls anew for each
        // frame.
        if (packet_sent > 0) {
            packet_sent = 0;
            rf_ch_idx = !rf_ch_idx;
            esky2_update_packet_control_data();
        }
        // The first data frame goes on the first hopping channel too, whatever the chip was
        // tuned to before.
        esky2_send_packet(packet_, hopping_channels_[rf_ch_idx]);
        packet_sent++;
        return PERIOD_US;
    // An unknown state falls back to sending data, without a bind.
    default:
        packet_sent = 0;
        tx_state_ = STATE_PRE_SEND;
        return PERIOD_US;
    }
}

void esky2_start_tx(u8 bind_yes)
{
    CLOCK_StopTimer();
    tfp_printf("ESky2 protocol started\n");
    esky2_init();
    if (bind_yes) {
        PROTOCOL_SetBindState(10);
        tx_state_ = STATE_PRE_BIND;
    } else {
        tx_state_ = STATE_PRE_SEND;
    }
    CLOCK_StartTimer(10000, esky2_tx_callback);
}

void initialize(u8 bind) { esky2_start_tx(bind || Model.proto_opts[PROTOOPTS_STARTBIND] == STARTBIND_YES); }

constexpr NRFFAM_Module esky150 = {initialize, 7, 4, 0, ESKY2_PROTOCOL_OPTIONS, nullptr, 0};

}  // namespace

uintptr_t ESKY150_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, esky150); }
