// Reader of "hardware.ini". The firmware never writes this file.
#include "config/hardware.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "config/ini.h"
#include "config/tx.h"
#include "protocol/interface.h"

namespace {

// "enable-cc2500": the first six characters name the setting, the seventh is any
// separator, the module name follows. Returns the module index or -1.
int module_of(const char *key, const char *setting)
{
    if (strncasecmp(key, setting, 6) != 0 || strlen(key) < 8)
        return -1;
    for (int m = 0; m < TX_MODULE_LAST; m++)
        if (strcasecmp(key + 7, MODULE_NAME[m]) == 0)
            return m;
    return -1;
}

int hardware_handler(void *, const char *section, const char *name, const char *value)
{
    if (section[0] == '\0') {
        if (strcasecmp(name, "txid") == 0)
            Transmitter.txid = (u32)strtoul(value, nullptr, 16);
        return 1;
    }
    if (strcasecmp(section, "modules") != 0)
        return 0;
    if (strcasecmp(name, "force") == 0) {
        if (strtol(value, nullptr, 10))
            Transmitter.extra_hardware |= FORCE_MODULES;
        return 1;
    }
    int m = module_of(name, "enable");
    if (m >= 0)
        return MCU_SetPin(&Transmitter.module_enable[m], value) ? 1 : 0;
    if ((m = module_of(name, "has_pa")) >= 0) {
        if (strtol(value, nullptr, 10))
            Transmitter.module_poweramp |= (u8)(1 << m);
        else
            Transmitter.module_poweramp &= (u8) ~(1 << m);
        return 1;
    }
    if ((m = module_of(name, "config")) >= 0) {
        Transmitter.module_config[m] = (u8)strtoul(value, nullptr, 16);
        return 1;
    }
    return 0;
}

}  // namespace

void CONFIG_LoadHardware() { CONFIG_IniParse("hardware.ini", hardware_handler, nullptr); }
