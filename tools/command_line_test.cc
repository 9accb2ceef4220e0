// SPDX-License-Identifier: MIT
#include "tools/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace orvantis::tool {
namespace {

// Checks how ParseCommandLine splits a line and how CheckCommandLine then holds the result against
// one command's spec. Lines are given as words after the program name, which is put in front
// because getopt_long starts reading at argv[1]. The char pointers refer into the strings of args,
// so args must stay unchanged until the parse returns; the closing null is not counted in argc.
// Refusals are compared as the exact text of the UsageError.
CommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "orvantis-datasource");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

// An empty result means that the line was accepted. Only UsageError is caught, so an exception of
// another type fails the test instead of passing for a refusal.
std::string RefusalOf(const std::vector<std::string>& args) {
  try {
    Parse(args);
  } catch (const UsageError& error) {
    return error.Message();
  }
  return "";
}

// The parser finds an option's name from the code that getopt_long returns, so --cr and --di are
// stored under the full names create and dir.
TEST(CommandLineTest, TakesOptionsInEveryFormAndOrder) {
  const std::map<std::string, std::string> expected = {{"dir", "/d"}, {"create", ""}};
  const std::vector<std::vector<std::string>> lines = {
      {"add", "New", "--dir", "/d", "--create"}, {"add", "New", "--dir=/d", "--create"},
      {"--create", "add", "--dir=/d", "New"},    {"--dir", "/d", "--create", "add", "New"},
      {"add", "--cr", "--di=/d", "New"},  // unambiguous abbreviations, as getopt_long allows
  };
  for (const auto& line : lines) {
    CommandLine parsed = Parse(line);
    EXPECT_EQ(parsed.command, "add") << line[0];
    EXPECT_EQ(parsed.operands, std::vector<std::string>{"New"}) << line[0];
    EXPECT_EQ(parsed.options, expected) << line[0];
  }
}

TEST(CommandLineTest, DoubleDashEndsTheOptions) {
  // getopt_long moves options ahead of the other words, so add is still the command although it
  // stands before the double dash. Without that dash, --create would be read as a flag and -x
  // refused.
  CommandLine parsed = Parse({"add", "--dir", "/d", "--", "--create", "-x"});
  EXPECT_EQ(parsed.command, "add");
  EXPECT_EQ(parsed.operands, (std::vector<std::string>{"--create", "-x"}));
  EXPECT_FALSE(parsed.Has("create"));
}

TEST(CommandLineTest, HelpAndVersionGoWithOrWithoutACommand) {
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
  CommandLine command_help = Parse({"add", "--help"});
  EXPECT_TRUE(command_help.help);
  EXPECT_EQ(command_help.command, "add");
  // With no words left after the options, the loop that sets the command never runs and it keeps
  // its empty default.
  EXPECT_EQ(Parse({}).command, "");
}

TEST(CommandLineTest, RefusesWhatGetoptLongRefuses) {
  const std::map<std::vector<std::string>, std::string> cases = {
      {{"list", "--frob"}, "unrecognized option '--frob'"},
      {{"list", "--frob=1"}, "unrecognized option '--frob'"},
      {{"list", "-x"}, "invalid option -- 'x'"},
      {{"add", "New", "--dir"}, "option '--dir' requires an argument"},
      {{"add", "New", "--create=yes"}, "option '--create' doesn't allow an argument"},
      {{"add", "New", "--dir=/a", "--dir=/b"}, "option '--dir' given more than once"},
  };
  // Each case has at least two words, so args[1] exists as the label of a failure.
  for (const auto& [args, message] : cases) EXPECT_EQ(RefusalOf(args), message) << args[1];
}

TEST(CommandLineTest, ChecksOperandsAndOptionsAgainstTheCommand) {
  const CommandSpec show = {"show", {"NAME"}, {}};
  const CommandSpec add = {"add", {"NAME"}, {"dir"}};
  const struct {
    std::vector<std::string> args;
    const CommandSpec* spec;
    std::string message;  // empty: accepted
  } cases[] = {
      {{"show", "X"}, &show, ""},
      {{"show"}, &show, "'show' needs NAME"},
      {{"show", "X", "Y"}, &show, "unexpected argument 'Y' for 'show'"},
      {{"show", "X", "--dir=/d"}, &show, "'show' takes no option '--dir'"},
      {{"add", "X", "--dir=/d"}, &add, ""},
  };
  for (const auto& c : cases) {
    std::string message;
    try {
      // Parsing is inside the try as well, so a line refused too early shows up as a wrong
      // message. For show X Y the spec has one operand, so the word at index 1, Y, is the one
      // reported.
      CheckCommandLine(Parse(c.args), *c.spec);
    } catch (const UsageError& error) {
      message = error.Message();
    }
    EXPECT_EQ(message, c.message) << c.args.size();
  }
}

}  // namespace
}  // namespace orvantis::tool
