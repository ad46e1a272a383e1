// Register-level simulators of the four radio chips behind the test platform's SPI bus.
//
// The bus selects a simulator when a chip select names a module's enable pin
// (Transmitter.module_enable[m]; sim::fit gives a module one). With no module selected the
// bus echoes every byte, as on the desktop. Each simulator decodes its chip's command bytes,
// keeps the register file, records every frame it sends and delivers queued frames when the
// chip listens. Chips are indexed by module number: CYRF6936, A7105, CC2500, NRF24L01.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "common.h"

namespace sim {

// A frame a chip put on the air.
struct Frame {
    int chip = -1;
    u8 channel = 0;             // RF channel register at the moment of sending
    u8 power = 0;               // CYRF TX_CFG, A7105 TX_TEST, CC2500 PATABLE[0], nRF RF_SETUP
    std::vector<u8> address;    // CYRF SOP code, A7105 id, CC2500 SYNC1 SYNC0, nRF TX_ADDR
    std::vector<u8> payload;    // bytes sent
    std::vector<u8> data_code;  // CYRF only: the data code
    std::vector<u8> regs;       // register file at the moment of sending
    // nRF24L01 frames sent to the XN297 preamble address, decoded back.
    bool xn297 = false;
    bool xn297_crc_ok = false;  // an XN297 CRC was found and matched
    bool xn297_scrambled = false;   // a 3-byte address without payload reads as scrambled
    std::vector<u8> xn297_address;  // in the protocol's byte order
    std::vector<u8> xn297_payload;
};

// Back to power-on: every chip reset and present, records, logs and queues cleared,
// no BK2421, acknowledgements answered, all RSSI 0. Module pins are left alone.
void reset();
// Gives the module a distinct enable pin so that the bus selects its simulator.
void fit(int chip);
// An absent chip leaves the bus floating: its bytes echo (three-wire reads give 0).
void set_present(int chip, bool present);

const std::vector<Frame> &frames(int chip);
void clear_frames(int chip);
// Bytes the driver clocked out, one entry per chip-select frame.
const std::vector<std::vector<u8>> &transactions(int chip);
// Writes to single-byte registers, in order (register, value).
const std::vector<std::pair<u8, u8>> &writes(int chip);
void clear_log(int chip);

// Queues a frame for the chip to receive the next time it listens. `reported_len` >= 0
// makes the chip report that length instead of the true one (CYRF RX count, nRF payload
// width, CC2500 RXBYTES); `status` >= 0 replaces the receive status (CYRF RX_IRQ_STATUS,
// A7105 MODE). Frames longer than 256 bytes are cut; false when 64 frames already wait.
bool queue_rx(int chip, const u8 *bytes, size_t len, int reported_len = -1, int status = -1);
bool queue_rx(int chip, const std::vector<u8> &bytes, int reported_len = -1, int status = -1);
size_t rx_pending(int chip);

// Register file. CC2500 status registers are read by their burst-bit names (0x70..0x7B).
u8 reg(int chip, u8 r);
// Multi-byte registers: CYRF SOP code, data code, preamble; A7105 id; CC2500 PATABLE;
// nRF24L01 addresses. Other registers give one byte.
std::vector<u8> reg_bytes(int chip, u8 r);
void set_reg(int chip, u8 r, u8 v);

// CYRF6936: what the RSSI register reads on a channel (0..31, bit 7 while a SOP arrives).
void set_rssi(u8 channel, u8 value);
// CYRF6936: the manufacturing id the chip reports.
void set_mfg_id(const std::vector<u8> &id);
const std::vector<u8> &mfg_id();

// A7105: the calibration register never clears after a calibration is started (a dead chip).
void set_a7105_calibration_stuck(bool stuck);

// nRF24L01: answer as a BK2421 (ACTIVATE 0x53 toggles the bank, shown in STATUS bit 7).
void set_bk2421(bool bk2421);
// BK2421 bank-1 register writes, in order.
const std::vector<std::pair<u8, std::vector<u8>>> &bank1_writes();
// nRF24L01: whether auto-acknowledged frames are acknowledged (else MAX_RT).
void set_ack(bool acked);
// nRF24L01: outcomes (true: acknowledged) for the next frames that ask for an acknowledgement,
// one each in order; once they are used up, set_ack decides again.
void queue_acks(const std::vector<bool> &outcomes);
size_t acks_pending();

// XN297 framing, decoded independently of the firmware.
struct Xn297Frame {
    bool ok = false;      // long enough, preamble byte present
    bool crc_ok = false;  // CRC present and matching
    std::vector<u8> address;
    std::vector<u8> payload;
};
Xn297Frame xn297_decode(const std::vector<u8> &raw, int addr_len, bool scrambled, bool crc);
// The nRF24L01 payload that arrives when an XN297 with this address length sends `payload`.
std::vector<u8> xn297_air_payload(const std::vector<u8> &payload, int addr_len, bool scrambled);

// The radio bus in front of the simulators, shared by the test platform and the program:
// the module whose enable pin `pin` is (-1 none), chip select of a module (ending the
// selected one's frame), release, and the byte exchanges with the selected chip. With no
// chip selected, or an absent one, a byte echoes and a three-wire read gives 0.
int bus_module_at(struct mcu_pin pin);
void bus_select(int chip);
void bus_deselect();
void bus_release(int chip);  // only when `chip` is the selected one
u8 bus_xfer(u8 byte);
u8 bus_read3wire();

// Every frame sent is handed to `hook` (in the sending context) before it is recorded;
// nullptr removes it. The program's frame capture uses it.
void set_frame_hook(void (*hook)(const Frame &));
// Whether frames, bus transactions and register writes are kept for reading back (the
// default). The program turns this off: its runs are long and only the hook is wanted.
void set_keep_records(bool keep);

}  // namespace sim
