// nRF24L01 simulator (and BK2421 with its second register bank): commands, registers, the
// three-deep TX and RX FIFOs, auto-acknowledge, and XN297 frames decoded on the way out.
#include <array>
#include <deque>

#include "chip_sim_internal.h"
#include "config/tx.h"
#include "protocol/spi/nrf24l01.h"
#include "protocol/spi/xn297.h"

namespace sim::detail {

namespace {

// Simulates the radio as transactions that begin() opens, xfer() feeds and end() closes. Register
// reads and writes work byte by byte, while payload uploads, FIFO flushes, the bank switch and the
// release of a read payload wait for end(). run() moves the data: depending on CONFIG it sends the
// TX FIFO through transmit() or fills the RX FIFO from the rx queue, and the outcome shows as
// flags in the status byte. The chip variant and the acknowledgement outcomes are shared variables
// outside the object, set through the sim functions and untouched by power_on().
constexpr size_t FIFO_DEPTH = 3;
constexpr size_t PAYLOAD_MAX = 32;
constexpr u8 IRQ_BITS = (1 << NRF24L01_07_RX_DR) | (1 << NRF24L01_07_TX_DS) | (1 << NRF24L01_07_MAX_RT);

bool bk2421;
bool acked = true;
std::deque<bool> ack_queue;  // outcomes for the next auto-acknowledged frames, then `acked`
std::vector<std::pair<u8, std::vector<u8>>> bank1_log;

struct TxItem {
    Bytes<PAYLOAD_MAX> bytes;
    bool noack = false;
};

bool is_address(u8 r) { return r == NRF24L01_0A_RX_ADDR_P0 || r == NRF24L01_0B_RX_ADDR_P1 || r == NRF24L01_10_TX_ADDR; }

class Nrf24l01 : public Chip {
public:
    Nrf24l01() : Chip(NRF24L01) { power_on(); }

    void power_on() override
    {
        regs_.fill(0);
        regs_[NRF24L01_00_CONFIG] = 0x08;
        regs_[NRF24L01_01_EN_AA] = 0x3F;
        regs_[NRF24L01_02_EN_RXADDR] = 0x03;
        regs_[NRF24L01_03_SETUP_AW] = 0x03;
        regs_[NRF24L01_04_SETUP_RETR] = 0x03;
        regs_[NRF24L01_05_RF_CH] = 0x02;
        regs_[NRF24L01_06_RF_SETUP] = 0x0F;
        regs_[NRF24L01_0C_RX_ADDR_P2] = 0xC3;
        regs_[NRF24L01_0D_RX_ADDR_P3] = 0xC4;
        regs_[NRF24L01_0E_RX_ADDR_P4] = 0xC5;
        regs_[NRF24L01_0F_RX_ADDR_P5] = 0xC6;
        addr_[0].fill(0xE7);
        addr_[1].fill(0xC2);
        addr_[2].fill(0xE7);
        for (auto &b : bank1_)
            b.clear();
        bank_ = 0;
        tx_fifo_.clear();
        rx_fifo_.clear();
    }

    void begin() override
    {
        first_ = true;
        index_ = 0;
        data_.clear();
    }

    u8 xfer(u8 mosi) override
    {
        if (first_) {
            first_ = false;
            cmd_ = mosi;
            return status();
        }
        u8 out = 0;
        if (cmd_ < 0x20) {
            out = read_reg(cmd_ & 0x1F, index_);
        } else if (cmd_ < 0x40) {
            write_reg(cmd_ & 0x1F, mosi, index_);
        } else if (cmd_ == NRF24L01_60_R_RX_PL_WID) {
            // This is the reported length, which can differ from the bytes held; the payload read
            // below is bounded by the held bytes and gives 0 beyond them.
            out = rx_fifo_.empty() ? 0 : (u8)rx_fifo_.front().length();
        } else if (cmd_ == NRF24L01_61_RX_PAYLOAD) {
            if (!rx_fifo_.empty() && index_ < rx_fifo_.front().bytes.size())
                out = rx_fifo_.front().bytes[index_];
        } else {
            data_.push_back(mosi);
        }
        index_++;
        return out;
    }

    void end() override
    {
        // No byte was exchanged, so cmd_ still belongs to an earlier transaction and must not be
        // acted on again.
        if (first_)
            return;
        if (cmd_ >= 0x20 && cmd_ < 0x40) {
            const u8 r = cmd_ & 0x1F;
            // Logged here and not in write_reg(), so that one entry holds the whole multi-byte
            // value.
            if (bank_ == 1) {
                if (keeping_records())
                    bank1_log.emplace_back(r, std::vector<u8>(bank1_[r].begin(), bank1_[r].end()));
            } else if (r == NRF24L01_00_CONFIG) {
                run();
            }
            return;
        }
        switch (cmd_) {
        case NRF24L01_61_RX_PAYLOAD:
            // A payload leaves the FIFO only after at least one data byte was clocked; the command
            // byte alone leaves it in place. Until then xfer() keeps reading the same front item.
            if (index_ > 0 && !rx_fifo_.empty())
                rx_fifo_.pop_front();
            break;
        case NRF24L01_A0_TX_PAYLOAD:
        case NRF24L01_B0_TX_PYLD_NOACK:
            if (!tx_fifo_.full()) {
                // The slot is reused and may still hold an older packet, so both fields are set
                // before push_slot() makes it part of the FIFO.
                TxItem &item = tx_fifo_.next_slot();
                item.bytes = data_;  // longer payloads were cut at 32 bytes
                item.noack = cmd_ == NRF24L01_B0_TX_PYLD_NOACK;
                tx_fifo_.push_slot();
            }
            // Sends at once if the chip is powered up as a transmitter; otherwise the packet waits
            // until CONFIG allows it.
            run();
            break;
        case NRF24L01_E1_FLUSH_TX:
            tx_fifo_.clear();
            break;
        case NRF24L01_E2_FLUSH_RX:
            rx_fifo_.clear();
            break;
        case NRF24L01_50_ACTIVATE:
            // The switch is a toggle: the same command with 0x53 leads to bank 1 and back again.
            // Without bk2421 set it does nothing.
            if (!data_.empty() && data_[0] == 0x53 && bk2421)
                bank_ ^= 1;
            break;
        default:
            break;
        }
    }

    u8 reg(u8 r) const override
    {
        if (r == NRF24L01_07_STATUS)
            return status();
        if (r == NRF24L01_17_FIFO_STATUS)
            return fifo_status();
        if (is_address(r))
            return address(r)[0];
        return r < regs_.size() ? regs_[r] : 0;
    }

    std::vector<u8> reg_bytes(u8 r) const override
    {
        if (is_address(r)) {
            const auto &a = address(r);
            return {a.begin(), a.end()};
        }
        return {reg(r)};
    }

    void set_reg(u8 r, u8 v) override
    {
        if (r < regs_.size())
            regs_[r] = v;
    }

    void on_queue() override { run(); }

private:
    // A register other than the two RX addresses maps to TX_ADDR, so callers check is_address()
    // first.
    const std::array<u8, 5> &address(u8 r) const
    {
        return addr_[r == NRF24L01_0A_RX_ADDR_P0 ? 0 : r == NRF24L01_0B_RX_ADDR_P1 ? 1 : 2];
    }
    std::array<u8, 5> &address(u8 r) { return addr_[r == NRF24L01_0A_RX_ADDR_P0 ? 0 : r == NRF24L01_0B_RX_ADDR_P1 ? 1 : 2]; }

    // Only the interrupt flags are stored; the rest is worked out from the FIFOs and the bank.
    // After power_on() both FIFOs are empty and the result is 7 << 1, or 0x0E.
    u8 status() const
    {
        u8 s = regs_[NRF24L01_07_STATUS] & IRQ_BITS;
        s |= (u8)((rx_fifo_.empty() ? 7 : 0) << 1);  // pipe of the next payload, 7 = none
        if (tx_fifo_.size() >= FIFO_DEPTH)
            s |= 1 << NRF24L01_07_TX_FULL;
        if (bk2421 && bank_)
            s |= 1 << NRF24L01_07_BANK;
        return s;
    }

    u8 fifo_status() const
    {
        u8 s = 0;
        if (rx_fifo_.empty())
            s |= 1 << NRF24L01_17_RX_EMPTY;
        if (rx_fifo_.size() >= FIFO_DEPTH)
            s |= 1 << NRF24L01_17_RX_FULL;
        if (tx_fifo_.empty())
            s |= 1 << NRF24L01_17_TX_EMPTY;
        if (tx_fifo_.size() >= FIFO_DEPTH)
            s |= 1 << NRF24L01_17_TX_FULL;
        return s;
    }

    u8 read_reg(u8 r, size_t idx) const
    {
        if (r == NRF24L01_07_STATUS)
            return status();
        if (bank_ == 1)
            return r < bank1_.size() && idx < bank1_[r].size() ? bank1_[r][idx] : 0;
        if (is_address(r))
            return idx < 5 ? address(r)[idx] : 0;
        return reg(r);
    }

    void write_reg(u8 r, u8 v, size_t idx)
    {
        if (bank_ == 1) {
            if (r >= bank1_.size())
                return;
            auto &b = bank1_[r];
            // The first byte starts the value anew, so a shorter write leaves no tail of the
            // previous one.
            if (idx == 0)
                b.clear();
            b.push_back(v);
            return;
        }
        if (is_address(r)) {
            if (idx < 5)
                address(r)[idx] = v;
            return;
        }
        if (idx != 0)
            return;
        log_write(r, v);
        switch (r) {
        case NRF24L01_07_STATUS:
            // Writing only the TX_DS bit clears that flag and leaves RX_DR and MAX_RT standing;
            // bits outside IRQ_BITS have no effect.
            regs_[r] &= (u8)~(v & IRQ_BITS);  // write 1 to clear
            break;
        case NRF24L01_17_FIFO_STATUS:
            break;
        default:
            if (r < regs_.size())
                regs_[r] = v;
            break;
        }
    }

    bool powered_tx() const
    {
        const u8 c = regs_[NRF24L01_00_CONFIG];
        return (c & (1 << NRF24L01_00_PWR_UP)) && !(c & (1 << NRF24L01_00_PRIM_RX));
    }

    bool powered_rx() const
    {
        const u8 c = regs_[NRF24L01_00_CONFIG];
        return (c & (1 << NRF24L01_00_PWR_UP)) && (c & (1 << NRF24L01_00_PRIM_RX));
    }

    // Sends what waits in the TX FIFO and takes queued frames while listening.
    void run()
    {
        // transmit() works on a reference to the front slot, so the pop must come after it.
        while (powered_tx() && !tx_fifo_.empty()) {
            transmit(tx_fifo_.front());
            tx_fifo_.pop_front();
        }
        // The RX FIFO holds three frames; further ones stay in rx until there is room and run() is
        // called again.
        while (powered_rx() && !rx.empty() && !rx_fifo_.full()) {
            rx_fifo_.push_back(rx.front());
            rx.pop_front();
            regs_[NRF24L01_07_STATUS] |= 1 << NRF24L01_07_RX_DR;
        }
    }

    void transmit(const TxItem &item)
    {
        Frame &f = new_frame();
        f.channel = regs_[NRF24L01_05_RF_CH];
        f.power = regs_[NRF24L01_06_RF_SETUP];
        const int aw = address_width();
        f.address.assign(addr_[2].begin(), addr_[2].begin() + aw);
        f.payload.assign(item.bytes.begin(), item.bytes.end());
        f.regs.assign(regs_.begin(), regs_.end());
        decode_xn297(f, aw);
        record();

        const bool wants_ack = (regs_[NRF24L01_01_EN_AA] & 1) && !item.noack;
        bool ack = acked;
        // Queued outcomes are spent only by frames that want an acknowledgement, so NOACK packets
        // do not shift the sequence. With false and true queued, the first such frame sets MAX_RT
        // and the next one TX_DS.
        if (wants_ack && !ack_queue.empty()) {
            ack = ack_queue.front();
            ack_queue.pop_front();
        }
        if (wants_ack && !ack) {
            regs_[NRF24L01_07_STATUS] |= 1 << NRF24L01_07_MAX_RT;
            return;
        }
        regs_[NRF24L01_07_STATUS] |= 1 << NRF24L01_07_TX_DS;
        // An acknowledgement may carry a payload back: the next queued frame.
        if (wants_ack && (regs_[NRF24L01_1D_FEATURE] & (1 << NRF24L01_1D_EN_ACK_PAY)) && !rx.empty() &&
            !rx_fifo_.full()) {
            rx_fifo_.push_back(rx.front());
            rx.pop_front();
            regs_[NRF24L01_07_STATUS] |= 1 << NRF24L01_07_RX_DR;
        }
    }

    int address_width() const
    {
        // SETUP_AW values 1, 2 and 3 mean 3, 4 and 5 bytes; 0 would give 2 and is raised to 3.
        const int aw = (regs_[NRF24L01_03_SETUP_AW] & 3) + 2;
        return aw < 3 ? 3 : aw;
    }

    // Recognises XN297 frames by the TX address, which must equal a fixed preamble; the XN297
    // address itself is then decoded from the payload. With another TX address the frame is left
    // as it is.
    void decode_xn297(Frame &f, int aw) const
    {
        static const u8 preamble[5] = {0x55, 0x0F, 0x71, 0x0C, 0x00};
        const u8 *expect = aw == 3 ? preamble + 1 : preamble;
        for (int i = 0; i < aw; i++)
            if (addr_[2][i] != expect[i])
                return;
        f.xn297 = true;
        u8 address[8], payload[XN297_DECODE_MAX];
        size_t plen = 0;
        bool crc_ok = false;
        // Copies the result out of the local buffers, which a further decoding attempt may
        // overwrite, so it is called right after the attempt to be kept.
        const auto keep = [&](bool scrambled) {
            f.xn297_scrambled = scrambled;
            f.xn297_address.assign(address, address + aw);
            f.xn297_payload.assign(payload, payload + plen);
        };
        // Both forms are tried with the CRC, since a matching one is what tells them apart.
        for (bool scrambled : {true, false}) {
            if (xn297_decode_raw(f.payload.data(), f.payload.size(), aw, scrambled, true, address, payload, plen,
                                 crc_ok) &&
                crc_ok) {
                f.xn297_crc_ok = true;
                keep(scrambled);
                return;
            }
        }
        // Without a CRC the scrambling cannot be told: decode as the usual scrambled frame.
        if (xn297_decode_raw(f.payload.data(), f.payload.size(), aw, true, false, address, payload, plen, crc_ok))
            keep(true);
        else
            f.xn297_scrambled = true;
    }

    std::array<u8, 0x20> regs_;
    std::array<std::array<u8, 5>, 3> addr_;  // RX_ADDR_P0, RX_ADDR_P1, TX_ADDR
    std::array<Bytes<16>, 0x20> bank1_;  // BK2421 bank 1: the longest register holds 11 bytes
    int bank_ = 0;
    Ring<TxItem, FIFO_DEPTH> tx_fifo_;
    Ring<RxItem, FIFO_DEPTH> rx_fifo_;
    bool first_ = true;
    u8 cmd_ = 0;
    size_t index_ = 0;
    Bytes<PAYLOAD_MAX> data_;
};

}  // namespace

Chip &nrf24l01()
{
    static Nrf24l01 chip;
    return chip;
}

void reset_nrf24l01_env()
{
    bk2421 = false;
    acked = true;
    ack_queue.clear();
    bank1_log.clear();
}

}  // namespace sim::detail

namespace sim {

void set_bk2421(bool on) { detail::bk2421 = on; }
const std::vector<std::pair<u8, std::vector<u8>>> &bank1_writes() { return detail::bank1_log; }
void set_ack(bool on) { detail::acked = on; }
// Appends to the outcomes still pending, so successive calls form one sequence.
void queue_acks(const std::vector<bool> &outcomes) { detail::ack_queue.insert(detail::ack_queue.end(), outcomes.begin(), outcomes.end()); }
size_t acks_pending() { return detail::ack_queue.size(); }

}  // namespace sim
