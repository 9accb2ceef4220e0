// SPDX-License-Identifier: MIT
#include "store/read_back.h"

#include "runtime/visible_text.h"

namespace orvantis {

std::string ReadBackMismatch(bool has_record, const FieldValue& value, const Binary16& written,
                             const std::string& field_name) {
  if (!has_record) return "the table shows no record";
  std::string field = "field " + VisibleQuoted(field_name);
  if (value.blank) return "the first record's " + field + " is blank";
  // The length is compared as well as the head, which has room for only 16 bytes: a 20-byte value
  // that begins with `written` would otherwise match.
  if (!value.unsuitable_kind.empty() || value.length != written.size() || value.head != written) {
    return "the first record's " + field + " holds another value";
  }
  return "";
}

// Returned, not thrown, so the caller must throw it; `why` lands mid-sentence, hence
// ReadBackMismatch's lower-case clauses without a full stop.
EDBEngineError NotKeptFailure(const std::string& table, const std::string& why) {
  return EDBEngineError("Cannot store a record in table " + table +
                        ": read back before the commit, " + why + "; nothing was stored");
}

}  // namespace orvantis
