#include "Platform/Registry.h"

#include "Platform/ConfinedFolder.h"

#include "Platform/SqliteDb.h"
#include "Platform/SystemPaths.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace OrvoStore::Platform {
namespace {

// Other processes may hold the store's lock while they write; wait this long before giving up.
constexpr int kBusyTimeoutMs = 30000;

constexpr const char* kCreateKeys = "CREATE TABLE IF NOT EXISTS keys(path TEXT PRIMARY KEY COLLATE NOCASE)";
constexpr const char* kCreateVals =
    "CREATE TABLE IF NOT EXISTS vals(key TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE, type INTEGER, data BLOB, "
    "PRIMARY KEY(key,name))";

// "\SOFTWARE\\Orvo\" -> "SOFTWARE\Orvo": no separator at either end and none doubled.
std::string NormalizeKey(const std::string& key)
{
    std::string path;
    path.reserve(key.size());
    for (char c : key) {
        if (c == '\\' && (path.empty() || path.back() == '\\'))
            continue;
        path.push_back(c);
    }
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

// The text that starts every sub-key of `path` ("" for the root, whose sub-keys are all keys).
std::string SubKeyPrefix(const std::string& path) { return path.empty() ? std::string() : path + "\\"; }

// The same folding as SQLite's NOCASE collation of the store's schema: ASCII letters only, on
// purpose narrower than TextLowerCase, so that it agrees with the keys the queries match.
std::string FoldLikeNoCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return text;
}

// The first `maxLength` characters (code points) of UTF-8 `text`; all of it when maxLength <= 0.
std::string FirstCharacters(const std::string& text, int maxLength)
{
    if (maxLength <= 0)
        return text;
    int characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) { // a character starts here
            if (characters == maxLength)
                return text.substr(0, i);
            ++characters;
        }
    }
    return text;
}

// ---- opening a store ------------------------------------------------------------------------

bool HasSchema(TSqliteDb& db)
{
    TSqliteStatement query =
        db.Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', 'vals')");
    return query.Step() && query.ColumnInt64(0) == 2;
}

// The store for reading, or nothing when it does not exist yet (an absent store is empty). Never
// creates a file. Opened read-write when allowed, so that a reader can finish the recovery of a
// writer that died in the middle of a transaction.
std::unique_ptr<TSqliteDb> OpenStoreForReading(TRegRoot root)
{
    const std::string file = RegStoreFile(root);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return nullptr;
    const bool writable = ::access(file.c_str(), W_OK) == 0;
    auto db = std::make_unique<TSqliteDb>(file, writable ? TSqliteDb::TMode::ReadWrite : TSqliteDb::TMode::ReadOnly);
    db->SetBusyTimeout(kBusyTimeoutMs);
    if (!HasSchema(*db))
        return nullptr;
    return db;
}

// Runs `change` in one write transaction on the store, creating its folder and schema first.
void WriteStore(TRegRoot root, const std::function<void(TSqliteDb&)>& change)
{
    const std::string file = RegStoreFile(root);
    try {
        CreateFolderPath(fs::path(file).parent_path().string(), 0755);
    } catch (const std::exception& e) {
        throw ESqliteError("Cannot create the folder of " + file + ": " + e.what());
    }
    TSqliteDb db(file, TSqliteDb::TMode::ReadWriteCreate);
    db.SetBusyTimeout(kBusyTimeoutMs);
    TSqliteWriteTransaction transaction(db);
    db.Exec(kCreateKeys);
    db.Exec(kCreateVals);
    change(db);
    transaction.Commit();
}

// Runs a write; false when the store cannot be written.
bool TryWrite(TRegRoot root, const std::function<void(TSqliteDb&)>& change)
{
    try {
        WriteStore(root, change);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Adds the key and every parent key, keeping the spelling of keys that already exist.
void CreateKeyChain(TSqliteDb& db, const std::string& path)
{
    if (path.empty())
        return;
    TSqliteStatement insert = db.Prepare("INSERT OR IGNORE INTO keys(path) VALUES(?1)");
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            insert.Bind(1, path.substr(0, i)).Run();
            insert.Reset();
        }
    }
}

// ---- reading a value ------------------------------------------------------------------------

struct TStoredValue {
    int Type = 0;
    int ColumnType = SQLITE_NULL;
    std::string Text;
    std::int64_t Number = 0;
};

enum class TReadOutcome { Found, Absent, Failed };

TReadOutcome ReadValue(TRegRoot root, const std::string& key, const std::string& name, TStoredValue& value)
{
    try {
        std::unique_ptr<TSqliteDb> db = OpenStoreForReading(root);
        if (!db)
            return TReadOutcome::Absent;
        TSqliteStatement query = db->Prepare("SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
        query.Bind(1, NormalizeKey(key)).Bind(2, name);
        if (!query.Step())
            return TReadOutcome::Absent;
        value.Type = static_cast<int>(query.ColumnInt64(0));
        value.ColumnType = query.ColumnType(1);
        if (value.ColumnType == SQLITE_INTEGER)
            value.Number = query.ColumnInt64(1);
        else
            value.Text = query.ColumnText(1);
        return TReadOutcome::Found;
    } catch (const std::exception&) {
        return TReadOutcome::Failed;
    }
}

bool IsStringValue(const TStoredValue& value)
{
    return (value.Type == int(TRegType::String) || value.Type == int(TRegType::ExpandString)) &&
           (value.ColumnType == SQLITE_TEXT || value.ColumnType == SQLITE_BLOB);
}

// A DWORD stored as an integer in 0..2^32-1 (negative 32-bit numbers from other writers are
// taken as their unsigned bit pattern).
bool DWordOf(const TStoredValue& value, std::uint32_t& out)
{
    if (value.Type != int(TRegType::DWord) || value.ColumnType != SQLITE_INTEGER)
        return false;
    if (value.Number < INT32_MIN || value.Number > std::int64_t(UINT32_MAX))
        return false;
    out = static_cast<std::uint32_t>(value.Number);
    return true;
}

// Runs a query on an existing store; `absent` when there is no store.
template <typename T>
T QueryStore(TRegRoot root, T absent, const std::function<T(TSqliteDb&)>& query)
{
    try {
        std::unique_ptr<TSqliteDb> db = OpenStoreForReading(root);
        return db ? query(*db) : absent;
    } catch (const std::exception&) {
        return absent;
    }
}

TReadOutcome FindKey(TRegRoot root, const std::string& path)
{
    if (path.empty())
        return TReadOutcome::Found; // the root key itself
    try {
        std::unique_ptr<TSqliteDb> db = OpenStoreForReading(root);
        if (!db)
            return TReadOutcome::Absent;
        TSqliteStatement query =
            db->Prepare("SELECT 1 FROM keys WHERE path = ?1 UNION ALL SELECT 1 FROM vals WHERE key = ?1 LIMIT 1");
        query.Bind(1, path);
        return query.Step() ? TReadOutcome::Found : TReadOutcome::Absent;
    } catch (const std::exception&) {
        return TReadOutcome::Failed;
    }
}

} // namespace

std::string RegStoreFile(TRegRoot root)
{
    return root == TRegRoot::HKLM ? MachineStateFolder() + "hklm.db" : UserStateFolder() + "hkcu.db";
}

bool RegKeyExists(TRegRoot root, const std::string& key)
{
    return FindKey(root, NormalizeKey(key)) == TReadOutcome::Found;
}

bool RegValueExists(TRegRoot root, const std::string& key, const std::string& name)
{
    TStoredValue value;
    return ReadValue(root, key, name, value) == TReadOutcome::Found;
}

bool RegWriteString(TRegRoot root, const std::string& key, const std::string& name, const std::string& value,
                    TRegType type)
{
    if (type != TRegType::String && type != TRegType::ExpandString)
        return false;
    return RegWriteValues(root, key, {TRegValue{name, type, value, 0}});
}

bool RegWriteInteger(TRegRoot root, const std::string& key, const std::string& name, std::uint32_t value)
{
    return RegWriteValues(root, key, {TRegValue{name, TRegType::DWord, {}, value}});
}

bool RegCreateKey(TRegRoot root, const std::string& key)
{
    const std::string path = NormalizeKey(key);
    return TryWrite(root, [&](TSqliteDb& db) { CreateKeyChain(db, path); });
}

bool RegWriteValues(TRegRoot root, const std::string& key, const std::vector<TRegValue>& values)
{
    for (const TRegValue& value : values)
        if (value.Type != TRegType::String && value.Type != TRegType::ExpandString && value.Type != TRegType::DWord)
            return false;
    const std::string path = NormalizeKey(key);
    return TryWrite(root, [&](TSqliteDb& db) {
        CreateKeyChain(db, path);
        TSqliteStatement upsert = db.Prepare(
            "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
            "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
        for (const TRegValue& value : values) {
            upsert.Bind(1, path).Bind(2, value.Name).Bind(3, std::int64_t(static_cast<int>(value.Type)));
            if (value.Type == TRegType::DWord)
                upsert.Bind(4, static_cast<std::int64_t>(value.Number));
            else
                upsert.Bind(4, value.Text);
            upsert.Run();
            upsert.Reset();
        }
    });
}

bool RegReadString(TRegRoot root, const std::string& key, const std::string& name, int maxLength,
                   std::string& value)
{
    TStoredValue stored;
    const TReadOutcome outcome = ReadValue(root, key, name, stored);
    if (outcome == TReadOutcome::Found && IsStringValue(stored)) {
        value = FirstCharacters(stored.Text, maxLength);
        return true;
    }
    // Only a missing value gets the default: a value of another type, or a store that could
    // not be read, is never overwritten.
    if (outcome == TReadOutcome::Absent && !value.empty())
        RegWriteString(root, key, name, value);
    return false;
}

bool RegReadInteger(TRegRoot root, const std::string& key, const std::string& name, std::uint32_t& value)
{
    TStoredValue stored;
    const TReadOutcome outcome = ReadValue(root, key, name, stored);
    std::uint32_t number = 0;
    if (outcome == TReadOutcome::Found && DWordOf(stored, number)) {
        value = number;
        return true;
    }
    if (outcome == TReadOutcome::Absent && value != 0)
        RegWriteInteger(root, key, name, value);
    return false;
}

bool RegDeleteValue(TRegRoot root, const std::string& key, const std::string& name)
{
    TStoredValue stored;
    const TReadOutcome outcome = ReadValue(root, key, name, stored);
    if (outcome != TReadOutcome::Found)
        return outcome == TReadOutcome::Absent;
    const std::string path = NormalizeKey(key);
    return TryWrite(root, [&](TSqliteDb& db) {
        db.Prepare("DELETE FROM vals WHERE key = ?1 AND name = ?2").Bind(1, path).Bind(2, name).Run();
    });
}

bool RegDeleteKey(TRegRoot root, const std::string& key)
{
    const std::string path = NormalizeKey(key);
    if (path.empty())
        return false; // a root key cannot be deleted
    const TReadOutcome outcome = FindKey(root, path);
    if (outcome != TReadOutcome::Found)
        return outcome == TReadOutcome::Absent;
    // Sub-keys are matched on the exact prefix "<key>\" compared as NOCASE does, never with
    // LIKE, so "A\B" takes "A\B\C" but leaves "A\BC" and names holding "%" or "_" alone.
    const std::string prefix = SubKeyPrefix(path);
    return TryWrite(root, [&](TSqliteDb& db) {
        db.Prepare("DELETE FROM vals WHERE key = ?1 OR substr(key, 1, length(?2)) = ?2 COLLATE NOCASE")
            .Bind(1, path)
            .Bind(2, prefix)
            .Run();
        db.Prepare("DELETE FROM keys WHERE path = ?1 OR substr(path, 1, length(?2)) = ?2 COLLATE NOCASE")
            .Bind(1, path)
            .Bind(2, prefix)
            .Run();
    });
}

std::vector<std::string> RegSubKeys(TRegRoot root, const std::string& key)
{
    const std::string prefix = SubKeyPrefix(NormalizeKey(key));
    return QueryStore<std::vector<std::string>>(root, {}, [&](TSqliteDb& db) {
        TSqliteStatement query = db.Prepare(
            "SELECT path FROM keys WHERE length(path) > length(?1) AND substr(path, 1, length(?1)) = ?1 COLLATE NOCASE "
            "ORDER BY path");
        query.Bind(1, prefix);
        std::vector<std::string> children;
        std::set<std::string> seen;
        while (query.Step()) {
            // The matched prefix differs from ours at most in ASCII case, so it has our byte length.
            std::string child = query.ColumnText(0).substr(prefix.size());
            child = child.substr(0, child.find('\\'));
            if (!child.empty() && seen.insert(FoldLikeNoCase(child)).second)
                children.push_back(child);
        }
        return children;
    });
}

std::vector<std::string> RegValueNames(TRegRoot root, const std::string& key)
{
    const std::string path = NormalizeKey(key);
    return QueryStore<std::vector<std::string>>(root, {}, [&](TSqliteDb& db) {
        TSqliteStatement query = db.Prepare("SELECT name FROM vals WHERE key = ?1 ORDER BY rowid");
        query.Bind(1, path);
        std::vector<std::string> names;
        while (query.Step())
            names.push_back(query.ColumnText(0));
        return names;
    });
}

} // namespace OrvoStore::Platform
