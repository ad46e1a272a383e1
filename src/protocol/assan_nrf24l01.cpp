// ASSAN: receivers that lead their own binding. On request the module listens at 1 Mbit/s for
// the receiver's bind request and answers it; in flight it sends eight channels at 250 kbit/s,
// alternating between two addresses and two channels derived from the id.
#include "config/model.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum { BIND0 = 0, BIND1, BIND2, DATA0, DATA1, DATA2, DATA3, DATA4 };
constexpr u8 WAITING = 0x80;  // counts 10 ms callbacks, then the state itself runs

constexpr int PACKET_SIZE = 20;
constexpr u8 ADDR0 = 20;  // data address 0 in packet[20..23], address 1 in packet[24..27]
constexpr u8 ADDR1 = 24;
constexpr u8 BIND_CHANNEL = 3;
constexpr u8 BIND_REQUEST = 0x13;
constexpr u32 BIND_REPLIES = 20;
constexpr u32 BIND_WAIT = 27;   // 270 ms after the request before the replies
constexpr u32 DATA_WAIT = 217;  // 2.17 s after the replies before flying
constexpr u16 WAIT_US = 10000;
constexpr int HOP_SEARCH_LIMIT = 64;

const u8 bind_addr[4] = {0x80, 0x80, 0x80, 0xB8};

u8 packet[32];
u8 hopping_frequency[2];
u8 hopping_frequency_no;
u8 state;
u32 packet_count;
u8 tx_power;

void initialize_txid()
{
    u32 s = NRFFAM_IdSeed();
    u8 sum = 0;
    for (int i = 0; i < 4; i++) {
        const u8 b = (u8)(s & 0xFF);
        s >>= 8;
        packet[ADDR0 + i] = b;
        packet[ADDR1 + i] = (u8)(b + 1);
        sum = (u8)(sum + b);
    }
    u8 f = (u8)((sum % 25 + 2) * 2);
    if (f & 0x02)
        f |= 1;
    hopping_frequency[0] = f;
    // s is 0 here, so the search runs the same sequence for every transmitter; every first
    // channel finds its second within a few steps (the bound only guards the loop).
    u8 c = (u8)(2 * f + 1);
    for (int i = 0; i < HOP_SEARCH_LIMIT; i++) {
        rand32_r(&s, 0);
        const u8 candidate = (u8)(2 * f + (s % 9) - 5);
        if (candidate <= 118 && candidate > f && candidate != 2 * f) {
            c = candidate;
            break;
        }
    }
    hopping_frequency[1] = c;
}

void init()
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x02);  // 4-byte addresses
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_addr, 4);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, bind_addr, 4);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_A, "");
}

// Channels as microseconds times eight, not limited: the receiver takes the whole range.
void send_packet()
{
    for (int ch = 0; ch < 8; ch++) {
        const u16 w = (u16)((Channels[ch] * 497 / CHANNEL_FULL_SCALE + 1497) * 8);
        packet[2 * ch] = (u8)(w >> 8);
        packet[2 * ch + 1] = (u8)w;
    }
    for (int i = 0; i < 4; i++)
        packet[16 + i] = packet[ADDR0 + 3 - i];
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    NRFFAM_UpdatePower(&tx_power);
}

u16 ASSAN_callback()
{
    if (state & WAITING) {
        const u32 wait = (state & ~WAITING) == BIND2 ? BIND_WAIT : DATA_WAIT;
        if (++packet_count < wait)
            return WAIT_US;
        packet_count = 0;
        state &= (u8)~WAITING;
    }
    switch (state) {
    case BIND0:
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
        NRF24L01_SetBitrate(NRF24L01_BR_1M);
        NRF24L01_SetTxRxMode(RX_EN);
        state = BIND1;
        [[fallthrough]];
    case BIND1:
        if (NRFFAM_Receive(std::span<u8>(packet, PACKET_SIZE), PACKET_SIZE, 0) && packet[19] == BIND_REQUEST) {
            NRF24L01_SetTxRxMode(TXRX_OFF);
            NRF24L01_SetTxRxMode(TX_EN);
            for (int i = 0; i < 15; i++)
                packet[i] = 0x05;
            packet[15] = 0x99;
            for (int i = 0; i < 4; i++)
                packet[16 + i] = packet[ADDR0 + 3 - i];
            packet_count = 0;
            state = BIND2 | WAITING;
            return WAIT_US;
        }
        return 1000;
    case BIND2:
        // Still at 1 Mbit/s to the bind address on the bind channel.
        if (++packet_count == BIND_REPLIES)
            packet[15] = BIND_REQUEST;  // the last reply says so
        NRF24L01_WritePayload(packet, PACKET_SIZE);
        if (packet_count == BIND_REPLIES) {
            state = DATA0 | WAITING;
            packet_count = 0;
        }
        return 22520;
    case DATA0:
        PROTOCOL_SetBindState(0);
        NRF24L01_SetBitrate(NRF24L01_BR_250K);
        NRF24L01_SetTxRxMode(TXRX_OFF);
        NRF24L01_SetTxRxMode(TX_EN);
        state = DATA1;
        [[fallthrough]];
    case DATA1:
    case DATA4:
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, &packet[hopping_frequency_no ? ADDR1 : ADDR0], 4);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, hopping_frequency[hopping_frequency_no]);
        hopping_frequency_no ^= 1;
        state = DATA2;
        return 2000;
    case DATA2:
    case DATA3:
        send_packet();
        state++;
        return 5000;
    default:
        // A state the module never sets: stop, rather than return 0 and be called at once.
        CLOCK_StopTimer();
        return 0;
    }
}

void initASSAN(u8 bind)
{
    CLOCK_StopTimer();
    initialize_txid();
    init();
    tx_power = (u8)Model.tx_power;
    hopping_frequency_no = 0;
    packet_count = 0;
    if (bind) {
        state = BIND0;
        PROTOCOL_SetBindState(PROTO_BIND_FOREVER);
    } else {
        state = DATA0;
        PROTOCOL_SetBindState(0);
    }
    CLOCK_StartTimer(50000, ASSAN_callback);
}

constexpr NRFFAM_Module assan = {initASSAN, 8, 8, 0, nullptr, nullptr, 0};

}  // namespace

uintptr_t ASSAN_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, assan); }
