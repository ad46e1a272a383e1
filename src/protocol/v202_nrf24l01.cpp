// V202: toy helicopters and quadcopters; 16-byte plain nRF24L01 frames every 4 ms on sixteen
// channels from one of four fixed tables, two frames per channel; a blinking LED rate from a
// switch channel; the JXD-506 format adds button fields.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/nrf_regs.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"

namespace {

// The PROTOOPTS values follow the order of the groups in v202_opts, and the FORMAT values the
// order of the choices in its first group, so enums and table must change together.
enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_STARTBIND, PROTOOPTS_BITRATE };
enum { FORMAT_V202 = 0, FORMAT_JXD506 };

const char *const v202_opts[] = {
    "Format", "V202", "JXD-506", nullptr,
    "Re-bind", "No", "Yes", nullptr,
    "250kbps", "No", "Yes", nullptr,
    nullptr,
};

// initialize() picks one of the two INIT2 phases. V202_BIND2 follows if binding, then V202_DATA,
// which the callback handles in its default case.
enum { V202_INIT2 = 0, V202_INIT2_NO_BIND, V202_BIND1, V202_BIND2, V202_DATA };

enum {
    CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6,
    CHANNEL7, CHANNEL8, CHANNEL9, CHANNEL10, CHANNEL11, CHANNEL12,
};

constexpr unsigned SENT_CHANNELS = 12;
constexpr int PACKET_SIZE = 16;
constexpr u16 PACKET_PERIOD = 4000;
constexpr u16 CHECK_PERIOD = 100;
// A frame that has not left after this many checks (a whole frame period) is given up: the
// next one replaces it, so a chip that never reports a sent frame cannot stop the protocol.
constexpr u8 MAX_SEND_CHECKS = PACKET_PERIOD / CHECK_PERIOD;
// Blinking counts lie between 64 and this value; blink_led() takes a larger count as LED held on
// and one below 64 as LED held off.
constexpr u16 LED_BLINK_START = 512;

constexpr u16 FLAG_CAMERA = 0x0001;  // channel 7
constexpr u16 FLAG_VIDEO = 0x0002;   // channel 8
constexpr u16 FLAG_FLIP = 0x0004;    // channel 6
constexpr u16 FLAG_LED = 0x0010;
constexpr u16 FLAG_BIND = 0x00C0;
constexpr u16 FLAG_HEADLESS = 0x0200;  // channel 9
constexpr u16 FLAG_MAG_HOLD = 0x0800;  // channel 10, V202 format
constexpr u16 FLAG_RTH = 0x2000;       // channel 11, V202 format
constexpr u16 FLAG_JXD_RTH = 0x8000;   // channel 11, JXD-506 format

constexpr u8 freq_hopping[4][16] = {
    {0x27, 0x1B, 0x39, 0x28, 0x24, 0x22, 0x2E, 0x36, 0x19, 0x21, 0x29, 0x14, 0x1E, 0x12, 0x2D, 0x18},
    {0x2E, 0x33, 0x25, 0x38, 0x19, 0x12, 0x18, 0x16, 0x2A, 0x1C, 0x1F, 0x37, 0x2F, 0x23, 0x34, 0x10},
    {0x11, 0x1A, 0x35, 0x24, 0x28, 0x18, 0x25, 0x2A, 0x32, 0x2C, 0x14, 0x27, 0x36, 0x34, 0x1C, 0x17},
    {0x22, 0x27, 0x17, 0x39, 0x34, 0x28, 0x2B, 0x1D, 0x18, 0x2A, 0x21, 0x38, 0x10, 0x26, 0x20, 0x1F},
};

constexpr u8 rx_addr_p0[5] = {0x66, 0x88, 0x68, 0x68, 0x68};
constexpr u8 rx_addr_p1[5] = {0x88, 0x66, 0x86, 0x86, 0x86};

// CONFIG 0x0C selects a two-byte CRC with the chip still powered down; v202_init2() adds the
// power-up bit. EN_AA is 0, so no frame waits for an acknowledgement.
constexpr NRFREG_Write setup_regs[] = {
    {NRF24L01_00_CONFIG, 0x0C},   {NRF24L01_01_EN_AA, 0x00},      {NRF24L01_02_EN_RXADDR, 0x3F},
    {NRF24L01_03_SETUP_AW, 0x03}, {NRF24L01_04_SETUP_RETR, 0xFF}, {NRF24L01_05_RF_CH, 0x08},
};
// Writing 0x70 to STATUS clears its three event flags; the 0x10 payload widths equal PACKET_SIZE.
constexpr NRFREG_Write setup_regs2[] = {
    {NRF24L01_07_STATUS, 0x70},     {NRF24L01_0C_RX_ADDR_P2, 0xC3}, {NRF24L01_0D_RX_ADDR_P3, 0xC4},
    {NRF24L01_0E_RX_ADDR_P4, 0xC5}, {NRF24L01_0F_RX_ADDR_P5, 0xC6}, {NRF24L01_11_RX_PW_P0, 0x10},
    {NRF24L01_12_RX_PW_P1, 0x10},   {NRF24L01_13_RX_PW_P2, 0x10},   {NRF24L01_14_RX_PW_P3, 0x10},
    {NRF24L01_15_RX_PW_P4, 0x10},   {NRF24L01_16_RX_PW_P5, 0x10},   {NRF24L01_17_FIFO_STATUS, 0x00},
};

u8 packet[PACKET_SIZE];
u8 packet_sent;
u8 send_checks;
u8 tx_id[3];
// Runs from 0 to 31, twice the table length, so that halving it gives two frames in a row on one
// channel.
u8 rf_ch_num;
u8 rf_channels[16];
// Shared by two phases: bind frames still to send while binding, then the LED blink countdown. It
// is reloaded when binding ends.
u16 counter;
u32 packet_counter;
u8 tx_power;
u16 led_blink_count;
u8 throttle, rudder, elevator, aileron;
u16 flags;
u8 phase;
u8 format;

// 0..255; the channel is limited first, so a channel past 100 % cannot wrap to the far end.
u8 convert_channel(unsigned ch)
{
    // Minus full scale gives (-255 + 256) >> 1 = 0, centre gives 128 and full scale 511 >> 1 =
    // 255.
    const s32 v = SCALE_Limit(NRFFAM_Channel(ch, SENT_CHANNELS), -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE);
    return (u8)((v * 255 / CHANNEL_FULL_SCALE + 256) >> 1);
}

// Bit 7 gives the direction, bits 0..6 the distance from centre.
u8 direction_form(u8 v) { return v >= 128 ? v : (u8)(127 - v); }

void read_controls()
{
    throttle = convert_channel(CHANNEL3);
    rudder = direction_form(convert_channel(CHANNEL4));
    elevator = direction_form(convert_channel(CHANNEL2));
    aileron = direction_form(convert_channel(CHANNEL1));

    // The LED bit belongs to blink_led() and must survive from frame to frame; the other bits are
    // rebuilt from the switches, so a switch turned off clears its flag.
    u16 f = flags & FLAG_LED;
    if (NRFFAM_On(CHANNEL7, SENT_CHANNELS))
        f |= FLAG_CAMERA;
    if (NRFFAM_On(CHANNEL8, SENT_CHANNELS))
        f |= FLAG_VIDEO;
    if (NRFFAM_On(CHANNEL6, SENT_CHANNELS))
        f |= FLAG_FLIP;
    if (NRFFAM_On(CHANNEL9, SENT_CHANNELS))
        f |= FLAG_HEADLESS;
    // Channel 11 sets a different bit in each format. Channel 10 has no flag in the JXD-506
    // format, where build_packet() puts it into byte 11.
    if (format == FORMAT_JXD506) {
        if (NRFFAM_On(CHANNEL11, SENT_CHANNELS))
            f |= FLAG_JXD_RTH;
    } else {
        if (NRFFAM_On(CHANNEL10, SENT_CHANNELS))
            f |= FLAG_MAG_HOLD;
        if (NRFFAM_On(CHANNEL11, SENT_CHANNELS))
            f |= FLAG_RTH;
    }
    flags = f;

    // Channel 5 sets the blink rate; its two ends keep the LED on or off.
    const s32 led = SCALE_Limit(NRFFAM_Channel(CHANNEL5, SENT_CHANNELS), -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE);
    // Between the ends the count is linear: centre gives 288, and led = 5000 gives 288 - 112 =
    // 176. The ends get 513 and 63, just outside the blinking range.
    if (led == -CHANNEL_FULL_SCALE)
        led_blink_count = LED_BLINK_START + 1;
    else if (led == CHANNEL_FULL_SCALE)
        led_blink_count = 63;
    else
        led_blink_count = (u16)(288 - led * 448 / 20000);
    // A shorter count takes effect at once instead of after the old countdown. Bind frames do not
    // come through here, so their use of counter is not disturbed.
    if (led_blink_count < counter)
        counter = led_blink_count;
}

void build_packet(u8 bind)
{
    // A bind frame leaves bytes 0 to 6 and 11 to 13 at zero, and so does a V202 data frame with
    // bytes 11 to 13.
    for (u8 &b : packet)
        b = 0;
    if (!bind) {
        read_controls();
        packet[0] = throttle;
        packet[1] = rudder;
        packet[2] = elevator;
        packet[3] = aileron;
        packet[4] = 0x40;  // trims centred
        packet[5] = 0x40;
        packet[6] = 0x40;
        if (format == FORMAT_JXD506) {
            // Channel 12 acts as a three-position switch: -5000 sets 0x02, 5000 sets 0x01, and the
            // middle sets neither.
            const s32 ch12 = NRFFAM_Channel(CHANNEL12, SENT_CHANNELS);
            packet[11] = (u8)((NRFFAM_On(CHANNEL10, SENT_CHANNELS) ? 0x40 : 0) | (ch12 < -4999 ? 0x02 : 0) |
                              (ch12 > 4999 ? 0x01 : 0));
            packet[12] = 0x40;
            packet[13] = 0x40;
        }
    }
    // The 16 flag bits are split between bytes 10 and 14. FLAG_BIND lies in the low half, so a
    // bind frame has 0 in byte 10 and 0xC0 in byte 14.
    const u16 f = bind ? FLAG_BIND : flags;
    packet[7] = tx_id[0];
    packet[8] = tx_id[1];
    packet[9] = tx_id[2];
    packet[10] = (u8)(f >> 8);
    packet[14] = (u8)(f & 0xFF);
    // The sum covers bytes 0 to 14, so it has to be taken after they are filled.
    packet[15] = CHECKSUM_Sum8(packet, 15);
}

void send_packet(u8 bind)
{
    build_packet(bind);
    packet_sent = 0;
    // The channel is set before the payload is written, and the index moves on afterwards: 0 and 1
    // use entry 0, 30 and 31 use entry 15, then it wraps.
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[rf_ch_num / 2]);
    rf_ch_num = (u8)((rf_ch_num + 1) & 0x1F);
    // A frame that still_sending() gave up on may remain in the chip; flushing drops it before the
    // new one goes in.
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    packet_counter++;
    packet_sent = 1;
    send_checks = 0;
    // True once per full round of 32 frames, about every 128 ms.
    if (rf_ch_num == 0)
        NRFFAM_UpdatePower(&tx_power);
    if (packet_counter == 1) {
        tfp_printf("Raw channels: %d, %d, %d, %d, %d, %d, %d, %d\n", (int)Channels[0], (int)Channels[1],
                   (int)Channels[2], (int)Channels[3], (int)Channels[4], (int)Channels[5], (int)Channels[6],
                   (int)Channels[7]);
        tfp_printf("Aileron %d, elevator %d, throttle %d, rudder %d, led_blink_count %d\n", aileron, elevator,
                   throttle, rudder, led_blink_count);
    }
}

// 1 while the last frame is still in the chip and worth waiting for.
int still_sending()
{
    // The chip is not asked until a first frame has been written.
    if (!packet_sent || NRFFAM_TxState() == NRFFAM_TX_SENT)
        return 0;
    // send_packet() resets the count, so a frame gets 40 checks of 100 µs on top of the 4 ms
    // already waited.
    if (send_checks >= MAX_SEND_CHECKS)
        return 0;
    send_checks++;
    tfp_printf("Packet not sent yet\n");
    return 1;
}

void initialize_tx_id()
{
    const u32 id = NRFFAM_IdSeed();
    tx_id[0] = (u8)(id >> 16);
    tx_id[1] = (u8)(id >> 8);
    tx_id[2] = (u8)id;
    // The id alone fixes the hopping: the low two bits of the sum pick the row, and bits 2 to 4
    // give an increment of 0 to 7. A sum of 0x12 picks row 2 and increment 4, so entry 0x2C
    // becomes 0x30 and is moved to 0x2D.
    const u8 sum = (u8)(tx_id[0] + tx_id[1] + tx_id[2]);
    const u8 increment = (u8)((sum & 0x1E) >> 2);
    const u8 *row = freq_hopping[sum & 3];
    for (int i = 0; i < 16; i++) {
        u8 c = (u8)(row[i] + increment);
        // The receivers skip channels at the start of a 16-channel block.
        if ((c & 0x0F) == 0)
            c = (u8)(c - 3);
        rf_channels[i] = c;
    }
}

void v202_init()
{
    NRF24L01_Initialize();
    NRFREG_WriteList(setup_regs);
    NRF24L01_SetBitrate(Model.proto_opts[PROTOOPTS_BITRATE] == 1 ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRFREG_WriteList(setup_regs2);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rx_addr_p0, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0B_RX_ADDR_P1, rx_addr_p1, 5);
    // The transmit address is the same as that of receive pipe 0.
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rx_addr_p0, 5);
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_B, "");
}

void v202_init2()
{
    NRF24L01_FlushTx();
    packet_sent = 0;
    rf_ch_num = 0;
    NRF24L01_SetTxRxMode(TX_EN);
    // The earlier 0x0C plus the power-up bit; the callback then waits 150 µs before the first
    // frame.
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
}

void blink_led()
{
    if (led_blink_count > LED_BLINK_START) {
        flags |= FLAG_LED;
    } else if (led_blink_count < 64) {
        flags &= (u16)~FLAG_LED;
    } else if (counter <= 1) {
        // A finished countdown reloads and flips the LED bit. The held states above leave counter
        // alone.
        counter = led_blink_count;
        flags ^= FLAG_LED;
    } else {
        counter--;
    }
}

u16 v202_callback()
{
    switch (phase) {
    case V202_INIT2:
        v202_init2();
        NRFFAM_BindTune();
        phase = V202_BIND2;
        return 150;
    case V202_INIT2_NO_BIND:
        v202_init2();
        phase = V202_DATA;
        return 150;
    case V202_BIND2:
        if (still_sending())
            return CHECK_PERIOD;
        send_packet(1);
        // The count starts at 5, so five bind frames go out. After the fifth, counter becomes the
        // blink countdown and the flags start clear, with the LED off.
        if (--counter == 0) {
            phase = V202_DATA;
            counter = led_blink_count;
            flags = 0;
            NRFFAM_BindDone();
        }
        break;
    default:
        // Runs before the send check, so the blink countdown moves on each callback of this phase,
        // including the 100 µs rechecks.
        blink_led();
        if (still_sending())
            return CHECK_PERIOD;
        send_packet(0);
        break;
    }
    return PACKET_PERIOD;
}

void initialize(u8 bind)
{
    // The callback uses the same chip and variables, so it must not run while they are being set
    // up.
    CLOCK_StopTimer();
    if (Model.proto_opts[PROTOOPTS_STARTBIND] == 1)
        bind = 1;
    format = Model.proto_opts[PROTOOPTS_FORMAT] == FORMAT_JXD506 ? FORMAT_JXD506 : FORMAT_V202;
    tx_power = (u8)Model.tx_power;
    packet_counter = 0;
    packet_sent = 0;
    send_checks = 0;
    flags = 0;
    led_blink_count = LED_BLINK_START;
    v202_init();
    if (bind) {
        phase = V202_INIT2;
        counter = 5;
        PROTOCOL_SetBindState(20);
    } else {
        phase = V202_INIT2_NO_BIND;
        // Without binding, counter is already the blink countdown, so this sets the time to the
        // first LED change.
        counter = 250;
    }
    // Fills tx_id and rf_channels, which the first frame needs; the timer therefore starts last.
    initialize_tx_id();
    CLOCK_StartTimer(50000, v202_callback);
}

constexpr NRFFAM_Module v202 = {
    initialize, 12, 6, 0, v202_opts, nullptr, 0,
};

}  // namespace

uintptr_t V202_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, v202); }
