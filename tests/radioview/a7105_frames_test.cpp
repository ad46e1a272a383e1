// The A7105 families' decoders on frames built here from their packing, since their
// protocol modules are not part of this build: Flysky, AFHDS-2A and Hubsan.
#include <cstdlib>

#include "radioview_fixture.h"

namespace {

using radioview::Decoded;
using radioview::FrameDecoder;
using radioview::Record;

// Builds captured frames byte by byte, hands them to a FrameDecoder and compares the frame kind,
// channel count and stick values with what was packed. Values run from -10000 to 10000 and pass
// through each protocol's coarser units, so they are compared within one step of that unit. The
// last test feeds garbled DSM frames the same way and checks only the channel numbers and their
// count.
Record frame(Protocols p, std::initializer_list<u8> head, size_t len)
{
    Record r;
    r.chip = A7105;
    r.protocol = (u8)p;
    r.len = r.full_len = (u8)len;
    size_t i = 0;
    for (u8 b : head)
        r.payload[i++] = b;
    return r;
}

void put_le(Record &r, size_t at, u16 v)
{
    r.payload[at] = (u8)v;
    r.payload[at + 1] = (u8)(v >> 8);
}

// Both ends, the centre and its neighbours, and values that fall between the steps of the packed
// units.
const s32 positions[] = {-10000, -6543, -1, 0, 1, 2500, 9999, 10000};

TEST(A7105Frames, FlyskyAndAfhds2aCarryMicrosecondsLowByteFirst)
{
    for (s32 v : positions) {
        SCOPED_TRACE(v);
        // The ends give 1000 and 1994 us and the centre 1497. Division drops the fraction: -6543
        // gives -325, so 1172 us, which is about -6539 on the way back.
        const u16 us = (u16)(v * 497 / 10000 + 1497);

        Record fs = frame(PROTOCOL_FLYSKY, {0x55, 1, 2, 3, 4}, 21);
        for (int i = 0; i < 8; i++)
            put_le(fs, 5 + 2 * i, us);
        FrameDecoder dec;
        Decoded d = dec.decode(fs);
        ASSERT_EQ(d.kind, radioview::KIND_DATA);
        ASSERT_EQ(d.count, 8);
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(d.channel[i], i);
            EXPECT_LE(std::abs(d.value[i] - v), 21);  // 1/497 of the travel
        }

        // Fourteen channels from byte 9 fill the frame exactly, 9 + 2 * 14 = 37, so checking
        // channel 13 covers the last two bytes. The Flysky frame is full in the same way: 5 + 2 *
        // 8 = 21.
        Record af = frame(PROTOCOL_AFHDS2A, {0x58}, 37);
        for (int i = 0; i < 14; i++)
            put_le(af, 9 + 2 * i, us);
        d = dec.decode(af);
        ASSERT_EQ(d.kind, radioview::KIND_DATA);
        ASSERT_EQ(d.count, 14);
        EXPECT_LE(std::abs(d.value[13] - v), 21);
    }
}

TEST(A7105Frames, HubsanSticksWithInvertedRudderAndElevator)
{
    for (s32 v : positions) {
        SCOPED_TRACE(v);
        // Full travel would be 256 and is held at 255, which decodes to about 9922. That is the
        // largest error and the reason for the tolerance of 79.
        const u8 b = (u8)std::min<s32>(255, 128 + 128 * v / 10000);
        Record r = frame(PROTOCOL_HUBSAN, {0x20}, 16);
        r.payload[2] = b;           // throttle
        // All four sticks carry the same value, so a missed inversion shows as a wrong sign: 2500
        // packs as 160, inverted 95, which would read as about -2578.
        r.payload[4] = (u8)~b;      // rudder
        r.payload[6] = (u8)~b;      // elevator
        r.payload[8] = b;           // aileron
        FrameDecoder dec;
        const Decoded d = dec.decode(r);
        ASSERT_EQ(d.kind, radioview::KIND_DATA);
        ASSERT_EQ(d.count, 4);
        for (int i = 0; i < 4; i++)
            EXPECT_LE(std::abs(d.value[i] - v), 79) << "channel " << d.channel[i] + 1;  // 1/128, 255 held
    }
}

TEST(A7105Frames, BindAndOtherFramesCarryNoChannels)
{
    struct Case {
        Protocols protocol;
        u8 first;
        size_t len;
        radioview::FrameKind kind;
    };
    // The first byte decides the kind even when the frame is too short; the length then decides
    // whether channels are read.
    const Case cases[] = {
        {PROTOCOL_FLYSKY, 0xAA, 21, radioview::KIND_BIND},
        {PROTOCOL_AFHDS2A, 0xBC, 37, radioview::KIND_BIND},
        {PROTOCOL_AFHDS2A, 0x56, 37, radioview::KIND_OTHER},  // failsafe
        {PROTOCOL_HUBSAN, 0x03, 16, radioview::KIND_BIND},
        {PROTOCOL_FLYSKY, 0x55, 12, radioview::KIND_DATA},    // cut short: nothing decoded
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        FrameDecoder dec;
        const Decoded d = dec.decode(frame(c.protocol, {c.first}, c.len));
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.count, 0);
    }
}

}  // namespace

namespace {

// Found by fuzzing: a DSM word's channel field reaches 31, beyond any channel a frame carries.
TEST(Decoders, ChannelNumbersStayInRangeOnGarbledFrames)
{
    for (Protocols p : {PROTOCOL_DSM2, PROTOCOL_DSMX}) {
        radioview::Record r;
        r.protocol = (u8)p;
        r.chip = CYRF6936;
        r.len = r.full_len = 16;
        r.payload[0] = 1;  // not a bind packet (bytes 0-3 differ from 4-7)
        // Each of the seven 16-bit words is 0x7C7C: shifted right by 10 it gives 31, by 11 it
        // gives 15.
        for (int i = 2; i < 16; i++)
            r.payload[i] = 0x7C;  // channel fields 31 (DSM2) and 15 (DSMX)
        radioview::FrameDecoder dec;
        const radioview::Decoded d = dec.decode(r);
        for (int i = 0; i < d.count; i++) {
            EXPECT_GE(d.channel[i], 0);
            EXPECT_LT(d.channel[i], radioview::MAX_DECODED);
        }
        // Channel 15 is in range, so DSMX keeps all seven words; 31 is not, so DSM2 drops every
        // one.
        EXPECT_EQ(d.count, p == PROTOCOL_DSMX ? 7 : 0);
    }
}

}  // namespace
