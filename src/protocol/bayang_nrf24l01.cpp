// Bayang: toy quadcopters with an XN297 receiver; 15-byte frames on four hopping channels,
// three bind frames at every start, optional battery telemetry from the model.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"
#include "telemetry.h"

namespace {

// Drives the radio from one 450 us timer callback. initialize derives the address and hop
// channels, sets the chip up on the bind address and starts the timer; bay_callback then spends
// ten calls on binding, switches to the address the bind frames announced and stays in the data
// phase. One packet buffer serves both directions: send_packet fills it completely for each frame,
// and check_rx receives into it between frames. bay_count spaces the frames: with telemetry off a
// frame leaves on every second call, with it on every fifth, and the four calls between poll for
// an answer.
enum { PROTOOPTS_TELEMETRY = 0 };

const char *const bay_opts[] = {"Telemetry", "Off", "On", nullptr, nullptr};

enum { Bayang_INIT1 = 0, Bayang_BIND2, Bayang_DATA };

constexpr int PACKET_SIZE = 15;
constexpr u16 CALLBACK_US = 450;
// With a frame on every fourth callback, ten callbacks give three bind frames, sent when counter
// stands at 10, 6 and 2.
constexpr u16 BIND_CALLBACKS = 10;
constexpr u16 TELEMETRY_WINDOW = 1000;  // callbacks, about 450 ms

enum {
    CHANNEL1 = 0, CHANNEL2, CHANNEL3, CHANNEL4, CHANNEL5, CHANNEL6,
    CHANNEL7, CHANNEL8, CHANNEL9, CHANNEL10, CHANNEL11,
};

u8 packet[PACKET_SIZE];
u8 rx_tx_addr[5];
u8 txid[3];
u8 rf_channels[4];
u8 rf_chan;
u8 phase;
u16 counter;
u8 bay_count;
// Latched from the model option in initialize, so frame type and timing stay the same until the
// next start even if the option is edited.
u8 telemetry;
u16 telemetry_count;
u16 last_telemetry_count;
u16 loopcount;
u8 tx_power;

const u8 bind_addr[5] = {0, 0, 0, 0, 0};

// The frame has a field for every channel it carries, whatever the model's channel count.
u16 scale_channel(u8 ch, u16 destMin, u16 destMax) { return (u16)SCALE_Range(Channels[ch], destMin, destMax); }

bool on(u8 ch) { return Channels[ch] > 0; }

// Eight-bit sum, modulo 256, of the first 14 bytes of packet. send_packet stores it last, after
// every other byte is set, and check_rx recomputes it over a received frame.
u8 checksum()
{
    u8 sum = 0;
    for (int i = 0; i < PACKET_SIZE - 1; i++)
        sum = (u8)(sum + packet[i]);
    return sum;
}

// The receiver's trim field takes bits 4..9 of the stick value itself.
void put_stick(int at, u16 v)
{
    // Example: v = 512 gives 2 from the high bits plus 0x80 from bits 4..9, so 0x82, followed by
    // 0x00. With v at most 1023 the two parts share no bits and the sum cannot carry.
    packet[at] = (u8)((v >> 8) + ((v >> 2) & 0xFC));
    packet[at + 1] = (u8)(v & 0xFF);
}

// Builds one frame in packet and hands it to the chip. A bind frame announces the address and the
// four hop channels the data frames will use, so initialize_txid must have run before.
void send_packet(u8 bind)
{
    if (bind) {
        // The first byte tells the receiver whether this transmitter will listen for telemetry.
        packet[0] = telemetry ? 0xA3 : 0xA4;
        for (int i = 0; i < 5; i++)
            packet[1 + i] = rx_tx_addr[i];
        for (int i = 0; i < 4; i++)
            packet[6 + i] = rf_channels[i];
        packet[10] = txid[0];
        packet[11] = txid[1];
    } else {
        packet[0] = 0xA5;
        packet[1] = 0xFA;
        packet[2] = (u8)((on(CHANNEL6) ? 0x08 : 0) | (on(CHANNEL7) ? 0x20 : 0) | (on(CHANNEL8) ? 0x10 : 0) |
                         (on(CHANNEL9) ? 0x02 : 0) | (on(CHANNEL10) ? 0x01 : 0));
        packet[3] = on(CHANNEL5) ? 0x80 : 0;
        put_stick(4, scale_channel(CHANNEL1, 1023, 0));
        put_stick(6, scale_channel(CHANNEL2, 0, 1023));
        const u16 t = scale_channel(CHANNEL3, 0, 1023);
        // Throttle has the same two-byte layout as the sticks, but its upper six bits are the
        // constant 0x7C instead of a trim taken from the value. Full throttle, 1023, is sent as
        // 0x7F 0xFF.
        packet[8] = (u8)((t >> 8) + 0x7C);
        packet[9] = (u8)(t & 0xFF);
        put_stick(10, scale_channel(CHANNEL4, 1023, 0));
    }
    packet[12] = txid[2];
    packet[13] = 0x0A;
    packet[14] = checksum();

    u8 next = 0;
    if (bind) {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0);
    } else {
        // The hop index moves on with data frames only. The channel register then stays put until
        // the next frame, so an answer is awaited on the channel its frame used.
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[rf_chan]);
        rf_chan = (u8)((rf_chan + 1) % 4);
        next = rf_channels[rf_chan];
    }
    // Writing ones to the status register clears the chip's three interrupt flags.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    // Clearing RX_DR above hides an answer that came after the last poll; left in the FIFO,
    // three of them would fill it and the chip would take no telemetry ever again.
    if (telemetry)
        NRF24L01_FlushRx();
    XN297_WritePayload(packet, PACKET_SIZE);
    NRF24L01_SetTxRxMode(TXRX_OFF);
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_Configure(0x0E);
    if (telemetry)
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x03);  // powered and listening for the answer
    NRFFAM_UpdatePower(&tx_power);

    tfp_printf("next chan 0x%02x, bind %d, data %02x", next, bind, packet[0]);
    NRFFAM_TraceBytes(packet, 1, PACKET_SIZE);
}

// Polls once for an answer and publishes it. A frame with another first byte or a wrong sum is
// dropped, and neither the telemetry values nor the count for frame_loss_window change.
void check_rx()
{
    if (!NRFFAM_Receive(packet, PACKET_SIZE, 1))
        return;
    if (packet[0] != 0x85 || packet[14] != checksum())
        return;
    // Voltages are 11 bits wide: high byte 3 and low byte 0x10 give 3 * 256 + 16 = 784. Bit 3 of
    // the same high byte is a separate flag, hence the mask of 7.
    Telemetry.value[TELEM_DSM_FLOG_VOLT1] = ((packet[3] & 7) << 8) | packet[4];
    Telemetry.value[TELEM_DSM_FLOG_VOLT2] = ((packet[5] & 7) << 8) | packet[6];
    Telemetry.value[TELEM_DSM_FLOG_HOLDS] = packet[7] * 2;
    Telemetry.value[TELEM_DSM_FLOG_FADESL] = (packet[3] & 0x08) ? 100 : 0;
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_VOLT1);
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_VOLT2);
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_HOLDS);
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FADESL);
    telemetry_count++;
}

// Runs on each telemetry data callback and closes a window on the 1001st. The stored value is the
// number of valid answers in that window, but it is flagged as updated only when it is lower than
// in the window before.
void frame_loss_window()
{
    if (++loopcount <= TELEMETRY_WINDOW)
        return;
    loopcount = 0;
    Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = telemetry_count;
    if (telemetry_count < last_telemetry_count)
        TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FRAMELOSS);
    last_telemetry_count = telemetry_count;
    telemetry_count = 0;
}

u16 bay_callback()
{
    switch (phase) {
    case Bayang_INIT1:
        NRFFAM_BindTune();
        phase = Bayang_BIND2;
        break;
    case Bayang_BIND2:
        if (counter) {
            if (bay_count == 0)
                send_packet(1);
            bay_count = (u8)((bay_count + 1) % 4);
            counter--;
        }
        if (counter == 0) {
            // The switch happens in the same call that uses up the last bind count, after the
            // final bind frame had one full callback to leave on the bind address.
            XN297_SetTXAddr(rx_tx_addr, 5);
            XN297_SetRXAddr(rx_tx_addr, 5);
            phase = Bayang_DATA;
            NRFFAM_BindDone();
        }
        break;
    default:
        if (!telemetry) {
            if (bay_count == 0)
                send_packet(0);
            bay_count = (u8)((bay_count + 1) % 2);
        } else {
            frame_loss_window();
            if (bay_count == 0)
                send_packet(0);
            else
                check_rx();
            bay_count = (u8)((bay_count + 1) % 5);
        }
        break;
    }
    return CALLBACK_US;
}

void initialize_txid()
{
    u32 s = NRFFAM_IdSeed();
    txid[0] = (u8)(s >> 8);
    txid[1] = (u8)(s >> 16);
    txid[2] = (u8)(s >> 24);
    rx_tx_addr[0] = (u8)s;
    NRFFAM_IdNext(&s);
    for (int i = 0; i < 4; i++)
        rx_tx_addr[1 + i] = (u8)(s >> (8 * i));
    NRFFAM_IdNext(&s);
    // x lies in 16..47, so the other two channels lie in 48..79 and 80..111 and the four never
    // coincide. Low bits of 5 give channels 0, 21, 53 and 85.
    const u8 x = (u8)((s & 0x1F) + 0x10);
    rf_channels[0] = 0;
    rf_channels[1] = x;
    rf_channels[2] = (u8)(x + 32);
    rf_channels[3] = (u8)(x + 64);
}

void bay_init()
{
    NRFFAM_ChipSetup s{};
    s.xn297 = 1;
    s.tx_addr = bind_addr;
    s.addr_len = 5;
    s.en_aa = 0;
    s.en_rxaddr = 1;
    s.rx_pw_p0 = PACKET_SIZE;
    s.setup_retr = 0;
    s.bitrate = NRF24L01_BR_1M;
    s.dynpd = 0;
    s.feature = 1;
    s.bank1 = NRF24L01_BANK1_SET_A;
    s.end_in_tx = 1;
    // The first bind frame must already carry the XN297 CRC, or no receiver takes it.
    s.xn297_config = 0x0E;
    NRFFAM_SetupChip(s);
}

void initialize(u8 /*bind: the module binds at every start*/)
{
    // The callback shares all the state reset below, so the timer must stand still until the
    // set-up is complete.
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    counter = BIND_CALLBACKS;
    bay_count = 0;
    rf_chan = 0;
    loopcount = 0;
    telemetry_count = 0;
    last_telemetry_count = 0;
    telemetry = Model.proto_opts[PROTOOPTS_TELEMETRY] == 1;
    if (telemetry) {
        Telemetry.value[TELEM_DSM_FLOG_VOLT1] = 888;
        Telemetry.value[TELEM_DSM_FLOG_VOLT2] = 888;
    }
    initialize_txid();
    bay_init();
    phase = Bayang_INIT1;
    PROTOCOL_SetBindState(4);
    CLOCK_StartTimer(500, bay_callback);
}

// Reads the option directly, not the latched telemetry flag, so it answers correctly before the
// protocol has been started.
int telemetry_state() { return Model.proto_opts[PROTOOPTS_TELEMETRY] == 1 ? PROTO_TELEM_ON : PROTO_TELEM_OFF; }

constexpr NRFFAM_Module bayang = {
    initialize, 11, 11, 1, bay_opts, telemetry_state, TELEM_DSM,
};

}  // namespace

uintptr_t Bayang_Cmds(ProtoCmds cmd) { return NRFFAM_Cmds(cmd, bayang); }
