// FY326 and FY319: toy quadcopters at 250 kbit/s with 15-byte frames. FY326 sends one bind
// frame and then flies with a fixed receiver id on five hopping channels; FY319 first listens
// for the receiver's own frame and answers it with a long run of bind frames built from it.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_EXPERT };
enum { FORMAT_FY326 = 0, FORMAT_FY319 };
enum { EXPERT_ON = 0, EXPERT_OFF };

const char *const fy326_opts[] = {
    "Format", "FY326", "FY319", nullptr,
    "Expert", "On", "Off", nullptr,
    nullptr,
};

enum {
    FY326_INIT1 = 0,
    FY326_BIND1,
    FY326_BIND2,
    FY326_DATA,
    FY319_INIT1,
    FY319_BIND1,
    FY319_BIND2,
};

constexpr int PACKET_SIZE = 15;
constexpr int NUM_RF_CHANNELS = 5;
constexpr u8 BIND_CHANNEL = 23;
constexpr u8 FY326_RXID = 126;  // what every FY326 receiver answers with
constexpr u16 PERIOD_US = 1500;
constexpr u16 LISTEN_US = 300;

enum { CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6, CHANNEL7, CHANNEL8, CHANNEL9, CHANNEL10, CHANNEL11 };

// Set A with its own registers 3, 4 and 5 and pulse of register 4.
constexpr NRF24L01_Bank1Write fy326_bank1[] = {
    NRF24L01_BANK1_SET_A[0],
    NRF24L01_BANK1_SET_A[1],
    NRF24L01_BANK1_SET_A[2],
    {0x03, 4, {0x99, 0x00, 0x39, 0x41}},
    {0x04, 4, {0xD9, 0x96, 0x8A, 0xDB}},
    {0x05, 4, {0x24, 0x06, 0x0F, 0xB6}},
    NRF24L01_BANK1_SET_A[6],
    NRF24L01_BANK1_SET_A[7],
    {0x04, 4, {0xDF, 0x96, 0x8A, 0xDB}},
    {0x04, 4, {0xD9, 0x96, 0x8A, 0xDB}},
};

const u8 rx_tx_addr[5] = {0x15, 0x59, 0x23, 0xC6, 0x29};

u8 packet[PACKET_SIZE];
u8 txid[5];
u8 rxid;
u8 rf_chans[NUM_RF_CHANNELS];
u8 current_chan;
u8 phase;
u8 bind_counter;
u8 tx_power;

// The options as they were at the start: a change takes effect at the next start, so the
// frames never mix the two formats' layouts.
u8 format_fy319;
u8 expert_on;

bool fy319() { return format_fy319; }

// The frame has a field for every channel it carries, whatever the model's channel count.
u8 scale_channel(u8 ch, u8 destMin, u8 destMax) { return (u8)SCALE_Range(Channels[ch], destMin, destMax); }

bool on(u8 ch) { return Channels[ch] > 0; }

void initialize_txid()
{
    u32 s = NRFFAM_IdSeed();
    txid[0] = (u8)(s >> 24);
    txid[1] = (u8)(s >> 16);
    txid[2] = (u8)(s >> 8);
    txid[3] = (u8)s;
    NRFFAM_IdNext(&s);
    txid[4] = (u8)s;
    if (fy319()) {
        for (u8 &c : rf_chans)
            c = txid[0] & 0x7F;
    } else {
        // One channel in each band of 16.
        rf_chans[0] = txid[0] & 0x0F;
        rf_chans[1] = (u8)((txid[0] >> 4) + 0x10);
        rf_chans[2] = (u8)((txid[1] & 0x0F) + 0x20);
        rf_chans[3] = (u8)((txid[1] >> 4) + 0x30);
        rf_chans[4] = (u8)((txid[2] >> 4) + 0x40);
    }
}

void fy326_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, fy319() ? 0x03 : 0x01);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rx_tx_addr, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rx_tx_addr, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_Activate(0x73);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    NRF24L01_SetupBK2421(fy326_bank1, "");
}

void send_packet(u8 bind)
{
    packet[0] = txid[3];
    if (bind) {
        packet[1] = 0x55;
    } else {
        packet[1] = (u8)((on(CHANNEL9) ? 0x80 : 0) | (on(CHANNEL10) ? 0x40 : 0) | (on(CHANNEL6) ? 0x02 : 0) |
                         (on(CHANNEL11) ? 0x01 : 0) |
                         (expert_on ? 0x04 : 0));
    }
    packet[2] = (u8)(200 - scale_channel(CHANNEL1, 0, 200));  // aileron
    packet[3] = scale_channel(CHANNEL2, 0, 200);               // elevator
    packet[4] = (u8)(200 - scale_channel(CHANNEL4, 0, 200));  // rudder
    packet[5] = scale_channel(CHANNEL3, 0, 200);               // throttle
    if (fy319()) {
        packet[6] = (u8)~scale_channel(CHANNEL1, 0, 255);
        packet[7] = scale_channel(CHANNEL2, 0, 255);
        packet[8] = (u8)~scale_channel(CHANNEL4, 0, 255);
    } else {
        packet[6] = txid[0];
        packet[7] = txid[1];
        packet[8] = txid[2];
    }
    // Trims of -10 .. +10 that follow the sticks.
    packet[9] = (u8)(packet[2] / 10 - 10);
    packet[10] = (u8)(packet[3] / 10 - 10);
    packet[11] = (u8)(packet[4] / 10 - 10);
    packet[12] = 0;
    packet[13] = rxid;
    packet[14] = txid[4];

    if (bind) {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    } else {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_chans[current_chan]);
        current_chan = (u8)((current_chan + 1) % NUM_RF_CHANNELS);
    }
    tfp_printf("chan 0x%02x, bind %d, data %02x", rf_chans[current_chan], bind, packet[0]);
    NRFFAM_TraceBytes(packet, 1, PACKET_SIZE);

    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    NRFFAM_UpdatePower(&tx_power);
}

void listen()
{
    NRF24L01_SetTxRxMode(TXRX_OFF);
    NRF24L01_FlushRx();
    NRF24L01_SetTxRxMode(RX_EN);
}

void transmit()
{
    NRF24L01_SetTxRxMode(TXRX_OFF);
    NRF24L01_SetTxRxMode(TX_EN);
}

u16 fy326_callback()
{
    switch (phase) {
    case FY326_INIT1:
        NRFFAM_BindTune();
        bind_counter = 16;
        phase = FY326_BIND2;
        send_packet(1);
        return LISTEN_US;
    case FY326_BIND2:
        listen();
        phase = FY326_BIND1;
        break;
    case FY326_BIND1:
        // Nothing the receiver sent is read: every FY326 receiver takes the same id.
        rxid = FY326_RXID;
        packet[13] = rxid;
        txid[0] = 0xAA;
        transmit();
        NRFFAM_BindDone();
        phase = FY326_DATA;
        break;
    case FY319_INIT1:
        NRFFAM_BindTune();
        listen();
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
        phase = FY319_BIND1;
        return LISTEN_US;
    case FY319_BIND1:
        // The answer keeps bytes 6 .. 13 of what the receiver sent.
        if (NRFFAM_Receive(packet, PACKET_SIZE, 0)) {
            rxid = packet[13];
            packet[0] = txid[3];
            packet[1] = 0x80;
            packet[14] = txid[4];
            transmit();
            NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
            NRF24L01_FlushTx();
            bind_counter = 255;
            for (int i = 2; i <= 5; i++)
                packet[i] = rf_chans[0];
            phase = FY319_BIND2;
        }
        return LISTEN_US;
    case FY319_BIND2:
        NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
        NRF24L01_FlushTx();
        NRF24L01_WritePayload(packet, PACKET_SIZE);
        if (bind_counter == 250)
            packet[1] = 0x40;
        if (--bind_counter == 0) {
            NRFFAM_BindDone();
            phase = FY326_DATA;
        }
        break;
    default:
        send_packet(0);
        break;
    }
    return PERIOD_US;
}

void initialize(u8 /*bind: the module binds at every start*/)
{
    CLOCK_StopTimer();
    PROTOCOL_SetBindState(PROTO_BIND_FOREVER);
    tx_power = (u8)Model.tx_power;
    rxid = 0xAA;
    format_fy319 = Model.proto_opts[PROTOOPTS_FORMAT] == FORMAT_FY319;
    expert_on = Model.proto_opts[PROTOOPTS_EXPERT] == EXPERT_ON;
    current_chan = 0;
    phase = fy319() ? FY319_INIT1 : FY326_INIT1;
    bind_counter = 16;
    initialize_txid();
    fy326_init();
    CLOCK_StartTimer(500, fy326_callback);
}

constexpr NRFFAM_Module fy326 = {initialize, 11, 11, 1, fy326_opts, nullptr, 0};

}  // namespace

uintptr_t FY326_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, fy326); }
