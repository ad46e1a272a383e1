// Every protocol's answer to every command the framework asks, over a sweep of option values
// and fixed ids: the table of answers that the shared command helper must keep.
#include "chip_sim.h"
#include "config/records.h"
#include "emu.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "telemetry.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One protocol to question. Some command functions serve several protocols, such as WK2x01_Cmds
// for three, so the enumerator has to be stored in the model before the function is called.
struct Entry {
    Protocols protocol;
    ProtoCmdsFn cmds;
    const char *enumerator;
};

// #p turns the enumerator into text, which names the protocol in failure messages without a second
// list to keep in step.
#define ENTRY(p, f) {p, f, #p}
const Entry entries[] = {
    ENTRY(PROTOCOL_DEVO, DEVO_Cmds),
    ENTRY(PROTOCOL_WK2801, WK2x01_Cmds),
    ENTRY(PROTOCOL_WK2601, WK2x01_Cmds),
    ENTRY(PROTOCOL_WK2401, WK2x01_Cmds),
    ENTRY(PROTOCOL_DSM2, DSM2_Cmds),
    ENTRY(PROTOCOL_DSMX, DSM2_Cmds),
    ENTRY(PROTOCOL_J6PRO, J6PRO_Cmds),
    ENTRY(PROTOCOL_FLYSKY, FLYSKY_Cmds),
    ENTRY(PROTOCOL_AFHDS2A, AFHDS2A_Cmds),
    ENTRY(PROTOCOL_HUBSAN, HUBSAN_Cmds),
    ENTRY(PROTOCOL_JOYSWAY, JOYSWAY_Cmds),
    ENTRY(PROTOCOL_FRSKY2WAY, FRSKY2WAY_Cmds),
    ENTRY(PROTOCOL_FRSKY1WAY, FRSKY1WAY_Cmds),
    ENTRY(PROTOCOL_FRSKYX, FRSKYX_Cmds),
    ENTRY(PROTOCOL_SKYARTEC, SKYARTEC_Cmds),
    ENTRY(PROTOCOL_SFHSS, SFHSS_Cmds),
    ENTRY(PROTOCOL_V202, V202_Cmds),
    ENTRY(PROTOCOL_SLT, SLT_Cmds),
    ENTRY(PROTOCOL_HiSky, HiSky_Cmds),
    ENTRY(PROTOCOL_YD717, YD717_Cmds),
    ENTRY(PROTOCOL_SymaX, SYMAX_Cmds),
    ENTRY(PROTOCOL_CFlie, CFlie_Cmds),
    ENTRY(PROTOCOL_H377, H377_Cmds),
    ENTRY(PROTOCOL_HM830, HM830_Cmds),
    ENTRY(PROTOCOL_KN, KN_Cmds),
    ENTRY(PROTOCOL_ESKY150, ESKY150_Cmds),
    ENTRY(PROTOCOL_ESKY, ESKY_Cmds),
    ENTRY(PROTOCOL_BLUEFLY, BlueFly_Cmds),
    ENTRY(PROTOCOL_CX10, CX10_Cmds),
    ENTRY(PROTOCOL_CG023, CG023_Cmds),
    ENTRY(PROTOCOL_HONTAI, HonTai_Cmds),
    ENTRY(PROTOCOL_FY326, FY326_Cmds),
    ENTRY(PROTOCOL_BAYANG, Bayang_Cmds),
    ENTRY(PROTOCOL_H8_3D, H8_3D_Cmds),
    ENTRY(PROTOCOL_MJXQ, MJXq_Cmds),
    ENTRY(PROTOCOL_MT99XX, MT99XX_Cmds),
    ENTRY(PROTOCOL_ASSAN, ASSAN_Cmds),
    ENTRY(PROTOCOL_FQ777, FQ777_Cmds),
    ENTRY(PROTOCOL_INAV, INAV_Cmds),
    ENTRY(PROTOCOL_Q303, Q303_Cmds),
    ENTRY(PROTOCOL_PPM, PPMOUT_Cmds),
    ENTRY(PROTOCOL_USBHID, USBHID_Cmds),
    ENTRY(PROTOCOL_TESTRF, TESTRF_Cmds),
};
#undef ENTRY
// Adding a protocol to the enumeration stops the build here until it has an entry. The one value
// left out of the count has no command function to ask.
static_assert(sizeof(entries) / sizeof(entries[0]) == PROTOCOL_COUNT - 1);

// The model's inputs each protocol is asked under.
enum Sweep { ZERO, ONES, TWOS, WILD, FIXED, SWEEP_COUNT };
// One set of model inputs. All four options are copied into Model.proto_opts, whatever number of
// them the protocol uses, and a fixed_id of 0 stands for no fixed id.
struct InputValues {
    const char *name;
    s16 opts[4];
    u32 fixed_id;
};
// Indexed by Sweep, so the lines must keep the order of the enumerators. A new sweep needs a line
// here and, for each protocol that answers differently from its ZERO row, a row in the table.
const InputValues inputs[SWEEP_COUNT] = {
    {"ZERO", {0, 0, 0, 0}, 0},
    {"ONES", {1, 1, 1, 1}, 0},
    {"TWOS", {2, 2, 2, 2}, 0},
    // Beyond every option's range: the lists that repair their values show it.
    {"WILD", {-32768, 32767, -1, 30000}, 0},
    {"FIXED", {0, 0, 0, 0}, 0x123456},
};

// What a protocol answered, in the order the framework and the model pages ask.
struct Answers {
    // The commands return an unsigned word; as_int() gives it back its sign, so -1 here is an
    // answer such as unsupported telemetry and not a huge number.
    int telem_state, telem_type, numchan, defchan, autobind;
    std::string labels;      // option labels joined with '|', "" for no list
    s16 repaired[4];         // Model.proto_opts after GETOPTIONS
    int reset, reset_absent; // RESET with the chip fitted / absent
    bool init_timer;         // INIT left the protocol timer armed
    bool init_frames;        // and a chip sent frames within its first 100 calls
    u32 id;                  // CURRENT_ID after INIT
    int deinit;
    bool deinit_timer;       // the timer still armed after DEINIT
    bool bind_timer;         // BIND left the timer armed
    int setoptions;
    bool setoptions_timer;   // SETOPTIONS (from a stopped timer) armed it
    // The comparison covers every member, so a new one is checked without further code. It must
    // still be added to format() and, in the same position, to each row, because the rows are
    // filled by position.
    bool operator==(const Answers &) const = default;
};

// Prints the members in the order and brace shape of the table's rows, so a reported mismatch can
// be held against its row directly. Flags print as 0 or 1 and the id in hex, as the rows write
// them. The text is cut if it would pass 255 characters.
std::string format(const Answers &a)
{
    char buf[256];
    snprintf(buf, sizeof(buf), "{%d, %d, %d, %d, %d, \"%s\", {%d, %d, %d, %d}, %d, %d, %d, %d, 0x%x, %d, %d, %d, %d, %d}",
             a.telem_state, a.telem_type, a.numchan, a.defchan, a.autobind, a.labels.c_str(), a.repaired[0],
             a.repaired[1], a.repaired[2], a.repaired[3], a.reset, a.reset_absent, a.init_timer, a.init_frames, a.id,
             a.deinit, a.deinit_timer, a.bind_timer, a.setoptions, a.setoptions_timer);
    return buf;
}

// GoogleTest finds this by argument-dependent lookup, which is why it sits in the namespace of
// Answers. Without it a failed comparison would not show the readable form.
void PrintTo(const Answers &a, std::ostream *os) { *os << format(a); }

// Asks whether work would be due 0x10000000 ms, about three days, from now. An armed protocol
// timer falls due long before that, while a stopped one leaves nothing to do. SetUp clears the
// medium and low priority callbacks, so they don't count as work here.
bool timer_armed()
{
    // Only the protocol timer is armed here, and its delays fit in 16 bits.
    return EMU_ClockWorkDue(tp::now_ms() + 0x10000000);
}

// Goes through the signed type of the same width, so an all-ones word becomes -1 on 32-bit and
// 64-bit hosts alike.
int as_int(uintptr_t v) { return (int)(intptr_t)v; }

// Adds up the logs of all the radio chips, so the caller needn't know which one a protocol drives.
// The loop relies on the chip enumerators being consecutive from CYRF6936 to NRF24L01.
size_t all_frames()
{
    size_t n = 0;
    for (int m = CYRF6936; m <= NRF24L01; m++)
        n += sim::frames(m).size();
    return n;
}

// Runs the protocol timer for up to 100 of its calls, skipping the idle ticks between them;
// true once a chip sent a frame.
bool run_until_frames()
{
    // Ends at the first frame, when the protocol stops its timer, or after 100 steps. Old frames
    // would end it at once, so the logs have to be cleared before the call.
    for (int i = 0; i < 100 && all_frames() == 0 && timer_armed(); i++) {
        const u32 next = EMU_ClockNextDeadline(tp::now_ms());
        // Jumps to one tick before the deadline and then lets a single tick pass, so the timer's
        // call runs at its proper time. With a deadline at 1500 ms the clock is set to 1499 and
        // advances to 1500.
        tp::set_time_ms(next - 1);
        tp::advance_ms(1);
    }
    return all_frames() > 0;
}

std::string labels_of(const char *const *list)
{
    std::string s;
    // Four entries match the four option values a model holds.
    ProtoOption opts[4];
    const int n = PROTOCOL_ParseOptions(list, opts, 4);
    // The separator goes before each label but the first, so CG023 gives "Format|Dyn Trims". Only
    // the labels are kept; the values behind them are not compared.
    for (int i = 0; i < n; i++)
        s += std::string(i ? "|" : "") + opts[i].name;
    return s;
}

// Puts the model, the channels, the telemetry store and the bind state into a known condition, so
// that an answer depends only on the protocol and the inputs. It does not touch the chips, their
// logs or the Transmitter record.
void fresh_model(Protocols p, const InputValues &in)
{
    // The timer is stopped before anything else changes, so the protocol asked before can't run on
    // the new model.
    CLOCK_StopTimer();
    PROTOCOL_SetBindState(0);
    // Clearing has to come before the assignments below, which it would otherwise wipe out.
    CONFIG_ClearModelRecord(&Model);
    Model.protocol = p;
    Model.num_channels = 8;
    Model.tx_power = TXPOWER_10mW;
    Model.fixed_id = in.fixed_id;
    memcpy(Model.proto_opts, in.opts, sizeof(in.opts));
    for (auto &c : Channels)
        c = 0;
    memset((void *)&Telemetry, 0, sizeof(Telemetry));
}

// Puts the whole list of commands to one protocol in four parts: the plain questions with RESET,
// INIT up to DEINIT, BIND, and SETOPTIONS. Each part starts from a fresh model, so options
// repaired or state set in one part don't reach the next.
Answers ask(const Entry &e, const InputValues &in)
{
    Answers a{};
    fresh_model(e.protocol, in);
    // The telemetry state is asked before GETOPTIONS, which may change the options. INAV shows the
    // difference under TWOS: it answers 0 for an option value of 2, though the 0 that GETOPTIONS
    // then stores would give 1, as in its ZERO row.
    a.telem_state = as_int(e.cmds(PROTOCMD_TELEMETRYSTATE));
    a.telem_type = as_int(e.cmds(PROTOCMD_TELEMETRYTYPE));
    a.numchan = as_int(e.cmds(PROTOCMD_NUMCHAN));
    a.defchan = as_int(e.cmds(PROTOCMD_DEFAULT_NUMCHAN));
    a.autobind = as_int(e.cmds(PROTOCMD_CHECK_AUTOBIND));
    a.labels = labels_of((const char *const *)e.cmds(PROTOCMD_GETOPTIONS));
    // Taken straight after GETOPTIONS, since that command may write to the model: PPM turns four
    // zeros into 1100, 400, 400 and 22500, and AFHDS-2A turns any servo rate of the sweep into 50.
    memcpy(a.repaired, Model.proto_opts, sizeof(a.repaired));

    a.reset = as_int(e.cmds(PROTOCMD_RESET));
    const int chip = get_module(e.protocol);
    // Only a protocol with one of the radio chips can have it taken away. The others, such as PPM,
    // are asked a second time under the same conditions, so both fields are filled for every
    // protocol.
    if (chip <= NRF24L01) {
        sim::set_present(chip, false);
        a.reset_absent = as_int(e.cmds(PROTOCMD_RESET));
        // The chip has to be back before INIT below, which would otherwise be tested without it.
        sim::set_present(chip, true);
    } else {
        a.reset_absent = as_int(e.cmds(PROTOCMD_RESET));
    }

    // The framework stops the timer before every INIT and DEINIT.
    fresh_model(e.protocol, in);
    // run_until_frames() counts frames on every chip, so all the logs are emptied and not just
    // this protocol's.
    for (int m = CYRF6936; m <= NRF24L01; m++)
        sim::clear_frames(m);
    e.cmds(PROTOCMD_INIT);
    // Read before any timer call runs, because the calls that follow may arm or stop the timer
    // themselves.
    a.init_timer = timer_armed();
    a.init_frames = run_until_frames();
    // Asked after up to 100 timer calls and before DEINIT, so it is the id of a running protocol.
    // The recorded ids depend on this order.
    a.id = (u32)e.cmds(PROTOCMD_CURRENT_ID);
    a.deinit = as_int(e.cmds(PROTOCMD_DEINIT));
    // Nothing stops the timer between INIT and this line except the protocol itself, so the answer
    // shows what its DEINIT does. WK2801, ESKY, PPM and USBHID leave the timer armed.
    a.deinit_timer = timer_armed();

    fresh_model(e.protocol, in);
    e.cmds(PROTOCMD_BIND);
    // BIND may depend on the inputs: WK2801 arms the timer under ZERO but not with a fixed id,
    // which is one reason for its FIXED row.
    a.bind_timer = timer_armed();
    CLOCK_StopTimer();
    e.cmds(PROTOCMD_DEINIT);

    fresh_model(e.protocol, in);
    // fresh_model() has stopped the timer, so a timer armed afterwards is the work of SETOPTIONS.
    // In the table only DEVO and TESTRF do this, and TESTRF not under WILD.
    a.setoptions = as_int(e.cmds(PROTOCMD_SETOPTIONS));
    a.setoptions_timer = timer_armed();
    // Shuts down whatever SETOPTIONS started, so the next protocol begins with no timer and no
    // binding left from this one.
    PROTOCOL_DeInit();
    CLOCK_StopTimer();
    PROTOCOL_SetBindState(0);
    return a;
}

// Fits all the radio chips at once, because a single test walks through protocols for each of
// them. Both tests that use it share one set-up across many protocols, so fresh_model() does the
// cleaning between them.
class CmdsAnswersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLOCK_StopTimer();
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
        tp::reset();
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        // The stick mode is set after the record is cleared, since the memset would undo it.
        Transmitter.mode = MODE_2;
        for (int m = CYRF6936; m <= NRF24L01; m++)
            sim::fit(m);
    }
    void TearDown() override
    {
        // The protocol is shut down while the simulated chips are still fitted; sim::reset() comes
        // last.
        PROTOCOL_DeInit();
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::reset();
    }
};

// One recorded result. The protocol and sweep together are the key, and the last test checks that
// no key occurs twice.
struct Row {
    Protocols protocol;
    Sweep sweep;
    Answers answers;
};

// The answers of the firmware as built, checked against each protocol's description. Each
// protocol's ZERO row is its base; a sweep without a row of its own answers as the base with
// its option values kept by GETOPTIONS.
//   telemetry state, type, NUMCHAN, DEFAULT_NUMCHAN, CHECK_AUTOBIND, option labels,
//   options after GETOPTIONS, RESET fitted / absent, INIT timer, frames, CURRENT_ID after INIT,
//   DEINIT, timer after DEINIT, BIND timer, SETOPTIONS, timer after SETOPTIONS
const Row rows[] = {
    {PROTOCOL_DEVO, ZERO, {1, 1, 12, 8, 1, "Telemetry", {0, 0, 0, 0}, 1, -1, 1, 1, 0xf80a, 1, 0, 0, 0, 1}},
    {PROTOCOL_DEVO, ONES, {0, 1, 12, 8, 1, "Telemetry", {1, 1, 1, 1}, 1, -1, 1, 1, 0xf80a, 1, 0, 0, 0, 1}},
    {PROTOCOL_DEVO, TWOS, {0, 1, 12, 8, 1, "Telemetry", {2, 2, 2, 2}, 1, -1, 1, 1, 0xf80a, 1, 0, 0, 0, 1}},
    {PROTOCOL_DEVO, WILD, {0, 1, 12, 8, 1, "Telemetry", {-32768, 32767, -1, 30000}, 1, -1, 1, 1, 0xf80a, 1, 0, 0, 0, 1}},
    {PROTOCOL_DEVO, FIXED, {1, 1, 12, 8, 0, "Telemetry", {0, 0, 0, 0}, 1, -1, 1, 1, 0x123456, 1, 0, 0, 0, 1}},
    {PROTOCOL_WK2801, ZERO, {-1, 0, 8, 8, 1, "", {0, 0, 0, 0}, 0, 0, 1, 1, 0x0, 0, 1, 1, 0, 0}},
    {PROTOCOL_WK2801, FIXED, {-1, 0, 8, 8, 0, "", {0, 0, 0, 0}, 0, 0, 1, 1, 0x0, 0, 1, 0, 0, 0}},
    {PROTOCOL_WK2601, ZERO, {-1, 0, 7, 6, 1, "Chan mode|COL Inv|COL Limit", {0, 0, 0, 0}, 0, 0, 1, 1, 0x0, 0, 1, 1, 0, 0}},
    {PROTOCOL_WK2401, ZERO, {-1, 0, 4, 4, 1, "", {0, 0, 0, 0}, 0, 0, 1, 1, 0x0, 0, 1, 1, 0, 0}},
    {PROTOCOL_DSM2, ZERO, {0, 2, 12, 7, 0, "Telemetry|OrangeRx|HighSpeed|F.Log filter", {0, 0, 0, 0}, 1, -1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_DSM2, ONES, {1, 2, 12, 7, 0, "Telemetry|OrangeRx|HighSpeed|F.Log filter", {1, 1, 1, 1}, 1, -1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_DSM2, FIXED, {0, 2, 12, 7, 0, "Telemetry|OrangeRx|HighSpeed|F.Log filter", {0, 0, 0, 0}, 1, -1, 1, 0, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_DSMX, ZERO, {0, 2, 12, 7, 0, "Telemetry|OrangeRx|HighSpeed|F.Log filter", {0, 0, 0, 0}, 1, -1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_DSMX, ONES, {1, 2, 12, 7, 0, "Telemetry|OrangeRx|HighSpeed|F.Log filter", {1, 1, 1, 1}, 1, -1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_DSMX, FIXED, {0, 2, 12, 7, 0, "Telemetry|OrangeRx|HighSpeed|F.Log filter", {0, 0, 0, 0}, 1, -1, 1, 0, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_J6PRO, ZERO, {-1, 0, 12, 6, 0, "", {0, 0, 0, 0}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FLYSKY, ZERO, {-1, 0, 12, 8, 1, "WLToys ext.", {0, 0, 0, 0}, 1, -1, 1, 1, 0x90a6c, 1, 0, 1, 0, 0}},
    {PROTOCOL_FLYSKY, ONES, {-1, 0, 12, 8, 1, "WLToys ext.", {1, 1, 1, 1}, 1, -1, 1, 1, 0xd3641, 1, 0, 1, 0, 0}},
    {PROTOCOL_FLYSKY, TWOS, {-1, 0, 12, 8, 1, "WLToys ext.", {2, 2, 2, 2}, 1, -1, 1, 1, 0xdfc46, 1, 0, 1, 0, 0}},
    {PROTOCOL_FLYSKY, WILD, {-1, 0, 12, 8, 1, "WLToys ext.", {-32768, 32767, -1, 30000}, 1, -1, 1, 1, 0x61550, 1, 0, 1, 0, 0}},
    {PROTOCOL_FLYSKY, FIXED, {-1, 0, 12, 8, 0, "WLToys ext.", {0, 0, 0, 0}, 1, -1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_AFHDS2A, ZERO, {1, 0, 12, 8, 0, "Outputs|Servo Hz|RX ID|RX ID2", {0, 50, 0, 0}, 1, -1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_AFHDS2A, ONES, {1, 0, 12, 8, 0, "Outputs|Servo Hz|RX ID|RX ID2", {1, 50, 1, 1}, 1, -1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_AFHDS2A, TWOS, {1, 0, 12, 8, 0, "Outputs|Servo Hz|RX ID|RX ID2", {2, 50, 2, 2}, 1, -1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_AFHDS2A, WILD, {1, 0, 12, 8, 0, "Outputs|Servo Hz|RX ID|RX ID2", {-32768, 50, -1, 30000}, 1, -1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_AFHDS2A, FIXED, {1, 0, 12, 8, 0, "Outputs|Servo Hz|RX ID|RX ID2", {0, 50, 0, 0}, 1, -1, 1, 0, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_HUBSAN, ZERO, {1, 1, 11, 11, 1, "Format|vTX MHz|Telemetry", {0, 5885, 0, 0}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_HUBSAN, ONES, {0, 1, 11, 11, 0, "Format|vTX MHz|Telemetry", {1, 1, 1, 1}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_HUBSAN, TWOS, {0, 1, 11, 11, 0, "Format|vTX MHz|Telemetry", {2, 2, 2, 2}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_HUBSAN, WILD, {0, 1, 11, 11, 0, "Format|vTX MHz|Telemetry", {-32768, 32767, -1, 30000}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_HUBSAN, FIXED, {1, 1, 11, 11, 1, "Format|vTX MHz|Telemetry", {0, 5885, 0, 0}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_JOYSWAY, ZERO, {-1, 0, 4, 4, 1, "", {0, 0, 0, 0}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_JOYSWAY, FIXED, {-1, 0, 4, 4, 1, "", {0, 0, 0, 0}, 1, -1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_FRSKY2WAY, ZERO, {1, 0, 8, 8, 0, "Telemetry|Freq-Fine|Freq-Course|AD2GAIN", {0, 0, 0, 0}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FRSKY2WAY, ONES, {0, 0, 8, 8, 0, "Telemetry|Freq-Fine|Freq-Course|AD2GAIN", {1, 1, 1, 1}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FRSKY2WAY, TWOS, {0, 0, 8, 8, 0, "Telemetry|Freq-Fine|Freq-Course|AD2GAIN", {2, 2, 2, 2}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FRSKY2WAY, WILD, {0, 0, 8, 8, 0, "Telemetry|Freq-Fine|Freq-Course|AD2GAIN", {-32768, 32767, -1, 30000}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FRSKY2WAY, FIXED, {1, 0, 8, 8, 0, "Telemetry|Freq-Fine|Freq-Course|AD2GAIN", {0, 0, 0, 0}, 1, -1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_FRSKY1WAY, ZERO, {-1, 0, 8, 8, 0, "", {0, 0, 0, 0}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FRSKY1WAY, FIXED, {-1, 0, 8, 8, 0, "", {0, 0, 0, 0}, 1, -1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_FRSKYX, ZERO, {1, 0, 12, 8, 0, "Failsafe|AD2GAIN|Freq-Fine", {0, 100, 0, 0}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FRSKYX, FIXED, {1, 0, 12, 8, 0, "Failsafe|AD2GAIN|Freq-Fine", {0, 100, 0, 0}, 1, -1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_SKYARTEC, ZERO, {-1, 0, 7, 7, 0, "", {0, 0, 0, 0}, 1, -1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_SKYARTEC, FIXED, {-1, 0, 7, 7, 0, "", {0, 0, 0, 0}, 1, -1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_SFHSS, ZERO, {-1, 0, 8, 8, 1, "Freq-Fine|Freq-Coarse", {0, 0, 0, 0}, 1, -1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_SFHSS, FIXED, {-1, 0, 8, 8, 1, "Freq-Fine|Freq-Coarse", {0, 0, 0, 0}, 1, -1, 1, 0, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_V202, ZERO, {-1, 0, 12, 6, 0, "Format|Re-bind|250kbps", {0, 0, 0, 0}, 1, 1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_V202, TWOS, {-1, 0, 12, 6, 0, "Format|Re-bind|250kbps", {0, 0, 0, 2}, 1, 1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_V202, WILD, {-1, 0, 12, 6, 0, "Format|Re-bind|250kbps", {0, 0, 0, 30000}, 1, 1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_V202, FIXED, {-1, 0, 12, 6, 0, "Format|Re-bind|250kbps", {0, 0, 0, 0}, 1, 1, 1, 0, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_SLT, ZERO, {-1, 0, 6, 6, 1, "", {0, 0, 0, 0}, 1, 1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_SLT, FIXED, {-1, 0, 6, 6, 1, "", {0, 0, 0, 0}, 1, 1, 1, 0, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_HiSky, ZERO, {-1, 0, 7, 6, 0, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_HiSky, TWOS, {-1, 0, 7, 6, 0, "Format", {0, 2, 2, 2}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_HiSky, WILD, {-1, 0, 7, 6, 0, "Format", {0, 32767, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_HiSky, FIXED, {-1, 0, 7, 6, 0, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_YD717, ZERO, {-1, 0, 9, 5, 1, "Format|USE A.ACK", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_YD717, TWOS, {-1, 0, 9, 5, 1, "Format|USE A.ACK", {2, 0, 2, 2}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_YD717, WILD, {-1, 0, 9, 5, 1, "Format|USE A.ACK", {0, 0, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_YD717, FIXED, {-1, 0, 9, 5, 1, "Format|USE A.ACK", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_SymaX, ZERO, {-1, 0, 9, 6, 1, "SymaX5C", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_SymaX, TWOS, {-1, 0, 9, 6, 1, "SymaX5C", {0, 2, 2, 2}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_SymaX, WILD, {-1, 0, 9, 6, 1, "SymaX5C", {0, 32767, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_SymaX, FIXED, {-1, 0, 9, 6, 1, "SymaX5C", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_CFlie, ZERO, {0, 2, 5, 5, 0, "Telemetry", {0, 0, 0, 0}, 0, 0, 1, 0, 0x0, 0, 0, 1, 0, 0}},
    {PROTOCOL_CFlie, ONES, {1, 2, 5, 5, 0, "Telemetry", {1, 1, 1, 1}, 0, 0, 1, 0, 0x0, 0, 0, 1, 0, 0}},
    {PROTOCOL_CFlie, TWOS, {0, 2, 5, 5, 0, "Telemetry", {0, 2, 2, 2}, 0, 0, 1, 0, 0x0, 0, 0, 1, 0, 0}},
    {PROTOCOL_CFlie, WILD, {0, 2, 5, 5, 0, "Telemetry", {0, 32767, -1, 30000}, 0, 0, 1, 0, 0x0, 0, 0, 1, 0, 0}},
    {PROTOCOL_CFlie, FIXED, {0, 2, 5, 5, 0, "Telemetry", {0, 0, 0, 0}, 0, 0, 1, 0, 0x123456, 0, 0, 1, 0, 0}},
    {PROTOCOL_H377, ZERO, {-1, 0, 6, 6, 0, "", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_H377, FIXED, {-1, 0, 6, 6, 0, "", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_HM830, ZERO, {-1, 0, 5, 5, 1, "", {0, 0, 0, 0}, 1, 1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_HM830, FIXED, {-1, 0, 5, 5, 1, "", {0, 0, 0, 0}, 1, 1, 1, 0, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_KN, ZERO, {-1, 0, 11, 11, 0, "Re-bind|1Mbps|Format|DynTrim", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_KN, TWOS, {-1, 0, 11, 11, 0, "Re-bind|1Mbps|Format|DynTrim", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_KN, WILD, {-1, 0, 11, 11, 0, "Re-bind|1Mbps|Format|DynTrim", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_KN, FIXED, {-1, 0, 11, 11, 0, "Re-bind|1Mbps|Format|DynTrim", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_ESKY150, ZERO, {-1, 0, 7, 4, 0, "Re-bind", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_ESKY150, TWOS, {-1, 0, 7, 4, 0, "Re-bind", {0, 2, 2, 2}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_ESKY150, WILD, {-1, 0, 7, 4, 0, "Re-bind", {0, 32767, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_ESKY150, FIXED, {-1, 0, 7, 4, 0, "Re-bind", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_ESKY, ZERO, {-1, 0, 6, 6, 0, "", {0, 0, 0, 0}, 0, 0, 1, 0, 0x0, 0, 1, 1, 0, 0}},
    {PROTOCOL_ESKY, FIXED, {-1, 0, 6, 6, 0, "", {0, 0, 0, 0}, 0, 0, 1, 0, 0x123456, 0, 1, 1, 0, 0}},
    {PROTOCOL_BLUEFLY, ZERO, {-1, 0, 6, 6, 0, "", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_BLUEFLY, FIXED, {-1, 0, 6, 6, 0, "", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_CX10, ZERO, {-1, 0, 12, 5, 1, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_CX10, WILD, {-1, 0, 12, 5, 1, "Format", {0, 32767, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_CX10, FIXED, {-1, 0, 12, 5, 1, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_CG023, ZERO, {-1, 0, 9, 9, 1, "Format|Dyn Trims", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_CG023, TWOS, {-1, 0, 9, 9, 1, "Format|Dyn Trims", {0, 0, 2, 2}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_CG023, WILD, {-1, 0, 9, 9, 1, "Format|Dyn Trims", {0, 0, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_CG023, FIXED, {-1, 0, 9, 9, 1, "Format|Dyn Trims", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_HONTAI, ZERO, {-1, 0, 11, 11, 1, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_HONTAI, WILD, {-1, 0, 11, 11, 1, "Format", {0, 32767, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_HONTAI, FIXED, {-1, 0, 11, 11, 1, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_FY326, ZERO, {-1, 0, 11, 11, 1, "Format|Expert", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FY326, ONES, {-1, 0, 11, 11, 1, "Format|Expert", {1, 1, 1, 1}, 1, 1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FY326, TWOS, {-1, 0, 11, 11, 1, "Format|Expert", {0, 0, 2, 2}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FY326, WILD, {-1, 0, 11, 11, 1, "Format|Expert", {0, 0, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FY326, FIXED, {-1, 0, 11, 11, 1, "Format|Expert", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_BAYANG, ZERO, {0, 2, 11, 11, 1, "Telemetry", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_BAYANG, ONES, {1, 2, 11, 11, 1, "Telemetry", {1, 1, 1, 1}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_BAYANG, TWOS, {0, 2, 11, 11, 1, "Telemetry", {0, 2, 2, 2}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_BAYANG, WILD, {0, 2, 11, 11, 1, "Telemetry", {0, 32767, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_BAYANG, FIXED, {0, 2, 11, 11, 1, "Telemetry", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_H8_3D, ZERO, {-1, 0, 11, 11, 1, "", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_H8_3D, FIXED, {-1, 0, 11, 11, 1, "", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_MJXQ, ZERO, {-1, 0, 12, 12, 1, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_MJXQ, WILD, {-1, 0, 12, 12, 1, "Format", {0, 32767, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_MJXQ, FIXED, {-1, 0, 12, 12, 1, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_MT99XX, ZERO, {-1, 0, 9, 9, 1, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_MT99XX, WILD, {-1, 0, 9, 9, 1, "Format", {0, 32767, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_MT99XX, FIXED, {-1, 0, 9, 9, 1, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_ASSAN, ZERO, {-1, 0, 8, 8, 0, "", {0, 0, 0, 0}, 1, 1, 1, 0, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_ASSAN, FIXED, {-1, 0, 8, 8, 0, "", {0, 0, 0, 0}, 1, 1, 1, 0, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_FQ777, ZERO, {-1, 0, 10, 10, 1, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FQ777, ONES, {-1, 0, 10, 10, 1, "Format", {0, 1, 1, 1}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FQ777, TWOS, {-1, 0, 10, 10, 1, "Format", {0, 2, 2, 2}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FQ777, WILD, {-1, 0, 10, 10, 1, "Format", {0, 32767, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_FQ777, FIXED, {-1, 0, 10, 10, 1, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_INAV, ZERO, {1, 2, 16, 16, 1, "Telemetry|RxTx Addr1|RxTx Addr2", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_INAV, ONES, {0, 2, 16, 16, 1, "Telemetry|RxTx Addr1|RxTx Addr2", {1, 1, 1, 1}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_INAV, TWOS, {0, 2, 16, 16, 1, "Telemetry|RxTx Addr1|RxTx Addr2", {0, 2, 2, 2}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_INAV, WILD, {0, 2, 16, 16, 1, "Telemetry|RxTx Addr1|RxTx Addr2", {0, 32767, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_Q303, ZERO, {-1, 0, 11, 11, 1, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_Q303, WILD, {-1, 0, 11, 11, 1, "Format", {0, 32767, -1, 30000}, 1, 1, 1, 1, 0x0, 1, 0, 1, 0, 0}},
    {PROTOCOL_Q303, FIXED, {-1, 0, 11, 11, 1, "Format", {0, 0, 0, 0}, 1, 1, 1, 1, 0x123456, 1, 0, 1, 0, 0}},
    {PROTOCOL_PPM, ZERO, {-1, 0, 10, 6, 1, "Center PW|Delta PW|Notch PW|Frame Size", {1100, 400, 400, 22500}, 0, 0, 1, 0, 0x0, 0, 1, 1, 0, 0}},
    {PROTOCOL_PPM, ONES, {-1, 0, 0, 6, 1, "Center PW|Delta PW|Notch PW|Frame Size", {1, 1, 1, 1}, 0, 0, 1, 0, 0x0, 0, 1, 1, 0, 0}},
    {PROTOCOL_PPM, TWOS, {-1, 0, 0, 6, 1, "Center PW|Delta PW|Notch PW|Frame Size", {2, 2, 2, 2}, 0, 0, 1, 0, 0x0, 0, 1, 1, 0, 0}},
    {PROTOCOL_PPM, WILD, {-1, 0, 12, 6, 1, "Center PW|Delta PW|Notch PW|Frame Size", {-32768, 32767, -1, 30000}, 0, 0, 1, 0, 0x0, 0, 1, 1, 0, 0}},
    {PROTOCOL_PPM, FIXED, {-1, 0, 10, 6, 1, "Center PW|Delta PW|Notch PW|Frame Size", {1100, 400, 400, 22500}, 0, 0, 1, 0, 0x0, 0, 1, 1, 0, 0}},
    {PROTOCOL_USBHID, ZERO, {-1, 0, 12, 6, 1, "", {0, 0, 0, 0}, 0, 0, 1, 0, 0x0, 0, 1, 1, 0, 0}},
    {PROTOCOL_TESTRF, ZERO, {-1, 0, 12, 6, 1, "Radio|Tx Power|RF Channel|Rate(ms)", {0, 0, 0, 0}, 0, 0, 1, 0, 0x0, 0, 0, 1, 0, 1}},
    {PROTOCOL_TESTRF, WILD, {-1, 0, 12, 6, 1, "Radio|Tx Power|RF Channel|Rate(ms)", {-32768, 32767, -1, 30000}, 0, 0, 0, 0, 0x0, 0, 0, 0, 0, 0}},
};

// Returns the first match, or null when the pair has no row. Null is normal for any sweep but
// ZERO, where it means that the protocol answers like its base.
const Row *find_row(Protocols p, Sweep sw)
{
    for (const Row &r : rows)
        if (r.protocol == p && r.sweep == sw)
            return &r;
    return nullptr;
}

// Runs every protocol through every sweep and compares each result with its own row or with one
// built from the base. The check is not fatal, so a single run reports all the mismatches.
TEST_F(CmdsAnswersTest, EveryProtocolAnswersEveryCommandAsRecorded)
{
    for (const Entry &e : entries) {
        const Row *base = find_row(e.protocol, ZERO);
        // Without a base there is nothing to derive the other sweeps from, so this check ends the
        // test.
        ASSERT_NE(base, nullptr) << e.enumerator;
        for (int i = ZERO; i < SWEEP_COUNT; i++) {
            SCOPED_TRACE(std::string(e.enumerator) + " " + inputs[i].name);
            const Row *own = find_row(e.protocol, (Sweep)i);
            // CG023 has no ONES row, so it must answer as under ZERO but with its options still
            // {1, 1, 1, 1}. Its TWOS row is needed because GETOPTIONS changes {2, 2, 2, 2} to {0,
            // 0, 2, 2}. For WK2601, which has no FIXED row, the same rule demands that a fixed id
            // changes none of the answers.
            Answers expected = base->answers;
            if (own)
                expected = own->answers;
            else
                memcpy(expected.repaired, inputs[i].opts, sizeof(expected.repaired));
            EXPECT_EQ(ask(e, inputs[i]), expected);
        }
    }
}

// The serial port carries FrSky X's S.Port echo: only FrSky X closes it, on DEINIT and RESET.
TEST_F(CmdsAnswersTest, OnlyFrskyXClosesTheSerialPort)
{
    // Each command gets a fresh model and an open port, so the effect of DEINIT can't be mistaken
    // for that of RESET.
    for (const Entry &e : entries) {
        for (ProtoCmds cmd : {PROTOCMD_DEINIT, PROTOCMD_RESET}) {
            SCOPED_TRACE(std::string(e.enumerator) + (cmd == PROTOCMD_RESET ? " RESET" : " DEINIT"));
            fresh_model(e.protocol, inputs[ZERO]);
            // Any rate but 0 would do as the sign of an open port. It is set again for each
            // command because FrSky X's first one brings it down to 0.
            emu_uart_rate = 57600;
            e.cmds(cmd);
            EXPECT_EQ(emu_uart_rate, e.protocol == PROTOCOL_FRSKYX ? 0u : 57600u);
        }
    }
    // The rate is a global that TearDown does not restore, so the test puts it back itself.
    emu_uart_rate = 0;
}

// The table's own rows are the ones the sweep reaches: one per protocol and input.
TEST(CmdsAnswersTable, OneRowPerProtocolAndInput)
{
    // Each row meets itself once, so a count of 1 means no duplicate. A second row with the same
    // key would never be used, because find_row() stops at the first. The test needs no chips or
    // model and so runs without the fixture.
    for (const Row &r : rows) {
        int n = 0;
        for (const Row &o : rows)
            n += o.protocol == r.protocol && o.sweep == r.sweep;
        EXPECT_EQ(n, 1) << ProtocolNames[r.protocol] << " " << inputs[r.sweep].name;
    }
}

}  // namespace
