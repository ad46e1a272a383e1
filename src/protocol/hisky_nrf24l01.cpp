// HiSky: 10-byte plain nRF24L01 frames on a 20-channel hop list, run as a fixed cycle of
// 100 us steps. The default format sends eight 10-bit channels at 1 Mbit/s; the HK310 format
// three inverted pulse widths at 250 kbit/s with periodic failsafe frames.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/hop.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum { PROTOOPTS_FORMAT = 0 };
enum { PROTOOPTS_FORMAT_DEFAULT = 0, PROTOOPTS_FORMAT_HK310 };
enum { STICKS = 0, FAILSAFE };

const char *const hisky_opts[] = {"Format", "Default", "HK310 3Ch", nullptr, nullptr};

constexpr int PAYLOAD_SIZE = 10;
constexpr int NUM_CHANNELS = 20;
constexpr u16 STEP_PERIOD = 100;
constexpr u8 BIND_CHANNEL = 81;
constexpr u8 binding_adr_rf[5] = {0x12, 0x23, 0x23, 0x45, 0x78};

// At most eight channels in each third of the band.
constexpr HopBand hop_bands[] = {{2, 26, 8}, {27, 50, 8}, {51, 74, 8}};
constexpr HopRule hop_rule = {NUM_CHANNELS, 73, 2, 8, 0, hop_bands, 3};

u8 rf_adr_buf[5];
u8 hopping_frequency[NUM_CHANNELS];
u8 hopping_frequency_no;
// Frame 0 carries the address, frames 1 to 3 the hop list.
u8 bind_buf_arry[4][PAYLOAD_SIZE];
u8 binding_idx;
int counter;
u32 ch_data[8];
u8 payload[PAYLOAD_SIZE];
u8 counter1ms;
u8 hk310;
u8 tx_power;

void calc_fh_channels(u32 seed)
{
    const unsigned n = HOP_Pick(hopping_frequency, hop_rule, seed, seed);
    // Each band has twelve or more channels of either parity and room for eight, so the
    // picker always finds 20; should it not, the list is still filled with valid channels.
    for (unsigned i = n; i < NUM_CHANNELS; i++)
        hopping_frequency[i] = (u8)(2 + 3 * i);
}

// Twenty adjacent channels from a start of 0 to 49, so the highest possible is 49 + 19 = 68.
void calc_hk310_fh_channels(u32 seed)
{
    const u8 start = (u8)(seed % 50);
    for (int i = 0; i < NUM_CHANNELS; i++)
        hopping_frequency[i] = (u8)(start + i);
}

// Address and hop list come from one running seed, so the number and order of the stirring calls
// fix both. Changing any of them gives the same fixed id another address, and receivers bound to
// the old one no longer match. Reads hk310, which must be set before.
void initialize_tx_id()
{
    u32 seed = ID_SEED_B;
    if (Model.fixed_id)
        for (int i = 0; i < 4; i++)
            rand32_r(&seed, (u8)(Model.fixed_id >> (8 * i)));
    for (int i = 0; i < 5; i++)
        rand32_r(&seed, 0);
    for (u8 i = 0; i < 5; i++) {
        rf_adr_buf[i] = (u8)seed;
        rand32_r(&seed, i);
    }
    tfp_printf("Effective id: %02X%02X%02X%02X%02X\r\n", rf_adr_buf[0], rf_adr_buf[1], rf_adr_buf[2], rf_adr_buf[3],
               rf_adr_buf[4]);
    NRFFAM_IdNext(&seed);
    if (hk310)
        calc_hk310_fh_channels(seed);
    else
        calc_fh_channels(seed);
    tfp_printf("FH Seq: ");
    for (u8 c : hopping_frequency)
        tfp_printf("%d, ", c);
    tfp_printf("\r\n");
}

void build_binding_packet()
{
    // Five bytes can add up to 1275, so the sum is kept in 16 bits and sent as two bytes, low one
    // first.
    u16 sum = 0;
    for (u8 b : rf_adr_buf)
        sum = (u16)(sum + b);
    u8 *f0 = bind_buf_arry[0];
    f0[0] = 0xFF;
    f0[1] = 0xAA;
    f0[2] = 0x55;
    for (int i = 0; i < 5; i++)
        f0[3 + i] = rf_adr_buf[i];
    f0[8] = 0;
    f0[9] = 0;
    for (int n = 1; n < 4; n++) {
        u8 *f = bind_buf_arry[n];
        f[0] = (u8)sum;
        f[1] = (u8)(sum >> 8);
        f[2] = (u8)(n - 1);
        for (int i = 0; i < 7; i++) {
            const int ch = (n - 1) * 7 + i;
            // Three frames of seven places hold 21 channels; the last place of the third frame has
            // no channel and is sent as 0.
            f[3 + i] = ch < NUM_CHANNELS ? hopping_frequency[ch] : 0;
        }
    }
    counter1ms = 0;
    hopping_frequency_no = 0;
    binding_idx = 0;
}

void build_ch_data()
{
    for (unsigned i = 0; i < 8; i++) {
        s32 v;
        if (i >= Model.num_channels) {
            v = 500;
        } else if (i == 6) {
            // The seventh channel is a switch: it is sent as 3 or 0, not as a proportional value.
            v = Channels[i] > 0 ? 3 : 0;
        } else {
            // A mixer value of 10000 gives 950 and -10000 gives 50. The product is taken in 64
            // bits so that it cannot overflow.
            v = (s32)((int64_t)Channels[i] * 450 / 10000 + 500);
            if (i == 2)
                v = 1000 - v;  // throttle runs the other way
            v = v < 0 ? 0 : v > 1000 ? 1000 : v;
        }
        ch_data[i] = (u32)v;
        payload[i] = (u8)v;
        tfp_printf("ch[%d]=%d,  payload[%d]=%d\n", (int)i, (int)ch_data[i], (int)i, payload[i]);
    }
    payload[8] = 0;
    payload[9] = 0;
    for (unsigned i = 0; i < 4; i++) {
        // Bytes 0 to 7 hold the low eight bits; the top two are gathered here, four channels to a
        // byte. For 950, 0x3B6, in the second channel, payload[1] is 0xB6 and payload[8] gets 3 <<
        // 2 = 0x0C.
        payload[8] |= (u8)(((ch_data[i] >> 8) & 3) << (2 * i));
        payload[9] |= (u8)(((ch_data[i + 4] >> 8) & 3) << (2 * i));
    }
    tfp_printf("payload[8]=%d\n", payload[8]);
    tfp_printf("payload[9]=%d\n", payload[9]);
}

// A pulse width in microseconds, sent inverted in 3/4-microsecond units.
u16 hk310_value(s32 us) { return (u16)~(u16)(us * 4 / 3); }

// A channel value of 10000 becomes 1900 us, -10000 becomes 1100 us.
u16 hk310_stick(unsigned ch)
{
    return hk310_value((s32)((int64_t)NRFFAM_Channel(ch, 3) * 400 / 10000 + 1500));
}

bool has_failsafe(unsigned ch) { return Model.limits[ch].flags & CH_FAILSAFE_EN; }

// A failsafe setting of 100 gives 1900 us, or 2533 units, 0x9E5, sent as 0xF61A. The mask keeps
// twelve bits before the inversion, so the top four bits are always ones.
u16 hk310_failsafe(unsigned ch) { return (u16)~(u16)(((Model.limits[ch].failsafe * 4 + 1500) * 4 / 3) & 0xFFF); }

void build_hk310_ch_data(u8 kind)
{
    u16 v[3];
    if (kind == FAILSAFE) {
        // 0xF82F is the centre: 1500 us is 2000 units, 0x07D0, inverted. The third channel,
        // without a failsafe of its own, repeats the second's value.
        v[0] = has_failsafe(0) ? hk310_failsafe(0) : 0xF82F;
        v[1] = has_failsafe(1) ? hk310_failsafe(1) : 0xF82F;
        v[2] = has_failsafe(2) ? hk310_failsafe(2) : v[1];
    } else {
        for (unsigned i = 0; i < 3; i++)
            v[i] = hk310_stick(i);
    }
    for (int i = 0; i < 3; i++) {
        payload[2 * i] = (u8)v[i];
        payload[2 * i + 1] = (u8)(v[i] >> 8);
    }
    payload[6] = 0;
    payload[9] = 0;
    if (kind == FAILSAFE) {
        payload[7] = 0xAA;
        payload[8] = has_failsafe(0) || has_failsafe(1) || has_failsafe(2) ? 0x5A : 0x5B;
    } else {
        payload[7] = 0x55;
        payload[8] = 0x67;
    }
}

void hisky_init()
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rf_adr_buf, 5);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PAYLOAD_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_SetBitrate(hk310 ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_B, "");
}

bool binding() { return counter > 0; }

u16 hisky_cb()
{
    counter1ms++;
    // HK310 shortens the cycle to five calls by moving counter1ms on before the shared switch: 1
    // runs as 2, 4 as 6 and 7 as 8, while 3 and 9 keep their number. Its cycle thus lasts 500 us
    // instead of 900.
    if (hk310) {
        switch (counter1ms) {
        case 1:
            NRFFAM_UpdatePower(&tx_power);
            counter1ms = 2;
            break;
        case 3:
            // The frame sent in step 9 is repeated here, on the same channel, as the hop comes
            // only at the next call. While binding, the shared step 3 sends a bind frame instead.
            if (!binding())
                NRF24L01_WritePayload(payload, PAYLOAD_SIZE);
            break;
        case 4:
            counter1ms = 6;
            break;
        case 7:
            // Step 6 has already advanced the index, so 0 means the radio is on the last hop
            // channel. One cycle in 20, every 10 ms, thus carries failsafe values.
            build_hk310_ch_data(hopping_frequency_no == 0 ? FAILSAFE : STICKS);
            counter1ms = 8;
            break;
        default:
            break;
        }
    }
    switch (counter1ms) {
    case 1:
        NRF24L01_FlushTx();
        break;
    case 2:
        if (binding()) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, binding_adr_rf, 5);
            NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
        }
        break;
    case 3:
        if (binding()) {
            if (--counter == 0)
                PROTOCOL_SetBindState(0);
            NRF24L01_WritePayload(bind_buf_arry[binding_idx], PAYLOAD_SIZE);
            binding_idx = (u8)((binding_idx + 1) % 4);
        }
        break;
    case 4:
        if (binding())
            NRF24L01_FlushTx();
        break;
    case 5:
        NRFFAM_UpdatePower(&tx_power);
        break;
    case 6:
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, 5);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, hopping_frequency[hopping_frequency_no]);
        hopping_frequency_no = (u8)((hopping_frequency_no + 1) % NUM_CHANNELS);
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
    return STEP_PERIOD;
}

void initialize(u8 bind)
{
    CLOCK_StopTimer();
    // Set before initialize_tx_id and hisky_init, which choose the hop list and the bit rate by
    // it.
    hk310 = Model.proto_opts[PROTOOPTS_FORMAT] == PROTOOPTS_FORMAT_HK310;
    tx_power = (u8)Model.tx_power;
    // Without binding, HK310 sends the payload at its second call, before the first build;
    // clearing it keeps out bytes from an earlier start.
    for (u8 &b : payload)
        b = 0;
    initialize_tx_id();
    build_binding_packet();
    hisky_init();
    if (bind || Model.fixed_id == 0) {
        // Five frames from a ring of four: 0, 1, 2, 3 and the address frame once more.
        counter = 5;
        PROTOCOL_SetBindState(8000);
    } else {
        counter = 0;
    }
    CLOCK_StartTimer(1000, hisky_cb);
}

constexpr NRFFAM_Module hisky = {
    initialize, 7, 6, 0, hisky_opts, nullptr, 0,
};

}  // namespace

uintptr_t HiSky_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, hisky); }
