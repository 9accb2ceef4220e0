// SPDX-License-Identifier: MIT
// The options of `add`, made from the kinds of data source
// (store/data_source_kinds.h): each kind's options that name it, the flag
// --create of a folder's, and the settings that kinds take beyond where their
// data is (--user). Those of a kind that this build lacks are known, so that
// they are refused with a word on what to use instead.
#pragma once

#include <string>
#include <vector>

#include "store/data_source_kinds.h"

namespace orvantis::tool {

// The flag that makes a folder that does not exist yet.
inline constexpr const char* kCreateOption = "create";

struct KindOption {
  const DataSourceKind* kind;
  const AddOption* option;
};

// Every option that names a kind, in the kinds' order.
const std::vector<KindOption>& KindOptions();

// Every setting that some kind takes beyond where its data is, once each.
const std::vector<const OptionalSetting*>& OptionalSettings();

// Whether `kind` takes `setting`.
bool Takes(const DataSourceKind& kind, const OptionalSetting& setting);

// The long options of `add`, without "--", and whether each takes a value.
struct AddOptionName {
  std::string name;
  bool takes_value;
};
std::vector<AddOptionName> AddOptionNames();

}  // namespace orvantis::tool
