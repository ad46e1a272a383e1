// The mixer pass and the rules for storing mixers, plus the trims and their buttons.
// A pass runs in the clock context: integer arithmetic only, no locks, no allocation.
#include "mixer.h"
#include "buttons.h"
#include "config/records.h"
#include "config/tx.h"
#include "curves.h"
#include "inputs.h"

#include <cstring>

// Turns sticks, switches and trainer signals into output channels. MIXER_CalcChannels drives a
// pass: inputs go into raw, the model's mixers write their results into raw's channel and virtual
// entries, cyclic channels are derived from the virtual ones, and the limits step fills Channels.
// Channels also carries the last output into the next pass, for speed limiting and lost trainer
// signals. MIXER_SetMixers keeps Model.mixers packed and grouped by destination, because
// evaluation stops at the first empty entry. The trim buttons change the stored trim values that
// the pass adds.
volatile s32 raw[NUM_SOURCES];
volatile s32 Channels[OUTPUT_CHANNEL_COUNT];
volatile s32 ppmChannels[PPM_INPUT_COUNT];
// While this is zero ppmChannels is not read, and the value last taken over stays in use.
volatile u8 ppmSync;

namespace {

constexpr s32 FULL = CHANNEL_FULL_SCALE;
constexpr unsigned TRIM_BEEP_MS = 100;
constexpr u32 TRIM_BEEP_GAP_MS = 150;

buttonAction_t trim_action;
u32 last_trim_beep;

void trim_beep(unsigned freq, unsigned volume)
{
    SOUND_SetFrequency(freq, volume);
    SOUND_StartWithoutVibrating(TRIM_BEEP_MS, nullptr);
}

// Keeping results within 16 bits leaves room for later 32-bit products with percentages: 32767 *
// 100 is 3276700.
s32 clamp16(s32 v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

// Bounded read of a source value: a record edited by hand may name any number.
s32 raw_value(volatile s32 *values, unsigned num) { return num < NUM_SOURCES ? values[num] : 0; }

s32 signed_source(volatile s32 *values, u8 src)
{
    const s32 v = raw_value(values, SRC_NUM(src));
    return (src & SRC_INVERT) ? -v : v;
}

// The top two bits of the byte hold the mode, the low six the number of trainer channels.
unsigned ppm_mode() { return Model.num_ppmin >> 6; }

bool trainer_switch_on()
{
    return Model.train_sw && signed_source(raw, Model.train_sw) > 0;
}

// Index of the trainer channel that replaces value, or -1.
int ppm_slot(int value)
{
    // If two trainer channels are mapped to the same value, the lower one wins.
    for (int j = 0; j < PPM_INPUT_COUNT; j++)
        if (Model.ppm_map[j] == value)
            return j;
    return -1;
}

// The first trim on src (by the stick mode for sticks), or -1. Unused trims have source 0.
int find_trim(unsigned src)
{
    // Without this test an unused trim would match source 0.
    if (src == 0)
        return -1;
    for (unsigned i = 0; i < TRIM_COUNT; i++)
        if ((unsigned)MIXER_MapChannel(Model.trims[i].src) == src)
            return (int)i;
    return -1;
}

// find_trim for every source, built once for the trims' sources and the stick mode it was
// built for and checked against them at the start of every pass. `valid` is cleared while
// the table is rebuilt, for a clock-context pass that interrupts a main-context one.
struct TrimLookup {
    volatile u8 valid;
    // Part of the key, because find_trim maps the stick sources through the stick mode.
    u8 mode;
    u8 src[TRIM_COUNT];
    s8 trim_of[NUM_SOURCES];
};
TrimLookup trim_lookup;

// Compares the table's key with the current settings and rebuilds on a difference, so code that
// edits trims or the stick mode need not announce it.
void refresh_trim_lookup()
{
    TrimLookup &t = trim_lookup;
    bool same = t.valid && t.mode == (u8)Transmitter.mode;
    for (unsigned i = 0; same && i < TRIM_COUNT; i++)
        same = t.src[i] == Model.trims[i].src;
    if (same)
        return;
    // Cleared before the first write, so a pass that interrupts the rebuild sees an unusable table
    // and builds its own. The fences stop the compiler from moving table writes across the changes
    // of valid; the interrupting code runs on the same core, so ordering by the compiler is
    // enough.
    t.valid = 0;
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
    t.mode = (u8)Transmitter.mode;
    for (unsigned i = 0; i < TRIM_COUNT; i++)
        t.src[i] = Model.trims[i].src;
    for (unsigned s = 0; s < NUM_SOURCES; s++)
        t.trim_of[s] = (s8)find_trim(s);
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
    t.valid = 1;
}

// Falls back to a direct search when the table is being rebuilt or belongs to another stick mode,
// so callers outside a pass still get an answer. A source without a trim gives 0.
s32 get_trim(unsigned src)
{
    int i;
    if (trim_lookup.valid && src < NUM_SOURCES && trim_lookup.mode == (u8)Transmitter.mode)
        i = trim_lookup.trim_of[src];
    else
        i = find_trim(src);
    return i < 0 ? 0 : MIXER_GetTrimValue((unsigned)i);
}

// Smoothed curves' tangents, one entry per mixer of the model, used by the mixer pass only.
CurveCache curve_cache[MIXER_COUNT];

// A chain of safety switches through distinct channels is at most this long; deeper
// tests can only come from a cycle (a channel guarding itself, directly or not).
constexpr unsigned MAX_SAFETY_DEPTH = OUTPUT_CHANNEL_COUNT;

// Declared ahead because the calls form a ring: get_channel, apply_limits, source_on for the
// safety switch, source_val and get_channel again. depth counts the rounds.
s32 get_channel(unsigned ch, unsigned mask, unsigned depth);

// Channels and virtual channels, sources 23 to 44, are computed through get_channel with the steps
// chosen by mask; physical and trainer inputs come straight from raw.
s32 source_val(unsigned num, unsigned mask, unsigned depth)
{
    if (num >= SRC_FIRST_CHANNEL && num < SRC_FIRST_PPM)
        return get_channel(num - SRC_FIRST_CHANNEL, mask, depth);
    return raw_value(raw, num);
}

// On means above -9000, so a centred control counts as on, inverted or not, and just the low end
// is off. Mixer switches and the trainer switch use a different test, above 0.
bool source_on(u8 src, unsigned mask, unsigned depth)
{
    if (src == 0)
        return false;
    s32 v = source_val(SRC_NUM(src), mask, depth);
    if (src & SRC_INVERT)
        v = -v;
    return v > -9000;
}

// The steps build on one another: trim, safety value, scale, reverse, subtrim, speed and finally
// the end points, so the end points bound whatever the earlier steps produced. mask selects the
// steps, but the channel's own trim is added regardless.
s32 apply_limits(unsigned ch, const Limit *limit, volatile s32 *values, volatile s32 *previous, unsigned mask,
                 unsigned depth)
{
    s32 v = values[SRC_FIRST_CHANNEL + ch] + get_trim(SRC_FIRST_CHANNEL + ch);
    // Virtual channels stop here with their trim added. get_channel passes a null limit for them,
    // so limit must not be read before this test.
    if (ch >= OUTPUT_CHANNEL_COUNT)
        return v;
    bool safety_applied = false;
    // The switch is read with its own safety applied, except inside a cycle of safety
    // switches, which would otherwise recurse without end in the clock context.
    const unsigned sw_mask = depth < MAX_SAFETY_DEPTH ? APPLY_SAFETY : 0;
    if ((mask & APPLY_SAFETY) && SRC_NUM(limit->safetysw) && source_on(limit->safetysw, sw_mask, depth + 1)) {
        // The safety value replaces the mixed value but still passes through scale, reverse and
        // subtrim: -100 becomes -10000, and 10000 on a reversed channel at scale 100.
        v = limit->safetyval * 100;
        safety_applied = true;
    }
    if (mask & APPLY_SCALAR) {
        // A negative scale of 0 means that servoscale serves both directions. With servoscale 100
        // and servoscale_neg 50, 5000 stays 5000 and -5000 becomes -2500.
        const s32 s = (v < 0 && limit->servoscale_neg) ? limit->servoscale_neg : limit->servoscale;
        v = v * s / 100;
    }
    if ((mask & APPLY_REVERSE) && (limit->flags & CH_REVERSE))
        v = -v;
    if (mask & APPLY_SUBTRIM)
        v += limit->subtrim * 10;
    // Limits the change from the last output to rate per evaluation. A safety value skips this and
    // takes effect at once; a null previous or a speed of 0 turns the step off.
    if ((mask & APPLY_SPEED) && !safety_applied && previous && limit->speed) {
        const s32 rate = ((limit->speed * FULL / 60) * 5) / 100;
        const s32 last = previous[ch];
        if (v - last > rate)
            v = last + rate;
        else if (v - last < -rate)
            v = last - rate;
    }
    if (mask & APPLY_LIMITS) {
        const s32 hi = limit->max * 100;
        // min is stored as a positive distance below centre, so min = 100 gives a lower end of
        // -10000.
        const s32 lo = -limit->min * 100;
        v = v > hi ? hi : (v < lo ? lo : v);
    } else {
        v = clamp16(v);
    }
    return v;
}

s32 get_channel(unsigned ch, unsigned mask, unsigned depth)
{
    if (ch >= NUM_DESTINATIONS)
        return 0;
    if (ch < OUTPUT_CHANNEL_COUNT && ppm_mode() == PPM_IN_TRAIN1 && trainer_switch_on()) {
        const int j = ppm_slot((int)ch);
        // The trainer's value is returned as received, past trims, safety and limits. Without sync
        // the channel holds its last output.
        if (j >= 0)
            return ppmSync ? ppmChannels[j] : Channels[ch];
    }
    return apply_limits(ch, ch < OUTPUT_CHANNEL_COUNT ? &Model.limits[ch] : nullptr, raw, Channels, mask, depth);
}

// Keeps the destination grouping that the pass relies on: ascending destinations,
// each group in its stored order, active entries first, the rest cleared.
void reorder_mixers()
{
    // Sorting into a copy keeps the order within a destination, which matters because later mixers
    // work on the result of earlier ones. An entry matches at most one destination, so n stays
    // within the array; entries with a destination out of range are dropped.
    Mixer sorted[MIXER_COUNT];
    unsigned n = 0;
    for (unsigned dest = 0; dest < NUM_DESTINATIONS; dest++) {
        for (unsigned i = 0; i < MIXER_COUNT; i++) {
            const Mixer &m = Model.mixers[i];
            if (SRC_NUM(m.src) && m.dest == dest)
                sorted[n++] = m;
        }
    }
    memset(&sorted[n], 0, sizeof(Mixer) * (MIXER_COUNT - n));
    memcpy(Model.mixers, sorted, sizeof(sorted));
}

// Channels without a template and cyclic channels own no mixers; a cyclic channel gets its value
// from MIXER_CreateCyclicOutput.
bool template_keeps_mixers(unsigned dest)
{
    const u8 t = MIXER_GetTemplate(dest);
    return dest < NUM_DESTINATIONS && t != MIXERTEMPLATE_NONE && t != MIXERTEMPLATE_CYC1 &&
           t != MIXERTEMPLATE_CYC2 && t != MIXERTEMPLATE_CYC3;
}

// Closes the gaps left by removed mixers and returns the number kept, which is also the first free
// index. n does not pass i, so no entry is overwritten before it has been read.
unsigned compact_mixers()
{
    unsigned n = 0;
    for (unsigned i = 0; i < MIXER_COUNT; i++) {
        const Mixer &m = Model.mixers[i];
        if (!SRC_NUM(m.src) || !template_keeps_mixers(m.dest))
            continue;
        if (n != i)
            Model.mixers[n] = m;
        n++;
    }
    memset(&Model.mixers[n], 0, sizeof(Mixer) * (MIXER_COUNT - n));
    return n;
}

void trim_sound(unsigned i, s32 old_value, s32 new_value, s32 step)
{
    const unsigned volume = Transmitter.volume * 10;
    // A first value of zero has its own pitch and is not held back by the beep gap.
    if (Model.trims[i].value[0] == 0) {
        trim_beep(3951, volume);
        return;
    }
    const u32 now = CLOCK_getms();
    // Unsigned subtraction stays right when the millisecond counter wraps.
    if (now - last_trim_beep <= TRIM_BEEP_GAP_MS)
        return;
    last_trim_beep = now;
    unsigned freq;
    if (step > 8 || step < -8) {
        // For large steps the pitch follows the distance from centre: a value of 50 or -50 gives
        // 1500.
        freq = 1000 + 10 * (unsigned)(new_value < 0 ? -new_value : new_value);
    } else {
        // Positive when the trim moves away from centre: -5 to -6 gives 6 - 5 = 1 and the higher
        // pitch.
        const s32 away = (new_value < 0 ? -new_value : new_value) - (old_value < 0 ? -old_value : old_value);
        freq = away > 0 ? 1300 : 1000;
    }
    trim_beep(freq, volume);
}

// Button 17 gives 0x10000. Button 0 gives an empty mask, so an unassigned trim button cannot match
// a press.
u32 button_bit(unsigned button) { return button >= 1 && button <= 32 ? 1u << (button - 1) : 0; }

}  // namespace

// Swaps stick sources for the stick mode. A swap undoes itself when applied twice, so the same
// mapping serves for reading the hardware and for matching the trims.
int MIXER_MapChannel(int input)
{
    switch (Transmitter.mode) {
    case MODE_2:
        return input == INP_ELEVATOR ? INP_THROTTLE : input == INP_THROTTLE ? INP_ELEVATOR : input;
    case MODE_3:
        return input == INP_AILERON ? INP_RUDDER : input == INP_RUDDER ? INP_AILERON : input;
    case MODE_4:
        switch (input) {
        case INP_AILERON: return INP_RUDDER;
        case INP_RUDDER: return INP_AILERON;
        case INP_ELEVATOR: return INP_THROTTLE;
        case INP_THROTTLE: return INP_ELEVATOR;
        default: return input;
        }
    default:
        return input;
    }
}

void MIXER_Init()
{
    for (auto &c : Channels)
        c = 0;
    for (auto &r : raw)
        r = 0;
}

// In the second trainer mode, mapped inputs are replaced before mixing, so they go through the
// pupil's values and this model's mixers; the first mode replaces finished channels in get_channel
// instead.
void MIXER_UpdateRawInputs()
{
    const bool train2 = ppm_mode() == PPM_IN_TRAIN2;
    for (int i = 1; i <= NUM_TX_INPUTS; i++) {
        if (train2 && trainer_switch_on()) {
            const int j = ppm_slot(i);
            if (j >= 0) {
                // Without sync the entry keeps its last value; the continue also keeps the local
                // stick from taking over.
                if (ppmSync)
                    raw[i] = ppmChannels[j];
                continue;
            }
        }
        raw[i] = CHAN_ReadInput(MIXER_MapChannel(i));
    }
    if (ppm_mode() == PPM_IN_SOURCE && ppmSync) {
        unsigned n = Model.num_ppmin & 0x3F;
        // The six-bit count can reach 63, which would read past ppmChannels and write past the
        // trainer entries of raw.
        if (n > PPM_INPUT_COUNT)
            n = PPM_INPUT_COUNT;
        for (unsigned j = 0; j < n; j++)
            raw[SRC_FIRST_PPM + j] = ppmChannels[j];
    }
}

namespace {

// Evaluates the source through curve, scale and offset, joins it with the destination's value so
// far, then adds the trim. Inputs and result share the values array, so a mixer sees what earlier
// mixers wrote in the same pass.
void apply_mixer(const struct Mixer *mixer, volatile s32 *values, const s32 *previous, CurveCache *cache)
{
    if (!SRC_NUM(mixer->src) || mixer->dest >= NUM_DESTINATIONS)
        return;
    // A mixer that is switched off leaves the destination as earlier mixers set it.
    if (SRC_NUM(mixer->sw) && signed_source(values, mixer->sw) <= 0)
        return;
    s32 v = signed_source(values, mixer->src);
    v = CURVE_EvaluateCached(v, &mixer->curve, cache);
    // Scalar and offset are percentages: 5000 with scalar 50 and offset 10 gives 2500 + 1000 =
    // 3500.
    v = v * mixer->scalar / 100 + mixer->offset * 100;

    volatile s32 &dest = values[SRC_FIRST_CHANNEL + mixer->dest];
    const s32 d = dest;
    switch (mixer->flags & MIXER_MUX_MASK) {
    case MUX_REPLACE:
        break;
    // FULL stands for one here: a v equal to FULL leaves d unchanged, and half of it halves d.
    case MUX_MULTIPLY:
    {
        // Formed in 64 bits: a 32-bit product wraps and flips the sign of large values.
        const s64 product = (s64)d * v / FULL;
        v = (s32)(product > INT32_MAX ? INT32_MAX : product < INT32_MIN ? INT32_MIN : product);
        break;
    }
    case MUX_ADD:
        v = d + v;
        break;
    case MUX_MAX:
        v = d > v ? d : v;
        break;
    case MUX_MIN:
        v = d < v ? d : v;
        break;
    case MUX_DELAY: {
        // For a delay the computed value is not an output but the strength of the slowing, in
        // percent.
        const s32 pct = v / 100 < 0 ? -(v / 100) : v / 100;
        // A strength below one percent passes d through, which also keeps the division below from
        // dividing by zero.
        if (v == 0 || pct == 0 || !previous) {
            v = d;
        } else {
            // A greater strength means smaller steps: 50 percent allows 50000 / 2500 = 20 per
            // pass, 100 percent allows 10.
            const s32 rate = 50000 / (pct * 50);
            const s32 q = *previous;
            if (d - q > rate)
                v = q + rate;
            else if (d - q < -rate)
                v = q - rate;
            else
                v = d;
        }
        break;
    }
    default:
        break;
    }
    // The trim is added after the combining step, so curve and scalar do not alter it; it follows
    // the sign of an inverted source.
    if (mixer->flags & MIXER_APPLY_TRIM) {
        const s32 trim = get_trim(SRC_NUM(mixer->src));
        v += (mixer->src & SRC_INVERT) ? -trim : trim;
    }
    dest = clamp16(v);
}

}  // namespace

// Passes no cache, since the cached tangents belong to the mixers of the running pass.
void MIXER_ApplyMixer(const struct Mixer *mixer, volatile s32 *values, const s32 *previous)
{
    apply_mixer(mixer, values, previous, nullptr);
}

void MIXER_EvalMixers(volatile s32 *values)
{
    // Taken before the first mixer runs, so a delay measures its step from the last pass and not
    // from a partial result of this one.
    s32 previous[NUM_DESTINATIONS];
    for (unsigned i = 0; i < NUM_DESTINATIONS; i++)
        previous[i] = values[SRC_FIRST_CHANNEL + i];
    for (unsigned i = 0; i < MIXER_COUNT; i++) {
        const Mixer &m = Model.mixers[i];
        // Relies on the active mixers being packed at the front, as reorder_mixers leaves them.
        if (!SRC_NUM(m.src))
            break;
        apply_mixer(&m, values, m.dest < NUM_DESTINATIONS ? &previous[m.dest] : nullptr, &curve_cache[i]);
    }
}

// Combines the first three virtual channels into one of three servo outputs, numbered 1 to 3;
// other numbers give 0. For the 120 type, aileron 1000, elevator 2000 and collective 3000 give
// 1000, 5000 and 3000. Without a swash type the virtual channel of that number passes through.
s32 MIXER_CreateCyclicOutput(volatile s32 *values, unsigned cycnum)
{
    if (cycnum < 1 || cycnum > 3)
        return 0;
    if (Model.swash_type == SWASH_TYPE_NONE)
        return values[SRC_FIRST_VIRTUAL + cycnum - 1];
    s32 aile = values[SRC_FIRST_VIRTUAL];
    s32 elev = values[SRC_FIRST_VIRTUAL + 1];
    s32 coll = values[SRC_FIRST_VIRTUAL + 2];
    if (Model.swash_invert & 0x01)
        elev = -elev;
    if (Model.swash_invert & 0x02)
        aile = -aile;
    if (Model.swash_invert & 0x04)
        coll = -coll;
    // The range test depends on the mixing types having consecutive numbers from SWASH_TYPE_120 to
    // SWASH_TYPE_90.
    const bool mixing = Model.swash_type >= SWASH_TYPE_120 && Model.swash_type <= SWASH_TYPE_90;
    if (mixing) {
        aile = Model.swashmix[0] * aile / 100;
        elev = Model.swashmix[1] * elev / 100;
        coll = Model.swashmix[2] * coll / 100;
    }
    s32 out[3];
    switch (Model.swash_type) {
    case SWASH_TYPE_120:
        out[0] = coll - elev;
        out[1] = coll + elev / 2 + aile;
        out[2] = coll + elev / 2 - aile;
        break;
    case SWASH_TYPE_120X:
        out[0] = coll - aile;
        out[1] = coll + aile / 2 + elev;
        out[2] = coll + aile / 2 - elev;
        break;
    case SWASH_TYPE_140:
        out[0] = coll - elev;
        out[1] = coll + elev + aile;
        out[2] = coll + elev - aile;
        break;
    case SWASH_TYPE_90:
        out[0] = coll - elev;
        out[1] = coll + aile;
        out[2] = coll - aile;
        break;
    default:
        out[0] = aile;
        out[1] = elev;
        out[2] = coll;
        break;
    }
    return out[cycnum - 1];
}

s32 MIXER_ApplyLimits(unsigned channel, const struct Limit *limit, volatile s32 *values, volatile s32 *previous,
                      unsigned mask)
{
    if (channel >= NUM_DESTINATIONS)
        return 0;
    // A null limit selects the model's own record for an output channel.
    if (channel < OUTPUT_CHANNEL_COUNT && !limit)
        limit = &Model.limits[channel];
    return apply_limits(channel, limit, values, previous, mask, 0);
}

// Marks the derived tables as stale, so the next pass rebuilds the trim table even when its key
// still matches.
void MIXER_DropCaches()
{
    trim_lookup.valid = 0;
    for (auto &c : curve_cache)
        c.valid = 0;
}

void MIXER_CalcChannels()
{
    refresh_trim_lookup();
    MIXER_UpdateRawInputs();
    MIXER_EvalMixers(raw);
    for (unsigned c = 0; c < OUTPUT_CHANNEL_COUNT; c++) {
        const u8 t = Model.templates[c];
        if (t >= MIXERTEMPLATE_CYC1 && t <= MIXERTEMPLATE_CYC3)
            raw[SRC_FIRST_CHANNEL + c] = MIXER_CreateCyclicOutput(raw, t - MIXERTEMPLATE_CYC1 + 1);
    }
    // A separate loop, because a safety switch may refer to another channel: the cyclic values
    // must be in raw before the first limit is applied.
    for (unsigned c = 0; c < OUTPUT_CHANNEL_COUNT; c++)
        Channels[c] = MIXER_GetChannel(c, APPLY_ALL);
}

volatile s32 *MIXER_GetInputs() { return raw; }

s32 MIXER_GetChannel(unsigned channel, unsigned mask) { return get_channel(channel, mask, 0); }

s32 MIXER_GetSourceVal(unsigned src, unsigned mask) { return source_val(src, mask, 0); }

s32 MIXER_SourceAsBoolean(u8 src) { return source_on(src, APPLY_SAFETY, 0) ? 1 : 0; }

// An entry is refreshed once it differs by more than threshold, so slow movement adds up: with
// threshold 100 and steps of 40, the third call reports a change. cache is indexed by source
// number and needs NUM_TX_INPUTS + 1 entries.
unsigned MIXER_GetCachedInputs(s32 *cache, unsigned threshold)
{
    unsigned changed = 0;
    for (unsigned i = 1; i <= NUM_TX_INPUTS; i++) {
        const s32 v = raw[i];
        // Subtracting as unsigned gives the distance even where a signed difference would
        // overflow.
        const u32 diff = v > cache[i] ? (u32)v - (u32)cache[i] : (u32)cache[i] - (u32)v;
        if (diff > threshold) {
            cache[i] = v;
            changed = 1;
        }
    }
    return changed;
}

unsigned MIXER_GetMixers(unsigned ch, struct Mixer *mixers, unsigned count)
{
    unsigned n = 0;
    for (unsigned i = 0; i < MIXER_COUNT && n < count; i++) {
        const Mixer &m = Model.mixers[i];
        if (SRC_NUM(m.src) && m.dest == ch)
            mixers[n++] = m;
    }
    return n;
}

// Replaces the mixers of the destination named by the first entry. With a count of 0 it just
// removes entries whose template keeps none and restores the order.
unsigned MIXER_SetMixers(const struct Mixer *mixers, unsigned count)
{
    if (count > 0) {
        const unsigned dest = mixers[0].dest;
        unsigned used = 0;
        for (const Mixer &m : Model.mixers)
            if (SRC_NUM(m.src) && m.dest != dest)
                used++;
        // Checked before the first change, so a refused call leaves the model as it was.
        if (count + used > MIXER_COUNT) {
            tfp_printf("Need %d free mixers, but only %d are available\n", (int)count, (int)(MIXER_COUNT - used));
            return 0;
        }
        for (Mixer &m : Model.mixers)
            if (m.dest == dest)
                m.src = 0;
    }
    unsigned n = compact_mixers();
    for (unsigned i = 0; i < count && n < MIXER_COUNT; i++) {
        Mixer m = mixers[i];
        if (!SRC_NUM(m.src)) {
            // An entry without a source is kept just for a fixed curve. It then gets source 1,
            // because source 0 marks an empty slot.
            if ((m.curve.type & 0x7F) != CURVE_FIXED)
                continue;
            m.src = 1;
        }
        if (MIXER_GetTemplate(m.dest) != MIXERTEMPLATE_COMPLEX)
            m.flags |= MIXER_APPLY_TRIM;
        Model.mixers[n++] = m;
    }
    // The new entries were appended behind the others and must move to their destination's place.
    reorder_mixers();
    return 1;
}

const char *MIXER_TemplateName(unsigned tmpl)
{
    static const char *const names[] = {"None", "Simple", "Expo&DR", "Complex", "Cyclic1", "Cyclic2", "Cyclic3"};
    return tmpl < sizeof(names) / sizeof(names[0]) ? names[tmpl] : "Unknown";
}

const char *MIXER_SwashType(unsigned type)
{
    static const char *const names[] = {"None", "120", "120X", "140", "90"};
    return type < sizeof(names) / sizeof(names[0]) ? names[type] : "";
}

// Picks the value for the active position of the trim's switch, whose three positions are
// consecutive sources: with INP_FMOD0 as switch and INP_FMOD1 on, value[1] is used. The pointer
// leads into the model, so writing through it changes the stored trim.
s8 *MIXER_GetTrim(unsigned i)
{
    Trim &t = Model.trims[i < TRIM_COUNT ? i : 0];
    const unsigned sw = SRC_NUM(t.sw);
    if (sw) {
        for (unsigned j = 0; j < 3 && sw + j < NUM_SOURCES; j++)
            if (raw[sw + j] > 0)
                return &t.value[j];
    }
    return &t.value[0];
}

s32 MIXER_GetTrimValue(unsigned i)
{
    if (i >= TRIM_COUNT)
        return 0;
    const s32 value = *MIXER_GetTrim(i);
    const u8 step = Model.trims[i].step;
    // Steps up to 9 scale the trim finely: value 20 gives 1000 at step 5, but 2000 at step 10 or
    // more.
    return step <= 9 ? value * step * 10 : value * 100;
}

unsigned MIXER_SourceHasTrim(u8 src) { return find_trim(SRC_NUM(src)) >= 0 ? 1 : 0; }

void MIXER_RegisterTrimButtons()
{
    // Removing the old registration first lets this be called again after the trim buttons have
    // changed.
    BUTTON_UnregisterCallback(&trim_action);
    u32 mask = 0;
    for (const Trim &t : Model.trims)
        mask |= button_bit(t.pos) | button_bit(t.neg);
    BUTTON_RegisterCallback(&trim_action, mask, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS, MIXER_UpdateTrim,
                            nullptr);
}

unsigned MIXER_UpdateTrim(u32 buttons, unsigned flags, void *data)
{
    (void)data;
    for (unsigned i = 0; i < TRIM_COUNT; i++) {
        const Trim &t = Model.trims[i];
        const bool neg = (buttons & button_bit(t.neg)) != 0;
        const bool pos = (buttons & button_bit(t.pos)) != 0;
        if (!neg && !pos)
            continue;
        s8 *value = MIXER_GetTrim(i);
        const bool press = flags & BUTTON_PRESS;
        const bool longpress = flags & BUTTON_LONGPRESS;
        const bool release = flags & BUTTON_RELEASE;
        // These three step values make the trim a switch: 191 sets the end by button, 192 flips
        // between the ends, and 193 is at 100 while held and at -100 after release. Long presses
        // do not affect them.
        if (t.step >= 191 && t.step <= 193) {
            if (t.step == 193) {
                if (press)
                    *value = 100;
                else if (release)
                    *value = -100;
            } else if (press) {
                if (t.step == 191)
                    *value = neg ? -100 : 100;
                else
                    *value = *value == -100 ? 100 : -100;
            }
            continue;
        }
        if (release)
            continue;
        const s32 base = longpress ? 9 : 1;
        s32 step;
        // Step 100 moves by 10 and 190 by 100, for short and long presses alike. Step 25 moves by
        // 2, or by 225 / 10 = 22 on a long press; steps up to 10 move by 1 or 9.
        if (t.step >= 100)
            step = t.step - 90;
        else if (t.step > 10)
            step = base * t.step / 10;
        else
            step = base;
        if (neg)
            step = -step;
        const s32 old = *value;
        const s32 next = old + step;
        s32 result;
        bool stop = true;
        // Reaching or crossing centre stops there: 5 with a step of -9 would be -4 and becomes 0.
        if ((old > 0 && next <= 0) || (old < 0 && next >= 0))
            result = 0;
        else if (next > 100)
            result = 100;
        else if (next < -100)
            result = -100;
        else {
            result = next;
            stop = false;
        }
        *value = (s8)result;
        // Ends the repeat at centre or at an end, so going on past centre takes a new press.
        if (stop && longpress)
            BUTTON_InterruptLongPress();
        trim_sound(i, old, result, step);
    }
    return 1;
}
