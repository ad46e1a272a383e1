// Physical inputs, the source numbering and names.
#pragma once

#include "common.h"

const char *INPUT_SourceName(char *str, unsigned src);
void INPUT_CheckChanges();
