// Machinery the protocols share: checksums and CRCs, identifiers, hop channels, scaling.
#include "config/records.h"
#include "mixer.h"
#include "protocol/common/checksum.h"
#include "protocol/common/hop.h"
#include "protocol/common/id.h"
#include "protocol/common/scale.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Pins the helpers shared by the protocols to known answers, and the hop generators also to rules
// that must hold for many seeds. Checksums get a fixed text and a short frame, identifiers are
// rebuilt step by step with the generator functions and compared, and scaling is checked from
// tables of edge values. There is no fixture here, so tests that change Model, Transmitter or
// Channels put them back themselves.
const u8 check_data[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Checksums, KnownAnswers)
{
    EXPECT_EQ(CRC16_X25(check_data, 9), 0x906E);
    EXPECT_EQ(CRC16_Msb(check_data, 9, 0xFFFF), 0x29B1);
    EXPECT_EQ(CRC16_Msb(check_data, 9, 0x0000), 0x31C3);
    // The same routine with another start value gives an unrelated result, so a caller must pass
    // the one its protocol uses.
    EXPECT_EQ(CRC16_Msb(check_data, 9, 0x3C18), 0x53BF);
    EXPECT_EQ(CRC16_FrskyX(check_data, 9), 0x604A);
    EXPECT_EQ(CRC16_ReflectedTable(1), 0x1189);
    EXPECT_EQ(CRC16_ReflectedTable(2), 0x2312);
    // Table entries combine by exclusive or: 0x1189 ^ 0x2312 = 0x329B, which ties entry 3 to
    // entries 1 and 2.
    EXPECT_EQ(CRC16_ReflectedTable(3), 0x329B);
    EXPECT_EQ(CRC8_Msb(0x00, check_data, 9), 0xF4);
    EXPECT_EQ(CRC8_Msb(0x93, check_data, 9), 0xCE);
    EXPECT_EQ(CRC8_Le(0x6B, check_data, 9), 0xC6);
    const u8 id[] = {0x12, 0x34};
    EXPECT_EQ(CRC8_Le(0x6B, id, 2), 0x69);

    // The six bytes add up to 0x327, so the 8-bit sum keeps 0x27, while the 16-bit sum started at
    // 0x170 gives 0x497. The other ten bytes are zero.
    u8 frame[16] = {0xA5, 0xFA, 0x08, 0x80, 0x01, 0xFF};
    EXPECT_EQ(CHECKSUM_Sum8(frame, 6), (u8)(0xA5 + 0xFA + 0x08 + 0x80 + 0x01 + 0xFF));
    EXPECT_EQ(CHECKSUM_Sum8(frame, 6, 0x25), (u8)(0x25 + 0xA5 + 0xFA + 0x08 + 0x80 + 0x01 + 0xFF));
    EXPECT_EQ(CHECKSUM_Sum16(frame, 6, 0x170), 0x170 + 0xA5 + 0xFA + 0x08 + 0x80 + 0x01 + 0xFF);
    EXPECT_EQ(CHECKSUM_Xor8(frame, 6, 0xA5), 0xA5 ^ 0xA5 ^ 0xFA ^ 0x08 ^ 0x80 ^ 0x01 ^ 0xFF);
    EXPECT_EQ(CHECKSUM_Xor8(frame, 10, 0x55), CHECKSUM_Xor8(frame, 6, 0x55));  // zeros change nothing
    // With no bytes to add, the start value comes back unchanged.
    EXPECT_EQ(CHECKSUM_Sum8(frame, 0, 7), 7);
}

// Replays the generator by hand. A fixed id of 0 gets just the four closing steps; 0x04030201
// first feeds 01, 02, 03 and 04, then takes the same four steps.
TEST(Ids, FixedIdBytesGoInLowestFirstAndOnlyWhenSet)
{
    u32 manual = ID_SEED_A;
    for (int i = 0; i < 4; i++)
        rand32_r(&manual, 0);
    EXPECT_EQ(ID_FromFixedId(ID_SEED_A, 0, 4), manual);

    manual = ID_SEED_A;
    for (u8 b : {0x01, 0x02, 0x03, 0x04})
        rand32_r(&manual, b);
    for (int i = 0; i < 4; i++)
        rand32_r(&manual, 0);
    EXPECT_EQ(ID_FromFixedId(ID_SEED_A, 0x04030201, 4), manual);

    std::set<u32> ids;
    for (u32 fixed : {0u, 1u, 2u, 0x100u, 123456u})
        ids.insert(ID_FromFixedId(ID_SEED_A, fixed, 4));
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(ID_FromFixedId(ID_SEED_B, 77, 5), ID_FromFixedId(ID_SEED_B, 77, 5));
}

TEST(Ids, SerialIdFeedsEvenAZeroFixedId)
{
    // A cleared record gives a known starting txid, which matters because the serial number is
    // mixed into the result.
    CONFIG_ClearTxRecord(&Transmitter);
    u32 without = ID_SEED_B;
    ID_FeedSerial(&without);
    ID_Steps(&without, 1);
    // The value built by hand holds the serial number and one step but no fixed id. It must differ
    // from ID_FromSerial(0), so a zero id is fed here, unlike in ID_FromFixedId.
    EXPECT_NE(ID_FromSerial(0), without);
    EXPECT_NE(ID_FromSerial(0), ID_FromSerial(1));
    const u32 placeholder = ID_FromSerial(5);
    Transmitter.txid = 0x1234;  // another serial number
    EXPECT_NE(ID_FromSerial(5), placeholder);
    CONFIG_ClearTxRecord(&Transmitter);
}

TEST(Ids, RecordsCrcFollowsBothRecords)
{
    CONFIG_ClearModelRecord(&Model);
    CONFIG_ClearTxRecord(&Transmitter);
    const u32 a = ID_RecordsCrc();
    EXPECT_EQ(a, Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter)));
    // One record changes at a time, so both comparisons below prove that their own record is
    // covered by the sum.
    Model.name[0] = 'x';
    const u32 b = ID_RecordsCrc();
    Transmitter.txid = 9;
    EXPECT_NE(a, b);
    EXPECT_NE(b, ID_RecordsCrc());
    CONFIG_ClearModelRecord(&Model);
    CONFIG_ClearTxRecord(&Transmitter);
}

TEST(Hop, KnownSequences)
{
    const std::vector<u8> dsmx = {25, 15, 45, 3, 69, 11, 31, 5, 23, 73, 35, 59,
                                  33, 51, 67, 13, 27, 39, 63, 49, 55, 71, 75};
    u8 out[23];
    ASSERT_EQ(HOP_DsmxChannels(out, 0x12345678), 23u);
    EXPECT_EQ(std::vector<u8>(out, out + 23), dsmx);

    const std::vector<u8> afhds = {1, 85, 33, 109, 93, 67, 21, 63, 39, 151, 145, 129, 113, 115, 127, 11};
    u8 out2[16];
    ASSERT_EQ(HOP_Afhds2aChannels(out2, 0xCAFEBABE), 16u);
    EXPECT_EQ(std::vector<u8>(out2, out2 + 16), afhds);
    // From state 0 the multiplication drops out and the increment alone remains.
    EXPECT_EQ(HOP_LcgNext(0), 0x3C6EF35Fu);
}

// Both ends count as inside the band.
int in_band(const u8 *c, int n, int lo, int hi)
{
    int k = 0;
    for (int i = 0; i < n; i++)
        k += c[i] >= lo && c[i] <= hi;
    return k;
}

TEST(Hop, PropertiesOverManySeeds)
{
    u32 seed = 1;
    for (int round = 0; round < 300; round++) {
        // The product wraps at 32 bits, giving a repeatable series of seeds; the trace prints the
        // one that failed.
        seed = seed * 2654435761u + 12345;
        SCOPED_TRACE(seed);
        u8 d[23];
        ASSERT_EQ(HOP_DsmxChannels(d, seed), 23u);
        EXPECT_EQ(std::set<u8>(d, d + 23).size(), 23u);
        for (u8 c : d) {
            EXPECT_GE(c, 3);
            EXPECT_LE(c, 75);
            // The lowest bit of a channel is the opposite of the seed's: the even seed 0x12345678
            // gives odd channels.
            EXPECT_EQ((c ^ seed) & 1, 1u);
        }
        // The three band counts, 8 + 7 + 8, account for all 23 channels.
        EXPECT_EQ(in_band(d, 23, 3, 27), 8);
        EXPECT_EQ(in_band(d, 23, 28, 51), 7);
        EXPECT_EQ(in_band(d, 23, 52, 76), 8);

        u8 a[16];
        ASSERT_EQ(HOP_Afhds2aChannels(a, seed), 16u);
        EXPECT_EQ(std::set<u8>(a, a + 16).size(), 16u);
        for (u8 c : a) {
            EXPECT_GE(c, 1);
            EXPECT_LE(c, 168);
            EXPECT_EQ((c ^ seed) & 1, 1u);
        }
        for (auto [lo, hi] : {std::pair{1, 42}, {43, 85}, {86, 128}, {129, 168}})
            EXPECT_LE(in_band(a, 16, lo, hi), 5);
    }
}

// Five channels are wanted but the single band admits three. The pick must end and return 3
// instead of searching forever, so the returned count tells how much of the buffer is filled.
TEST(Hop, ImpossibleRuleGivesUp)
{
    const HopBand band[] = {{1, 10, 3}};
    const HopRule rule = {5, 10, 1, 8, 0, band, 1};
    u8 out[5];
    EXPECT_EQ(HOP_Pick(out, rule, 42, 0), 3u);
}

TEST(Scale, RangesAndRounding)
{
    struct Case {
        s32 value, min, max, expected;
    } ranges[] = {
        {0, 225, 0, 113},  // 225 - 112.5 toward zero
        {0, 0, 100, 50},   {0, 0, 1023, 511},   {0, 1023, 0, 512},
        {12000, 0, 1023, 1023}, {-12000, 0, 1023, 0}, {-10000, 1023, 0, 1023},
        {10000, 60, -60, -60},  {-10000, 67, 187, 67}, {5000, 1000, 2000, 1750},
    };
    for (const Case &c : ranges)
        EXPECT_EQ(SCALE_Range(c.value, c.min, c.max), c.expected) << c.value << " in " << c.min << ".." << c.max;

    struct Linear {
        s32 value, scale, centre, expected;
    } linear[] = {
        {-10000, 1600, 0, -1600}, {9999, 1600, 0, 1599}, {-9999, 1600, 0, -1599},
        {10000, 400, 1100, 1500}, {-10000, -410, 496, 906}, {15000, 500, 1500, 2250},
    };
    for (const Linear &c : linear)
        EXPECT_EQ(SCALE_Linear(c.value, c.scale, c.centre), c.expected) << c.value << " x " << c.scale;

    // The top bit is the sign and seven bits hold the size, cut toward zero: -5000 gives 63 with
    // the sign, 0xBF. -78 is too small for a size of 1 but keeps its sign, 0x80.
    struct Sign {
        s32 value;
        u8 expected;
    } signs[] = {{0, 0x00}, {10000, 0x7F}, {-10000, 0xFF}, {-5000, 0xBF}, {20000, 0x7F}, {-78, 0x80}, {-79, 0x81}};
    for (const Sign &c : signs)
        EXPECT_EQ(SCALE_SignMagnitude(c.value), c.expected) << c.value;

    Channels[2] = 10000;
    EXPECT_EQ(SCALE_Channel(2, 0, 255), 255);
    EXPECT_EQ(SCALE_Channel(12, 0, 255), 127);  // no such channel: centred
    Channels[2] = 0;
}

}  // namespace
