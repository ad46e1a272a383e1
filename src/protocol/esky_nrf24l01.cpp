// ESky: small helicopters; six channels as 16-bit pulse widths in 13-byte frames at 1 Mbit/s,
// a six-slot cycle over two channels drawn afresh at every start, binding only on request.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/id.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum { ESKY_INIT2 = 0, ESKY_INIT2_NO_BIND, ESKY_BIND, ESKY_DATA };

constexpr int PACKET_SIZE = 13;
constexpr int SLOTS = 6;
constexpr u8 BIND_CHANNEL = 50;
constexpr u16 BIND_FRAMES = 1000;
constexpr u16 PERIOD_US = 3333;
constexpr u16 NOT_SENT_US = 100;
// A 13-byte frame takes under 0.2 ms; a chip that has not reported it after ten more looks
// (1 ms) never will, and the next frame goes anyway (the TX FIFO is flushed first).
constexpr u8 NOT_SENT_LOOKS = 10;

// Bank 1 of set B without registers 6 .. 0x0B.
constexpr NRF24L01_Bank1Write esky_bank1[] = {
    NRF24L01_BANK1_SET_B[0],  NRF24L01_BANK1_SET_B[1],  NRF24L01_BANK1_SET_B[2],  NRF24L01_BANK1_SET_B[3],
    NRF24L01_BANK1_SET_B[4],  NRF24L01_BANK1_SET_B[5],  NRF24L01_BANK1_SET_B[12], NRF24L01_BANK1_SET_B[13],
    NRF24L01_BANK1_SET_B[14], NRF24L01_BANK1_SET_B[15], NRF24L01_BANK1_SET_B[16],
};

u8 packet[PACKET_SIZE];
u8 tx_id[4];
u8 channel_code;
u8 rf_channels[SLOTS];
u8 end_bytes[SLOTS];
u8 rf_ch_num;
u16 input[6];
u8 phase;
u16 counter;
u8 packet_sent;
u8 not_sent_looks;
u32 packet_counter;
u8 tx_power;

void set_tx_id(u32 id)
{
    tx_id[0] = (u8)(id >> 16);
    tx_id[1] = (u8)(id >> 8);
    tx_id[2] = (u8)id;
    tx_id[3] = 0xBB;
}

void set_bind_address()
{
    static constexpr u8 bind_addr[3] = {0, 0, 0};
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x01);  // 3-byte address
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, bind_addr, 3);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_addr, 3);
}

void set_data_address()
{
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x02);  // 4-byte address
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, tx_id, 4);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_id, 4);
}

void esky_init(u8 bind)
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0C);  // two-byte CRC, powered down
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    if (bind)
        set_bind_address();
    else
        set_data_address();
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    for (u8 r = NRF24L01_11_RX_PW_P0; r <= NRF24L01_16_RX_PW_P5; r++)
        NRF24L01_WriteReg(r, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_17_FIFO_STATUS, 0x00);
    NRF24L01_SetupBK2421(esky_bank1, "");
}

// The two channels come from the shared generator, so they differ at every start.
void esky_init2()
{
    NRF24L01_FlushTx();
    packet_sent = 0;
    not_sent_looks = 0;
    rf_ch_num = 0;
    const u8 a = (u8)(rand32() % 74);
    channel_code = (u8)(a + 10);
    const u8 c1 = (u8)((5 * a + 37) % 74 + 10);
    const u8 c2 = (u8)((5 * a) % 74 + 10);
    tfp_printf("channel code %d, channel1 %d, channel2 %d\n", channel_code, c1, c2);
    for (int i = 0; i < 3; i++) {
        rf_channels[i] = c1;
        rf_channels[i + 3] = c2;
    }
    const u8 ends[SLOTS] = {6, (u8)(2 * c1), (u8)(2 * c2), 6, (u8)(2 * c1), (u8)(2 * c2)};
    for (int i = 0; i < SLOTS; i++)
        end_bytes[i] = ends[i];
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
}

u16 convert_channel(u8 num)
{
    const s32 v = SCALE_Limit(Channels[num], -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE);
    return (u16)(v * 500 / CHANNEL_FULL_SCALE + 1500);
}

void read_controls(u16 *values)
{
    for (u8 ch = 0; ch < 6; ch++)
        values[ch] = convert_channel(ch);
}

void send_packet(u8 bind)
{
    u8 rf_ch;
    if (bind) {
        packet[0] = tx_id[2];
        packet[1] = tx_id[1];
        packet[2] = tx_id[0];
        packet[3] = channel_code;
        packet[4] = 0x18;
        packet[5] = 0x29;
        for (int i = 6; i < PACKET_SIZE; i++)
            packet[i] = 0;
        rf_ch = BIND_CHANNEL;
    } else {
        if (rf_ch_num == 0)
            read_controls(input);
        for (int i = 0; i < 6; i++) {
            packet[2 * i] = (u8)(input[i] >> 8);
            packet[2 * i + 1] = (u8)input[i];
        }
        packet[12] = end_bytes[rf_ch_num];
        rf_ch = rf_channels[rf_ch_num];
        rf_ch_num = (u8)((rf_ch_num + 1) % SLOTS);
    }
    packet_sent = 0;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_ch);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    packet_counter++;
    packet_sent = 1;
    not_sent_looks = 0;
    if (rf_ch_num == 0)
        NRFFAM_UpdatePower(&tx_power);
}

// 1: the last frame went out, 2: it was lost, 0: not yet.
u8 packet_ack()
{
    switch (NRFFAM_TxState()) {
    case NRFFAM_TX_SENT:
        return 1;
    case NRFFAM_TX_LOST:
        return 2;
    default:
        return 0;
    }
}

u16 esky_callback()
{
    switch (phase) {
    case ESKY_INIT2:
        esky_init2();
        NRFFAM_BindTune();
        phase = ESKY_BIND;
        return 150;
    case ESKY_INIT2_NO_BIND:
        esky_init2();
        phase = ESKY_DATA;
        return 150;
    default:
        if (packet_sent && packet_ack() != 1 && not_sent_looks < NOT_SENT_LOOKS) {
            not_sent_looks++;
            tfp_printf("Packet not sent yet\n");
            return NOT_SENT_US;
        }
        if (phase == ESKY_BIND) {
            send_packet(1);
            if (--counter == 0) {
                phase = ESKY_DATA;
                set_data_address();
                NRFFAM_BindDone();
            }
        } else {
            send_packet(0);
        }
        return PERIOD_US;
    }
}

void initialize(u8 bind)
{
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    packet_counter = 0;
    phase = bind ? ESKY_INIT2 : ESKY_INIT2_NO_BIND;
    if (bind) {
        counter = BIND_FRAMES;
        PROTOCOL_SetBindState(3333);
    }
    const u32 id = Model.fixed_id ? ID_SEED_A ^ (Model.fixed_id + (Model.fixed_id << 16)) : ID_RecordsCrc() % 999999;
    set_tx_id(id);
    esky_init(bind);
    CLOCK_StartTimer(50000, esky_callback);
}

constexpr NRFFAM_Module esky = {initialize, 6, 6, 0, nullptr, nullptr, 0};

}  // namespace

// The framework stops the timer itself; this module leaves the chip alone on the way out
// and takes no part in the start-up probe.
uintptr_t ESKY_Cmds(ProtoCmds cmd)
{
    if (cmd == PROTOCMD_DEINIT || cmd == PROTOCMD_RESET)
        return 0;
    return NRFFAM_Cmds(cmd, esky);
}
