// The chip set-up of each CYRF6936 and A7105 protocol, register by register: the register
// tables and the calibration sequences, as the simulators logged the single-register writes.
#include <algorithm>
#include <sstream>
#include <string>

#include "a7105_fixture.h"

namespace {

using Writes = std::vector<std::pair<u8, u8>>;

// "01=42 02=00 ..." into (register, value) pairs.
Writes pairs(const std::string &text)
{
    // Each item has a fixed shape of two hex digits, one separator and two hex digits: "24=13" is
    // cut at 0 and 3 into 0x24 and 0x13.
    Writes out;
    std::istringstream in(text);
    std::string item;
    while (in >> item)
        out.emplace_back((u8)std::stoi(item.substr(0, 2), nullptr, 16), (u8)std::stoi(item.substr(3, 2), nullptr, 16));
    return out;
}

// A table of values for registers 0x00.. (FF: not written) into the writes it makes.
Writes table(const std::string &hex)
{
    Writes out;
    std::istringstream in(hex);
    std::string v;
    // The register number also advances over an FF entry, so the later values keep their places. A
    // real value of 0xFF can't be written in such a table.
    for (int reg = 0; in >> v; reg++)
        if (v != "FF")
            out.emplace_back((u8)reg, (u8)std::stoi(v, nullptr, 16));
    return out;
}

Writes join(Writes a, const Writes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The sequence must appear as one unbroken run. Other writes may come before or after it, but one
// in between makes the search fail.
bool contains(const Writes &log, const Writes &seq)
{
    return std::search(log.begin(), log.end(), seq.begin(), seq.end()) != log.end();
}

// Registers 05 and 06 are skipped here and in the next two tables. 06 holds the id, which the end
// of the test reads on its own.
const std::string FLYSKY_TABLE =
    "FF 42 00 14 00 FF FF 00 00 00 00 01 21 05 00 50 9E 4B 00 02 16 2B 12 00 62 80 80 00 0A 32 C3 0F 13 C3 00 "
    "FF 00 00 3B 00 17 47 80 03 01 45 18 00 01 0F FF";
const std::string AFHDS2A_TABLE =
    "FF 62 00 25 00 FF FF 00 00 00 00 01 3C 05 00 50 9E 4B 00 02 16 2B 12 4F 62 80 FF FF 2A 32 C3 1F 1E FF 00 "
    "FF 00 00 3B 00 17 47 80 03 01 45 18 00 01 0F";
const std::string JOYSWAY_TABLE =
    "00 62 FF 0F 00 FF FF 00 00 05 00 01 00 F5 00 15 9E 4B 00 03 56 2B 12 4A 02 80 80 00 0E 91 03 0F 16 2A 00 "
    "FF FF FF 3A 06 1F 47 80 01 05 45 18 00 01 0F 00";

struct Case {
    const char *name;
    Protocols protocol;
    ProtoCmdsFn cmds;
    int chip;
    s16 option0;
    Writes expected;
};

class ChipSetUp : public A7105ProtocolTest {};

TEST_F(ChipSetUp, RegisterTablesAndCalibrations)
{
    const Writes flysky_cal = pairs("02=01 24=13 26=3B 0F=00 02=02 0F=A0 02=02 25=08");
    Writes cx20 = table(FLYSKY_TABLE);
    // The changes go by register address, not by position, because skipped registers leave gaps in
    // the list. They turn 0E from 00 to 01, 1F from 0F to 1F and 20 from 13 to 1E.
    for (auto &w : cx20) {
        if (w.first == 0x0E)
            w.second = 0x01;
        if (w.first == 0x1F)
            w.second = 0x1F;
        if (w.first == 0x20)
            w.second = 0x1E;
    }
    const Case cases[] = {
        {"Flysky", PROTOCOL_FLYSKY, FLYSKY_Cmds, A7105, 0, join(table(FLYSKY_TABLE), flysky_cal)},
        {"Flysky CX20", PROTOCOL_FLYSKY, FLYSKY_Cmds, A7105, 4, join(cx20, flysky_cal)},
        {"AFHDS-2A", PROTOCOL_AFHDS2A, AFHDS2A_Cmds, A7105, 0,
         join(table(AFHDS2A_TABLE), pairs("0B=33 0C=31 02=01 24=13 26=3B 0F=00 02=02 0F=A0 02=02 25=0A"))},
        {"Joysway", PROTOCOL_JOYSWAY, JOYSWAY_Cmds, A7105, 0,
         join(table(JOYSWAY_TABLE), pairs("02=01 24=13 25=09 02=01 24=13 25=09"))},
        {"Hubsan", PROTOCOL_HUBSAN, HUBSAN_Cmds, A7105, 0,
         pairs("01=63 03=0F 0D=05 0E=04 15=2B 18=62 19=80 1C=0A 1F=07 20=17 29=47 02=01 0F=00 02=02 0F=A0 02=02")},
        {"WK2801", PROTOCOL_WK2801, WK2x01_Cmds, CYRF6936, 0,
         pairs("03=2C 06=4A 0B=00 0C=C0 0D=04 0F=2C 10=EE 1B=55 1C=05 1D=18 32=3C 35=14 1E=90 1F=00 01=10 0F=2C "
               "28=02 27=02 0F=28 1E=10 0E=20 0F=2C")},
        {"J6Pro", PROTOCOL_J6PRO, J6PRO_Cmds, CYRF6936, 0,
         pairs("28=02 32=3C 35=14 1C=05 1B=55 06=4A 03=2F 12=0E 10=EE 1F=00 1E=00")},
    };
    // The last two cases drive a CYRF6936, so it is needed beside the A7105.
    sim::fit(CYRF6936);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Several protocols share calibration writes, so an old log could satisfy the next case.
        sim::clear_log(c.chip);
        Model.protocol = c.protocol;
        Model.proto_opts[0] = c.option0;
        // Virtual time never advances in this test, so the expected writes must all come from INIT
        // itself.
        c.cmds(PROTOCMD_INIT);
        // An empty sequence would be found in any log, so a table that failed to parse must stop
        // the test here.
        ASSERT_GT(c.expected.size(), 10u);
        EXPECT_TRUE(contains(sim::writes(c.chip), c.expected));
        CLOCK_StopTimer();
    }
    // The ids written to the A7105: the bind id for Flysky and AFHDS-2A, Hubsan's own.
    Model.protocol = PROTOCOL_HUBSAN;
    Model.proto_opts[0] = 1;  // goes straight to data on the session id
    HUBSAN_Cmds(PROTOCMD_INIT);
    // With option 0 at 1 Hubsan uses its session id, so this fixed id must not be the one in the
    // register.
    EXPECT_NE(sim::reg_bytes(A7105, A7105_06_ID_DATA), id_of(0x55201041));
    CLOCK_StopTimer();
    Model.protocol = PROTOCOL_AFHDS2A;
    AFHDS2A_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(sim::reg_bytes(A7105, A7105_06_ID_DATA), id_of(0x5475C52A));
    CLOCK_StopTimer();
}

}  // namespace
