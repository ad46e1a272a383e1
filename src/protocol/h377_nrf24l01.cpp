// H377: receivers of the default HiSky frame (eight 10-bit channels in ten bytes, a nine-step
// cycle of 100 us callbacks) with one of nine stored identities instead of an id-derived one.
// Every step of its set-up is traced on the console.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/pack10.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

constexpr int IDENTITIES = 9;
constexpr int NUM_RF_CHANNELS = 20;
constexpr int PAYLOAD_SIZE = 10;
constexpr u8 binding_ch = 80;
constexpr int BIND_FRAMES = 5;
// Nine such steps make a cycle of 900 us, which carries one data frame and, while binding, one
// bind frame.
constexpr u16 STEP_US = 100;

// One index picks a row here, a start channel in hopping_frequency_data and four bytes in
// bind_buf_arry_data, so the three tables must keep the same order.
const u8 rf_adr_buf_data[IDENTITIES][5] = {
    {0xAD, 0x9A, 0xA6, 0x69, 0xB2}, {0x92, 0x9A, 0x9D, 0x69, 0x99}, {0x92, 0xB2, 0x9D, 0x69, 0x9A},
    {0xAD, 0x9A, 0x5A, 0x69, 0x96}, {0x95, 0x9A, 0x52, 0x69, 0x99}, {0x52, 0x52, 0x52, 0x69, 0xB9},
    {0x52, 0x52, 0x52, 0x52, 0x55}, {0x92, 0xB2, 0x9D, 0x69, 0x9A}, {0x96, 0x9A, 0x45, 0x69, 0xB2},
};
const u8 hopping_frequency_data[IDENTITIES] = {28, 27, 29, 17, 14, 13, 1, 29, 21};
const u8 bind_buf_arry_data[IDENTITIES][4] = {
    {0xCF, 0x1C, 0x19, 0x1A}, {0xFF, 0x48, 0x19, 0x19}, {0xF3, 0x4D, 0x19, 0x19},
    {0x9E, 0x1F, 0x19, 0x19}, {0x8D, 0x3D, 0x19, 0x19}, {0xBD, 0x23, 0x19, 0x19},
    {0xF3, 0x28, 0x19, 0x19}, {0xF3, 0x4D, 0x19, 0x19}, {0x82, 0x8D, 0x19, 0x19},
};
const u8 binding_adr_rf[5] = {0x32, 0xAA, 0x45, 0x45, 0x78};

int select_ch_id;
u8 rf_adr_buf[5];
u8 hopping_frequency[NUM_RF_CHANNELS];
u8 hopping_frequency_no;
u8 bind_buf_arry[PAYLOAD_SIZE];
// Bind frames still to send; while it is above zero the bind steps of h377_cb are active.
int counter;
u32 ch_data[8];
u8 payload[PAYLOAD_SIZE];
// Number of the current step, 1 to 9, counted in callbacks of STEP_US and not in milliseconds.
u8 counter1ms;

// Fills the hop list from the identity's start channel in steps of 3. Identity 0 runs from 28 to
// 28 + 19 * 3 = 85; the highest start, 29, ends at 86, inside the chip's channels 0 to 125, so no
// wrap is needed.
void calc_fh_channels()
{
    tfp_printf("=>H377 : calc_fh_channels\n");
    hopping_frequency[0] = hopping_frequency_data[select_ch_id];
    for (int i = 1; i < NUM_RF_CHANNELS; i++)
        hopping_frequency[i] = (u8)(hopping_frequency[i - 1] + 3);
    tfp_printf("=>H377 : FH Seq(hopping_frequency): ");
    for (u8 ch : hopping_frequency)
        tfp_printf("%d(0x%02x), ", ch, ch);
    tfp_printf(" \r\n");
}

void initialize_tx_id()
{
    for (int i = 0; i < 5; i++)
        rf_adr_buf[i] = rf_adr_buf_data[select_ch_id][i];
    tfp_printf("=2=>H377 : Effective id(rf_adr_buf): 0x%02X(%d), 0x%02X(%d), 0x%02X(%d), 0x%02X(%d), 0x%02X(%d)\r\n",
               rf_adr_buf[0], rf_adr_buf[0], rf_adr_buf[1], rf_adr_buf[1], rf_adr_buf[2], rf_adr_buf[2],
               rf_adr_buf[3], rf_adr_buf[3], rf_adr_buf[4], rf_adr_buf[4]);
    calc_fh_channels();
}

// Needs initialize_tx_id to have run, as it copies rf_adr_buf and the first hop channel. The ten
// bytes are five of address, one of channel and four from the identity's row. The callback's step
// and hop position also go back to the start here.
void build_binding_packet()
{
    counter1ms = 0;
    hopping_frequency_no = 0;
    for (int i = 0; i < 5; i++)
        bind_buf_arry[i] = rf_adr_buf[i];
    bind_buf_arry[5] = hopping_frequency[0];
    for (int i = 0; i < 4; i++)
        bind_buf_arry[6 + i] = bind_buf_arry_data[select_ch_id][i];
    tfp_printf("==>bind_buf_arry\n");
    for (u8 b : bind_buf_arry)
        tfp_printf(" 0x%02x(%d), ", b, b);
    tfp_printf("\n");
    tfp_printf("<==bind_buf_arry\n");
}

void h377_init()
{
    tfp_printf("=>H377 : h377_init\n");
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rf_adr_buf, 5);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PAYLOAD_SIZE);
    // The radio stays here until step 6 of h377_cb moves it to the hop list. Without binding
    // nothing is sent on this channel, since steps 2 and 3 then do nothing.
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, binding_ch);
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_B, "=>H377 : ");
}

// Channels 1..8 as 0..1000 around 500; channel 3 runs the other way. A channel the model does
// not have is sent centred.
void build_ch_data()
{
    for (int i = 0; i < 8; i++) {
        s32 v = 500;
        if (i < Model.num_channels) {
            // Full deflection gives 950 and the opposite end 50; for channel 3 the subtraction
            // below swaps them.
            v = Channels[i] * 450 / CHANNEL_FULL_SCALE + 500;
            if (i == 2)
                v = 1000 - v;
            // Mixer values past full scale can leave 0..1000; the limit keeps the value within ten
            // bits, whose largest is 1023.
            v = v < 0 ? 0 : v > 1000 ? 1000 : v;
        }
        ch_data[i] = (u32)v;
    }
    PACK_TenBit8(ch_data, payload);
    for (int i = 0; i < 8; i++)
        tfp_printf("=>H377 : ch[%d]=%d,  payload[%d]=%d\n", i, (int)ch_data[i], i, payload[i]);
    tfp_printf("=>H377 : payload[8]=%d\n", payload[8]);
    tfp_printf("=>H377 : payload[9]=%d\n", payload[9]);
}

// While counter is above zero, steps 2 to 4 send a bind frame on the bind address and channel.
// Steps 6 to 9 always run: they go to the identity's address and next hop channel, rebuild the
// payload and send it, so data frames go out during binding too.
u16 h377_cb()
{
    counter1ms++;
    switch (counter1ms) {
    case 1:
        NRF24L01_FlushTx();
        break;
    case 2:
        if (counter > 0) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, binding_adr_rf, 5);
            NRF24L01_WriteReg(NRF24L01_05_RF_CH, binding_ch);
        }
        break;
    case 3:
        if (counter > 0) {
            // Counted down before the write: the call that reaches zero ends the bind state but
            // still sends the fifth frame, and step 4 then does not flush it.
            if (--counter == 0)
                PROTOCOL_SetBindState(0);
            NRF24L01_WritePayload(bind_buf_arry, PAYLOAD_SIZE);
        }
        break;
    case 4:
        if (counter > 0)
            NRF24L01_FlushTx();
        break;
    case 5:
        NRF24L01_SetPower(Model.tx_power);
        break;
    case 6:
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, 5);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, hopping_frequency[hopping_frequency_no]);
        hopping_frequency_no = (u8)((hopping_frequency_no + 1) % NUM_RF_CHANNELS);
        break;
    case 7:
        build_ch_data();
        break;
    case 8:
        break;
    default:
        counter1ms = 0;
        NRF24L01_WritePayload(payload, PAYLOAD_SIZE);
        break;
    }
    return STEP_US;
}

void initialize(u8 bind)
{
    tfp_printf("=>H377 : initialize, bind=0x%02x, Model.fixed_id=0x%02x \n", bind, (unsigned)Model.fixed_id);
    if (Model.fixed_id) {
        // 100 % 9 is 1, 107 % 9 is 8 and 108 % 9 is 0, so ids 100 to 108 reach each table index
        // once.
        select_ch_id = (int)(Model.fixed_id % IDENTITIES);
    } else {
        u32 lfsr = ID_SEED_B;
        for (u8 i = 0; i < 5; i++)
            update_lfsr(&lfsr, i);
        select_ch_id = (int)(lfsr % IDENTITIES);
    }
    tfp_printf("=>H377 : select_ch_id = %d \n", select_ch_id);
    // With the timer stopped, no callback sees half-built state. The address and hop list come
    // first, because the bind frame and the radio set-up both read them.
    CLOCK_StopTimer();
    initialize_tx_id();
    build_binding_packet();
    h377_init();
    // Ids 100 to 108 send bind frames at every start; other fixed ids do so only on request.
    if (bind || !Model.fixed_id || (Model.fixed_id >= 100 && Model.fixed_id <= 108)) {
        tfp_printf("=>H377 : initialize((bind || ! Model.fixed_id) \n");
        counter = BIND_FRAMES;
        PROTOCOL_SetBindState(8000);
    } else {
        counter = 0;
    }
    tfp_printf("=>H377 : counter = %d\n", counter);
    CLOCK_StartTimer(1000, h377_cb);
}

constexpr NRFFAM_Module h377 = {initialize, 6, 6, 0, nullptr, nullptr, 0};

}  // namespace

uintptr_t H377_Cmds(ProtoCmds cmd)
{
    // The shared handler runs first and its result is returned unchanged; the switch only adds a
    // trace line.
    const uintptr_t res = NRFFAM_Cmds(cmd, h377);
    switch (cmd) {
    case PROTOCMD_INIT:
        tfp_printf("=>H377 : cmd %d PROTOCMD_INIT\n", cmd);
        break;
    case PROTOCMD_BIND:
        tfp_printf("=>H377 : cmd %d PROTOCMD_BIND\n", cmd);
        break;
    case PROTOCMD_CHECK_AUTOBIND:
        tfp_printf("=>H377 : cmd %d PROTOCMD_CHECK_AUTOBIND\n", cmd);
        break;
    case PROTOCMD_NUMCHAN:
        tfp_printf("=>H377 : cmd %d PROTOCMD_NUMCHAN\n", cmd);
        break;
    case PROTOCMD_DEFAULT_NUMCHAN:
        tfp_printf("=>H377 : cmd %d PROTOCMD_DEFAULT_NUMCHAN\n", cmd);
        break;
    case PROTOCMD_CURRENT_ID:
        tfp_printf("=>H377 : cmd %d PROTOCMD_CURRENT_ID\n", cmd);
        break;
    default:
        break;
    }
    return res;
}
