// The desktop shell: one FLTK window with the transmitter's screen (shown halved) and a
// panel of raw input and channel values. Keys act as buttons, sticks and switches.
#include "emu.h"
#include "controls.h"
#include "desktop_controls.h"
#include "config/model.h"
#include "config/tx.h"
#include "inputs.h"
#include "mixer.h"
#include "radio_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// The page framework's header pulls in the theme record, whose name `Display` clashes with
// the X11 type the toolkit headers declare; only this one call is needed here.
void PAGE_Test();

namespace {

constexpr int IMAGE_YPOS = 47;
constexpr int BOX_W = LCD_WIDTH / 2;
constexpr int BOX_H = LCD_HEIGHT / 2;

u8 scaled_img[BOX_W * BOX_H * 3];

// The screen shown halved. Only the part drawn since the last paint is resampled and
// repainted: LCD_ForceUpdate damages that part, and draw() works within the clip it gets.
class image_box : public Fl_Box {
  public:
    image_box(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    void draw() override
    {
        const int bw = w() > BOX_W ? BOX_W : w();
        const int bh = h() > BOX_H ? BOX_H : h();
        int cx, cy, cw, ch;
        fl_clip_box(x(), y(), bw, bh, cx, cy, cw, ch);
        if (cw <= 0 || ch <= 0)
            return;
        const int rx = cx - x(), ry = cy - y();
        EMU_HalveRegion(emu_image, 3, LCD_WIDTH * 3, scaled_img, 3, BOX_W * 3, 3, rx, ry, cw, ch);
        fl_draw_image(scaled_img + ((long)ry * BOX_W + rx) * 3, cx, cy, cw, ch, 3, BOX_W * 3);
    }
};

class mywin : public Fl_Window {
  public:
    mywin(int w, int h) : Fl_Window(w, h, "Tarvex KX12") {}
    int handle(int event) override;
    // Position of a key in the button map (Shift turns a letter into its trim button), or -1.
    static int get_button(int key) { return EMU_GetButton(key, Fl::event_state(FL_SHIFT) != 0); }
};

mywin *main_window;
image_box *image;
Fl_Output *raw_fields[INPUT_COUNT];
Fl_Output *final_fields[OUTPUT_CHANNEL_COUNT];
char raw_labels[INPUT_COUNT][32];
char final_labels[OUTPUT_CHANNEL_COUNT][8];
bool shell_open;

int mywin::handle(int event)
{
    EMU_MainContextGuard main_context;  // key and touch state is read by the mixer
    switch (event) {
    case FL_PUSH:
        // Controls beside the screen (the drawn controls, the radio buttons) take their own
        // clicks and drags; only the screen box is the touch panel.
        if (EMU_ControlsPanelHit(Fl::event_x(), Fl::event_y()) || !Fl::event_inside(0, IMAGE_YPOS, BOX_W, BOX_H))
            return Fl_Window::handle(event);
        [[fallthrough]];
    case FL_DRAG:
        EMU_TouchAt(Fl::event_x(), Fl::event_y() - IMAGE_YPOS);
        return 1;
    case FL_RELEASE:
        gui.mouse = 0;
        return 1;
    case FL_UNFOCUS:
        EMU_SwitchReleaseAll();  // the key may be let go where this window does not see it
        return 1;
    case FL_FOCUS:
        return 1;
    case FL_KEYDOWN:
        redraw();
        EMU_KeyDown(Fl::event_text(), Fl::event_key(), Fl::event_state(FL_SHIFT) != 0);
        return 1;
    case FL_KEYUP:
        EMU_KeyUp(Fl::event_text(), Fl::event_key(), Fl::event_state(FL_SHIFT) != 0);
        return 1;
    default:
        return Fl_Window::handle(event);
    }
}

// The value panel is refreshed ten times a second, and only the fields whose value changed
// are formatted again.
constexpr double PANEL_PERIOD_S = 0.1;
s32 shown_raw[INPUT_COUNT];
s32 shown_final[OUTPUT_CHANNEL_COUNT];
bool panel_filled;

void set_field(Fl_Output *field, s32 value, s32 *shown)
{
    if (panel_filled && *shown == value)
        return;
    *shown = value;
    char text[32];
    snprintf(text, sizeof(text), "%6.2f%%", value * 100.0 / 10000.0);
    field->value(text);
}

void update_channels()
{
    if (!shell_open)
        return;
    EMU_MainContextGuard main_context;  // the mixer writes the channels
    for (int i = 0; i < INPUT_COUNT; i++)
        set_field(raw_fields[i], CHAN_ReadInput(i + 1), &shown_raw[i]);
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        set_field(final_fields[i], Channels[i], &shown_final[i]);
    panel_filled = true;
}

void panel_timer(void *)
{
    update_channels();
    Fl::repeat_timeout(PANEL_PERIOD_S, panel_timer);
}

// The clock context set priority bits while the main thread waited: the wait has ended,
// which is all the main loop needs.
void wake_cb(int, void *) { EMU_DrainWake(); }

// The question asked when the window is closed. The two answers sit in the order of the
// toolkit's choice dialog ("Save & Exit" on the right, "Exit" beside it), but Return picks
// the one that loses nothing, "Save & Exit", and Escape (or closing the question) goes back
// to the transmitter: no key discards changes, only a click on "Exit" does.
enum CloseAnswer { CLOSE_PENDING, CLOSE_CANCEL, CLOSE_SAVE, CLOSE_DISCARD };
CloseAnswer close_answer;

void answer_cb(Fl_Widget *w, void *answer)
{
    close_answer = (CloseAnswer)(intptr_t)answer;
    Fl_Window *dialog = w->as_window() ? w->as_window() : w->window();
    dialog->hide();
}

CloseAnswer ask_on_close()
{
    char save_label[32];
    snprintf(save_label, sizeof(save_label), "%s && %s\n", "Save", "Exit");
    Fl_Window dialog(410, 103, "Tarvex KX12: close");
    Fl_Box message(60, 25, 340, 20, " ");
    Fl_Return_Button save(310, 70, 90, 23, save_label);
    Fl_Button discard(210, 70, 90, 23, "Exit");
    dialog.end();
    save.callback(answer_cb, (void *)(intptr_t)CLOSE_SAVE);
    discard.callback(answer_cb, (void *)(intptr_t)CLOSE_DISCARD);
    dialog.callback(answer_cb, (void *)(intptr_t)CLOSE_CANCEL);  // Escape or the close box
    dialog.set_modal();
    close_answer = CLOSE_PENDING;
    dialog.show();
    while (dialog.shown())
        Fl::wait();
    return close_answer == CLOSE_PENDING ? CLOSE_CANCEL : close_answer;
}

void close_window(Fl_Widget *, void *)
{
    EMU_MainContextGuard main_context;  // saving reads the records the clock context uses
    const CloseAnswer answer = ask_on_close();
    if (answer == CLOSE_CANCEL)
        return;
    if (answer == CLOSE_SAVE) {
        PAGE_Test();  // let the page undo temporary changes, as the power-off path does
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
    }
    exit(0);
}

}  // namespace

// Drawing opens a pixel window for every character, and each lets the window system run:
// at most every 20 ms, so a long redraw stays responsive without paying for it per glyph.
void EMU_PumpEvents()
{
    static u32 last_pump;
    if (!shell_open)
        return;
    const u32 now = CLOCK_getms();
    if ((s32)(now - last_pump) < 20)
        return;
    last_pump = now;
    Fl::check();
    Fl::flush();
}

bool EMU_ShellIsOpen() { return shell_open; }

extern "C" void LCD_Init(void)
{
    Fl::visual(FL_RGB);
    EMU_ControlsLoad(EMU_CONTROLS_FILE);  // read before the data directory is entered
    main_window = new mywin(736, emu_controls.large_layout ? 328 + EMU_CONTROLS_PANEL_H : 328);
    image = new image_box(0, IMAGE_YPOS, BOX_W, BOX_H);
    memset(&gui, 0, sizeof(gui));

    static const char *const stick_labels[4] = {"RIGHT_H", "LEFT_V", "RIGHT_V", "LEFT_H"};
    for (int i = 1; i <= INPUT_COUNT; i++) {
        char name[24];
        const char *base = i <= 4 ? stick_labels[i - 1] : INPUT_SourceName(name, (unsigned)i);
        snprintf(raw_labels[i - 1], sizeof(raw_labels[i - 1]), "%s [%s]", base, emu_shortcuts[i - 1]);
        const int x = i <= 11 ? 506 : 666;
        const int y = i <= 11 ? 20 * (i - 1) + 5 : 20 * (i - 1) - 215;
        raw_fields[i - 1] = new Fl_Output(x, y, 60, 15, raw_labels[i - 1]);
        raw_fields[i - 1]->textsize(10);
        raw_fields[i - 1]->labelsize(10);
    }
    for (int r = 0; r < 4; r++) {
        static const int xs[3] = {456, 566, 676};
        for (int c = 0; c < 3; c++) {
            const int ch = r + 1 + 4 * c;
            snprintf(final_labels[ch - 1], sizeof(final_labels[ch - 1]), "Ch%d", ch);
            final_fields[ch - 1] = new Fl_Output(xs[c], 20 * r + 243, 50, 15, final_labels[ch - 1]);
            final_fields[ch - 1]->textsize(10);
            final_fields[ch - 1]->labelsize(10);
        }
    }
    if (emu_controls.large_layout)
        EMU_ControlsPanelCreate(0, 328, 736, EMU_CONTROLS_PANEL_H);
    EMU_AddRadioControls(5, 10);
    main_window->end();
    EMU_RadioViewInit();
    main_window->show();
    main_window->callback(close_window);
    shell_open = true;
    update_channels();
    Fl::add_timeout(PANEL_PERIOD_S, panel_timer);
    Fl::add_fd(EMU_WakeFd(), FL_READ, wake_cb);
    Fl::check();
    gui.last_redraw = CLOCK_getms();
    gui.init = 1;
    EMU_JoystickStart();
    _lcd_init();
}

extern "C" void LCD_ForceUpdate(void)
{
    if (emu_screen_changed) {
        emu_screen_changed = false;
        int x0, y0, x1, y1;
        if (image && EMU_TakeDirtyRect(&x0, &y0, &x1, &y1)) {
            // Screen pixels to the halved box, rounded outwards.
            const int bx = x0 / 2, by = y0 / 2;
            image->damage(FL_DAMAGE_USER1, image->x() + bx, image->y() + by, x1 / 2 - bx + 1, y1 / 2 - by + 1);
        }
        Fl::check();
    }
}

extern "C" u32 ScanButtons(void) { return EMU_ScanButtons(); }
extern "C" s32 CHAN_ReadRawInput(int channel) { return EMU_RawInput(channel); }
extern "C" s32 CHAN_ReadInput(int channel) { return EMU_CalibratedInput(channel); }

extern "C" int PWR_CheckPowerSwitch(void)
{
    if (shell_open)
        Fl::check();
    return gui.powerdown;
}

extern "C" void PWR_Sleep(void)
{
    if (!shell_open) {
        _usleep(1000);
        return;
    }
    // While the main thread waits for events the tick thread serves the clock context in its
    // place, and ends the wait once the main loop has something to do.
    if (EMU_EnterIdle()) {
        if (!EMU_MainLoopHasWork())
            Fl::wait(0.1);
        EMU_LeaveIdle();
    } else {
        Fl::wait(0.1);
    }
}

extern "C" void PWR_Shutdown(void) { exit(0); }

extern "C" unsigned PWR_ReadVoltage(void) { return 10600; }

extern "C" void printstr(const char *ptr, int len)
{
    while (len > 0) {
        const ssize_t n = write(STDOUT_FILENO, ptr, (size_t)len);
        if (n <= 0)
            return;
        ptr += n;
        len -= (int)n;
    }
}
