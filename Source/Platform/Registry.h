#pragma once
// The registry store: two SQLite files standing in for HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER,
// one view, with the on-disk schema
//   keys(path TEXT PRIMARY KEY COLLATE NOCASE)
//   vals(key TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE, type INTEGER, data BLOB,
//        PRIMARY KEY(key,name))
// type 1 REG_SZ, 2 REG_EXPAND_SZ, 4 REG_DWORD; text data as UTF-8 TEXT, DWORDs as INTEGER.
// Key paths use "\" (for example SOFTWARE\Orvo\Calc); a leading and a trailing "\" given by the
// caller are removed and doubled ones count once. Key paths and value names compare ignoring
// case as SQLite's NOCASE does (ASCII letters). Writing a value creates its key and every parent
// key. Each write is one transaction (BEGIN IMMEDIATE, waiting up to 10 s for another writer),
// safe when several processes write at once. The store file and its folder are made by the first
// write; reading a store that does not exist finds nothing and creates nothing.
// Any thread may call these functions; each call opens and closes its own connection.
#include <cstdint>
#include <string>
#include <vector>

namespace OrvoStore::Platform {

enum class TRegRoot { HKLM, HKCU };
enum class TRegType : int { String = 1, ExpandString = 2, DWord = 4 };

bool RegKeyExists(TRegRoot root, const std::string& key);
bool RegValueExists(TRegRoot root, const std::string& key, const std::string& name);

// Write helpers: true on success, false when the store cannot be written.
bool RegWriteString(TRegRoot root, const std::string& key, const std::string& name,
                    const std::string& value, TRegType type = TRegType::String);
bool RegWriteInteger(TRegRoot root, const std::string& key, const std::string& name, std::uint32_t value);

// Creates the key with every parent key (an existing key is kept as it is).
bool RegCreateKey(TRegRoot root, const std::string& key);

// One value of a batch: Text for String and ExpandString, Number for DWord.
struct TRegValue {
    std::string Name;
    TRegType Type = TRegType::String;
    std::string Text;
    std::uint32_t Number = 0;
};
// Creates the key and writes the values in the given order, all in one transaction: either
// every value is written or none is. False when the store cannot be written.
bool RegWriteValues(TRegRoot root, const std::string& key, const std::vector<TRegValue>& values);

// Reads a string value (REG_SZ or REG_EXPAND_SZ), cut to its first maxLength characters (all of
// it when maxLength <= 0), into `value`. When the value is missing and the incoming value is not
// empty, that value is written as the default and kept; when it is missing with an empty
// incoming value, `value` stays empty. A value of another type, or a store that cannot be read,
// is never overwritten: `value` is then kept as it came. Answers whether the read succeeded.
bool RegReadString(TRegRoot root, const std::string& key, const std::string& name, int maxLength,
                   std::string& value);
// Reads a DWORD into `value`; when absent and the incoming value is not 0, writes it as default.
// Answers whether the read succeeded (false also when the default was written).
bool RegReadInteger(TRegRoot root, const std::string& key, const std::string& name, std::uint32_t& value);

// Deletes one value; true when it is gone afterwards (also when it did not exist), false when
// the store cannot be read or written.
bool RegDeleteValue(TRegRoot root, const std::string& key, const std::string& name);
// Deletes the key with its values and all its sub-keys; true also when it did not exist. The
// root key itself ("") cannot be deleted.
bool RegDeleteKey(TRegRoot root, const std::string& key);

// Direct children of a key (their last path component, in NOCASE order) and the value names of
// a key (in the order they were first written).
std::vector<std::string> RegSubKeys(TRegRoot root, const std::string& key);
std::vector<std::string> RegValueNames(TRegRoot root, const std::string& key);

// The store file of a root (for tools and tests).
std::string RegStoreFile(TRegRoot root);

} // namespace OrvoStore::Platform
