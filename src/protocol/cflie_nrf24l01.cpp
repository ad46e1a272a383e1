// CFlie: a small open-source quadcopter speaking CRTP over the nRF24L01 with the chip's own
// acknowledgements. Sends attitude set-points, finds the craft by scanning channels and bit
// rates when no address is set, and reads its battery voltages through a log block.
#include "config/model.h"
#include "mixer.h"
#include "protocol/common/ack_payload.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_family.h"
#include "telemetry.h"

namespace {

// Flies the craft with acknowledged frames and uses each acknowledgement both as proof of delivery
// and as the carrier of the craft's answers. initialize turns the model's id into channel, rate
// and first phase; cflie_callback then scans, sets up the log block or goes straight to sending
// set-points. Each sender fills tx_packet and calls send_packet, and a later call asks packet_ack
// for the outcome, which leaves any answer in rx_packet for ack_payload. Sending and checking
// alternate: a new set-point in the data phase waits until the previous frame was acknowledged or
// lost.
enum { PROTOOPTS_TELEMETRY = 0 };
enum { TELEM_OFF = 0, TELEM_ON };

const char *const cflie_opts[] = {"Telemetry", "Off", "On", nullptr, nullptr};

// The INIT phases come before there is a frame to check: CFLIE_INIT_SEARCH and CFLIE_INIT_DATA
// send the first one and move on to CFLIE_SEARCH and CFLIE_DATA, which begin by asking what became
// of the last.
enum { CFLIE_INIT_SEARCH = 0, CFLIE_INIT_TELEMETRY, CFLIE_INIT_DATA, CFLIE_SEARCH, CFLIE_DATA };

// Each request has a SEND state, which transmits and moves on at once, and an ACK state, which may
// last many calls until the answer comes.
enum {
    CFLIE_TELEM_SETUP_STATE_INIT = 0,
    CFLIE_TELEM_SETUP_STATE_SEND_CMD_GET_INFO,
    CFLIE_TELEM_SETUP_STATE_ACK_CMD_GET_INFO,
    CFLIE_TELEM_SETUP_STATE_SEND_CMD_GET_ITEM,
    CFLIE_TELEM_SETUP_STATE_ACK_CMD_GET_ITEM,
    CFLIE_TELEM_SETUP_STATE_SEND_CONTROL_CREATE_BLOCK,
    CFLIE_TELEM_SETUP_STATE_ACK_CONTROL_CREATE_BLOCK,
    CFLIE_TELEM_SETUP_STATE_SEND_CONTROL_START_BLOCK,
    CFLIE_TELEM_SETUP_STATE_ACK_CONTROL_START_BLOCK,
    CFLIE_TELEM_SETUP_STATE_COMPLETE,
};

enum {
    CRTP_PORT_CONSOLE = 0,
    CRTP_PORT_PARAM = 2,
    CRTP_PORT_COMMANDER = 3,
    CRTP_PORT_MEM = 4,
    CRTP_PORT_LOG = 5,
    CRTP_PORT_PLATFORM = 13,
    CRTP_PORT_LINK = 15,
};
enum { CRTP_LOG_CHAN_TOC = 0, CRTP_LOG_CHAN_SETTINGS, CRTP_LOG_CHAN_LOGDATA };
enum { CRTP_LOG_TOC_CMD_ELEMENT = 0, CRTP_LOG_TOC_CMD_INFO };
enum {
    CRTP_LOG_SETTINGS_CMD_CREATE_BLOCK = 0,
    CRTP_LOG_SETTINGS_CMD_APPEND_BLOCK,
    CRTP_LOG_SETTINGS_CMD_DELETE_BLOCK,
    CRTP_LOG_SETTINGS_CMD_START_LOGGING,
    CRTP_LOG_SETTINGS_CMD_STOP_LOGGING,
    CRTP_LOG_SETTINGS_CMD_RESET_LOGGING,
};
// PKT_PENDING means ask again later; the other two settle the frame and allow the next one.
enum { PKT_PENDING = 0, PKT_ACKED, PKT_TIMEOUT };

constexpr u8 vbat_var_type = 2;
constexpr u8 extvbat_var_type = 2;
constexpr u8 LOG_BLOCK = 1;
constexpr u8 LOG_PERIOD = 50;  // x 10 ms

constexpr unsigned SENT_CHANNELS = 5;
constexpr u16 PACKET_PERIOD = 10000;
constexpr u16 CHECK_PERIOD = 500;
// Checks of a frame the chip has not finished with before it counts as lost: the chip gives
// up far sooner (four tries of 500 us), so only a chip that never answers reaches this.
constexpr u8 MAX_PENDING_CHECKS = PACKET_PERIOD / CHECK_PERIOD;
// The scan goes up to channel 126; the step after it starts over at 0 with the next rate.
constexpr u8 LAST_SCAN_CHANNEL = 126;

// Shared by set-points and log requests, so a frame must be built and sent within one call.
u8 tx_packet[32];
u8 tx_payload_len;
u8 rx_packet[32];
u8 rx_payload_len;
u8 rx_tx_addr[5];
u8 rf_channel;
u8 data_rate = NRF24L01_BR_250K;  // a rate code the id does not give keeps the last start's
u8 phase;
u8 telemetry_setup_state;
u8 toc_size, next_toc_variable, vbat_var_id, extvbat_var_id;
u32 packet_counter;
u8 tx_power;
u32 frameloss;  // wide enough never to wrap back to a small count
u16 dbg_cnt;
u8 pending_checks;

// Port in the high nibble, channel in the low two bits: log port 5 with channel 1 gives 0x51.
u8 crtp_create_header(u8 port, u8 channel) { return (u8)((port << 4) | (channel & 3)); }

// A view into rx_packet, not a copy. It is valid until the next packet_ack, and empty when the
// last check brought no payload.
std::span<const u8> ack_payload() { return std::span<const u8>(rx_packet, rx_payload_len); }

// Sends tx_payload_len bytes of tx_packet, both set by the caller. A frame given up after its last
// retry stays in the chip's transmit FIFO and its MAX_RT flag blocks further sending, so both are
// cleared first. Emptying the receive FIFO drops answers nobody read, so a payload found later
// belongs to this frame's acknowledgement.
void send_packet()
{
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x30);  // clear TX_DS and MAX_RT
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WritePayload(tx_packet, tx_payload_len);
    packet_counter++;
    pending_checks = 0;
    NRFFAM_UpdatePower(&tx_power);
}

// Reports the fate of the last frame. Every path sets rx_payload_len, so an old answer cannot be
// read twice. On success the payload is taken out of the chip, which is why callers ask once per
// call and keep the result.
int packet_ack()
{
    if (++dbg_cnt > 50) {
        tfp_printf("S: %02x\n", NRF24L01_ReadReg(NRF24L01_07_STATUS));
        dbg_cnt = 0;
    }
    switch (NRFFAM_TxState()) {
    case NRFFAM_TX_SENT:
        // A width beyond 32 bytes is flushed: the acknowledgement stands, its payload is dropped.
        rx_payload_len = (u8)NRFFAM_ReadDynamic(rx_packet);
        return PKT_ACKED;
    case NRFFAM_TX_LOST:
        rx_payload_len = 0;
        return PKT_TIMEOUT;
    default:
        rx_payload_len = 0;
        // A chip that never reports is taken as having lost the frame.
        if (++pending_checks >= MAX_PENDING_CHECKS) {
            pending_checks = 0;
            return PKT_TIMEOUT;
        }
        return PKT_PENDING;
    }
}

// Steps to the next channel and pings there. The step comes first, so a scan starting at channel 0
// first tries channel 1 and reaches 0 only after the wrap at 126, with the next rate. Rates go
// from 250 kbit/s to 1 and 2 Mbit/s and round again; at about 10 ms a step, 127 channels take some
// 1.3 s per rate.
void send_search_packet()
{
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x30);
    NRF24L01_FlushTx();
    if (rf_channel >= LAST_SCAN_CHANNEL) {
        rf_channel = 0;
        switch (data_rate) {
        case NRF24L01_BR_1M: data_rate = NRF24L01_BR_2M; break;
        case NRF24L01_BR_2M: data_rate = NRF24L01_BR_250K; break;
        default: data_rate = NRF24L01_BR_1M; break;
        }
    } else {
        rf_channel++;
    }
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channel);
    NRF24L01_SetBitrate(data_rate);
    // One byte is enough, as the scan only looks for an acknowledgement and not for its contents.
    const u8 ping = 0xFF;
    NRF24L01_WritePayload(&ping, 1);
    packet_counter++;
    pending_checks = 0;
}

// The single-precision value of a 16.16 fixed-point number, truncated to 24 bits.
u32 frac2float(s32 n)
{
    // Zero has no leading one bit, so the loop below would never end.
    if (n == 0)
        return 0;
    const u32 sign = n < 0 ? 0x80000000u : 0;
    // Negating as unsigned also handles the most negative value, whose magnitude does not fit in
    // s32.
    u32 mag = n < 0 ? (u32)0 - (u32)n : (u32)n;
    // Bit 31 of a 16.16 number weighs 2^15, and each shift lowers the exponent by one. For 1.0,
    // which is 65536, 15 shifts leave exponent 0 and the result is 0x3F800000; -1.5 gives
    // 0xBFC00000.
    int exp = 15;
    while (!(mag & 0x80000000u)) {
        mag <<= 1;
        exp--;
    }
    // The leading one is implied by the float format, so the mask removes it.
    return sign | ((u32)(exp + 127) << 23) | ((mag >> 8) & 0x7FFFFF);
}

// Low byte first: 1.0 goes out as 00 00 80 3F.
void put_u32(int at, u32 v)
{
    for (int i = 0; i < 4; i++)
        tx_packet[at + i] = (u8)(v >> (8 * i));
}

// Negates the stick and returns value / div in 16.16. A value of 10000 with div 200 gives -50
// degrees, or -3276800. The 64-bit product matters once the value exceeds 32767.
s32 fixed(s32 value, s32 div) { return (s32)(-(int64_t)value * 65536 / div); }

// Builds and sends one set-point: a header, three floats for roll, pitch and yaw, and a 16-bit
// thrust, 15 bytes in all. It replaces whatever was in tx_packet.
void send_cmd_packet()
{
    // 16.16 fixed point: +-50 degrees of roll and pitch, +-400 degrees per second of yaw.
    const s32 r = fixed(NRFFAM_Channel(0, SENT_CHANNELS), 200);
    const s32 p = fixed(NRFFAM_Channel(1, SENT_CHANNELS), 200);
    const s32 y = fixed(NRFFAM_Channel(3, SENT_CHANNELS), 25);
    // The limit protects the wrap in the next line: a stick at 10001 would come out as thrust 2
    // instead of full.
    const s32 t3 = SCALE_Limit(NRFFAM_Channel(2, SENT_CHANNELS), -CHANNEL_FULL_SCALE, CHANNEL_FULL_SCALE);
    // Relies on the cast wrapping modulo 65536. With a full scale of 10000, the top gives -1,
    // which becomes 65535, the centre gives 35535 and the bottom 5535, which the cut-off turns
    // into 0. The smallest thrust sent is 6000, from a stick at -9845.
    u16 thrust = (u16)(t3 * 3 - 30001);
    if (thrust <= 5999)
        thrust = 0;  // the lowest stick stops the motors
    s32 roll = r, pitch = p;
    if (NRFFAM_Channel(4, SENT_CHANNELS) < 0) {
        // X configuration: the axes turn by 45 degrees.
        roll = (s32)(((int64_t)p + r) * 181 / 256);
        pitch = (s32)(((int64_t)p - r) * 181 / 256);
    }
    tx_packet[0] = crtp_create_header(CRTP_PORT_COMMANDER, 0);
    put_u32(1, frac2float(roll));
    put_u32(5, frac2float(pitch));
    put_u32(9, frac2float(y));
    tx_packet[13] = (u8)thrust;
    tx_packet[14] = (u8)(thrust >> 8);
    tx_payload_len = 15;
    send_packet();
    // Prints once in 256 frames; send_packet has already counted this one.
    if ((packet_counter & 0xFF) == 1) {
        tfp_printf("Raw channels: %d, %d, %d, %d, %d, %d, %d, %d\n", (int)Channels[0], (int)Channels[1],
                   (int)Channels[2], (int)Channels[3], (int)Channels[4], (int)Channels[5], (int)Channels[6],
                   (int)Channels[7]);
        tfp_printf("Roll %d, pitch %d, yaw %d, thrust %d\n", (int)((int64_t)roll * 100 / 65536),
                   (int)((int64_t)pitch * 100 / 65536), (int)((int64_t)y * 100 / 65536), thrust);
    }
}

void send_log(std::initializer_list<u8> bytes)
{
    u8 n = 0;
    for (u8 b : bytes)
        tx_packet[n++] = b;
    tx_payload_len = n;
    send_packet();
}

// Outcome of a waiting state: the answer it waits for, a null answer, or anything else.
enum { WAIT_OTHER, WAIT_NULL, WAIT_ANSWER };

// Takes one step per call, 10 ms apart, and returns nonzero once the log block runs. In a waiting
// state the expected answer moves it on, a null answer brings a new request on the next call, and
// anything else leaves the state alone and sends a set-point. That set-point's acknowledgement is
// checked next, so a late answer is still picked up, and a lost request is repeated once a null
// answer arrives.
int telemetry_setup_state_machine()
{
    const u8 toc = crtp_create_header(CRTP_PORT_LOG, CRTP_LOG_CHAN_TOC);
    const u8 settings = crtp_create_header(CRTP_PORT_LOG, CRTP_LOG_CHAN_SETTINGS);
    int outcome = WAIT_OTHER;
    auto acked = [] { return packet_ack() == PKT_ACKED; };
    switch (telemetry_setup_state) {
    case CFLIE_TELEM_SETUP_STATE_INIT:
        toc_size = 0;
        next_toc_variable = 0;
        vbat_var_id = 0;
        extvbat_var_id = 0;
        [[fallthrough]];
    case CFLIE_TELEM_SETUP_STATE_SEND_CMD_GET_INFO:
        send_log({toc, CRTP_LOG_TOC_CMD_INFO});
        telemetry_setup_state = CFLIE_TELEM_SETUP_STATE_ACK_CMD_GET_INFO;
        return 0;
    case CFLIE_TELEM_SETUP_STATE_ACK_CMD_GET_INFO:
        if (acked()) {
            if (ACKPAY_CflieTocInfo(ack_payload(), &toc_size)) {
                telemetry_setup_state = CFLIE_TELEM_SETUP_STATE_SEND_CMD_GET_ITEM;
                outcome = WAIT_ANSWER;
            } else if (ACKPAY_CflieNull(ack_payload())) {
                telemetry_setup_state = CFLIE_TELEM_SETUP_STATE_SEND_CMD_GET_INFO;
                outcome = WAIT_NULL;
            }
        }
        break;
    case CFLIE_TELEM_SETUP_STATE_SEND_CMD_GET_ITEM:
        send_log({toc, CRTP_LOG_TOC_CMD_ELEMENT, next_toc_variable});
        telemetry_setup_state = CFLIE_TELEM_SETUP_STATE_ACK_CMD_GET_ITEM;
        return 0;
    case CFLIE_TELEM_SETUP_STATE_ACK_CMD_GET_ITEM:
        if (acked()) {
            const ACKPAY_TocItem item = ACKPAY_CflieTocItem(ack_payload(), next_toc_variable);
            if (item != ACKPAY_TOC_NOT_IT) {
                if (item == ACKPAY_TOC_VBAT)
                    vbat_var_id = next_toc_variable;
                else if (item == ACKPAY_TOC_EXTVBAT)
                    extvbat_var_id = next_toc_variable;
                next_toc_variable++;
                // Walks the craft's table one entry at a time and remembers the two ids it needs.
                // With a size of 3, entries 0, 1 and 2 are requested; entry 0 is requested even
                // when the size is 0.
                telemetry_setup_state = next_toc_variable < toc_size ? CFLIE_TELEM_SETUP_STATE_SEND_CMD_GET_ITEM
                                                                     : CFLIE_TELEM_SETUP_STATE_SEND_CONTROL_CREATE_BLOCK;
                outcome = WAIT_ANSWER;
            } else if (ACKPAY_CflieNull(ack_payload())) {
                // Asks for the table size again, but next_toc_variable is reset only in the INIT
                // state, so the walk resumes at the entry that was missing.
                telemetry_setup_state = CFLIE_TELEM_SETUP_STATE_SEND_CMD_GET_INFO;
                outcome = WAIT_NULL;
            }
        }
        break;
    case CFLIE_TELEM_SETUP_STATE_SEND_CONTROL_CREATE_BLOCK:
        // The block is a list of type and id pairs, with vbat before extvbat.
        send_log({settings, CRTP_LOG_SETTINGS_CMD_CREATE_BLOCK, LOG_BLOCK, vbat_var_type, vbat_var_id,
                  extvbat_var_type, extvbat_var_id});
        telemetry_setup_state = CFLIE_TELEM_SETUP_STATE_ACK_CONTROL_CREATE_BLOCK;
        return 0;
    case CFLIE_TELEM_SETUP_STATE_ACK_CONTROL_CREATE_BLOCK:
        if (acked()) {
            if (ACKPAY_CflieSettingsAnswer(ack_payload(), CRTP_LOG_SETTINGS_CMD_CREATE_BLOCK)) {
                telemetry_setup_state = CFLIE_TELEM_SETUP_STATE_SEND_CONTROL_START_BLOCK;
                outcome = WAIT_ANSWER;
            } else if (ACKPAY_CflieNull(ack_payload())) {
                telemetry_setup_state = CFLIE_TELEM_SETUP_STATE_SEND_CONTROL_CREATE_BLOCK;
                outcome = WAIT_NULL;
            }
        }
        break;
    case CFLIE_TELEM_SETUP_STATE_SEND_CONTROL_START_BLOCK:
        send_log({settings, CRTP_LOG_SETTINGS_CMD_START_LOGGING, LOG_BLOCK, LOG_PERIOD});
        telemetry_setup_state = CFLIE_TELEM_SETUP_STATE_ACK_CONTROL_START_BLOCK;
        return 0;
    case CFLIE_TELEM_SETUP_STATE_ACK_CONTROL_START_BLOCK:
        if (acked()) {
            if (ACKPAY_CflieSettingsAnswer(ack_payload(), CRTP_LOG_SETTINGS_CMD_START_LOGGING)) {
                telemetry_setup_state = CFLIE_TELEM_SETUP_STATE_COMPLETE;
                outcome = WAIT_ANSWER;
            } else if (ACKPAY_CflieNull(ack_payload())) {
                telemetry_setup_state = CFLIE_TELEM_SETUP_STATE_SEND_CONTROL_START_BLOCK;
                outcome = WAIT_NULL;
            }
        }
        break;
    default:
        return 1;
    }
    // The craft keeps being flown while the set-up waits.
    if (outcome == WAIT_OTHER)
        send_cmd_packet();
    return telemetry_setup_state == CFLIE_TELEM_SETUP_STATE_COMPLETE;
}

// Adds the chip's lost-frame count to the running total, then settles the last frame and passes an
// acknowledged payload on to the log decoder. The returned outcome tells cflie_callback whether it
// may send again.
int update_telemetry()
{
    // The high nibble counts lost frames and stops at 15. It is read on every check, so it has to
    // be cleared each time or one loss would be added repeatedly.
    frameloss += NRF24L01_ReadReg(NRF24L01_08_OBSERVE_TX) >> 4;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channel);  // clears the chip's lost count
    Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = (s32)frameloss;
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FRAMELOSS);
    const int ack = packet_ack();
    if (ack == PKT_ACKED)
        ACKPAY_CflieLogData(ack_payload());
    return ack;
}

u16 cflie_callback()
{
    switch (phase) {
    case CFLIE_INIT_SEARCH:
        send_search_packet();
        phase = CFLIE_SEARCH;
        break;
    case CFLIE_INIT_TELEMETRY:
        if (telemetry_setup_state_machine())
            phase = CFLIE_INIT_DATA;
        break;
    case CFLIE_INIT_DATA:
        send_cmd_packet();
        phase = CFLIE_DATA;
        break;
    case CFLIE_SEARCH:
        switch (packet_ack()) {
        case PKT_ACKED:
            // The channel and rate of the successful ping are still in rf_channel and data_rate
            // and in the chip, so data continues on them. The log set-up is skipped, as only a
            // model with a fixed id enters it.
            phase = CFLIE_DATA;
            NRFFAM_BindDone();
            break;
        case PKT_TIMEOUT:
            send_search_packet();
            break;
        default:
            return CHECK_PERIOD;
        }
        break;
    default:
        // While the frame is in flight, look again in 500 us and send nothing; once it is settled,
        // send the next and wait the full 10 ms.
        if (update_telemetry() == PKT_PENDING)
            return CHECK_PERIOD;
        send_cmd_packet();
        break;
    }
    return PACKET_PERIOD;
}

// Decodes the fixed id as rate * 100 + channel: 180 means 1 Mbit/s on channel 80, and 5 means 250
// kbit/s on channel 5. Id 0 asks for a scan, so channel 0 at 250 kbit/s cannot be given as an id.
void initialize_rx_tx_addr()
{
    for (u8 &b : rx_tx_addr)
        b = 0xE7;
    const u32 id = Model.fixed_id;
    if (id == 0) {
        data_rate = NRF24L01_BR_250K;
        rf_channel = 0;
        phase = CFLIE_INIT_SEARCH;
        return;
    }
    rf_channel = (u8)(id % 100);
    switch (id / 100) {
    case 0: data_rate = NRF24L01_BR_250K; break;
    case 1: data_rate = NRF24L01_BR_1M; break;
    case 2: data_rate = NRF24L01_BR_2M; break;
    default: break;
    }
    phase = Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON ? CFLIE_INIT_TELEMETRY : CFLIE_INIT_DATA;
}

// Programs the chip from rf_channel and data_rate, so initialize_rx_tx_addr must run first.
void cflie_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x01);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x13);  // 500 us, three retransmissions
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channel);
    NRF24L01_SetBitrate(data_rate);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    // Acknowledgements come back on pipe 0 under the transmit address, so both addresses must be
    // equal or every frame would count as lost.
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rx_tx_addr, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rx_tx_addr, 5);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    // On chips that need it, the activate command unlocks the DYNPD and FEATURE registers, so it
    // has to come before they are written.
    NRF24L01_Activate(0x73);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x01);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x06);  // dynamic payloads, payloads in acknowledgements
    NRF24L01_SetupBK2421(NRF24L01_BANK1_SET_B, "");
}

void initialize(u8 /*bind: the scan binds when there is no address*/)
{
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    initialize_rx_tx_addr();
    telemetry_setup_state = CFLIE_TELEM_SETUP_STATE_INIT;
    packet_counter = 0;
    frameloss = 0;
    rx_payload_len = 0;
    pending_checks = 0;
    cflie_init();
    tfp_printf("cflie init\n");
    // A scan has no known length, so binding is announced without a practical limit and ends when
    // a ping is acknowledged.
    if (phase == CFLIE_INIT_SEARCH)
        PROTOCOL_SetBindState(0xFFFFFFFF);
    CLOCK_StartTimer(50000, cflie_callback);
}

int telemetry_state() { return Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF; }

constexpr NRFFAM_Module cflie = {
    initialize, SENT_CHANNELS, SENT_CHANNELS, 0, cflie_opts, telemetry_state, TELEM_DSM,
};

}  // namespace

// Handles two commands itself and leaves the rest to the shared family handler. The timer is
// stopped before the chip is powered down, so no callback can use the radio afterwards.
uintptr_t CFlie_Cmds(ProtoCmds cmd)
{
    tfp_printf("CFlie_Cmds %d\n", (int)cmd);
    switch (cmd) {
    case PROTOCMD_DEINIT:
        // Powered down, not reset.
        CLOCK_StopTimer();
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0);
        return 0;
    case PROTOCMD_RESET:
        return 0;
    default:
        return NRFFAM_Cmds(cmd, cflie);
    }
}
