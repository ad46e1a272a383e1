// The edges of saving: protected files, read-only directories, file-size limits, leftovers of
// an interrupted save, and a model number that no list reaches.
#include "fixture.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

mode_t mode_of(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs `body` in a child process and returns its exit status (or 128 + the signal that killed
// it), so a save that kills the process fails the test instead of ending the test binary.
template <typename F>
int in_child(F body)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(ConfigTest, AWriteProtectedModelIsLeftAloneAndAReplacementKeepsTheMode)
{
    CONFIG_ReadModel(1);
    const std::string before = read_file("models/model1.ini");
    ASSERT_EQ(chmod("models/model1.ini", 0444), 0);
    strcpy(Model.name, "Protected?");
    tp::clear_console();
    EXPECT_EQ(CONFIG_WriteModel(1), 0);
    EXPECT_EQ(tp::console(), "Couldn't open file: models/model1.ini\n");
    EXPECT_EQ(read_file("models/model1.ini"), before);
    EXPECT_EQ(mode_of("models/model1.ini"), 0444u);
    EXPECT_TRUE(CONFIG_IsModelChanged());  // still to be saved once the file may be written

    ASSERT_EQ(chmod("models/model1.ini", 0640), 0);
    EXPECT_EQ(CONFIG_WriteModel(1), 1);
    EXPECT_NE(read_file("models/model1.ini").find("name=Protected?\n"), std::string::npos);
    EXPECT_EQ(mode_of("models/model1.ini"), 0640u);
    EXPECT_FALSE(fexists("models/model1.tmp"));

    ASSERT_EQ(chmod("tx.ini", 0600), 0);
    Transmitter.volume = 3;
    CONFIG_SaveTxIfNeeded();
    EXPECT_EQ(mode_of("tx.ini"), 0600u);
    EXPECT_NE(read_file("tx.ini").find("volume=3\n"), std::string::npos);
}

TEST_F(ConfigTest, AReadOnlyDirectoryWithAWritableFileIsWrittenInPlace)
{
    CONFIG_ReadModel(1);
    // A longer file first, so the rewrite must also cut the old tail off.
    write_file("models/model1.ini", read_file("models/model1.ini") + std::string(4000, '\n'));
    // The superuser may create files in any directory: run as nobody there.
    if (geteuid() == 0) {
        ASSERT_EQ(system(("chown -R 65534:65534 " + root).c_str()), 0);
    }
    const std::string out = root + "/child-console.txt";
    const int status = in_child([&] {
        if (geteuid() == 0 && setuid(65534) != 0)
            return 10;
        if (chmod("models", 0555) != 0)
            return 11;
        strcpy(Model.name, "InPlace");
        tp::clear_console();
        const int ok = CONFIG_WriteModel(1);
        std::ofstream(out) << tp::console();
        chmod("models", 0755);
        return ok == 1 ? 0 : 12;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(read_file(out), "Writing file in place: models/model1.ini\n");
    const std::string text = read_file("models/model1.ini");
    EXPECT_NE(text.find("name=InPlace\n"), std::string::npos);
    EXPECT_EQ(text.find("\n\n\n\n"), std::string::npos) << "the old tail was left";
    CONFIG_ReadModel(1);
    EXPECT_STREQ(Model.name, "InPlace");
}

TEST_F(ConfigTest, AFileSizeLimitFailsTheSaveInsteadOfKillingTheProgram)
{
    CONFIG_ReadModel(1);
    const std::string before = read_file("models/model1.ini");
    strcpy(Model.name, "TooBig");
    const std::string out = root + "/child-console.txt";
    const int status = in_child([&] {
        signal(SIGXFSZ, SIG_DFL);
        struct rlimit small = {64, 64};
        setrlimit(RLIMIT_FSIZE, &small);
        tp::clear_console();
        const int result = CONFIG_WriteModel(1);
        std::ofstream(out) << tp::console();
        return result == 0 ? 0 : 1;
    });
    ASSERT_EQ(status, 0) << "status above 128: killed by signal " << status - 128;
    EXPECT_EQ(read_file(out), "Couldn't write file: models/model1.ini\n");
    EXPECT_EQ(read_file("models/model1.ini"), before);
    EXPECT_FALSE(fexists("models/model1.tmp"));
}

TEST_F(ConfigTest, LeftoversOfAnInterruptedSaveAreRemovedOnlyBesideAnIntactFile)
{
    write_file("tx.tmp", "current_model=3\n[half");
    write_file("models/model2.tmp", "name=Half");
    write_file("models/model42.tmp", "name=Only copy\n");
    write_file("models/model3.ini", "");
    write_file("models/model3.tmp", "name=Three\n");
    tp::clear_console();
    CONFIG_LoadTx();
    const std::string console = tp::console();
    EXPECT_NE(console.find("Removed an unfinished save: tx.tmp\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Removed an unfinished save: models/model2.tmp\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Kept an unfinished save: models/model42.tmp (models/model42.ini is missing or empty)\n"),
              std::string::npos) << console;
    EXPECT_NE(console.find("Kept an unfinished save: models/model3.tmp"), std::string::npos) << console;
    EXPECT_FALSE(fexists("tx.tmp"));
    EXPECT_FALSE(fexists("models/model2.tmp"));
    EXPECT_TRUE(fexists("models/model42.tmp"));
    EXPECT_TRUE(fexists("models/model3.tmp"));
    EXPECT_TRUE(fexists("models/model2.ini"));
    EXPECT_EQ(Transmitter.current_model, 1);  // the half-written settings were not read
}

TEST_F(ConfigTest, AModelNumberBeyondTheModelListLoadsModelOne)
{
    const struct {
        const char *line;
        u8 expect;
        bool message;
    } cases[] = {
        {"current_model=255\n", 1, true},
        {"current_model=11\n", 1, true},  // the shipped list ends at model10
        {"current_model=10\n", 10, false},
        {"current_model=0\n", 0, false},  // the default model file
    };
    for (const auto &c : cases) {
        write_file("tx.ini", c.line);
        tp::clear_console();
        CONFIG_LoadTx();
        EXPECT_EQ(Transmitter.current_model, c.expect) << c.line;
        EXPECT_EQ(tp::console().find("is not in the model list: using model 1\n") != std::string::npos, c.message)
            << c.line << tp::console();
    }
    // A gap ends the list.
    std::remove("models/model4.ini");
    write_file("tx.ini", "current_model=6\n");
    CONFIG_LoadTx();
    EXPECT_EQ(Transmitter.current_model, 1);
}

}  // namespace
