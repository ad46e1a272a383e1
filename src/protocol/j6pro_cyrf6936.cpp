// J6Pro receivers over the CYRF6936: the transmitter announces its id on a fixed channel,
// listens for the receiver's answer and confirms it; then eight 10-bit channels in 16-byte
// packets, each sent on four channel slots per frame.
#include "mixer.h"
#include "protocol/common/bind.h"
#include "protocol/common/cmds.h"
#include "protocol/common/rx_frames.h"
#include "protocol/common/scale.h"
#include "protocol/interface.h"
#include "protocol/spi/cyrf6936.h"

#include <cstring>

namespace {

constexpr int PKT_LEN = 16;
// All twelve slots travel in every data packet: one header byte, twelve low bytes and three bytes
// of upper bits make the sixteen of PKT_LEN.
constexpr int MAX_CHANNELS = 12;
constexpr u8 BIND_CHANNEL = 0x52;
constexpr u8 ANSWER_CHANNEL = 0x53;
constexpr u8 CONFIRM_CHANNEL = 0x54;

// The order carries meaning. j6pro_cb treats every state below J6PRO_CHANSEL as binding, and it
// steps through the J6PRO_BIND_05 and J6PRO_CHAN groups by adding one, so J6PRO_BIND_05_6 must
// stay directly before J6PRO_CHANSEL.
enum PktState : u8 {
    J6PRO_BIND = 0,
    J6PRO_BIND_01,
    J6PRO_BIND_03_START,
    J6PRO_BIND_03_CHECK,
    J6PRO_BIND_05_1,
    J6PRO_BIND_05_2,
    J6PRO_BIND_05_3,
    J6PRO_BIND_05_4,
    J6PRO_BIND_05_5,
    J6PRO_BIND_05_6,
    J6PRO_CHANSEL,
    J6PRO_CHAN_1,
    J6PRO_CHAN_2,
    J6PRO_CHAN_3,
    J6PRO_CHAN_4,
};

constexpr u8 bind_sop_code[8] = {0x62, 0xDF, 0xC1, 0x49, 0xDF, 0xB1, 0xC0, 0x49};
constexpr u8 data_code[16] = {0x02, 0xF9, 0x93, 0x97, 0x02, 0xFA, 0x5C, 0xE3,
                              0x01, 0x2B, 0xF1, 0xDB, 0x01, 0x32, 0xBE, 0x6F};
// The row count must match the modulo in set_data_code, which picks one row from the transmitter
// id.
constexpr u8 sopcodes[19][8] = {
    {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}, {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
    {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A}, {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
    {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44}, {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
    {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C}, {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
    {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49}, {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
    {0x82, 0xC7, 0x90, 0x36, 0x21, 0x03, 0xFF, 0x17}, {0xE2, 0xF8, 0xCC, 0x91, 0x3C, 0x37, 0xCC, 0x91},
    {0xAD, 0x39, 0xA2, 0x0F, 0x9B, 0xC5, 0xA1, 0x0F}, {0xD2, 0x8F, 0xB1, 0x2A, 0xEF, 0x64, 0xB0, 0x2A},
    {0xDD, 0x26, 0x7C, 0x50, 0x66, 0xCD, 0x7C, 0x50}, {0xAD, 0x16, 0xF6, 0x44, 0x5C, 0xE1, 0xF6, 0x44},
    {0xB6, 0x31, 0xAE, 0x46, 0x5A, 0xCC, 0xAE, 0x46}, {0x9E, 0x82, 0xDC, 0x3C, 0xA1, 0x78, 0xDC, 0x3C},
    {0x6F, 0x65, 0x18, 0x74, 0xB9, 0x8E, 0x19, 0x74},
};

PktState state;
// Shared by all stages: it holds the announcement, then the accepted answer that is sent back as
// confirmation, then the channel data.
u8 packet[PKT_LEN];
u8 radio_ch[4];
u8 num_channels;
u8 cyrfmfg_id[6];

void cyrf_init()
{
    static constexpr u8 regs[][2] = {
        {CYRF_28_CLK_EN, 0x02},        {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTO_CAL_OFFSET, 0x14},
        {CYRF_1C_TX_OFFSET_MSB, 0x05}, {CYRF_1B_TX_OFFSET_LSB, 0x55}, {CYRF_06_RX_CFG, 0x4A},
        {CYRF_03_TX_CFG, 0x2F},        {CYRF_12_DATA64_THOLD, 0x0E},  {CYRF_10_FRAMING_CFG, 0xEE},
        {CYRF_1F_TX_OVERRIDE, 0x00},   {CYRF_1E_RX_OVERRIDE, 0x00},
    };
    for (const auto &r : regs)
        CYRF_WriteRegister(r[0], r[1]);
    CYRF_ConfigDataCode(data_code, 16);
    CYRF_WritePreamble(0x333302);
    CYRF_GetMfgData(cyrfmfg_id);
    // The fixed id is mixed into the first four bytes, low byte first: 0x12345678 changes byte 0
    // by 0x78 and byte 3 by 0x12. Bytes 4 and 5 stay as the chip gave them.
    if (Model.fixed_id)
        for (int i = 0; i < 4; i++)
            cyrfmfg_id[i] ^= (u8)(Model.fixed_id >> (8 * i));
}

void build_bind_packet()
{
    packet[0] = 0x01;
    packet[1] = 0x01;
    packet[2] = 0x56;
    memcpy(&packet[3], cyrfmfg_id, 6);
}

void build_data_packet()
{
    u32 upper = 0;
    packet[0] = 0xAA;
    for (unsigned i = 0; i < MAX_CHANNELS; i++) {
        // A slot without a channel gets 0xFF as its low byte, while its two upper bits stay 0.
        if (i >= num_channels) {
            packet[i + 1] = 0xFF;
            continue;
        }
        // Without the limit a value of 1024 would go out as 0, because only ten bits are kept. As
        // an example, 677 (0x2A5) on the second channel puts 0xA5 in packet[2] and adds 2 << 2 = 8
        // to the upper bits.
        const s32 v = SCALE_Limit(SCALE_Linear(Channels[i], 512, 512), 0, 1023);
        packet[i + 1] = (u8)v;
        upper |= (u32)((v >> 8) & 0x03) << (2 * i);
    }
    // Two upper bits per channel, lowest channel first: byte 13 serves channels 1 to 4, byte 14
    // channels 5 to 8 and byte 15 channels 9 to 12.
    packet[13] = (u8)upper;
    packet[14] = (u8)(upper >> 8);
    packet[15] = (u8)(upper >> 16);
}

void set_data_code()
{
    const u8 *m = cyrfmfg_id;
    // The cast to eight bits comes before the modulo, so a negative sum still selects a valid row:
    // a sum of -10 becomes 246, and 246 % 19 is 18, the last row.
    const u8 row = (u8)(m[0] + m[1] + m[2] + m[3] - m[5]) % 19;
    const u16 seed = (u16)(((u8)(m[2] + m[3] - m[4] + m[5]) << 8) | (u8)(m[1] - m[4] + m[5]));
    CYRF_ConfigSOPCode(sopcodes[row]);
    CYRF_ConfigCRCSeed(seed);
}

// True when the receiver's answer has arrived and passes its checks.
bool take_answer()
{
    if ((CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS) & 0x1A) != 0x1A)
        return false;
    if (CYRF_ReadRegister(CYRF_0A_RX_LENGTH) != RXFRAME_J6PRO_BIND_LEN ||
        CYRF_ReadRegister(CYRF_09_RX_COUNT) != RXFRAME_J6PRO_BIND_LEN)
        return false;
    // The answer goes into a local buffer because J6PRO_BIND_01 sends packet again without
    // rebuilding it; a refused answer must leave the announcement there intact.
    u8 answer[RXFRAME_J6PRO_BIND_LEN];
    if (CYRF_ReadDataPacketLen(answer, RXFRAME_J6PRO_BIND_LEN) != RXFRAME_J6PRO_BIND_LEN)
        return false;
    if (!RXFRAME_J6ProBindAnswer(answer, cyrfmfg_id))
        return false;
    memcpy(packet, answer, sizeof(answer));
    return true;
}

// Timer callback; the return value is the wait until the next call. An unanswered bind attempt
// takes 3000 + 30000 + 500 and then repeats. An accepted answer leads to six confirmations, after
// which J6PRO_CHANSEL starts the data frames. A start without binding enters at J6PRO_CHANSEL
// directly.
u16 j6pro_cb()
{
    if (state < J6PRO_CHANSEL && BIND_Over())
        state = J6PRO_CHANSEL;  // the pilot ended binding: fly
    switch (state) {
    case J6PRO_BIND:
        CYRF_SetPower(TXPOWER_150mW);
        CYRF_ConfigSOPCode(bind_sop_code);
        CYRF_ConfigCRCSeed(0x0000);
        build_bind_packet();
        // Retries re-enter at J6PRO_BIND_01, so power, codes and announcement are set up only once
        // per binding.
        state = J6PRO_BIND_01;
        [[fallthrough]];
    case J6PRO_BIND_01:
        CYRF_ConfigRFChannel(BIND_CHANNEL);
        CYRF_SetTxRxMode(TX_EN);
        CYRF_WriteDataPacketLen(packet, 9);
        state = J6PRO_BIND_03_START;
        return 3000;
    case J6PRO_BIND_03_START:
        // Polls at most 21 times for the end of sending. The break leaves only this loop, and
        // listening starts even if the bits never appeared.
        for (int i = 0; i < 21; i++)
            if (CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS) & 0x06)
                break;
        CYRF_ConfigRFChannel(ANSWER_CHANNEL);
        CYRF_SetTxRxMode(RX_EN);
        CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
        state = J6PRO_BIND_03_CHECK;
        return 30000;
    case J6PRO_BIND_03_CHECK:
        if (take_answer()) {
            packet[0] = 0x05;
            CYRF_ConfigRFChannel(CONFIRM_CHANNEL);
            CYRF_SetTxRxMode(TX_EN);
            state = J6PRO_BIND_05_1;
            return 2000;
        }
        state = J6PRO_BIND_01;  // the announcement again (a refused answer was read aside)
        return 500;
    case J6PRO_BIND_05_1:
    case J6PRO_BIND_05_2:
    case J6PRO_BIND_05_3:
    case J6PRO_BIND_05_4:
    case J6PRO_BIND_05_5:
    case J6PRO_BIND_05_6:
        CYRF_WriteDataPacketLen(packet, RXFRAME_J6PRO_BIND_LEN);
        state = (PktState)(state + 1);
        return 4600;
    case J6PRO_CHANSEL:
        PROTOCOL_SetBindState(0);
        CYRF_FindBestChannels(radio_ch, 3, 5, 8, 77);
        // The fourth slot of a frame reuses the first channel, so three channels fill four slots.
        radio_ch[3] = radio_ch[0];
        set_data_code();
        state = J6PRO_CHAN_1;
        [[fallthrough]];
    case J6PRO_CHAN_1:
        CYRF_SetPower(Model.tx_power);
        // The channels are sampled once per frame; the next three slots repeat the same packet on
        // other channels.
        build_data_packet();
        [[fallthrough]];
    case J6PRO_CHAN_2:
    case J6PRO_CHAN_3:
    case J6PRO_CHAN_4:
        CYRF_ConfigRFChannel(radio_ch[state - J6PRO_CHAN_1]);
        CYRF_SetTxRxMode(TX_EN);
        CYRF_WriteDataPacket(packet);
        // The last slot waits longer, which makes a whole frame 3 * 3550 + 13900 = 24550.
        if (state == J6PRO_CHAN_4) {
            state = J6PRO_CHAN_1;
            return 13900;
        }
        state = (PktState)(state + 1);
        return 3550;
    }
    return 3550;
}

void initialize(u8 bind)
{
    // The timer stops first and starts last, so the callback cannot run while the chip and the
    // shared state are being set up.
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    num_channels = 8;
    if (bind) {
        state = J6PRO_BIND;
        // With no time limit, binding lasts until an answer is accepted or BIND_Over reports its
        // end.
        BIND_Start(PROTO_BIND_FOREVER);
    } else {
        state = J6PRO_CHANSEL;
    }
    CLOCK_StartTimer(2400, j6pro_cb);
}

constexpr CMDS_Module j6pro = {
    .start = initialize,
    .chip = CYRF6936,
    .max_channels = MAX_CHANNELS,
    .default_channels = 6,
    .autobind = CMDS_AUTOBIND_NO,
};

}  // namespace

uintptr_t J6PRO_Cmds(enum ProtoCmds cmd) { return CMDS_Answer(cmd, j6pro); }
