// A process killed with SIGKILL in the middle of saving never leaves a torn value.
#include "engine/storage.h"
#include "engine/log.h"
#include "tests/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A record big enough to span several database pages, so a torn write would show.
std::string Record(long counter) {
    nlohmann::json j;
    j["Counter"] = counter;
    j["Padding"] = std::string(12000 + counter % 997, static_cast<char>('a' + counter % 26));
    j["Tail"] = counter;
    return j.dump();
}

// Child: open the store, report readiness once, then save forever.
[[noreturn]] void SaveForever(const std::string& file, long start, int readyFd) {
    eng::SetLogEnabled(false);
    eng::KeyValueStore store;
    if (!store.Open(file)) _exit(2);
    for (long n = start;; ++n) {
        if (!store.SetString("PlayerData", Record(n))) _exit(3);
        if (n == start) {
            char c = 1;
            if (write(readyFd, &c, 1) != 1) _exit(4);
            close(readyFd);
        }
    }
}

TEST(KeyValueStoreKill, KilledWriterNeverLeavesATornValue) {
    testdirs::TempDir dir("kill");
    ASSERT_FALSE(dir.path().empty());
    std::string file = dir.File("store.db");

    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayMs(1, 60);
    long lastSeen = 0;
    const int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            SaveForever(file, lastSeen + 1, fds[1]);
        }
        close(fds[1]);
        char c = 0;
        ASSERT_EQ(read(fds[0], &c, 1), 1) << "writer did not start (round " << round << ")";
        close(fds[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, status " << status;

        eng::LogCapture cap;
        eng::KeyValueStore store;
        ASSERT_TRUE(store.Open(file));
        EXPECT_EQ(cap.Count(eng::LogLevel::Error), 0) << "round " << round;
        std::string text = store.GetString("PlayerData");
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "torn value in round " << round;
        long counter = j.value("Counter", -1L);
        EXPECT_EQ(text, Record(counter)) << "round " << round;
        // Every save that returned before the kill is kept: the value never goes back.
        EXPECT_GT(counter, lastSeen) << "round " << round;
        lastSeen = counter;
    }
}

}  // namespace
