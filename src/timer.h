// Model timers: stopwatch, count-down, proportional and permanent, and the inactivity alarm.
#pragma once

#include "common.h"
#include "music.h"

void TIMER_Init();
void TIMER_Reset(unsigned timer);
void TIMER_StartStop(unsigned timer);
s32 TIMER_GetValue(unsigned timer);
void TIMER_SetValue(unsigned timer, s32 value);
void TIMER_Update();
void TIMER_Power();
const char *TIMER_SetString(char *str, s32 time);
const char *TIMER_Name(char *str, unsigned timer);

// Plays the timers' warnings and alarms; MUSIC_Play by default, replaceable so that
// another player (or an observer) can take its place.
extern void (*TIMER_PlayMusic)(enum Music music);
