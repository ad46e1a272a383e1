// Every configuration test runs in its own copy of the shipped data directory.
#pragma once

#include "config/hardware.h"
#include "config/model.h"
#include "config/records.h"
#include "config/tx.h"
#include "protocol/interface.h"
#include "telemetry.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

// Runs each test inside a fresh copy of the data directory, with no protocol overrides, the
// transmitter settings loaded and the console empty. SetUp enters the directory before loading,
// because paths such as models/model1.ini are relative. The static helpers write and read files
// there, load model text, and search the global Model; age and untouched work as a pair to detect
// rewrites.
class ConfigTest : public ::testing::Test {
  protected:
    std::string root;

    void SetUp() override
    {
        PROTOCOL_DeInit();
        for (int p = 0; p < (int)PROTOCOL_COUNT; p++)
            PROTOCOL_OverrideEntry(p, nullptr);
        tp::reset();
        root = tp::fresh_data_dir();
        tp::enter_data_dir();
        CONFIG_LoadTx();
        tp::clear_console();
    }

    void TearDown() override
    {
        for (int p = 0; p < (int)PROTOCOL_COUNT; p++)
            PROTOCOL_OverrideEntry(p, nullptr);
        // The directory is left before it is deleted, so the process does not stay in a removed
        // one.
        if (chdir("/") == 0)
            std::filesystem::remove_all(root);
    }

    static void write_file(const std::string &path, const std::string &text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    static std::string read_file(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Sets a file's modification time far into the past, so any rewrite shows.
    static void age(const std::string &path)
    {
        struct utimbuf t = {1000000, 1000000};
        ASSERT_EQ(utime(path.c_str(), &t), 0) << path;
    }

    static bool untouched(const std::string &path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && st.st_mtime == 1000000;
    }

    // Loads a model file with the given text as model number n.
    static void load_model_text(int n, const std::string &text)
    {
        write_file("models/model" + std::to_string(n) + ".ini", text);
        tp::clear_console();
        CONFIG_ReadModel(n);
    }

    static int active_mixers()
    {
        int n = 0;
        // The mask drops the inversion bit; counting ends at the first slot without a source.
        while (n < MIXER_COUNT && (Model.mixers[n].src & 0x7F))
            n++;
        return n;
    }

    static const struct Mixer *mixer_for(unsigned dest, int nth = 0)
    {
        // nth falls by one at each match, so 0 returns the first mixer with that zero-based
        // destination.
        for (const auto &m : Model.mixers)
            if ((m.src & 0x7F) && m.dest == dest && nth-- == 0)
                return &m;
        return nullptr;
    }
};
