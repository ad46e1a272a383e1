// The larger window's drawn controls: two stick gimbals, the knobs and every switch, showing
// where they stand and moved with the mouse. Values go through controls.cpp, the same state the
// keys and a joystick move, so each input shows one position wherever it came from.
#include "emu.h"
#include "controls.h"
#include "desktop_controls.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <cstdio>

namespace {

// Draws sticks, knobs and switches as FLTK widgets that keep no position of their own: drawing
// reads the emulator's control state, and mouse events change it through the EMU_Axis and
// EMU_Switch calls. EMU_ControlsPanelCreate builds the widgets, lists them in `controls` and
// starts a timer. From then on the timer, and the mouse handlers after a change, call refresh,
// which compares a packed signature of the visible state with the last one and asks for a redraw
// only when they differ. The handlers hold an EMU_MainContextGuard while they change state.
constexpr double REFRESH_S = 0.1;  // keys and a joystick move the controls between redraws
constexpr Fl_Color JOYSTICK_COLOR = FL_GREEN;
constexpr Fl_Color MOUSE_COLOR = FL_YELLOW;
const Fl_Color MOMENTARY_COLOR = fl_rgb_color(255, 140, 0);

s32 clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// A position -10000..10000 onto `span` pixels, and back.
int to_pixel(s32 value, int span) { return (int)((s64)(value + EMU_AXIS_FULL) * (span - 1) / (2 * EMU_AXIS_FULL)); }
// Inverse of to_pixel up to rounding. With a span of 136, position 0 maps to pixel 67 (67.5 cut
// off), and pixel 67 reads back as 9925 - 10000 = -75; the end pixels 0 and 135 give exactly
// -10000 and 10000.
s32 from_pixel(int offset, int span)
{
    // A span of 1 would divide by zero below.
    if (span <= 1)
        return 0;
    // A drag goes on reporting positions outside the widget, so the offset can be negative or past
    // the span; the clamp then holds the control at its end stop.
    return clamp((s32)((s64)offset * 2 * EMU_AXIS_FULL / (span - 1)) - EMU_AXIS_FULL, -EMU_AXIS_FULL, EMU_AXIS_FULL);
}

// Something drawn that redraws itself when what it shows changed.
class control_w : public Fl_Widget {
  public:
    control_w(int x, int y, int w, int h, const char *l) : Fl_Widget(x, y, w, h, l) {}
    void refresh()
    {
        const u32 now = signature();
        if (now != shown) {
            shown = now;
            redraw();
        }
    }

  protected:
    // Packs the changeable state that draw shows into one word, each part in its own bits. State
    // left out of it would stay stale on screen until something else caused a redraw.
    virtual u32 signature() const = 0;
    // None of the signatures below sets all bits, so the first refresh finds a difference and
    // draws.
    u32 shown = ~0u;
};

// A stick: horizontal and vertical axis in one square; drag anywhere inside it.
class gimbal_w : public control_w {
  public:
    gimbal_w(int x, int y, int s, int h_axis, int v_axis, const char *l)
        : control_w(x, y, s, s, l), hax(h_axis), vax(v_axis)
    {
        align(FL_ALIGN_BOTTOM);
        labelsize(10);
    }
    // The knob's centre travels a square inset by this radius, so the disc stays inside at full
    // deflection: in a 150 pixel square the centre runs from 7 to 142 and the disc covers 0 to
    // 149.
    static constexpr int KNOB_R = 7;

  protected:
    u32 signature() const override
    {
        // Compares pixels instead of raw positions, so a movement too small to see costs no
        // redraw. Bits 0-9 hold the horizontal pixel, 10-19 the vertical one and 20 the joystick
        // colour; a span above 1024 would make the fields overlap.
        return (u32)to_pixel(EMU_AxisPosition(hax), span()) | (u32)to_pixel(EMU_AxisPosition(vax), span()) << 10 |
               (u32)(EMU_AxisFollowsJoystick(hax) || EMU_AxisFollowsJoystick(vax)) << 20;
    }
    void draw() override
    {
        fl_rectf(x(), y(), w(), h(), fl_rgb_color(40, 40, 48));
        fl_color(FL_DARK3);
        fl_rect(x(), y(), w(), h());
        const int cx = x() + w() / 2, cy = y() + h() / 2;
        fl_line(x() + 1, cy, x() + w() - 2, cy);
        fl_line(cx, y() + 1, cx, y() + h() - 2);
        const int px = x() + KNOB_R + to_pixel(EMU_AxisPosition(hax), span());
        // Screen y grows downwards but a positive position is up, hence the mirroring here and the
        // minus sign in handle: with a span of 136, 10000 becomes pixel 135 and lands at offset 0,
        // the top.
        const int py = y() + KNOB_R + (span() - 1 - to_pixel(EMU_AxisPosition(vax), span()));
        fl_color(FL_GRAY);
        fl_line(cx, cy, px, py);
        const bool joystick = EMU_AxisFollowsJoystick(hax) || EMU_AxisFollowsJoystick(vax);
        fl_color(joystick ? JOYSTICK_COLOR : MOUSE_COLOR);
        fl_pie(px - KNOB_R, py - KNOB_R, 2 * KNOB_R + 1, 2 * KNOB_R + 1, 0, 360);
        // the label below the square is drawn by the window
    }
    int handle(int event) override
    {
        switch (event) {
        // FLTK sends the drags and the release to the widget that returned 1 for the push, even
        // after the pointer has left it.
        case FL_PUSH:
        case FL_DRAG: {
            // With the main context taken back, a tick has to park this thread to run its handler.
            // It can still come between the two axis calls, but not run at the same time as them.
            EMU_MainContextGuard main_context;  // the mixer reads the axes
            EMU_AxisSet(hax, from_pixel(Fl::event_x() - x() - KNOB_R, span()));
            EMU_AxisSet(vax, -from_pixel(Fl::event_y() - y() - KNOB_R, span()));
            refresh();
            return 1;
        }
        case FL_RELEASE: {
            EMU_MainContextGuard main_context;
            EMU_AxisRelease(hax);
            EMU_AxisRelease(vax);
            refresh();
            return 1;
        }
        default:
            return 0;
        }
    }

  private:
    int span() const { return w() - 2 * KNOB_R; }
    int hax, vax;
};

// A knob or slider: a bar filled to the position; drag along it.
class knob_w : public control_w {
  public:
    knob_w(int x, int y, int w, int h, int axis, const char *l) : control_w(x, y, w, h, l), axis(axis)
    {
        labelsize(10);
    }
    static constexpr int LABEL_W = 64;

  protected:
    u32 signature() const override
    {
        return (u32)to_pixel(EMU_AxisPosition(axis), bar_w()) | (u32)EMU_AxisFollowsJoystick(axis) << 16;
    }
    void draw() override
    {
        fl_rectf(x(), y(), w(), h(), color());
        draw_label(x(), y(), LABEL_W, h(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        const int bx = x() + LABEL_W;
        fl_rectf(bx, y() + 2, bar_w(), h() - 4, fl_rgb_color(40, 40, 48));
        const int px = to_pixel(EMU_AxisPosition(axis), bar_w());
        // The fill is empty at -10000 and reaches the white centre line at about 0.
        fl_rectf(bx, y() + 4, px, h() - 8, EMU_AxisFollowsJoystick(axis) ? JOYSTICK_COLOR : FL_DARK_CYAN);
        fl_color(FL_WHITE);
        fl_line(bx + bar_w() / 2, y() + 2, bx + bar_w() / 2, y() + h() - 3);
        fl_rectf(bx + px - 2, y() + 1, 5, h() - 2, MOUSE_COLOR);
    }
    int handle(int event) override
    {
        switch (event) {
        case FL_PUSH:
        case FL_DRAG: {
            EMU_MainContextGuard main_context;
            EMU_AxisSet(axis, from_pixel(Fl::event_x() - x() - LABEL_W, bar_w()));
            refresh();
            return 1;
        }
        // Unlike a gimbal, a knob does not call EMU_AxisRelease, so it stays where the drag left
        // it.
        case FL_RELEASE:
            return 1;
        default:
            return 0;
        }
    }

  private:
    int bar_w() const { return w() - LABEL_W; }
    int axis;
};

// A switch: its name, a slot with two or three positions and the lever; a click steps it, a
// momentary switch (drawn orange) springs back when the button is let go.
class switch_w : public control_w {
  public:
    switch_w(int x, int y, int w, int h, int sw, const char *name, const char *key)
        : control_w(x, y, w, h, name), sw(sw), key(key)
    {
        labelsize(10);
    }

  protected:
    u32 signature() const override
    {
        return (u32)EMU_SwitchPosition(sw) | (u32)EMU_SwitchIsHeld(sw) << 4 | (u32)EMU_SwitchIsMomentary(sw) << 5;
    }
    void draw() override
    {
        fl_rectf(x(), y(), w(), h(), color());
        draw_label(x(), y(), w(), 14, FL_ALIGN_CENTER);
        const int positions = EMU_SwitchPositions(sw);
        const int slot_h = h() - 30, slot_y = y() + 15, slot_w = 14;
        const int sx = x() + (w() - slot_w) / 2;
        fl_rectf(sx, slot_y, slot_w, slot_h, fl_rgb_color(40, 40, 48));
        // Position 0 is the top cell. A 60 pixel slot with three positions has cells of 20, so
        // position 2 puts the lever 42 pixels down, 16 high.
        const int cell = slot_h / positions;
        const int pos = EMU_SwitchPosition(sw);
        const Fl_Color lever = EMU_SwitchIsMomentary(sw) ? MOMENTARY_COLOR : MOUSE_COLOR;
        fl_rectf(sx + 2, slot_y + pos * cell + 2, slot_w - 4, cell - 4,
                 EMU_SwitchIsHeld(sw) ? fl_lighter(lever) : lever);
        fl_color(FL_FOREGROUND_COLOR);
        fl_font(FL_HELVETICA, 10);
        char text[16];
        snprintf(text, sizeof(text), "%d [%s]", pos, key);
        fl_draw(text, x(), y() + h() - 14, w(), 14, FL_ALIGN_CENTER);
    }
    int handle(int event) override
    {
        switch (event) {
        case FL_PUSH: {
            EMU_MainContextGuard main_context;  // the mixer reads the switches
            EMU_SwitchPress(sw);
            refresh();
            return 1;
        }
        case FL_RELEASE: {
            EMU_MainContextGuard main_context;
            // Must follow every press, or a momentary switch would stay held.
            EMU_SwitchRelease(sw);
            refresh();
            return 1;
        }
        case FL_DRAG:
            return 1;
        default:
            return 0;
        }
    }

  private:
    int sw;
    const char *key;
};

// Upper bound of 2 + 10 + 8 = 20. The panel fills 16 entries, since the four stick axes share two
// gimbals and only six knobs remain.
constexpr int MAX_CONTROLS = 2 + EMU_AXIS_COUNT + EMU_SWITCH_COUNT;
control_w *controls[MAX_CONTROLS];
int control_count;
int panel_x, panel_y, panel_w, panel_h;

// Only the main thread writes the controls' state, so reading it here needs no hand-over.
void refresh_timer(void *)
{
    for (int i = 0; i < control_count; i++)
        controls[i]->refresh();
    // An FLTK timeout fires once, so it has to be armed again on each run.
    Fl::repeat_timeout(REFRESH_S, refresh_timer);
}

}  // namespace

// FLTK adds a new widget to the group that is current, so the window must be open for adding
// children when this is called. Each call also arms another refresh timer.
void EMU_ControlsPanelCreate(int x, int y, int w, int h)
{
    panel_x = x;
    panel_y = y;
    panel_w = w;
    panel_h = h;
    control_count = 0;
    constexpr int GIMBAL = 150, MARGIN = 15;
    controls[control_count++] =
        new gimbal_w(x + MARGIN, y + 10, GIMBAL, EMU_AXIS_LEFT_H, EMU_AXIS_LEFT_V, "LEFT_H [w/s]  LEFT_V [q/a]");
    controls[control_count++] = new gimbal_w(x + w - MARGIN - GIMBAL, y + 10, GIMBAL, EMU_AXIS_RIGHT_H,
                                             EMU_AXIS_RIGHT_V, "RIGHT_H [r/f]  RIGHT_V [e/d]");

    static const struct {
        int axis;
        const char *label;
    } knobs[] = {
        {EMU_AXIS_AUX4, "AUX4 [t/g]"}, {EMU_AXIS_AUX5, "AUX5 [y/h]"}, {EMU_AXIS_AUX6, "AUX6 [u/j]"},
        {EMU_AXIS_AUX7, "AUX7 [i/k]"}, {EMU_AXIS_AUX2, "AUX2 [o/l]"}, {EMU_AXIS_AUX3, "AUX3 [p/;]"},
    };
    const int mid_x = x + MARGIN + GIMBAL + 15, mid_w = w - 2 * (MARGIN + GIMBAL + 15);
    const int knob_w_px = (mid_w - 10) / 2;
    for (int i = 0; i < 6; i++) {
        // Fills two columns of three, top to bottom: index 4 (AUX2) goes to column 1, row 1, at y
        // + 32.
        const int kx = mid_x + (i / 3) * (knob_w_px + 10), ky = y + 10 + (i % 3) * 22;
        controls[control_count++] = new knob_w(kx, ky, knob_w_px, 18, knobs[i].axis, knobs[i].label);
    }

    static const struct {
        int sw;
        const char *name, *key;
    } switches[] = {
        {EMU_SW_RUD_DR, "RUD DR", "x"}, {EMU_SW_ELE_DR, "ELE DR", "c"}, {EMU_SW_AIL_DR, "AIL DR", "v"},
        {EMU_SW_GEAR, "GEAR", "z"},     {EMU_SW_MIX, "MIX", "b"},       {EMU_SW_FMOD, "FMOD", "n"},
        {EMU_SW_HOLD, "HOLD", "m"},     {EMU_SW_TRN, "TRN", ","},
    };
    // Integer division can leave up to seven unused pixels at the right.
    const int sw_w = mid_w / EMU_SWITCH_COUNT;
    for (int i = 0; i < EMU_SWITCH_COUNT; i++)
        controls[control_count++] = new switch_w(mid_x + i * sw_w, y + 84, sw_w, h - 94, switches[i].sw,
                                                 switches[i].name, switches[i].key);
    Fl::add_timeout(REFRESH_S, refresh_timer);
}

bool EMU_ControlsPanelHit(int x, int y)
{
    // Before the panel is created the count is 0, so no point hits. The right and bottom edges are
    // exclusive.
    return control_count > 0 && x >= panel_x && x < panel_x + panel_w && y >= panel_y && y < panel_y + panel_h;
}
