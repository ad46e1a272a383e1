// CC2500 simulator: header byte (bit 7 read, bit 6 burst, bits 0-5 address), configuration
// registers, status registers, strobes, PATABLE and the two FIFOs.
#include <array>

#include "chip_sim_internal.h"
#include "config/tx.h"
#include "protocol/spi/cc2500.h"

namespace sim::detail {

namespace {

constexpr size_t FIFO_SIZE = 64;

enum class State : u8 { Idle = 1, Rx = 13, Tx = 19 };  // MARCSTATE values

// Treats each byte on the bus as a header or as data, with header_ telling which comes next. The
// header fixes direction, burst and address for the data bytes that follow, and xfer() routes
// those to the status registers, PATABLE, a FIFO or the configuration registers.
class Cc2500 : public Chip {
public:
    Cc2500() : Chip(CC2500) { power_on(); }

    // Also run by the SRES strobe. It leaves header_ alone, so the byte after that strobe is read
    // as a new header.
    void power_on() override
    {
        regs_.fill(0);
        regs_[CC2500_00_IOCFG2] = 0x29;
        regs_[CC2500_01_IOCFG1] = 0x2E;
        regs_[CC2500_02_IOCFG0] = 0x3F;
        regs_[CC2500_03_FIFOTHR] = 0x07;
        regs_[CC2500_04_SYNC1] = 0xD3;
        regs_[CC2500_05_SYNC0] = 0x91;
        regs_[CC2500_06_PKTLEN] = 0xFF;
        regs_[CC2500_07_PKTCTRL1] = 0x04;
        regs_[CC2500_08_PKTCTRL0] = 0x45;
        regs_[CC2500_0B_FSCTRL1] = 0x0F;
        regs_[CC2500_0D_FREQ2] = 0x1E;
        regs_[CC2500_0E_FREQ1] = CC2500_FREQ1_RESET;
        regs_[CC2500_0F_FREQ0] = 0xEC;
        patable_.fill(0);
        patable_[0] = 0xC6;
        tx_fifo_.clear();
        rx_fifo_.clear();
        rx_pos_ = 0;
        rx_reported_ = -1;
        state_ = State::Idle;
    }

    // A new chip select always starts with a header, which also abandons a burst the previous
    // frame left open.
    void begin() override { header_ = true; }

    u8 xfer(u8 mosi) override
    {
        if (header_) {
            const u8 addr = mosi & 0x3F;
            read_ = mosi & CC2500_READ_SINGLE;
            burst_ = mosi & CC2500_WRITE_BURST;
            addr_ = addr;
            index_ = 0;
            // These addresses serve two purposes, and only read and burst together select the
            // status register: 0xF5 reads register 0x35, while 0x35 or 0x75 is a strobe. After a
            // strobe header_ stays true, so several can follow each other in one frame.
            if (addr >= 0x30 && addr <= 0x3D) {
                if (read_ && burst_) {
                    header_ = false;  // status register read
                } else {
                    strobe(addr);
                }
            } else {
                header_ = false;
            }
            // Worked out after the strobe has acted, so the reply shows the new state: a plain SRX
            // with nothing queued and an empty transmit FIFO answers 0x1F.
            return status_byte();
        }
        u8 out = status_byte();
        if (addr_ >= 0x30 && addr_ <= 0x3D)
            out = status_reg(addr_);
        else if (addr_ == CC2500_3E_PATABLE)
            out = patable_access(mosi);
        else if (addr_ == CC2500_3F_TXFIFO)
            out = fifo_access(mosi);
        else
            out = config_access(mosi);
        index_++;
        if (!burst_)
            header_ = true;  // a single access is one data byte
        return out;
    }

    u8 reg(u8 r) const override
    {
        // The burst-bit names keep these apart from the configuration registers; 0x75 is masked to
        // 0x35.
        if (r >= 0x70 && r <= 0x7D)
            return status_reg(r & 0x3F);
        if (r == CC2500_3E_PATABLE)
            return patable_[0];
        return r < regs_.size() ? regs_[r] : 0;
    }

    std::vector<u8> reg_bytes(u8 r) const override
    {
        if (r == CC2500_3E_PATABLE)
            return {patable_.begin(), patable_.end()};
        return {reg(r)};
    }

    void set_reg(u8 r, u8 v) override
    {
        // Writes behind the bus, so nothing enters the write log. Addresses past the configuration
        // registers, PATABLE included, are ignored.
        if (r < regs_.size())
            regs_[r] = v;
    }

    void on_queue() override
    {
        // In any other state the frame stays queued until the next SRX strobe collects it.
        if (state_ == State::Rx)
            deliver();
    }

private:
    u8 status_byte() const
    {
        // State in bits 4-6 (idle 0, receive 1, transmit 2), FIFO bytes available below.
        const size_t n = read_ ? rx_fifo_.size() - rx_pos_ : FIFO_SIZE - tx_fifo_.size();
        const u8 state = state_ == State::Rx ? 1 : state_ == State::Tx ? 2 : 0;
        // The count has four bits, so 15 means 15 or more: an empty 64-byte transmit FIFO reports
        // 15 free.
        return (u8)((state << 4) | (n > 15 ? 15 : n));
    }

    u8 status_reg(u8 addr) const
    {
        switch (addr) {
        case 0x30:
            return 0x80;  // PARTNUM
        case 0x31:
            return 0x03;  // VERSION
        case 0x35:
            return (u8)state_;
        case 0x3A:
            return (u8)tx_fifo_.size();
        case 0x3B:
            // A forced length stays the same while bytes are read out, until SFRX or a reset
            // removes it. Otherwise the count shrinks with each byte read.
            return rx_reported_ >= 0 ? (u8)rx_reported_ : (u8)(rx_fifo_.size() - rx_pos_);
        default:
            return 0;
        }
    }

    void strobe(u8 s)
    {
        switch (s) {
        case CC2500_SRES:
            power_on();
            break;
        case CC2500_SRX:
            state_ = State::Rx;
            // With a frame already queued the chip is back in idle before the strobe returns, so
            // the driver never sees it receiving.
            deliver();
            break;
        case CC2500_STX:
            transmit();
            break;
        case CC2500_SIDLE:
            state_ = State::Idle;
            break;
        case CC2500_SFRX:
            rx_fifo_.clear();
            rx_pos_ = 0;
            rx_reported_ = -1;
            break;
        case CC2500_SFTX:
            tx_fifo_.clear();
            break;
        default:
            break;
        }
    }

    u8 patable_access(u8 mosi)
    {
        // index_ restarts with each header, so a single access reaches entry 0 and later entries
        // need a burst. The ninth byte of a burst wraps to entry 0.
        const size_t i = index_ % patable_.size();
        if (read_)
            return patable_[i];
        patable_[i] = mosi;
        return status_byte();
    }

    u8 fifo_access(u8 mosi)
    {
        if (read_) {
            if (rx_pos_ < rx_fifo_.size())
                return rx_fifo_[rx_pos_++];
            return 0;
        }
        tx_fifo_.push_back(mosi);  // a full FIFO takes no more
        return status_byte();
    }

    u8 config_access(u8 mosi)
    {
        // Saved before the burst step, so that a burst headed 0x04 puts its first data byte in
        // register 0x04 and the second in 0x05.
        const u8 addr = addr_;
        if (burst_)
            addr_ = (addr_ + 1) & 0x3F;
        // The array ends at 0x2E; a write to 0x2F is dropped without being logged.
        if (addr >= regs_.size())
            return 0;
        if (read_)
            return regs_[addr];
        regs_[addr] = mosi;
        log_write(addr, mosi);
        return status_byte();
    }

    // Sends the whole transmit FIFO as the payload, without consulting the packet length
    // registers. It all happens inside the strobe, so the next MARCSTATE read already gives 1,
    // idle.
    void transmit()
    {
        Frame &f = new_frame();
        f.channel = regs_[CC2500_0A_CHANNR];
        f.power = patable_[0];
        f.address.push_back(regs_[CC2500_04_SYNC1]);
        f.address.push_back(regs_[CC2500_05_SYNC0]);
        f.payload.assign(tx_fifo_.begin(), tx_fifo_.end());
        f.regs.assign(regs_.begin(), regs_.end());
        record();
        tx_fifo_.clear();
        state_ = State::Idle;
    }

    void deliver()
    {
        if (rx.empty())
            return;
        const RxItem &item = rx.front();
        // What was read already leaves the FIFO; what does not fit after the unread rest
        // is lost, as in an overflow.
        rx_fifo_.drop_front(rx_pos_);
        // The unread bytes now start at the front: with 4 of 10 read, the remaining 6 come first
        // and the new frame follows them.
        rx_pos_ = 0;
        for (u8 b : item.bytes)
            rx_fifo_.push_back(b);
        // A frame without a forced length leaves an earlier one in force.
        if (item.reported_len >= 0)
            rx_reported_ = item.reported_len;
        // item refers to the queue's front slot, so it is released only after its last use.
        rx.pop_front();
        state_ = State::Idle;  // the receiver goes idle after a frame
    }

    std::array<u8, 0x2F> regs_;
    std::array<u8, 8> patable_;
    Bytes<FIFO_SIZE> tx_fifo_;
    Bytes<RX_FRAME_MAX> rx_fifo_;
    size_t rx_pos_ = 0;
    int rx_reported_ = -1;
    State state_ = State::Idle;
    bool header_ = true;
    bool read_ = false;
    bool burst_ = false;
    u8 addr_ = 0;
    size_t index_ = 0;
};

}  // namespace

Chip &cc2500()
{
    static Cc2500 chip;
    return chip;
}

}  // namespace sim::detail
