// The on-screen keyboard: its layout on screen, typing, caps lock, deleting, the length
// and value limits with their tunes, and DONE and Exit.
#include "gui_fixture.h"
#include "config/tx.h"
#include "music.h"
#include "sound_sink.h"


namespace guitest {
namespace {

int callbacks;
void kb_done(guiObject_t *, void *) { callbacks++; }

// A text row with the given strings at the given text columns.
std::string row_with(std::initializer_list<std::pair<int, std::string>> parts)
{
    std::string row(tp::TEXT_COLS, ' ');
    for (const auto &[col, s] : parts)
        row.replace((size_t)col, s.size(), s);
    return rtrim(row);
}

unsigned notes_of(unsigned msec)
{
    unsigned n = 0;
    for (const tp::SoundNote &note : tp::sound_notes())
        n += note.msec == msec;
    return n;
}
constexpr unsigned KEY_TUNE_MS = 20;     // [key_pressing] of the shipped sound file
constexpr unsigned MAXLEN_TUNE_MS = 250; // [max_len]

class KeyboardTest : public DataDirGuiTest {
  protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Transmitter.volume = 10;
        tp::sound_clear();
        callbacks = 0;
        flag = 0;
        memset(text, 0, sizeof(text));
    }
    void open(enum KeyboardType type, s32 max)
    {
        GUI_CreateKeyboard(&kb, type, text, max, kb_done, &flag);
        GUI_RefreshScreen();
    }
    guiKeyboard_t kb;
    char text[16];
    int flag;
};

TEST_F(KeyboardTest, LettersLayoutOnScreen)
{
    open(KEYBOARD_ALPHA, 8);
    EXPECT_EQ(tp::screen_row(5), row_with({{6, "\x1cq w e r t y u i o p"}}));
    EXPECT_EQ(tp::screen_row(6), row_with({{8, "a s d f g h j k l"}}));
    EXPECT_EQ(tp::screen_row(7), row_with({{2, "\x1d"}, {10, "z x c v b n m"}, {29, "DEL"}}));
    EXPECT_EQ(tp::screen_row(8), row_with({{1, "012"}, {14, "SPACE"}, {28, "DONE"}}));

    press(DOWN);  // the highlight moves; caps lock shows capitals
    EXPECT_EQ(tp::screen_row(5), row_with({{7, "q w e r t y u i o p"}}));
    EXPECT_EQ(tp::screen_row(6), row_with({{7, "\x1c" "a s d f g h j k l"}}));
    press(DOWN);
    press(ENTER);
    EXPECT_EQ(tp::screen_row(6), row_with({{8, "A S D F G H J K L"}}));

    press(DOWN);  // the layout switch
    press(ENTER);
    GUI_RefreshScreen();
    EXPECT_EQ(tp::screen_row(5), row_with({{7, "1 2 3 4 5 6 7 8 9 0"}}));
    EXPECT_EQ(tp::screen_row(8), row_with({{0, "\x1c" "ABC"}, {14, "SPACE"}, {28, "DONE"}}));
}

TEST_F(KeyboardTest, TypingCapsLockAndDelete)
{
    open(KEYBOARD_ALPHA, 8);
    press(ENTER);
    press(RIGHT);
    press(ENTER);
    EXPECT_STREQ(text, "qw");
    press(DOWN);
    press(DOWN);  // row 2, column 1 (remembered): Z
    press(LEFT);  // caps lock
    press(ENTER);
    press(UP);    // column 0 of the row above: A
    press(ENTER);
    EXPECT_STREQ(text, "qwA");
    EXPECT_EQ(tp::screen_row(1), " qwA");

    press(DOWN);
    press(LEFT);  // wraps to DEL
    press(ENTER);
    EXPECT_STREQ(text, "qw");
    EXPECT_EQ(tp::screen_row(1), " qw");
    press(ENTER, 600);  // held: clears the whole text
    EXPECT_STREQ(text, "");

    press(DOWN);  // bottom row, column 2 at most: DONE; space is left of it
    press(LEFT);
    press(ENTER);
    EXPECT_STREQ(text, " ");
}

TEST_F(KeyboardTest, EveryMovePlaysTheKeyTuneAndTheLengthLimitItsOwn)
{
    open(KEYBOARD_ALPHA, 2);
    press(RIGHT);
    press(LEFT);
    press(DOWN, 600);  // the long press at 510 ms repeats the move
    EXPECT_EQ(notes_of(KEY_TUNE_MS), 4u);
    EXPECT_EQ(kb.last_row, 2) << "two rows down";
    press(UP);
    press(UP);  // back on row 0, column 0
    ASSERT_EQ(kb.lastchar, 'Q');

    press(ENTER);
    press(ENTER);
    EXPECT_EQ(notes_of(MAXLEN_TUNE_MS), 0u);
    press(ENTER);
    EXPECT_STREQ(text, "qq") << "the text stays at its maximum";
    EXPECT_EQ(notes_of(MAXLEN_TUNE_MS), 1u);
}

TEST_F(KeyboardTest, NumericLayoutRefusesValuesAboveTheMaximum)
{
    open(KEYBOARD_NUM, 100);
    press(ENTER);
    press(RIGHT);
    press(ENTER);
    press(RIGHT);
    press(ENTER);  // 123 > 100
    EXPECT_STREQ(text, "12");
    press(DOWN);
    press(DOWN);
    press(DOWN);  // DONE (the bottom row has two keys)
    press(LEFT);  // 0
    ASSERT_EQ(kb.lastchar, '0');
    press(ENTER);
    EXPECT_STREQ(text, "12") << "120 is refused too";
    strcpy(text, "1");
    press(ENTER);
    press(ENTER);
    EXPECT_STREQ(text, "100");
}

TEST_F(KeyboardTest, ExitCancelsAndDoneConfirms)
{
    flag = 5;
    open(KEYBOARD_ALPHA, 8);
    press(EXIT);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(callbacks, 1);
    press(ENTER);
    EXPECT_STREQ(text, "") << "the keyboard no longer listens";

    struct Case {
        int before, after;
    };
    for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{7, 7}}) {
        GUI_RemoveAllObjects();
        flag = c.before;
        callbacks = 0;
        open(KEYBOARD_ALPHA, 8);
        press(DOWN);
        press(DOWN);
        press(DOWN);
        press(LEFT);  // DONE
        press(ENTER);
        EXPECT_EQ(flag, c.after) << "from " << c.before;
        EXPECT_EQ(callbacks, 1);
    }
}

}  // namespace
}  // namespace guitest
