// A7105 simulator: strobe bytes (bit 7 set) and address bytes (bit 6 read) share one data
// line; reads come back on the three-wire read. Calibrations finish at once.
#include <array>

#include "chip_sim_internal.h"
#include "config/tx.h"
#include "protocol/spi/a7105.h"

namespace sim::detail {

namespace {

constexpr size_t FIFO_SIZE = 64;
bool calibration_stuck = false;

class A7105Sim : public Chip {
public:
    A7105Sim() : Chip(A7105) { power_on(); }

    void power_on() override
    {
        regs_.fill(0);
        regs_[A7105_10_PLL_II] = A7105_PLL_II_RESET;
        id_.fill(0);
        tx_fifo_.clear();
        rx_fifo_.clear();
        rx_pos_ = 0;
        state_ = A7105_STANDBY;
        have_frame_ = false;
        rx_status_ = 0;
    }

    void begin() override { mode_ = Mode::Command; }

    u8 xfer(u8 mosi) override
    {
        switch (mode_) {
        case Mode::Command:
            if (mosi & 0x80) {
                strobe(mosi);
            } else {
                addr_ = mosi & 0x3F;
                index_ = 0;
                mode_ = (mosi & A7105_READ) ? Mode::Read : Mode::Write;
            }
            break;
        case Mode::Write:
            write_byte(addr_, mosi, index_++);
            break;
        case Mode::Read:
            break;
        }
        return mosi;  // one shared data line: the byte driven out is the byte seen
    }

    u8 read3wire() override
    {
        if (mode_ != Mode::Read)
            return 0;
        return read_byte(addr_, index_++);
    }

    u8 reg(u8 r) const override { return r == A7105_00_MODE ? mode_status() : r < regs_.size() ? regs_[r] : 0; }

    std::vector<u8> reg_bytes(u8 r) const override
    {
        if (r == A7105_06_ID_DATA)
            return {id_.begin(), id_.end()};
        return {reg(r)};
    }

    void set_reg(u8 r, u8 v) override
    {
        if (r < regs_.size())
            regs_[r] = v;
    }

    void on_queue() override
    {
        if (state_ == A7105_RX && !have_frame_)
            deliver();
    }

private:
    enum class Mode { Command, Write, Read };

    // MODE register: bit 0 stays set while the receiver is still waiting for a frame. The
    // status of a received frame stays readable after the chip left receive mode, until
    // the receiver is opened again.
    u8 mode_status() const
    {
        if (state_ == A7105_RX)
            return have_frame_ ? rx_status_ : 0x01;
        return have_frame_ ? rx_status_ : 0x00;
    }

    void strobe(u8 s)
    {
        switch (s & 0xF0) {
        case A7105_RX:
            state_ = A7105_RX;
            have_frame_ = false;
            rx_fifo_.clear();  // what a new reception leaves: no stale frame to read twice
            rx_pos_ = 0;
            deliver();
            break;
        case A7105_TX:
            transmit();
            state_ = A7105_TX;
            break;
        case A7105_RST_WRPTR:
            tx_fifo_.clear();
            break;
        case A7105_RST_RDPTR:
            rx_pos_ = 0;
            break;
        default:
            state_ = s & 0xF0;
            break;
        }
    }

    void write_byte(u8 addr, u8 v, size_t idx)
    {
        if (addr == A7105_05_FIFO_DATA) {
            tx_fifo_.push_back(v);  // a full FIFO takes no more
            return;
        }
        if (addr == A7105_06_ID_DATA) {
            if (idx < id_.size())
                id_[idx] = v;
            return;
        }
        if (idx != 0)
            return;
        log_write(addr, v);
        if (addr == A7105_00_MODE) {
            power_on();  // any write to MODE resets the chip
            return;
        }
        if (addr == A7105_02_CALC) {
            regs_[addr] = calibration_stuck ? v : 0;  // calibration done at once
            return;
        }
        if (addr < regs_.size())
            regs_[addr] = v;
    }

    u8 read_byte(u8 addr, size_t idx)
    {
        if (addr == A7105_05_FIFO_DATA)
            return rx_pos_ < rx_fifo_.size() ? rx_fifo_[rx_pos_++] : 0;
        if (addr == A7105_06_ID_DATA)
            return idx < id_.size() ? id_[idx] : 0;
        return reg(addr);
    }

    void transmit()
    {
        Frame &f = new_frame();
        f.channel = regs_[A7105_0F_PLL_I];
        f.power = regs_[A7105_28_TX_TEST];
        f.address.assign(id_.begin(), id_.end());
        f.payload.assign(tx_fifo_.begin(), tx_fifo_.end());
        f.regs.assign(regs_.begin(), regs_.end());
        record();
    }

    void deliver()
    {
        if (rx.empty())
            return;
        const RxItem &item = rx.front();
        rx_fifo_ = item.bytes;
        rx_status_ = item.status >= 0 ? (u8)item.status : 0x00;
        rx.pop_front();
        rx_pos_ = 0;
        have_frame_ = true;
    }

    std::array<u8, 0x33> regs_;
    std::array<u8, 4> id_;
    Bytes<FIFO_SIZE> tx_fifo_;
    Bytes<RX_FRAME_MAX> rx_fifo_;
    size_t rx_pos_ = 0;
    u8 state_ = A7105_STANDBY;
    bool have_frame_ = false;
    u8 rx_status_ = 0;
    Mode mode_ = Mode::Command;
    u8 addr_ = 0;
    size_t index_ = 0;
};

}  // namespace

Chip &a7105()
{
    static A7105Sim chip;
    return chip;
}

void reset_a7105_env() { calibration_stuck = false; }

}  // namespace sim::detail

namespace sim {

void set_a7105_calibration_stuck(bool stuck) { detail::calibration_stuck = stuck; }

}  // namespace sim
