// SPDX-License-Identifier: MIT
#include "dialogue/null_guid_reason.h"

#include "runtime/exception.h"
#include "runtime/visible_text.h"
#include "store/connect.h"
#include "store/guid_table.h"

namespace orvantis {

namespace {

// Where a data source keeps its tables, as its definition says; the
// connection text holds no password (a definition with one is refused).
std::string PlaceOf(const DataSource& source) {
  std::string place;
  if (!source.Setting("dsn").empty()) {
    place = "the " + source.type + " data source " + VisibleQuoted(source.Setting("dsn"));
  } else if (!source.Setting("connection").empty()) {
    place = "the " + source.type + " server of " + VisibleQuoted(source.Setting("connection"));
  } else {
    const std::string& path = source.Setting("path");
    place = path.empty() ? std::string("the current folder") : "the folder " + VisibleText(path);
  }
  if (!source.defined_in.empty()) place += ", defined in " + VisibleText(source.defined_in);
  return place;
}

// The definition was read moments ago by the run itself; should it fail now
// (a file changed in between), the line goes without the place.
std::string Place() {
  try {
    return " (" + PlaceOf(LookUpDataSource(kGuidDataSource)) + ")";
  } catch (const Exception&) {
    return "";
  }
}

}  // namespace

std::string NullGuidReason(NullGuidCause cause) {
  const std::string table =
      "table " + std::string(kGuidTableFile) + " in data source " + kGuidDataSource;
  switch (cause) {
    case NullGuidCause::kNoTable:
      return "orvantis-guid: no " + table + Place() + "; 'orvantis-datasource create-table " +
             kGuidDataSource + "' makes it";
    case NullGuidCause::kBlankValue:
      return "orvantis-guid: the first record of " + table + " holds no GUID: its Data is blank";
    case NullGuidCause::kNoFreshGuid:
      return "orvantis-guid: " + table +
             " is empty and no fresh GUID could be made; a later run tries again";
    case NullGuidCause::kNone:
      break;
  }
  return "orvantis-guid: no GUID is stored in " + table;
}

}  // namespace orvantis
