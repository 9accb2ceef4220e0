// SPDX-License-Identifier: MIT
// Makes the bash completion of orvantis-datasource at build time, its options
// of `add` from the kinds of data source that the build has, so that a new
// kind needs no edit of the completion: completion_maker TEMPLATE OUTPUT.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/kind_options.h"

namespace orvantis::tool {
namespace {

std::string Alternatives(const std::vector<std::string>& options) {
  std::string text;
  for (const std::string& option : options) text += (text.empty() ? "--" : " | --") + option;
  return text;
}

std::string Filled(std::string text, const std::string& placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

// The options of `add` of the kinds that this build has: those that take a
// folder, those that take another value, and how a word completes to each.
std::string Completion(std::string text) {
  std::vector<std::string> folders, others;
  std::string words;
  for (const KindOption& option : KindOptions()) {
    if (!BuiltHere(*option.kind)) continue;
    (option.kind->folder ? folders : others).push_back(option.option->name);
    words += std::string(words.empty() ? "--" : " --") + option.option->name + "=";
    if (option.kind->folder) words += std::string(" --") + kCreateOption;
  }
  for (const OptionalSetting* setting : OptionalSettings()) {
    others.push_back(setting->key);
    words += std::string(" --") + setting->key + "=";
  }
  std::vector<std::string> all = folders;
  all.insert(all.end(), others.begin(), others.end());
  text = Filled(text, "@VALUE_OPTIONS@", Alternatives(all));
  text = Filled(text, "@FOLDER_OPTIONS@", Alternatives(folders));
  text = Filled(text, "@OTHER_VALUE_OPTIONS@", Alternatives(others));
  return Filled(text, "@ADD_OPTIONS@", words);
}

}  // namespace
}  // namespace orvantis::tool

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: completion_maker TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::ofstream out(argv[2], std::ios::binary);
  out << orvantis::tool::Completion(text.str());
  out.close();
  if (!in || !out) {
    std::cerr << "completion_maker: cannot make " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
