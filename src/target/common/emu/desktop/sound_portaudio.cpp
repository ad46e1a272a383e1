// Buzzer on the sound card (not built yet: silent).
#include "emu.h"

extern "C" void SOUND_Init(void) {}
extern "C" void SOUND_SetFrequency(unsigned, unsigned) {}
extern "C" void SOUND_Start(unsigned, u16 (*)(void)) {}
extern "C" void SOUND_StartWithoutVibrating(unsigned, u16 (*)(void)) {}
extern "C" void SOUND_Stop(void) {}
