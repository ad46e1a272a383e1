// YD717: five families of toy quadcopters on one fixed channel. The chip's automatic
// acknowledgement decides binding: a frame to the transmitter's own address that nobody
// acknowledges starts a round of bind frames, repeated until the receiver answers.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_SKIPAACK };
enum { FORMAT_YD717 = 0, FORMAT_SKYWLKR, FORMAT_XINXUN, FORMAT_NIHUI, FORMAT_SYMAX4 };
enum { AACK_YES = 0, AACK_NO };

const char *const yd717_opts[] = {
    "Format", "YD717", "Sky Wlkr", "XinXun", "Ni Hui", "SymaX4", nullptr,
    "USE A.ACK", "Yes", "No", nullptr,
    nullptr,
};

enum { YD717_INIT1 = 0, YD717_BIND2, YD717_BIND3, YD717_DATA };
enum { PKT_PENDING = 0, PKT_ACKED, PKT_TIMEOUT };

constexpr int PACKET_SIZE = 9;
constexpr u8 RF_CHANNEL = 60;
constexpr u8 BIND_FRAMES = 5;
constexpr u16 PERIOD_US = 1000;
constexpr u16 PENDING_US = 500;
// Ten retransmissions 500 us apart end in the retry-limit flag within about 5.5 ms; a chip
// that still shows neither flag after 6 ms of looking is not going to, and the frame is lost.
constexpr u8 PENDING_LOOKS = 12;

enum { CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6, CHANNEL7, CHANNEL8, CHANNEL9 };

u8 packet[PACKET_SIZE];
u8 rx_tx_addr[5];
u8 phase;
u16 counter;
u32 packet_counter;
u8 tx_power;
u8 pending_looks;
u8 throttle, rudder, elevator, aileron, flags, rudder_trim, elevator_trim, aileron_trim;

// The options as they were at the start: a change takes effect at the next start, so the
// frames never mix two formats' layouts or addresses.
u8 format_opt;
u8 aack_off;

u8 format() { return format_opt; }
bool skip_aack() { return aack_off; }

void set_rx_tx_addr(u32 id)
{
    rx_tx_addr[0] = (u8)(id >> 24);
    rx_tx_addr[1] = (u8)(id >> 16);
    rx_tx_addr[2] = (u8)(id >> 8);
    rx_tx_addr[3] = (u8)id;
    rx_tx_addr[4] = 0xC1;  // the receivers expect it
}

void initialize_rx_tx_addr() { set_rx_tx_addr(NRFFAM_IdSeed()); }

void write_address(const u8 *addr)
{
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, addr, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, 5);
}

void yd717_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0A);  // powered, one-byte CRC
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, skip_aack() ? 0x00 : 0x3F);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x3F);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x1A);  // retransmit after 500 us, up to 10 times
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, RF_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_0C_RX_ADDR_P2, 0xC3);
    NRF24L01_WriteReg(NRF24L01_0D_RX_ADDR_P3, 0xC4);
    NRF24L01_WriteReg(NRF24L01_0E_RX_ADDR_P4, 0xC5);
    NRF24L01_WriteReg(NRF24L01_0F_RX_ADDR_P5, 0xC6);
    for (u8 r = NRF24L01_11_RX_PW_P0; r <= NRF24L01_16_RX_PW_P5; r++)
        NRF24L01_WriteReg(r, 8);
    NRF24L01_WriteReg(NRF24L01_17_FIFO_STATUS, 0x00);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_Activate(0x73);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    write_address(rx_tx_addr);
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_A, "");
}

void YD717_init1()
{
    const u8 b = format() == FORMAT_SYMAX4 ? 0x60 : format() == FORMAT_NIHUI ? 0x64 : 0x65;
    const u8 bind_addr[5] = {b, b, b, b, b};
    write_address(bind_addr);
}

void YD717_init2() { write_address(rx_tx_addr); }

// 0..255 with 128 at centre.
u8 convert_channel(u8 num)
{
    const s32 v = SCALE_Limit(Channels[num], -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE);
    return (u8)(((v * 255 / CHANNEL_FULL_SCALE) + 256) >> 1);
}

void set_flag(u8 mask, u8 ch)
{
    if (Channels[ch] > 0)
        flags = (u8)(flags | mask);
    else
        flags = (u8)(flags & ~mask);
}

void read_controls()
{
    throttle = convert_channel(CHANNEL3);
    const u8 rud = convert_channel(CHANNEL4);
    rudder = format() == FORMAT_XINXUN ? rud : (u8)(255 - rud);
    rudder_trim = (u8)((255 - rud) >> 1);
    elevator = convert_channel(CHANNEL2);
    elevator_trim = (u8)(elevator >> 1);
    aileron = (u8)(255 - convert_channel(CHANNEL1));
    aileron_trim = (u8)(aileron >> 1);
    set_flag(0x0F, CHANNEL5);
    set_flag(0x80, CHANNEL6);
    set_flag(0x40, CHANNEL7);
    set_flag(0x20, CHANNEL8);
    set_flag(0x10, CHANNEL9);
    tfp_printf("ail %3d+%3d, ele %3d+%3d, thr %3d, rud %3d+%3d, flags 0x%02x\n", aileron, aileron_trim, elevator,
               elevator_trim, throttle, rudder, rudder_trim, flags);
}

void send_packet(u8 bind)
{
    if (bind) {
        for (int i = 0; i < 4; i++)
            packet[i] = rx_tx_addr[i];
        packet[4] = 0x56;
        packet[5] = 0xAA;
        packet[6] = format() == FORMAT_NIHUI ? 0x00 : 0x32;
        packet[7] = 0x00;
    } else {
        read_controls();
        packet[0] = throttle;
        packet[1] = rudder;
        packet[3] = elevator;
        packet[4] = aileron;
        if (format() == FORMAT_YD717) {
            packet[2] = elevator_trim;
            packet[5] = aileron_trim;
            packet[6] = rudder_trim;
        } else {
            packet[2] = rudder_trim;
            packet[5] = elevator_trim;
            packet[6] = aileron_trim;
        }
        packet[7] = flags;
    }
    // The YD717 receivers take 8 bytes; the others 9, the last a check over the first 8
    // (bind frames included).
    const u8 len = format() == FORMAT_YD717 ? 8 : 9;
    if (len == 9)
        packet[8] = (u8)~CHECKSUM_Sum8(packet, 8);

    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x30);  // transmit-done and retry-limit flags cleared
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, len);
    pending_looks = 0;
    packet_counter++;
    NRFFAM_UpdatePower(&tx_power);
}

// What became of the last frame. A chip that shows neither flag yet is still retrying.
u8 packet_ack()
{
    if (skip_aack())
        return PKT_ACKED;
    switch (NRFFAM_TxState()) {
    case NRFFAM_TX_SENT:
        return PKT_ACKED;
    case NRFFAM_TX_LOST:
        return PKT_TIMEOUT;
    default:
        if (++pending_looks > PENDING_LOOKS)
            return PKT_TIMEOUT;
        return PKT_PENDING;
    }
}

u16 yd717_callback()
{
    switch (phase) {
    case YD717_INIT1:
        send_packet(0);  // to the transmitter's own address: a bound receiver answers
        phase = YD717_BIND3;
        NRFFAM_BindTune();
        break;
    case YD717_BIND2:
        if (packet_ack() == PKT_PENDING)
            return PENDING_US;
        if (counter) {
            send_packet(1);
            counter--;
        } else {
            YD717_init2();
            send_packet(0);
            phase = YD717_BIND3;
        }
        break;
    case YD717_BIND3:
        switch (packet_ack()) {
        case PKT_ACKED:
            phase = YD717_DATA;
            NRFFAM_BindDone();
            break;
        case PKT_TIMEOUT:
            YD717_init1();
            counter = BIND_FRAMES;
            phase = YD717_BIND2;
            send_packet(1);
            break;
        default:
            return PENDING_US;
        }
        break;
    default:
        if (packet_ack() == PKT_PENDING)
            return PENDING_US;
        send_packet(0);
        break;
    }
    return PERIOD_US;
}

void initialize(u8 /*bind: the acknowledgement decides*/)
{
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    format_opt = (u8)Model.proto_opts[PROTOOPTS_FORMAT];
    aack_off = Model.proto_opts[PROTOOPTS_SKIPAACK] == AACK_NO;
    initialize_rx_tx_addr();
    packet_counter = 0;
    flags = 0;
    pending_looks = 0;
    yd717_init();
    phase = YD717_INIT1;
    PROTOCOL_SetBindState(PROTO_BIND_FOREVER);
    CLOCK_StartTimer(500, yd717_callback);
}

constexpr NRFFAM_Module yd717 = {initialize, 9, 5, 1, yd717_opts, nullptr, 0};

}  // namespace

uintptr_t YD717_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, yd717); }
