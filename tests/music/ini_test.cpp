// The INI reader: sections, separators, the comment rule, line pieces and error lines.
#include "config/ini.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Pair {
    std::string section, name, value;
    bool operator==(const Pair &) const = default;
};

void PrintTo(const Pair &p, std::ostream *os) { *os << "[" << p.section << "] '" << p.name << "' = '" << p.value << "'"; }

struct Collector {
    std::vector<Pair> pairs;
    std::string reject;  // a name the handler refuses (returns 0)
    std::string stop;    // a name at which the handler stops the parse (returns -1)
};

int collect(void *user, const char *section, const char *name, const char *value)
{
    Collector *c = static_cast<Collector *>(user);
    c->pairs.push_back({section, name, value});
    if (name == c->stop)
        return -1;
    return name == c->reject ? 0 : 1;
}

class IniTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/tarvex-ini-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }

    // Writes `text` byte for byte and parses it.
    int parse(const std::string &text)
    {
        const std::string path = dir + "/test.ini";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return ini_parse(path.c_str(), collect, &c);
    }

    static std::string dir;
    Collector c;
};
std::string IniTest::dir;

}  // namespace

TEST_F(IniTest, ByteOrderMarkAndCrLfParseLikePlainText)
{
    const std::string plain = "; settings\n[radio]\nname = KX12\nmode: 2\n\n[ui]\nlang=en\n";
    const int plain_result = parse(plain);
    const auto plain_pairs = c.pairs;
    ASSERT_EQ(plain_pairs.size(), 3u);
    EXPECT_EQ(plain_pairs[1], (Pair{"radio", "mode", "2"}));

    std::string crlf = "\xEF\xBB\xBF";
    for (char ch : plain)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    c.pairs.clear();
    EXPECT_EQ(parse(crlf), plain_result);
    EXPECT_EQ(c.pairs, plain_pairs);

    // Only the first line may carry the mark; elsewhere the bytes are part of the name.
    c.pairs.clear();
    parse("a=1\n\xEF\xBB\xBF" "b=2\n");
    ASSERT_EQ(c.pairs.size(), 2u);
    EXPECT_EQ(c.pairs[1].name, "\xEF\xBB\xBF" "b");
}

TEST_F(IniTest, SeparatorsSectionsAndComments)
{
    const int result = parse(
        "early = 1\n"          // before any section: empty section name
        "[radio]\n"
        "name: value\n"
        "a:b=c\n"              // '=' wins over an earlier ':'
        "key = a;b\n"          // ';' after a letter is text
        "key = a ;b\n"         // ';' after white space starts a comment
        "key = a\t;b\n"
        "key=;x\n"             // value starts right after the separator: not a comment
        "key = ;x\n"           // the blank before ';' counts: empty value
        "k = v#x\n"            // '#' inside a line is text
        "# comment = 1\n"
        "   ; comment = 1\n"
        "empty =\n"
        "  spaced name  =   spaced value  \n"
        "quoted = \"a b\"\n"
        "[ padded ]\n"         // the section name is not trimmed
        "x = 1\n"
        "[a ;b]\n"             // the comment hides ']': error on line 18
        "y = 2\n");
    EXPECT_EQ(result, 18);
    const std::vector<Pair> expected = {
        {"", "early", "1"},          {"radio", "name", "value"}, {"radio", "a:b", "c"},
        {"radio", "key", "a;b"},     {"radio", "key", "a"},      {"radio", "key", "a"},
        {"radio", "key", ";x"},      {"radio", "key", ""},       {"radio", "k", "v#x"},
        {"radio", "empty", ""},      {"radio", "spaced name", "spaced value"},
        {"radio", "quoted", "\"a b\""}, {" padded ", "x", "1"}, {" padded ", "y", "2"},
    };
    EXPECT_EQ(c.pairs, expected);
}

TEST_F(IniTest, UnclosedSectionIsAnErrorAndKeepsTheSection)
{
    EXPECT_EQ(parse("[one]\n[radio\nk = v\n"), 2);
    EXPECT_EQ(c.pairs, (std::vector<Pair>{{"one", "k", "v"}}));
}

TEST_F(IniTest, LongSectionNameIsCutTo49Characters)
{
    const std::string name(60, 's');
    EXPECT_EQ(parse("[" + name + "]\nk=v\n"), 0);
    ASSERT_EQ(c.pairs.size(), 1u);
    EXPECT_EQ(c.pairs[0].section, name.substr(0, 49));
}

TEST_F(IniTest, LongLinesAreReadIn199CharacterPieces)
{
    // 250 characters: the first piece is "k=" and 197 'v', the second "m=2" and 48 'w'.
    const std::string line = "k=" + std::string(197, 'v') + "m=2" + std::string(48, 'w');
    ASSERT_EQ(line.size(), 250u);
    EXPECT_EQ(parse(line + "\nno separator\n"), 3);  // both pieces counted as lines
    const std::vector<Pair> expected = {{"", "k", std::string(197, 'v')}, {"", "m", "2" + std::string(48, 'w')}};
    EXPECT_EQ(c.pairs, expected);

    // A line of exactly 199 characters leaves its line end as a blank piece of its own.
    c.pairs.clear();
    EXPECT_EQ(parse("k=" + std::string(197, 'v') + "\nbad\n"), 3);
}

TEST_F(IniTest, EmptyFileReturnsZeroWithoutCallingTheHandler)
{
    EXPECT_EQ(parse(""), 0);
    EXPECT_EQ(parse("\n\n   \n; only comments\n"), 0);
    EXPECT_TRUE(c.pairs.empty());
}

TEST_F(IniTest, FirstErrorLineIsReturnedAndParsingGoesOn)
{
    c.reject = "refused";
    EXPECT_EQ(parse("a=1\nrefused=2\nno separator\nb=3\n"), 2);
    ASSERT_EQ(c.pairs.size(), 3u);
    EXPECT_EQ(c.pairs[2], (Pair{"", "b", "3"}));

    c.pairs.clear();
    EXPECT_EQ(parse("a=1\n[broken\nrefused=2\n"), 2);
}

TEST_F(IniTest, HandlerMinusOneStopsAfterThatLine)
{
    c.stop = "stop";
    EXPECT_EQ(parse("a=1\nstop=2\nb=3\n"), 2);
    EXPECT_EQ(c.pairs.size(), 2u);

    // An earlier error keeps its line number.
    c.pairs.clear();
    EXPECT_EQ(parse("bad\nstop=2\nb=3\n"), 1);
    EXPECT_EQ(c.pairs.size(), 1u);
}

TEST_F(IniTest, MissingFileGivesMinusOne)
{
    EXPECT_EQ(ini_parse((dir + "/no such file.ini").c_str(), collect, &c), -1);
    EXPECT_EQ(CONFIG_IniParse((dir + "/no such file.ini").c_str(), collect, &c), -1);
    EXPECT_TRUE(c.pairs.empty());
}

TEST_F(IniTest, HostileBytesStayWithinTheBuffers)
{
    // No line end at all, embedded NULs, control bytes: every piece stays within bounds.
    std::string garbage(5000, '=');
    u32 seed = 12345;
    for (char &ch : garbage) {
        seed = seed * 1103515245u + 12345u;
        ch = (char)(seed >> 16);
    }
    garbage += std::string(3000, '[');
    garbage += std::string("\0\0k=v\0tail", 10);
    parse(garbage);
    for (const Pair &p : c.pairs) {
        EXPECT_LT(p.section.size(), 50u);
        EXPECT_LT(p.name.size() + p.value.size(), 200u);
    }

    // A line of 10000 characters without separators is 51 error pieces; the next line is 52.
    c.pairs.clear();
    EXPECT_EQ(parse(std::string(10000, 'x') + "\nk=v\n"), 1);
    ASSERT_EQ(c.pairs.size(), 1u);
}

TEST_F(IniTest, PieceCountOfAVeryLongLine)
{
    c.reject = "k";
    EXPECT_EQ(parse(std::string(10000, ' ') + "\nk=v\n"), 52);  // 10000 / 199 rounds up to 51
}
