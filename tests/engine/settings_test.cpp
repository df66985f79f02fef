// Settings file: defaults, overrides, named complaints; data directory rules.
#include "engine/settings.h"
#include "tests/temp_dir.h"
#include "engine/paths.h"
#include "engine/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Checks how settings are read and reported, and how data directories are named and created. Most
// settings tests write JSON into a temporary folder, load it while a LogCapture is alive, then
// compare the result with a default-constructed Settings and search the captured lines. The
// capture must exist before the call under test. The path tests change process-wide environment
// variables, so each change sits in a scope guard. The derived TempDir copies the base's path into
// a field, which works because a base is constructed before the members.
struct TempDir : testdirs::TempDir {
    TempDir() : testdirs::TempDir("settings"), path(testdirs::TempDir::path()) {}
    fs::path path;
};

// Comparing the JSON forms covers each field that ToJson writes in one check; a field left out of
// ToJson would go unnoticed here.
void ExpectDefaults(const eng::Settings& s) {
    eng::Settings d;
    EXPECT_EQ(s.ToJson(), d.ToJson());
}

TEST(Settings, DefaultsAreUsableAddresses) {
    eng::Settings s;
    for (const std::string* url : {&s.liveServerUrl, &s.testServerUrl, &s.networkTimeUrl,
                                   &s.termsUrl, &s.privacyUrl}) {
        // A search from the end starting at position 0 can match only at index 0, so this is a
        // starts-with test.
        EXPECT_EQ(url->rfind("https://", 0), 0u) << *url;
    }
    // Only the two server addresses are held to having no trailing slash.
    EXPECT_NE(s.liveServerUrl.back(), '/');
    EXPECT_NE(s.testServerUrl.back(), '/');
    EXPECT_NE(s.supportMail.find('@'), std::string::npos);
    EXPECT_FALSE(s.debug);
    EXPECT_FALSE(s.deleteAll);
    EXPECT_EQ(s.nativeLayer, "fallback");
    EXPECT_TRUE(s.caBundle.empty());
}

TEST(Settings, MissingFileGivesDefaultsSilently) {
    TempDir dir;
    eng::LogCapture cap;
    // An absent file is a normal state, unlike the unreadable ones further down, which must log an
    // error.
    ExpectDefaults(eng::Settings::Load((dir.path / "none.json").string()));
    EXPECT_TRUE(cap.lines().empty());
}

TEST(Settings, EveryKeyOverrides) {
    TempDir dir;
    // The flags, the layer and the bundle path differ from the defaults checked above, so an
    // ignored key would show. The plain http address must be accepted too.
    std::string file = dir.Write("s.json", R"({
        "liveServerUrl": "https://live.test", "testServerUrl": "http://127.0.0.1:9",
        "networkTimeUrl": "https://time.test/", "supportMail": "a@b.test",
        "termsUrl": "https://t.test", "privacyUrl": "https://p.test",
        "debug": true, "deleteAll": true, "nativeLayer": "simulated", "caBundle": "/etc/ca.pem"})");
    eng::LogCapture cap;
    eng::Settings s = eng::Settings::Load(file);
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_EQ(s.liveServerUrl, "https://live.test");
    EXPECT_EQ(s.testServerUrl, "http://127.0.0.1:9");
    EXPECT_EQ(s.networkTimeUrl, "https://time.test/");
    EXPECT_EQ(s.supportMail, "a@b.test");
    EXPECT_EQ(s.termsUrl, "https://t.test");
    EXPECT_EQ(s.privacyUrl, "https://p.test");
    EXPECT_TRUE(s.debug);
    EXPECT_TRUE(s.deleteAll);
    EXPECT_EQ(s.nativeLayer, "simulated");
    EXPECT_EQ(s.caBundle, "/etc/ca.pem");
    // ToJson is a complete file that reads back the same.
    EXPECT_EQ(eng::Settings::FromJson(s.ToJson()).ToJson(), s.ToJson());
}

TEST(Settings, BadFilesAreNamedAndGiveDefaults) {
    TempDir dir;
    // The first two texts fail to parse; the third is valid JSON with the wrong top-level type.
    struct Case {
        std::string name, text, expect;
    } cases[] = {
        {"broken.json", "{\"debug\": tru", "is not valid JSON"},
        {"empty.json", "", "is not valid JSON"},
        {"array.json", "[1, 2]", "expected a JSON object"},
    };
    for (const auto& c : cases) {
        std::string file = dir.Write(c.name, c.text);
        // A new capture per case keeps an earlier file's message from satisfying this one.
        eng::LogCapture cap;
        ExpectDefaults(eng::Settings::Load(file));
        EXPECT_TRUE(cap.Contains(eng::LogLevel::Error, file)) << c.name;
        EXPECT_TRUE(cap.Contains(c.expect)) << c.name;
    }
    eng::LogCapture cap;
    // The path exists, so this must not pass as the silent missing-file case.
    ExpectDefaults(eng::Settings::Load(dir.path.string()));  // a directory, not a file
    EXPECT_TRUE(cap.Contains(eng::LogLevel::Error, dir.path.string()));
}

TEST(Settings, UnknownKeysAndWrongTypesAreNamedAndKeepDefaults) {
    eng::LogCapture cap;
    // Wrong types are not converted: 1 does not count as true, and null is a complaint rather than
    // a request for the default.
    eng::Settings s = eng::Settings::FromJson(nlohmann::json::parse(R"({
        "debug": 1, "deleteAll": "yes", "liveServerUrl": 42, "caBundle": null,
        "nativeLayer": "android", "colour": "blue", "termsUrl": "https://ok.test"})"));
    eng::Settings d;
    EXPECT_EQ(s.debug, d.debug);
    EXPECT_EQ(s.deleteAll, d.deleteAll);
    EXPECT_EQ(s.liveServerUrl, d.liveServerUrl);
    EXPECT_EQ(s.caBundle, d.caBundle);
    // The value is a string, so its type is right; it is refused because it is not one of the two
    // accepted names.
    EXPECT_EQ(s.nativeLayer, "fallback");
    EXPECT_EQ(s.termsUrl, "https://ok.test");  // good keys beside bad ones still count

    EXPECT_TRUE(cap.Contains(eng::LogLevel::Warning, "\"debug\" must be a boolean"));
    EXPECT_TRUE(cap.Contains(eng::LogLevel::Warning, "\"deleteAll\" must be a boolean"));
    EXPECT_TRUE(cap.Contains(eng::LogLevel::Warning, "\"liveServerUrl\" must be a string"));
    EXPECT_TRUE(cap.Contains(eng::LogLevel::Warning, "\"caBundle\" must be a string"));
    EXPECT_TRUE(cap.Contains(eng::LogLevel::Warning, "\"nativeLayer\" must be \"fallback\" or \"simulated\""));
    EXPECT_TRUE(cap.Contains(eng::LogLevel::Warning, "unknown key \"colour\""));
    // One warning for each of the six bad keys; the valid termsUrl adds none.
    EXPECT_EQ(cap.Count(eng::LogLevel::Warning), 6);
}

TEST(Settings, FileWarningsNameTheFile) {
    TempDir dir;
    std::string file = dir.Write("s.json", R"({"debgu": true})");
    eng::LogCapture cap;
    eng::Settings s = eng::Settings::Load(file);
    EXPECT_FALSE(s.debug);
    EXPECT_TRUE(cap.Contains(eng::LogLevel::Warning, "unknown key \"debgu\""));
    // FromJson sees only parsed data, so the path has to come from Load.
    EXPECT_TRUE(cap.Contains(eng::LogLevel::Warning, file));
}

// Sets an environment variable for one scope and puts the old value back.
struct EnvVar {
    std::string name;
    std::string old;
    // Tells an unset variable from one set to empty text, which must be restored differently.
    bool had;
    EnvVar(const char* n, const char* value) : name(n) {
        const char* v = std::getenv(n);
        had = v != nullptr;
        // Copied before the change below, since setenv or unsetenv may invalidate the pointer from
        // getenv.
        if (had) old = v;
        // A null value means the variable is unset for the scope; the last argument, 1, lets
        // setenv overwrite.
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~EnvVar() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

TEST(Paths, DataDirFollowsXdgRules) {
    {
        EnvVar xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(eng::DefaultDataDir(), "/srv/data/prismora");
    }
    {
        EnvVar xdg("XDG_DATA_HOME", "relative/dir");  // ignored, as the XDG rules say
        EnvVar home("HOME", "/home/someone");
        EXPECT_EQ(eng::DefaultDataDir(), "/home/someone/.local/share/prismora");
    }
    {
        EnvVar xdg("XDG_DATA_HOME", nullptr);
        // The trailing slash must not be doubled in the result.
        EnvVar home("HOME", "/home/other/");
        EXPECT_EQ(eng::DefaultDataDir(), "/home/other/.local/share/prismora");
    }
}

TEST(Paths, EnsureDirCreatesNestedAndReportsBlockers) {
    TempDir dir;
    std::string nested = (dir.path / "a/b/c").string();
    EXPECT_TRUE(eng::EnsureDir(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(eng::EnsureDir(nested));  // already there

    std::string blocker = dir.Write("file", "x");
    eng::LogCapture cap;
    // A regular file blocks both ways: as the parent of the wanted folder, and below as the target
    // itself. Existing is not enough; it must be a directory.
    EXPECT_FALSE(eng::EnsureDir(blocker + "/sub"));
    EXPECT_FALSE(eng::EnsureDir(blocker));
    EXPECT_TRUE(cap.Contains(eng::LogLevel::Error, blocker));

    // The cases in order: a trailing slash is not doubled, a missing one is added, an absolute
    // second part replaces the first, and an empty first part adds no slash.
    EXPECT_EQ(eng::JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(eng::JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(eng::JoinPath("/a", "/b"), "/b");
    EXPECT_EQ(eng::JoinPath("", "b"), "b");
}

}  // namespace
