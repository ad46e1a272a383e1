// The radio bus of the desktop. By default nothing goes on the air and every byte clocked
// out echoes back. The chip simulators always watch the bus while frames are captured, so
// the frame log shows what would be sent; with --sim-radio (or the window's switch) they
// also answer, and the radio runs on them.
#include <atomic>
#include <pthread.h>

#include "chip_sim.h"
#include "emu.h"
#include "radio_capture.h"
#include "radio_inject.h"
#include "radio_view.h"

#include "config/tx.h"
#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"

namespace {

std::atomic<bool> sim_answers{false};
pthread_t main_thread;
bool main_thread_known;

bool watching() { return sim_answers.load(std::memory_order_relaxed) || radioview::capturing(); }

}  // namespace

bool EMU_SimRadio() { return sim_answers.load(); }
void EMU_SetSimAnswers(bool on) { sim_answers.store(on); }
void EMU_NoteMainThread()
{
    main_thread = pthread_self();
    main_thread_known = true;
}

extern "C" void PROTOSPI_pin_clear(struct mcu_pin pin)
{
    const int m = sim::bus_module_at(pin);
    if (m < 0)
        return;
    // Injected telemetry reaches the chips in the clock context only, its queue's one reader.
    if (sim_answers.load(std::memory_order_relaxed) && main_thread_known && !pthread_equal(pthread_self(), main_thread))
        radioview::deliver_injected();
    if (watching())
        sim::bus_select(m);
    else
        sim::bus_deselect();
}

extern "C" void PROTOSPI_pin_set(struct mcu_pin pin) { sim::bus_release(sim::bus_module_at(pin)); }

// The simulators see every byte while they watch; their answers reach the driver only when
// the radio runs on them.
extern "C" u8 PROTOSPI_xfer(u8 byte)
{
    const u8 answer = sim::bus_xfer(byte);
    return sim_answers.load(std::memory_order_relaxed) ? answer : byte;
}

extern "C" u8 PROTOSPI_read3wire(void) { return sim_answers.load(std::memory_order_relaxed) ? sim::bus_read3wire() : 0; }

// The echo bus has no chip to reset: report success, as a fitted module would.
extern "C" int CYRF_Reset(void) { return EMU_SimRadio() ? CYRF_ResetChip() : 1; }
extern "C" int A7105_Reset(void) { return EMU_SimRadio() ? A7105_ResetChip() : 1; }
extern "C" int CC2500_Reset(void) { return EMU_SimRadio() ? CC2500_ResetChip() : 1; }
