// SPDX-License-Identifier: MIT
// Paradox tables that tests make and read back with pxlib, standing in for
// tables that other software wrote.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvantis::test {

// Field types, as the file stores them.
inline constexpr char kAlpha = 0x01;
inline constexpr char kAutoInc = 0x16;
inline constexpr char kBytes = 0x18;

struct ParadoxFieldSpec {
  std::string name;
  char type = kBytes;
  int length = 16;
};

struct ParadoxTableSpec {
  std::vector<ParadoxFieldSpec> fields;
  std::vector<std::string> records;  // raw, each as long as a record
  std::string password;              // protects the table when not empty
};

// A field "Data" of 16 bytes and nothing else.
inline const std::vector<ParadoxFieldSpec> kDataOnly = {{"Data", kBytes, 16}};

inline ParadoxTableSpec Table(std::vector<ParadoxFieldSpec> fields,
                              std::vector<std::string> records = {}, std::string password = {}) {
  return {std::move(fields), std::move(records), std::move(password)};
}

// Writes the table to `path`. Its header then holds values that pxlib itself
// never writes (a sort order, change counters, an update time), as the
// headers of other software do.
void MakeParadoxTable(const std::string& path, const ParadoxTableSpec& spec);

// The records that pxlib reads from the table at `path`, raw; throws when
// pxlib cannot open it or reports an error.
std::vector<std::string> ReadParadoxRecords(const std::string& path);

// The fields that pxlib reads from the header of the table at `path`: name,
// type and bytes in a record.
std::vector<ParadoxFieldSpec> ReadParadoxFields(const std::string& path);

// Every file of `folder`, by name, with its contents: what a run or a check
// must leave as it was (the table, its index and lock files).
std::map<std::string, std::string> FolderFiles(const std::string& folder);

// Header offsets of the values that adding a record may change.
bool MayChangeOnInsert(std::size_t header_offset);

}  // namespace orvantis::test
