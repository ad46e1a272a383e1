// Standard mixer mode: a fixed reading of ordinary mixers, templates and limits.
// A function with a switch is a group of replace mixers on one destination: the first
// without switch is the default, mixer i is switched by the switch's position i.
#include "mixer_standard.h"
#include "config/model.h"
#include "config/records.h"
#include "inputs.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "remap_channels.h"
#include "timer.h"

namespace {

constexpr u8 VIRT1 = OUTPUT_CHANNEL_COUNT;  // destinations 12.. are the virtual channels
// Destinations count from zero, so the tenth virtual channel is 12 + 9 = 21. A replace mixer there
// makes STDMIXER_ValidateTraditionModel refuse the model, and STDMIXER_SetChannelOrderByProtocol
// clears whatever is mixed into it.
constexpr u8 DEST_VIRT10 = VIRT1 + 9;
constexpr u8 PITCH_DEST = VIRT1 + 2;
// Three switch positions plus the pitch group's hold mixer.
constexpr unsigned MAX_FUNCTION_MIXERS = 4;

const u8 *order_or_standard(const u8 *map) { return map ? map : EATRG; }

// Output channel (0..2) that the order gives to input, or fallback.
u8 channel_of(const u8 *map, u8 input, u8 fallback)
{
    // Only the first three outputs are searched: an input that the order places later counts as
    // not found and gets the fallback.
    for (u8 c = 0; c < 3; c++)
        if (map[c] == input)
            return c;
    return fallback;
}

// Fills the whole table. aile and elev name the virtual destinations 12 and 13 that hold the
// dual-rate mixers, while actual_aile and actual_elev name the outputs that the order gives to
// these inputs. The switches are defaults that STDMIXER_InitSwitches may replace.
void set_presets(const u8 *map)
{
    MappedSimpleChannels &m = mapped_std_channels;
    m.aile = VIRT1;
    m.elev = VIRT1 + 1;
    m.throttle = channel_of(map, INP_THROTTLE, 2);
    m.rudd = 3;
    m.pitch = PITCH_DEST;
    m.gear = GYROOUTPUT_GEAR;
    m.aux2 = GYROOUTPUT_AUX2;
    m.actual_aile = channel_of(map, INP_AILERON, 1);
    m.actual_elev = channel_of(map, INP_ELEVATOR, 0);
    m.switches[SWITCHFUNC_FLYMODE] = INP_FMOD0;
    m.switches[SWITCHFUNC_HOLD] = INP_GEAR0;
    m.switches[SWITCHFUNC_GYROSENSE] = INP_MIX0;
    m.switches[SWITCHFUNC_DREXP_AIL] = INP_AIL_DR0;
    m.switches[SWITCHFUNC_DREXP_ELE] = INP_ELE_DR0;
    m.switches[SWITCHFUNC_DREXP_RUD] = INP_FMOD0;
}

bool is_replace(const Mixer &m) { return (m.flags & MIXER_MUX_MASK) == MUX_REPLACE; }

// Rewrites the replace group on dest so that it has exactly one mixer per position of the
// function's switch, plus the hold mixer if one is found. hold_sw is 0 for groups that have no
// hold mixer.
void save_switch(unsigned dest, FunctionSwitch function, u8 hold_sw)
{
    // A model may switch a function by something that is no switch (a channel, a knob);
    // it has no positions to spread the mixers over, so its mixers stay as they are.
    if (INPUT_SwitchPos(mapped_std_channels.switches[function]) < 0)
        return;
    // Numbers are counted from the switch's first position, so that sw + i below is position i
    // whichever position the table names.
    const u8 sw = (u8)INPUT_GetFirstSwitch(mapped_std_channels.switches[function]);
    Mixer mixers[MAX_FUNCTION_MIXERS + 1];
    unsigned count = MIXER_GetMixers(dest, mixers, MAX_FUNCTION_MIXERS);
    // An empty group has no mixer to copy from, so none is made up for it.
    if (count == 0)
        return;
    Mixer hold;
    bool has_hold = false;
    // The hold mixer is recognised by its inverted switch; a last position mixer of a
    // three-position switch also differs from the second one's but is no hold mixer.
    if (hold_sw && count > 2 && mixers[count - 1].sw != mixers[1].sw && (mixers[count - 1].sw & SRC_INVERT)) {
        // Taken off the end before the spreading, or it would be treated as the mixer of a
        // position: a pitch group of four becomes three positions and a hold.
        hold = mixers[--count];
        has_hold = true;
    }
    const int positions = INPUT_NumSwitchPos(sw);
    mixers[0].sw = 0;
    for (int i = 1; i < positions; i++) {
        // A group that is too short repeats its last mixer. With two mixers on a three-position
        // switch, mixers[2] becomes a copy of mixers[1] and then gets switch sw + 2.
        if ((unsigned)i >= count)
            mixers[i] = mixers[i - 1];
        mixers[i].sw = (u8)(sw + i);
    }
    // Also drops surplus mixers: three mixers on a two-position switch shrink to two.
    count = (unsigned)positions;
    // The hold mixer goes back to the end with its switch inverted, the two marks by which the
    // next call recognises it.
    if (has_hold) {
        hold.sw = hold_sw | SRC_INVERT;
        mixers[count++] = hold;
    }
    MIXER_SetMixers(mixers, count);
}

}  // namespace

struct MappedSimpleChannels mapped_std_channels = {
    VIRT1, VIRT1 + 1, 2, 3, PITCH_DEST, GYROOUTPUT_GEAR, GYROOUTPUT_AUX2, 1, 0,
    {INP_FMOD0, INP_GEAR0, INP_MIX0, INP_AIL_DR0, INP_ELE_DR0, INP_FMOD0},
};

// The order of the steps matters: the defaults come first, then the switches found in the model
// replace them, and last the mixer groups are rewritten to match the resulting table.
void STDMIXER_Preset()
{
    if (Model.mixer_mode != MIXER_STANDARD)
        return;
    set_presets(order_or_standard(REMAP_ProtocolMap()));
    STDMIXER_InitSwitches();
    STDMIXER_SaveSwitches();
}

// Takes the switches from the model's own mixers. The channel fields of the table must be set
// before, as mixers are matched by destination; a function without a switched replace mixer keeps
// the switch it had.
void STDMIXER_InitSwitches()
{
    MappedSimpleChannels &m = mapped_std_channels;
    // The hold switch is the throttle's safety switch; STDMIXER_SaveSwitches later gives it to the
    // pitch group's hold mixer.
    if (SRC_NUM(Model.limits[m.throttle].safetysw))
        m.switches[SWITCHFUNC_HOLD] = SRC_NUM(Model.limits[m.throttle].safetysw);
    // Each flag makes the first switched mixer of its function win. For pitch this keeps a hold
    // mixer at the end of the group from being taken for the flight mode switch.
    bool gyro = false, rud = false, ail = false, ele = false, fly = false;
    for (const Mixer &mix : Model.mixers) {
        // Active entries are stored first, so an empty source ends the list.
        if (!SRC_NUM(mix.src))
            break;
        const u8 sw = SRC_NUM(mix.sw);
        if (!sw || !is_replace(mix))
            continue;
        if (!gyro && (mix.dest == m.gear || mix.dest == m.aux2)) {
            m.switches[SWITCHFUNC_GYROSENSE] = sw;
            gyro = true;
        } else if (!rud && mix.dest == m.rudd) {
            m.switches[SWITCHFUNC_DREXP_RUD] = sw;
            rud = true;
        } else if (!ail && mix.dest == m.aile) {
            m.switches[SWITCHFUNC_DREXP_AIL] = sw;
            ail = true;
        } else if (!ele && mix.dest == m.elev) {
            m.switches[SWITCHFUNC_DREXP_ELE] = sw;
            ele = true;
        } else if (!fly && mix.dest == PITCH_DEST) {
            m.switches[SWITCHFUNC_FLYMODE] = sw;
            fly = true;
        }
    }
}

// Writes the table's switches into the mixers. Both possible gyro channels are handled, since a
// destination without mixers is left alone. Throttle and pitch follow the same flight mode switch,
// but only pitch can carry a hold mixer.
void STDMIXER_SaveSwitches()
{
    const MappedSimpleChannels &m = mapped_std_channels;
    save_switch(m.gear, SWITCHFUNC_GYROSENSE, 0);
    save_switch(m.aux2, SWITCHFUNC_GYROSENSE, 0);
    save_switch(m.aile, SWITCHFUNC_DREXP_AIL, 0);
    save_switch(m.elev, SWITCHFUNC_DREXP_ELE, 0);
    save_switch(m.rudd, SWITCHFUNC_DREXP_RUD, 0);
    save_switch(m.throttle, SWITCHFUNC_FLYMODE, 0);
    save_switch(m.pitch, SWITCHFUNC_FLYMODE, (u8)INPUT_GetFirstSwitch(m.switches[SWITCHFUNC_HOLD]));
}

// Returns nonzero if the model has the shape this mode expects: three throttle mixers, three pitch
// mixers or four with hold, at least three for the gyro, nine dual-rate mixers (three destinations
// times three positions) and three cyclic templates. Only replace mixers are counted.
unsigned STDMIXER_ValidateTraditionModel()
{
    const MappedSimpleChannels &m = mapped_std_channels;
    // The throttle channel follows the protocol even while the table still holds another model's.
    const u8 throttle = channel_of(order_or_standard(REMAP_ProtocolMap()), INP_THROTTLE, 2);
    unsigned thr = 0, pitch = 0, gyro = 0, drexp = 0;
    for (const Mixer &mix : Model.mixers) {
        if (!SRC_NUM(mix.src))
            break;
        if (!is_replace(mix))
            continue;
        if (mix.dest == DEST_VIRT10)
            return 0;
        if (mix.dest == throttle)
            thr++;
        else if (mix.dest == m.pitch)
            pitch++;
        else if (mix.dest == m.gear || mix.dest == m.aux2)
            gyro++;
        else if (mix.dest == m.aile || mix.dest == m.elev || mix.dest == m.rudd)
            drexp++;
    }
    unsigned cyclic = 0;
    for (unsigned c = 0; c < OUTPUT_CHANNEL_COUNT; c++) {
        const u8 t = Model.templates[c];
        if (t >= MIXERTEMPLATE_CYC1 && t <= MIXERTEMPLATE_CYC3)
            cyclic++;
    }
    return thr == 3 && (pitch == 3 || pitch == 4) && gyro >= 3 && drexp == 9 && cyclic == 3;
}

// Refits the model to the protocol's channel order: table, safety switch, templates, throttle
// mixers and timers move together, so that they all name the same throttle channel.
void STDMIXER_SetChannelOrderByProtocol()
{
    const u8 *map = order_or_standard(REMAP_ProtocolMap());
    MappedSimpleChannels &m = mapped_std_channels;
    // The safety setting is picked up from whichever of the first three outputs has it, because
    // the throttle may have been on another one. If several have one, the last is used.
    u8 safetysw = 0;
    s16 safetyval = 0;
    for (u8 c = 0; c < 3; c++) {
        const u8 input = map[c];
        if (input == INP_THROTTLE) {
            m.throttle = c;
        } else if (input == INP_AILERON) {
            // aile and elev point at the outputs only within this function; they return to the
            // virtual channels further down.
            m.aile = m.actual_aile = c;
        } else if (input == INP_ELEVATOR) {
            m.elev = m.actual_elev = c;
        }
        if (Model.limits[c].safetysw) {
            safetysw = Model.limits[c].safetysw;
            safetyval = Model.limits[c].safetyval;
        }
    }
    for (u8 c = 0; c < 3; c++) {
        if (c == m.throttle)
            continue;
        Model.limits[c].safetysw = 0;
        Model.limits[c].safetyval = 0;
    }
    if (safetysw) {
        Model.limits[m.throttle].safetysw = safetysw;
        Model.limits[m.throttle].safetyval = safetyval;
    }

    Model.templates[m.throttle] = MIXERTEMPLATE_COMPLEX;
    Model.templates[m.actual_aile] = MIXERTEMPLATE_CYC1;
    Model.templates[m.actual_elev] = MIXERTEMPLATE_CYC2;
    Model.templates[DEST_VIRT10] = MIXERTEMPLATE_NONE;

    for (Mixer &mix : Model.mixers) {
        if (!SRC_NUM(mix.src))
            continue;
        // Only throttle mixers on real outputs move. The pitch curves may also read the throttle
        // stick, but their destination 14 is a virtual channel and stays.
        if (mix.dest == DEST_VIRT10)
            mix.src = 0;
        else if (is_replace(mix) && SRC_NUM(mix.src) == INP_THROTTLE && mix.dest < OUTPUT_CHANNEL_COUNT)
            mix.dest = m.throttle;
    }
    // Removed entries would end the pass early and moved ones break the grouping.
    MIXER_SetMixers(nullptr, 0);

    // The dual-rate mixers stay on the virtual channels whatever the order, so save_switch must
    // find these destinations here.
    m.aile = VIRT1;
    m.elev = VIRT1 + 1;

    // Every timer with a source is set to the throttle channel, whatever it followed before:
    // throttle on output 2 gives SRC_FIRST_CHANNEL + 2. Timers without a source stay off.
    for (unsigned i = 0; i < TIMER_COUNT; i++) {
        if (Model.timer[i].src) {
            Model.timer[i].src = (u8)(m.throttle + SRC_FIRST_CHANNEL);
            TIMER_Reset(i);
        }
    }
}

const char *STDMIXER_ModeName(int mode) { return mode == MIXER_ADVANCED ? "Advanced" : "Standard"; }
