// Language files: listed by name, the first line is the display name.
#include "fixture.h"

#include "config/language.h"

// Checks that language names are found by number, starting at 1, and come without byte order mark
// or line ending. readme.txt is not counted, so number 2 fails at first.
TEST_F(ConfigTest, LanguageNamesComeFromTheFirstLine)
{
    std::filesystem::create_directory("language");
    write_file("language/lang_de.txt", "\xEF\xBB\xBF" "Deutsch\r\nrest\n");
    write_file("language/readme.txt", "not a language\n");
    char name[8];
    EXPECT_EQ(CONFIG_LanguageName(1, name, sizeof(name)), 1);
    EXPECT_STREQ(name, "Deutsch");
    EXPECT_EQ(CONFIG_LanguageName(2, name, sizeof(name)), 0);
    EXPECT_EQ(CONFIG_LanguageName(0, name, sizeof(name)), 0);
    write_file("language/lang_xx.txt", "A very long language name\n");
    write_file("language/lang_de.txt", "");
    int found = 0;
    // Either file may be listed first, so both numbers are tried; one name fills all 7 characters.
    for (u8 i = 1; i <= 2; i++)
        if (CONFIG_LanguageName(i, name, sizeof(name)) && strlen(name) == sizeof(name) - 1)
            found++;
    EXPECT_EQ(found, 1);  // cut to the buffer
    EXPECT_EQ(CONFIG_ReadLang(2), 2);
}
