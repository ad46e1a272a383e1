// When the window looks at the joystick: at a modest rate while a device is open, and
// otherwise only when a device node appears (no polling while none is plugged in).
#include "emu.h"
#include "desktop_controls.h"

#include <FL/Fl.H>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr double OPEN_POLL_S = 0.02;   // 50 Hz while a device is open: smooth, and cheap
constexpr double PLUG_RETRY_S = 0.25;  // the device may be announced after its node appears
constexpr int PLUG_RETRIES = 8;
constexpr char INPUT_DIR[] = "/dev/input";

bool polling;
int retries_left;
int watch_fd = -1;
int input_watch = -1;

void poll_timer(void *)
{
    EMU_MainContextGuard main_context;  // joystick motion moves the inputs the mixer reads
    if (EMU_JoystickSdlPoll()) {
        Fl::repeat_timeout(OPEN_POLL_S, poll_timer);
    } else if (retries_left > 0) {
        retries_left--;
        Fl::repeat_timeout(PLUG_RETRY_S, poll_timer);
    } else {
        polling = false;
    }
}

void start_polling()
{
    if (!polling) {
        polling = true;
        Fl::add_timeout(0.05, poll_timer);
    }
}

void watch_input_dir()
{
    if (input_watch < 0)
        input_watch = inotify_add_watch(watch_fd, INPUT_DIR, IN_CREATE | IN_ATTRIB);
}

void plug_cb(int fd, void *)
{
    alignas(inotify_event) char buf[4096];
    while (read(fd, buf, sizeof(buf)) > 0) {
    }
    watch_input_dir();  // it may just have been created
    retries_left = PLUG_RETRIES;
    start_polling();
}

}  // namespace

void EMU_JoystickStart()
{
    if (!EMU_JoystickSdlInit())
        return;
    {
        EMU_MainContextGuard main_context;
        if (EMU_JoystickSdlPoll())
            start_polling();
    }
    watch_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_fd < 0) {
        tfp_printf("Joystick: devices plugged in later are not seen (no inotify)\n");
        return;
    }
    watch_input_dir();
    if (input_watch < 0)
        inotify_add_watch(watch_fd, "/dev", IN_CREATE);  // for the directory itself
    Fl::add_fd(watch_fd, FL_READ, plug_cb);
}
