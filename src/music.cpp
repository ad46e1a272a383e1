// Tune player: reads an event's tune from the sound file and feeds it note by note to the
// tone generator; beeps are built as tunes of their own.
#include "music.h"
#include "config/ini.h"
#include "config/tx.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

const NoteMap note_map[NOTE_MAP_SIZE] = {
    {"xx", 0}, {"a", 220}, {"ax", 233}, {"b", 247}, {"c0", 262}, {"cx0", 277}, {"d0", 294}, {"dx0", 311},
    {"e0", 330}, {"f0", 349}, {"fx0", 370}, {"g0", 392}, {"gx0", 415}, {"a0", 440}, {"ax0", 466}, {"b0", 494},
    {"c1", 523}, {"cx1", 554}, {"d1", 587}, {"dx1", 622}, {"e1", 659}, {"f1", 698}, {"fx1", 740}, {"g1", 784},
    {"gx1", 831}, {"a1", 880}, {"ax1", 932}, {"b1", 988}, {"c2", 1047}, {"cx2", 1109}, {"d2", 1175}, {"dx2", 1245},
    {"e2", 1319}, {"f2", 1397}, {"fx2", 1480}, {"g2", 1568}, {"gx2", 1661}, {"a2", 1760}, {"ax2", 1865}, {"b2", 1976},
    {"c3", 2093}, {"cx3", 2217}, {"d3", 2349}, {"dx3", 2489}, {"e3", 2637}, {"f3", 2794}, {"fx3", 2960}, {"g3", 3136},
    {"gx3", 3322}, {"a3", 3520}, {"ax3", 3729}, {"b3", 3951}, {"c4", 4186}, {"cx4", 4435}, {"d4", 4699}, {"dx4", 4978},
    {"e4", 5274}, {"f4", 5588}, {"fx4", 5920}, {"g4", 6272}, {"gx4", 6645}, {"a4", 7040}, {"ax4", 7459}, {"b4", 7902},
};

namespace {

constexpr const char *SOUND_FILE = "media/sound.ini";

constexpr const char *sections[MUSIC_TOTAL] = {
    "startup", "shutdown", "volume", "alarm1", "alarm2", "alarm3", "alarm4",
    "batt_alarm", "done_binding", "timer_warning", "key_pressing", "saving", "max_len",
    "telem_alarm1", "telem_alarm2", "telem_alarm3", "telem_alarm4", "telem_alarm5", "telem_alarm6",
};

struct Note {
    u8 note;      // index into note_map
    u8 duration;  // units of 10 ms
};

struct Tune {
    Note notes[NUM_NOTES];
    u8 num_notes;
    u8 volume;
};

// The tune being played. The next-note callback reads it from the audio thread, so the
// notes are only rewritten while the output is stopped; the counts are atomic because
// clearing the tune (below) happens while it may still be sounding.
Note Notes[NUM_NOTES];
std::atomic<u8> num_notes;
std::atomic<u8> next_note;
u8 Volume;

std::atomic<bool> in_clock_context{false};

// Mailbox of one request posted from the clock context, packed so that posting and taking
// are single atomic operations. 0 = empty.
enum : u8 { REQ_NONE = 0, REQ_TUNE = 1, REQ_BEEP = 2 };
std::atomic<u64> mailbox{0};
static_assert(std::atomic<u64>::is_always_lock_free);

u64 pack(u8 kind, u8 arg, u8 count, u16 duration, u16 interval)
{
    return (u64)kind | ((u64)arg << 8) | ((u64)count << 16) | ((u64)duration << 24) | ((u64)interval << 40);
}

u8 tx_volume_percent(unsigned scale)
{
    const unsigned v = (unsigned)Transmitter.volume * scale / 10;
    return (u8)(v > 100 ? 100 : v);
}

int note_index(const char *name)
{
    if (!name)
        return -1;
    for (int i = 0; i < NOTE_MAP_SIZE; i++)
        if (strcmp(note_map[i].str, name) == 0)
            return i;
    return -1;
}

long parse_number(const char *value)
{
    const long v = strtol(value, nullptr, 10);
    return v < 0 ? 0 : v;
}

struct ParseCtx {
    Tune *tune;
    const char *section;
};

int sound_ini_handler(void *user, const char *section, const char *name, const char *value)
{
    ParseCtx *ctx = static_cast<ParseCtx *>(user);
    if (strcmp(section, ctx->section) != 0)
        return 1;
    Tune *t = ctx->tune;
    if (strcmp(name, "volume") == 0) {
        long v = parse_number(value);
        t->volume = tx_volume_percent(v > 100 ? 100 : (unsigned)v);
        return 1;
    }
    const int idx = note_index(name);
    if (idx < 0 || t->num_notes >= NUM_NOTES)
        return 1;
    // A byte of 10 ms units: longer durations wrap around.
    t->notes[t->num_notes].note = (u8)idx;
    t->notes[t->num_notes].duration = (u8)((unsigned long)parse_number(value) / 10);
    t->num_notes++;
    return 1;
}

u16 next_note_cb()
{
    if (next_note >= num_notes)
        return 0;
    const u8 i = next_note;
    if (i >= NUM_NOTES)
        return 0;
    next_note = (u8)(i + 1);
    const Note &n = Notes[i];
    SOUND_SetFrequency(note_map[n.note].note, Volume);
    return (u16)(n.duration * 10);
}

void start_tune(const Tune &t)
{
    // The audio thread must be out of the callback before the tune changes under it.
    SOUND_Stop();
    memcpy(Notes, t.notes, sizeof(Notes[0]) * t.num_notes);
    num_notes = t.num_notes;
    next_note = 1;
    Volume = t.volume;
    SOUND_SetFrequency(note_map[Notes[0].note].note, Volume);
    SOUND_Start(Notes[0].duration * 10u, next_note_cb);
}

void play_tune(enum Music music)
{
    // A request ends the running tune after its current note, even when it finds nothing to play.
    num_notes = 0;
    next_note = 1;
    Tune t;
    t.num_notes = 0;
    t.volume = tx_volume_percent(100);
    ParseCtx ctx = {&t, sections[music]};
    if (CONFIG_IniParse(SOUND_FILE, sound_ini_handler, &ctx) < 0) {
        tfp_printf("ERROR: Could not read %s\n", SOUND_FILE);
        return;
    }
    if (t.num_notes)
        start_tune(t);
}

// A beep longer than a byte holds plays the longest note instead of wrapping to a short or empty one.
u8 ten_ms_units(u16 ms) { return (u8)(ms / 10 > 255 ? 255 : ms / 10); }

void play_beep(int note, u16 duration, u16 interval, u8 count)
{
    if (count == 0)
        return;
    if (count > MUSIC_MAX_BEEPS)
        count = MUSIC_MAX_BEEPS;
    Tune t;
    t.volume = tx_volume_percent(100);
    t.num_notes = (u8)(2 * count);
    for (unsigned i = 0; i < count; i++) {
        t.notes[2 * i] = {(u8)(note < 0 ? 0 : note), ten_ms_units(duration)};
        t.notes[2 * i + 1] = {0, ten_ms_units(interval)};
    }
    start_tune(t);
}

}  // namespace

void MUSIC_SetClockContext(u8 in_clock) { in_clock_context.store(in_clock != 0, std::memory_order_relaxed); }

void MUSIC_Play(enum Music music)
{
    if ((unsigned)music >= MUSIC_TOTAL)
        return;
    if (in_clock_context.load(std::memory_order_relaxed)) {
        mailbox.store(pack(REQ_TUNE, (u8)music, 0, 0, 0));
        return;
    }
    play_tune(music);
}

void MUSIC_Beep(const char *note, u16 duration, u16 interval, u8 count)
{
    const int idx = note_index(note);
    if (in_clock_context.load(std::memory_order_relaxed)) {
        mailbox.store(pack(REQ_BEEP, (u8)(idx < 0 ? 0 : idx), count, duration, interval));
        return;
    }
    play_beep(idx, duration, interval, count);
}

void MUSIC_PlayPending()
{
    const u64 req = mailbox.exchange(0);
    const u8 arg = (u8)(req >> 8);
    switch ((u8)req) {
    case REQ_TUNE:
        if (arg < MUSIC_TOTAL)
            play_tune((enum Music)arg);
        break;
    case REQ_BEEP:
        play_beep(arg, (u16)(req >> 24), (u16)(req >> 40), (u8)(req >> 16));
        break;
    default:
        break;
    }
}
