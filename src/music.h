// Tunes and beeps of the buzzer; tunes are read from the sound file each time they play.
#pragma once

#include "common.h"

enum Music {
    MUSIC_STARTUP = 0,
    MUSIC_SHUTDOWN,
    MUSIC_VOLUME,
    MUSIC_ALARM1,
    MUSIC_ALARM2,
    MUSIC_ALARM3,
    MUSIC_ALARM4,
    MUSIC_BATT_ALARM,
    MUSIC_DONE_BINDING,
    MUSIC_TIMER_WARNING,
    MUSIC_KEY_PRESSING,
    MUSIC_SAVING,
    MUSIC_MAXLEN,
    MUSIC_TELEMALARM1,
    MUSIC_TELEMALARM2,
    MUSIC_TELEMALARM3,
    MUSIC_TELEMALARM4,
    MUSIC_TELEMALARM5,
    MUSIC_TELEMALARM6,
    MUSIC_TOTAL,
};

void MUSIC_Play(enum Music music);
void MUSIC_Beep(const char *note, u16 duration, u16 interval, u8 count);

#define NUM_NOTES 100
#define NOTE_MAP_SIZE 64
#define MUSIC_MAX_BEEPS 50  // two notes per beep must fit the tune

struct NoteMap {
    char str[4];  // note name; "xx" is a rest
    u16 note;     // Hz
};
extern const NoteMap note_map[NOTE_MAP_SIZE];

// Tunes and beeps asked for from the clock context (protocol callbacks) must not read
// files or touch the audio output there. The clock's tick handler marks its work with
// MUSIC_SetClockContext(1) ... (0); requests made meanwhile go into a one-slot mailbox
// (a later request replaces an unplayed one) that MUSIC_PlayPending plays in the main
// context, on every pass of the event loop.
void MUSIC_SetClockContext(u8 in_clock);
void MUSIC_PlayPending();
