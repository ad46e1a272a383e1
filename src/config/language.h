// User-interface language selection: 0 is the built-in English, 1.. the files "lang*" of
// the directory "language". This build carries no translation tables.
#pragma once

#include "common.h"

// Loads language idx (nothing to load in this build) and returns it.
int CONFIG_ReadLang(u8 idx);
// Translation on or off; the file writers switch it off so that keywords stay untranslated.
void CONFIG_EnableLanguage(int on);
// Display name of language idx (1-based): the first line of its file without line end and
// byte-order mark, cut to len - 1 characters. Returns 0 when there is no such language.
int CONFIG_LanguageName(u8 idx, char *name, int len);
