// The model file: shipped models, word encodings, defaults left out, hostile files,
// layouts, templates, icons and the write-back rule.
#include "fixture.h"

#include "inputs.h"
#include "mixer_standard.h"
#include "screen/lcd.h"

#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

// Exercises reading and writing of model files, layouts, templates and icons against the global
// Model record, the console text and the bytes on disk. The usual path is text into a file,
// CONFIG_ReadModel into Model, field checks, then CONFIG_WriteModel and a comparison of checksum
// or text. Malformed input must leave bounded values and, where a message is listed, report it.
// The last tests cover when a model is saved and what a failed save leaves behind. In this option
// table a null ends each option and a second null ends the list.
const char *const fake_options[] = {"Telemetry", "On", "Off", nullptr, "Period", "1", "100", "5", nullptr, nullptr};

// Stands in for the DEVO protocol so that option names and the telemetry type are fixed by the
// test. With TELEM_DEVO reported, the name Temp1 resolves to TELEM_DEVO_TEMP1.
uintptr_t options_protocol(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_GETOPTIONS:
        return (uintptr_t)fake_options;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_ON;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_DEVO;
    default:
        return 0;
    }
}

// EveryKeyIsReadInWordsAndWrittenBackTheSame compares fields and written lines with these values,
// so an edit here needs the matching edit there. A leading ! marks an inverted source, stored as
// bit 0x80.
const char ENCODINGS[] = R"(name=Encodings
icon=heli.pbm
type=multi
permanent_timer=-5
[radio]
protocol=DEVO
num_channels=7
fixed_id=123456
videosrc=GEAR1
videoch=3
videocontrast=-4
videobrightness=5
tx_power=10mW

[protocol_opts]
Telemetry=Off
Period=45

[channel3]
reverse=1
safetysw=!GEAR0
safetyval=-110
max=120
speed=20
scalar=90
scalar-=80
subtrim=-15
failsafe=0
min=-120
template=complex
[mixer]
src=!THR
dest=Ch3
switch=FMODE1
scalar=-50
offset=10
usetrim=0
muxtype=add
curvetype=3point
points=-100,0,100
smooth=1

[virtchan2]
name=Pitch
template=simple
[mixer]
src=Ch3
dest=Virt2
curvetype=fixed

[ppm-in]
mode=channel
num_channels=6
switch=GEAR1
centerpw=1510
deltapw=390
map1=Ch3
map4=Ch12

[trim5]
src=Ch3
pos=TRIM_L+
neg=TRIM_L-
step=192
switch=FMODE
value=1,-2,3

[swash]
type=120X
ail_inv=1
col_inv=1
ele_mix=70

[timer2]
type=cntdn-prop
src=THR
resetsrc=!MIX2
time=90

[timer3]
type=permanent
val=-3

[telemalarm2]
source=Temp1
above=1
value=300

[safety]
Auto=min
RUD DR1=max

[gui-66x26]
Small-box=1,2,Volt2
Big-box=10,2,Timer3
Small-box=20,2,Ch4
Toggle=30,2,1,2,0,GEAR
Toggle=34,2,4,5,6,MIX
Bargraph=40,2,Virt2
V-trim=44,2,5
H-trim=2,22,3
Model=50,3
)";

}  // namespace

// Model 0 stands for models/default.ini, the others for their numbered files. The text is compared
// with the first rewrite and not with the shipped file, whose comments and order need not survive.
TEST_F(ConfigTest, ShippedModelsLoadCleanlyAndSurviveARoundTrip)
{
    EXPECT_FALSE(fexists("models/model11.ini"));  // the model list ends after model10
    for (int n = 0; n <= 10; n++) {
        SCOPED_TRACE("model " + std::to_string(n));
        // A missing file would still yield a usable default record, so its presence is checked
        // separately.
        ASSERT_TRUE(n == 0 || fexists(("models/model" + std::to_string(n) + ".ini").c_str()));
        tp::clear_console();
        CONFIG_ReadModel(n);
        EXPECT_EQ(tp::console(), "");
        EXPECT_NE(Model.name[0], '\0');
        EXPECT_GE(active_mixers(), 4);
        int trims = 0;
        // A trim counts when it has a source and both buttons; four of them cover the two axes of
        // both sticks.
        for (const auto &t : Model.trims)
            trims += t.src != 0 && t.pos != 0 && t.neg != 0;
        EXPECT_GE(trims, 4);
        EXPECT_TRUE(ELEM_USED(Model.pagecfg2.elem[0]));
        EXPECT_FALSE(CONFIG_IsModelChanged());

        const u32 crc = CONFIG_ModelCrc(&Model);
        ASSERT_EQ(CONFIG_WriteModel(n), 1);
        const std::string first = read_file(n ? "models/model" + std::to_string(n) + ".ini" : "models/default.ini");
        CONFIG_ReadModel(n);
        // An equal checksum after rereading shows that the written file carried the whole record,
        // defaults left out included.
        EXPECT_EQ(CONFIG_ModelCrc(&Model), crc);
        CONFIG_WriteModel(n);
        // A second write must give the same bytes, so repeated saves do not make the file drift.
        EXPECT_EQ(read_file(n ? "models/model" + std::to_string(n) + ".ini" : "models/default.ini"), first);
    }
}

// Both models use DEVO, so the difference in automatic binding has to come from the rest of their
// settings.
TEST_F(ConfigTest, TheFirstModelStartsWithoutBindingAndAnotherShowsBinding)
{
    // Model 1 greets a first start with a usable main page; model 2 keeps the binding dialog.
    const struct {
        int model;
        u8 binds;
    } cases[] = {{1, 0}, {2, 1}};
    for (const auto &c : cases) {
        CONFIG_ReadModel(c.model);
        PROTOCOL_Load(1);
        EXPECT_EQ(Model.protocol, PROTOCOL_DEVO) << c.model;
        EXPECT_EQ(PROTOCOL_AutoBindEnabled(), c.binds) << c.model;
        // The protocol is shut down before the next model is read, so the second case does not
        // start on top of the first.
        PROTOCOL_DeInit();
    }
}

// Compares whole files, so section order, blank lines and left-out defaults are all fixed here. A
// change to a default or to the writer's order shows up as a text difference.
TEST_F(ConfigTest, FreshlyClearedModelWritesOnlyTheEssentials)
{
    CONFIG_ClearModelRecord(&Model);
    strcpy(Model.name, "Fresh");
    ASSERT_EQ(CONFIG_WriteModel(20), 1);
    EXPECT_EQ(read_file("models/model20.ini"),
              "name=Fresh\nmixermode=Advanced\n[radio]\nprotocol=None\ntx_power=100uW\n\n[safety]\n[gui-66x26]\n");

    // Blank lines follow only the radio, channel, mixer and trainer sections.
    strcpy(Model.virtname[2], "Gyro");
    // Source 2 is a physical stick axis and is written as LEFT_V; step, switch and values stay at
    // their defaults and so give no lines.
    Model.trims[0].src = 2;
    Model.trims[0].pos = BUT_TRIM_LV_POS;
    Model.trims[0].neg = BUT_TRIM_LV_NEG;
    Model.swash_type = SWASH_TYPE_120;
    Model.timer[0].src = INP_THROTTLE;
    // Index 0 of the safety table is the entry written as Auto.
    Model.safety[0] = SAFE_MIN;
    ASSERT_EQ(CONFIG_WriteModel(20), 1);
    // The stopwatch type is the default, so timer1 lists its source alone.
    EXPECT_EQ(read_file("models/model20.ini"),
              "name=Fresh\nmixermode=Advanced\n[radio]\nprotocol=None\ntx_power=100uW\n\n"
              "[virtchan3]\nname=Gyro\n[trim1]\nsrc=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\n[swash]\ntype=120\n"
              "[timer1]\nsrc=THR\n[safety]\nAuto=min\n[gui-66x26]\n");
    // Clearing again removes the sections added above, so the next file differs from the first one
    // by its layout.
    CONFIG_ClearModelRecord(&Model);
    strcpy(Model.name, "Fresh");

    // The shipped layout reads without a message and none of its lines is dropped silently.
    tp::clear_console();
    ASSERT_EQ(CONFIG_ReadLayout("layout/default.ini"), 1);
    EXPECT_EQ(tp::console(), "");
    std::istringstream lines(read_file("layout/default.ini"));
    unsigned expected = 0;
    // Each line with an equals sign that does not start with a semicolon should become one
    // element. Section headers have no equals sign and are not counted.
    for (std::string line; std::getline(lines, line);)
        expected += line.find('=') != std::string::npos && line[0] != ';';
    unsigned used = 0;
    // Used elements are packed from the front, so the first free one gives their number.
    while (used < LAYOUT_ELEMENT_COUNT && ELEM_USED(Model.pagecfg2.elem[used]))
        used++;
    EXPECT_EQ(used, expected);

    // With the shipped layout, the gui section lists every element and nothing else changes.
    ASSERT_EQ(CONFIG_WriteModel(20), 1);
    const std::string text = read_file("models/model20.ini");
    // Reading a layout must not create channel or mixer data as a side effect.
    EXPECT_EQ(text.find("[channel"), std::string::npos);
    EXPECT_EQ(text.find("[mixer"), std::string::npos);
    // Matching several lines as one string also checks that the elements keep the order of the
    // layout file.
    EXPECT_NE(text.find("[gui-66x26]\nTxPower=34,0\nBattery=52,0\nModel=0,2\nBig-box=0,16,Timer1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Toggle=22,4,1,2,0,GEAR\nToggle=26,4,4,5,6,MIX\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Bargraph=43,8,Ch8\n"), std::string::npos) << text;
}

// Follows one file through the reader, the record and the writer. Field checks come first, because
// a matching round trip alone would not notice a value that is misread and miswritten in the same
// way.
TEST_F(ConfigTest, EveryKeyIsReadInWordsAndWrittenBackTheSame)
{
    // The override has to be in place before the load, as the option names in the file are those
    // of fake_options.
    PROTOCOL_OverrideEntry(PROTOCOL_DEVO, options_protocol);
    load_model_text(12, ENCODINGS);
    EXPECT_EQ(tp::console(), "");

    EXPECT_EQ(Model.type, MODELTYPE_MULTI);
    // The file holds the bare name; the directory is added on reading and dropped again on
    // writing.
    EXPECT_STREQ(Model.icon, "modelico/heli.pbm");
    // A negative number in an unsigned field wraps: -5 becomes 4294967296 - 5, or 0xFFFFFFFB, and
    // is written back as -5. The permanent timer value -3 below works the same way.
    EXPECT_EQ(Model.permanent_timer, 0xFFFFFFFBu);
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);
    EXPECT_EQ(Model.num_channels, 7);
    EXPECT_EQ(Model.fixed_id, 123456u);
    EXPECT_EQ(Model.videosrc, INP_GEAR1);
    EXPECT_EQ(Model.videoch, 3);
    EXPECT_EQ(Model.video_contrast, -4);
    EXPECT_EQ(Model.video_brightness, 5);
    EXPECT_EQ(Model.tx_power, TXPOWER_10mW);
    // A word option is stored as its position among the choices, so Off is 1; Period has a numeric
    // range and keeps the number 45 itself.
    EXPECT_EQ(Model.proto_opts[0], 1);
    EXPECT_EQ(Model.proto_opts[1], 45);

    const Limit &l = Model.limits[2];
    EXPECT_EQ(l.flags, CH_REVERSE | CH_FAILSAFE_EN);
    // The inversion bit is kept beside the source number, so !GEAR0 needs no separate field.
    EXPECT_EQ(l.safetysw, 0x80 | INP_GEAR0);
    EXPECT_EQ(l.safetyval, -110);
    EXPECT_EQ(l.max, 120);
    EXPECT_EQ(l.min, 120);
    EXPECT_EQ(l.speed, 20);
    EXPECT_EQ(l.servoscale, 90);
    EXPECT_EQ(l.servoscale_neg, 80);
    EXPECT_EQ(l.subtrim, -15);
    EXPECT_EQ(l.failsafe, 0);
    EXPECT_EQ(Model.templates[2], MIXERTEMPLATE_COMPLEX);

    // Destinations count from 0, so Ch3 is 2. Virtual channels follow the 12 real ones, which
    // makes Virt2 12 + 1 = 13.
    const Mixer *m = mixer_for(2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->src, 0x80 | INP_THROTTLE);
    EXPECT_EQ(m->sw, INP_FMOD1);
    EXPECT_EQ(m->scalar, -50);
    EXPECT_EQ(m->offset, 10);
    // Comparing the whole flag field also shows that usetrim=0 left nothing set beside the mux
    // type.
    EXPECT_EQ(m->flags, MUX_ADD);
    // Smoothing is a bit in the same byte as the curve type, so both must be compared together.
    EXPECT_EQ(m->curve.type, CURVE_3POINT | CURVE_SMOOTHING);
    EXPECT_EQ(m->curve.points[0], -100);
    EXPECT_EQ(m->curve.points[2], 100);
    const Mixer *v = mixer_for(13);
    ASSERT_NE(v, nullptr);
    // As a source, channel n has number 22 + n: Ch3 is 25, while as a destination it is 2.
    EXPECT_EQ(v->src, 25);
    EXPECT_EQ(v->curve.type, CURVE_FIXED);
    EXPECT_STREQ(Model.virtname[1], "Pitch");
    // Templates share one index over real and virtual channels, 13 for Virt2, whereas virtname
    // starts again at 0 for the virtual ones.
    EXPECT_EQ(Model.templates[13], MIXERTEMPLATE_SIMPLE);

    // One byte holds the trainer mode in its top two bits and the channel count in the low six.
    EXPECT_EQ(Model.num_ppmin, (PPM_IN_TRAIN1 << 6) | 6);
    EXPECT_EQ(Model.train_sw, INP_GEAR1);
    EXPECT_EQ(Model.ppmin_centerpw, 1510);
    EXPECT_EQ(Model.ppmin_deltapw, 390);
    // Entries are zero-based channels and -1 means unmapped, so map1=Ch3 gives 2 in slot 0 and
    // map4=Ch12 gives 11 in slot 3.
    const s8 map[8] = {2, -1, -1, 11, -1, -1, -1, -1};
    EXPECT_EQ(memcmp(Model.ppm_map, map, sizeof(map)), 0);

    const Trim &t = Model.trims[4];
    EXPECT_EQ(t.src, 25);
    EXPECT_EQ(t.pos, BUT_TRIM_L_POS);
    EXPECT_EQ(t.neg, BUT_TRIM_L_NEG);
    EXPECT_EQ(t.step, 192);
    // A switch named without a position number is stored as its position 0.
    EXPECT_EQ(t.sw, INP_FMOD0);
    EXPECT_EQ(t.value[1], -2);

    EXPECT_EQ(Model.swash_type, SWASH_TYPE_120X);
    // The two inversion keys in the file each set one bit of this mask.
    EXPECT_EQ(Model.swash_invert, 0x06);
    EXPECT_EQ(Model.swashmix[1], 70);
    EXPECT_EQ(Model.timer[1].type, TIMER_COUNTDOWN_PROP);
    EXPECT_EQ(Model.timer[1].src, INP_THROTTLE);
    EXPECT_EQ(Model.timer[1].resetsrc, 0x80 | INP_MIX2);
    // The model keeps seconds; TIMER_Reset turns them into milliseconds.
    EXPECT_EQ(Model.timer[1].timer, 90);
    EXPECT_EQ(Model.timer[2].val, 0xFFFFFFFDu);
    EXPECT_EQ(Model.telem_alarm[1], TELEM_DEVO_TEMP1);
    // Each alarm has one bit for its direction, counted from 0: alarm 2 sets bit 1, so the mask is
    // 0x02.
    EXPECT_EQ(Model.telem_flags, 0x02);
    EXPECT_EQ(Model.telem_alarm_val[1], 300);
    EXPECT_EQ(Model.safety[0], SAFE_MIN);
    // The safety table is indexed by source number, so RUD DR1 lands at INP_RUD_DR1.
    EXPECT_EQ(Model.safety[INP_RUD_DR1], SAFE_MAX);

    // Box sources have their own numbering: timers 1 to 4, then telemetry values shifted by 4,
    // then channels shifted by 40. Telemetry value 58 becomes 62 and Ch1, source 23, becomes 63,
    // so these ranges meet without overlap. Bars count channels from 1, with the virtual ones
    // after 12.
    struct {
        unsigned x, y, type, src;
        u8 extra[3];
    } const elems[] = {
        {1, 2, ELEM_SMALLBOX, 6, {0, 0, 0}},   // telemetry value 2 + 4
        {10, 2, ELEM_BIGBOX, 3, {0, 0, 0}},    // timer 3
        {20, 2, ELEM_SMALLBOX, 66, {0, 0, 0}}, // Ch4 = source 26 + 40
        {30, 2, ELEM_TOGGLE, INP_GEAR0, {1, 2, 0}},
        {34, 2, ELEM_TOGGLE, INP_MIX0, {4, 5, 6}},
        {40, 2, ELEM_BAR, 14, {0, 0, 0}},      // Virt2 = source 36 - 22
        {44, 2, ELEM_VTRIM, 5, {0, 0, 0}},
        {2, 22, ELEM_HTRIM, 3, {0, 0, 0}},
        {50, 3, ELEM_MODELICO, 0, {0, 0, 0}},
    };
    for (unsigned i = 0; i < sizeof(elems) / sizeof(elems[0]); i++) {
        const elem &e = Model.pagecfg2.elem[i];
        EXPECT_EQ(ELEM_X(e), elems[i].x) << i;
        EXPECT_EQ(ELEM_Y(e), elems[i].y) << i;
        EXPECT_EQ(ELEM_TYPE(e), elems[i].type) << i;
        EXPECT_EQ(e.src, elems[i].src) << i;
        EXPECT_EQ(memcmp(e.extra, elems[i].extra, 3), 0) << i;
    }
    // The file has nine elements, so the tenth slot must still be free.
    EXPECT_FALSE(ELEM_USED(Model.pagecfg2.elem[9]));

    const u32 crc = CONFIG_ModelCrc(&Model);
    ASSERT_EQ(CONFIG_WriteModel(12), 1);
    const std::string written = read_file("models/model12.ini");
    // These values differ from the defaults, so the writer may not leave them out. Each line is
    // searched on its own, which leaves the order of sections open.
    for (const char *line : {"min=-120\n", "failsafe=0\n", "src=!THR\n", "muxtype=add\n", "points=-100,0,100\n",
                             "smooth=1\n", "usetrim=0\n", "map4=Ch12\n", "value=1,-2,3\n", "switch=FMODE\n",
                             "resetsrc=!MIX2\n", "val=-3\n", "permanent_timer=-5\n", "Telemetry=Off\n",
                             "Period=45\n", "Auto=min\n", "RUD DR1=max\n", "source=Temp1\n", "type=cntdn-prop\n",
                             "Small-box=1,2,Volt2\n", "Small-box=20,2,Ch4\n", "Bargraph=40,2,Virt2\n",
                             "ail_inv=1\ncol_inv=1\nele_mix=70\n", "icon=heli.pbm\n", "type=multi\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line;
    // The limit 150 and the scalar 100 are defaults; writing them would fill each file with lines
    // that carry nothing.
    EXPECT_EQ(written.find("max=150"), std::string::npos);
    EXPECT_EQ(written.find("scalar=100"), std::string::npos);
    CONFIG_ReadModel(12);
    EXPECT_EQ(CONFIG_ModelCrc(&Model), crc);
    CONFIG_WriteModel(12);
    EXPECT_EQ(read_file("models/model12.ini"), written);
}

// Fixes reader behaviour that existing model files may depend on: order of keys, partial sections,
// clamping and spelling. Each load replaces model 7 and empties the console, so a message found
// belongs to the file just read.
TEST_F(ConfigTest, EdgeCasesOfTheReader)
{
    // A missing model gets defaults, its number as name and the default layout.
    std::remove("models/model7.ini");
    tp::clear_console();
    CONFIG_ReadModel(7);
    EXPECT_NE(tp::console().find("Failed to parse Model file: models/model7.ini\n"), std::string::npos);
    EXPECT_STREQ(Model.name, "Model7");
    // Reading makes the number current even when the file is missing.
    EXPECT_EQ(Transmitter.current_model, 7);
    EXPECT_TRUE(ELEM_USED(Model.pagecfg2.elem[0]));

    // Keys before "src" and keys of a mixer whose source cannot be read go to the previous mixer.
    load_model_text(7, "[channel4]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch2\n[mixer]\nscalar=50\n"
                       "[mixer]\nsrc=foo\ndest=Ch4\noffset=7\n");
    EXPECT_NE(tp::console().find("Could not parse Source foo"), std::string::npos) << tp::console();
    EXPECT_EQ(active_mixers(), 1);
    // dest=Ch4 stands under the unreadable src=foo, so it overwrites the Ch2 of the one valid
    // mixer; Ch4 is destination 3. The scalar and offset reach the same mixer from the two other
    // sections.
    EXPECT_EQ(Model.mixers[0].dest, 3);
    EXPECT_EQ(Model.mixers[0].scalar, 50);
    EXPECT_EQ(Model.mixers[0].offset, 7);

    // min is stored negated; failsafe=off clears the flag, failsafe=0 sets it.
    load_model_text(7, "[channel1]\nmin=-120\nfailsafe=0\n[channel2]\nfailsafe=off\nmin=-150\n");
    EXPECT_EQ(Model.limits[0].min, 120);
    EXPECT_EQ(Model.limits[0].flags, CH_FAILSAFE_EN);
    EXPECT_EQ(Model.limits[1].flags, 0);
    CONFIG_WriteModel(7);
    const std::string text = read_file("models/model7.ini");
    EXPECT_NE(text.find("[channel1]\nfailsafe=0\nmin=-120\n"), std::string::npos) << text;
    // Channel 2 was given just default values, so its whole section is left out.
    EXPECT_EQ(text.find("[channel2]"), std::string::npos) << text;

    // 14 points store the first 13, clamped; '-' anywhere negates; junk ends the list.
    load_model_text(7, "[channel1]\ntemplate=simple\n[channel2]\ntemplate=simple\n"
                       "[mixer]\nsrc=AIL\ndest=Ch1\ncurvetype=13point\npoints=200,1-,2,3,4,5,6,7,8,9,10,11,-12,99\n"
                       "[mixer]\nsrc=ELE\ndest=Ch2\ncurvetype=5point\npoints=10,20 30,40\n");
    // 200 is clamped to 127, 1- reads as -1, and 99 is the fourteenth point and is dropped.
    const s8 expect[13] = {127, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -12};
    EXPECT_EQ(memcmp(Model.mixers[0].curve.points, expect, 13), 0);
    // The list stops at the blank after 20, so 30 and 40 are not read and the later points stay 0.
    EXPECT_EQ(Model.mixers[1].curve.points[1], 20);
    EXPECT_EQ(Model.mixers[1].curve.points[2], 0);

    // The trainer map depends on the mode read before it.
    load_model_text(7, "[ppm-in]\nmode=channel\nmap1=Ch3\n");
    EXPECT_EQ(Model.ppm_map[0], 2);
    load_model_text(7, "[ppm-in]\nmode=stick\nmap1=Ch3\n");
    // In stick mode the entry is a source number, hence 25 for Ch3 instead of the zero-based
    // channel 2.
    EXPECT_EQ(Model.ppm_map[0], 25);

    // Any non-zero automap remaps: the throttle written as channel 3 moves to the protocol's channel 1.
    load_model_text(7, "automap=-1\n[radio]\nprotocol=DSMX\n[channel3]\ntemplate=simple\n[mixer]\nsrc=THR\ndest=Ch3\n");
    // The file gives the throttle to Ch3, destination 2; after remapping for DSMX it must be found
    // at destination 0.
    ASSERT_NE(mixer_for(0), nullptr);
    EXPECT_EQ(mixer_for(0)->src, INP_THROTTLE);

    // A hand-started stopwatch keeps its reset switch through a save.
    load_model_text(7, "[timer1]\nresetsrc=GEAR1\n");
    CONFIG_WriteModel(7);
    CONFIG_ReadModel(7);
    EXPECT_EQ(Model.timer[0].resetsrc, INP_GEAR1);

    // The video adjustments are kept as unsigned bytes; a signed spelling reads the same.
    load_model_text(7, "[radio]\nvideocontrast=252\nvideobrightness=-3\n");
    // The byte 252 read as signed is 252 - 256 = -4. The other way, -3 is written as 253.
    EXPECT_EQ(Model.video_contrast, -4);
    EXPECT_EQ(Model.video_brightness, -3);
    CONFIG_WriteModel(7);
    EXPECT_NE(read_file("models/model7.ini").find("videocontrast=252\nvideobrightness=253\n"), std::string::npos);

    // Keyword lists ignore case; an unknown keyword leaves the field.
    load_model_text(7, "mixermode=STANDARD\ntype=Plane\n[radio]\ntx_power=150MW\nprotocol=dsmx\n"
                       "[channel1]\ntemplate=Simple\n[mixer]\nsrc=AIL\ndest=Ch1\nmuxtype=MAX\ncurvetype=Min/Max\nmuxtype=bogus\n");
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    EXPECT_EQ(Model.type, MODELTYPE_PLANE);
    EXPECT_EQ(Model.protocol, PROTOCOL_DSMX);
    // The later muxtype=bogus is reported and ignored, so the MAX set before it stays.
    EXPECT_EQ(Model.mixers[0].flags & MIXER_MUX_MASK, MUX_MAX);
    EXPECT_NE(tp::console().find("Unknown Mux type: bogus"), std::string::npos);
}

// Feeds malformed or oversized input and checks that it is clamped, cut or refused within the
// record's fields. A new key with a limited range or a fixed-size field belongs in this table.
TEST_F(ConfigTest, HostileFilesStayWithinTheRecord)
{
    const std::string long_name(60, 'N');
    // Expected limits follow the width of the stored field. Scalar 300 becomes 127 and offset -300
    // becomes -128; a trainer count of 99 becomes 63, the most six bits hold; an x of 9999 becomes
    // 511. Since min is stored negated, min=50 would be -50 and ends as 0.
    struct Case {
        const char *name;
        std::string text;
        const char *message;  // expected on the console (nullptr: none required)
        // A lambda without captures converts to this plain pointer; it can look at the global
        // Model but not at locals of the test.
        bool (*check)();
    } cases[] = {
        {"over-long name", "name=" + long_name + "\n", nullptr, [] { return strlen(Model.name) == 22; }},
        {"over-long virtual name", "[virtchan10]\nname=ABCDEFGHIJKLMNOP\n", nullptr,
         [] { return strcmp(Model.virtname[9], "ABCDEFGHI") == 0; }},
        {"over-long icon", "icon=" + long_name + ".pbm\n", nullptr,
         [] { return strlen(Model.icon) == 23 && strncmp(Model.icon, "modelico/NNN", 12) == 0; }},
        {"icon outside its directory", "icon=../../tx.ini\n", "Failed to parse", [] { return Model.icon[0] == 0; }},
        {"channel 0", "[channel0]\nmax=1\n", "Unknown Channel: channel0", [] { return Model.limits[0].max == 150; }},
        {"channel 13", "[channel13]\nmax=1\n", "Only 12 channels are supported", [] {
             // All channels are scanned, since a write past the twelfth could land in any of them;
             // each must keep the default 150.
             for (const auto &l : Model.limits)
                 if (l.max != 150)
                     return false;
             return true;
         }},
        {"negative channel", "[channel-3]\nmax=1\n", "Unknown Channel", [] { return true; }},
        {"virtual channel 11", "[virtchan11]\nname=x\n", "Only 10 virtual channels", [] { return true; }},
        {"trim 11", "[trim11]\nsrc=AIL\n", "Only 10 trims", [] { return true; }},
        {"timer 5", "[timer5]\nsrc=AIL\n", "Only 4 timers", [] { return true; }},
        {"alarm 7", "[telemalarm7]\nvalue=1\n", "Only 6 telemetry alarms", [] { return true; }},
        {"alarm 0", "[telemalarm0]\nvalue=1\n", "Unknown Telem-alarm", [] { return true; }},
        {"unknown section", "[foo]\nx=1\n", "Unknown Section: 'foo'", [] { return true; }},
        {"unknown radio key", "[radio]\nfoo=1\n", "Unknown Radio Key: foo", [] { return true; }},
        {"unknown protocol", "[radio]\nprotocol=XYZ\n", "Unknown protocol: XYZ",
         [] { return Model.protocol == PROTOCOL_NONE; }},
        {"unknown top key", "colour=red\n", "Unknown Section: ''", [] { return true; }},
        {"unknown model type", "type=jet\n", "Unknown model type: jet", [] { return Model.type == MODELTYPE_HELI; }},
        {"channel count", "[radio]\nnum_channels=300\n", nullptr, [] { return Model.num_channels == 12; }},
        {"trainer channel count", "[ppm-in]\nmode=extend\nnum_channels=99\n", nullptr,
         [] { return Model.num_ppmin == ((PPM_IN_SOURCE << 6) | 63); }},
        {"trainer map beyond the channels", "[ppm-in]\nmode=channel\nmap0=Ch1\nmap9=Ch1\nmap2=PPM8\n", nullptr,
         [] { return Model.ppm_map[0] == -1 && Model.ppm_map[1] == -1 && Model.ppm_map[7] == -1; }},
        {"scalar out of range", "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch1\nscalar=300\noffset=-300\n", nullptr,
         [] { return Model.mixers[0].scalar == 127 && Model.mixers[0].offset == -128; }},
        {"mixer to a non-channel", "[mixer]\nsrc=AIL\ndest=PPM1\n", nullptr, [] { return (Model.mixers[0].src & 0x7F) == 0; }},
        {"limit out of range", "[channel1]\nmax=999\nsubtrim=99999\nmin=50\n", nullptr,
         [] { return Model.limits[0].max == 255 && Model.limits[0].subtrim == 32767 && Model.limits[0].min == 0; }},
        {"trim step 0", "[trim1]\nstep=0\n", "Failed to parse", [] { return Model.trims[0].step == 1; }},
        {"trim step 250", "[trim1]\nstep=250\n", "Failed to parse", [] { return Model.trims[0].step == 1; }},
        {"unknown button", "[trim1]\npos=TRIMXX\n", "Could not parse Button TRIMXX", [] { return Model.trims[0].pos == 0; }},
        {"garbage numbers", "[timer1]\ntime=abc\n[channel1]\nspeed=--\n", nullptr,
         [] { return Model.timer[0].timer == 0 && Model.limits[0].speed == 0; }},
        {"alarm on unknown value", "[telemalarm1]\nsource=Nothing\n", "Unknown telemetry src",
         [] { return Model.telem_alarm[0] == 0; }},
        {"safety on inverted source", "[safety]\n!AIL=min\n", "Unknown Section: 'safety'",
         [] { return Model.safety[1] == SAFE_NONE; }},
        {"trim bar beyond the trims", "[gui-66x26]\nV-trim=3,3,99\n", nullptr, [] { return Model.pagecfg2.elem[0].src == 0; }},
        {"box on a switch", "[gui-66x26]\nSmall-box=3,3,FMODE2\n", nullptr,
         [] { return ELEM_USED(Model.pagecfg2.elem[0]) && Model.pagecfg2.elem[0].src == 0; }},
        {"coordinates too large", "[gui-66x26]\nModel=9999,-5\n", nullptr,
         [] { return ELEM_X(Model.pagecfg2.elem[0]) == 511 && ELEM_Y(Model.pagecfg2.elem[0]) == 0; }},
        {"coordinates missing", "[gui-66x26]\nBattery=7\n", "Could not parse coordinates from Battery=7", [] { return true; }},
        {"toggle of wrong form", "[gui-66x26]\nToggle=3,3,1,GEAR\n", nullptr,
         [] { return ELEM_X(Model.pagecfg2.elem[0]) != 3; }},  // nothing stored: the default layout came in
        {"over-long line", "name=" + std::string(450, 'x') + "\n[radio]\nprotocol=" + std::string(300, 'y') + "\n",
         nullptr, [] { return strlen(Model.name) == 22; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a newly read record, so a value set by the case before cannot
        // satisfy this check.
        load_model_text(8, c.text);
        if (c.message) {
            EXPECT_NE(tp::console().find(c.message), std::string::npos) << tp::console();
        }
        EXPECT_TRUE(c.check());
        // Whatever the input, both texts must end inside their arrays, as other code treats them
        // as C strings.
        EXPECT_EQ(Model.name[sizeof(Model.name) - 1], '\0');
        EXPECT_EQ(Model.icon[sizeof(Model.icon) - 1], '\0');
    }

    // More mixers and layout elements than the record holds.
    std::string many = "[channel1]\ntemplate=complex\n";
    // Two mixers more than fit: the record takes 88 and the rest must be refused with a message.
    for (int i = 0; i < MIXER_COUNT + 2; i++)
        many += "[mixer]\nsrc=AIL\ndest=Ch1\n";
    many += "[gui-66x26]\n";
    for (int i = 0; i < LAYOUT_ELEMENT_COUNT + 3; i++)
        many += "Battery=" + std::to_string(i + 1) + ",1\n";
    load_model_text(8, many);
    EXPECT_NE(tp::console().find("mixer: Only 88 mixers are supported"), std::string::npos);
    EXPECT_NE(tp::console().find("No free element available (max = 27)"), std::string::npos);
    EXPECT_EQ(active_mixers(), MIXER_COUNT);
    // Of 30 elements the first 27 stay, so the last slot has x = 27. A larger x would mean that a
    // surplus element had overwritten it.
    EXPECT_EQ(ELEM_X(Model.pagecfg2.elem[LAYOUT_ELEMENT_COUNT - 1]), (unsigned)LAYOUT_ELEMENT_COUNT);
}

// The old modification time set by age tells a skipped save from one that writes identical text,
// which comparing contents could not do.
TEST_F(ConfigTest, ModelIsWrittenOnlyWhenChanged)
{
    CONFIG_ReadModel(1);
    age("models/model1.ini");
    const std::string before = read_file("models/model1.ini");
    CONFIG_SaveModelIfNeeded();
    EXPECT_TRUE(untouched("models/model1.ini"));

    // The checksum is that of the read: a changed model is written at every save point.
    strcpy(Model.name, "Renamed");
    CONFIG_SaveModelIfNeeded();
    EXPECT_FALSE(untouched("models/model1.ini"));
    EXPECT_NE(read_file("models/model1.ini").find("name=Renamed\n"), std::string::npos);
    age("models/model1.ini");
    // Nothing changed since the last save, yet the file is written again, because saving does not
    // renew the checksum taken at reading.
    CONFIG_SaveModelIfNeeded();
    EXPECT_FALSE(untouched("models/model1.ini"));

    CONFIG_ReadModel(1);
    EXPECT_STREQ(Model.name, "Renamed");
    // Rereading takes a new checksum, so the renamed model now counts as unchanged.
    EXPECT_FALSE(CONFIG_IsModelChanged());
}

// A save goes through models/model1.tmp, and the old file is replaced after the new one is
// complete. Two failures are produced, at opening and in the middle of writing; each must leave
// the old text and keep the model marked as changed.
TEST_F(ConfigTest, FailedWritesKeepTheOldFile)
{
    CONFIG_ReadModel(1);
    const std::string before = read_file("models/model1.ini");
    strcpy(Model.name, "Lost?");

    // The temporary file cannot be created.
    ASSERT_EQ(mkdir("models/model1.tmp", 0755), 0);
    tp::clear_console();
    CONFIG_SaveModelIfNeeded();
    EXPECT_EQ(tp::console(), "Couldn't open file: models/model1.ini\n");
    EXPECT_EQ(read_file("models/model1.ini"), before);
    // The model must still count as changed, or the next save point would skip it and the edit
    // would be lost.
    EXPECT_TRUE(CONFIG_IsModelChanged());
    // The blocking directory has to go, or the next write would fail at opening again and not
    // reach the size limit.
    ASSERT_EQ(rmdir("models/model1.tmp"), 0);

    // The disk fills up in the middle of the file.
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default; when it is
    // ignored, the write returns an error instead.
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    // Just the soft limit drops to 64 bytes. The hard limit stays, so an ordinary user can raise
    // the soft one again.
    struct rlimit small = {64, old_limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    tp::clear_console();
    // The result is stored and the limit restored before any expectation runs, since the test's
    // own output may go to a file and would be cut as well.
    const int result = CONFIG_WriteModel(1);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(tp::console(), "Couldn't write file: models/model1.ini\n");
    EXPECT_EQ(read_file("models/model1.ini"), before);
    // A partial temporary file must not be left behind to take up room on a full disk.
    EXPECT_FALSE(fexists("models/model1.tmp"));
    EXPECT_TRUE(CONFIG_IsModelChanged());

    // Once the disk has room again the next save point writes it.
    CONFIG_SaveModelIfNeeded();
    EXPECT_NE(read_file("models/model1.ini").find("name=Lost?\n"), std::string::npos);
}

// A reset loads the default's content under the current number and name. It changes the record in
// memory; the model's file follows at the next save point.
TEST_F(ConfigTest, ResetTurnsTheModelIntoTheDefaultKeepingItsNumber)
{
    CONFIG_ReadModel(3);
    CONFIG_ResetModel();
    EXPECT_EQ(Transmitter.current_model, 3);
    EXPECT_STREQ(Model.name, "Model3");
    EXPECT_EQ(active_mixers(), 5);
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);
    EXPECT_TRUE(CONFIG_IsModelChanged());
    CONFIG_SaveModelIfNeeded();
    EXPECT_NE(read_file("models/model3.ini").find("name=Model3\n"), std::string::npos);
    // The save must go to model3.ini; the default file still has its own protocol line.
    EXPECT_NE(read_file("models/default.ini").find("protocol=DEVO"), std::string::npos);
}

// A template brings mixers, trims and swash settings into the current model. Name, protocol, servo
// direction and timers belong to the user's model and have to survive.
TEST_F(ConfigTest, TemplatesReplaceOnlyTheMixing)
{
    CONFIG_ReadModel(2);
    // These two settings lie outside the mixing and are changed first, so that a template that
    // clears too much is noticed.
    Model.limits[0].flags |= CH_REVERSE;
    Model.timer[3].type = TIMER_PERMANENT;
    const std::string name = Model.name;

    tp::clear_console();
    ASSERT_EQ(CONFIG_ReadTemplate("heli_std.ini"), 1);
    EXPECT_EQ(tp::console(), "");
    EXPECT_EQ(Model.name, name);
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    EXPECT_EQ(Model.swash_type, SWASH_TYPE_120);
    // The template must also satisfy the standard mixer's own check, not just set the mode.
    EXPECT_EQ(STDMIXER_ValidateTraditionModel(), 1u);
    EXPECT_TRUE(Model.limits[0].flags & CH_REVERSE);
    EXPECT_EQ(Model.timer[3].type, TIMER_PERMANENT);

    // Written in the standard order, automap moves the throttle to the protocol's channel 1.
    load_model_text(9, "name=Remap\n[radio]\nprotocol=DSMX\n");
    ASSERT_EQ(CONFIG_ReadTemplate("plane.ini"), 1);
    EXPECT_EQ(tp::console(), "");
    const Mixer *ch1 = mixer_for(0);
    ASSERT_NE(ch1, nullptr);
    EXPECT_EQ(ch1->src, INP_THROTTLE);
    // The elevator moves as well: it ends on destination 2, the third channel.
    EXPECT_EQ(mixer_for(2)->src, INP_ELEVATOR);
    EXPECT_EQ(Model.trims[0].src, 2);

    // Template numbers start at 1, and the shipped directory holds three.
    for (int n = 1; n <= 3; n++) {
        tp::clear_console();
        EXPECT_EQ(CONFIG_ReadTemplateByIndex(n), 1) << n;
        EXPECT_EQ(tp::console(), "");
    }
    tp::clear_console();
    EXPECT_EQ(CONFIG_ReadTemplateByIndex(4), 0);
    EXPECT_EQ(tp::console(), "Failed to find template #4\n");
    // A missing directory is reported differently from a number beyond the last template.
    std::filesystem::remove_all("template");
    tp::clear_console();
    EXPECT_EQ(CONFIG_ReadTemplateByIndex(1), 0);
    EXPECT_EQ(tp::console(), "Failed to read dir 'template'\n");
}

// Of the three sections just [gui-66x26] fits this screen; the others must be skipped without a
// message and without adding elements.
TEST_F(ConfigTest, LayoutFileReplacesTheLayoutOnly)
{
    CONFIG_ReadModel(1);
    // Quick pages are part of the same page record, so loading a layout is expected to clear this
    // 3 back to 0.
    Model.pagecfg2.quickpage[0] = 3;
    write_file("layout/mine.ini", "[gui-66x26]\nBattery=5,6\n[gui-128x64]\nBattery=1,1\n[other]\nModel=2,2\n");
    tp::clear_console();
    EXPECT_EQ(CONFIG_ReadLayout("layout/mine.ini"), 1);
    EXPECT_EQ(tp::console(), "");
    EXPECT_EQ(ELEM_TYPE(Model.pagecfg2.elem[0]), (unsigned)ELEM_BATTERY);
    EXPECT_FALSE(ELEM_USED(Model.pagecfg2.elem[1]));
    EXPECT_EQ(Model.pagecfg2.quickpage[0], 0);
    EXPECT_EQ(CONFIG_ReadLayout("layout/none.ini"), 0);
    // The whole console is compared without clearing it again, which works because the successful
    // read above printed nothing.
    EXPECT_EQ(tp::console(), "Failed to parse Layout file: layout/none.ini\n");
}

// Checks the choice of icon: the stock picture of the model type when no name is set, then the
// named file, then the placeholder if that file does not exist.
TEST_F(ConfigTest, IconsAndShippedImages)
{
    CONFIG_ClearModelRecord(&Model);
    Model.type = MODELTYPE_PLANE;
    EXPECT_STREQ(CONFIG_GetCurrentIcon(), "modelico/plane.pbm");
    CONFIG_ParseIconName(Model.icon, "multi.pbm");
    EXPECT_STREQ(CONFIG_GetCurrentIcon(), "modelico/multi.pbm");
    // The name is accepted although no such file exists; the fallback is chosen when the icon is
    // looked up.
    CONFIG_ParseIconName(Model.icon, "gone.pbm");
    EXPECT_STREQ(CONFIG_GetCurrentIcon(), "media/noicon.pbm");
    EXPECT_STREQ(CONFIG_GetIcon(MODELTYPE_HELI), "modelico/heli.pbm");

    for (const char *file : {"modelico/heli.pbm", "modelico/plane.pbm", "modelico/multi.pbm", "media/noicon.pbm"}) {
        u16 w = 0, h = 0;
        EXPECT_TRUE(LCD_ImageDimensions(file, &w, &h)) << file;
        // The size must be non-zero and at most 72 pixels each way.
        EXPECT_TRUE(w > 0 && w <= 72 && h > 0 && h <= 72) << file;
    }
    for (int i = 0; i < 4; i++) {
        const std::string file = "media/toggle" + std::to_string(i) + ".pbm";
        u16 w = 0, h = 0;
        EXPECT_TRUE(LCD_ImageDimensions(file.c_str(), &w, &h)) << file;
        EXPECT_EQ(h, 11) << file;
        // Icons stand side by side, 8 pixels wide, so each takes one byte per row and the strip's
        // width is a multiple of 8.
        EXPECT_TRUE(w >= 8 && w % 8 == 0) << file;
    }
    // Icon 0 is blank: every bit of the first column byte of toggle0 is set (nothing lit).
    const std::string strip = read_file("media/toggle0.pbm");
    // The pixels are the last 11 rows of 8 bytes, so counting back 88 bytes from the end avoids
    // parsing the header. Byte row * 8 is then icon 0 in that row.
    const size_t data = strip.size() - 11 * 8;
    for (int row = 0; row < 11; row++)
        EXPECT_EQ((u8)strip[data + row * 8], 0xFF) << row;
}
