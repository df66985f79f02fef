// storage.h - the persistent key-value store of texts, one SQLite file.
//
//   Open(file)          creates the parent directories and the table; WAL journal,
//                       synchronous FULL: every successful set is on disk when it returns.
//                       A file that is not a database or fails its integrity check is
//                       logged by name and moved aside to FILE.corrupt-N (with its -wal and
//                       -shm files), and a new database is started; false only when no
//                       usable store could be opened (nothing is deleted in that case).
//                       A main file that is missing or empty next to a non-empty -wal is
//                       treated the same way (both kept aside), never as a new database.
//                       Each commit is checkpointed into the main file at once, so a lost
//                       or garbled -wal rolls back to the last save at most.
//   GetString(k, def)   the stored text, or def when absent, closed or on error.
//   HasKey(k)           true when k is stored.
//   SetString(k, v)     insert or replace; false and an error line on failure (LastError()
//                       says why: "database or disk is full").
//   LimitPages(n)       caps the file at n pages, as a full disk would (tests).
//   DeleteKey(k)        true when the statement ran (also when k was absent).
//   DeleteAll()         removes every key.
//   Close()             finishes and closes; safe to call twice. The destructor closes.
//
// Keys and values are bound to prepared statements, never pasted into SQL, so any text
// (quotes, NUL bytes, non-UTF-8) is stored and read back unchanged. One thread at a time.
#pragma once

#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class KeyValueStore {
public:
    KeyValueStore() = default;
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    bool Open(const std::string& file);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& File() const { return file_; }

    std::string GetString(std::string_view key, std::string_view def = "") const;
    bool HasKey(std::string_view key) const;
    bool SetString(std::string_view key, std::string_view value);
    const std::string& LastError() const { return lastError_; }
    bool LimitPages(int pages);
    bool DeleteKey(std::string_view key);
    bool DeleteAll();

private:
    enum class OpenResult { Ok, Corrupt, Failed };
    OpenResult TryOpen(std::string& error);
    bool MoveAside();
    void FinalizeAll();

    std::string file_;
    std::string lastError_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    sqlite3_stmt* del_ = nullptr;
    sqlite3_stmt* delAll_ = nullptr;
};

}  // namespace eng
