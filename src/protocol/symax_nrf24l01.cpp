// SymaX: small quadcopters with plain nRF24L01 receivers. The standard format sends 10-byte
// frames at 250 kbit/s on four channels derived from the transmitter address; the X5C format
// 16-byte frames at 1 Mbit/s on a fixed address and fixed channel lists. Binds at every start.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/nrf_regs.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

enum { PROTOOPTS_X5C = 0 };

// initialize() selects the X5C format only when the stored option equals 1; any other value, even
// an out-of-range one, gives the standard format.
const char *const symax_opts[] = {"SymaX5C", "Off", "On", nullptr, nullptr};

// SYMAX_INIT1 and SYMAX_BIND2 each last one callback, SYMAX_BIND3 lasts until counter runs out,
// and SYMAX_DATA has no exit except a new initialize().
enum { SYMAX_INIT1 = 0, SYMAX_BIND2, SYMAX_BIND3, SYMAX_DATA };

enum { CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6, CHANNEL7, CHANNEL8, CHANNEL9 };

constexpr unsigned SENT_CHANNELS = 9;
constexpr u16 PACKET_PERIOD = 4000;
constexpr int MAX_PACKET_SIZE = 16;

// These bits are internal. Each packet builder maps them to its own positions, and only FLAG_FLIP
// goes into an X5C frame unshifted, so renumbering it would change byte 14 there.
constexpr u8 FLAG_FLIP = 0x01;     // channel 6
constexpr u8 FLAG_VIDEO = 0x02;    // channel 8
constexpr u8 FLAG_PICTURE = 0x04;  // channel 7
constexpr u8 FLAG_HEADLESS = 0x08; // channel 9

constexpr u8 bind_rx_tx_addr[5] = {0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
constexpr u8 rx_tx_addr_x5c[5] = {0x6D, 0x6A, 0x73, 0x73, 0x73};
constexpr u8 start_chans_1[4] = {10, 26, 42, 58};
constexpr u8 start_chans_2[4] = {42, 10, 66, 34};
constexpr u8 start_chans_3[4] = {26, 58, 18, 50};
constexpr u8 bind_chans[4] = {0x4B, 0x30, 0x40, 0x20};
constexpr u8 bind_chans_x5c[16] = {0x27, 0x1B, 0x39, 0x28, 0x24, 0x22, 0x2E, 0x36,
                                   0x19, 0x21, 0x29, 0x14, 0x1E, 0x12, 0x2D, 0x18};
constexpr u8 data_chans_x5c[15] = {0x1D, 0x2F, 0x26, 0x3D, 0x15, 0x2B, 0x25, 0x24,
                                   0x27, 0x2C, 0x1C, 0x3E, 0x39, 0x2D, 0x22};
// Sent once on channel 8 before binding; the receivers wake on it.
constexpr u8 wake_frame[15] = {0xF9, 0x96, 0x82, 0x1B, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF, 0, 0, 0, 0};

// The BK2421 bank-1 values of this receiver family.
constexpr NRF24L01_Bank1Write bank1[] = {
    {0x00, 4, {0x40, 0x4B, 0x01, 0xE2}},
    {0x01, 4, {0xC0, 0x4B, 0x00, 0x00}},
    {0x02, 4, {0xD0, 0xFC, 0x8C, 0x02}},
    {0x03, 4, {0x99, 0x00, 0x39, 0x21}},
    {0x04, 4, {0xF9, 0x96, 0x82, 0x1B}},
    {0x05, 4, {0x24, 0x06, 0x7F, 0xA6}},
    {0x06, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x07, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x08, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x09, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x0A, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x0B, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x0C, 4, {0x00, 0x12, 0x73, 0x00}},
    {0x0D, 4, {0x46, 0xB4, 0x80, 0x00}},
    {0x0E, 11, {0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF}},
    {0x04, 4, {0xFF, 0x96, 0x82, 0x1B}},
    {0x04, 4, {0xF9, 0x96, 0x82, 0x1B}},
};

// SETUP_AW 0x03 selects 5-byte addresses, matching the 5 bytes written to TX_ADDR. EN_AA 0x00
// turns acknowledgement off, so frames go out without an answer from the receiver.
constexpr NRFREG_Write setup_regs[] = {
    {NRF24L01_00_CONFIG, 0x0C},      {NRF24L01_01_EN_AA, 0x00},     {NRF24L01_02_EN_RXADDR, 0x3F},
    {NRF24L01_03_SETUP_AW, 0x03},    {NRF24L01_04_SETUP_RETR, 0xFF}, {NRF24L01_05_RF_CH, 0x08},
};
constexpr NRFREG_Write setup_regs2[] = {
    {NRF24L01_07_STATUS, 0x70},      {NRF24L01_08_OBSERVE_TX, 0x00}, {NRF24L01_09_CD, 0x00},
    {NRF24L01_0C_RX_ADDR_P2, 0xC3},  {NRF24L01_0D_RX_ADDR_P3, 0xC4}, {NRF24L01_0E_RX_ADDR_P4, 0xC5},
    {NRF24L01_0F_RX_ADDR_P5, 0xC6},  {NRF24L01_11_RX_PW_P0, 0x0A},   {NRF24L01_12_RX_PW_P1, 0x0A},
    {NRF24L01_13_RX_PW_P2, 0x0A},    {NRF24L01_14_RX_PW_P3, 0x0A},   {NRF24L01_15_RX_PW_P4, 0x0A},
    {NRF24L01_16_RX_PW_P5, 0x0A},    {NRF24L01_17_FIFO_STATUS, 0x00},
};

u8 packet[MAX_PACKET_SIZE];
u8 packet_size;
u8 x5c;
u16 counter;
// Its parity pairs the frames per channel, so it is reset together with current_chan.
u32 packet_counter;
u8 tx_power;
u8 throttle, rudder, elevator, aileron;
u8 flags;
u8 rx_tx_addr[5];
u8 current_chan;
// Must hold the longest list given to use_channels(), the 16 X5C bind channels; nothing checks the
// length there.
u8 chans[17];
u8 num_rf_channels;
u8 phase;

// Sign and magnitude; the throttle is then turned into 0..255.
u8 convert_channel(unsigned ch) { return SCALE_SignMagnitude(NRFFAM_Channel(ch, SENT_CHANNELS)); }

// Bit 7 is the sign and the low seven bits the magnitude, so 0x85 is -5, not a two's complement
// number.
bool negative(u8 v) { return v & 0x80; }
u8 magnitude(u8 v) { return v & 0x7F; }

void read_controls()
{
    const u8 t = convert_channel(CHANNEL3);
    // Joins both halves into one rising scale: magnitude 127 below centre gives 0, magnitude 0
    // gives 127 or 128 depending on the sign bit, and magnitude 127 above centre gives 255.
    throttle = (u8)(negative(t) ? 127 - magnitude(t) : 128 + magnitude(t));
    aileron = convert_channel(CHANNEL1);
    elevator = convert_channel(CHANNEL2);
    rudder = convert_channel(CHANNEL4);
    // Rebuilt from zero for each data frame, so a switch turned off clears its bit.
    flags = 0;
    if (NRFFAM_On(CHANNEL6, SENT_CHANNELS))
        flags |= FLAG_FLIP;
    if (NRFFAM_On(CHANNEL7, SENT_CHANNELS))
        flags |= FLAG_PICTURE;
    if (NRFFAM_On(CHANNEL8, SENT_CHANNELS))
        flags |= FLAG_VIDEO;
    if (NRFFAM_On(CHANNEL9, SENT_CHANNELS))
        flags |= FLAG_HEADLESS;
}

// The X5C's trim bytes follow the stick: the receiver expects them moved with it.
u8 trim_positive_up(u8 v) { return (u8)(0x20 + (negative(v) ? 128 + magnitude(v) : 127 - magnitude(v)) / 4); }
// Rises as v goes positive, the mirror of trim_positive_up(). With v = -127, 0 and +127 this
// returns 0x20, 0x40 and 0x5F, while the other returns 0x5F, 0x3F and 0x20.
u8 trim_positive_down(u8 v) { return (u8)(0x20 + (negative(v) ? 127 - magnitude(v) : 128 + magnitude(v)) / 4); }

void build_packet_x5c(u8 bind)
{
    // Bytes 9 to 13 are not set below but count in the checksum, so they must be cleared here.
    for (u8 &b : packet)
        b = 0;
    if (bind) {
        packet[7] = 0xAE;
        packet[8] = 0xA9;
        packet[14] = 0xC0;
        // Already the checksum of this constant frame: 0xAE + 0xA9 + 0xC0 = 0x217, low byte 0x17.
        // Changing any byte above means recomputing it.
        packet[15] = 0x17;
        return;
    }
    read_controls();
    packet[0] = throttle;
    packet[1] = rudder;
    // Flips only the sign bit, reversing the elevator direction in this format; the trim in byte 5
    // is computed from the unflipped value.
    packet[2] = elevator ^ 0x80;
    packet[3] = aileron;
    packet[4] = trim_positive_up(rudder);
    packet[5] = trim_positive_down(elevator);
    packet[6] = trim_positive_up(aileron);
    packet[7] = 0xAE;
    packet[8] = 0xA9;
    packet[14] = (u8)(0x04 | (flags & FLAG_FLIP) | ((flags & FLAG_VIDEO) ? 0x10 : 0) |
                      ((flags & FLAG_PICTURE) ? 0x08 : 0));
    packet[15] = CHECKSUM_Sum8(packet, 15);
}

void build_packet(u8 bind)
{
    if (bind) {
        // The bind frame announces the address, last byte first, that symax_init2() loads for
        // data. It is itself still sent to bind_rx_tx_addr.
        packet[0] = rx_tx_addr[4];
        packet[1] = rx_tx_addr[3];
        packet[2] = rx_tx_addr[2];
        packet[3] = rx_tx_addr[1];
        packet[4] = rx_tx_addr[0];
        packet[5] = 0xAA;
        packet[6] = 0xAA;
        packet[7] = 0xAA;
    } else {
        read_controls();
        packet[0] = throttle;
        packet[1] = elevator;
        packet[2] = rudder;
        packet[3] = aileron;
        packet[4] = (u8)(((flags & FLAG_VIDEO) ? 0x80 : 0) | ((flags & FLAG_PICTURE) ? 0x40 : 0));
        // The shift moves the sign to bit 5 and the top five magnitude bits to bits 0 to 4, so
        // 0xFF becomes 0x3F. Bits 6 and 7 are thus free for the constant here and the flags in the
        // next two bytes.
        packet[5] = (u8)((elevator >> 2) | 0xC0);
        packet[6] = (u8)((rudder >> 2) | ((flags & FLAG_FLIP) ? 0x40 : 0));
        packet[7] = (u8)((aileron >> 2) | ((flags & FLAG_HEADLESS) ? 0x80 : 0));
    }
    packet[8] = 0x00;
    // Must come last, as it covers bytes 0 to 8. Bytes 10 to 15 stay untouched, since packet_size
    // is 10 in this format.
    packet[9] = (u8)(CHECKSUM_Xor8(packet, 9) + 0x55);
}

void send_packet(u8 bind)
{
    if (x5c)
        build_packet_x5c(bind);
    else
        build_packet(bind);
    // Writing ones clears the RX_DR, TX_DS and MAX_RT flags left from the previous frame.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    // 0x2E sets MASK_TX_DS, EN_CRC, CRCO and PWR_UP; PRIM_RX stays 0, which keeps the chip a
    // transmitter.
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x2E);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, chans[current_chan]);
    // Drops a payload still waiting from the last period, so that it can't go out on the new
    // channel.
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, packet_size);

    tfp_printf("pkt %d: chan 0x%02x, bind %d, data %02x", (int)packet_counter, chans[current_chan], bind, packet[0]);
    NRFFAM_TraceBytes(packet, 1, packet_size);

    // Two frames on each channel.
    if (++packet_counter % 2 == 0)
        current_chan = (u8)((current_chan + 1) % num_rf_channels);
    NRFFAM_UpdatePower(&tx_power);
}

void initialize_rx_tx_addr()
{
    // Byte 0 is the seed's own low byte, taken before the first rand32_r() step. As set_channels()
    // uses that byte, the seed also decides the data channels; byte 4 is fixed.
    u32 seed = NRFFAM_IdSeed();
    rx_tx_addr[4] = 0xA2;
    for (u8 i = 0; i < 4; i++) {
        rx_tx_addr[i] = (u8)seed;
        rand32_r(&seed, i);
    }
}

// Four channels from the address's first byte.
void set_channels(u8 address)
{
    // Only the low five bits count: 0x05 and 0x25 both give channels 15, 31, 47 and 63.
    u8 a = address & 0x1F;
    num_rf_channels = 4;
    if (a < 0x10) {
        // Value 6 shares the channels of 7: 17, 33, 49 and 65.
        if (a == 6)
            a = 7;
        for (int i = 0; i < 4; i++)
            chans[i] = (u8)(start_chans_1[i] + a);
    } else if (a < 0x18) {
        for (int i = 0; i < 4; i++)
            chans[i] = (u8)(start_chans_2[i] + (a & 7));
        // Offset 6 first gives 48, 16, 72 and 40; the first two then move up to 49 and 17.
        if (a == 0x16) {
            chans[0]++;
            chans[1]++;
        }
    } else if (a < 0x1E) {
        for (int i = 0; i < 4; i++)
            chans[i] = (u8)(start_chans_3[i] + (a & 7));
    } else {
        // The last two values have no start table: 0x1E gives 33, 65, 24 and 56, and 0x1F gives
        // 33, 65, 25 and 57.
        const u8 last = a == 0x1E ? 0x18 : 0x19;
        chans[0] = 0x21;
        chans[1] = 0x41;
        chans[2] = last;
        chans[3] = (u8)(last + 0x20);
    }
}

// Needs x5c to be set already, because it picks the bit rate, frame size and address. The X5C
// address stays for data as well, while the standard one is replaced after binding.
void symax_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRFREG_WriteList(setup_regs);
    if (x5c) {
        NRF24L01_SetBitrate(NRF24L01_BR_1M);
        packet_size = 16;
    } else {
        NRF24L01_SetBitrate(NRF24L01_BR_250K);
        packet_size = 10;
    }
    NRF24L01_SetPower(Model.tx_power);
    NRFREG_WriteList(setup_regs2);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, x5c ? rx_tx_addr_x5c : bind_rx_tx_addr, 5);
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRF24L01_SetupBK2421(bank1, "");
    NRF24L01_FlushTx();
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x0E);
    NRF24L01_ReadReg(NRF24L01_00_CONFIG);
    // The two writes differ only in PWR_UP, cleared and then set, so the chip powers up with its
    // registers already loaded.
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0C);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
}

// n must not be 0, since send_packet() takes the channel index modulo num_rf_channels.
void use_channels(const u8 *list, u8 n)
{
    for (u8 i = 0; i < n; i++)
        chans[i] = list[i];
    num_rf_channels = n;
}

void symax_init1()
{
    NRF24L01_FlushTx();
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x08);
    NRF24L01_WritePayload(wake_frame, sizeof(wake_frame));
    if (x5c) {
        use_channels(bind_chans_x5c, sizeof(bind_chans_x5c));
    } else {
        // Must run before binding starts: the bind frames and later set_channels() read this
        // address.
        initialize_rx_tx_addr();
        use_channels(bind_chans, sizeof(bind_chans));
    }
    current_chan = 0;
    packet_counter = 0;
}

void symax_init2()
{
    if (x5c) {
        use_channels(data_chans_x5c, sizeof(data_chans_x5c));
    } else {
        set_channels(rx_tx_addr[0]);
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rx_tx_addr, 5);
    }
    // Binding ends after an odd number of frames, so without this restart the first data channel
    // would get only one frame.
    current_chan = 0;
    packet_counter = 0;
}

u16 symax_callback()
{
    switch (phase) {
    case SYMAX_INIT1:
        symax_init1();
        phase = SYMAX_BIND2;
        return 1;
    case SYMAX_BIND2:
        // Four more bind frames follow the one sent here, five in all.
        counter = 4;
        phase = SYMAX_BIND3;
        send_packet(1);
        break;
    case SYMAX_BIND3:
        if (counter) {
            send_packet(1);
            counter--;
        }
        // Tested after the decrement, so the callback that sends the last bind frame also switches
        // to the data channels, and the next one sends data.
        if (counter == 0) {
            symax_init2();
            phase = SYMAX_DATA;
            NRFFAM_BindDone();
        }
        break;
    default:
        send_packet(0);
        break;
    }
    return PACKET_PERIOD;
}

void initialize(u8 /*bind: the module binds at every start*/)
{
    // The callback shares all the state set below, so it must not run until phase and the channel
    // list are consistent again.
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    x5c = Model.proto_opts[PROTOOPTS_X5C] == 1;
    packet_counter = 0;
    flags = 0;
    current_chan = 0;
    use_channels(bind_chans, sizeof(bind_chans));
    symax_init();
    phase = SYMAX_INIT1;
    PROTOCOL_SetBindState(17);
    CLOCK_StartTimer(500, symax_callback);
}

constexpr NRFFAM_Module symax = {
    initialize, 9, 6, 1, symax_opts, nullptr, 0,
};

}  // namespace

uintptr_t SYMAX_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, symax); }
