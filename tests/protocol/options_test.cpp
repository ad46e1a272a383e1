// Option lists: numeric or choice, step encoding, and lists a protocol might get wrong.
#include "protocol/interface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Expect {
    const char *name;
    int numeric;
    s32 min, max;
    u16 small_step, large_step;
    u16 count;
};

void check(const ProtoOption &o, const Expect &e)
{
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(o.name, e.name);
    EXPECT_EQ(o.numeric, e.numeric);
    EXPECT_EQ(o.min, e.min);
    EXPECT_EQ(o.max, e.max);
    EXPECT_EQ(o.small_step, e.small_step);
    EXPECT_EQ(o.large_step, e.large_step);
    EXPECT_EQ(o.count, e.count);
}

TEST(ProtocolOptions, NumericOrChoiceAndStepEncoding)
{
    const char *const list[] = {
        "Telemetry", "On", "Off", nullptr,               // choice
        "Servo Hz", "50", "400", "5", nullptr,           // numeric, step 5
        "Center PW", "1000", "1800", "3276810", nullptr, // small step 10, large step 50
        "Fine", "-127", "127", nullptr,                  // numeric, step 1
        nullptr,
    };
    ProtoOption o[4];
    ASSERT_EQ(PROTOCOL_ParseOptions(list, o, 4), 4);
    check(o[0], {"Telemetry", 0, 0, 1, 1, 1, 2});
    check(o[1], {"Servo Hz", 1, 50, 400, 5, 5, 3});
    check(o[2], {"Center PW", 1, 1000, 1800, 10, 50, 3});
    check(o[3], {"Fine", 1, -127, 127, 1, 1, 2});
}

TEST(ProtocolOptions, BorderlineListsAreChoices)
{
    struct Case {
        const char *v[5];
        int count;
        int numeric;
    } cases[] = {
        {{"0", "0"}, 2, 0},              // both zero
        {{"1", "2", "0"}, 3, 0},         // zero step
        {{"1", "2", "3", "4"}, 4, 0},    // too many values
        {{"5"}, 1, 0},                   // too few
        {{"12a", "3"}, 2, 1},            // a tail makes the first 0: 0 .. 3
        {{"x", "y"}, 2, 0},
        {{"", "7"}, 2, 1},
        {{"-", "+"}, 2, 0},
    };
    for (const Case &c : cases) {
        const char *list[8] = {"Opt"};
        for (int i = 0; i < c.count; i++)
            list[1 + i] = c.v[i];
        list[1 + c.count] = nullptr;
        list[2 + c.count] = nullptr;
        ProtoOption o;
        ASSERT_EQ(PROTOCOL_ParseOptions(list, &o, 1), 1);
        EXPECT_EQ(o.numeric, c.numeric) << c.v[0] << " " << (c.v[1] ? c.v[1] : "");
        EXPECT_EQ(o.count, c.count);
    }
}

TEST(ProtocolOptions, HostileLists)
{
    EXPECT_EQ(PROTOCOL_ParseOptions(nullptr, nullptr, 4), 0);
    const char *const empty[] = {nullptr};
    ProtoOption o[4];
    EXPECT_EQ(PROTOCOL_ParseOptions(empty, o, 4), 0);

    // Out-of-range numbers saturate; a negative step keeps its low and high halves.
    const char *const huge[] = {"Big", "-99999999999", "99999999999", "-5", nullptr, nullptr};
    ASSERT_EQ(PROTOCOL_ParseOptions(huge, o, 4), 1);
    EXPECT_EQ(o[0].numeric, 1);
    EXPECT_EQ(o[0].min, -2147483647 - 1);
    EXPECT_EQ(o[0].max, 2147483647);
    EXPECT_EQ(o[0].small_step, 0xFFFB);
    EXPECT_EQ(o[0].large_step, 0xFFFF);

    // A label without values, then more than four options: only four are used, in order.
    const char *const many[] = {"A", nullptr, "B", "x", nullptr, "C", "1", "2", nullptr,
                                "D", "y", "z", nullptr, "E", "q", nullptr, nullptr};
    ASSERT_EQ(PROTOCOL_ParseOptions(many, o, 8), 4);
    EXPECT_STREQ(o[0].name, "A");
    EXPECT_EQ(o[0].count, 0);
    EXPECT_STREQ(o[1].name, "B");
    EXPECT_STREQ(o[2].name, "C");
    EXPECT_STREQ(o[3].name, "D");
    EXPECT_STREQ(o[3].values[1], "z");
    EXPECT_EQ(PROTOCOL_ParseOptions(many, o, 2), 2);

    // Display texts: an index outside the list (from a damaged model file) shows nothing.
    char text[16];
    PROTOCOL_ParseOptions(many, o, 4);
    EXPECT_STREQ(PROTOCOL_OptionValueText(text, sizeof(text), &o[3], 1), "z");
    EXPECT_STREQ(PROTOCOL_OptionValueText(text, sizeof(text), &o[3], 2), "");
    EXPECT_STREQ(PROTOCOL_OptionValueText(text, sizeof(text), &o[3], -1), "");
    EXPECT_STREQ(PROTOCOL_OptionValueText(text, sizeof(text), &o[0], 0), "");
    EXPECT_STREQ(PROTOCOL_OptionValueText(text, sizeof(text), &o[2], -32768), "-32768");
    EXPECT_STREQ(PROTOCOL_OptionValueText(text, 3, &o[2], 1234), "12");
}

}  // namespace
