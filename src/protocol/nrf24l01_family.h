// What the nRF24L01 toy-aircraft protocols share: the command answers, the transmitter-id
// seed, the chip set-up, channel reading, power updates, binding and receive helpers.
// Each protocol of the family keeps only its frames and its timing in its own file.
#pragma once

#include <span>

#include "common.h"
#include "protocol/interface.h"
#include "protocol/spi/nrf24l01.h"
#include "protocol/spi/xn297.h"

// How a family member answers the framework's commands.
struct NRFFAM_Module {
    void (*start)(u8 bind);        // PROTOCMD_INIT (bind 0) and PROTOCMD_BIND (bind 1)
    u8 max_channels;               // PROTOCMD_NUMCHAN
    u8 default_channels;           // PROTOCMD_DEFAULT_NUMCHAN
    u8 autobind;                   // PROTOCMD_CHECK_AUTOBIND
    const char *const *options;    // option list, null for none
    int (*telemetry_state)();      // null: the module has no telemetry
    u8 telemetry_type;             // PROTOCMD_TELEMETRYTYPE when it has
};

// The whole command contract: start, stop and reset the chip, the fixed answers, the option
// list (with stored values put back into range first) and the telemetry state.
uintptr_t NRFFAM_Cmds(ProtoCmds cmd, const NRFFAM_Module &m);

// Puts every stored option value of the list back into its range (a choice outside the
// list reads as its first value). Returns the number of values changed.
int NRFFAM_RepairOptions(const char *const *options);

// Transmitter-id derivation: ID_SEED_A, the model's fixed id when it is not 0, four steps.
u32 NRFFAM_IdSeed();
// Four more steps with 0: the seed for the next group of id bytes.
u32 NRFFAM_IdNext(u32 *seed);

// Chip set-up of the members that share the usual order: initialise (scrambling on),
// transmit mode, address, both FIFOs flushed, the basic registers, bit rate, the model's
// power, DYNPD / FEATURE between two ACTIVATE 0x73, the BK2421 bank-1 procedure.
struct NRFFAM_ChipSetup {
    u8 xn297;                // address and frames through the XN297 emulation
    const u8 *tx_addr;       // initial transmit address
    u8 addr_len;             // 3..5
    u8 setup_aw;             // SETUP_AW written after EN_RXADDR when non-zero
    u8 en_aa;
    u8 en_rxaddr;
    u8 rx_pw_p0;             // written when non-zero
    u8 setup_retr;
    u8 bitrate;              // NRF24L01_BR_*
    u8 dynpd;
    u8 feature;
    std::span<const NRF24L01_Bank1Write> bank1;
    u8 end_in_tx;            // transmit mode once more at the end
    // XN297 configuration in force before the first frame leaves (0: leave it). Frames are
    // only framed with the XN297 CRC once this is set, so it must precede the first payload.
    u8 xn297_config;
};
void NRFFAM_SetupChip(const NRFFAM_ChipSetup &s);

// Channel value of zero-based channel ch, or 0 (centred, off) for a channel beyond the
// model's channel count or beyond the `sent` channels the protocol carries.
s32 NRFFAM_Channel(unsigned ch, unsigned sent);
// The channel is switched on (above 0).
bool NRFFAM_On(unsigned ch, unsigned sent);
// The channel scaled into destMin..destMax (a reversed range reverses the stick).
s32 NRFFAM_Scale(unsigned ch, unsigned sent, s32 destMin, s32 destMax);

// Applies the model's power when it differs from *tx_power; returns 1 when it did.
int NRFFAM_UpdatePower(u8 *tx_power);

// Binding: the tune at its start, and its end (bind state cleared, the done tune).
void NRFFAM_BindTune();
void NRFFAM_BindDone();

// Polls for a received frame: when RX_DR is set, reads len bytes (at most the buffer) through
// the XN297 emulation or plainly, clears STATUS and flushes RX. Returns 1 when one was read.
int NRFFAM_Receive(std::span<u8> buf, int len, u8 xn297);
// Reads a frame of the chip's reported width. A width of 0 or beyond the buffer or the
// chip's 32 bytes is not read: the frame is flushed and 0 returned; else the width.
int NRFFAM_ReadDynamic(std::span<u8> buf);

// Outcome of the last frame sent, from STATUS. TX_DS is tested first: a chip with
// auto-acknowledge off reports a sent frame by it alone, and the echo stub (which reads 0xFF,
// every flag set) must count as sent, not as lost. MAX_RT alone is a lost frame.
enum NRFFAM_TxResult : u8 { NRFFAM_TX_PENDING, NRFFAM_TX_SENT, NRFFAM_TX_LOST };
NRFFAM_TxResult NRFFAM_TxState();

// Ends a per-frame console trace whose head the caller printed: " %02x" for each byte from
// `first` to len - 1, then a newline. Safe in the clock context.
void NRFFAM_TraceBytes(const u8 *packet, int first, int len);
