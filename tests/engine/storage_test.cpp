// KeyValueStore: round trips, persistence across reopen, failures, damaged files.
#include "engine/storage.h"
#include "tests/temp_dir.h"
#include "engine/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Exercises the key-value store against real files in a temporary folder: ordinary reads and
// writes, refused operations, and files that are damaged, emptied or missing. The recovery tests
// prepare bytes on disk, open a store on them under a LogCapture, then check the log, the files
// set aside under a .corrupt-N name and the state of the opened store. A database may have -wal
// and -shm files beside it, so tests that copy or damage one must deal with these as well. Stores
// are closed, or left open on purpose, before files are touched, because closing changes what is
// on disk.
struct TempDir : testdirs::TempDir {
    TempDir() : testdirs::TempDir("store"), path(testdirs::TempDir::path()) {}
    fs::path path;
};

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives empty text, so a match
// with non-empty content also proves that the file exists.
std::string ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(KeyValueStore, RoundTripsAnyTextAndPersists) {
    TempDir dir;
    std::string file = dir.File("deep/er/store.db");  // parent folders are created
    // The explicit length 10 keeps the text after the nul (3 + 1 + 6 characters); without it the
    // string would end at "nul".
    const std::string tricky[] = {
        "",
        "plain",
        "it's \"quoted\"; DROP TABLE kv; --",
        std::string("nul\0inside", 10),
        "\xff\xfe not utf-8",
        std::string(200000, 'x'),
    };
    {
        // The block ends this store's life before the file is reopened, so the second half cannot
        // read from the first object's memory.
        eng::KeyValueStore store;
        ASSERT_TRUE(store.Open(file));
        for (size_t i = 0; i < std::size(tricky); ++i) {
            // Putting the value's start in the key tests awkward bytes in keys as well. The index
            // keeps keys distinct, and the cut at 40 turns the 200000-character value into a
            // 42-character key.
            std::string key = "k" + std::to_string(i) + tricky[i].substr(0, 40);
            ASSERT_TRUE(store.SetString(key, tricky[i]));
            // The default differs from each stored value, so a lost entry, even the empty one,
            // cannot pass.
            EXPECT_EQ(store.GetString(key, "def"), tricky[i]);
            EXPECT_TRUE(store.HasKey(key));
        }
        EXPECT_TRUE(store.SetString("PlayerData", "old"));
        EXPECT_TRUE(store.SetString("PlayerData", "new"));  // replaces
    }
    eng::KeyValueStore again;
    ASSERT_TRUE(again.Open(file));
    for (size_t i = 0; i < std::size(tricky); ++i) {
        // Must build keys exactly as the writing loop does.
        std::string key = "k" + std::to_string(i) + tricky[i].substr(0, 40);
        EXPECT_EQ(again.GetString(key, "def"), tricky[i]) << i;
    }
    EXPECT_EQ(again.GetString("PlayerData"), "new");
    // The table still exists: the quoted text above was data, not SQL.
    EXPECT_TRUE(again.SetString("after", "1"));
}

TEST(KeyValueStore, DefaultsDeleteAndDeleteAll) {
    TempDir dir;
    eng::KeyValueStore store;
    ASSERT_TRUE(store.Open(dir.File("s.db")));
    EXPECT_EQ(store.GetString("absent"), "");
    EXPECT_EQ(store.GetString("absent", "fallback"), "fallback");
    EXPECT_FALSE(store.HasKey("absent"));

    store.SetString("empty", "");
    EXPECT_TRUE(store.HasKey("empty"));  // stored empty text is not the same as absent
    EXPECT_EQ(store.GetString("empty", "fallback"), "");

    store.SetString("a", "1");
    store.SetString("b", "2");
    EXPECT_TRUE(store.DeleteKey("a"));
    // Deleting an absent key succeeds, since the key is gone afterwards either way.
    EXPECT_TRUE(store.DeleteKey("never-there"));
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetString("b"), "2");
    EXPECT_TRUE(store.DeleteAll());
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("empty"));
    store.Close();
    store.Close();  // twice is harmless
}

TEST(KeyValueStore, ClosedStoreFailsLoudlyAndReturnsDefaults) {
    eng::KeyValueStore store;
    eng::LogCapture cap;
    EXPECT_FALSE(store.SetString("PlayerData", "x"));
    EXPECT_FALSE(store.DeleteKey("PlayerData"));
    EXPECT_FALSE(store.DeleteAll());
    EXPECT_EQ(store.GetString("PlayerData", "def"), "def");
    // The count is taken after the read as well: three refused changes give three errors, and
    // returning a default adds none.
    EXPECT_EQ(cap.Count(eng::LogLevel::Error), 3);
    EXPECT_TRUE(cap.Contains("PlayerData"));
}

TEST(KeyValueStore, UnopenablePathFailsWithoutTouchingAnything) {
    TempDir dir;
    eng::LogCapture cap;
    eng::KeyValueStore store;
    // A directory where the file should be: not damage, so nothing is moved aside.
    fs::create_directories(dir.path / "store.db");
    EXPECT_FALSE(store.Open(dir.File("store.db")));
    EXPECT_TRUE(cap.Contains(eng::LogLevel::Error, dir.File("store.db")));
    // The first name a moved file would get; its absence shows the directory was left in place.
    EXPECT_FALSE(fs::exists(dir.File("store.db.corrupt-1")));
    EXPECT_FALSE(store.IsOpen());

    // A parent that cannot be created.
    std::ofstream(dir.File("blocker")) << "x";
    // The parent is a regular file, so no folder can be made there.
    EXPECT_FALSE(store.Open(dir.File("blocker/store.db")));
    EXPECT_FALSE(store.SetString("k", "v"));
}

TEST(KeyValueStore, GarbageFileIsMovedAsideAndANewStoreStarts) {
    TempDir dir;
    std::string file = dir.File("store.db");
    const std::string garbage = "this is not a database, but somebody's data " + std::string(5000, 'g');
    // The second round must choose .corrupt-2 and not overwrite the file kept by the first.
    for (int round = 1; round <= 2; ++round) {
        // Replaces the valid store left by the previous round. The temporary stream closes at the
        // end of the statement, so the bytes are written before Open.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << garbage;
        std::ofstream(file + "-wal", std::ios::binary | std::ios::trunc) << "stale journal";
        eng::LogCapture cap;
        eng::KeyValueStore store;
        ASSERT_TRUE(store.Open(file));
        std::string aside = file + ".corrupt-" + std::to_string(round);
        EXPECT_TRUE(cap.Contains(eng::LogLevel::Error, file));
        EXPECT_TRUE(cap.Contains(aside));
        EXPECT_EQ(ReadFile(aside), garbage);  // kept, byte for byte
        // The journal moves with its main file under a matching name, so it does not stay beside
        // the new store.
        EXPECT_EQ(ReadFile(aside + "-wal"), "stale journal");
        EXPECT_FALSE(store.HasKey("PlayerData"));
        EXPECT_TRUE(store.SetString("PlayerData", "fresh"));
        store.Close();
    }
}

TEST(KeyValueStore, DamagedPagesAreDetectedAndMovedAside) {
    TempDir dir;
    std::string file = dir.File("store.db");
    {
        eng::KeyValueStore store;
        ASSERT_TRUE(store.Open(file));
        // About 100000 bytes of values, enough to reach well past the region left intact below.
        for (int i = 0; i < 200; ++i) store.SetString("key" + std::to_string(i), std::string(500, 'v'));
    }
    // Fold the journal into the main file, then scribble over the middle of it, leaving
    // the header valid.
    {
        eng::KeyValueStore store;
        ASSERT_TRUE(store.Open(file));
    }
    std::string bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 20000u);
    // The first 4096 bytes stay untouched; from there every seventh byte (4096, 4103, 4110 and so
    // on) is overwritten.
    for (size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0xA5);
    // Without its side files the damaged main file has to be judged alone. Removing a file that
    // does not exist is not an error.
    fs::remove(file + "-wal");
    fs::remove(file + "-shm");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    eng::LogCapture cap;
    eng::KeyValueStore store;
    ASSERT_TRUE(store.Open(file));
    EXPECT_TRUE(cap.Contains(eng::LogLevel::Error, "damaged"));
    EXPECT_TRUE(fs::exists(file + ".corrupt-1"));
    EXPECT_TRUE(store.SetString("PlayerData", "fresh"));
    EXPECT_EQ(store.GetString("PlayerData"), "fresh");
}

// The files as a crash leaves them: copied while the store is open, before any close folds the
// log into the main file.
void SnapshotOpenStore(const std::string& file, const std::string& copy) {
    // The empty suffix is the main file. Side files take the copy's name so that they still belong
    // to it; copy_file throws if a target already exists.
    for (const char* suffix : {"", "-wal", "-shm"})
        if (fs::exists(file + suffix)) fs::copy_file(file + suffix, copy + suffix);
}

TEST(KeyValueStore, EmptiedOrMissingMainFileNextToALogIsKeptAsideNeverReplacedSilently) {
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "missing" : "emptied");
        // A new folder for each pass, so the number after .corrupt- starts at 1 both times.
        TempDir dir;
        std::string file = dir.File("prismora.db"), crashed = dir.File("crashed.db");
        {
            eng::KeyValueStore store;
            ASSERT_TRUE(store.Open(file));
            ASSERT_TRUE(store.SetString("PlayerData", "the player's record"));
            SnapshotOpenStore(file, crashed);
        }
        // An empty log would make this an ordinary new store and prove nothing.
        ASSERT_GT(fs::file_size(crashed + "-wal"), 0u);
        // Read now, because Open will move the log.
        const std::string wal = ReadFile(crashed + "-wal");
        if (missing) fs::remove(crashed);
        else fs::resize_file(crashed, 0);

        eng::LogCapture cap;
        eng::KeyValueStore store;
        ASSERT_TRUE(store.Open(crashed));
        EXPECT_TRUE(cap.Contains(eng::LogLevel::Error, "missing or empty next to a write-ahead log"));
        EXPECT_TRUE(cap.Contains(crashed + ".corrupt-1"));
        EXPECT_EQ(ReadFile(crashed + ".corrupt-1-wal"), wal);  // the log is kept, byte for byte
        // An emptied main file is moved along with its log; a missing one leaves nothing to move.
        EXPECT_EQ(fs::exists(crashed + ".corrupt-1"), !missing);
        EXPECT_FALSE(store.HasKey("PlayerData"));
    }
}

TEST(KeyValueStore, ALostLogCostsNothingThatWasSaved) {
    TempDir dir;
    std::string file = dir.File("prismora.db"), crashed = dir.File("crashed.db");
    eng::KeyValueStore store;
    ASSERT_TRUE(store.Open(file));
    ASSERT_TRUE(store.SetString("PlayerData", "first save"));
    // Two different saves, so that falling back to an older value would show.
    ASSERT_TRUE(store.SetString("PlayerData", "last save"));
    SnapshotOpenStore(file, crashed);
    // The log is deleted (or garbled past reading) after the crash.
    fs::remove(crashed + "-wal");
    fs::remove(crashed + "-shm");
    eng::LogCapture cap;
    eng::KeyValueStore reopened;
    ASSERT_TRUE(reopened.Open(crashed));
    // A main file with content and no log is not treated as damage.
    EXPECT_EQ(cap.Count(eng::LogLevel::Error), 0);
    // Only the copied main file is left to read from, so a save must already be in it when
    // SetString returns, without waiting for a close.
    EXPECT_EQ(reopened.GetString("PlayerData"), "last save");
}

TEST(KeyValueStore, TwoHandlesOnOneFileSeeEachOthersWrites) {
    TempDir dir;
    eng::KeyValueStore a, b;
    ASSERT_TRUE(a.Open(dir.File("s.db")));
    ASSERT_TRUE(b.Open(dir.File("s.db")));
    ASSERT_TRUE(a.SetString("k", "from a"));
    // Handle b was opened before the write, so it must look at the shared file again and not
    // answer from what it saw at opening.
    EXPECT_EQ(b.GetString("k"), "from a");
}

}  // namespace
