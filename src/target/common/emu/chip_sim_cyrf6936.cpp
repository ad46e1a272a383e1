// CYRF6936 simulator: command byte (bit 7 write, bit 6 auto-increment, bits 0-5 address),
// buffer registers, transmission on TX_GO and reception on RX_GO.
#include <algorithm>
#include <array>

#include "chip_sim_internal.h"
#include "config/tx.h"
#include "protocol/spi/cyrf6936.h"

namespace sim::detail {

namespace {

// Simulates the radio as a state machine fed one bus byte at a time. The first byte after begin()
// sets direction and address; later ones go to write_byte() or read_byte(), where a register write
// may also act as a command. TX_GO turns the collected buffer into a recorded Frame. RX_GO arms
// reception, which ends with the first frame from the rx queue, already waiting or announced later
// through on_queue(). The RSSI table and manufacturer ID live outside the chip object, so
// power_on() leaves them alone.
constexpr size_t TX_BUFFER_SIZE = 16;
std::array<u8, 80> rssi_table;
std::vector<u8> mfg_id = {0x5A, 0x13, 0xC7, 0x02, 0x9E, 0x41};

class Cyrf6936 : public Chip {
public:
    Cyrf6936() : Chip(CYRF6936) { power_on(); }

    void power_on() override
    {
        regs_.fill(0);
        regs_[CYRF_00_CHANNEL] = 0x48;
        regs_[CYRF_02_TX_CTRL] = 0x03;
        regs_[CYRF_03_TX_CFG] = 0x05;
        regs_[CYRF_05_RX_CTRL] = 0x07;
        regs_[CYRF_06_RX_CFG] = 0x92;
        regs_[CYRF_0C_XTAL_CTRL] = 0x04;
        regs_[CYRF_0F_XACT_CFG] = 0x80;
        regs_[CYRF_10_FRAMING_CFG] = CYRF_FRAMING_CFG_RESET;
        regs_[CYRF_11_DATA32_THOLD] = 0x04;
        regs_[CYRF_12_DATA64_THOLD] = 0x0A;
        regs_[CYRF_14_EOP_CTRL] = 0xA4;
        sop_.fill(0);
        data_code_.fill(0);
        preamble_.fill(0);
        tx_buf_.clear();
        rx_buf_.clear();
        rx_pos_ = 0;
        receiving_ = false;
        mfg_enabled_ = false;
        // The next byte is taken as a command, which sets write_, inc_, addr_ and index_ afresh,
        // so they need no reset here.
        first_ = true;
    }

    void begin() override
    {
        first_ = true;
        index_ = 0;
    }

    u8 xfer(u8 mosi) override
    {
        if (first_) {
            first_ = false;
            write_ = mosi & 0x80;
            inc_ = mosi & 0x40;
            addr_ = mosi & 0x3F;
            index_ = 0;
            return 0;
        }
        u8 out = 0;
        if (write_)
            write_byte(addr_, mosi, index_);
        else
            out = read_byte(addr_, index_);
        // Counts the data bytes of the transaction, so a multi-byte code can be filled at one
        // fixed address: the third byte sent to SOP_CODE lands in sop_[2].
        index_++;
        if (inc_)
            addr_ = (addr_ + 1) & 0x3F;
        return out;
    }

    u8 reg(u8 r) const override { return r < regs_.size() ? regs_[r] : 0; }

    std::vector<u8> reg_bytes(u8 r) const override
    {
        switch (r) {
        case CYRF_22_SOP_CODE:
            return {sop_.begin(), sop_.end()};
        case CYRF_23_DATA_CODE:
            return {data_code_.begin(), data_code_.end()};
        case CYRF_24_PREAMBLE:
            return {preamble_.begin(), preamble_.end()};
        default:
            return {reg(r)};
        }
    }

    // Stores the value with no log entry and none of the effects of write_byte(), so a GO bit set
    // here starts nothing.
    void set_reg(u8 r, u8 v) override
    {
        if (r < regs_.size())
            regs_[r] = v;
    }

    void on_queue() override { deliver(); }

private:
    void write_byte(u8 addr, u8 v, size_t idx)
    {
        switch (addr) {
        case CYRF_20_TX_BUFFER:
            tx_buf_.push_back(v);  // a full buffer takes no more
            return;
        case CYRF_22_SOP_CODE:
            if (idx < sop_.size())
                sop_[idx] = v;
            return;
        case CYRF_23_DATA_CODE:
            if (idx < data_code_.size())
                data_code_[idx] = v;
            return;
        case CYRF_24_PREAMBLE:
            if (idx < preamble_.size())
                preamble_[idx] = v;
            return;
        case CYRF_25_MFG_ID:
            // Only 0xFF opens the ID for reading; another value closes it and reads give 0.
            mfg_enabled_ = v == 0xFF;
            return;
        default:
            break;
        }
        log_write(addr, v);
        switch (addr) {
        case CYRF_02_TX_CTRL:
            // Clearing comes before sending, so 0xC0 sends an empty payload. Neither command bit
            // is kept: writing 0x83 leaves 0x03 in the register.
            if (v & 0x40)
                tx_buf_.clear();
            regs_[addr] = v & 0x3F;
            if (v & 0x80)
                transmit();
            break;
        case CYRF_05_RX_CTRL:
            regs_[addr] = v;
            if (v & 0x80) {
                // Old status and bytes must go before deliver() runs, because a frame already
                // queued completes the reception within this same write and sets them anew.
                regs_[CYRF_07_RX_IRQ_STATUS] = 0;
                rx_buf_.clear();
                rx_pos_ = 0;
                receiving_ = true;
                deliver();
            }
            break;
        case CYRF_0F_XACT_CFG:
            regs_[addr] = v & ~0x20;  // a forced end of transaction completes at once
            break;
        case CYRF_1D_MODE_OVERRIDE:
            if (v & 0x01)
                power_on();
            else
                regs_[addr] = v;
            break;
        case CYRF_04_TX_IRQ_STATUS:
        case CYRF_07_RX_IRQ_STATUS:
        case CYRF_08_RX_STATUS:
        case CYRF_09_RX_COUNT:
        case CYRF_0A_RX_LENGTH:
        case CYRF_13_RSSI:
            break;  // status registers
        default:
            if (addr < regs_.size())
                regs_[addr] = v;
            break;
        }
    }

    u8 read_byte(u8 addr, size_t idx)
    {
        switch (addr) {
        case CYRF_21_RX_BUFFER:
            // Unlike idx, rx_pos_ carries on across transactions, so a packet can be read in
            // several pieces; past its end reads give 0.
            return rx_pos_ < rx_buf_.size() ? rx_buf_[rx_pos_++] : 0;
        case CYRF_22_SOP_CODE:
            return idx < sop_.size() ? sop_[idx] : 0;
        case CYRF_23_DATA_CODE:
            return idx < data_code_.size() ? data_code_[idx] : 0;
        case CYRF_24_PREAMBLE:
            return idx < preamble_.size() ? preamble_[idx] : 0;
        case CYRF_25_MFG_ID:
            return mfg_enabled_ && idx < mfg_id.size() ? mfg_id[idx] : 0;
        case CYRF_13_RSSI:
            // The remainder keeps the index inside the 80 entries: channel 72 reads entry 72,
            // channel 82 reads entry 2.
            return rssi_table[regs_[CYRF_00_CHANNEL] % rssi_table.size()];
        default:
            return addr < regs_.size() ? regs_[addr] : 0;
        }
    }

    void transmit()
    {
        Frame &f = new_frame();
        f.channel = regs_[CYRF_00_CHANNEL];
        f.power = regs_[CYRF_03_TX_CFG];
        f.address.assign(sop_.begin(), sop_.end());
        f.data_code.assign(data_code_.begin(), data_code_.end());
        // The smaller count wins: 16 buffered bytes with TX_LENGTH 10 send 10, and 4 bytes with
        // TX_LENGTH 16 send 4. Both must be written before TX_GO.
        const size_t len = std::min<size_t>(tx_buf_.size(), regs_[CYRF_01_TX_LENGTH]);
        f.payload.assign(tx_buf_.begin(), tx_buf_.begin() + len);
        f.regs.assign(regs_.begin(), regs_.end());
        record();
        tx_buf_.clear();
        regs_[CYRF_04_TX_IRQ_STATUS] = 0x02;  // transmission complete
    }

    void deliver()
    {
        if (!receiving_ || rx.empty())
            return;
        const RxItem &item = rx.front();
        // The length may be a reported one that differs from the bytes held, and the registers
        // have eight bits: 256 would show as 0.
        const u8 len = (u8)item.length();
        rx_buf_ = item.bytes;
        const int status = item.status;
        // item refers to the queue's own slot, so length, bytes and status are taken out before
        // the pop gives the slot up.
        rx.pop_front();
        rx_pos_ = 0;
        regs_[CYRF_09_RX_COUNT] = len;
        regs_[CYRF_0A_RX_LENGTH] = len;
        regs_[CYRF_07_RX_IRQ_STATUS] = status >= 0 ? (u8)status : 0x02;  // receive complete
        regs_[CYRF_05_RX_CTRL] &= ~0x80;
        receiving_ = false;
    }

    std::array<u8, 0x40> regs_;
    std::array<u8, 8> sop_;
    std::array<u8, 16> data_code_;
    std::array<u8, 3> preamble_;
    Bytes<TX_BUFFER_SIZE> tx_buf_;
    Bytes<RX_FRAME_MAX> rx_buf_;
    size_t rx_pos_ = 0;
    bool receiving_ = false;
    bool mfg_enabled_ = false;
    bool first_ = true;
    bool write_ = false;
    bool inc_ = false;
    u8 addr_ = 0;
    size_t index_ = 0;
};

}  // namespace

Chip &cyrf6936()
{
    static Cyrf6936 chip;
    return chip;
}

void reset_cyrf6936_env()
{
    rssi_table.fill(0);
    mfg_id = {0x5A, 0x13, 0xC7, 0x02, 0x9E, 0x41};
}

}  // namespace sim::detail

namespace sim {

void set_rssi(u8 channel, u8 value)
{
    if (channel < detail::rssi_table.size())
        detail::rssi_table[channel] = value;
}

void set_mfg_id(const std::vector<u8> &id) { detail::mfg_id = id; }
const std::vector<u8> &mfg_id() { return detail::mfg_id; }

}  // namespace sim
