// Shared utilities: CRC-32, the id generator, UTF-8, strings and number parsing.
#include "common.h"

#include <gtest/gtest.h>
#include <cstring>

// Feeds the shared helpers fixed inputs and compares the results with known values, mostly from
// tables of cases. The id generator is instead checked against a second, step-by-step
// implementation. The tests need no order: each uses its own local buffers, and only the
// long-string copy writes to a shared one, tempstring.
TEST(Crc, StandardCheckValue)
{
    EXPECT_EQ(Crc("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc("", 0), 0u);
}

TEST(Lfsr, InputBitsFlipAsDocumented)
{
    // One step with input bit 1 flips bits 0..30; with input bit 0 flips all 32 bits.
    u32 a = 0;
    update_lfsr(&a, 0xFF);
    u32 b = 0;
    update_lfsr(&b, 0x00);
    EXPECT_NE(a, b);
    // Reference computed step by step.
    auto ref = [](u32 s, u8 in) {
        for (int i = 0; i < 8; i++) {
            u32 bit = (in >> i) & 1;
            u32 fb = (s & 1) ? 0x80200003u : 0;
            // The feedback is taken from bit 0 before the shift drops it. From state 0 with input
            // 0, the first step gives 0xFFFFFFFF; the second has bit 0 set, so feedback applies
            // and gives 0x00200003.
            s = (s >> 1) ^ fb ^ ~(bit << 31);
        }
        return s;
    };
    for (u32 seed : {0u, 1u, 0xDEADBEEFu, ID_SEED_A}) {
        for (u8 in : {0, 1, 0x5A, 0xFF}) {
            u32 s = seed;
            EXPECT_EQ(rand32_r(&s, in), ref(seed, in));
            // The new state is also stored through the pointer, so the next call continues from
            // it.
            EXPECT_EQ(s, ref(seed, in));
        }
    }
    // First step with input 0 from zero: every step flips all bits, no feedback on bit 0 = 0.
    u32 z = 0;
    update_lfsr(&z, 0);
    EXPECT_EQ(z, ref(0, 0));
}

TEST(Utf8, DecodesByLeadByte)
{
    struct Case {
        const char *text;
        u32 code;
        int len;
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
    };
    for (const auto &c : cases) {
        u32 ch = 0;
        // The result points just past the character. For E2 82 AC the payload bits 2, 0x02 and
        // 0x2C join as 0x2000 + 0x80 + 0x2C = 0x20AC, and the pointer moves by 3.
        const char *next = utf8_to_u32(c.text, &ch);
        ASSERT_NE(next, nullptr) << c.text;
        EXPECT_EQ(ch, c.code);
        EXPECT_EQ(next - c.text, c.len);
    }
    u32 ch;
    EXPECT_EQ(utf8_to_u32("\x80", &ch), nullptr);  // a continuation byte cannot lead
    EXPECT_EQ(utf8_to_u32("\xFF", &ch), nullptr);
    EXPECT_EQ(utf8_to_u32("\xE2\x82", &ch), nullptr);  // cut short by the terminator
}

TEST(Strings, StrlcpyTruncatesAndTerminates)
{
    char buf[4];
    // The return value is the full source length, not the copied one, so a result of at least the
    // buffer size means truncation.
    EXPECT_EQ(strlcpy(buf, "abcdef", sizeof(buf)), 6u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(strlcpy(buf, "ab", sizeof(buf)), 2u);
    EXPECT_STREQ(buf, "ab");
    buf[0] = 'x';
    // With size 0 even the terminator has no room, but the length is still returned.
    EXPECT_EQ(strlcpy(buf, "zz", 0), 2u);
    EXPECT_EQ(buf[0], 'x');

    char big[TEMPSTRING_LEN + 10];
    memset(big, 'q', sizeof(big) - 1);
    big[sizeof(big) - 1] = '\0';
    tempstring_cpy(big);
    EXPECT_EQ(strlen(tempstring), (size_t)TEMPSTRING_LEN - 1);
}

TEST(Strings, ExactAtoiRejectsTrailingText)
{
    struct Case {
        const char *text;
        // A rejected text gives 0, which callers cannot tell from a real "0". Too large a number
        // stops at the int maximum.
        int value;
    } cases[] = {{"12a", 0}, {"-7", -7}, {"0", 0}, {"42", 42}, {"", 0}, {"-", 0}, {" 5", 0}, {"99999999999", 0x7FFFFFFF}};
    for (const auto &c : cases)
        EXPECT_EQ(exact_atoi(c.text), c.value) << c.text;
}

TEST(Format, Conversions)
{
    char buf[64];
    struct Case {
        const char *expect;
        // Lambdas without captures convert to this pointer, so each row can pass its own argument
        // types.
        void (*run)(char *);
    } cases[] = {
        {"000ff", [](char *b) { tfp_sprintf(b, "%05x", 255); }},
        {"  a", [](char *b) { tfp_sprintf(b, "%3s", "a"); }},
        {"-12", [](char *b) { tfp_sprintf(b, "%d", -12); }},
        {"  -12", [](char *b) { tfp_sprintf(b, "%5d", -12); }},
        {"-0012", [](char *b) { tfp_sprintf(b, "%05d", -12); }},
        {"4294967295", [](char *b) { tfp_sprintf(b, "%u", 0xFFFFFFFFu); }},
        {"DEADBEEF", [](char *b) { tfp_sprintf(b, "%X", 0xDEADBEEFu); }},
        {"7 x %", [](char *b) { tfp_sprintf(b, "%ld %c %%", 7L, 'x'); }},
        {"ab", [](char *b) { const char *f = "a%qb"; tfp_sprintf(b, f, 0); }},  // unknown type: prints nothing
        {"-5 4000000000", [](char *b) { tfp_sprintf(b, "%ld %lu", -5L, 4000000000UL); }},
        {"-2147483648", [](char *b) { tfp_sprintf(b, "%d", (int)0x80000000u); }},
    };
    for (const auto &c : cases) {
        // The filler makes a missing terminator show up as trailing Zs.
        memset(buf, 'Z', sizeof(buf));
        c.run(buf);
        EXPECT_STREQ(buf, c.expect);
    }
}

TEST(Format, SnprintfLimitsAndTerminates)
{
    char buf[8];
    memset(buf, 'Z', sizeof(buf));
    // The size counts the terminator: 4 leaves room for three digits, and buf[4] is the first byte
    // that must stay untouched.
    tfp_snprintf(buf, 4, "%d", 12345);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(buf[4], 'Z');
    tfp_snprintf(buf, 1, "%s", "abc");
    EXPECT_STREQ(buf, "");
    memset(buf, 'Z', sizeof(buf));
    tfp_snprintf(buf, 0, "%s", "abc");  // no room: nothing written, not even a terminator
    tfp_snprintf(buf, -3, "%s", "abc");
    EXPECT_EQ(buf[0], 'Z');
}
