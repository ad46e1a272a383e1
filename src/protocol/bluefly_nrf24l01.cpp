// BlueFly: small-aircraft receivers at 250 kbit/s; eight 10-bit channels and a two-byte check
// value in 12-byte frames on fifteen channels two apart, run in a six-step cycle of 100 us
// callbacks. Binds on request, or at every start when the model has no fixed id.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/id.h"
#include "protocol/common/pack10.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

// Sends one data frame every 600 us from a six-step callback, and bind frames in a spare step of
// the same cycle. initialize derives the address and first hop channel from the model's id, copies
// both into the bind payload, sets up the chip and starts the timer, in that order because each
// step uses the results of the one before. In bluefly_cb, step 0 packs the sticks, step 1 sends
// them on the next hop channel, step 3 sends a bind frame while counter is above zero, and step 5
// refreshes the power and restarts the cycle.
constexpr int PACKET_SIZE = 12;
constexpr int NUM_RF_CHANNELS = 15;
constexpr u8 BIND_CHANNEL = 81;
constexpr int BIND_FRAMES = 5;
constexpr u16 STEP_US = 100;

const u8 binding_adr_rf[5] = {0x32, 0xAA, 0x45, 0x45, 0x78};

u8 rf_adr_buf[5];
u8 hopping_frequency_start;
u8 hopping_frequency_no;
u8 bind_payload[PACKET_SIZE];
u8 payload[PACKET_SIZE];
u32 ch_data[8];
int counter;
u8 counter1ms;

// The start lies in 2..48, so the last hop, 28 above it, is 76 at most and stays clear of bind
// channel 81. A seed of 0x1234 gives 18 % 47 + 2 = 20 and hops 20, 22 .. 48.
void calc_fh_channels(u32 seed) { hopping_frequency_start = (u8)(((seed >> 8) % 47) + 2); }

// The address bytes and the hop start come from one random sequence, so the number and order of
// the steps decide both. Changing either would give a model with a fixed id other values, and its
// bound receiver would no longer match.
void initialize_tx_id()
{
    u32 s = ID_FromFixedId(ID_SEED_B, Model.fixed_id, 5);
    for (u8 i = 0; i < 5; i++) {
        rf_adr_buf[i] = (u8)s;
        rand32_r(&s, i);
    }
    tfp_printf("Effective id: %02X%02X%02X%02X%02X\r\n", rf_adr_buf[0], rf_adr_buf[1], rf_adr_buf[2], rf_adr_buf[3],
               rf_adr_buf[4]);
    ID_Steps(&s, 4);
    calc_fh_channels(s);
}

// Tells the receiver the data address and the first hop channel; the remaining six bytes are
// filler.
void build_binding_packet()
{
    for (int i = 0; i < 5; i++)
        bind_payload[i] = rf_adr_buf[i];
    bind_payload[5] = hopping_frequency_start;
    for (int i = 6; i < PACKET_SIZE; i++)
        bind_payload[i] = 0x55;
}

void bluefly_init()
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rf_adr_buf, 5);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    // Transmit mode also raises CE; without it the chip would never send a frame.
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_B, "");
}

// The receiver's two-byte check over the ten data bytes.
void check_value(const u8 *data, int len, u8 *hi, u8 *lo)
{
    u8 h = 0xFF, l = 0xFF;
    for (int i = 0; i < len; i++) {
        u8 x = (u8)(h ^ data[i]);
        x ^= (u8)(x >> 4);
        // The old low byte moves up to become the high byte, and the mixed byte x takes its place.
        // The rotations below then fold parts of x into both.
        h = l;
        l = x;
        const u8 t = (u8)((x << 4) | (x >> 4));
        // As t is x with its nibbles swapped, this puts bits 2..6 of x into the low five bits of
        // h. Both ends must compute the same value, so shifts and masks have to stay as they are.
        h ^= (u8)(((t << 2) | (t >> 6)) & 0x1F);
        h ^= (u8)(t & 0xF0);
        l ^= (u8)(((t << 1) | (t >> 7)) & 0xE0);
    }
    *hi = h;
    *lo = l;
}

// Channels 1..8 as 0..1000 around 500; a channel the model does not have is sent centred.
void build_ch_data()
{
    for (int i = 0; i < 8; i++) {
        s32 v = 500;
        if (i < Model.num_channels) {
            // A full stick moves the value by 300, to 200 or 800. Only larger deflections reach
            // the clamp, which also keeps the value within the ten bits it is packed into.
            v = Channels[i] * 300 / CHANNEL_FULL_SCALE + 500;
            v = v < 0 ? 0 : v > 1000 ? 1000 : v;
        }
        ch_data[i] = (u32)v;
    }
    PACK_TenBit8(ch_data, payload);
    check_value(payload, 10, &payload[10], &payload[11]);
    for (int i = 0; i < 8; i++)
        tfp_printf("ch[%d]=%d,  payload[%d]=%d\n", i, (int)ch_data[i], i, payload[i]);
    tfp_printf("payload[8]=%d\n", payload[8]);
    tfp_printf("payload[9]=%d\n", payload[9]);
}

u16 bluefly_cb()
{
    // The step advances before the case runs, so a case that sets counter1ms to 0 has the last
    // word.
    switch (counter1ms++) {
    case 0:
        build_ch_data();
        break;
    case 1:
        // Step 3 leaves the bind address and bind channel in the chip, so both are set again
        // before each data frame.
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, 5);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, (u8)(hopping_frequency_start + 2 * hopping_frequency_no));
        hopping_frequency_no = (u8)((hopping_frequency_no + 1) % NUM_RF_CHANNELS);
        NRF24L01_FlushTx();
        NRF24L01_WritePayload(payload, PACKET_SIZE);
        break;
    case 3:
        if (counter > 0) {
            // Binding is reported as over just before the fifth and last bind frame is written.
            // Data frames have been going out between the bind frames all along.
            if (--counter == 0)
                PROTOCOL_SetBindState(0);
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, binding_adr_rf, 5);
            NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
            NRF24L01_FlushTx();
            NRF24L01_WritePayload(bind_payload, PACKET_SIZE);
        }
        break;
    case 5:
        NRF24L01_SetPower(Model.tx_power);
        counter1ms = 0;
        break;
    case 2:
    case 4:
        break;
    default:
        counter1ms = 0;
        break;
    }
    return STEP_US;
}

void initialize(u8 bind)
{
    CLOCK_StopTimer();
    initialize_tx_id();
    build_binding_packet();
    bluefly_init();
    counter1ms = 0;
    hopping_frequency_no = 0;
    // A model without a fixed id has to bind at each start. Five bind frames at one per 600 us
    // cycle take about 3 ms, so the 8000 announced here is cut short by bluefly_cb.
    if (bind || !Model.fixed_id) {
        counter = BIND_FRAMES;
        PROTOCOL_SetBindState(8000);
    } else {
        counter = 0;
    }
    CLOCK_StartTimer(1000, bluefly_cb);
}

constexpr NRFFAM_Module bluefly = {initialize, 6, 6, 0, nullptr, nullptr, 0};

}  // namespace

uintptr_t BlueFly_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, bluefly); }
