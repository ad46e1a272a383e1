// User-interface language selection.
#pragma once

#include "common.h"

void CONFIG_ReadLang(u8 idx);
