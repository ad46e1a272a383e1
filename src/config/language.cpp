// Language files (not built yet).
#include "config/language.h"

void CONFIG_ReadLang(u8) {}
