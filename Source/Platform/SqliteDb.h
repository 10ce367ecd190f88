#pragma once
// Small RAII layer over the SQLite C API: a connection, prepared statements with bound
// parameters, and an immediate-mode write transaction. SQL text given to these classes is
// always a constant of the caller; outside text only ever travels as a bound parameter.
// A connection and its statements belong to one thread at a time.
#include "Base/Exceptions.h"

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace OrvoStore::Platform {

class ESqliteError : public EAcException {
public:
    using EAcException::EAcException;
};

class TSqliteStatement;

class TSqliteDb {
public:
    enum class TMode { ReadOnly, ReadWrite, ReadWriteCreate };

    // Opens `path`; ESqliteError when it cannot be opened in that mode.
    TSqliteDb(const std::string& path, TMode mode);
    ~TSqliteDb();
    TSqliteDb(const TSqliteDb&) = delete;
    TSqliteDb& operator=(const TSqliteDb&) = delete;

    // How long a statement waits for another connection's lock before failing with "busy".
    void SetBusyTimeout(int milliseconds);
    // Runs constant SQL without parameters or results.
    void Exec(const char* sql);
    TSqliteStatement Prepare(const char* sql);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t Changes() const;

    sqlite3* Handle() const { return FDb; }

    // Throws ESqliteError with `what`, this connection's message and the file name.
    [[noreturn]] void Fail(const std::string& what) const;

private:
    sqlite3* FDb = nullptr;
    std::string FPath;
};

class TSqliteStatement {
public:
    TSqliteStatement(const TSqliteDb& db, sqlite3_stmt* statement) : FDb(&db), FStatement(statement) {}
    ~TSqliteStatement();
    TSqliteStatement(TSqliteStatement&& other) noexcept;
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(TSqliteStatement&&) = delete;

    // Parameters count from 1. Text is bound as UTF-8 TEXT with its exact byte length.
    TSqliteStatement& Bind(int index, const std::string& text);
    TSqliteStatement& Bind(int index, std::int64_t number);

    // Advances to the next row: true when a row is there, false when done.
    bool Step();
    // Steps a statement that returns no rows.
    void Run();
    // Makes the statement ready to run again; bindings stay.
    void Reset();

    // Columns count from 0. Text gives the stored bytes of a TEXT or BLOB column.
    int ColumnType(int column) const;     // SQLITE_INTEGER, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL, ...
    std::string ColumnText(int column) const;
    std::int64_t ColumnInt64(int column) const;

private:
    const TSqliteDb* FDb;
    sqlite3_stmt* FStatement;
};

// BEGIN IMMEDIATE on construction (takes the write lock at once, waiting up to the busy
// timeout, so two writers never deadlock on a lock upgrade); ROLLBACK on destruction unless
// Commit() ran.
class TSqliteWriteTransaction {
public:
    explicit TSqliteWriteTransaction(TSqliteDb& db);
    ~TSqliteWriteTransaction();
    TSqliteWriteTransaction(const TSqliteWriteTransaction&) = delete;
    TSqliteWriteTransaction& operator=(const TSqliteWriteTransaction&) = delete;

    void Commit();

private:
    TSqliteDb& FDb;
    bool FDone = false;
};

} // namespace OrvoStore::Platform
