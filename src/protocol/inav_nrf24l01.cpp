// iNAV: a flight controller with its own nRF24L01 receiver. Sixteen channels in whitened
// 16-byte frames with the chip's auto-acknowledge; the controller answers with telemetry in
// the acknowledgement payloads. The address is derived at binding and kept in two options.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/ack_payload.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"
#include "telemetry.h"

namespace {

// Sends channel values through an nRF24L01 and gathers telemetry from the payloads that return
// with the acknowledgements. initialize derives an address, sets the radio to the bind address and
// starts the timer. inav_callback then sends frames announcing the derived address until one is
// acknowledged or four have gone out, and set_data_phase moves the radio to that address and its
// channels. From then on each call updates the telemetry, checks the last frame's outcome and
// sends the next frame, sharing the packet and acknowledgement buffers and the frame counters.
enum { PROTOOPTS_TELEMETRY = 0, PROTOOPTS_RX_TX_ADDR1, PROTOOPTS_RX_TX_ADDR2 };
enum { TELEM_ON = 0, TELEM_OFF };

const char *const inav_opts[] = {
    "Telemetry", "On", "Off", nullptr,
    "RxTx Addr1", "-32768", "32767", "1", nullptr,
    "RxTx Addr2", "-32768", "32767", "1", nullptr,
    nullptr,
};

enum protocol_phase_t : u8 { PHASE_INIT = 0, PHASE_BIND, PHASE_DATA };
enum { DATA_PACKET = 0, BIND_PACKET };
enum { INIT_NOBIND = 0, INIT_BIND };
enum { RATE_LOW = 0, RATE_MID, RATE_HIGH };
enum { PKT_PENDING = 0, PKT_ACKED, PKT_TIMEOUT };

constexpr u8 FLAG_PICTURE = 0x02;
constexpr u8 FLAG_RTH = 0x08;

enum {
    CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6, CHANNEL7, CHANNEL8,
    CHANNEL9, CHANNEL10, CHANNEL11, CHANNEL12,
};

constexpr unsigned SENT_CHANNELS = 16;
constexpr int MAX_PAYLOAD = 16;
constexpr u16 PACKET_PERIOD = 4000;
constexpr u8 BIND_CHANNEL = 0x4C;
constexpr u8 rx_tx_addr_bind[5] = {0x4B, 0x5C, 0x6D, 0x7E, 0x8F};

// Set A's values except for register 4 (and its pulse) and the 11-byte register 14 of set B.
constexpr NRF24L01_Bank1Write bank1[] = {
    {0x00, 4, {0x40, 0x4B, 0x01, 0xE2}},
    {0x01, 4, {0xC0, 0x4B, 0x00, 0x00}},
    {0x02, 4, {0xD0, 0xFC, 0x8C, 0x02}},
    {0x03, 4, {0x99, 0x00, 0x39, 0x21}},
    {0x04, 4, {0xF9, 0x96, 0x82, 0x1B}},
    {0x05, 4, {0x24, 0x06, 0x7F, 0xA6}},
    {0x0C, 4, {0x00, 0x12, 0x73, 0x00}},
    {0x0D, 4, {0x46, 0xB4, 0x80, 0x00}},
    {0x0E, 11, {0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF}},
    {0x04, 4, {0xFF, 0x96, 0x82, 0x1B}},
    {0x04, 4, {0xF9, 0x96, 0x82, 0x1B}},
};

u8 packet[MAX_PAYLOAD];
u8 payload_size;
u8 rc_channel_count;
u8 rx_tx_addr[5];
u8 rf_channels[4];
u8 rf_channel_count;
u8 rf_channel_index;
u8 ackPayload[32];
u8 ackPayloadSize;
u32 packet_counter;
u32 lost_packet_counter;
protocol_phase_t phase;
u16 bind_counter;
u8 bind_acked;
u8 tx_power;

// 0..1000 around 500; channels the transmitter does not have sit at centre.
u16 convert_channel(unsigned ch)
{
    if (ch >= OUTPUT_CHANNEL_COUNT)
        return 500;
    return (u16)SCALE_Limit(SCALE_Linear(NRFFAM_Channel(ch, SENT_CHANNELS), 500, 500), 0, 1000);
}
// Drops the two low bits so that the value fits a byte: 500 becomes 125 and 1000 becomes 250.
u8 convert_channel8(unsigned ch) { return (u8)(convert_channel(ch) >> 2); }

// Bits 2..9 of four channels, then their bits 0..1 packed into one byte.
void pack_four(int at, unsigned first)
{
    u8 low = 0;
    for (unsigned i = 0; i < 4; i++) {
        const u16 v = convert_channel(first + i);
        packet[at + (int)i] = (u8)(v >> 2);
        // Channel i of the group has its two low bits at position 2 × i. A value of 501 gives 125
        // in its own byte and a remainder of 1, which lands here as 0x10 when i is 2.
        low |= (u8)((v & 3) << (2 * i));
    }
    packet[at + 4] = low;
}

// Writes all 16 bytes, so nothing of the previous whitened frame survives and no clearing is
// needed first. Channels 7 to 10 travel twice, as a flag and as a value.
void build_data_packet()
{
    packet[0] = 0;
    packet[1] = 0;
    pack_four(2, CHANNEL1);
    const s32 rate = NRFFAM_Channel(CHANNEL5, SENT_CHANNELS);
    // Only a value of exactly 0 selects the middle rate.
    packet[7] = rate < 0 ? RATE_LOW : rate == 0 ? RATE_MID : RATE_HIGH;
    u8 flags = 0;
    if (NRFFAM_On(CHANNEL6, SENT_CHANNELS))
        flags |= 0x01;
    if (NRFFAM_On(CHANNEL7, SENT_CHANNELS))
        flags |= FLAG_PICTURE;
    if (NRFFAM_On(CHANNEL8, SENT_CHANNELS))
        flags |= 0x04;
    if (NRFFAM_On(CHANNEL10, SENT_CHANNELS))
        flags |= FLAG_RTH;
    if (NRFFAM_On(CHANNEL9, SENT_CHANNELS))
        flags |= 0x10;
    packet[8] = flags;
    pack_four(9, CHANNEL9);
    packet[14] = convert_channel8(CHANNEL7);
    packet[15] = convert_channel8(CHANNEL8);
}

// Tells the controller the address and frame layout to use after binding. Only ten bytes are
// filled, so the buffer is cleared first to remove the last frame's whitened bytes.
void build_bind_packet()
{
    for (u8 &b : packet)
        b = 0;
    packet[0] = 0xAD;
    packet[1] = 0xC9;
    for (int i = 0; i < 5; i++)
        packet[2 + i] = rx_tx_addr[i];
    packet[7] = rf_channel_count;
    packet[8] = payload_size;
    packet[9] = rc_channel_count;
}

void send_packet(u8 kind)
{
    if (kind == BIND_PACKET)
        build_bind_packet();
    else
        build_data_packet();
    // 0x10 is the chip's flag for used-up retransmissions. While it is set the chip sends nothing
    // more, so it is cleared before the new payload.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x10);
    // Works in place, so the trace output below shows whitened bytes, not the values just built.
    ACKPAY_Whiten(std::span<u8>(packet, payload_size));
    NRF24L01_WritePayload(packet, payload_size);
    if (phase != PHASE_BIND) {
        rf_channel_index = (u8)((rf_channel_index + 1) % rf_channel_count);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[rf_channel_index]);
    }
    packet_counter++;
    tfp_printf("pkt %d: chan 0x%02x, bind %d, data %02x", (int)packet_counter,
               phase == PHASE_BIND ? BIND_CHANNEL : rf_channels[rf_channel_index], kind, packet[0]);
    NRFFAM_TraceBytes(packet, 1, payload_size);
    NRFFAM_UpdatePower(&tx_power);
}

// Finds out what became of the last frame. On success the acknowledgement's payload is left in
// ackPayload, with the whitening undone, for update_telemetry to use on the next data call. A
// width of 0 is an acknowledgement without data and still counts as PKT_ACKED.
int packet_ack()
{
    switch (NRFFAM_TxState()) {
    case NRFFAM_TX_SENT: {
        const u8 width = NRF24L01_GetDynamicPayloadSize();
        if (width > sizeof(ackPayload)) {
            // A corrupt width: the payload must be discarded.
            ackPayloadSize = 0;
            NRF24L01_FlushRx();
            return PKT_PENDING;
        }
        ackPayloadSize = width;
        if (width) {
            NRF24L01_ReadPayload(ackPayload, width);
            ACKPAY_Whiten(std::span<u8>(ackPayload, width));
        }
        NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x20);
        return PKT_ACKED;
    }
    case NRFFAM_TX_LOST:
        NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x10);
        // A frame that ran out of retransmissions stays in the transmit FIFO and would otherwise
        // go out ahead of the next one.
        NRF24L01_FlushTx();
        return PKT_TIMEOUT;
    default:
        return PKT_PENDING;
    }
}

// Link quality in percent from the frames the chip reports lost. Before the first frame
// nothing can have been lost; the chip's count can exceed the frames sent, so the value is
// kept within 0..100.
s32 link_quality()
{
    if (packet_counter == 0)
        return 100;
    // The product needs 64 bits because 32 would overflow from 42,949,673 lost frames on. With 3
    // lost out of 200, 300 / 200 truncates to 1 and the result is 99.
    const uint64_t lost = (uint64_t)lost_packet_counter * 100 / packet_counter;
    return lost >= 100 ? 0 : (s32)(100 - lost);
}

// Must run before send_packet, whose write to the channel register would reset the lost count
// before it was read.
void update_telemetry()
{
    // The upper four bits count lost frames, so 0x30 gives 3. The chip's counter stops at 15, so
    // it is read and cleared on each data call and summed here.
    const u8 lost = NRF24L01_ReadReg(NRF24L01_08_OBSERVE_TX) >> 4;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[rf_channel_index]);  // clears the lost count
    lost_packet_counter += lost;
    Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = link_quality();
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FRAMELOSS);
    ACKPAY_InavTelemetry(std::span<const u8>(ackPayload, ackPayloadSize));
}

// Zeroing the counters keeps the bind frames out of the link quality. Receive pipe 0 gets the
// transmit address because the chip takes acknowledgements on that pipe.
void set_data_phase()
{
    packet_counter = 0;
    lost_packet_counter = 0;
    phase = PHASE_DATA;
    rf_channel_index = 0;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[0]);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rx_tx_addr, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rx_tx_addr, 5);
}

void derive_address()
{
    u32 seed = NRFFAM_IdSeed();
    for (u8 i = 0; i < 4; i++) {
        rx_tx_addr[i] = (u8)seed;
        rand32_r(&seed, i);
    }
    // Bit 7 clear keeps both option values non-negative.
    rx_tx_addr[1] &= 0x7F;
    rx_tx_addr[3] &= 0x7F;
    // A fixed last byte leaves four to remember, which is what two 16-bit options can hold.
    rx_tx_addr[4] = 0xD2;
}

// Low byte first: 0x34 and 0x12 become 0x1234, or 4660. With bit 7 of the high byte clear the
// largest value is 0x7FFF, the top of the option's range.
void store_address()
{
    Model.proto_opts[PROTOOPTS_RX_TX_ADDR1] = (s16)(rx_tx_addr[0] | (rx_tx_addr[1] << 8));
    Model.proto_opts[PROTOOPTS_RX_TX_ADDR2] = (s16)(rx_tx_addr[2] | (rx_tx_addr[3] << 8));
}

void load_address()
{
    const u16 a1 = (u16)Model.proto_opts[PROTOOPTS_RX_TX_ADDR1];
    const u16 a2 = (u16)Model.proto_opts[PROTOOPTS_RX_TX_ADDR2];
    rx_tx_addr[0] = (u8)a1;
    rx_tx_addr[1] = (u8)(a1 >> 8);
    rx_tx_addr[2] = (u8)a2;
    rx_tx_addr[3] = (u8)(a2 >> 8);
    rx_tx_addr[4] = 0xD2;
}

void inav_init(u8 bind)
{
    payload_size = MAX_PAYLOAD;
    rc_channel_count = SENT_CHANNELS;
    rf_channel_count = 4;
    if (bind) {
        derive_address();
        store_address();
    } else {
        load_address();
    }
    packet_counter = 0;
    // The address must be set by now, since its first byte picks a base of 16 to 23. 0x4D gives
    // 21, and with it the channels 21, 33, 45 and 57.
    const u8 c = (u8)((rx_tx_addr[0] & 7) | 0x10);
    for (u8 i = 0; i < 4; i++)
        rf_channels[i] = (u8)(c + 12 * i);
}

void init_nrf24l01()
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x01);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x91);  // 750 us, one retransmission
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rx_tx_addr_bind, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rx_tx_addr_bind, 5);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    // On the plain nRF24L01 this command unlocks DYNPD and FEATURE, so it has to come before the
    // writes to them.
    NRF24L01_Activate(0x73);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x01);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x06);  // dynamic payloads, payloads in acknowledgements
    NRF24L01_SetupBK2421(bank1, "");
    NRF24L01_SetTxRxMode(TX_EN);
}

u16 inav_callback()
{
    switch (phase) {
    case PHASE_INIT:
        phase = PHASE_BIND;
        bind_counter = 4;
        bind_acked = 0;
        return 1;
    case PHASE_BIND:
        if (bind_counter) {
            // The answer belongs to the frame sent one period earlier, so it is checked before
            // another is sent.
            if (packet_ack() == PKT_ACKED)
                bind_acked = 1;
            if (bind_acked) {
                bind_counter = 0;
            } else {
                send_packet(BIND_PACKET);
                bind_counter--;
            }
        }
        // Reached after an acknowledgement or after the fourth frame, so data starts even when
        // nothing answered.
        if (bind_counter == 0) {
            set_data_phase();
            NRFFAM_BindDone();
        }
        break;
    default:
        update_telemetry();
        // Has to come before the next send, because the chip's status and payload still describe
        // the previous frame.
        packet_ack();
        send_packet(DATA_PACKET);
        break;
    }
    return PACKET_PERIOD;
}

void initialize(u8 bind)
{
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    ackPayloadSize = 0;
    for (u8 &b : ackPayload)
        b = 0;
    inav_init(bind);
    init_nrf24l01();
    if (bind) {
        phase = PHASE_INIT;
        // The fourth bind call comes about 12.5 ms after the timer starts (500 + 1 + 3 × 4000 us),
        // inside the 17 ms given here.
        PROTOCOL_SetBindState(17);
    } else {
        set_data_phase();
        PROTOCOL_SetBindState(0);
    }
    CLOCK_StartTimer(500, inav_callback);
}

// Every start binds.
void start(u8 /*bind*/) { initialize(INIT_BIND); }

// The option changes only the state reported here; the data phase reads acknowledgements whatever
// its value.
int telemetry_state() { return Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF; }

constexpr NRFFAM_Module inav = {
    start, SENT_CHANNELS, SENT_CHANNELS, 1, inav_opts, telemetry_state, TELEM_DSM,
};

}  // namespace

uintptr_t INAV_Cmds(ProtoCmds cmd)
{
    // The current id is the stored address, not the model's fixed id.
    if (cmd == PROTOCMD_CURRENT_ID)
        return 0;
    return NRFFAM_Cmds(cmd, inav);
}
