// The model and transmitter records: cleared defaults, part accessors, change detection.
#include "config/records.h"

#include <gtest/gtest.h>
#include <cstring>

// Checks how the model and transmitter records are cleared, accessed and checksummed. Most tests
// work on the global Model and Transmitter, which outlive a test, so each of those clears the
// record before relying on its contents. The checksum serves both as the subject of the last test
// and as a tool for showing that a refused write left the whole record alone.
TEST(Records, ClearedModelHasItsDefaults)
{
    // Garbage goes in first, so a field the clear forgets cannot pass by already being zero.
    memset(&Model, 0x5A, sizeof(Model));
    CONFIG_ClearModelRecord(&Model);
    for (const auto &m : Model.mixers) {
        EXPECT_EQ(m.scalar, 100);
        EXPECT_EQ(m.flags, MIXER_APPLY_TRIM);
        EXPECT_EQ(m.src, 0);
        EXPECT_EQ(m.curve.type, CURVE_NONE);
    }
    for (const auto &l : Model.limits) {
        EXPECT_EQ(l.max, 150);
        EXPECT_EQ(l.min, 150);
        EXPECT_EQ(l.servoscale, 100);
        EXPECT_EQ(l.servoscale_neg, 0);
        EXPECT_EQ(l.flags, 0);
    }
    for (const auto &t : Model.trims)
        EXPECT_EQ(t.step, 1);
    for (auto v : Model.swashmix)
        EXPECT_EQ(v, 60);
    // Defaults such as this -1 mean that zeroing the record is not enough to clear it.
    for (auto p : Model.ppm_map)
        EXPECT_EQ(p, -1);
    EXPECT_EQ(Model.ppmin_centerpw, 1500);
    EXPECT_EQ(Model.ppmin_deltapw, 400);
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);
    EXPECT_EQ(Model.protocol, PROTOCOL_NONE);
    EXPECT_EQ(Model.name[0], '\0');
}

TEST(Records, TemplateClearKeepsNameProtocolAndLimitSettings)
{
    CONFIG_ClearModelRecord(&Model);
    strcpy(Model.name, "Keep");
    Model.protocol = PROTOCOL_DEVO;
    // Limits are only partly kept: of these three changes the reverse flag and the subtrim
    // survive, while max goes from 90 back to 150. The clear can neither skip the limits nor reset
    // them whole.
    Model.limits[2].flags = CH_REVERSE;
    Model.limits[2].max = 90;
    Model.limits[2].subtrim = 15;
    Model.mixers[0].src = 3;
    Model.trims[0].value[0] = 7;
    Model.swash_type = SWASH_TYPE_120;
    CONFIG_ClearModelForTemplate(&Model);
    EXPECT_STREQ(Model.name, "Keep");
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);
    EXPECT_EQ(Model.limits[2].flags, CH_REVERSE);
    EXPECT_EQ(Model.limits[2].subtrim, 15);
    EXPECT_EQ(Model.limits[2].max, 150);  // default limits are set again
    EXPECT_EQ(Model.mixers[0].src, 0);
    EXPECT_EQ(Model.mixers[0].scalar, 100);
    EXPECT_EQ(Model.trims[0].value[0], 0);
    EXPECT_EQ(Model.trims[0].step, 1);
    EXPECT_EQ(Model.swash_type, SWASH_TYPE_NONE);
}

TEST(Records, TransmitterDefaults)
{
    // As with the model, nonzero filler exposes fields that the clear does not set.
    memset(&Transmitter, 0x77, sizeof(Transmitter));
    CONFIG_ClearTxRecord(&Transmitter);
    EXPECT_EQ(Transmitter.current_model, 1);
    EXPECT_EQ(Transmitter.mode, MODE_2);
    EXPECT_EQ(Transmitter.backlight, 5);
    EXPECT_EQ(Transmitter.contrast, 5);
    EXPECT_EQ(Transmitter.volume, 10);
    EXPECT_EQ(Transmitter.batt_alarm, 9600);
    EXPECT_EQ(Transmitter.batt_critical, 3900);
    EXPECT_EQ(Transmitter.batt_warning_interval, 30);
    EXPECT_EQ(Transmitter.splash_delay, 35);
    EXPECT_EQ(Transmitter.auto_dimmer.timer, 20000u);
    EXPECT_EQ(Transmitter.countdown_timer_settings.prealert_time, 30000u);
    EXPECT_EQ(Transmitter.countdown_timer_settings.prealert_interval, 10000);
    EXPECT_EQ(Transmitter.countdown_timer_settings.timeup_interval, 10000);
    EXPECT_EQ(Transmitter.txid, 0u);
    EXPECT_EQ(Transmitter.music_shutdown, 0);
    EXPECT_EQ(Transmitter.auto_dimmer.backlight_dim_value, 0);
    EXPECT_EQ(Transmitter.module_poweramp, 1);  // the CYRF6936 module has an amplifier
}

TEST(Records, LimitAndTemplateAccessorsIgnoreOutOfRange)
{
    CONFIG_ClearModelRecord(&Model);
    // Index 11 is the last valid one, so 12 is the first to be refused.
    EXPECT_EQ(MIXER_GetLimit(12), nullptr);
    ASSERT_NE(MIXER_GetLimit(11), nullptr);
    // Comparing checksums shows that the refused write changed nothing anywhere in the record, not
    // just in the limits.
    const u32 before = CONFIG_ModelCrc(&Model);
    // This is a copy, so changing max here leaves the model as it is.
    Limit l = *MIXER_GetLimit(0);
    l.max = 42;
    MIXER_SetLimit(12, &l);
    EXPECT_EQ(CONFIG_ModelCrc(&Model), before);
    MIXER_SetLimit(11, &l);
    EXPECT_EQ(Model.limits[11].max, 42);
    // Setting past the last index, 21, is ignored, and reading there gives the same answer as an
    // empty template.
    MIXER_SetTemplate(22, MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(MIXER_GetTemplate(22), MIXERTEMPLATE_NONE);
    MIXER_SetTemplate(21, MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ(MIXER_GetTemplate(21), MIXERTEMPLATE_COMPLEX);
}

TEST(Records, FreshMixerEntryKeepsSmoothing)
{
    Mixer m;
    memset(&m, 0x33, sizeof(m));
    // The initialiser reads the old curve type to carry the smoothing flag over, so that field
    // must hold a valid value before the call. The 9-point type itself is replaced by expo.
    m.curve.type = (CurveType)(CURVE_9POINT | CURVE_SMOOTHING);
    MIXER_InitMixer(&m, 4);
    EXPECT_EQ(m.curve.type, (u32)(CURVE_EXPO | CURVE_SMOOTHING));
    for (auto p : m.curve.points)
        EXPECT_EQ(p, 0);
    // The source comes out one above the channel index: channel 4 gets source 5.
    EXPECT_EQ(m.src, 5);
    EXPECT_EQ(m.dest, 4);
    EXPECT_EQ(m.sw, 0);
    EXPECT_EQ(m.scalar, 100);
    EXPECT_EQ(m.offset, 0);
    EXPECT_EQ(m.flags, MUX_REPLACE | MIXER_APPLY_TRIM);
}

namespace {

// Flips every 37th byte and the last one; each flip must change the checksum.
template <typename Record> void expect_every_byte_counts(Record *rec, u32 (*crc)(const Record *))
{
    const u32 base = crc(rec);
    u8 *bytes = reinterpret_cast<u8 *>(rec);
    // The second XOR restores the byte, so each flip is measured alone against the same base.
    auto flip = [&](size_t i) {
        bytes[i] ^= 0x01;
        EXPECT_NE(crc(rec), base) << "byte " << i;
        bytes[i] ^= 0x01;
    };
    // The step is odd, so successive offsets 0, 37, 74 and 111 fall on all four positions within a
    // 4-byte word.
    for (size_t i = 0; i < sizeof(Record); i += 37)
        flip(i);
    // The stride can stop short of the end, so the last byte is tested separately.
    flip(sizeof(Record) - 1);
    EXPECT_EQ(crc(rec), base);
}

}  // namespace

TEST(Records, EveryByteTakesPartInChangeDetection)
{
    CONFIG_ClearTxRecord(&Transmitter);
    // The variable Transmitter hides the type of the same name, so the struct keyword is needed
    // here, and likewise for Model.
    expect_every_byte_counts<struct Transmitter>(&Transmitter, CONFIG_TxCrc);
    CONFIG_ClearModelRecord(&Model);
    expect_every_byte_counts<struct Model>(&Model, CONFIG_ModelCrc);
    const u32 base = CONFIG_ModelCrc(&Model);
    // Two records cleared the same way are identical, padding included.
    static struct Model other;
    // The filler differs from what Model held before, so padding left unwritten by the clear would
    // make the checksums differ and an unchanged record look changed.
    memset(&other, 0xEE, sizeof(other));
    CONFIG_ClearModelRecord(&other);
    EXPECT_EQ(CONFIG_ModelCrc(&other), base);
    static struct Transmitter other_tx;
    memset(&other_tx, 0xEE, sizeof(other_tx));
    CONFIG_ClearTxRecord(&other_tx);
    EXPECT_EQ(CONFIG_TxCrc(&other_tx), CONFIG_TxCrc(&Transmitter));
}
