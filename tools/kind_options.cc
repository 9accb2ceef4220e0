// SPDX-License-Identifier: MIT
#include "tools/kind_options.h"

#include <algorithm>

namespace orvantis::tool {

// Built on the first call and shared afterwards. The entries point into the kinds' own `add`
// elements, so those must stay in place as long as the list is used.
const std::vector<KindOption>& KindOptions() {
  static const std::vector<KindOption> options = [] {
    std::vector<KindOption> all;
    for (const DataSourceKind* kind : DataSourceKinds()) {
      for (const AddOption& option : kind->add) {
        if (option.name != nullptr) all.push_back({kind, &option});
      }
    }
    return all;
  }();
  return options;
}

const std::vector<const OptionalSetting*>& OptionalSettings() {
  static const std::vector<const OptionalSetting*> settings = [] {
    std::vector<const OptionalSetting*> all;
    for (const DataSourceKind* kind : DataSourceKinds()) {
      for (const OptionalSetting* setting : kind->optional) {
        // Duplicates are found by address: kinds that share one OptionalSetting object list it
        // once, but two objects with equal keys would both appear.
        if (setting != nullptr && std::find(all.begin(), all.end(), setting) == all.end()) {
          all.push_back(setting);
        }
      }
    }
    return all;
  }();
  return settings;
}

bool Takes(const DataSourceKind& kind, const OptionalSetting& setting) {
  // Compares addresses too, so a copy of a setting is never found; null entries cannot match.
  return std::find(kind.optional.begin(), kind.optional.end(), &setting) != kind.optional.end();
}

std::vector<AddOptionName> AddOptionNames() {
  std::vector<AddOptionName> names;
  for (const KindOption& option : KindOptions()) names.push_back({option.option->name, true});
  // The only name here that takes no value.
  names.push_back({kCreateOption, false});
  for (const OptionalSetting* setting : OptionalSettings()) names.push_back({setting->key, true});
  return names;
}

}  // namespace orvantis::tool
