// Life cycle of the active protocol, timer ownership, binding state, stick checks, channel
// order, the safety check, modules and the start-up probe.
#include "fixture.h"
#include "sound_sink.h"

#include <string>

namespace {

// Takes a protocol through loading, binding, dialogs and shutdown, with the scripted fake standing
// in the DEVO slot and counting the commands and timer callbacks it gets. A typical test sets
// Model.protocol, calls PROTOCOL_Init or sets a bind state, changes inputs or time, and then lets
// PROTOCOL_CheckDialogs react; results are read from the counters, the state flags, tempstring and
// the console. Jumping with set_time_ms runs no timer callback, while advance_ms does, so the
// choice between them matters. The closing tests replace two more slots to steer the start-up
// probe.
TEST_F(ProtocolTest, NoProtocolCallsNothingAndAnswersDefaults)
{
    // The fake sits in the empty protocol's own slot, so a command sent by mistake would be
    // counted and caught by the loop below.
    PROTOCOL_OverrideEntry(PROTOCOL_NONE, fake_cmds);
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_Init(0);
    EXPECT_EQ(PROTOCOL_NumChannels(), 12);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 12);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 1);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_DEVO);
    EXPECT_EQ(PROTOCOL_CurrentID(), 0u);
    EXPECT_EQ(PROTOCOL_GetOptions(), nullptr);
    PROTOCOL_Bind();
    PROTOCOL_SetOptions();
    PROTOCOL_DeInit();
    for (int c = 0; c <= PROTOCMD_RESET; c++)
        EXPECT_EQ(fake.calls[c], 0) << "command " << c;
    PROTOCOL_OverrideEntry(PROTOCOL_NONE, nullptr);
}

TEST_F(ProtocolTest, InitRunsTheProtocolAndDeInitStopsItsTimerFirst)
{
    Model.protocol = PROTOCOL_DEVO;
    PROTOCOL_Init(0);
    EXPECT_EQ(fake.calls[PROTOCMD_INIT], 1);
    EXPECT_EQ(PROTOCOL_State(), PROTO_LOADED | PROTO_READY);
    tp::advance_ms(100);
    // A 10 ms timer fires about ten times in 100 ms; the loose bound checks that it runs, not its
    // exact phase.
    EXPECT_GT(fake.ticks, 5);

    // Re-initialising de-initialises first, with the timer already stopped.
    const int deinits = fake.calls[PROTOCMD_DEINIT];
    PROTOCOL_Init(0);
    EXPECT_EQ(fake.calls[PROTOCMD_DEINIT], deinits + 1);
    // While handling DEINIT the fake jumps the clock by 1000 ms and runs the clock handler, so a
    // timer that was still armed would have ticked and set this flag.
    EXPECT_FALSE(fake.timer_ran_in_deinit);
    EXPECT_EQ(fake.calls[PROTOCMD_INIT], 2);

    // DeInit stops the timer even for a protocol that leaves it running.
    fake.timer_ran_in_deinit = false;
    PROTOCOL_DeInit();
    EXPECT_FALSE(fake.timer_ran_in_deinit);
    EXPECT_EQ(PROTOCOL_State(), 0);
    // Counts again from here to show that no callback arrives after DeInit returned.
    const int ticks = fake.ticks;
    tp::advance_ms(100);
    EXPECT_EQ(fake.ticks, ticks);
}

TEST_F(ProtocolTest, ProtocolWithoutModuleOnlyStopsTheTimer)
{
    // DEVO needs the CYRF6936, so a port of 0 leaves the selected protocol without its module.
    Transmitter.module_enable[CYRF6936].port = 0;
    Model.protocol = PROTOCOL_DEVO;
    // The test starts this timer itself, as if an earlier protocol had left it running; the failed
    // start must still stop it.
    CLOCK_StartTimer(10, fake_callback);
    tp::clear_console();
    PROTOCOL_Init(0);
    EXPECT_NE(tp::console().find("Module is not defined!\n"), std::string::npos);
    EXPECT_EQ(fake.calls[PROTOCMD_INIT], 0);
    const int ticks = fake.ticks;
    tp::advance_ms(100);
    EXPECT_EQ(fake.ticks, ticks);
    EXPECT_EQ(PROTOCOL_NumChannels(), 12);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_UNSUPPORTED);
}

TEST_F(ProtocolTest, LoadResetsTelemetryOnlyForProtocolsWithTelemetry)
{
    Model.protocol = PROTOCOL_DEVO;
    // Marks left by hand: they survive the first load and are wiped by the second.
    Telemetry.value[3] = 77;
    TELEMETRY_SetType(TELEM_FRSKY);
    PROTOCOL_Load(0);  // fake answers "no telemetry"
    EXPECT_EQ(Telemetry.value[3], 77);
    EXPECT_EQ(TELEMETRY_Type(), TELEM_FRSKY);

    // Telemetry that is merely off still counts as supported, so this load clears the values and
    // takes over the protocol's type.
    fake.answers[PROTOCMD_TELEMETRYSTATE] = PROTO_TELEM_OFF;
    fake.answers[PROTOCMD_TELEMETRYTYPE] = TELEM_DSM;
    PROTOCOL_Load(0);
    EXPECT_EQ(Telemetry.value[3], 0);
    EXPECT_EQ(TELEMETRY_Type(), TELEM_DSM);
}

TEST_F(ProtocolTest, UnsafeStartWaitsUntilTheSourceIsSafe)
{
    Model.protocol = PROTOCOL_DEVO;  // throttle on channel 3
    Model.safety[0] = SAFE_MIN;
    // Entry 0 stands for the throttle channel, which for DEVO is Ch3 at raw[25]. A value of 0 is 0
    // %, while SAFE_MIN wants -100 %, so the start is held back.
    raw[25] = 0;
    PROTOCOL_Init(0);
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    EXPECT_EQ(fake.calls[PROTOCMD_INIT], 0);
    PROTOCOL_Bind();  // not ready: no bind
    EXPECT_EQ(fake.calls[PROTOCMD_BIND], 0);

    PROTOCOL_CheckDialogs();
    EXPECT_STREQ(tempstring, "Ch3 is 0%,\nsafe value = -100%");
    EXPECT_EQ(fake.calls[PROTOCMD_INIT], 0);

    raw[25] = -10000;  // throttle down: the dialog closes and the protocol starts
    PROTOCOL_CheckDialogs();
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_EQ(fake.calls[PROTOCMD_INIT], 1);
    EXPECT_FALSE(PAGE_DialogVisible());

    // Acknowledging the unsafe source with Ok starts the protocol as well.
    raw[25] = 0;
    // The protocol is already running here, yet a new Init with an unsafe source waits again; the
    // count stays at 1 until Ok raises it to 2.
    PROTOCOL_Init(0);
    PROTOCOL_CheckDialogs();
    ASSERT_TRUE(PAGE_DialogVisible());
    press_ok();
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_EQ(fake.calls[PROTOCMD_INIT], 2);

    // Forcing ignores the safety settings.
    PROTOCOL_Init(1);
    // raw[25] is still 0, so the third start comes from the force argument alone.
    EXPECT_EQ(fake.calls[PROTOCMD_INIT], 3);
}

// The first Bind has to load the protocol, giving one INIT and one BIND. The second finds it
// loaded and sends just another BIND, so the running protocol is not restarted.
TEST_F(ProtocolTest, BindLoadsFirstWhenNotLoaded)
{
    Model.protocol = PROTOCOL_DEVO;
    PROTOCOL_Bind();
    EXPECT_EQ(fake.calls[PROTOCMD_INIT], 1);
    EXPECT_EQ(fake.calls[PROTOCMD_BIND], 1);
    PROTOCOL_Bind();
    EXPECT_EQ(fake.calls[PROTOCMD_INIT], 1);
    EXPECT_EQ(fake.calls[PROTOCMD_BIND], 2);
}

TEST_F(ProtocolTest, BindStateTimes)
{
    struct Case {
        u32 msec;
        u32 after_ms;
        u32 left;
    } cases[] = {
        {12000, 0, 12000},
        {12000, 11500, 500},
        {12000, 12000, 1},  // deadline passed: 1 until the protocol ends binding
        {12000, 60000, 1},
        {PROTO_BIND_FOREVER, 100000, PROTO_BIND_FOREVER},
    };
    for (const Case &c : cases) {
        PROTOCOL_SetBindState(c.msec);
        // Jumps instead of ticking, so no timer callback can touch the bind state in between.
        tp::set_time_ms(tp::now_ms() + c.after_ms);
        // An expired time reports 1 because 0 means "not binding", and binding ends when the state
        // is set to 0. The open-ended value comes back unchanged however much time has passed.
        EXPECT_EQ(PROTOCOL_Binding(), c.left) << c.msec << " ms, " << c.after_ms << " ms later";
        PROTOCOL_SetBindState(0);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
    }
    // Across the clock's wrap.
    tp::set_time_ms(0xFFFFFF00u);
    PROTOCOL_SetBindState(1000);
    tp::set_time_ms(0x00000100u);
    // From 0xFFFFFF00 to 0x100 is 512 ms across the wrap, and 1000 - 512 = 488.
    EXPECT_EQ(PROTOCOL_Binding(), 488u);
    PROTOCOL_SetBindState(0);
}

// The sizes of both changes are added and must exceed 3000: 1500 + 1500 is not enough, 2000 + 1001
// is. The signs don't matter.
TEST_F(ProtocolTest, SticksMovedSumsElevatorAndAileronChanges)
{
    struct Case {
        Mode mode;
        int ele_input, ail_input;
        s32 ele_move, ail_move;
        int moved;
    } cases[] = {
        {MODE_1, 2, 1, 1500, 1500, 0},  // exactly 15 %: not yet
        {MODE_1, 2, 1, 1501, 1500, 1},
        {MODE_1, 2, 1, -2000, 1001, 1},
        {MODE_1, 2, 1, 0, -3001, 1},
        {MODE_2, 3, 1, 3500, 0, 1},     // mode 2: the elevator is input 3
        {MODE_2, 2, 1, 3500, 0, 0},     // ... so input 2 is the throttle
        {MODE_4, 3, 4, 2000, 2000, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " inputs " << c.ele_input << "," << c.ail_input
                                        << " moved " << c.ele_move << "," << c.ail_move);
        Transmitter.mode = c.mode;
        // Puts the scripted inputs back first, so the previous case's sticks don't leak into the
        // start positions.
        tp::reset();
        // Off-centre starts show that movement is measured from the recorded positions. In the
        // third row the sticks end at -1000 and 1, just 1001 away from centre, yet they moved
        // 3001.
        tp::set_raw_input(c.ele_input, 1000);
        tp::set_raw_input(c.ail_input, -1000);
        PROTOCOL_SetBindState(5000);  // records the start positions
        EXPECT_EQ(PROTOCOL_SticksMoved(0), 0);
        tp::set_raw_input(c.ele_input, 1000 + c.ele_move);
        tp::set_raw_input(c.ail_input, -1000 + c.ail_move);
        EXPECT_EQ(PROTOCOL_SticksMoved(0), c.moved);
        PROTOCOL_SetBindState(0);
    }
}

// Results start at 22 for the first output channel, one less than its index in raw. DEVO puts
// input 3, the throttle, on its third channel, so 24; DSM2 puts it first, so 22. An input without
// a place in the protocol's order gets the caller's fallback, here 99.
TEST_F(ProtocolTest, MapChannelFollowsTheProtocolsOrder)
{
    struct Case {
        Protocols protocol;
        int input;
        int expected;
    } cases[] = {
        {PROTOCOL_DEVO, 3, 24},   {PROTOCOL_DEVO, 2, 22},   {PROTOCOL_DEVO, 16, 26},
        {PROTOCOL_DSM2, 3, 22},   {PROTOCOL_DSM2, 4, 25},   {PROTOCOL_FLYSKY, 1, 22},
        {PROTOCOL_FLYSKY, 5, 99}, {PROTOCOL_NONE, 3, 99},   {PROTOCOL_PPM, 1, 99},
    };
    for (const Case &c : cases) {
        Model.protocol = c.protocol;
        EXPECT_EQ(PROTOCOL_MapChannel(c.input, 99), c.expected) << ProtocolNames[c.protocol] << " input " << c.input;
    }
}

// Values are cut to whole percent before the test, and one percent of slack is allowed: -9900
// becomes -99 and passes SAFE_MIN, -9899 becomes -98 and fails.
TEST_F(ProtocolTest, CheckSafeRules)
{
    struct Case {
        Protocols protocol;
        int source;    // safety entry
        int raw_index; // value tested
        s32 value;
        u8 rule;
        bool unsafe;
    } cases[] = {
        {PROTOCOL_DEVO, 3, 3, -9900, SAFE_MIN, false},
        {PROTOCOL_DEVO, 3, 3, -9899, SAFE_MIN, true},  // -98 %
        {PROTOCOL_DEVO, 3, 3, -10000, SAFE_MIN, false},
        {PROTOCOL_DEVO, 3, 3, -199, SAFE_ZERO, false},  // -1 % after truncation
        {PROTOCOL_DEVO, 3, 3, -200, SAFE_ZERO, true},
        {PROTOCOL_DEVO, 3, 3, 199, SAFE_ZERO, false},
        {PROTOCOL_DEVO, 3, 3, 200, SAFE_ZERO, true},
        {PROTOCOL_DEVO, 3, 3, 9900, SAFE_MAX, false},
        {PROTOCOL_DEVO, 3, 3, 9899, SAFE_MAX, true},
        {PROTOCOL_DEVO, 3, 3, 10000, SAFE_NONE, false},
        {PROTOCOL_DEVO, 0, 25, 0, SAFE_MIN, true},      // entry 0: the throttle channel, Ch3 here
        {PROTOCOL_DEVO, 0, 25, -10000, SAFE_MIN, false},
        {PROTOCOL_DSM2, 0, 25, -10000, SAFE_MIN, true},  // throttle first: Ch1 (still 0) is tested
        {PROTOCOL_NONE, 0, 25, 0, SAFE_MIN, true},      // no order: Ch3
        {PROTOCOL_DEVO, 23, 23, 5000, SAFE_MAX, true},  // an output channel
        {PROTOCOL_DEVO, 46, 46, -10000, SAFE_MIN, false},  // a trainer input
        {PROTOCOL_DEVO, 46, 46, 0, SAFE_MIN, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << ProtocolNames[c.protocol] << " source " << c.source << " value " << c.value
                                        << " rule " << (int)c.rule);
        for (auto &v : raw)
            v = 0;
        // All entries are cleared first, so a single rule is active and at most one bit can be
        // set.
        memset(Model.safety, SAFE_NONE, sizeof(Model.safety));
        Model.protocol = c.protocol;
        Model.safety[c.source] = c.rule;
        raw[c.raw_index] = c.value;
        // The bit follows the safety entry, not the raw index: entry 0 reads raw[25] for DEVO but
        // sets bit 0. The mask needs 64 bits because entries go beyond 31.
        EXPECT_EQ(PROTOCOL_CheckSafe(), c.unsafe ? 1ull << c.source : 0ull);
    }
    // Several unsafe sources at once, one bit each.
    for (auto &v : raw)
        v = 0;
    Model.protocol = PROTOCOL_DEVO;
    memset(Model.safety, SAFE_NONE, sizeof(Model.safety));
    Model.safety[1] = SAFE_MAX;
    Model.safety[52] = SAFE_MAX;
    Model.safety[30] = SAFE_ZERO;
    // All inputs are 0, which fails both SAFE_MAX rules but satisfies SAFE_ZERO, so bit 30 stays
    // clear.
    EXPECT_EQ(PROTOCOL_CheckSafe(), (1ull << 1) | (1ull << 52));
}

TEST_F(ProtocolTest, ModulesAndPowerAmplifiers)
{
    Transmitter.module_enable[A7105].port = 0;
    // One bit per module number. FRSKYX has its module fitted but no bit here, so it reports a
    // module without an amplifier.
    Transmitter.module_poweramp = (1 << CYRF6936) | (1 << NRF24L01);
    struct Case {
        Protocols protocol;
        int has_module, has_amp;
    } cases[] = {
        {PROTOCOL_DEVO, 1, 1},   {PROTOCOL_FLYSKY, 0, 0}, {PROTOCOL_FRSKYX, 1, 0},
        {PROTOCOL_BAYANG, 1, 1}, {PROTOCOL_PPM, 1, 0},    {PROTOCOL_NONE, 1, 0},
    };
    for (const Case &c : cases) {
        // PPM and the empty protocol count as having their module, so they are not refused for a
        // missing chip.
        EXPECT_EQ(PROTOCOL_HasModule(c.protocol) != 0, c.has_module != 0) << ProtocolNames[c.protocol];
        EXPECT_EQ(PROTOCOL_HasPowerAmp(c.protocol) != 0, c.has_amp != 0) << ProtocolNames[c.protocol];
    }
    EXPECT_EQ(PROTOCOL_SetSwitch(CYRF6936), 0);  // no module switch fitted
}

TEST_F(ProtocolTest, DialogTexts)
{
    char text[200];
    Model.protocol = PROTOCOL_DSM2;
    Model.safety[0] = SAFE_MIN;
    Model.safety[3] = SAFE_MAX;
    // DSM2 sends the throttle first, so entry 0 reads Ch1 at raw[23]. Entry 3 is unsafe as well,
    // to show that the text stops after the lowest set bit.
    raw[23] = 5000;
    raw[3] = -2500;
    PROTOCOL_SafetyText(text, sizeof(text), PROTOCOL_CheckSafe());
    EXPECT_STREQ(text, "Ch1 is 50%,\nsafe value = -100%");  // only the first unsafe source
    PROTOCOL_SafetyText(text, sizeof(text), 1ull << 3);
    EXPECT_STREQ(text, "THR is -25%,\nsafe value = 100%");
    PROTOCOL_SafetyText(text, sizeof(text), 0);
    EXPECT_STREQ(text, "");
    // Ten bytes leave room for nine characters and the terminator, so the text is cut in the
    // middle of the number.
    PROTOCOL_SafetyText(text, 10, 1ull << 3);
    EXPECT_STREQ(text, "THR is -2");

    strcpy(Model.name, "Helicopter One");
    PROTOCOL_SetBindState(12000);
    // 9500 ms remain, and the text drops the fraction: 9 seconds.
    tp::set_time_ms(tp::now_ms() + 2500);
    PROTOCOL_BindingText(text, sizeof(text));
    EXPECT_STREQ(text, "Binding Helicopte...\nPress ENT to stop\n9 seconds left");
    PROTOCOL_SetBindState(PROTO_BIND_FOREVER);
    PROTOCOL_BindingText(text, sizeof(text));
    EXPECT_STREQ(text, "Binding Helicopte...\nPress ENT to stop");
    PROTOCOL_SetBindState(0);

    // One missing chip is named alone, and " ..." is added when more are missing. The last entry,
    // MultiMod, takes precedence: in the third row it is shown although CYRF6936 is missing too.
    struct Case {
        const char *missing[TX_MODULE_LAST];
        const char *text;
    } cases[] = {
        {{nullptr, "A7105", nullptr, nullptr, nullptr}, "Missing Modules:\n A7105"},
        {{"CYRF6936", nullptr, "CC2500", nullptr, nullptr}, "Missing Modules:\n CYRF6936 ..."},
        {{"CYRF6936", nullptr, nullptr, nullptr, "MultiMod"}, "Missing Modules:\nMultiMod"},
        {{nullptr, nullptr, nullptr, nullptr, nullptr}, "Missing Modules:\n"},
    };
    for (const Case &c : cases) {
        PROTOCOL_ModuleText(text, sizeof(text), c.missing);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(ProtocolTest, BindingDialogFollowsTheBindState)
{
    Model.protocol = PROTOCOL_DEVO;
    strcpy(Model.name, "Quad");
    PROTOCOL_Init(0);
    PROTOCOL_SetBindState(3000);
    PROTOCOL_CheckDialogs();
    EXPECT_TRUE(PROTOCOL_State() & PROTO_BINDDLG);
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_STREQ(tempstring, "Binding Quad...\nPress ENT to stop\n3 seconds left");
    // Past the deadline the bind state reports 1 ms, which the text shows as 0 seconds; the dialog
    // must not close by itself.
    tp::set_time_ms(tp::now_ms() + 5000);
    PROTOCOL_CheckDialogs();  // past the deadline the dialog stays until the protocol ends binding
    EXPECT_TRUE(PROTOCOL_State() & PROTO_BINDDLG);
    EXPECT_STREQ(tempstring, "Binding Quad...\nPress ENT to stop\n0 seconds left");

    // Empties the log so that notes[0] below is the first note of the end-of-binding tune.
    tp::sound_clear();
    // Clearing the state doesn't close the dialog; the next PROTOCOL_CheckDialogs does that and
    // plays the tune.
    PROTOCOL_SetBindState(0);
    PROTOCOL_CheckDialogs();
    EXPECT_FALSE(PROTOCOL_State() & PROTO_BINDDLG);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PROTOCOL_State(), PROTO_LOADED | PROTO_READY);
    const auto notes = tp::sound_notes();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].freq, 1047u);  // the end-of-binding tune

    // Ok on the dialog ends open-ended binding.
    PROTOCOL_SetBindState(PROTO_BIND_FOREVER);
    PROTOCOL_CheckDialogs();
    EXPECT_STREQ(tempstring, "Binding Quad...\nPress ENT to stop");
    press_ok();
    // Ok ends binding at once, but the dialog flag is dropped by the next PROTOCOL_CheckDialogs.
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    PROTOCOL_CheckDialogs();
    EXPECT_FALSE(PROTOCOL_State() & PROTO_BINDDLG);
}

// Probe stand-ins: a protocol whose chip does not answer, and one that probes successfully.
int missing_resets, present_resets;
uintptr_t missing_chip(ProtoCmds cmd)
{
    if (cmd == PROTOCMD_RESET)
        missing_resets++;
    // Claims working telemetry on purpose: if the framework kept asking the last probed protocol,
    // the telemetry check after the probe would see this answer.
    if (cmd == PROTOCMD_TELEMETRYSTATE)
        return PROTO_TELEM_ON;
    // The reset answers -1, chip not found, widened through a signed type so that it can be read
    // back as -1. Other commands get 0.
    return cmd == PROTOCMD_RESET ? (uintptr_t)(intptr_t)-1 : 0;
}
uintptr_t present_chip(ProtoCmds cmd)
{
    if (cmd == PROTOCMD_RESET)
        present_resets++;
    if (cmd == PROTOCMD_TELEMETRYSTATE)
        return (uintptr_t)(intptr_t)PROTO_TELEM_UNSUPPORTED;
    // A reset answer of 1 means that the chip was found, which ends the search for its module.
    return cmd == PROTOCMD_RESET ? 1 : 0;
}

class ProbeTest : public ProtocolTest {
  protected:
    void SetUp() override
    {
        // The base SetUp must run first: it clears all overrides and would remove the two set
        // below.
        ProtocolTest::SetUp();
        missing_resets = present_resets = 0;
        PROTOCOL_OverrideEntry(PROTOCOL_WK2801, missing_chip);
        PROTOCOL_OverrideEntry(PROTOCOL_FLYSKY, present_chip);
    }
    void TearDown() override
    {
        PROTOCOL_OverrideEntry(PROTOCOL_WK2801, nullptr);
        PROTOCOL_OverrideEntry(PROTOCOL_FLYSKY, nullptr);
        ProtocolTest::TearDown();
    }
};

TEST_F(ProbeTest, MissingChipIsReportedAndSwitchedOff)
{
    // DSM2 uses the CYRF6936 too, so this model depends on the module that the probe will find
    // missing.
    Model.protocol = PROTOCOL_DSM2;
    PROTOCOL_InitModules();
    // DEVO (first of the CYRF6936 protocols) cannot probe, so the walk went on to WK2801.
    EXPECT_EQ(fake.calls[PROTOCMD_RESET], 1);
    EXPECT_EQ(missing_resets, 1);
    EXPECT_EQ(present_resets, 1);  // the A7105 answered through its first protocol
    EXPECT_EQ(Transmitter.module_enable[CYRF6936].port, 0u);
    EXPECT_NE(Transmitter.module_enable[A7105].port, 0u);
    // Whatever the walk selects while probing, the model must keep its own protocol afterwards.
    EXPECT_EQ(Model.protocol, PROTOCOL_DSM2);
    EXPECT_TRUE(PROTOCOL_State() & PROTO_MODULEDLG);
    EXPECT_STREQ(tempstring, "Missing Modules:\n CYRF6936");
    // Until the model's protocol starts, nothing answers for it (not the last probed one).
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_UNSUPPORTED);

    PROTOCOL_Init(0);  // ignored while the dialog is up
    // An exact comparison: neither the loaded nor the ready flag may appear while the dialog
    // waits.
    EXPECT_EQ(PROTOCOL_State(), PROTO_MODULEDLG);
    ASSERT_TRUE(PAGE_DialogVisible());
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(PROTOCOL_State(), PROTO_MODULEDLG);
    press_ok();
    // Cleared here so that the message found below comes from this start, which runs into the port
    // switched off by the probe.
    tp::clear_console();
    PROTOCOL_CheckDialogs();  // the dialog is closed: start the model's protocol
    EXPECT_FALSE(PROTOCOL_State() & PROTO_MODULEDLG);
    EXPECT_EQ(PROTOCOL_State(), PROTO_LOADED | PROTO_READY);
    EXPECT_NE(tp::console().find("Module is not defined!\n"), std::string::npos);
}

TEST_F(ProbeTest, ForcedModulesStayOn)
{
    // Forcing keeps the pin configured although the chip didn't answer; the missing module is
    // still reported.
    Transmitter.extra_hardware = FORCE_MODULES;
    PROTOCOL_InitModules();
    EXPECT_NE(Transmitter.module_enable[CYRF6936].port, 0u);
    EXPECT_TRUE(PROTOCOL_State() & PROTO_MODULEDLG);
}

TEST_F(ProbeTest, AllModulesPresentStartsTheProtocol)
{
    PROTOCOL_OverrideEntry(PROTOCOL_WK2801, present_chip);
    Transmitter.module_enable[A7105].port = 0;  // not fitted: not probed
    Model.protocol = PROTOCOL_DEVO;
    PROTOCOL_InitModules();
    // The one reset came through WK2801 for the CYRF6936. The A7105 would have added a second
    // through FLYSKY, had it been probed.
    EXPECT_EQ(present_resets, 1);
    EXPECT_EQ(PROTOCOL_State(), PROTO_LOADED | PROTO_READY);
    EXPECT_EQ(fake.calls[PROTOCMD_INIT], 1);
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);
}

}  // namespace
