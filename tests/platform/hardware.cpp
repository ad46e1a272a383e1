// Scripted buttons, inputs, power switch and screen of the test platform.
#include "test_platform.h"
#include "emu.h"
#include "chip_sim.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

// The firmware's own entry point, which run_firmware() calls like an ordinary function.
int firmware_main();

namespace {

u32 buttons;
// Indexed directly by channel number, 1 to 22. Element 0 is not used.
s32 raw_inputs[23];
bool power_off;
bool power_off_scheduled;
u32 power_off_time;
// In millivolts; reset() restores the same value.
unsigned voltage = 10600;
// Room for all the console a test keeps, taken at start: printing in the clock context must
// not touch the heap, here as in the program.
constexpr size_t CONSOLE_MAX = 1u << 22;
std::string console_text = [] {
    std::string s;
    s.reserve(CONSOLE_MAX);
    return s;
}();
// True only while run_firmware() is active. Jumping to shutdown_jmp after that function has
// returned would be undefined, so each longjmp checks this first.
bool shutdown_armed;
jmp_buf shutdown_jmp;
u32 run_deadline;
bool run_timed_out;
void (*idle_hook)();

}  // namespace

extern "C" u32 ScanButtons(void) { return buttons; }
// A channel outside 1 to 22 reads as 0 instead of indexing past the array.
extern "C" s32 CHAN_ReadRawInput(int channel) { return channel >= 1 && channel <= 22 ? raw_inputs[channel] : 0; }
extern "C" s32 CHAN_ReadInput(int channel) { return CHAN_ReadRawInput(channel); }

extern "C" void LCD_Init(void)
{
    gui.init = 1;
    _lcd_init();
}
extern "C" void LCD_ForceUpdate(void) { emu_screen_changed = false; }
void EMU_PumpEvents() {}
bool EMU_ShellIsOpen() { return true; }

extern "C" int PWR_CheckPowerSwitch(void)
{
    // The signed difference keeps the comparison right when the 32-bit clock wraps: with a
    // deadline of 5 and a clock of 0xFFFFFFFE it gives -7, not yet due.
    if (shutdown_armed && (s32)(tp::now_ms() - run_deadline) >= 0) {
        run_timed_out = true;
        longjmp(shutdown_jmp, 1);
    }
    // Once due, the switch stays off until set_power_off() or reset() changes it.
    if (power_off_scheduled && (s32)(tp::now_ms() - power_off_time) >= 0)
        power_off = true;
    return power_off ? 1 : 0;
}

// Idling moves virtual time on by one tick, so loops that wait for the clock make progress.
extern "C" void PWR_Sleep(void)
{
    tp::advance_ms(1);
    if (idle_hook)
        idle_hook();
    // Checked here as well as in PWR_CheckPowerSwitch(), so a loop that only sleeps also ends at
    // the deadline.
    if (shutdown_armed && (s32)(tp::now_ms() - run_deadline) >= 0) {
        run_timed_out = true;
        longjmp(shutdown_jmp, 1);
    }
}

extern "C" void PWR_Shutdown(void)
{
    // Returns to run_firmware() as a normal end, leaving run_timed_out false. Outside such a run
    // the whole process exits.
    if (shutdown_armed)
        longjmp(shutdown_jmp, 1);
    exit(0);
}

extern "C" unsigned PWR_ReadVoltage(void) { return voltage; }

extern "C" void printstr(const char *ptr, int len)
{
    // Text beyond CONSOLE_MAX is dropped, so the append never outgrows the reserved room.
    if (len > 0)
        console_text.append(ptr, std::min((size_t)len, CONSOLE_MAX - console_text.size()));
}

namespace tp {

void set_buttons(u32 mask) { buttons = mask; }
void set_raw_input(int channel, s32 value)
{
    if (channel >= 1 && channel <= 22)
        raw_inputs[channel] = value;
}
void set_power_off(bool off)
{
    // An immediate setting also cancels a switch-off planned with power_off_at().
    power_off = off;
    power_off_scheduled = false;
}
void power_off_at(u32 ms)
{
    power_off_scheduled = true;
    power_off_time = ms;
}
void set_voltage(unsigned mv) { voltage = mv; }
void set_idle_hook(void (*hook)()) { idle_hook = hook; }
std::string console() { return console_text; }
void clear_console() { console_text.clear(); }

std::string fresh_data_dir()
{
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/tarvex-test-XXXXXX";
    const char *root = mkdtemp(tmpl);
    if (!root)
        abort();
    const fs::path dst = fs::path(root) / "filesystem" / "kx12";
    fs::create_directories(dst);
    fs::copy(TARVEX_DATA_DIR, dst, fs::copy_options::recursive);
    // The working directory becomes the new root, which the relative path in enter_data_dir()
    // depends on.
    if (chdir(root) != 0)
        abort();
    return root;
}

void enter_data_dir()
{
    if (chdir("filesystem/kx12") != 0)
        abort();
}

bool run_firmware(u32 max_ms)
{
    run_deadline = now_ms() + max_ms;
    run_timed_out = false;
    shutdown_armed = true;
    // setjmp() gives 0 on the first pass and 1 after a longjmp, so the firmware is not started
    // again. The state read afterwards is at file scope and keeps its values across the jump.
    if (setjmp(shutdown_jmp) == 0)
        firmware_main();
    shutdown_armed = false;
    return !run_timed_out;
}

void reset()
{
    buttons = 0;
    memset(raw_inputs, 0, sizeof(raw_inputs));
    power_off = false;
    power_off_scheduled = false;
    voltage = 10600;
    idle_hook = nullptr;
    console_text.clear();
    sim::reset();
}

}  // namespace tp
