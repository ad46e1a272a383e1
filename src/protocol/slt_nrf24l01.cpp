// SLT: small-aircraft receivers at 250 kbit/s; six channels in 7-byte frames, each frame sent
// three times on one of fifteen id-derived channels, and the id offered to a fixed bind
// address every 100 frame groups, so a receiver can be bound at any time.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum { SLT_INIT2 = 0, SLT_BIND, SLT_DATA1, SLT_DATA2, SLT_DATA3 };

constexpr int PACKET_SIZE = 7;
constexpr int NUM_RF_CHANNELS = 15;
constexpr u8 BIND_CHANNEL = 80;
constexpr u16 GROUPS_PER_BIND = 100;
// A frame of 7 bytes at 250 kbit/s is on the air for about half a millisecond; the callbacks
// come at least a millisecond apart, so the wait is normally over at the first look.
constexpr int WAIT_POLLS = 50;
constexpr u32 WAIT_POLL_US = 10;
// Stepping by 7 through 3..79 runs in cycles of eleven channels.
constexpr int MAX_DUPLICATE_STEPS = 11;

const u8 bind_addr[4] = {0x7E, 0xB8, 0x63, 0xA9};
const u8 rx_addr_p0[4] = {0xC3, 0xC3, 0xAA, 0x55};
const u8 init_vals[][2] = {
    {NRF24L01_00_CONFIG, 0x0C},     // two-byte CRC, powered down
    {NRF24L01_01_EN_AA, 0x00},      // no auto-acknowledge
    {NRF24L01_02_EN_RXADDR, 0x01},  // pipe 0 only
    {NRF24L01_03_SETUP_AW, 0x02},   // 4-byte addresses
    {NRF24L01_04_SETUP_RETR, 0x00}, // no retransmit
    {NRF24L01_07_STATUS, 0x70},     // flags cleared
    {NRF24L01_11_RX_PW_P0, 0x04},   // 4-byte receive width
};

u8 packet[PACKET_SIZE];
u8 tx_id[4];
u8 rf_channels[NUM_RF_CHANNELS];
u8 rf_ch_num;
u8 phase;
u16 counter;
u8 packet_sent;
u32 packet_counter;
u8 tx_power;

// A channel taken by an earlier entry moves up by 7, wrapping from 80 and above back by 77.
// An entry only moves off a taken channel, so it ends on the first free one of its cycle;
// when all eleven are taken it would go round for ever, and after one lap it stays where it
// started (a repeated channel rather than a transmitter that never starts).
void remove_duplicates()
{
    for (int i = 0; i < NUM_RF_CHANNELS; i++) {
        for (int steps = 0; steps < MAX_DUPLICATE_STEPS; steps++) {
            bool taken = false;
            for (int j = 0; j < i && !taken; j++)
                taken = rf_channels[i] == rf_channels[j];
            if (!taken)
                break;
            rf_channels[i] = (u8)(rf_channels[i] + 7);
            if (rf_channels[i] >= 80)
                rf_channels[i] = (u8)(rf_channels[i] - 77);
        }
    }
}

void set_tx_id(u32 id)
{
    for (int i = 0; i < 4; i++)
        tx_id[i] = (u8)(id >> (24 - 8 * i));
    for (int i = 0; i < 4; i++) {
        const u8 base = i <= 1 ? 3 : 16;
        const u8 next = tx_id[(i + 1) % 4];
        rf_channels[4 * i] = (u8)((tx_id[i] & 0x3F) + base);
        rf_channels[4 * i + 1] = (u8)((tx_id[i] >> 2) + base);
        rf_channels[4 * i + 2] = (u8)((tx_id[i] >> 4) + ((next & 0x03) << 4) + base);
        if (4 * i + 3 < NUM_RF_CHANNELS)
            rf_channels[4 * i + 3] = (u8)((tx_id[i] >> 6) + ((next & 0x0F) << 2) + base);
    }
    remove_duplicates();
    tfp_printf("Using id:%02X%02X%02X%02X fh: ", tx_id[0], tx_id[1], tx_id[2], tx_id[3]);
    for (u8 ch : rf_channels)
        tfp_printf("%02X ", ch);
    tfp_printf("\n");
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_id, 4);
}

void initialize_tx_id() { set_tx_id(NRFFAM_IdSeed()); }

void SLT_init()
{
    NRF24L01_Initialize();
    for (const auto &rv : init_vals)
        NRF24L01_WriteReg(rv[0], rv[1]);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rx_addr_p0, 4);
    NRF24L01_FlushRx();
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_B, "");
}

void SLT_init2()
{
    NRF24L01_FlushTx();
    packet_sent = 0;
    rf_ch_num = 0;
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
}

// Waits for the frame in flight, but never longer than a frame can take: a chip that never
// reports it sent must not hold up the clock.
void wait_radio()
{
    if (packet_sent) {
        for (int i = 0; i < WAIT_POLLS; i++) {
            if (NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_TX_DS))
                break;
            _usleep(WAIT_POLL_US);
        }
    }
    packet_sent = 0;
}

void send_data(const u8 *data, u8 len)
{
    wait_radio();
    NRF24L01_FlushTx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WritePayload(data, len);
    packet_sent = 1;
}

void read_controls(s16 *controls)
{
    for (int ch = 0; ch < 6; ch++)
        controls[ch] = (s16)SCALE_Limit(Channels[ch], -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE);
}

void build_packet()
{
    s16 controls[6];
    read_controls(controls);
    u8 high_bits = 0;
    for (int k = 0; k < 4; k++) {
        const u16 x = (u16)(controls[k] * 1023 / 20000 + 512);
        packet[k] = (u8)(x & 0xFF);
        high_bits = (u8)(high_bits | (((x >> 8) & 0x03) << (2 * k)));
    }
    packet[4] = high_bits;
    packet[5] = (u8)(controls[4] * 255 / 20000 + 128);
    packet[6] = (u8)(controls[5] * 255 / 20000 + 128);

    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[rf_ch_num]);
    rf_ch_num = (u8)((rf_ch_num + 1) % NUM_RF_CHANNELS);
}

void send_packet()
{
    send_data(packet, PACKET_SIZE);
    packet_counter++;
}

void send_bind_packet()
{
    wait_radio();
    NRF24L01_SetPower(TXPOWER_100uW);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_addr, 4);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    send_data(tx_id, 4);
    wait_radio();
    NRF24L01_SetPower(tx_power);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_id, 4);
}

void checkTxPower()
{
    if (rf_ch_num == 0)
        NRFFAM_UpdatePower(&tx_power);
}

u16 SLT_callback()
{
    switch (phase) {
    case SLT_INIT2:
        SLT_init2();
        NRFFAM_BindTune();
        phase = SLT_BIND;
        return 150;
    case SLT_BIND:
        send_bind_packet();
        phase = SLT_DATA1;
        return 19000;
    case SLT_DATA1:
        build_packet();
        send_packet();
        phase = SLT_DATA2;
        return 1000;
    case SLT_DATA2:
        send_packet();
        phase = SLT_DATA3;
        return 1000;
    case SLT_DATA3:
    default:
        send_packet();
        if (++counter >= GROUPS_PER_BIND) {
            counter = 0;
            phase = SLT_BIND;
            return 1000;
        }
        checkTxPower();
        phase = SLT_DATA1;
        return 20000;
    }
}

void initialize(u8 /*bind: the id is offered to the bind address all the time*/)
{
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    packet_counter = 0;
    counter = 0;
    SLT_init();
    phase = SLT_INIT2;
    initialize_tx_id();
    CLOCK_StartTimer(50000, SLT_callback);
}

constexpr NRFFAM_Module slt = {initialize, 6, 6, 1, nullptr, nullptr, 0};

}  // namespace

uintptr_t SLT_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, slt); }
