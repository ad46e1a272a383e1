// The telemetry injection window: a control per value of the active model's telemetry
// type, or a replayed log, turned into the frames a receiver would send back.
#include "radio_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_File_Chooser.H>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <strings.h>
#include <cstring>
#include <memory>
#include <vector>

#include "chip_sim.h"
#include "config/model.h"
#include "config/tx.h"
#include "emu.h"
#include "protocol/interface.h"
#include "radio_inject.h"

namespace {

// At most one value goes out per period, so a family of eight unchanged values takes 8 x 0.25 = 2
// s for a full round.
constexpr double SEND_PERIOD_S = 0.25;
constexpr int ROW_H = 26;

// Sliders and the replayed log both feed set(), which stores a value in the builder and marks it
// pending; tick() then sends one value at a time. sliders_, pending_ and labels_ share one index,
// which counts only for the current family_, so rebuild() replaces them together.
class Injector {
public:
    Injector() : win_(460, 420, "Tarvex: telemetry"), status_(5, 5, 450, 22), replay_button_(5, 30, 110, 24, "Replay log..."),
                 stop_(120, 30, 60, 24, "Stop"), scroll_(0, 60, 460, 360)
    {
        status_.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        status_.labelsize(12);
        replay_button_.labelsize(12);
        stop_.labelsize(12);
        replay_button_.callback([](Fl_Widget *, void *me) { static_cast<Injector *>(me)->choose_log(); }, this);
        stop_.callback([](Fl_Widget *, void *me) { static_cast<Injector *>(me)->replay_.clear(); }, this);
        // FLTK groups become current when constructed and adopt the widgets made after them, so
        // the inner group is closed before the window.
        scroll_.end();
        win_.resizable(scroll_);
        win_.end();
        replay_.clear();
    }

    void show()
    {
        // Opening the window again also rebuilds: the sliders return to their initial values and a
        // running replay is dropped.
        rebuild();
        if (!win_.shown()) {
            int x, y;
            EMU_RadioWindowPlace(1, win_.w(), win_.h(), &x, &y);
            win_.position(x, y);
        }
        win_.show();
    }

    // Every period: the window follows the model's type, plays the log and sends one frame.
    void tick()
    {
        const radioview::InjectFamily family = radioview::inject_family(Model.protocol);
        // Only a change of family rebuilds, so switching between two models of the same family
        // keeps the slider values and the replay.
        if (family != family_)
            rebuild();
        // Played before sending, so a log value due now is already pending when send_next() picks.
        play_log();
        const char *state = send_next();
        // label() keeps the pointer and does not copy, so the text has to live in a member.
        snprintf(status_text_, sizeof(status_text_), "%s", state);
        status_.label(status_text_);
        status_.redraw();
    }

private:
    // Entries are sorted by time and next is the first one not yet played. start is in seconds of
    // now_s(), while the entries count milliseconds.
    struct Replay {
        std::vector<radioview::ReplayEntry> entries;
        size_t next = 0;
        double start = 0;
        int unknown = 0;
        void clear() { entries.clear(), next = 0, unknown = 0; }
    };

    void rebuild()
    {
        family_ = radioview::inject_family(Model.protocol);
        builder_ = std::make_unique<radioview::TelemetryBuilder>(family_);
        // This deletes the old slider widgets, which leaves the pointers in sliders_ dangling
        // until the next line drops them.
        scroll_.clear();
        sliders_.clear();
        scroll_.begin();
        const size_t n = radioview::inject_value_count(family_);
        for (size_t i = 0; i < n; i++) {
            const radioview::InjectValue &v = radioview::inject_value(family_, i);
            snprintf(labels_[i], sizeof(labels_[i]), "%s %s", v.name, v.unit);
            // Row 2 starts at y = 65 + 2 x 26 = 117 and is 22 high. The scroll group is current
            // here, so it adopts and later deletes the slider, which also refers to labels_[i]
            // without copying it.
            auto *s = new Fl_Value_Slider(150, 65 + (int)i * ROW_H, 290, ROW_H - 4, labels_[i]);
            s->type(FL_HOR_NICE_SLIDER);
            s->align(FL_ALIGN_LEFT);
            s->labelsize(12);
            s->textsize(11);
            s->bounds(v.min, v.max);
            s->step(1);
            s->value(v.initial);
            s->callback(
                [](Fl_Widget *w, void *me) {
                    auto *self = static_cast<Injector *>(me);
                    for (size_t k = 0; k < self->sliders_.size(); k++)
                        if (self->sliders_[k] == w)
                            self->set(k, (s32)static_cast<Fl_Value_Slider *>(w)->value());
                },
                this);
            sliders_.push_back(s);
        }
        scroll_.end();
        // Everything starts pending, so the receiver first gets each initial value once, in index
        // order.
        pending_.assign(n, true);
        next_ = 0;
        replay_.clear();
        win_.redraw();
    }

    void set(size_t k, s32 value)
    {
        builder_->set(radioview::inject_value(family_, k), value);
        pending_[k] = true;
    }

    void choose_log()
    {
        // The chooser runs its own event loop until it closes, so the send timer keeps ticking
        // meanwhile. Cancelling returns null and leaves the current replay alone.
        const char *path = fl_file_chooser("Telemetry log (time,name,value)", "*.csv", nullptr);
        if (path)
            load_log(path);
    }

    void load_log(const char *path)
    {
        // Dropped before the file is opened, so an unreadable file leaves no replay running.
        replay_.clear();
        FILE *f = fopen(path, "r");
        if (!f) {
            fprintf(stderr, "tarvex: cannot read %s\n", path);
            return;
        }
        char line[256];
        int bad = 0;
        while (fgets(line, sizeof(line), f)) {
            radioview::ReplayEntry e;
            const radioview::ReplayLine kind = radioview::parse_replay_line(line, e);
            if (kind == radioview::REPLAY_ENTRY)
                replay_.entries.push_back(e);
            else if (kind == radioview::REPLAY_BAD)
                bad++;
        }
        fclose(f);
        if (bad)
            fprintf(stderr, "tarvex: %s: %d lines are not time,name,value\n", path, bad);
        // play_log() stops at the first entry not yet due and so needs time order. The stable sort
        // keeps file order for equal times, so the later line wins for the same value.
        std::stable_sort(replay_.entries.begin(), replay_.entries.end(),
                         [](const auto &a, const auto &b) { return a.time_ms < b.time_ms; });
        // Log times count from this moment: an entry at 1500 ms plays at the first tick at least
        // 1.5 s from now.
        replay_.start = now_s();
    }

    // The monotonic clock keeps a replay steady when the host's time of day is changed.
    static double now_s()
    {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return (double)ts.tv_sec + ts.tv_nsec / 1e9;
    }

    void play_log()
    {
        const double t = (now_s() - replay_.start) * 1000.0;
        // One tick takes all due entries. If two of them set the same value, only the later one is
        // left in the builder to be sent.
        while (replay_.next < replay_.entries.size() && replay_.entries[replay_.next].time_ms <= t) {
            const radioview::ReplayEntry &e = replay_.entries[replay_.next++];
            bool found = false;
            for (size_t k = 0; k < sliders_.size(); k++) {
                if (strcasecmp(radioview::inject_value(family_, k).name, e.name) == 0) {
                    set(k, e.value);
                    // The slider shows what the builder holds after the set, not the raw log
                    // value. Setting it from code does not run its callback, so set() is not
                    // entered twice.
                    sliders_[k]->value(builder_->get(radioview::inject_value(family_, k)));
                    found = true;
                }
            }
            replay_.unknown += found ? 0 : 1;
        }
    }

    // Changed values first, then the others in turn, so that the receiver's values stay
    // fresh for the telemetry pages and alarms.
    const char *send_next()
    {
        // Each of these early returns leaves pending_ and next_ untouched, so no change is lost
        // while sending is impossible.
        if (family_ == radioview::INJECT_NONE)
            return "This model's protocol has no telemetry injection (FrSky D8 and X, DEVO, DSM have).";
        if (!EMU_SimRadio())
            return "Telemetry needs the simulated chips: switch them on in the main window.";
        if (PROTOCOL_GetTelemetryState() == PROTO_TELEM_OFF)
            return "The protocol's telemetry option is off: it does not listen.";
        const radioview::FrameDecoder &dec = EMU_FrameDecoder();
        if (!dec.link_id_known(Model.protocol))
            return "Waiting for the protocol's first data frame (its link id)...";
        // A frame waits for the receiver: one more would only queue behind it or be dropped
        // (and a changed value with it), so the values stay pending until it is taken.
        bool ready;
        {
            // The guard covers just this query and is released at the closing brace.
            EMU_MainContextGuard main_context;
            ready = radioview::inject_ready(radioview::inject_chip(family_));
        }
        // After the first frame the last sending text stays up during a wait, so the status line
        // does not flip between two messages.
        if (!ready)
            return line_[0] ? line_ : "Waiting for the receiver to take the last frame...";
        // The slider count serves as the mark for nothing pending.
        size_t k = sliders_.size();
        for (size_t i = 0; i < pending_.size(); i++)
            if (pending_[i]) {
                k = i;
                break;
            }
        if (k == sliders_.size()) {
            // next_ moves only when nothing is pending, so changed values do not disturb the
            // rotation. With five sliders it goes 3, 4, 0.
            k = next_;
            next_ = (next_ + 1) % sliders_.size();
        }
        // An id shorter than four bytes leaves the rest of the key zero.
        u8 key[4] = {};
        for (size_t i = 0; i < 4 && i < sim::mfg_id().size(); i++)
            key[i] = sim::mfg_id()[i];
        u8 frame[64];
        const radioview::InjectValue &v = radioview::inject_value(family_, k);
        bool sent = true;
        for (int part = 0; part < builder_->parts(v); part++) {
            const size_t n = builder_->build_part(v, part, dec.link_id(), key, frame, sizeof(frame));
            // The call stands before "&& sent", so the remaining parts are still offered after one
            // fails, while one failure keeps the result false.
            sent = n && radioview::inject_frame(radioview::inject_chip(family_), frame, n) && sent;
        }
        // A pending value that was not taken stays pending and is tried again on a later tick.
        if (sent)
            pending_[k] = false;
        snprintf(line_, sizeof(line_), "Sending to link %06X%s   frames not taken: %u", (unsigned)dec.link_id(),
                 replay_.next < replay_.entries.size() ? "   (replaying)" : "", (unsigned)radioview::injected_dropped());
        return line_;
    }

    Fl_Double_Window win_;
    Fl_Box status_;
    Fl_Button replay_button_;
    Fl_Button stop_;
    Fl_Scroll scroll_;
    radioview::InjectFamily family_ = radioview::INJECT_NONE;
    std::unique_ptr<radioview::TelemetryBuilder> builder_;
    // Not owned: scroll_ holds and deletes the widgets.
    std::vector<Fl_Value_Slider *> sliders_;
    std::vector<bool> pending_;
    size_t next_ = 0;
    char labels_[32][40] = {};
    char status_text_[200] = "";
    char line_[200] = "";
    Replay replay_;
};

// Created once and kept. The timer goes on after the window is closed, so values and a replay are
// still sent.
Injector *injector;

void send_timer(void *)
{
    injector->tick();
    Fl::repeat_timeout(SEND_PERIOD_S, send_timer);
}

}  // namespace

void EMU_OpenTelemetryInjector()
{
    EMU_StartFrameCapture();  // the link id is learned from the frames
    if (!injector) {
        injector = new Injector();
        // The timer can fire only from the event loop, by which time show() below has created the
        // builder that tick() uses.
        Fl::add_timeout(SEND_PERIOD_S, send_timer);
    }
    injector->show();
}
