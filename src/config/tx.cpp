// The transmitter settings file "tx.ini": loading (after the hardware description),
// writing, and writing back only when the record changed.
#include "config/tx.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "config/hardware.h"
#include "config/ini.h"
#include "config/language.h"
#include "config/records.h"
#include "config/safe_file.h"

namespace {

// Fills the global Transmitter record at start-up and writes it back when its checksum has moved.
// CONFIG_IniParse hands each key to settings_handler, which passes top-level keys to top_key and
// numbered sections to calibration_key, and sets the remaining fields itself. write_tx produces
// the same keys and sections, so a key added on one side needs its counterpart on the other.
// CONFIG_LoadTx has to run first: it sets stored_crc and loaded, without which
// CONFIG_SaveTxIfNeeded does nothing.
const char TX_FILE[] = "tx.ini";
// Checksum of the record as loaded or as last saved by CONFIG_SaveTxIfNeeded. A direct call of
// CONFIG_WriteTx leaves it alone.
u32 stored_crc;
// Set once "tx.ini" was read: a record that was never loaded is never saved.
bool loaded;

// Text without a leading number reads as 0, trailing text is ignored, and a number too long for 64
// bits saturates, so the clamps below still see it on the correct side.
long long num(const char *value) { return strtoll(value, nullptr, 10); }
long long clamp(long long v, long long lo, long long hi) { return v < lo ? lo : v > hi ? hi : v; }
// Clamping before the cast keeps an oversized value at the limit: "300" gives 255, where the cast
// alone would wrap it to 44.
u8 as_u8(const char *value) { return (u8)clamp(num(value), 0, UINT8_MAX); }
u16 as_u16(const char *value) { return (u16)clamp(num(value), 0, UINT16_MAX); }
// Calibration readings are signed and kept bit for bit in their 16-bit fields: the file
// holds the reading ("-9800"); an older file's unsigned spelling ("55736") reads the same.
u16 as_reading(const char *value) { return (u16)clamp(num(value), INT16_MIN, UINT16_MAX); }
// Takes the low 32 bits without clamping; the 64-bit parse lets the largest u32, 4294967295,
// through intact.
u32 as_u32(const char *value) { return (u32)(unsigned long long)num(value); }

bool is(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

// Finds the key, ignoring case, in tables that pair it with the field it fills. Returns 1 when the
// key is known and -1 otherwise, which makes settings_handler print its message.
int top_key(const char *name, const char *value)
{
    struct Byte {
        const char *key;
        u8 *field;
    };
    const Byte bytes[] = {
        {"current_model", &Transmitter.current_model}, {"language", &Transmitter.language},
        {"music_shutdown", &Transmitter.music_shutdown}, {"brightness", &Transmitter.backlight},
        {"contrast", &Transmitter.contrast},           {"volume", &Transmitter.volume},
        {"vibration", &Transmitter.vibration_state},   {"power_alarm", &Transmitter.power_alarm},
        {"splash_delay", &Transmitter.splash_delay},
    };
    for (const Byte &b : bytes) {
        if (is(name, b.key)) {
            *b.field = as_u8(value);
            return 1;
        }
    }
    struct Word {
        const char *key;
        u16 *field;
    };
    const Word words[] = {
        {"batt_alarm", &Transmitter.batt_alarm},
        {"batt_critical", &Transmitter.batt_critical},
        {"batt_warning_interval", &Transmitter.batt_warning_interval},
    };
    for (const Word &w : words) {
        if (is(name, w.key)) {
            *w.field = as_u16(value);
            return 1;
        }
    }
    if (is(name, "mode")) {
        // Anything but 1..4 is no stick mode; the default stays.
        const long long mode = num(value);
        // Compared as a 64-bit number before the cast, so a huge value cannot wrap into 1..4. A
        // rejected mode still counts as a known key.
        if (mode >= MODE_1 && mode <= MODE_4)
            Transmitter.mode = (Mode)mode;
        return 1;
    }
    return -1;
}

// The section name carries the stick number after the nine letters of "calibrate": "calibrate2"
// gives n = 2 and fills calibration[1]. The caller has checked that something follows those
// letters.
int calibration_key(const char *section, const char *name, const char *value)
{
    const long long n = num(section + 9);
    // Catches a suffix that is no number too, as num() reads it as 0. Returning 0 instead of -1
    // keeps settings_handler from printing a second message.
    if (n <= 0) {
        tfp_printf("%s: Unknown Calibration\n", section);
        return 0;
    }
    // A stick beyond the array is reported but counts as handled, and nothing is stored; this
    // check also keeps the index below within bounds.
    if (n > CALIBRATION_COUNT) {
        tfp_printf("%s: Only %d calibrations are supported\n", section, CALIBRATION_COUNT);
        return 1;
    }
    struct StickCalibration *cal = &Transmitter.calibration[n - 1];
    if (is(name, "max"))
        cal->max = as_reading(value);
    else if (is(name, "min"))
        cal->min = as_reading(value);
    else if (is(name, "zero"))
        cal->zero = as_reading(value);
    else
        return -1;
    return 1;
}

// r stays -1 until a branch recognises the key. Results of 0 and above go back to the parser
// unchanged, and -1 ends in the message at the bottom.
int settings_handler(void *, const char *section, const char *name, const char *value)
{
    int r = -1;
    if (section[0] == '\0') {
        r = top_key(name, value);
    } else if (strncasecmp(section, "calibrate", 9) == 0 && strlen(section) > 9) {
        r = calibration_key(section, name, value);
    } else if (is(section, "autodimmer")) {
        if (is(name, "timer")) {
            Transmitter.auto_dimmer.timer = as_u32(value);
            r = 1;
        } else if (is(name, "dimvalue")) {
            Transmitter.auto_dimmer.backlight_dim_value = as_u8(value);
            r = 1;
        }
    } else if (is(section, "countdowntimersettings")) {
        struct CountDownTimerSettings &c = Transmitter.countdown_timer_settings;
        if (is(name, "prealerttime")) {
            c.prealert_time = as_u32(value);
            r = 1;
        } else if (is(name, "prealertinterval")) {
            c.prealert_interval = as_u16(value);
            r = 1;
        } else if (is(name, "timeupinterval")) {
            c.timeup_interval = as_u16(value);
            r = 1;
        }
    } else if (is(section, "telemetry")) {
        // The units are flag bits in telem. Loading can set a bit but not clear it: any word other
        // than the one compared leaves the bit as it was. The spelling has to match what write_tx
        // puts out.
        if (is(name, "temp")) {
            if (is(value, "farenheit"))
                Transmitter.telem |= TELEMUNIT_FAREN;
            r = 1;
        } else if (is(name, "length")) {
            if (is(value, "feet"))
                Transmitter.telem |= TELEMUNIT_FEET;
            r = 1;
        }
    }
    if (r >= 0)
        return r;
    tfp_printf("Unknown values section: %s key: %s\n", section, name);
    return 0;
}

// The top-level keys come before the first section header because settings_handler looks for them
// under an empty section name; moved below a header, they would be read as part of that section.
void write_tx(FILE *fh)
{
    const struct Transmitter &t = Transmitter;
    tfp_fprintf(fh, "%s=%d\n", "current_model", t.current_model);
    tfp_fprintf(fh, "%s=%d\n", "language", t.language);
    tfp_fprintf(fh, "%s=%d\n", "music_shutdown", t.music_shutdown);
    tfp_fprintf(fh, "%s=%d\n", "mode", (int)t.mode);
    tfp_fprintf(fh, "%s=%d\n", "brightness", t.backlight);
    tfp_fprintf(fh, "%s=%d\n", "contrast", t.contrast);
    tfp_fprintf(fh, "%s=%d\n", "volume", t.volume);
    tfp_fprintf(fh, "%s=%d\n", "vibration", t.vibration_state);
    tfp_fprintf(fh, "%s=%d\n", "power_alarm", t.power_alarm);
    tfp_fprintf(fh, "%s=%d\n", "batt_alarm", t.batt_alarm);
    tfp_fprintf(fh, "%s=%d\n", "batt_critical", t.batt_critical);
    tfp_fprintf(fh, "%s=%d\n", "batt_warning_interval", t.batt_warning_interval);
    tfp_fprintf(fh, "%s=%d\n", "splash_delay", t.splash_delay);
    for (int i = 0; i < CALIBRATION_COUNT; i++) {
        // Numbered from 1, as calibration_key subtracts 1 to get the index.
        tfp_fprintf(fh, "[%s%d]\n", "calibrate", i + 1);
        // The cast restores the sign of the stored bits: a field holding 55736 is written as
        // -9800, and as_reading turns that back into the same 16 bits.
        tfp_fprintf(fh, "  %s=%d\n", "max", (s16)t.calibration[i].max);
        tfp_fprintf(fh, "  %s=%d\n", "min", (s16)t.calibration[i].min);
        tfp_fprintf(fh, "  %s=%d\n", "zero", (s16)t.calibration[i].zero);
    }
    tfp_fprintf(fh, "[%s]\n", "autodimmer");
    tfp_fprintf(fh, "%s=%u\n", "timer", (unsigned)t.auto_dimmer.timer);
    tfp_fprintf(fh, "%s=%u\n", "dimvalue", (unsigned)t.auto_dimmer.backlight_dim_value);
    tfp_fprintf(fh, "[%s]\n", "countdowntimersettings");
    tfp_fprintf(fh, "%s=%u\n", "prealerttime", (unsigned)t.countdown_timer_settings.prealert_time);
    tfp_fprintf(fh, "%s=%u\n", "prealertinterval", (unsigned)t.countdown_timer_settings.prealert_interval);
    tfp_fprintf(fh, "%s=%u\n", "timeupinterval", (unsigned)t.countdown_timer_settings.timeup_interval);
    tfp_fprintf(fh, "[%s]\n", "telemetry");
    tfp_fprintf(fh, "%s=%s\n", "temp", (t.telem & TELEMUNIT_FAREN) ? "farenheit" : "celcius");
    tfp_fprintf(fh, "%s=%s\n", "length", (t.telem & TELEMUNIT_FEET) ? "feet" : "meters");
}

// A model number beyond the model list (which runs from model1 up to the first missing
// file) would load, and later save, a file that no list can reach. 0 is the default model.
void check_current_model()
{
    const int n = Transmitter.current_model;
    if (n == 0)
        return;
    // Each number up to n has to exist, not just n itself. With current_model 5 and no model3.ini,
    // the loop stops at 3 and selects model 1 even if model5.ini is there.
    for (int i = 1; i <= n; i++) {
        // The number comes from a u8, so the longest path is "models/model255.ini": 19 characters
        // and the terminator fit.
        char path[24];
        tfp_snprintf(path, sizeof(path), "models/model%d.ini", i);
        if (!fexists(path)) {
            tfp_printf("Model %d is not in the model list: using model 1\n", n);
            Transmitter.current_model = 1;
            return;
        }
    }
}

}  // namespace

// The order matters: the record is cleared before anything fills it, and "tx.ini" is read after
// the hardware settings, so its keys override values set earlier.
void CONFIG_LoadTx()
{
    CONFIG_ClearTxRecord(&Transmitter);
    MCU_InitModules();
    CONFIG_LoadHardware();
    SAFEFILE_RemoveLeftovers(".");
    SAFEFILE_RemoveLeftovers("models");
    CONFIG_IniParse(TX_FILE, settings_handler, nullptr);
    check_current_model();
    // Taken after check_current_model, so a fallback to model 1 does not by itself count as a
    // change to be saved.
    stored_crc = CONFIG_TxCrc(&Transmitter);
    loaded = true;
}

int CONFIG_WriteTx()
{
    struct SafeFile sf;
    if (!SAFEFILE_Open(&sf, TX_FILE)) {
        tfp_printf("Couldn't open %s\n", TX_FILE);
        return 0;
    }
    // The two language calls enclose just write_tx. The failure return comes before the first of
    // them, so whenever the 0 call is made the 1 call follows.
    CONFIG_EnableLanguage(0);
    write_tx(sf.fh);
    CONFIG_EnableLanguage(1);
    return SAFEFILE_Commit(&sf);
}

// Reports 0 until CONFIG_LoadTx has finished, whatever the record holds.
u8 CONFIG_IsTxChanged() { return loaded && CONFIG_TxCrc(&Transmitter) != stored_crc; }

void CONFIG_SaveTxIfNeeded()
{
    // Taken before the file is written: if the record changes during the write, the stored
    // checksum still differs from the new one and the next save point writes again.
    const u32 crc = CONFIG_TxCrc(&Transmitter);
    if (!loaded || crc == stored_crc)
        return;
    // The checksum moves on only once the file is in place, so a failed write is retried
    // at the next save point instead of losing the settings.
    if (CONFIG_WriteTx())
        stored_crc = crc;
}
