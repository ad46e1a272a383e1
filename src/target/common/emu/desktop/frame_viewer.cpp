// The frame viewer: a window beside the transmitter listing every frame the active
// protocol sends, with its decoded channel values, a pause and a filter by kind.
#include "radio_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Button.H>

#include <algorithm>
#include <cstdio>

#include "radio_format.h"

namespace {

constexpr int MAX_LINES = 400;  // older lines scroll away

class Viewer {
public:
    Viewer()
        : win_(900, 420, "Tarvex: frames"),
          pause_(5, 5, 80, 24, "Pause"),
          filter_(140, 5, 90, 24, "Show"),
          clear_(240, 5, 70, 24, "Clear"),
          status_(320, 5, 575, 24),
          list_(5, 34, 890, 381)
    {
        filter_.add("All|Data|Bind|Other");
        filter_.value(0);
        clear_.callback([](Fl_Widget *, void *me) { static_cast<Viewer *>(me)->list_.clear(); }, this);
        status_.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        status_.labelsize(12);
        list_.textfont(FL_COURIER);
        list_.textsize(11);
        win_.resizable(list_);
        win_.end();
    }

    void show()
    {
        if (!win_.shown()) {
            int x, y;
            EMU_RadioWindowPlace(0, win_.w(), win_.h(), &x, &y);
            win_.position(x, y);
        }
        win_.show();
        update_status();
    }

    void add(const radioview::Record &r, const radioview::Decoded &d, unsigned dropped)
    {
        seen_++;
        dropped_ = dropped;
        if (!win_.shown() || pause_.value())
            return;
        const int f = filter_.value();
        if (f > 0 && (int)d.kind != f - 1)
            return;
        char line[400];
        radioview::format_line(line, sizeof(line), r, d);
        // A text starting with '@' would be read as a format code by the list.
        list_.add(line[0] == '@' ? line + 1 : line);
        while (list_.size() > MAX_LINES)
            list_.remove(1);
        pending_scroll_ = true;
    }

    // Once per drain: scrolling per frame would redraw the list for every line.
    void after_drain()
    {
        if (!win_.shown())
            return;
        if (pending_scroll_) {
            list_.bottomline(list_.size());
            pending_scroll_ = false;
        }
        update_status();
    }

private:
    void update_status()
    {
        snprintf(status_text_, sizeof(status_text_), "frames %lu   dropped %u   %s", seen_, dropped_,
                 EMU_SimRadio() ? "chip simulators" : "echo bus (simulators watching)");
        status_.label(status_text_);
        status_.redraw();
    }

    Fl_Double_Window win_;
    Fl_Light_Button pause_;
    Fl_Choice filter_;
    Fl_Button clear_;
    Fl_Box status_;
    Fl_Browser list_;
    char status_text_[160] = "";
    unsigned long seen_ = 0;
    unsigned dropped_ = 0;
    bool pending_scroll_ = false;
};

Viewer *viewer;

void sink(const radioview::Record &r, const radioview::Decoded &d, unsigned dropped) { viewer->add(r, d, dropped); }

void status_timer(void *)
{
    if (viewer)
        viewer->after_drain();
    Fl::repeat_timeout(0.1, status_timer);
}

}  // namespace

void EMU_OpenFrameViewer()
{
    if (!viewer) {
        viewer = new Viewer();
        EMU_SetFrameSink(sink);
        Fl::add_timeout(0.1, status_timer);
    }
    EMU_StartFrameCapture();
    viewer->show();
}

namespace {

void sim_switch_cb(Fl_Widget *w, void *)
{
    EMU_SetSimRadio(static_cast<Fl_Light_Button *>(w)->value() != 0);
}

}  // namespace

namespace {
Fl_Group *main_group;
}

void EMU_RadioWindowPlace(int slot, int w, int h, int *x, int *y)
{
    Fl_Window *main = main_group ? main_group->as_window() : nullptr;
    const int mx = main ? main->x() : 0, my = main ? main->y() : 0;
    const int mw = main ? main->w() : 736, mh = main ? main->h() : 328;
    int sx, sy, sw, sh;
    Fl::screen_work_area(sx, sy, sw, sh, mx, my);
    // The frame viewer prefers the transmitter's right, the telemetry window the place below
    // it. Where neither fits the screen, the window goes to the screen's edge away from the
    // transmitter's own screen (the window's left part), rather than being pushed over it.
    const bool right = mx + mw + 8 + w <= sx + sw;
    const bool below = my + mh + 32 + h <= sy + sh;
    if (slot == 0 ? right : right && !below) {
        *x = mx + mw + 8;
        *y = my;
    } else if (below) {
        *x = mx;
        *y = my + mh + 32;
    } else {
        *x = std::max(sx, sx + sw - w);
        *y = slot == 0 ? std::max(sy, sy + sh - h) : sy;
    }
}

void EMU_AddRadioControls(int x, int y)
{
    main_group = Fl_Group::current();
    auto *frames = new Fl_Button(x, y, 70, 24, "Frames...");
    frames->labelsize(12);
    frames->callback([](Fl_Widget *, void *) { EMU_OpenFrameViewer(); });
    auto *telemetry = new Fl_Button(x + 75, y, 85, 24, "Telemetry...");
    telemetry->labelsize(12);
    telemetry->callback([](Fl_Widget *, void *) { EMU_OpenTelemetryInjector(); });
    auto *sim = new Fl_Light_Button(x + 165, y, 130, 24, "Simulated chips");
    sim->labelsize(12);
    sim->value(EMU_RadioOptions().sim_radio ? 1 : 0);
    sim->callback(sim_switch_cb);
}
