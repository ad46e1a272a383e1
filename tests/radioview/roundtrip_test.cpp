// Channels in, frames on the simulated chip, channel values decoded back: per protocol
// family, for a table of stick positions, within the resolution of the family's packing.
#include <cstdlib>
#include <map>

#include "protocols/hubsan_packet.h"
#include "radioview_fixture.h"

namespace {

struct Family {
    const char *name;
    Protocols protocol;
    int num_channels;
    u32 fixed_id;
    s32 tolerance;  // one step of the packing, in the mixer's scale
    int carried;    // channels the packing carries as values (the rest are flags)
    s32 beyond = 0;  // what the slots past the model's channels decode to
    // Binds at start and waits for the aircraft: answers the first bind frame.
    void (*answer_bind)(const radioview::Record &bind) = nullptr;
};

// The Hubsan aircraft: each bind step answered on the channel the transmitter chose, the
// second answer with the link id, the last one closing the handshake.
void hubsan_aircraft(const radioview::Record &bind)
{
    const u8 ch = bind.payload[1];
    for (const auto &answer : {hubsan_packet({2, ch}), hubsan_packet({4, ch, 0xC0, 0xFF, 0xEE, 0x01}),
                               hubsan_packet({6, ch}), hubsan_packet({8, 9})})
        ASSERT_TRUE(sim::queue_rx(A7105, answer));
}

const Family families[] = {
    {"DEVO", PROTOCOL_DEVO, 8, 0, 7, 8},
    {"DSM2", PROTOCOL_DSM2, 7, 0, 30, 7},
    {"DSMX", PROTOCOL_DSMX, 10, 0, 15, 10},
    {"FrSky D8", PROTOCOL_FRSKY2WAY, 8, 0, 17, 8},
    {"FrSky X", PROTOCOL_FRSKYX, 12, 0, 14, 12},
    {"Bayang", PROTOCOL_BAYANG, 8, 0, 20, 4},
    {"SymaX", PROTOCOL_SymaX, 8, 0, 79, 4},
    {"V202", PROTOCOL_V202, 8, 0, 79, 4},
    {"CX10", PROTOCOL_CX10, 8, 0, 20, 4},
    {"MJXq", PROTOCOL_MJXQ, 8, 0, 79, 4},
    {"Flysky", PROTOCOL_FLYSKY, 8, 0, 20, 8},
    // 14 slots; the last two send 1500 µs, 3 µs above the packing's centre of 1497.
    {"AFHDS-2A", PROTOCOL_AFHDS2A, 12, 0, 20, 14, 3 * 10000 / 497},
    {"Hubsan", PROTOCOL_HUBSAN, 4, 0, 79, 4, 0, hubsan_aircraft},
};

// Positions across the travel, both ends included; each channel takes a different one.
const s32 positions[] = {-10000, -7321, -5000, -1234, -1, 0, 1, 777, 5000, 9999, 10000};
constexpr int NPOS = sizeof(positions) / sizeof(positions[0]);

class RoundTrip : public RadioViewTest, public ::testing::WithParamInterface<Family> {};

TEST_P(RoundTrip, DecodedChannelsMatchTheMixerOutput)
{
    const Family &f = GetParam();
    start(f.protocol, f.num_channels, f.fixed_id);
    if (f.answer_bind) {
        const auto bind = capture(1, radioview::KIND_BIND, 400000);
        ASSERT_EQ(bind.size(), 1u) << f.name << ": no bind frame";
        ASSERT_GE(bind[0].first.len, 16u);
        f.answer_bind(bind[0].first);
    }
    for (int row = 0; row < NPOS; row++) {
        SCOPED_TRACE(row);
        for (int i = 0; i < f.num_channels; i++)
            Channels[i] = positions[(row + 3 * i) % NPOS];
        // A frame built before the change may still go out (DSM sends each packet twice).
        capture(2, radioview::KIND_DATA, 400000);
        const auto frames = capture(4, radioview::KIND_DATA, 400000);
        ASSERT_EQ(frames.size(), 4u) << f.name << ": no data frames";
        std::map<int, int> seen;
        for (const auto &[rec, d] : frames) {
            ASSERT_STREQ(d.family, f.name);
            ASSERT_GT(d.count, 0);
            for (int k = 0; k < d.count; k++) {
                const int ch = d.channel[k];
                ASSERT_GE(ch, 0);
                ASSERT_LT(ch, f.carried);
                const s32 sent = ch < f.num_channels ? (s32)Channels[ch] : f.beyond;
                EXPECT_LE(std::abs(d.value[k] - sent), f.tolerance)
                    << f.name << " channel " << ch + 1 << " sent " << sent << " decoded " << d.value[k];
                seen[ch]++;
            }
        }
        EXPECT_EQ((int)seen.size(), f.carried) << f.name << ": channels missing from the frames";
    }
}

INSTANTIATE_TEST_SUITE_P(Families, RoundTrip, ::testing::ValuesIn(families),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             for (char &c : n)
                                 if (!isalnum((unsigned char)c))
                                     c = '_';
                             return n;
                         });

}  // namespace
