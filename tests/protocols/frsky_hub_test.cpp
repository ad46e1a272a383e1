// The FrSky hub telemetry decoder fed byte by byte: framing, escapes, dropped records, and
// every record type into the store, with the wide products and hostile cell numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "protocol/frsky_hub.h"
#include "telemetry.h"
#include "test_platform.h"

namespace {

class FrskyHubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memset((void *)&Telemetry, 0, sizeof(Telemetry));
        FRSKYHUB_Reset();
    }
    static void feed(const std::vector<u8> &bytes)
    {
        for (u8 b : bytes)
            FRSKYHUB_ParseByte(b);
    }
    // One framed record, escaping what needs it.
    static void record(u8 id, u16 value)
    {
        std::vector<u8> bytes = {0x5E};
        for (u8 b : {id, (u8)value, (u8)(value >> 8)}) {
            if (b == 0x5E || b == 0x5D) {
                bytes.push_back(0x5D);
                bytes.push_back((u8)(b ^ 0x60));
            } else {
                bytes.push_back(b);
            }
        }
        bytes.push_back(0x5E);
        feed(bytes);
    }
    static s32 v(int id) { return Telemetry.value[id]; }
};

TEST_F(FrskyHubTest, Framing)
{
    struct Case {
        const char *what;
        std::vector<u8> bytes;
        s32 fuel;  // TELEM_FRSKY_FUEL afterwards
    } cases[] = {
        {"plain record", {0x5E, 0x04, 0x64, 0x00, 0x5E}, 100},
        {"bytes before the first mark are ignored", {0x04, 0x10, 0x00, 0x5E, 0x04, 0x20, 0x00, 0x5E}, 32},
        {"escaped 0x5E is data", {0x5E, 0x04, 0x5D, 0x3E, 0x00, 0x5E}, 0x5E},
        {"escaped 0x5D is data", {0x5E, 0x04, 0x5D, 0x3D, 0x01, 0x5E}, 0x15D},
        {"escaped high byte", {0x5E, 0x04, 0x01, 0x5D, 0x3E, 0x5E}, 0x5E01},
        {"no closing mark drops it", {0x5E, 0x04, 0x64, 0x00, 0x00, 0x5E}, 0},
        {"an id of 0x40 or more drops it", {0x5E, 0x44, 0x64, 0x00, 0x5E}, 0},
        {"a mark inside restarts", {0x5E, 0x04, 0x5E, 0x04, 0x07, 0x00, 0x5E}, 7},
        {"closing mark opens the next", {0x5E, 0x04, 0x01, 0x00, 0x5E, 0x04, 0x02, 0x00, 0x5E}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        feed(c.bytes);
        EXPECT_EQ(v(TELEM_FRSKY_FUEL), c.fuel);
        EXPECT_EQ(TELEMETRY_IsUpdated(TELEM_FRSKY_FUEL) != 0, c.fuel != 0);
    }
}

TEST_F(FrskyHubTest, ResetStreamDropsTheHalfRecord)
{
    feed({0x5E, 0x04, 0x64});
    FRSKYHUB_ResetStream();
    feed({0x00, 0x5E});
    EXPECT_EQ(v(TELEM_FRSKY_FUEL), 0);
}

TEST_F(FrskyHubTest, PlainValues)
{
    struct Case {
        u8 id;
        u16 value;
        int telem;
        s32 expected;
    } cases[] = {
        {0x02, 0xFFEC, TELEM_FRSKY_TEMP1, -20},
        {0x03, 0xFFFF, TELEM_FRSKY_RPM, 65535},
        {0x05, 0x001A, TELEM_FRSKY_TEMP2, 26},
        {0x30, 0xFF00, TELEM_FRSKY_VARIO, -256},
        {0x39, 1999, TELEM_FRSKY_VOLT3, 19990},
        {0x39, 2000, TELEM_FRSKY_VOLT3, 0},
        {0x39, 2125, TELEM_FRSKY_VOLT3, 125},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id * 100000 + c.value);
        record(c.id, c.value);
        EXPECT_EQ(v(c.telem), c.expected);
        EXPECT_TRUE(TELEMETRY_IsUpdated(c.telem));
    }
}

TEST_F(FrskyHubTest, CellsSumAndMinimum)
{
    auto cell = [](unsigned n, unsigned raw) { return (u16)((raw >> 8) | (n << 4) | ((raw & 0xFF) << 8)); };
    // raw 2100 → 420 (4.20 V); cell 2 first, then cell 1, then cell 3.
    record(0x06, cell(1, 2100));
    EXPECT_EQ(v(TELEM_FRSKY_CELL2), 420);
    EXPECT_EQ(v(TELEM_FRSKY_ALL_CELL), 420);
    EXPECT_EQ(v(TELEM_FRSKY_MIN_CELL), 0);  // cell 1 not heard yet
    record(0x06, cell(0, 2000));
    EXPECT_EQ(v(TELEM_FRSKY_MIN_CELL), 400);
    EXPECT_EQ(v(TELEM_FRSKY_ALL_CELL), 820);
    record(0x06, cell(0, 1900));  // a new reading replaces the old in the sum
    EXPECT_EQ(v(TELEM_FRSKY_ALL_CELL), 800);
    EXPECT_EQ(v(TELEM_FRSKY_MIN_CELL), 380);
    // Cells 7 and up do not exist: nothing beyond the six cells is written.
    const s32 before[3] = {v(TELEM_FRSKY_CELL6), v(TELEM_FRSKY_FUEL), v(TELEM_FRSKY_ALL_CELL)};
    for (unsigned bad : {6u, 7u, 15u})
        record(0x06, cell(bad, 1000));
    EXPECT_EQ(v(TELEM_FRSKY_CELL6), before[0]);
    EXPECT_EQ(v(TELEM_FRSKY_FUEL), before[1]);
    EXPECT_EQ(v(TELEM_FRSKY_ALL_CELL), before[2]);
    EXPECT_EQ(v(TELEM_FRSKY_MIN_CELL), 380);  // still recomputed over the known cells
    record(0x06, cell(5, 2050));
    EXPECT_EQ(v(TELEM_FRSKY_CELL6), 410);
    EXPECT_EQ(v(TELEM_FRSKY_MIN_CELL), 0);  // cells 3..5 silent
    // Direct calls from the S.Port side are bounded the same way.
    FRSKYHUB_SetCell(6, 999);
    FRSKYHUB_SetCell(200, 999);
    FRSKYHUB_UpdateMinCell(15);
    EXPECT_EQ(v(TELEM_FRSKY_FUEL), before[1]);
    EXPECT_EQ(v(TELEM_FRSKY_MIN_CELL), 0);
}

TEST_F(FrskyHubTest, BarometricAltitudeAboveTheGround)
{
    record(0x21, 50);  // a fraction without its whole part is ignored
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_FRSKY_ALTITUDE));
    record(0x10, 70);
    record(0x21, 100);
    EXPECT_EQ(v(TELEM_FRSKY_ALTITUDE), 0);
    EXPECT_EQ(frsky_hub.ground_level, 7100);
    record(0x10, 75);
    record(0x21, 5);  // precise from the first fraction above 9: centimetres
    EXPECT_EQ(v(TELEM_FRSKY_ALTITUDE), 7505 - 7100);
    record(0x10, (u16)-3);
    record(0x21, 40);  // the fraction takes the sign of the whole part
    EXPECT_EQ(v(TELEM_FRSKY_ALTITUDE), -340 - 7100);

    SetUp();
    record(0x10, 12);
    record(0x21, 7);  // not precise: the fraction is dropped
    EXPECT_EQ(frsky_hub.ground_level, 1200);
}

TEST_F(FrskyHubTest, VoltageInTwoParts)
{
    record(0x3B, 5);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_FRSKY_VOLTA));
    record(0x3A, 12);
    record(0x3B, 6);
    EXPECT_EQ(v(TELEM_FRSKY_VOLTA), (12 * 21000 + 6 * 2100) / 110);
    record(0x3A, 65535);
    record(0x3B, 65535);  // wide enough for the largest parts
    EXPECT_EQ(v(TELEM_FRSKY_VOLTA), (s32)((65535LL * 21000 + 65535LL * 2100) / 110));
}

TEST_F(FrskyHubTest, CurrentAndDischarge)
{
    tp::set_time_ms(1000);
    record(0x28, 100);  // 10 A; the first sample starts the clock
    EXPECT_EQ(v(TELEM_FRSKY_CURRENT), 100);
    EXPECT_EQ(v(TELEM_FRSKY_DISCHARGE), 0);
    tp::set_time_ms(1000 + 3600000);  // an hour at 10 A
    record(0x28, 100);
    EXPECT_EQ(v(TELEM_FRSKY_DISCHARGE), 10000);
    tp::set_time_ms(1000 + 3600000 + 360000);
    record(0x28, 0);
    EXPECT_EQ(v(TELEM_FRSKY_DISCHARGE), 10000);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_DISCHARGE));
}

TEST_F(FrskyHubTest, GpsPositionAltitudeSpeedAndTime)
{
    // 48° 7.1234' N, 11° 34.5678' W.
    record(0x13, 4807);
    record(0x1B, 1234);
    record(0x12, 1134);
    record(0x1A, 5678);
    record(0x23, 'N');
    record(0x22, 'W');
    EXPECT_EQ(Telemetry.gps.latitude, (48 * 60 + 7) * 60000 + 1234 * 6);
    EXPECT_EQ(Telemetry.gps.longitude, -((11 * 60 + 34) * 60000 + 5678 * 6));
    record(0x23, 'S');
    EXPECT_EQ(Telemetry.gps.latitude, -((48 * 60 + 7) * 60000 + 1234 * 6));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_GPS_LAT));

    record(0x01, (u16)-12);
    record(0x09, 50);
    EXPECT_EQ(Telemetry.gps.altitude, -12 * 1000 + 500);

    record(0x11, 10);
    record(0x19, 50);  // 10.5 knots
    EXPECT_EQ(Telemetry.gps.velocity, (u32)((50 + 1000) * 5556 / 1080));
    record(0x11, 32767);
    record(0x19, 65535);  // the product needs more than 32 bits
    EXPECT_EQ(Telemetry.gps.velocity, (u32)((65535LL + 3276700LL) * 5556 / 1080));

    record(0x15, (u16)(24 | 12 << 8));  // 24 December
    record(0x16, 26);
    record(0x17, (u16)(23 | 59 << 8));
    record(0x18, 30);
    EXPECT_EQ(Telemetry.gps.time, 26u << 26 | 12u << 22 | 24u << 17 | 23u << 12 | 59u << 6 | 30u);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_GPS_TIME));
}

}  // namespace
