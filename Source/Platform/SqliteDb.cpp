/*
 * Wraps the SQLite C handles in owning objects, and every failing call becomes an ESqliteError
 * through TSqliteDb::Fail. TSqliteStatement and TSqliteWriteTransaction keep a pointer or
 * reference to their TSqliteDb: statements use it for error text, transactions run BEGIN
 * IMMEDIATE, COMMIT and ROLLBACK through it. The connection must therefore outlive both.
 */
#include "Platform/SqliteDb.h"

#include <sqlite3.h>
#include <utility>

namespace OrvoStore::Platform {

TSqliteDb::TSqliteDb(const std::string& path, TMode mode) : FPath(path)
{
    // NOMUTEX opens the connection without its own serialising mutex, which fits the rule that a
    // connection and its statements belong to one thread at a time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case TMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case TMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case TMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    const int rc = sqlite3_open_v2(path.c_str(), &FDb, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even on failure, and that handle holds the
        // precise message; when no handle came back, sqlite3_errstr gives the generic text for the
        // code.
        const std::string message = FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc);
        // The failed handle must still be closed; sqlite3_close accepts a null handle.
        sqlite3_close(FDb);
        FDb = nullptr;
        throw ESqliteError("Cannot open " + path + ": " + message, rc);
    }
    // From here on, calls on this connection return extended result codes, not only the primary
    // ones.
    sqlite3_extended_result_codes(FDb, 1);
}

TSqliteDb::~TSqliteDb()
{
    // Every statement is finalised by its own object before the connection goes.
    sqlite3_close(FDb);
}

void TSqliteDb::SetBusyTimeout(int milliseconds)
{
    if (sqlite3_busy_timeout(FDb, milliseconds) != SQLITE_OK)
        Fail("cannot set the busy timeout");
}

void TSqliteDb::Exec(const char* sql)
{
    if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(sql);
}

TSqliteStatement TSqliteDb::Prepare(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    // A length of -1 reads the SQL up to its terminator; only the first statement in the text is
    // compiled.
    if (sqlite3_prepare_v2(FDb, sql, -1, &statement, nullptr) != SQLITE_OK)
        Fail(sql);
    return TSqliteStatement(*this, statement);
}

std::int64_t TSqliteDb::Changes() const { return sqlite3_changes64(FDb); }

void TSqliteDb::Fail(const std::string& what) const
{
    // The message is read at once, before any other call on the connection can replace it.
    throw ESqliteError(FPath + ": " + what + ": " + sqlite3_errmsg(FDb), sqlite3_extended_errcode(FDb));
}

TSqliteStatement::~TSqliteStatement() { sqlite3_finalize(FStatement); }

TSqliteStatement::TSqliteStatement(TSqliteStatement&& other) noexcept
    : FDb(other.FDb), FStatement(std::exchange(other.FStatement, nullptr))
{
}

TSqliteStatement& TSqliteStatement::Bind(int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` may be destroyed right after Bind.
    if (sqlite3_bind_text64(FStatement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        FDb->Fail("cannot bind a parameter");
    return *this;
}

TSqliteStatement& TSqliteStatement::Bind(int index, std::int64_t number)
{
    if (sqlite3_bind_int64(FStatement, index, number) != SQLITE_OK)
        FDb->Fail("cannot bind a parameter");
    return *this;
}

bool TSqliteStatement::Step()
{
    const int rc = sqlite3_step(FStatement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other result, such as busy or a constraint failure, throws with the statement's SQL
    // text.
    FDb->Fail(sqlite3_sql(FStatement));
}

void TSqliteStatement::Run()
{
    // Rows, if any, are stepped over and discarded until SQLITE_DONE.
    while (Step()) {
    }
}

// The result of sqlite3_reset is not checked; a failure has already been thrown by Step.
void TSqliteStatement::Reset() { sqlite3_reset(FStatement); }

int TSqliteStatement::ColumnType(int column) const { return sqlite3_column_type(FStatement, column); }

std::string TSqliteStatement::ColumnText(int column) const
{
    // sqlite3_column_blob hands out TEXT and BLOB values alike, without a terminator.
    const void* data = sqlite3_column_blob(FStatement, column);
    const int size = sqlite3_column_bytes(FStatement, column);
    // A NULL column, or an empty value, gives no pointer and so an empty string.
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

std::int64_t TSqliteStatement::ColumnInt64(int column) const { return sqlite3_column_int64(FStatement, column); }

// When BEGIN fails, Exec throws out of the constructor, so no destructor runs and no ROLLBACK is
// attempted.
TSqliteWriteTransaction::TSqliteWriteTransaction(TSqliteDb& db) : FDb(db) { FDb.Exec("BEGIN IMMEDIATE"); }

TSqliteWriteTransaction::~TSqliteWriteTransaction()
{
    if (!FDone)
        sqlite3_exec(FDb.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TSqliteWriteTransaction::Commit()
{
    FDb.Exec("COMMIT");
    // FDone is set only after COMMIT succeeds, so a throwing COMMIT still leads to a ROLLBACK in
    // the destructor.
    FDone = true;
}

} // namespace OrvoStore::Platform
