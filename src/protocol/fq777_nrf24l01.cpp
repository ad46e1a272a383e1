// FQ777: a toy quadcopter whose receiver chip frames its packets its own way: a 9-bit control
// field, the payload whitened with a fixed sequence and a CRC-16, all shifted by one bit. The
// module builds that whole bit stream and sends it as a plain payload with the chip's CRC off.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

const char *const fq777_opts[] = {"Format", "124 SSV", nullptr, nullptr};

constexpr int PAYLOAD_SIZE = 8;
constexpr int NUM_RF_CHANNELS = 4;
constexpr u16 BIND_FRAMES = 20;
constexpr u16 PERIOD_US = 2000;
constexpr int SENDS_PER_FRAME = 3;
constexpr u16 CRC_START = 0x3C18;

const u8 bind_addr[5] = {0xE7, 0xE7, 0xE7, 0xE7, 0x67};
const u8 hopping_frequency[NUM_RF_CHANNELS] = {77, 67, 39, 7};
const u8 ssv_xor[30] = {
    0x80, 0x44, 0x64, 0x75, 0x6C, 0x71, 0x2A, 0x36, 0x7C, 0xF1, 0x6E, 0x52, 0x09, 0x9D, 0x1F,
    0x78, 0x3F, 0xE1, 0xEE, 0x16, 0x6D, 0xE8, 0x73, 0x09, 0x15, 0xD7, 0x92, 0xE7, 0x03, 0xBA,
};

enum { CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6, CHANNEL7, CHANNEL8, CHANNEL9, CHANNEL10 };

u8 packet[32];
u8 rx_tx_addr[5];
u8 hopping_frequency_no;
u16 bind_counter;
u32 packet_count;
u8 tx_power;

// Frames carry their fields whatever the model's channel count.
u8 scale_channel(u8 ch, s16 destMin, s16 destMax) { return (u8)SCALE_Range(Channels[ch], destMin, destMax); }

// The receiver's on-air layout after the address: control field, whitened payload, CRC, one
// bit late. L payload bytes become L + 4 (at most 28, so the frame fits the chip's 32).
void ssv_pack_dpl(const u8 *addr, u8 pid, u8 *len, u8 *payload, u8 *packed_payload)
{
    const u8 L = *len;
    const u16 pcf = (u16)(((L & 0x3F) << 3) | ((pid & 3) << 1));
    const u8 header[7] = {
        (u8)(addr[4] >> 7),
        (u8)((addr[4] << 1) | (addr[3] >> 7)),
        (u8)((addr[3] << 1) | (addr[2] >> 7)),
        (u8)((addr[2] << 1) | (addr[1] >> 7)),
        (u8)((addr[1] << 1) | (addr[0] >> 7)),
        (u8)((addr[0] << 1) | (pcf >> 7)),
        (u8)pcf,
    };
    u16 crc = CRC16_Msb(header, sizeof(header), CRC_START);
    crc = CRC16_Msb(payload, L, crc);
    for (int i = 0; i < L; i++)
        payload[i] ^= ssv_xor[i];
    crc = (u16)(crc ^ (ssv_xor[L] << 8) ^ ssv_xor[L + 1]);

    u8 *out = packed_payload;
    out[0] = (u8)(pcf >> 1);
    out[1] = (u8)((pcf << 7) | (payload[0] >> 1));
    for (int i = 0; i < L - 1; i++)
        out[2 + i] = (u8)((payload[i] << 7) | (payload[i + 1] >> 1));
    out[L + 1] = (u8)((payload[L - 1] << 7) | (crc >> 9));
    out[L + 2] = (u8)(crc >> 1);
    out[L + 3] = (u8)(crc << 7);
    *len = (u8)(L + 4);
}

void send_packet(u8 bind)
{
    u8 data[PAYLOAD_SIZE];
    if (bind) {
        data[0] = 0x20;
        data[1] = 0x15;
        data[2] = 0x05;
        data[3] = 0x06;
        data[4] = rx_tx_addr[0];
        data[5] = rx_tx_addr[1];
        data[6] = rx_tx_addr[2];
        data[7] = CHECKSUM_Sum8(&rx_tx_addr[0], 3);
    } else {
        data[0] = scale_channel(CHANNEL3, 0, 100);  // throttle
        data[1] = scale_channel(CHANNEL4, 100, 0);  // rudder
        data[2] = scale_channel(CHANNEL2, 0, 100);  // elevator
        data[3] = scale_channel(CHANNEL1, 100, 0);  // aileron
        // The receiver expects its trim byte to cycle through three values.
        const u32 m = packet_count % 144;
        data[4] = m >= 36 && m <= 71 ? 0x20 : m >= 109 ? 0xA0 : 0x60;
        data[5] = (u8)((Channels[CHANNEL6] > 0 ? 0xC1 : 0x41) | (Channels[CHANNEL9] > 0 ? 0x04 : 0));
        if (Channels[CHANNEL10] > 0)
            data[5] = (u8)(data[5] & ~0x40);
        data[6] = 0;
        data[7] = CHECKSUM_Sum8(data, 7);
        packet_count++;
    }
    u8 len = PAYLOAD_SIZE;
    ssv_pack_dpl(bind ? bind_addr : rx_tx_addr, hopping_frequency_no, &len, data, packet);

    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x02);  // powered, transmitting, the chip's CRC off
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, hopping_frequency[hopping_frequency_no]);
    hopping_frequency_no = (u8)((hopping_frequency_no + 1) % NUM_RF_CHANNELS);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    for (int i = 0; i < SENDS_PER_FRAME; i++)
        NRF24L01_WritePayload(packet, len);
    NRFFAM_UpdatePower(&tx_power);
}

void init()
{
    NRFFAM_ChipSetup s{};
    s.tx_addr = bind_addr;
    s.addr_len = 5;
    s.en_aa = 0;
    s.en_rxaddr = 0;
    s.setup_aw = 3;
    s.setup_retr = 0;
    s.bitrate = NRF24L01_BR_250K;
    s.dynpd = 0;
    s.feature = 1;
    s.bank1 = NRF24L01_BANK1_SET_A;
    NRFFAM_SetupChip(s);
}

u16 fq777_callback()
{
    if (bind_counter) {
        send_packet(1);
        if (--bind_counter == 0) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rx_tx_addr, 5);
            PROTOCOL_SetBindState(0);
        }
    } else {
        send_packet(0);
    }
    return PERIOD_US;
}

void initFQ777(u8 /*bind: the module binds at every start*/)
{
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    PROTOCOL_SetBindState(40);
    bind_counter = BIND_FRAMES;
    packet_count = 0;
    const u32 s = NRFFAM_IdSeed();
    rx_tx_addr[0] = (u8)(s >> 8);
    rx_tx_addr[1] = (u8)s;
    rx_tx_addr[2] = 0x00;
    rx_tx_addr[3] = 0xE7;
    rx_tx_addr[4] = 0x67;
    hopping_frequency_no = 0;
    init();
    CLOCK_StartTimer(500, fq777_callback);
}

constexpr NRFFAM_Module fq777 = {initFQ777, 10, 10, 1, fq777_opts, nullptr, 0};

}  // namespace

uintptr_t FQ777_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, fq777); }
