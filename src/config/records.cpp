// The one model and the one transmitter record, their defaults and part accessors.
#include "config/records.h"

#include <cstring>

// Holds the global model and transmitter records and gives other code bounds-checked access to the
// model's channel parts. A full clear zeroes the record and then writes the non-zero defaults, so
// a field without a default stays 0. The checksums run over the raw bytes of a record, padding
// included.
struct Model Model;
struct Transmitter Transmitter;

namespace {

// Expects mixers and trims to be zeroed already, as both callers do. On a template load the limits
// are not zeroed, so only the four fields set by MIXER_SetDefaultLimit change there.
void set_model_defaults(struct Model *m)
{
    m->mixer_mode = MIXER_ADVANCED;
    for (auto &mix : m->mixers) {
        mix.scalar = 100;
        // ORed into zeroed flags this gives 0x10, which is MUX_REPLACE with trim applied.
        mix.flags |= MIXER_APPLY_TRIM;
    }
    for (auto &lim : m->limits)
        MIXER_SetDefaultLimit(&lim);
    for (auto &trim : m->trims)
        trim.step = 1;
    for (auto &v : m->swashmix)
        v = 60;
    for (auto &p : m->ppm_map)
        p = -1;
    m->ppmin_centerpw = 1500;
    m->ppmin_deltapw = 400;
}

}  // namespace

void CONFIG_ClearModelRecord(struct Model *m)
{
    memset(m, 0, sizeof(*m));
    set_model_defaults(m);
}

void CONFIG_ClearModelForTemplate(struct Model *m)
{
    memset(m->mixers, 0, sizeof(m->mixers));
    memset(m->templates, 0, sizeof(m->templates));
    memset(m->trims, 0, sizeof(m->trims));
    m->swash_type = SWASH_TYPE_NONE;
    m->swash_invert = 0;
    set_model_defaults(m);
}

void CONFIG_ClearTxRecord(struct Transmitter *t)
{
    memset(t, 0, sizeof(*t));
    t->current_model = 1;
    t->mode = MODE_2;
    t->backlight = 5;
    t->contrast = 5;
    t->volume = 10;
    t->batt_alarm = 9600;
    t->batt_critical = 3900;
    t->batt_warning_interval = 30;
    t->splash_delay = 35;
    t->module_poweramp = 1;
    t->auto_dimmer.timer = 20000;
    t->countdown_timer_settings.prealert_time = 30000;
    t->countdown_timer_settings.prealert_interval = 10000;
    t->countdown_timer_settings.timeup_interval = 10000;
}

u32 CONFIG_ModelCrc(const struct Model *m) { return Crc(m, sizeof(*m)); }
u32 CONFIG_TxCrc(const struct Transmitter *t) { return Crc(t, sizeof(*t)); }
u8 CONFIG_GetCurrentModel() { return Transmitter.current_model; }

struct Mixer *MIXER_GetAllMixers() { return Model.mixers; }
struct Trim *MIXER_GetAllTrims() { return Model.trims; }

struct Limit *MIXER_GetLimit(unsigned ch)
{
    // Callers must handle the null returned for channels 12 and up, virtual channels included.
    return ch < OUTPUT_CHANNEL_COUNT ? &Model.limits[ch] : nullptr;
}

void MIXER_SetLimit(unsigned ch, const struct Limit *limit)
{
    if (ch < OUTPUT_CHANNEL_COUNT)
        Model.limits[ch] = *limit;
}

u8 MIXER_GetTemplate(unsigned ch)
{
    return ch < OUTPUT_CHANNEL_COUNT + VIRTUAL_CHANNEL_COUNT ? Model.templates[ch] : (u8)MIXERTEMPLATE_NONE;
}

void MIXER_SetTemplate(unsigned ch, u8 value)
{
    if (ch < OUTPUT_CHANNEL_COUNT + VIRTUAL_CHANNEL_COUNT)
        Model.templates[ch] = value;
}

void MIXER_InitMixer(struct Mixer *mixer, unsigned ch)
{
    // Saved before the memset wipes it: a smoothed CURVE_3POINT (0x89) becomes a smoothed
    // CURVE_EXPO (0x87).
    const u32 smoothing = mixer->curve.type & CURVE_SMOOTHING;
    memset(&mixer->curve, 0, sizeof(mixer->curve));
    mixer->curve.type = (CurveType)(CURVE_EXPO | smoothing);
    // Source 0 marks a free entry, so channel 0 takes source 1.
    mixer->src = ch + 1;
    mixer->dest = ch;
    mixer->sw = 0;
    mixer->scalar = 100;
    mixer->offset = 0;
    mixer->flags = MUX_REPLACE | MIXER_APPLY_TRIM;
}

// Leaves flags, safety, failsafe, speed and subtrim as they were.
void MIXER_SetDefaultLimit(struct Limit *limit)
{
    limit->max = 150;
    limit->min = 150;
    limit->servoscale = 100;
    limit->servoscale_neg = 0;
}
