// Shared machinery of the nRF24L01 toy-aircraft protocols.
#include "protocol/nrf24l01_family.h"

#include "config/model.h"
#include "mixer.h"
#include "music.h"
#include "protocol/common/cmds.h"
#include "protocol/common/id.h"
#include "protocol/common/scale.h"

namespace {

// Drops the count of changed values, since the repair hook returns nothing.
void repair_options(const char *const *options) { NRFFAM_RepairOptions(options); }

}  // namespace

uintptr_t NRFFAM_Cmds(ProtoCmds cmd, const NRFFAM_Module &m)
{
    const CMDS_Module common = {
        .start = m.start,
        .chip = NRF24L01,
        .max_channels = m.max_channels,
        .default_channels = m.default_channels,
        .autobind = m.autobind ? CMDS_AUTOBIND_YES : CMDS_AUTOBIND_NO,
        .current_id = &Model.fixed_id,
        .options = m.options,
        .repair = repair_options,
        .telemetry_state = m.telemetry_state,
        .telemetry_type = m.telemetry_type,
    };
    return CMDS_Answer(cmd, common);
}

int NRFFAM_RepairOptions(const char *const *options)
{
    ProtoOption opts[PROTO_OPTION_COUNT];
    // The parser stops at PROTO_OPTION_COUNT and returns 0 for a null list, so the loop stays
    // inside opts and does nothing for a protocol without options.
    const int n = PROTOCOL_ParseOptions(options, opts, PROTO_OPTION_COUNT);
    int changed = 0;
    for (int i = 0; i < n; i++) {
        const s32 v = Model.proto_opts[i];
        if (v < opts[i].min || v > opts[i].max) {
            // A number moves to the nearer limit, while a choice falls back to 0. The MT99XX
            // Format list has four values, so its max is 3 and a stored 4 becomes 0, the MT9916.
            Model.proto_opts[i] = (s16)(opts[i].numeric ? SCALE_Limit(v, opts[i].min, opts[i].max) : 0);
            changed++;
        }
    }
    return changed;
}

u32 NRFFAM_IdSeed() { return ID_FromFixedId(ID_SEED_A, Model.fixed_id, 4); }

u32 NRFFAM_IdNext(u32 *seed)
{
    // Advances the caller's seed in place, so the next call carries on from here.
    ID_Steps(seed, 4);
    return *seed;
}

void NRFFAM_SetupChip(const NRFFAM_ChipSetup &s)
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    if (s.xn297) {
        XN297_SetTXAddr(s.tx_addr, s.addr_len);
    } else {
        // The register takes the width less 2, so a length of 5 is written as 3; the clamp keeps
        // the result within 1 to 3.
        const u8 len = s.addr_len < 3 ? 3 : s.addr_len > 5 ? 5 : s.addr_len;
        NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, (u8)(len - 2));
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, s.tx_addr, len);
    }
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, s.en_aa);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, s.en_rxaddr);
    // A non-zero value replaces the width written above for a plain address, so the two must
    // agree.
    if (s.setup_aw)
        NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, s.setup_aw);
    if (s.rx_pw_p0)
        NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, s.rx_pw_p0);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, s.setup_retr);
    NRF24L01_SetBitrate(s.bitrate);
    NRF24L01_SetPower(Model.tx_power);
    // 0x73 unlocks FEATURE and DYNPD on an nRF24L01; the second one locks them again.
    NRF24L01_Activate(0x73);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, s.dynpd);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, s.feature);
    NRF24L01_Activate(0x73);
    NRF24L01_SetupBK2421(s.bank1, "");
    if (s.end_in_tx)
        NRF24L01_SetTxRxMode(TX_EN);
    if (s.xn297 && s.xn297_config)
        XN297_Configure(s.xn297_config);
}

s32 NRFFAM_Channel(unsigned ch, unsigned sent)
{
    unsigned n = Model.num_channels;
    // The smallest of the three counts wins. With 6 model channels and 9 sent, ch 5 is read and ch
    // 6 gives 0.
    if (n > sent)
        n = sent;
    if (n > OUTPUT_CHANNEL_COUNT)
        n = OUTPUT_CHANNEL_COUNT;
    return ch < n ? Channels[ch] : 0;
}

bool NRFFAM_On(unsigned ch, unsigned sent) { return NRFFAM_Channel(ch, sent) > 0; }

s32 NRFFAM_Scale(unsigned ch, unsigned sent, s32 destMin, s32 destMax)
{
    // A missing channel enters the scaling as 0, the stick centre, and not as destMin.
    return SCALE_Range(NRFFAM_Channel(ch, sent), destMin, destMax);
}

int NRFFAM_UpdatePower(u8 *tx_power)
{
    // The caller must first store the power set at start, as MT99XX does; after that the chip is
    // written only on a change.
    if (*tx_power == (u8)Model.tx_power)
        return 0;
    *tx_power = (u8)Model.tx_power;
    NRF24L01_SetPower(*tx_power);
    return 1;
}

void NRFFAM_BindTune() { MUSIC_Play(MUSIC_TELEMALARM1); }

void NRFFAM_BindDone()
{
    PROTOCOL_SetBindState(0);
    MUSIC_Play(MUSIC_DONE_BINDING);
}

int NRFFAM_Receive(std::span<u8> buf, int len, u8 xn297)
{
    if (!(NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_RX_DR)))
        return 0;
    // Must precede the size test: cast to size_t, a negative length would look huge and become a
    // read of the whole buffer.
    if (len < 0)
        len = 0;
    if ((size_t)len > buf.size())
        len = (int)buf.size();
    if (xn297)
        XN297_ReadPayload(buf, len);
    else
        NRF24L01_ReadPayload(buf, (u8)len);
    // STATUS flags clear when written with 1, so this also drops TX_DS and MAX_RT; NRFFAM_TxState
    // has to be asked before.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0xFF);
    // Discards any further frames still queued, so one poll yields at most one frame.
    NRF24L01_FlushRx();
    return 1;
}

int NRFFAM_ReadDynamic(std::span<u8> buf)
{
    // RX_DR is neither tested nor cleared here; both are left to the caller.
    const u8 width = NRF24L01_GetDynamicPayloadSize();
    if (width == 0 || width > 32 || width > buf.size()) {
        // A corrupt width: the data sheet says the payload must be discarded.
        NRF24L01_FlushRx();
        return 0;
    }
    NRF24L01_ReadPayload(buf, width);
    return width;
}

NRFFAM_TxResult NRFFAM_TxState()
{
    // One read serves both tests. The flags are not cleared, so the same outcome is reported until
    // STATUS is written.
    const u8 status = NRF24L01_ReadReg(NRF24L01_07_STATUS);
    if (status & (1 << NRF24L01_07_TX_DS))
        return NRFFAM_TX_SENT;
    if (status & (1 << NRF24L01_07_MAX_RT))
        return NRFFAM_TX_LOST;
    return NRFFAM_TX_PENDING;
}

void NRFFAM_TraceBytes(const u8 *packet, int first, int len)
{
    // len is an end index, not a count: first 2 and len 5 print three bytes.
    for (int i = first; i < len; i++)
        tfp_printf(" %02x", packet[i]);
    tfp_printf("\n");
}
