// Tune player (not built yet: plays nothing).
#include "music.h"

void MUSIC_Play(enum Music) {}
void MUSIC_Beep(const char *, u16, u16, u8) {}
