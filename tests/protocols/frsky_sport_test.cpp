// The S.Port decoder fed byte by byte: record framing and stuffing, the serial echo and its
// check byte, and every data id into the store, with hostile cell numbers and wide products.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/records.h"
#include "emu.h"
#include "protocol/frsky_hub.h"
#include "protocol/frsky_sport.h"
#include "telemetry.h"
#include "test_platform.h"

namespace {

std::vector<u8> echoed;
void sink(const u8 *d, u16 n) { echoed.insert(echoed.end(), d, d + n); }

class FrskySportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CONFIG_ClearModelRecord(&Model);
        memset((void *)&Telemetry, 0, sizeof(Telemetry));
        FRSKYHUB_Reset();
        SPORT_Reset();
        echoed.clear();
        emu_uart_sink = sink;
    }
    void TearDown() override { emu_uart_sink = nullptr; }
    static void feed(const std::vector<u8> &bytes)
    {
        for (u8 b : bytes)
            SPORT_ParseByte(b);
    }
    static std::vector<u8> rec(u16 id, u32 value, u8 type = 0x10)
    {
        return {0x98, type, (u8)id, (u8)(id >> 8), (u8)value, (u8)(value >> 8), (u8)(value >> 16), (u8)(value >> 24)};
    }
    // The record framed and stuffed as the receiver sends it.
    static void send(u16 id, u32 value, u8 type = 0x10)
    {
        std::vector<u8> bytes = {0x7E};
        for (u8 b : rec(id, value, type)) {
            if (b == 0x7E || b == 0x7D) {
                bytes.push_back(0x7D);
                bytes.push_back((u8)(b ^ 0x20));
            } else {
                bytes.push_back(b);
            }
        }
        feed(bytes);
    }
    static s32 v(int id) { return Telemetry.value[id]; }
};

TEST_F(FrskySportTest, Framing)
{
    struct Case {
        const char *what;
        std::vector<u8> bytes;
        s32 fuel;
    } cases[] = {
        {"plain", {0x7E, 0x98, 0x10, 0x00, 0x06, 0x2A, 0, 0, 0}, 42},
        {"a second mark right after the first", {0x7E, 0x7E, 0x98, 0x10, 0x00, 0x06, 0x2A, 0, 0, 0}, 42},
        {"stuffed 0x7E is data", {0x7E, 0x98, 0x10, 0x00, 0x06, 0x7D, 0x5E, 0, 0, 0}, 0x7E},
        {"stuffed 0x7D is data", {0x7E, 0x98, 0x10, 0x00, 0x06, 0x7D, 0x5D, 0, 0, 0}, 0x7D},
        {"a mark inside restarts", {0x7E, 0x98, 0x10, 0x7E, 0x98, 0x10, 0x00, 0x06, 0x05, 0, 0, 0}, 5},
        {"bytes before a mark are ignored", {0x98, 0x10, 0x00, 0x06, 0x2A, 0, 0, 0}, 0},
        {"short record", {0x7E, 0x98, 0x10, 0x00, 0x06, 0x2A, 0, 0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        feed(c.bytes);
        EXPECT_EQ(v(TELEM_FRSKY_FUEL), c.fuel);
    }
    // Bytes after a completed record, without a new mark, are not a record.
    SetUp();
    feed({0x7E, 0x98, 0x10, 0x00, 0x06, 0x01, 0, 0, 0, 0x98, 0x10, 0x00, 0x06, 0x02, 0, 0, 0});
    EXPECT_EQ(v(TELEM_FRSKY_FUEL), 1);
    // A reset drops the half record.
    feed({0x7E, 0x98, 0x10, 0x00, 0x06});
    SPORT_Reset();
    feed({0x09, 0, 0, 0});
    EXPECT_EQ(v(TELEM_FRSKY_FUEL), 1);
}

TEST_F(FrskySportTest, SerialEchoWithCheckByte)
{
    send(0x0600, 0x12345678);
    // 00 06 78 56 34 12 summed, each carry folded back at once: 0x1B, complemented.
    const std::vector<u8> expected = {0x7E, 0x98, 0x10, 0x00, 0x06, 0x78, 0x56, 0x34, 0x12, 0xFF - 0x1B};
    EXPECT_EQ(echoed, expected);
    const u8 all_ff[8] = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(SPORT_EchoCheck(all_ff), 0x00);
    // Records of other frame types are echoed, not decoded.
    echoed.clear();
    send(0x0600, 77, 0x32);
    EXPECT_EQ(echoed.size(), 10u);
    EXPECT_EQ(v(TELEM_FRSKY_FUEL), 0x12345678);
    // The socket in use as a trainer input: no echo.
    echoed.clear();
    Model.num_ppmin = (u8)(PPM_IN_TRAIN1 << 6);
    send(0x0600, 5);
    EXPECT_TRUE(echoed.empty());
    EXPECT_EQ(v(TELEM_FRSKY_FUEL), 5);
}

TEST_F(FrskySportTest, ValuesByDataId)
{
    Model.proto_opts[1] = 100;  // AD2GAIN
    struct Case {
        u16 id;
        u32 value;
        int telem;
        s32 expected;
    } cases[] = {
        {0xF102, 200, TELEM_FRSKY_VOLT3, 200 * 132 / 100},
        {0xF103, 0xFFFFFF00 | 200, TELEM_FRSKY_VOLT2, 200 * 132 * 100 / 10000},  // only byte 0
        {0xF104, 50, TELEM_FRSKY_VOLTA, 66},
        {0x0110, (u32)-250, TELEM_FRSKY_VARIO, -250},
        {0x011F, 3, TELEM_FRSKY_VARIO, 3},
        {0x0210, 1234, TELEM_FRSKY_VOLTA, 1234},
        {0x0400, (u32)-7, TELEM_FRSKY_TEMP1, -7},
        {0x0410, 88, TELEM_FRSKY_TEMP2, 88},
        {0x0500, 12000, TELEM_FRSKY_RPM, 12000},
        {0x060F, 55, TELEM_FRSKY_FUEL, 55},
        {0x0005, 0xFFFF001A, TELEM_FRSKY_TEMP2, 26},  // hub ids take the low 16 bits
        {0x0039, 1999, TELEM_FRSKY_VOLT3, 19990},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        send(c.id, c.value);
        EXPECT_EQ(v(c.telem), c.expected);
        EXPECT_TRUE(TELEMETRY_IsUpdated(c.telem));
    }
    // Ids outside every range change nothing.
    s32 before[TELEM_VALUE_COUNT];
    memcpy(before, Telemetry.value, sizeof(before));
    send(0x0700, 1);
    send(0xF105, 1);
    EXPECT_EQ(memcmp(before, Telemetry.value, sizeof(before)), 0);
}

TEST_F(FrskySportTest, AltitudeAboveTheFirstReading)
{
    send(0x0100, 5000);
    EXPECT_EQ(v(TELEM_FRSKY_ALTITUDE), 0);
    send(0x0100, 5250);
    EXPECT_EQ(v(TELEM_FRSKY_ALTITUDE), 250);
    send(0x0100, 0x80000000u);  // far below: the difference does not wrap
    EXPECT_EQ(v(TELEM_FRSKY_ALTITUDE), -0x7FFFFFFF - 1);
}

TEST_F(FrskySportTest, CellsOnlyThoseThatExist)
{
    auto cells = [](u32 first, u32 count, u32 a, u32 b) { return first | count << 4 | a << 8 | b << 20; };
    // Cells 1 and 2 of a 3-cell pack: 4.00 V → 5120 / 1280 ... in the sensor's units.
    send(0x0300, cells(0, 3, 2000, 2100));
    const s32 c1 = (s32)((cells(0, 3, 2000, 2100) & 0xFFFFF) / 1280);
    const s32 c2 = (s32)(cells(0, 3, 2000, 2100) / 0x500000);
    EXPECT_EQ(v(TELEM_FRSKY_CELL1), c1);
    EXPECT_EQ(v(TELEM_FRSKY_CELL2), c2);
    EXPECT_EQ(v(TELEM_FRSKY_ALL_CELL), c1 + c2);
    EXPECT_EQ(v(TELEM_FRSKY_MIN_CELL), 0);  // cell 3 not heard yet
    send(0x0300, cells(2, 3, 2050, 0));
    EXPECT_EQ(v(TELEM_FRSKY_MIN_CELL), std::min(c1, c2));
    // Hostile indices and counts: nothing past cell 6 is written.
    Telemetry.value[TELEM_FRSKY_FUEL] = 11;
    Telemetry.value[TELEM_FRSKY_CURRENT] = 12;
    const s32 cell6 = v(TELEM_FRSKY_CELL6);
    for (u32 first : {5u, 6u, 9u, 15u})
        send(0x0300, cells(first, 15, 4095, 4095));
    EXPECT_EQ(v(TELEM_FRSKY_FUEL), 11);
    EXPECT_EQ(v(TELEM_FRSKY_CURRENT), 12);
    EXPECT_EQ(v(TELEM_FRSKY_CELL6), (s32)((cells(5, 15, 4095, 4095) & 0xFFFFF) / 1280));
    EXPECT_NE(v(TELEM_FRSKY_CELL6), cell6);
}

TEST_F(FrskySportTest, CurrentAndDischarge)
{
    tp::set_time_ms(500);
    send(0x0200, 1000000);  // a current whose product with the time exceeds 32 bits
    tp::set_time_ms(500 + 100000);
    send(0x0200, 1000000);
    EXPECT_EQ(v(TELEM_FRSKY_CURRENT), 1000000);
    EXPECT_EQ(v(TELEM_FRSKY_DISCHARGE), (s32)((u32)(1000000ULL * 100000) / 36000));
}

TEST_F(FrskySportTest, GpsPositionAltitudeSpeedAndTime)
{
    // 48° 7.1234' N: minutes × 10000 = 48 × 600000 + 71234.
    const u32 lat = 48 * 600000 + 71234;
    send(0x0800, lat);
    EXPECT_EQ(Telemetry.gps.latitude, (48 * 60 + 7) * 60000 + 1234 * 6);
    send(0x0800, lat | 0x40000000);  // south
    EXPECT_EQ(Telemetry.gps.latitude, -((48 * 60 + 7) * 60000 + 1234 * 6));
    const u32 lon = 11 * 600000 + 345678;
    send(0x0801, lon | 0xC0000000);  // west
    EXPECT_EQ(Telemetry.gps.longitude, -((11 * 60 + 34) * 60000 + 5678 * 6));
    send(0x0800, 0x3FFFFFFF);  // beyond any real position: bounded, not wrapped
    EXPECT_EQ(Telemetry.gps.latitude, 0x7FFFFFFF);

    send(0x0820, (u32)-1234);
    EXPECT_EQ(Telemetry.gps.altitude, -12340);
    send(0x0820, 0x40000000);
    EXPECT_EQ(Telemetry.gps.altitude, 0x7FFFFFFF);
    send(0x0830, 10800);
    EXPECT_EQ(Telemetry.gps.velocity, 5556u);
    send(0x0830, 100000000);  // ×5556 needs more than 32 bits
    EXPECT_EQ(Telemetry.gps.velocity, (u32)(100000000LL * 5556 / 10800));

    send(0x0850, 26u << 24 | 12u << 16 | 24u << 8 | 0xFF);  // date
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_GPS_TIME));
    send(0x0850, 23u << 24 | 59u << 16 | 30u << 8);  // time
    EXPECT_EQ(Telemetry.gps.time, 26u << 26 | 12u << 22 | 24u << 17 | 23u << 12 | 59u << 6 | 30u);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_GPS_TIME));
}

}  // namespace
