// The tune player: the sound file, volumes, durations, beeps and the clock-context mailbox,
// heard through the test platform's buzzer.
#include "config/tx.h"
#include "music.h"
#include "sound_sink.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The part of a tp::SoundNote that most checks compare. Tests that need the length really played
// or the loudness read samples and peak from tp::sound_notes() instead.
struct Heard {
    unsigned freq, volume, msec;
    bool operator==(const Heard &) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Heard;
// without it a failed comparison prints raw bytes.
void PrintTo(const Heard &h, std::ostream *os) { *os << h.freq << " Hz " << h.volume << "% " << h.msec << " ms"; }

std::vector<Heard> heard()
{
    std::vector<Heard> out;
    for (const tp::SoundNote &n : tp::sound_notes())
        out.push_back({n.freq, n.volume, n.msec});
    return out;
}

class MusicTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // The sound file is opened by a relative path, so the whole process moves into a scratch
        // directory and has to remember the way back.
        ASSERT_NE(getcwd(saved_cwd, sizeof(saved_cwd)), nullptr);
        root = tp::fresh_data_dir();
        tp::enter_data_dir();
        SOUND_Init();
    }
    static void TearDownTestSuite()
    {
        // Leaves the scratch directory before deleting it, so the process is not left in a
        // directory that no longer exists.
        ASSERT_EQ(chdir(saved_cwd), 0);
        std::filesystem::remove_all(root);
    }
    void SetUp() override
    {
        // The order matters: requests are played at once only outside the clock context, the
        // pending one may start a tune, SOUND_Stop ends that, and only then are the recorded notes
        // cleared.
        MUSIC_SetClockContext(0);
        MUSIC_PlayPending();  // nothing left over from an earlier test
        SOUND_Stop();
        // Ten is full volume, heard as 100%.
        Transmitter.volume = 10;
        tp::sound_clear();
        tp::clear_console();
    }
    // Covers a test that ends early while the clock context is still set.
    void TearDown() override { MUSIC_SetClockContext(0); }

    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before a tune is requested.
    static void write_sound(const std::string &text) { std::ofstream("media/sound.ini", std::ios::trunc) << text; }
    // Returns everything heard since the last tp::sound_clear(), not just this tune, so loops
    // clear first. `ms` must outlast the tune or its end is missed.
    static std::vector<Heard> play(Music music, u32 ms = 3000)
    {
        MUSIC_Play(music);
        tp::advance_ms(ms);
        return heard();
    }

    static char saved_cwd[4096];
    static std::string root;
};
char MusicTest::saved_cwd[4096];
std::string MusicTest::root;

}  // namespace

TEST(NoteMap, EqualTemperedScaleFrom220Hz)
{
    EXPECT_STREQ(note_map[0].str, "xx");
    EXPECT_EQ(note_map[0].note, 0);
    const char *const low[] = {"a", "ax", "b"};
    const char *const names[] = {"c", "cx", "d", "dx", "e", "f", "fx", "g", "gx", "a", "ax", "b"};
    for (int k = 1; k < NOTE_MAP_SIZE; k++) {
        // The first three notes carry no octave digit; from index 4 the names repeat every 12,
        // starting at c. Index 13 gives (13 - 4) % 12 = 9, "a", and 9 / 12 = 0, so "a0".
        const std::string name = k < 4 ? low[k - 1] : names[(k - 4) % 12] + std::to_string((k - 4) / 12);
        EXPECT_EQ(note_map[k].str, name) << k;
        // Index 13 is the 440 Hz reference and 12 steps double the frequency, so index 1 is 220 Hz
        // and index 63 is 440 * 2^(50/12), rounded to 7902.
        EXPECT_EQ(note_map[k].note, (u16)std::lround(440.0 * std::pow(2.0, (k - 13) / 12.0))) << name;
    }
    EXPECT_STREQ(note_map[13].str, "a0");
    EXPECT_EQ(note_map[13].note, 440);
    EXPECT_STREQ(note_map[63].str, "b4");
    EXPECT_EQ(note_map[63].note, 7902);
}

TEST_F(MusicTest, NotesRestsAndTheirSamples)
{
    // The second section checks that a tune ends with its own section: d1 must not be heard.
    write_sound("[alarm1]\nc1 = 100\nxx = 50\nc1 = 100\n[alarm2]\nd1 = 100\n");
    EXPECT_EQ(play(MUSIC_ALARM1), (std::vector<Heard>{{523, 100, 100}, {0, 100, 50}, {523, 100, 100}}));
    const auto notes = tp::sound_notes();
    ASSERT_EQ(notes.size(), 3u);
    // 100 ms at 44100 samples a second. The rest below keeps volume 100 in its record, and only
    // its peak shows that it is silent.
    EXPECT_EQ(notes[0].samples, 4410u);
    EXPECT_EQ(notes[1].samples, 2205u);
    EXPECT_EQ(notes[2].samples, 4410u);
    EXPECT_NEAR(notes[0].peak, 1.0f, 0.01f);
    EXPECT_EQ(notes[1].peak, 0.0f);
    EXPECT_FALSE(tp::sound_playing());
}

TEST_F(MusicTest, VolumeKeyScalesTheTransmitterVolume)
{
    // Each volume step is worth 10% of the key: 7 with 50 gives 35. Without a key the section
    // counts as 100. Keys outside 0 to 100 are held to that range, even one too long for an
    // integer.
    struct Case {
        u8 tx_volume;
        const char *key;  // the section's volume line, or "" for none
        unsigned expected;
    } cases[] = {
        {10, "volume = 50\n", 50}, {0, "volume = 50\n", 0},   {7, "volume = 50\n", 35},
        {10, "volume = 250\n", 100}, {5, "", 50},              {10, "volume = -20\n", 0},
        {10, "volume = 99999999999999999999\n", 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("tx ") + std::to_string(c.tx_volume) + " " + c.key);
        tp::sound_clear();
        Transmitter.volume = c.tx_volume;
        write_sound(std::string("[startup]\nc1 = 100\n") + c.key);  // volume may follow the notes
        play(MUSIC_STARTUP);
        const auto notes = tp::sound_notes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].volume, c.expected);
        EXPECT_NEAR(notes[0].peak, c.expected / 100.0f, 0.01f);
    }
}

TEST_F(MusicTest, DurationsAreTensOfMillisecondsInAByte)
{
    // The value is divided by 10 and kept in a byte: 109 gives 10, so 100 ms; 2600 gives 260,
    // which wraps to 4, so 40 ms. Below 10 the result is 0, which ends the tune, as do negative
    // values and text.
    struct Case {
        const char *value;
        int msec;  // -1: the note ends the tune and is not heard
    } cases[] = {{"100", 100}, {"109", 100}, {"2550", 2550}, {"2600", 40}, {"9", -1}, {"0", -1}, {"-50", -1}, {"abc", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        tp::sound_clear();
        write_sound(std::string("[saving]\nc1 = 100\nd1 = ") + c.value + "\ne1 = 100\n");
        const auto h = play(MUSIC_SAVING, 6000);
        if (c.msec < 0) {
            // The ending note also silences the valid e1 after it.
            EXPECT_EQ(h, (std::vector<Heard>{{523, 100, 100}}));
        } else {
            EXPECT_EQ(h, (std::vector<Heard>{{523, 100, 100}, {587, 100, (unsigned)c.msec}, {659, 100, 100}}));
        }
    }
}

TEST_F(MusicTest, EachEventPlaysItsOwnSection)
{
    // Each event's section plays a note of its own, so a wrong section table shows.
    static const char *const sections[] = {
        "startup", "shutdown", "volume", "alarm1", "alarm2", "alarm3", "alarm4",
        "batt_alarm", "done_binding", "timer_warning", "key_pressing", "saving", "max_len",
        "telem_alarm1", "telem_alarm2", "telem_alarm3", "telem_alarm4", "telem_alarm5", "telem_alarm6",
    };
    // A new event without a name here stops the build. The names must also follow the order of the
    // enum, as the loops use the index as the event.
    static_assert(sizeof(sections) / sizeof(sections[0]) == MUSIC_TOTAL);
    // "start" is the beginning of "startup", so a lookup that matched prefixes would play d1 for
    // that event.
    std::string file = "c1 = 100\n[start]\nd1 = 100\n";  // belong to no event
    for (int i = 0; i < MUSIC_TOTAL; i++)
        file += std::string("[") + sections[i] + "]\nunknown = 5\n" + note_map[20 + i].str + " = 30\n";
    write_sound(file);
    for (int i = 0; i < MUSIC_TOTAL; i++) {
        tp::sound_clear();
        EXPECT_EQ(play((Music)i, 100), (std::vector<Heard>{{note_map[20 + i].note, 100, 30}})) << sections[i];
    }
    tp::sound_clear();
    // One past the last event and a value far beyond it must both play nothing.
    MUSIC_Play((Music)MUSIC_TOTAL);
    MUSIC_Play((Music)200);
    tp::advance_ms(100);
    EXPECT_TRUE(heard().empty());
}

TEST_F(MusicTest, AtMostOneHundredNotes)
{
    // The last 20 notes differ from the first 100, so the checks show which notes were kept as
    // well as how many.
    std::string file = "[alarm3]\n";
    for (int i = 0; i < 120; i++)
        file += i < 100 ? "c1 = 10\n" : "d1 = 10\n";
    write_sound(file);
    const auto h = play(MUSIC_ALARM3);
    ASSERT_EQ(h.size(), 100u);
    for (const Heard &n : h)
        EXPECT_EQ(n.freq, 523u);
}

TEST_F(MusicTest, MissingSectionIsSilentAndQuiet)
{
    write_sound("[startup]\nc1 = 100\n[alarm2]\nvolume = 50\n");
    EXPECT_TRUE(play(MUSIC_ALARM4).empty());
    EXPECT_TRUE(play(MUSIC_ALARM2).empty());  // a section without notes
    // A section that is absent or has no notes is no error; only an unreadable file is reported.
    EXPECT_EQ(tp::console(), "");
}

TEST_F(MusicTest, MissingFileIsReportedAndSilent)
{
    std::filesystem::remove("media/sound.ini");
    EXPECT_TRUE(play(MUSIC_STARTUP).empty());
    EXPECT_EQ(tp::console(), "ERROR: Could not read media/sound.ini\n");
}

TEST_F(MusicTest, BeepsAlternateNoteAndRest)
{
    // Each beep brings its own rest, the last one included, so three beeps are six notes.
    MUSIC_Beep("d2", 100, 100, 3);
    tp::advance_ms(1000);
    const std::vector<Heard> three = {{1175, 100, 100}, {0, 100, 100}, {1175, 100, 100},
                                      {0, 100, 100},    {1175, 100, 100}, {0, 100, 100}};
    EXPECT_EQ(heard(), three);

    struct Case {
        const char *note;
        u16 duration, interval;
        u8 count;
        size_t notes;     // notes heard
        unsigned freq;    // of the beeps
    } cases[] = {
        {"c1", 10, 10, 0, 0, 0},       // nothing
        {"c1", 10, 10, 200, 100, 523}, // capped at 50 beeps
        {"zz", 100, 100, 2, 4, 0},     // unknown note: silence
        {nullptr, 100, 100, 1, 2, 0},
        {"c1", 60000, 10, 1, 2, 523},  // the longest note a byte holds
    };
    // Fifty beeps with their rests fill the same 100 notes that limit a tune from the file. A long
    // duration is held at 255 tens of milliseconds here, where the file's value would wrap.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.note ? c.note : "null");
        tp::sound_clear();
        Transmitter.volume = 4;
        MUSIC_Beep(c.note, c.duration, c.interval, c.count);
        tp::advance_ms(5000);
        const auto h = heard();
        ASSERT_EQ(h.size(), c.notes);
        // Odd entries are the rests, so only every second note is checked.
        for (size_t i = 0; i < h.size(); i += 2) {
            EXPECT_EQ(h[i].freq, c.freq);
            EXPECT_EQ(h[i].volume, 40u);
            EXPECT_EQ(h[i].msec, c.duration > 2550 ? 2550u : c.duration / 10 * 10u);
        }
    }
}

TEST_F(MusicTest, NewSoundCutsOffTheRunningTune)
{
    write_sound("[timer_warning]\nc1 = 1000\nd1 = 1000\n[volume]\n");
    // A request that finds nothing to play still ends the running tune after its current
    // note; so does one whose sound file is missing.
    for (bool file_missing : {false, true}) {
        SCOPED_TRACE(file_missing ? "missing file" : "empty section");
        tp::sound_clear();
        MUSIC_Play(MUSIC_TIMER_WARNING);
        tp::advance_ms(100);
        if (file_missing)
            std::filesystem::rename("media/sound.ini", "media/sound.tmp");
        // The file is looked for during this call, so it can be renamed back right after it.
        MUSIC_Play(MUSIC_VOLUME);
        if (file_missing)
            std::filesystem::rename("media/sound.tmp", "media/sound.ini");
        tp::advance_ms(3000);
        // The first note runs its full second although the request came after 100 ms, and d1 never
        // follows.
        EXPECT_EQ(heard(), (std::vector<Heard>{{523, 100, 1000}}));
    }

    tp::sound_clear();
    MUSIC_Play(MUSIC_TIMER_WARNING);
    tp::advance_ms(200);
    // Unlike the empty requests above, a sound with notes cuts into the current note: 200 ms are
    // 8820 samples.
    MUSIC_Beep("a0", 50, 50, 1);
    tp::advance_ms(3000);
    const auto notes = tp::sound_notes();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].freq, 523u);
    EXPECT_EQ(notes[0].samples, 8820u);  // 200 ms of its 1000
    EXPECT_EQ(notes[1].freq, 440u);
    EXPECT_EQ(notes[2].freq, 0u);
}

TEST_F(MusicTest, ClockContextRequestsWaitForTheMainContext)
{
    write_sound("[done_binding]\ng1 = 100\n[alarm1]\na1 = 100\n");
    MUSIC_SetClockContext(1);
    MUSIC_Play(MUSIC_ALARM1);
    MUSIC_Play(MUSIC_DONE_BINDING);  // replaces the unplayed request
    std::filesystem::rename("media/sound.ini", "media/sound.tmp");  // proves no file is read here
    tp::advance_ms(300);
    MUSIC_SetClockContext(0);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(tp::console(), "");
    std::filesystem::rename("media/sound.tmp", "media/sound.ini");

    MUSIC_PlayPending();
    MUSIC_PlayPending();  // the slot is empty again
    tp::advance_ms(300);
    // 784 Hz is g1 from the second request. The a1 of the first never sounds, and the second
    // MUSIC_PlayPending adds nothing.
    EXPECT_EQ(heard(), (std::vector<Heard>{{784, 100, 100}}));

    tp::sound_clear();
    MUSIC_SetClockContext(1);
    // A beep waits in the mailbox too and keeps its cap: 60 become 50 beeps, 100 notes lasting 10
    // s, well within the 20 s below.
    MUSIC_Beep("d2", 100, 100, 60);
    MUSIC_SetClockContext(0);
    EXPECT_TRUE(heard().empty());
    MUSIC_PlayPending();
    tp::advance_ms(20000);
    const auto h = heard();
    ASSERT_EQ(h.size(), 100u);
    EXPECT_EQ(h[0], (Heard{1175, 100, 100}));
    EXPECT_EQ(h[1], (Heard{0, 100, 100}));
}

TEST_F(MusicTest, ShippedSoundFileHasAShortTuneForEveryEvent)
{
    // Overwrites whatever sound file an earlier test left in the scratch directory.
    std::filesystem::copy_file(std::string(TARVEX_DATA_DIR) + "/media/sound.ini", "media/sound.ini",
                               std::filesystem::copy_options::overwrite_existing);
    for (int i = 0; i < MUSIC_TOTAL; i++) {
        SCOPED_TRACE(i);
        tp::sound_clear();
        const auto h = play((Music)i, 3000);
        ASSERT_FALSE(h.empty());
        unsigned total = 0;
        for (const Heard &n : h)
            total += n.msec;
        // The limit covers notes and rests together and is half of the 3000 ms listened to, so a
        // tune that is too long shows up here instead of being cut unnoticed.
        EXPECT_LE(total, 1500u);
        if (i == MUSIC_KEY_PRESSING) {
            EXPECT_EQ(h.size(), 1u);
            EXPECT_LE(total, 50u);
        }
    }
    EXPECT_EQ(tp::console(), "");
}
