// The load/save list: loading a model (the current one saved first), copying to a slot, a
// failed copy, templates, icons with their preview, layouts.
#include "fixture.h"

#include "pages/text/model_page.h"

namespace modeltest {
namespace {

// Drives the load/save list with scripted button presses against a throwaway copy of the data
// directory, then compares three places: the Model and Transmitter records, the files on disk and
// the text on the screen. A case first prepares a record or files, then opens the list for one
// type, picks a row and checks which page is left on top. Files are put in place before the list
// is opened. Relative paths work because the fixture has already entered the data directory.
class LoadSave : public ModelPageTest {
  protected:
    // The union shares its storage with the setup page and the sub-pages, so this pointer means
    // something only while the load/save page is the one showing.
    static guiScrollable_t *list() { return &PAGE_Objs<union model_page_obj>().loadsave.scrollable; }
    // From the model setup page, as the file selector opens it.
    static void open_list(int type)
    {
        // The setup page goes underneath first: it is what the cases expect to see again once the
        // list has closed itself.
        open(PAGEID_MODEL);
        open(PAGEID_LOADSAVE, type);
    }
    // Moves the selection to the row showing `text` and presses Enter.
    static void choose(const std::string &text)
    {
        // The title takes screen row 0, so screen row 1 is the first visible list row. With the
        // list unscrolled, "2: Heli 450" on screen row 2 gives list row 0 + 2 - 1 = 1. The text
        // must be visible already; nothing is scrolled to find it. The lower bound of 1 rejects
        // both a miss (-1) and a match in the title.
        int row = row_of(text);
        ASSERT_GE(row, 1) << text << "\n" << tp::screen_text();
        select_row(list(), GUI_ScrollableCurrentRow(list()) + row - 1);
        press(ENTER);
    }
};

TEST_F(LoadSave, ListsTheModelsWithTheCurrentOneMarkedUnsaved)
{
    Model.fixed_id = 77;  // an edit not yet on file
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // list reads it. It has a protocol but no name, which is what row 3 must cope with.
    std::ofstream("models/model3.ini") << "[radio]\nprotocol=DEVO\n";
    open_list(LOAD_MODEL);
    // rfind with position 0 can match only at the very start, which makes this a "starts with"
    // test that tolerates more text behind it.
    EXPECT_EQ(tp::screen_row(0).rfind("Press ENT to load", 0), 0u);
    EXPECT_NE(tp::screen_row(1).find("1: Trainer (unsaved)"), std::string::npos) << tp::screen_row(1);
    EXPECT_NE(tp::screen_row(2).find("2: Heli 450"), std::string::npos) << tp::screen_row(2);
    EXPECT_NE(tp::screen_row(3).find("3: NONE"), std::string::npos) << "no name key: " << tp::screen_row(3);
    EXPECT_EQ(GUI_GetSelected(), GUI_ShowScrollableRowCol(list(), 0, 0)) << "the current model is selected";
    // Loading counts the existing files; the copy case below expects 11 from the same shipped
    // directory, for its extra free number.
    EXPECT_EQ(PAGE_State<model_page>().total_items, 10);
}

TEST_F(LoadSave, ALongNameGivesWaySoTheRowEndsOnTheScreen)
{
    // Enough models for the scrollbar, whose column the rows must leave free.
    for (int i = 11; i <= 14; i++)
        std::filesystem::copy_file("models/model2.ini", "models/model" + std::to_string(i) + ".ini");
    // Rewritten after the loop, because copy_file throws if its target already exists. The name is
    // 22 characters long, as is the one given to the current model.
    std::ofstream("models/model12.ini") << "name=Twenty-two characters2\n";
    strlcpy(Model.name, "Twenty-two characters!", sizeof(Model.name));
    open_list(LOAD_MODEL);
    pass();
    const struct {
        int row;           // list row
        const char *text;  // the whole row as shown
    } cases[] = {
        {0, "1: Twenty-two chara.. (unsaved)"},  // selected: the marker takes the first cell
        {1, "2: Heli 450"},
        {11, "12: Twenty-two characters2"},  // a whole name fits beside its number
    };
    for (const auto &c : cases) {
        select_row(list(), c.row);
        pass();
        // The row is looked up again by its text after drawing, since selecting list row 11 may
        // have scrolled the list.
        const int r = row_of(c.text);
        ASSERT_GE(r, 1) << c.text << "\n" << tp::screen_text();
        const std::string row = tp::screen_row(r);
        // Takes as many characters from the end of the row as the expected text has, so a row with
        // something after the text fails although row_of found it.
        EXPECT_EQ(row.substr(row.size() - strlen(c.text)), c.text) << row;
        EXPECT_EQ(tp::screen_cell(tp::TEXT_COLS - 1, r), ' ') << "the last column is the scrollbar's: " << row;
    }

    // On the layout list the model rows carry "(M)" as well.
    PAGE_Pop();
    open(PAGEID_LOADSAVE, LOAD_LAYOUT);
    pass();
    // The three characters of "(M)" are taken from the name: 13 of its characters stay instead of
    // 16, and both forms of the row come to 31 characters.
    EXPECT_TRUE(on_screen("1: Twenty-two ch.. (unsaved)(M)")) << tp::screen_text();
}

TEST_F(LoadSave, LoadingSavesTheCurrentModelFirst)
{
    Model.fixed_id = 77;
    open_list(LOAD_MODEL);
    choose("2: Heli 450");
    EXPECT_EQ(Transmitter.current_model, 2);
    EXPECT_STREQ(Model.name, "Heli 450");
    // Model already holds the heli here, so finding the edit in model 1's file shows that it was
    // written before the record was overwritten.
    EXPECT_NE(file_text("models/model1.ini").find("fixed_id=77\n"), std::string::npos);
    EXPECT_NE(file_text("tx.ini").find("current_model=2\n"), std::string::npos) << "settings saved too";
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL) << "the list closes";
    EXPECT_TRUE(PROTOCOL_State() & PROTO_LOADED) << "the loaded model's radio is started";
}

TEST_F(LoadSave, AChangedModelThatCannotBeSavedIsNotReplaced)
{
    // Write-protected: the edit cannot reach the file, so loading another would lose it.
    std::filesystem::permissions("models/model1.ini", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
    // Kept to show further down that the refused save left the file's contents untouched, not
    // merely that an error was reported.
    const std::string before = file_text("models/model1.ini");
    Model.fixed_id = 77;
    open_list(LOAD_MODEL);
    choose("2: Heli 450");
    // The dialog's text is read from the screen, so one round of housekeeping runs before it is
    // looked for.
    pass();
    EXPECT_TRUE(on_screen("Can't write model 1:")) << tp::screen_text();
    EXPECT_TRUE(on_screen("model 2 is not loaded"));
    EXPECT_EQ(Transmitter.current_model, 1);
    EXPECT_STREQ(Model.name, "Trainer");
    EXPECT_EQ(Model.fixed_id, 77u) << "the edit is still there to be saved elsewhere";
    EXPECT_EQ(file_text("models/model1.ini"), before);
    press(ENTER);  // Ok
    EXPECT_EQ(PAGE_GetID(), PAGEID_LOADSAVE) << "the list stays, e.g. to copy the model to another number";

    // An unchanged model needs no writing: loading goes ahead.
    CONFIG_ReadModel(1);
    // Reading model 1 again dropped the edit, so the file, still write-protected, does not stand
    // in the way this time.
    choose("2: Heli 450");
    EXPECT_EQ(Transmitter.current_model, 2);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
}

TEST_F(LoadSave, CopyMakesTheCopyCurrentAndLeavesTheOldFile)
{
    const std::string before = file_text("models/model1.ini");
    strlcpy(Model.name, "Copied", sizeof(Model.name));
    open_list(SAVE_MODEL);
    EXPECT_EQ(tp::screen_row(0).rfind("Press ENT to copy to", 0), 0u);
    // One row past the last file: a new number to copy to.
    EXPECT_EQ(PAGE_State<model_page>().total_items, 11);
    // List rows count from 0 and model numbers from 1, so row 10 is number 11.
    select_row(list(), 10);
    GUI_RefreshScreen();
    EXPECT_TRUE(on_screen("11: NONE")) << tp::screen_text();
    press(ENTER);
    EXPECT_EQ(Transmitter.current_model, 11);
    EXPECT_STREQ(Model.name, "Copied");
    EXPECT_NE(file_text("models/model11.ini").find("name=Copied\n"), std::string::npos);
    // The new name was never saved under number 1, so it may appear in the copy alone.
    EXPECT_EQ(file_text("models/model1.ini"), before) << "the old number keeps its last saved state";
    EXPECT_FALSE(CONFIG_IsModelChanged());
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
}

TEST_F(LoadSave, AFailedCopySaysWhyAndChangesNothing)
{
    // A directory where the copy should go cannot be replaced by a file.
    std::filesystem::create_directory("models/model11.ini");
    // With a file inside, the directory cannot be cleared away by a plain remove, which would
    // succeed on an empty one.
    std::ofstream("models/model11.ini/keep") << "x";
    strlcpy(Model.name, "Edited", sizeof(Model.name));
    const std::string before = file_text("models/model1.ini");
    open_list(SAVE_MODEL);
    select_row(list(), 10);
    press(ENTER);
    pass();
    EXPECT_TRUE(on_screen("Copy to model 11")) << tp::screen_text();
    EXPECT_TRUE(on_screen("can't write"));
    EXPECT_EQ(Transmitter.current_model, 1);
    EXPECT_STREQ(Model.name, "Edited") << "the record stays as it was";
    // The model must still count as changed; otherwise a later save would skip the edit that the
    // failed copy did not store.
    EXPECT_TRUE(CONFIG_IsModelChanged());
    EXPECT_EQ(file_text("models/model1.ini"), before);
    EXPECT_TRUE(std::filesystem::is_directory("models/model11.ini"));
    press(ENTER);  // Ok
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PAGE_GetID(), PAGEID_LOADSAVE) << "the list stays for another choice";
}

TEST_F(LoadSave, ATemplateReplacesTheMixingOnly)
{
    CONFIG_ReadModel(2);  // the heli, with its own name and protocol
    // Remembered before the template is loaded, so the later comparison does not depend on which
    // protocol the heli file names.
    const Protocols protocol = Model.protocol;
    open_list(LOAD_TEMPLATE);
    EXPECT_TRUE(on_screen(": Plane")) << tp::screen_text();
    EXPECT_TRUE(on_screen(": Heli standard"));
    EXPECT_TRUE(on_screen(": Multirotor"));
    // Matches from the colon on, so the case does not depend on the number in front of the
    // template's name.
    choose(": Plane");
    EXPECT_STREQ(Model.name, "Heli 450");
    EXPECT_EQ(Model.protocol, protocol);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
}

TEST_F(LoadSave, IconsArePreviewedAndChosen)
{
    open_list(LOAD_ICON);
    pass();
    EXPECT_NE(tp::screen_row(1).find("Default"), std::string::npos);
    EXPECT_STREQ(PAGE_State<model_page>().iconstr, "modelico/plane.pbm") << "the type's icon for Default";
    // The preview sits on the screen, right of the list.
    const int preview_pixels = tp::screen_count(48 * 12, 8 * 18, 18 * 12, 12 * 18);
    EXPECT_GT(preview_pixels, 0);
    const int r = row_of("heli");
    // Screen row 1 holds "Default", so a real icon starts at row 2; its list row is then r - 1, as
    // the list is not scrolled.
    ASSERT_GE(r, 2);
    select_row(list(), r - 1);
    pass();
    EXPECT_STREQ(PAGE_State<model_page>().iconstr, "modelico/heli.pbm");
    press(ENTER);
    EXPECT_STREQ(Model.icon, "modelico/heli.pbm");
    ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);
    GUI_RefreshScreen();
    EXPECT_NE(tp::screen_row(1 + MODELROW_ICON).find("heli"), std::string::npos);

    open(PAGEID_LOADSAVE, LOAD_ICON);
    // Reuses r from the first visit, which relies on the listing giving the icons in the same
    // order again.
    EXPECT_EQ(GUI_GetSelected(), GUI_ShowScrollableRowCol(list(), r - 1, 0)) << "the model's icon is selected";
    select_row(list(), 0);
    press(ENTER);
    // "Default" is stored as an empty string, not as the path of the type's icon that the preview
    // showed for it.
    EXPECT_STREQ(Model.icon, "");
}

TEST_F(LoadSave, AnIconNameCutByTheListingIsLeftOut)
{
    std::filesystem::copy_file("modelico/heli.pbm", "modelico/longer_than_83.pbm");
    // The first 12 characters of this name read "glider01.pbm", which looks like a proper icon but
    // names no existing file. "glider02.pbm" is exactly 12 characters long and must be listed.
    std::filesystem::copy_file("modelico/heli.pbm", "modelico/glider01.pbm.old");
    std::filesystem::copy_file("modelico/heli.pbm", "modelico/glider02.pbm");
    open_list(LOAD_ICON);
    EXPECT_EQ(PAGE_State<model_page>().total_items, 5) << "Default, heli, plane, multi, glider02";
    EXPECT_TRUE(on_screen("glider02"));
    EXPECT_FALSE(on_screen("glider01")) << tp::screen_text();
    EXPECT_FALSE(on_screen("longer")) << tp::screen_text();
}

TEST_F(LoadSave, LayoutsComeFromLayoutFilesAndModels)
{
    // Opened from the main page's configuration instead of the model setup, so that is the page to
    // come back to.
    open(PAGEID_MAINCFG);
    open(PAGEID_LOADSAVE, LOAD_LAYOUT);
    EXPECT_TRUE(on_screen("default.ini")) << tp::screen_text();
    EXPECT_TRUE(on_screen("2: Heli 450(M)"));
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    choose("default.ini");
    // The layout was zeroed after the list opened, so a used element here must have come from
    // choosing default.ini.
    EXPECT_TRUE(ELEM_USED(Model.pagecfg2.elem[0]));
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
}

}  // namespace
}  // namespace modeltest
