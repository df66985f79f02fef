// storage.cpp - KeyValueStore on SQLite.
#include "engine/storage.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <sqlite3.h>

#include "engine/log.h"
#include "engine/paths.h"
#ifdef __EMSCRIPTEN__
#include "engine/web_platform.h"
#endif

namespace eng {

namespace {

// Resets a cached statement when the call that used it ends, whatever the path out.
struct StmtReset {
    sqlite3_stmt* stmt;
    ~StmtReset() {
        if (stmt) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    }
};

bool BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // A zero-length view may carry a null data pointer; SQLite would bind NULL for it.
    static const char kEmpty[] = "";
    const char* data = text.data() ? text.data() : kEmpty;
    return sqlite3_bind_text64(stmt, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
           SQLITE_OK;
}

// A non-empty file that does not begin with SQLite's magic text is not a database. Checked
// before SQLite opens it, so SQLite never touches its journal files either.
bool HasForeignHeader(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;  // absent or unreadable: SQLite reports it properly
    char header[16] = {};
    in.read(header, sizeof header);
    std::streamsize got = in.gcount();
    if (got == 0) return false;  // an empty file is a new database
    return got < 16 || std::memcmp(header, "SQLite format 3\0", 16) != 0;
}

// A main file that is missing or empty while its write-ahead log holds data: SQLite would take
// the file for a new database and delete the log, and with it every save the log carries.
bool HasOrphanedLog(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto walSize = fs::file_size(file + "-wal", ec);
    if (ec || walSize == 0) return false;
    auto mainSize = fs::file_size(file, ec);
    return ec || mainSize == 0;
}

// Every change is its own transaction; in the browser the record's folder is copied to
// IndexedDB after each one.
bool Committed() {
#ifdef __EMSCRIPTEN__
    WebPersistRecord();
#endif
    return true;
}

bool IsCorruptionCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

}  // namespace

KeyValueStore::~KeyValueStore() { Close(); }

void KeyValueStore::FinalizeAll() {
    for (sqlite3_stmt** s : {&get_, &set_, &del_, &delAll_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
}

void KeyValueStore::Close() {
    FinalizeAll();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

KeyValueStore::OpenResult KeyValueStore::TryOpen(std::string& error) {
    int rc = sqlite3_open_v2(file_.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    auto fail = [&](int code, const std::string& what) {
        error = what + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
        OpenResult result = IsCorruptionCode(code) ? OpenResult::Corrupt : OpenResult::Failed;
        Close();
        return result;
    };
    if (rc != SQLITE_OK) return fail(rc, "open");
    sqlite3_extended_result_codes(db_, 1);
    // Another copy of the game may hold the file for a moment; wait rather than fail.
    sqlite3_busy_timeout(db_, 2000);

    // The first read of the header tells whether this is a database at all.
#ifdef __EMSCRIPTEN__
    // The browser copies the folder to IndexedDB file by file; with a rollback journal that is
    // deleted at each commit the copy taken after a commit is the database file alone, whole.
    rc = sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
#else
    rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
#endif
    if (rc != SQLITE_OK) return fail(rc, "journal mode");
    rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "synchronous");
    // Every commit is copied into the main file at once, so a log that is later lost or
    // garbled costs nothing that was saved.
    rc = sqlite3_exec(db_, "PRAGMA wal_autocheckpoint=1", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "checkpoint setting");

    // Damaged pages inside a valid header only show up when they are read.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "integrity check");
    std::string verdict;
    rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(check, 0);
        verdict = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc, "integrity check");
    if (rc == SQLITE_ROW && verdict != "ok") {
        if (verdict.size() > 300) verdict = verdict.substr(0, 300) + "...";
        error = "integrity check: " + verdict;
        Close();
        return OpenResult::Corrupt;
    }

    rc = sqlite3_exec(db_,
                      "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, "
                      "value TEXT NOT NULL)",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "create table");

    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&get_, "SELECT value FROM kv WHERE key = ?1"},
        {&set_,
         "INSERT INTO kv (key, value) VALUES (?1, ?2) "
         "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&del_, "DELETE FROM kv WHERE key = ?1"},
        {&delAll_, "DELETE FROM kv"},
    };
    for (auto& s : statements) {
        rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "prepare");
    }
    return OpenResult::Ok;
}

bool KeyValueStore::MoveAside() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        std::string target = file_ + ".corrupt-" + std::to_string(n);
        if (fs::exists(target, ec) || fs::exists(target + "-wal", ec)) continue;
        // A missing main file (only its log is left) has nothing to move but the log.
        if (fs::exists(file_, ec)) fs::rename(file_, target, ec);
        if (ec) {
            LogError("storage: cannot move \"" + file_ + "\" aside to \"" + target +
                     "\": " + ec.message());
            return false;
        }
        // The journal files belong to the damaged database; a new database must not
        // replay them.
        for (const char* suffix : {"-wal", "-shm"}) {
            std::string side = file_ + suffix;
            if (!fs::exists(side, ec)) continue;
            fs::rename(side, target + suffix, ec);
            if (ec) {
                LogError("storage: cannot move \"" + side + "\" aside: " + ec.message());
                return false;
            }
        }
        LogError("storage: damaged database moved aside to \"" + target + "\"");
        return true;
    }
    LogError("storage: too many damaged copies beside \"" + file_ + "\"");
    return false;
}

bool KeyValueStore::Open(const std::string& file) {
    Close();
    file_ = file;
    std::string parent = std::filesystem::path(file).parent_path().string();
    if (!EnsureDir(parent)) {
        LogError("storage: cannot open \"" + file + "\": its directory cannot be created");
        return false;
    }
    std::string error;
    OpenResult result = OpenResult::Corrupt;
    if (HasForeignHeader(file)) error = "not an SQLite database";
    else if (HasOrphanedLog(file)) error = "the main file is missing or empty next to a write-ahead log";
    else result = TryOpen(error);
    if (result == OpenResult::Ok) return true;
    if (result == OpenResult::Failed) {
        LogError("storage: cannot open \"" + file + "\" (" + error + ")");
        return false;
    }
    LogError("storage: \"" + file + "\" is damaged (" + error + "); starting a new store");
    if (!MoveAside()) return false;
    if (TryOpen(error) == OpenResult::Ok) return true;
    LogError("storage: cannot open a new store at \"" + file + "\" (" + error + ")");
    return false;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view def) const {
    if (!db_) return std::string(def);
    StmtReset guard{get_};
    if (!BindText(get_, 1, key)) {
        LogError("storage: cannot read a key: " + std::string(sqlite3_errmsg(db_)));
        return std::string(def);
    }
    int rc = sqlite3_step(get_);
    if (rc == SQLITE_ROW) {
        const char* data = static_cast<const char*>(sqlite3_column_blob(get_, 0));
        int size = sqlite3_column_bytes(get_, 0);
        return data ? std::string(data, static_cast<size_t>(size)) : std::string();
    }
    if (rc != SQLITE_DONE)
        LogError("storage: cannot read key \"" + std::string(key) + "\" from \"" + file_ +
                 "\": " + sqlite3_errmsg(db_));
    return std::string(def);
}

bool KeyValueStore::HasKey(std::string_view key) const {
    if (!db_) return false;
    StmtReset guard{get_};
    if (!BindText(get_, 1, key)) return false;
    int rc = sqlite3_step(get_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        LogError("storage: cannot read key \"" + std::string(key) + "\" from \"" + file_ +
                 "\": " + sqlite3_errmsg(db_));
    return rc == SQLITE_ROW;
}

bool KeyValueStore::SetString(std::string_view key, std::string_view value) {
    if (!db_) {
        lastError_ = "the store is not open";
        LogError("storage: cannot save key \"" + std::string(key) + "\": the store is not open");
        return false;
    }
    StmtReset guard{set_};
    if (!BindText(set_, 1, key) || !BindText(set_, 2, value) || sqlite3_step(set_) != SQLITE_DONE) {
        lastError_ = sqlite3_errmsg(db_);
        LogError("storage: cannot save key \"" + std::string(key) + "\" to \"" + file_ +
                 "\": " + lastError_);
        return false;
    }
    lastError_.clear();
    return Committed();
}

bool KeyValueStore::LimitPages(int pages) {
    if (!db_) return false;
    std::string sql = "PRAGMA max_page_count=" + std::to_string(pages);
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool KeyValueStore::DeleteKey(std::string_view key) {
    if (!db_) {
        LogError("storage: cannot delete key \"" + std::string(key) + "\": the store is not open");
        return false;
    }
    StmtReset guard{del_};
    if (!BindText(del_, 1, key) || sqlite3_step(del_) != SQLITE_DONE) {
        LogError("storage: cannot delete key \"" + std::string(key) + "\" from \"" + file_ +
                 "\": " + sqlite3_errmsg(db_));
        return false;
    }
    return Committed();
}

bool KeyValueStore::DeleteAll() {
    if (!db_) {
        LogError("storage: cannot delete all keys: the store is not open");
        return false;
    }
    StmtReset guard{delAll_};
    if (sqlite3_step(delAll_) != SQLITE_DONE) {
        LogError("storage: cannot delete all keys from \"" + file_ + "\": " + sqlite3_errmsg(db_));
        return false;
    }
    return Committed();
}

}  // namespace eng
