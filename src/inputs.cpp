// Inputs (not built yet: plain numbered names, no change reports).
#include "inputs.h"

const char *INPUT_SourceName(char *str, unsigned src)
{
    tfp_sprintf(str, "Input%d", (int)(src & 0x7F));
    return str;
}
void INPUT_CheckChanges() {}
