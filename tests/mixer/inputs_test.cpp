// Source numbering, names, reading names back, stick mode, source stepping and the
// movement reports for the editors.
#include "fixture.h"

#include <cstring>
#include <string>
#include <vector>

using Inputs = MixerFixture;

// Bit 0x80 marks an inverted source and prints as a leading "!", except on source 0, where 0x80
// still reads "None". The abbreviated form drops the position digit of a switch (19, "MIX2",
// becomes "MIX") but keeps the digits of channels and plain inputs, so "Ch1" and "AUX7" stay
// whole.
TEST_F(Inputs, SourceNames)
{
    struct Case {
        unsigned src;
        const char *name, *real, *abbrev;
    } cases[] = {
        {0, "None", "None", "None"},          {0x80, "None", "None", "None"},
        {1, "AIL", "AIL", "AIL"},             {0x83, "!THR", "!THR", "!THR"},
        {8, "AUX7", "AUX7", "AUX7"},          {0x89, "!RUD DR0", "!RUD DR0", "!RUD DR"},
        {14, "AIL DR1", "AIL DR1", "AIL DR"}, {19, "MIX2", "MIX2", "MIX"},
        {22, "FMODE2", "FMODE2", "FMODE"},    {23, "Ch1", "Ch1", "Ch1"},
        {34, "Ch12", "Ch12", "Ch12"},         {35, "Pitch", "Virt1", "Pitch"},
        {0xA3, "!Pitch", "!Virt1", "!Pitch"}, {44, "Virt10", "Virt10", "Virt10"},
        {45, "PPM1", "PPM1", "PPM1"},         {52, "PPM8", "PPM8", "PPM8"},
    };
    // Virtual channel names start at source 35, so virtname[0] renames source 35 and its inverse
    // 0xA3 (0x80 + 35). The "Real" variants must go on answering "Virt1" whatever the user typed
    // here.
    strcpy(Model.virtname[0], "Pitch");
    char buf[32];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.src);
        EXPECT_STREQ(INPUT_SourceName(buf, c.src), c.name);
        EXPECT_STREQ(INPUT_SourceNameReal(buf, c.src), c.real);
        EXPECT_STREQ(INPUT_SourceNameAbbrevSwitch(buf, c.src), c.abbrev);
    }
    EXPECT_STREQ(INPUT_SourceNameAbbrevSwitchReal(buf, 0xA3), "!Virt1");
    EXPECT_STREQ(INPUT_SourceNameAbbrevSwitchReal(buf, 17), "MIX");
}

TEST_F(Inputs, VirtualNameFillingTheWholeFieldStaysBounded)
{
    memcpy(Model.virtname[1], "ABCDEFGHIJ", 10);  // no terminator, as a hostile file may leave it
    // The neighbouring field gets different letters, so a read running past the end of virtname[1]
    // would show up as a "K" in the result. The expected text stops after nine characters of the
    // name.
    memcpy(Model.virtname[2], "KLMNOPQRST", 10);
    char buf[32];
    EXPECT_STREQ(INPUT_SourceName(buf, 0x80 | 36), "!ABCDEFGHI");
}

// Buttons count from 1, with 0 as "None". Numbers past the last button give an empty string rather
// than a null pointer, so the result can be compared or printed directly.
TEST_F(Inputs, ButtonNames)
{
    const std::vector<std::pair<unsigned, const char *>> cases = {
        {0, "None"},     {1, "TRIMLV-"}, {2, "TRIMLV+"}, {7, "TRIMRH-"}, {9, "TRIM_L-"}, {12, "TRIM_R+"},
        {13, "Left"},    {16, "Up"},     {17, "Enter"},  {18, "Exit"},   {19, ""},       {1000, ""},
    };
    for (const auto &[button, name] : cases)
        EXPECT_STREQ(INPUT_ButtonName(button), name) << button;
}

// Parsing ignores case and treats "_" and a space as the same, but the whole text must match:
// "AI", "AIL " and "RUD DR01" all fail. Legacy names such as "LEFT_V" and "DR" are accepted too. A
// custom virtual name is not, so "Pitch" fails although INPUT_SourceName prints it.
TEST_F(Inputs, ReadingNamesBack)
{
    strcpy(Model.virtname[0], "Pitch");
    struct Case {
        const char *text;
        int ok;
        u8 src;
    } cases[] = {
        {"rud_dr0", 1, 9},      {"Rud Dr0", 1, 9},   {"RUD DR0", 1, 9},   {"!ch3", 1, 0x80 | 25},
        {"LEFT_V", 1, 2},       {"right h", 1, 1},   {"DR", 1, 14},       {"DR0", 1, 13},
        {"RUD DR", 1, 10},      {"!gear", 1, 0x90},  {"None", 1, 0},      {"ppm8", 1, 52},
        {"VIRT10", 1, 44},      {"Ch12", 1, 34},     {"fmode2", 1, 22},   {"foo", 0, 0},
        {"Ch13", 0, 0},         {"AIL ", 0, 0},      {"AI", 0, 0},        {"", 0, 0},
        {"!", 0, 0},            {"Pitch", 0, 0},     {"RUD DR01", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The odd start value proves that the parser writes the result even on failure: unreadable
        // text must leave 0 here, not 0x55.
        u8 src = 0x55;
        EXPECT_EQ(INPUT_ParseSource(c.text, &src), c.ok);
        EXPECT_EQ(src, c.src);
    }
}

TEST_F(Inputs, UnreadableNameIsReportedWithItsSection)
{
    EXPECT_EQ(INPUT_GetSource("mixer", "foo"), 0);
    EXPECT_EQ(tp::console(), "mixer: Could not parse Source foo\n");
    // INPUT_GetSource returns 0 both for unreadable text and for a valid "None", so the console
    // message is what tells them apart. Clearing it here lets the last check cover just the two
    // good names.
    tp::clear_console();
    EXPECT_EQ(INPUT_GetSource("mixer", "!ele_dr1"), 0x80 | 12);
    EXPECT_EQ(INPUT_GetSource("mixer", "None"), 0);
    EXPECT_EQ(tp::console(), "");
}

TEST_F(Inputs, NameComparison)
{
    EXPECT_EQ(mapstrcasecmp("Rud_Dr", "rUD dR"), 0);
    EXPECT_EQ(mapstrcasecmp("", ""), 0);
    EXPECT_NE(mapstrcasecmp("ab", "abc"), 0);
    EXPECT_NE(mapstrcasecmp("abc", "ab"), 0);
    EXPECT_NE(mapstrcasecmp("a-b", "a b"), 0);
}

// Several legacy names may share one source, as "DR" and "DR1" both give 14. Indexes 0 to 6 are
// valid and 7 returns null, which is the end mark for a loop over the names.
TEST_F(Inputs, LegacyNamesEndAfterSeven)
{
    unsigned val = 0;
    EXPECT_STREQ(INPUT_MapSourceName(0, &val), "DR");
    EXPECT_EQ(val, 14u);
    EXPECT_STREQ(INPUT_MapSourceName(6, &val), "DR1");
    EXPECT_EQ(val, 14u);
    EXPECT_EQ(INPUT_MapSourceName(7, &val), nullptr);
}

TEST_F(Inputs, SwitchPositions)
{
    // Two-position switches occupy sources 9 to 16 in pairs, three-position ones 17 to 22 in
    // triples. Anything else has no positions and counts 0.
    for (unsigned src = 0; src <= 60; src++) {
        const int positions = (src >= 17 && src <= 22) ? 3 : (src >= 9 && src <= 16) ? 2 : 0;
        EXPECT_EQ(INPUT_NumSwitchPos(src), positions) << src;
    }
    // A position is the distance from the first source of the same switch: 19 - 17 = 2 and 10 - 9
    // = 1. Sources that are no switch give -1, which keeps them apart from position 0.
    const std::vector<std::pair<unsigned, int>> pos = {{0, -1}, {1, -1}, {8, -1}, {9, 0},  {10, 1},
                                                       {17, 0}, {19, 2}, {22, 2}, {23, -1}, {52, -1}};
    for (const auto &[src, p] : pos)
        EXPECT_EQ(INPUT_SwitchPos(src), p) << src;
    EXPECT_EQ(INPUT_GetFirstSwitch(10), 9);
    EXPECT_EQ(INPUT_GetFirstSwitch(19), 17);
    EXPECT_EQ(INPUT_GetFirstSwitch(21), 20);
    EXPECT_EQ(INPUT_GetFirstSwitch(15), 15);
}

TEST_F(Inputs, IgnoredPositionShortensItsSwitch)
{
    // The ignore mask has one bit per source number. Ignoring the last of three positions leaves
    // 2, and the other three-position switch is unaffected.
    Transmitter.ignore_src = 1u << INP_MIX2;
    EXPECT_EQ(INPUT_NumSwitchPos(INP_MIX0), 2);
    EXPECT_EQ(INPUT_NumSwitchPos(INP_FMOD0), 3);
    Transmitter.ignore_src = 1u << INP_MIX1;  // a gap: the last position still counts
    EXPECT_EQ(INPUT_NumSwitchPos(INP_MIX0), 3);
}

TEST_F(Inputs, StickModeMapping)
{
    // Row 0 and column 0 are fillers, so the mode and the stick number index the table directly.
    const int expected[5][5] = {
        {},
        {0, 1, 2, 3, 4},  // MODE_1
        {0, 1, 3, 2, 4},  // MODE_2
        {0, 4, 2, 3, 1},  // MODE_3
        {0, 4, 3, 2, 1},  // MODE_4
    };
    for (unsigned mode = MODE_1; mode <= MODE_4; mode++) {
        Transmitter.mode = (Mode)mode;
        for (int input = 1; input <= 4; input++)
            EXPECT_EQ(MIXER_MapChannel(input), expected[mode][input]) << mode << " " << input;
        for (int input = 0; input <= 52; input++) {
            if (input >= 5) {
                EXPECT_EQ(MIXER_MapChannel(input), input);
            }
            // Each mode's mapping is its own inverse: in MODE_3 stick 1 maps to 4 and 4 maps back
            // to 1. One function therefore serves both directions, from physical stick to logical
            // input and back.
            EXPECT_EQ(MIXER_MapChannel(MIXER_MapChannel(input)), input);
        }
    }
}

TEST_F(Inputs, Mode2ReadsElevatorFromTheRightVerticalStick)
{
    Transmitter.mode = MODE_2;
    tp::set_raw_input(2, 1111);
    tp::set_raw_input(3, 3333);
    tp::set_raw_input(5, 5555);
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[INP_ELEVATOR], 3333);
    EXPECT_EQ(raw[INP_THROTTLE], 1111);
    EXPECT_EQ(raw[INP_AUX4], 5555);
}

// A step moves one source whatever the size of dir, so 0x85 with 2 gives 0x86, and it stops at 0
// and at 52. Ignored sources are jumped over: mask 3u << 5 hides 5 and 6, so 4 goes up to 7. With
// dir 0 a usable source stays, while an ignored one moves down.
TEST_F(Inputs, SelectSource)
{
    struct Case {
        u8 src;
        int dir;
        u32 ignore;
        u8 result;
        u8 changed;
    } cases[] = {
        {0, 1, 0, 1, 1},          {0, -1, 0, 0, 0},          {52, 1, 0, 52, 0},
        {52, 2, 0, 52, 0},        {0x85, -1, 0, 0x84, 1},    {0x85, 2, 0, 0x86, 1},
        {4, 1, 1u << 5, 6, 1},    {6, -1, 1u << 5, 4, 1},    {4, 1, 3u << 5, 7, 1},
        {6, 0, 1u << 6, 5, 1},    {7, 0, 0, 7, 0},           {22, 1, 0, 23, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.src << " " << c.dir);
        Transmitter.ignore_src = c.ignore;
        // Starting from 0xFF shows that the flag is written in both outcomes, as 0 as well as 1.
        // The call after the loop checks that a null pointer is accepted for it.
        u8 changed = 0xFF;
        EXPECT_EQ(INPUT_SelectSource(c.src, c.dir, &changed), c.result);
        EXPECT_EQ(changed, c.changed);
    }
    EXPECT_EQ(INPUT_SelectSource(3, 1, nullptr), 4);
}

// Stepping treats a whole switch as one entry, standing at its first position: upwards the path
// runs 8, 9, 11, then from 15 to 17, 20 and 23. Going down from 20 lands on 17, not on 19.
TEST_F(Inputs, AbbrevSourceOffersEachSwitchOnce)
{
    struct Case {
        u8 src;
        int dir;
        u8 result;
    } cases[] = {
        {8, 1, 9},   {9, 1, 11},  {11, -1, 9}, {15, 1, 17},  {17, 1, 20},
        {20, -1, 17}, {20, 1, 23}, {9, -1, 8},  {0, 1, 1},    {1, -1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(INPUT_SelectAbbrevSource(c.src, c.dir), c.result) << (int)c.src << " " << c.dir;
    EXPECT_EQ(INPUT_GetAbbrevSource(5, 5, 1), 5);
    EXPECT_EQ(INPUT_GetAbbrevSource(5, 0, 1), 0);
    // Ignoring the first position of a switch hides the whole switch here: from 9 the next stop is
    // 13, not source 12.
    Transmitter.ignore_src = 1u << INP_ELE_DR0;
    EXPECT_EQ(INPUT_SelectAbbrevSource(9, 1), 13);
    // A zero direction on an ignored input still moves (down) instead of looping.
    EXPECT_EQ(INPUT_GetAbbrevSource(3, INP_ELE_DR0, 0), INP_RUD_DR0);
    // Below an ignored first input there is still "None" to go to.
    Transmitter.ignore_src = 1u << INP_AILERON;
    EXPECT_EQ(INPUT_SelectAbbrevSource(INP_ELEVATOR, -1), 0);
    EXPECT_EQ(INPUT_SelectAbbrevSource(0, 1), 2);
}

// The number comes from the new source and the inversion from the old one. So 0x85 with 7 gives
// 0x87, while 3 with 0x84 gives a plain 4.
TEST_F(Inputs, SelectInputKeepsInversion)
{
    u8 changed = 0xFF;
    EXPECT_EQ(INPUT_SelectInput(0x85, 7, &changed), 0x87);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(INPUT_SelectInput(0x85, 0x85, &changed), 0x85);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(INPUT_SelectInput(3, 0x84, &changed), 4);
}

namespace {
// The input handler is a plain function pointer without a context argument, so its calls are
// collected in a variable at file level.
std::vector<std::pair<int, int>> reports;
void record(int source, int value) { reports.push_back({source, value}); }
}  // namespace

class InputChanges : public MixerFixture {
protected:
    // The base set-up has to run first, because it clears the transmitter and would undo the stick
    // mode chosen here.
    void SetUp() override
    {
        MixerFixture::SetUp();
        Transmitter.mode = MODE_2;
        INPUT_SetInputHandler(record);
        for (int i = 9; i <= 22; i++)
            tp::set_raw_input(i, -10000);
        for (int i = 1; i <= 8; i++)
            tp::set_raw_input(i, 0);
        // A call reports at most one change, so settling takes repeated calls; 30 is more than the
        // 22 inputs positioned above. The reports this produces are then thrown away.
        for (int i = 0; i < 30; i++)  // settle the stored state left by earlier tests
            INPUT_CheckChanges();
        reports.clear();
    }
    // Removing the handler keeps later tests from adding to the shared report list.
    void TearDown() override { INPUT_SetInputHandler(nullptr); }
    std::vector<std::pair<int, int>> check()
    {
        reports.clear();
        INPUT_CheckChanges();
        return reports;
    }
    using R = std::vector<std::pair<int, int>>;
};

// Movement is compared in units of 128, but the reported value is the full reading. Inputs 1 and 4
// are used because mode 2 maps them to themselves.
TEST_F(InputChanges, AnalogThreshold)
{
    tp::set_raw_input(1, 35 * 128 + 127);  // reads 35 units of 128: not more than 35
    EXPECT_EQ(check(), R{});
    tp::set_raw_input(1, 36 * 128);
    EXPECT_EQ(check(), (R{{1, 36 * 128}}));
    EXPECT_EQ(check(), R{});
    tp::set_raw_input(1, 0);  // back by exactly 36: reported again
    EXPECT_EQ(check(), (R{{1, 0}}));
    tp::set_raw_input(4, -36 * 128);
    EXPECT_EQ(check(), (R{{4, -36 * 128}}));
}

TEST_F(InputChanges, SticksAreReportedByTheirLogicalInput)
{
    tp::set_raw_input(3, 9000);  // right vertical stick: elevator in mode 2
    EXPECT_EQ(check(), (R{{INP_ELEVATOR, 9000}}));
}

TEST_F(InputChanges, OneReportPerCallInOrder)
{
    tp::set_raw_input(5, 8000);
    tp::set_raw_input(6, -8000);
    tp::set_raw_input(INP_GEAR0, 10000);
    // The lower-numbered input is reported first and the other change waits for the next call.
    EXPECT_EQ(check(), (R{{5, 8000}}));
    EXPECT_EQ(check(), (R{{6, -8000}}));
    // The switch changed two calls ago; its state was refreshed meanwhile.
    EXPECT_EQ(check(), R{});
}

TEST_F(InputChanges, SwitchReportedWhenItTurnsOn)
{
    tp::set_raw_input(INP_MIX1, 10000);
    EXPECT_EQ(check(), (R{{INP_MIX1, 10000}}));
    EXPECT_EQ(check(), R{});
    // Switching off gives no report but is still remembered, which is why the next switching on
    // counts as new.
    tp::set_raw_input(INP_MIX1, -10000);
    EXPECT_EQ(check(), R{});
    tp::set_raw_input(INP_MIX1, 10000);
    EXPECT_EQ(check(), (R{{INP_MIX1, 10000}}));
}
