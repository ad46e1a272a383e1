// AFHDS-2A over the A7105 simulator: ids and hopping table from the serial number, the bind
// packets and the handshake driven by queued receiver answers, the receiver id kept in the
// model (also through its file), the sticks, failsafe and settings packets and when they go
// out, telemetry including hostile frames, and the framework answers.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "a7105_fixture.h"
#include "config/model.h"
#include "config/tx.h"

namespace {

// The radio address expected on bind frames. id_of splits it high byte first, into 54 75 C5 2A.
constexpr u32 BIND_ID = 0x5475C52A;

// Values derived from one serial number: a four-byte transmitter id, 16 different hopping
// channels, and the 12 serial bytes as 24 uppercase hex digits for the console line.
struct Ids {
    std::vector<u8> txid;
    std::vector<u8> hop;
    std::string serial_text;
};

// The id and hopping-table derivation, written out independently of the firmware.
Ids reference_ids(u32 fixed_id)
{
    // A single generator state, s, runs through the whole derivation, so the order and number of
    // the rand32_r calls are part of the result. One call more or less changes everything drawn
    // after it.
    Ids ids;
    u8 serial[12];
    MCU_SerialNumber(serial, 12);
    char buf[4];
    u32 s = ID_SEED_B;
    for (u8 b : serial) {
        snprintf(buf, sizeof(buf), "%02X", b);
        ids.serial_text += buf;
        rand32_r(&s, b);
    }
    // A fixed id of 0 means none and mixes in nothing, which is different from mixing in four zero
    // bytes. Other ids go in low byte first: 7 is mixed as 7, 0, 0, 0.
    if (fixed_id)
        for (int i = 0; i < 4; i++)
            rand32_r(&s, (u8)(fixed_id >> (8 * i)));
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    // Each id byte is the low byte of s, taken before the state moves on. The step after the
    // fourth byte still counts, because the hopping table starts from the state it leaves.
    for (u8 i = 0; i < 4; i++) {
        ids.txid.push_back((u8)s);
        rand32_r(&s, i);
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    // From here only r advances. s stays fixed, as its low bit decides the parity of every channel
    // in the table.
    u32 r = s;
    int band[4] = {};
    while (ids.hop.size() < 16) {
        r = r * 0x0019660D + 0x3C6EF35F;
        // Gives 1 to 168. The shift is the number of channels found so far, so a rejected draw
        // moves r on but leaves the shift as it was.
        const u8 c = (u8)(((r >> (ids.hop.size() % 32)) % 168) + 1);
        // Drops a channel with the same parity as s, or one already in the table. With an even s,
        // only odd channels remain.
        if (((c ^ s) & 1) == 0 || std::find(ids.hop.begin(), ids.hop.end(), c) != ids.hop.end())
            continue;
        const int b = c <= 42 ? 0 : c <= 85 ? 1 : c <= 128 ? 2 : 3;
        // At most five channels may come from one band: 1 to 42, 43 to 85, 86 to 128 and 129 to
        // 168. Three full bands hold only 15, so a table of 16 always reaches into all four.
        if (band[b] > 4)
            continue;
        band[b]++;
        ids.hop.push_back(c);
    }
    return ids;
}

// Appends byte by byte (vector::insert of short ranges trips a false array-bounds warning).
void append(std::vector<u8> &v, const std::vector<u8> &more)
{
    for (u8 b : more)
        v.push_back(b);
}

// Reads a little-endian word, so both p[i] and p[i + 1] must exist. The bytes E8 01 give 0x01E8,
// which is 488.
u16 word(const std::vector<u8> &p, int i) { return (u16)(p[i] | (p[i + 1] << 8)); }

// A receiver frame of 37 bytes: type, the transmitter's and receiver's ids, then `body` from byte 9.
std::vector<u8> rx_frame(u8 type, const std::vector<u8> &txid, const std::vector<u8> &rxid, std::vector<u8> body)
{
    // Both ids must be four bytes long for the body to start at byte 9. That leaves 28 bytes for
    // it; a shorter body is padded with 0xFF and a longer one would be cut off.
    std::vector<u8> f = {type};
    append(f, txid);
    append(f, rxid);
    append(f, body);
    f.resize(37, 0xFF);
    return f;
}

// Selects AFHDS-2A with a servo rate of 50, a value the protocol accepts unchanged, and keeps the
// expected ids for a model without a fixed id. These settings follow the base SetUp, which starts
// from a cleared model. Tests that change the fixed id or the transmitter's id work out their own
// references.
class Afhds2a : public A7105ProtocolTest {
protected:
    void SetUp() override
    {
        A7105ProtocolTest::SetUp();
        Model.protocol = PROTOCOL_AFHDS2A;
        Model.proto_opts[1] = 50;
        ids = reference_ids(0);
    }
    // An empty payload counts as type 0, which matches none of the packet types the tests look
    // for.
    static u8 type_of(const sim::Frame &f) { return f.payload.empty() ? 0 : f.payload[0]; }
    Ids ids;
};

// Compares the whole first bind packet with one built from the reference derivation, for several
// pairs of fixed id and transmitter id.
TEST_F(Afhds2a, IdsAndHoppingTableFromTheSerialNumber)
{
    const struct {
        u32 fixed_id;
        u32 txid;  // the transmitter's serial number follows it
    } cases[] = {{0, 0}, {0x00C0FFEE, 0}, {7, 0}, {0, 0x1234}, {7, 0x1234}};
    std::vector<std::vector<u8>> tables;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fixed_id << " " << c.txid);
        Model.fixed_id = c.fixed_id;
        Transmitter.txid = c.txid;
        // Worked out after Transmitter.txid is set, because the serial number read inside depends
        // on it.
        const Ids want = reference_ids(c.fixed_id);
        tp::clear_console();
        sim::clear_frames(A7105);
        AFHDS2A_Cmds(PROTOCMD_BIND);
        EXPECT_EQ(tp::console(), "Manufacturer id: " + want.serial_text + "\r\n");
        ASSERT_TRUE(run_frames(1));
        const sim::Frame &f = frames()[0];
        std::vector<u8> expect = {0xBB};
        append(expect, want.txid);
        // The four 0xFF bytes fill the place of the receiver id, which is not known yet. With the
        // type, both ids, these two bytes and the table, 27 bytes are set; padding brings the
        // packet to 37 and a closing 0 makes 38.
        append(expect, {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00});
        append(expect, want.hop);
        expect.resize(37, 0xFF);
        expect.push_back(0x00);
        EXPECT_EQ(f.payload, expect);
        EXPECT_EQ(f.address, id_of(BIND_ID));
        EXPECT_EQ(f.channel, 140);
        tables.push_back(want.hop);
    }
    // Each table is compared only with the first, which has neither a fixed id nor a transmitter
    // id: setting either one must change the hopping.
    for (size_t i = 1; i < tables.size(); i++)
        EXPECT_NE(tables[i], tables[0]) << i;
}

TEST_F(Afhds2a, BindHandshakeLearnsTheReceiverIdAndKeepsItInTheModel)
{
    AFHDS2A_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
    // Packet types repeat every three packets and channels every two, so six packets show the full
    // pattern once.
    ASSERT_TRUE(run_frames(6));
    // Without answers the three bind packets cycle, alternating between channels 140 and 13.
    for (size_t i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        const auto &p = frames()[i].payload;
        EXPECT_EQ(p[0], i % 3 == 0 ? 0xBB : 0xBC);
        if (i % 3) {
            EXPECT_EQ(p[9], i % 3 - 1);
        }
        EXPECT_EQ(frames()[i].channel, i % 2 ? 13 : 140);
    }
    const std::vector<u8> rxid = {0x12, 0x34, 0xAB, 0xCD};
    // Ignored: a bad status, another type; taken: an id without the end mark, then the end.
    sim::queue_rx(A7105, rx_frame(0xBC, ids.txid, {9, 9, 9, 9}, {0x01}), -1, 0x1A);
    sim::queue_rx(A7105, rx_frame(0xBB, ids.txid, {8, 8, 8, 8}, {0x01}), -1, 0x1B);
    // Byte 9 is the end mark. With 0 there the id is stored, 12 34 going into option 2 as 0x1234,
    // but binding goes on; a later answer with 1 there finishes it.
    sim::queue_rx(A7105, rx_frame(0xBC, ids.txid, {0x12, 0x34, 0x00, 0x00}, {0x00}), -1, 0x1B);
    ASSERT_TRUE(run_frames(frames().size() + 4));
    EXPECT_EQ(Model.proto_opts[2], 0x1234);
    EXPECT_EQ(Model.proto_opts[3], 0);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    sim::queue_rx(A7105, rx_frame(0xBC, ids.txid, rxid, {0x01}), -1, 0x1B);
    ASSERT_TRUE(run_until([] { return PROTOCOL_Binding() == 0; }, 1000000));
    EXPECT_EQ(Model.proto_opts[2], 0x1234);
    // The options are signed 16-bit values, so the id's second half, 0xABCD, is held as -21555.
    // The cast makes the expected value wrap in the same way.
    EXPECT_EQ(Model.proto_opts[3], (s16)0xABCD);
    // Four bind packets that carry the receiver id and no table, then data on channel 1.
    std::vector<sim::Frame> last4(frames().end() - 4, frames().end());
    for (const auto &f : last4) {
        EXPECT_EQ(f.payload[0], 0xBC);
        EXPECT_EQ(std::vector<u8>(f.payload.begin() + 5, f.payload.begin() + 9), rxid);
        EXPECT_EQ(f.payload[9], 2);
        EXPECT_EQ(std::vector<u8>(f.payload.begin() + 11, f.payload.begin() + 27), std::vector<u8>(16, 0xFF));
        EXPECT_EQ(f.payload[27], 0x01);
        EXPECT_EQ(f.payload[28], 0x80);
    }
    // Searches the whole log, so it also shows that no closing packet went out before the end mark
    // arrived.
    EXPECT_EQ(std::count_if(frames().begin(), frames().end(),
                            [](const sim::Frame &f) { return f.payload[0] == 0xBC && f.payload[9] == 2; }),
              4);
    const size_t n = frames().size();
    ASSERT_TRUE(run_frames(n + 3));
    for (size_t i = 0; i < 3; i++) {
        const sim::Frame &f = frames()[n + i];
        EXPECT_EQ(f.payload[0], i == 1 ? 0xAA : 0x58);  // settings right after binding
        EXPECT_EQ(std::vector<u8>(f.payload.begin() + 5, f.payload.begin() + 9), rxid);
        // After a finished handshake the data starts on the second entry of the table. A start
        // without binding, or a bind ended by the pilot, begins with the first.
        EXPECT_EQ(f.channel, ids.hop[1 + i]);
    }
}

// Takes the receiver id both ways: from the file into the packets, and from a new bind back into
// the file. In the text, 4660 and -21555 are the signed forms of 0x1234 and 0xABCD.
TEST_F(Afhds2a, ReceiverIdSurvivesTheModelFile)
{
    const std::string root = tp::fresh_data_dir();
    tp::enter_data_dir();
    CONFIG_LoadTx();
    sim::fit(A7105);
    {
        std::ofstream("models/model3.ini") << "name=Rx\n[radio]\nprotocol=AFHDS-2A\nnum_channels=8\n"
                                              "tx_power=10mW\n\n[protocol_opts]\nOutputs=PPM/SBUS\n"
                                              "Servo Hz=100\nRX ID=4660\nRX ID2=-21555\n";
    }
    CONFIG_ReadModel(3);
    ASSERT_EQ(Model.protocol, PROTOCOL_AFHDS2A);
    // A choice is stored as its position in the list, so PPM/SBUS becomes 3, while the numeric
    // Servo Hz is stored as the number itself.
    EXPECT_EQ(Model.proto_opts[0], 3);
    EXPECT_EQ(Model.proto_opts[1], 100);
    PROTOCOL_Init(1);
    ASSERT_TRUE(run_frames(3));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);  // a known receiver needs no bind
    const auto &p = frames()[1].payload;  // the settings packet
    EXPECT_EQ(p[0], 0xAA);
    EXPECT_EQ(std::vector<u8>(p.begin() + 5, p.begin() + 9), (std::vector<u8>{0x12, 0x34, 0xAB, 0xCD}));
    EXPECT_EQ(word(p, 11), 100);
    // This byte and byte 21 follow the Outputs choice. With choice 0 they are 0 and 0xDE, as the
    // settings test below expects.
    EXPECT_EQ(p[13], 1);
    EXPECT_EQ(p[21], 0xDD);

    // A bind teaches a new receiver; the save keeps it.
    PROTOCOL_Bind();
    const std::vector<u8> rxid = {0x0F, 0xED, 0x00, 0x42};
    ASSERT_TRUE(run_frames(frames().size() + 1));
    sim::queue_rx(A7105, rx_frame(0xBC, ids.txid, rxid, {0x01}), -1, 0x1B);
    ASSERT_TRUE(run_until([] { return PROTOCOL_Binding() == 0; }, 1000000));
    PROTOCOL_DeInit();
    CONFIG_WriteModel(3);
    std::stringstream text;
    text << std::ifstream("models/model3.ini").rdbuf();
    // The new id 0F ED 00 42 is saved as two decimal numbers: 0x0FED is 4077 and 0x0042 is 66.
    EXPECT_NE(text.str().find("RX ID=4077\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("RX ID2=66\n"), std::string::npos) << text.str();
    // Wipes the model in memory, so the ids checked next can only have come from the file.
    CONFIG_ResetModel();
    CONFIG_ReadModel(3);
    EXPECT_EQ(Model.proto_opts[2], 0x0FED);
    EXPECT_EQ(Model.proto_opts[3], 0x0042);
    // The working directory lies inside the tree to be deleted, so the test leaves it first and
    // deletes nothing if that fails.
    if (chdir("/") == 0)
        std::filesystem::remove_all(root);
}

TEST_F(Afhds2a, SticksAreScaledAndHeldInRange)
{
    Model.num_channels = 20;  // more than the protocol carries: clamped
    AFHDS2A_Cmds(PROTOCMD_INIT);
    const s32 values[12] = {10000, -10000, 0, 30000, -30000, 5000, -5000, 1, 15000, -15000, 9999, -1};
    // The values fit 1497 + value * 497 / 10000 with the fraction cut towards zero: 9999 gives
    // 1497 + 496 = 1993 and -5000 gives 1497 - 248 = 1249. Results are held between 875 and 2125.
    // The last two channels have no input and get 1500, which is not the 1497 of a centred stick.
    const u16 expect[14] = {1994, 1000, 1497, 2125, 875, 1745, 1249, 1497, 2125, 875, 1993, 1497, 1500, 1500};
    // Written after INIT but before virtual time moves, so the first packet already carries these
    // values.
    for (int i = 0; i < 12; i++)
        Channels[i] = values[i];
    ASSERT_TRUE(run_frames(1));
    const auto &p = frames()[0].payload;
    ASSERT_EQ(p.size(), 38u);
    EXPECT_EQ(p[0], 0x58);
    EXPECT_EQ(std::vector<u8>(p.begin() + 1, p.begin() + 5), ids.txid);
    for (int i = 0; i < 14; i++)
        EXPECT_EQ(word(p, 9 + 2 * i), expect[i]) << "channel " << i + 1;
    EXPECT_EQ(p[37], 0);
    EXPECT_EQ(frames()[0].channel, ids.hop[0]);

    // Channels at or beyond the model's count are centred.
    sim::clear_frames(A7105);
    Model.num_channels = 4;
    AFHDS2A_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(1));
    // Channel 4 is the last one in the model and still carries its held 30000. Channel 5 has
    // -30000 waiting in Channels, yet 1500 is sent.
    EXPECT_EQ(word(frames()[0].payload, 9 + 2 * 3), 2125);
    EXPECT_EQ(word(frames()[0].payload, 9 + 2 * 4), 1500);
}

// Runs long enough to see both settings packets and the first failsafe packet, and checks that
// these take the place of stick packets without disturbing the hopping.
TEST_F(Afhds2a, SettingsAndFailsafePacketsGoOutOnTheirCounts)
{
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -100;
    Model.limits[2].flags = CH_FAILSAFE_EN;
    Model.limits[2].failsafe = 40;
    Model.limits[9].flags = CH_FAILSAFE_EN;  // beyond the model's eight channels
    Model.proto_opts[1] = 20;  // out of range: the receiver gets 50
    AFHDS2A_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(1600));
    // The packet after count k is chosen by k: settings after 0 and 1313, failsafe after 1569.
    std::vector<size_t> settings, failsafe;
    for (size_t i = 0; i < 1600; i++) {
        if (type_of(frames()[i]) == 0xAA)
            settings.push_back(i);
        if (type_of(frames()[i]) == 0x56)
            failsafe.push_back(i);
        // The channel advances with every packet, whatever its type, and wraps after 16.
        EXPECT_EQ(frames()[i].channel, ids.hop[i % 16]);
    }
    EXPECT_EQ(settings, (std::vector<size_t>{1, 1314}));
    EXPECT_EQ(failsafe, (std::vector<size_t>{1570}));
    const auto &s = frames()[1].payload;
    std::vector<u8> want(28, 0xFF);
    const u8 head[] = {0xFD, 0xFF, 50, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x05, 0xDC, 0x05, 0xDE};
    for (size_t i = 0; i < sizeof(head); i++)
        want[i] = head[i];
    EXPECT_EQ(std::vector<u8>(s.begin() + 9, s.begin() + 37), want);
    const auto &f = frames()[1570].payload;
    // Failsafe percentages become pulse widths of 1500 + 5 * percent: -100 gives 1000 and 40 gives
    // 1700. A channel without a failsafe, or beyond the model's count, is sent as 0xFFFF.
    EXPECT_EQ(word(f, 9), 1000);
    EXPECT_EQ(word(f, 11), 0xFFFF);
    EXPECT_EQ(word(f, 13), 1700);
    for (int i = 3; i < 14; i++)
        EXPECT_EQ(word(f, 9 + 2 * i), 0xFFFF) << i;
}

// Telemetry comes as records of four bytes from byte 9 on: a type, a second byte, and a value with
// its low byte first. Seven records fill the frame, and a type of 0xFF ends the list early.
TEST_F(Afhds2a, TelemetryAndSettingsRequests)
{
    const std::vector<u8> rxid = {1, 2, 3, 4};
    struct Case {
        const char *name;
        std::vector<u8> frame;
        int status;
        s32 volt, rssi;  // -1: not updated
        // Type 0xFC as the first record asks for settings and leaves the signal value alone. In a
        // later record it is the signal strength, stored negated: 0x4B gives -75.
        bool settings_next;
    } cases[] = {
        {"voltage and rssi", rx_frame(0xAA, ids.txid, rxid, {0x00, 0x00, 0xE8, 0x01, 0xFC, 0x00, 0x4B, 0x00}), -1, 488, -75, false},
        {"end mark stops", rx_frame(0xAA, ids.txid, rxid, {0xFE, 0, 5, 0, 0xFF, 0, 0, 0, 0x00, 0, 0x10, 0}), -1, -1, -1, false},
        {"unknown types skipped", rx_frame(0xAA, ids.txid, rxid, {0xFA, 0, 1, 0, 0x77, 9, 9, 9, 0xFC, 0, 0x10, 0}), -1, -1, -16, false},
        {"last record", rx_frame(0xAA, ids.txid, rxid, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x34, 0x12}), -1, 0x1234, -1, false},
        {"settings request", rx_frame(0xAA, ids.txid, rxid, {0xFC, 0x00, 0x4B, 0x00}), -1, -1, -1, true},
        {"not telemetry", rx_frame(0x58, ids.txid, rxid, {0x00, 0x00, 0xE8, 0x01}), -1, -1, -1, false},
        {"crc error", rx_frame(0xAA, ids.txid, rxid, {0x00, 0x00, 0xE8, 0x01}), 0x20, -1, -1, false},
        {"short frame", {0xAA, 1, 2}, -1, -1, -1, false},  // reads on as zeros: a 0 V record
        {"empty", {}, -1, -1, -1, false},
    };
    // Picks the short frame by its position, so this index must change if cases are added or moved
    // before it.
    cases[7].volt = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the update bits as well as the values; otherwise a reading from the previous case
        // would look like a new one.
        memset((void *)&Telemetry, 0, sizeof(Telemetry));
        sim::clear_frames(A7105);
        AFHDS2A_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(run_frames(3));  // past the first settings packet
        sim::queue_rx(A7105, c.frame, -1, c.status);
        ASSERT_TRUE(run_frames(5));
        const bool volt = Telemetry.updated[0] & (1u << TELEM_FRSKY_VOLT1);
        const bool rssi = Telemetry.updated[0] & (1u << TELEM_FRSKY_RSSI);
        // Voltage is never negative here, so any value from 0 up means an update is expected.
        // Signal strength is negative, which is why only the exact -1 marks it as not updated.
        EXPECT_EQ(volt, c.volt >= 0);
        EXPECT_EQ(rssi, c.rssi != -1);
        if (c.volt >= 0) {
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], c.volt);
        }
        if (c.rssi != -1) {
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], c.rssi);
        }
        // The packet at index 4 would normally carry sticks, so a settings packet here can only be
        // the reply to the request.
        EXPECT_EQ(type_of(frames()[4]), c.settings_next ? 0xAA : 0x58);
    }
}

TEST_F(Afhds2a, AnswersTheFramework)
{
    Model.fixed_id = 777;
    const struct {
        ProtoCmds cmd;
        intptr_t expect;
    } cases[] = {
        {PROTOCMD_NUMCHAN, 12},          {PROTOCMD_DEFAULT_NUMCHAN, 8},
        {PROTOCMD_CHECK_AUTOBIND, 0},    {PROTOCMD_CURRENT_ID, 777},
        {PROTOCMD_TELEMETRYSTATE, PROTO_TELEM_ON}, {PROTOCMD_TELEMETRYTYPE, TELEM_FRSKY},
        {PROTOCMD_RESET, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ((intptr_t)AFHDS2A_Cmds(c.cmd), c.expect) << "command " << (int)c.cmd;
    const struct {
        s16 stored, repaired;
    } hz[] = {{20, 50}, {49, 50}, {50, 50}, {400, 400}, {401, 50}, {-5, 50}, {205, 205}};
    for (const auto &h : hz) {
        Model.proto_opts[1] = h.stored;
        // Asking for the options also repairs the model: a servo rate outside 50 to 400 is
        // replaced by 50, and both limits are accepted. The stored value is therefore checked
        // after the call.
        const char **opts = (const char **)AFHDS2A_Cmds(PROTOCMD_GETOPTIONS);
        ASSERT_NE(opts, nullptr);
        EXPECT_EQ(Model.proto_opts[1], h.repaired) << h.stored;
    }
    ProtoOption parsed[4];
    ASSERT_EQ(PROTOCOL_ParseOptions((const char **)AFHDS2A_Cmds(PROTOCMD_GETOPTIONS), parsed, 4), 4);
    EXPECT_STREQ(parsed[0].name, "Outputs");
    EXPECT_EQ(parsed[0].count, 4);
    EXPECT_EQ(parsed[1].small_step, 5);
    EXPECT_STREQ(parsed[2].name, "RX ID");
    // Each RX ID option holds 16 bits of the receiver id, so it needs the whole signed range; a
    // narrower one could not show every id.
    EXPECT_EQ(parsed[2].min, -32768);
    EXPECT_EQ(parsed[3].max, 32767);

    AFHDS2A_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(run_frames(2));
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_DEINIT), 1u);
    const size_t sent = frames().size();
    // No packet may follow in this long stretch of virtual time, which shows that DEINIT left no
    // callback running.
    tp::advance_ms(100000);
    EXPECT_EQ(frames().size(), sent);
}

}  // namespace

namespace {

// Ends binding from outside while no receiver has answered. The protocol must then use the id
// already in the model, 0x0102 and 0x0304, sent as the bytes 1, 2, 3, 4.
TEST_F(Afhds2a, PilotEndingBindingFliesWithTheKnownReceiver)
{
    Model.proto_opts[2] = 0x0102;
    Model.proto_opts[3] = 0x0304;
    AFHDS2A_Cmds(PROTOCMD_BIND);
    ASSERT_TRUE(run_frames(3));
    PROTOCOL_SetBindState(0);
    ASSERT_TRUE(run_frames(5));
    for (size_t i = 3; i < 5; i++) {
        const auto &p = frames()[i].payload;
        // Packet counting starts afresh after the bind, so sticks go out first and settings
        // second, on the first two entries of the hopping table.
        EXPECT_EQ(p[0], i == 3 ? 0x58 : 0xAA) << i;
        EXPECT_EQ(std::vector<u8>(p.begin() + 5, p.begin() + 9), (std::vector<u8>{1, 2, 3, 4}));
        EXPECT_EQ(frames()[i].channel, ids.hop[i - 3]);
    }
}

}  // namespace
