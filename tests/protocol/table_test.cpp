// The protocol table: numbers, names, chips and channel orders, and what each protocol's
// entry answers through the framework.
#include "fixture.h"

#include <string>

namespace {

// One expected table entry. A protocol without a radio chip has TX_MODULE_LAST as its module and a
// null map; the others name a chip and one of the three channel orders.
struct Row {
    Protocols protocol;
    int number;
    const char *name;
    int module;
    const u8 *map;
};

// Rows run in number order from 0 to 43 without a gap. The expected numbers are written out
// instead of being taken from the enumerators, so inserting or moving an enumerator shows up as a
// mismatch.
const Row rows[] = {
    {PROTOCOL_NONE, 0, "None", TX_MODULE_LAST, nullptr},
    {PROTOCOL_DEVO, 1, "DEVO", CYRF6936, EATRG},
    {PROTOCOL_WK2801, 2, "WK2801", CYRF6936, EATRG},
    {PROTOCOL_WK2601, 3, "WK2601", CYRF6936, EATRG},
    {PROTOCOL_WK2401, 4, "WK2401", CYRF6936, EATRG},
    {PROTOCOL_DSM2, 5, "DSM2", CYRF6936, TAERG},
    {PROTOCOL_DSMX, 6, "DSMX", CYRF6936, TAERG},
    {PROTOCOL_J6PRO, 7, "J6Pro", CYRF6936, AETRG},
    {PROTOCOL_FLYSKY, 8, "Flysky", A7105, AETRG},
    {PROTOCOL_AFHDS2A, 9, "AFHDS-2A", A7105, AETRG},
    {PROTOCOL_HUBSAN, 10, "Hubsan4", A7105, AETRG},
    {PROTOCOL_JOYSWAY, 11, "Joysway", A7105, AETRG},
    {PROTOCOL_FRSKY2WAY, 12, "Frsky", CC2500, AETRG},
    {PROTOCOL_FRSKY1WAY, 13, "Frsky-V8", CC2500, AETRG},
    {PROTOCOL_FRSKYX, 14, "FrskyX", CC2500, AETRG},
    {PROTOCOL_SKYARTEC, 15, "Skyartec", CC2500, AETRG},
    {PROTOCOL_SFHSS, 16, "S-FHSS", CC2500, AETRG},
    {PROTOCOL_V202, 17, "V202", NRF24L01, AETRG},
    {PROTOCOL_SLT, 18, "SLT", NRF24L01, AETRG},
    {PROTOCOL_HiSky, 19, "HiSky", NRF24L01, AETRG},
    {PROTOCOL_YD717, 20, "YD717", NRF24L01, AETRG},
    {PROTOCOL_SymaX, 21, "SymaX", NRF24L01, AETRG},
    {PROTOCOL_CFlie, 22, "CFlie", NRF24L01, AETRG},
    {PROTOCOL_H377, 23, "H377", NRF24L01, AETRG},
    {PROTOCOL_HM830, 24, "HM830", NRF24L01, TAERG},
    {PROTOCOL_KN, 25, "KN", NRF24L01, TAERG},
    {PROTOCOL_ESKY150, 26, "ESky150", NRF24L01, TAERG},
    {PROTOCOL_ESKY, 27, "ESky", NRF24L01, AETRG},
    {PROTOCOL_BLUEFLY, 28, "BlueFly", NRF24L01, AETRG},
    {PROTOCOL_CX10, 29, "CX10", NRF24L01, AETRG},
    {PROTOCOL_CG023, 30, "CG023", NRF24L01, AETRG},
    {PROTOCOL_HONTAI, 31, "HonTai", NRF24L01, AETRG},
    {PROTOCOL_FY326, 32, "FY326", NRF24L01, AETRG},
    {PROTOCOL_BAYANG, 33, "Bayang", NRF24L01, AETRG},
    {PROTOCOL_H8_3D, 34, "H8-3D", NRF24L01, AETRG},
    {PROTOCOL_MJXQ, 35, "MJXq", NRF24L01, AETRG},
    {PROTOCOL_MT99XX, 36, "MT99XX", NRF24L01, AETRG},
    {PROTOCOL_ASSAN, 37, "ASSAN", NRF24L01, AETRG},
    {PROTOCOL_FQ777, 38, "FQ777", NRF24L01, AETRG},
    {PROTOCOL_INAV, 39, "iNAV", NRF24L01, AETRG},
    {PROTOCOL_Q303, 40, "Q303", NRF24L01, AETRG},
    {PROTOCOL_PPM, 41, "PPM", TX_MODULE_LAST, nullptr},
    {PROTOCOL_USBHID, 42, "USBHID", TX_MODULE_LAST, nullptr},
    {PROTOCOL_TESTRF, 43, "TESTRF", TX_MODULE_LAST, nullptr},
};
// Works with the PROTOCOL_COUNT assertion below: a new protocol stops the build until both counts
// are raised, which forces a row to be added here too.
static_assert(sizeof(rows) / sizeof(rows[0]) == 44);

// Each row is looked up by its enumerator, not by its position in rows, so this test doesn't
// depend on row order. The numbers themselves are checked in EnumeratorsCarryTheirNumbers.
TEST(ProtocolTable, NamesChipsAndOrders)
{
    static_assert(PROTOCOL_COUNT == 44);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(ProtocolNames[r.protocol], r.name);
        EXPECT_EQ(get_module(r.protocol), r.module);
        // Compares addresses, not contents: a protocol must point at the shared EATRG, TAERG or
        // AETRG array, and a private copy with equal values would fail. The contents are checked
        // in OrderMapsModulesAndPowerNames.
        EXPECT_EQ(ProtocolChannelMap[r.protocol], r.map);
    }
    // One below and one above the valid numbers. Both must give the same answer as a protocol
    // without a chip, so a caller needs only one test for "no module".
    EXPECT_EQ(get_module(-1), TX_MODULE_LAST);
    EXPECT_EQ(get_module(PROTOCOL_COUNT), TX_MODULE_LAST);
}

// Model files store names, but the numbers order the model screen's list and the start-up probe.
TEST(ProtocolTable, EnumeratorsCarryTheirNumbers)
{
    // A failure here means an enumerator has moved. The model list and the start-up probe would
    // then change order even though every name still matched.
    for (const Row &r : rows)
        EXPECT_EQ((int)r.protocol, r.number) << r.name;
}

TEST(ProtocolTable, OrderMapsModulesAndPowerNames)
{
    // Each letter of a map's name stands for the same number in all three: E is 2, A is 1, T is 3,
    // R is 4 and G is 16. TAERG therefore reads 3, 1, 2, 4, 16.
    const u8 eatrg[5] = {2, 1, 3, 4, 16}, taerg[5] = {3, 1, 2, 4, 16}, aetrg[5] = {1, 2, 3, 4, 16};
    // Five bytes are compared because each map is an array of u8 with one entry per letter.
    EXPECT_EQ(0, memcmp(EATRG, eatrg, 5));
    EXPECT_EQ(0, memcmp(TAERG, taerg, 5));
    EXPECT_EQ(0, memcmp(AETRG, aetrg, 5));
    const char *modules[] = {"CYRF6936", "A7105", "CC2500", "NRF24l01", "MultiMod"};
    // The loop bound comes from the enum, so the list above needs one name, in enum order, for
    // each value below TX_MODULE_LAST. The power names below follow the same rule with
    // TXPOWER_LAST.
    for (int m = 0; m < TX_MODULE_LAST; m++)
        EXPECT_STREQ(MODULE_NAME[m], modules[m]);
    const char *powers[] = {"100uW", "300uW", "1mW", "3mW", "10mW", "30mW", "100mW", "150mW"};
    for (int p = 0; p < (int)TXPOWER_LAST; p++)
        EXPECT_STREQ(RADIO_TX_POWER_VAL[p], powers[p]);
}

// What one protocol reports for a neutral model. numchan is the most channels it offers and
// default_numchan the number a new model starts with, which is never the larger of the two in this
// table. PROTOCOL_NONE has no row.
struct Answer {
    Protocols protocol;
    int numchan, default_numchan;
    u8 autobind;
    int telemetry_state, telemetry_type;
};

// Answers with the model's options, fixed id and channel count all 0; the telemetry type
// is checked where the protocol has telemetry.
const Answer answers[] = {
    {PROTOCOL_DEVO, 12, 8, 1, PROTO_TELEM_ON, TELEM_DEVO},
    {PROTOCOL_WK2801, 8, 8, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_WK2601, 7, 6, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_WK2401, 4, 4, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_DSM2, 12, 7, 0, PROTO_TELEM_OFF, TELEM_DSM},
    {PROTOCOL_DSMX, 12, 7, 0, PROTO_TELEM_OFF, TELEM_DSM},
    {PROTOCOL_J6PRO, 12, 6, 0, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_FLYSKY, 12, 8, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_AFHDS2A, 12, 8, 0, PROTO_TELEM_ON, TELEM_FRSKY},
    {PROTOCOL_HUBSAN, 11, 11, 1, PROTO_TELEM_ON, TELEM_DEVO},
    {PROTOCOL_JOYSWAY, 4, 4, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_FRSKY2WAY, 8, 8, 0, PROTO_TELEM_ON, TELEM_FRSKY},
    {PROTOCOL_FRSKY1WAY, 8, 8, 0, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_FRSKYX, 12, 8, 0, PROTO_TELEM_ON, TELEM_FRSKY},
    {PROTOCOL_SKYARTEC, 7, 7, 0, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_SFHSS, 8, 8, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_V202, 12, 6, 0, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_SLT, 6, 6, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_HiSky, 7, 6, 0, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_YD717, 9, 5, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_SymaX, 9, 6, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_CFlie, 5, 5, 0, PROTO_TELEM_OFF, TELEM_DSM},
    {PROTOCOL_H377, 6, 6, 0, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_HM830, 5, 5, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_KN, 11, 11, 0, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_ESKY150, 7, 4, 0, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_ESKY, 6, 6, 0, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_BLUEFLY, 6, 6, 0, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_CX10, 12, 5, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_CG023, 9, 9, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_HONTAI, 11, 11, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_FY326, 11, 11, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_BAYANG, 11, 11, 1, PROTO_TELEM_OFF, TELEM_DSM},
    {PROTOCOL_H8_3D, 11, 11, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_MJXQ, 12, 12, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_MT99XX, 9, 9, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_ASSAN, 8, 8, 0, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_FQ777, 10, 10, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_INAV, 12, 12, 1, PROTO_TELEM_ON, TELEM_DSM},  // 16 reported as 12
    {PROTOCOL_Q303, 11, 11, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_PPM, 10, 6, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_USBHID, 12, 6, 1, PROTO_TELEM_UNSUPPORTED, 0},
    {PROTOCOL_TESTRF, 12, 6, 1, PROTO_TELEM_UNSUPPORTED, 0},
};

// Asks through the PROTOCOL_ functions and not through each protocol's own command function, so
// the framework's dispatch is tested along with the answers.
TEST_F(ProtocolTest, EveryEntryAnswersThroughTheFramework)
{
    // Comes before the loop because DEVO is the first row, and its answers are to come from the
    // protocol's own entry.
    PROTOCOL_OverrideEntry(PROTOCOL_DEVO, nullptr);
    for (const Answer &a : answers) {
        SCOPED_TRACE(ProtocolNames[a.protocol]);
        Model.protocol = a.protocol;
        // The load follows the change of Model.protocol on every pass, so that the questions below
        // go to this row's protocol. Nothing is started, as PROTOCOL_Init is not called.
        PROTOCOL_Load(1);
        EXPECT_EQ(PROTOCOL_NumChannels(), a.numchan);
        EXPECT_EQ(PROTOCOL_DefaultNumChannels(), a.default_numchan);
        EXPECT_EQ(PROTOCOL_AutoBindEnabled(), a.autobind);
        EXPECT_EQ(PROTOCOL_GetTelemetryState(), a.telemetry_state);
        // Telemetry that is off still has a type: DSM2 reports PROTO_TELEM_OFF together with
        // TELEM_DSM. Only for unsupported telemetry is the 0 in the table a filler that must not
        // be compared.
        if (a.telemetry_state != PROTO_TELEM_UNSUPPORTED) {
            EXPECT_EQ(PROTOCOL_GetTelemetryType(), a.telemetry_type);
        }
        EXPECT_EQ(PROTOCOL_CurrentID(), 0u);
    }
}

// Answers that follow the model: the fixed id, the options.
TEST_F(ProtocolTest, AnswersFollowFixedIdAndOptions)
{
    PROTOCOL_OverrideEntry(PROTOCOL_DEVO, nullptr);
    struct Case {
        Protocols protocol;
        u32 fixed_id;
        // Entries left out are 0. The same value can have opposite effects: a first option of 1
        // turns telemetry off for DEVO and iNAV but on for DSM2 and Bayang.
        s16 opts[4];
        u8 autobind;
        int telemetry_state;
        // PPM's quotient is also capped at 12: with 1000, 100, 100 and 30000 it is (30000 - 100) /
        // 1200 = 24, so 12 is reported. With 100, -100 and 0 the divisor is 0 and the answer is
        // again 12.
        int numchan;
    } cases[] = {
        {PROTOCOL_DEVO, 123456, {0}, 0, PROTO_TELEM_ON, 12},
        {PROTOCOL_DEVO, 0, {1}, 1, PROTO_TELEM_OFF, 12},
        {PROTOCOL_WK2801, 5, {0}, 0, PROTO_TELEM_UNSUPPORTED, 8},
        {PROTOCOL_FLYSKY, 5, {0}, 0, PROTO_TELEM_UNSUPPORTED, 12},
        {PROTOCOL_DSM2, 0, {1}, 0, PROTO_TELEM_ON, 12},
        {PROTOCOL_HUBSAN, 0, {1, 0, 1}, 0, PROTO_TELEM_OFF, 11},
        {PROTOCOL_BAYANG, 0, {1}, 1, PROTO_TELEM_ON, 11},
        {PROTOCOL_INAV, 0, {1}, 1, PROTO_TELEM_OFF, 12},
        // Pulse widths bound the channel count: (22500 - 400) / (1100 + 400 + 400) = 11.
        {PROTOCOL_PPM, 0, {1100, 400, 400, 22500}, 1, PROTO_TELEM_UNSUPPORTED, 11},
        {PROTOCOL_PPM, 0, {1000, 100, 100, 30000}, 1, PROTO_TELEM_UNSUPPORTED, 12},
        {PROTOCOL_PPM, 0, {100, -100, 0, 30000}, 1, PROTO_TELEM_UNSUPPORTED, 12},  // no division by zero
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(ProtocolNames[c.protocol]) + " id " + std::to_string(c.fixed_id));
        Model.protocol = c.protocol;
        Model.fixed_id = c.fixed_id;
        // All four options are copied for every case, zeros included, so nothing set by the
        // previous case is left in them.
        memcpy(Model.proto_opts, c.opts, sizeof(c.opts));
        PROTOCOL_Load(1);
        EXPECT_EQ(PROTOCOL_AutoBindEnabled(), c.autobind);
        EXPECT_EQ(PROTOCOL_GetTelemetryState(), c.telemetry_state);
        EXPECT_EQ(PROTOCOL_NumChannels(), c.numchan);
    }
}

}  // namespace
