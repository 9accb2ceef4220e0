// SPDX-License-Identifier: MIT
#include "desktop/terminal/file_name.h"

#include <gtest/gtest.h>

namespace orvantis::terminal {
namespace {

TEST(FileNameTest, TypedNamesBecomeFullPathsFoldedLexically) {
  struct Case {
    std::string typed;
    std::string path;
    bool names_folder;
  };
  // Relative rows start from "/w/d", so four ".." steps run past the root and "../../../../a" ends
  // at "/a". None of these folders has to exist, as the function works on the text alone.
  const Case cases[] = {
      {"a.txt", "/w/d/a.txt", false},
      {"./sub/../a", "/w/d/a", false},
      {"../../../../a", "/a", false},
      {"/x//y/./z", "/x/y/z", false},
      {"~/notes", "/home/u/notes", false},
      {"~", "/home/u", true},
      {"~x", "/w/d/~x", false},  // only "~/" is the home folder
      {"sub/", "/w/d/sub", true},
      {"sub/..", "/w/d", true},
      {".", "/w/d", true},
      {"link/../a", "/w/d/a", false},  // folded without looking at the disk
      {"a b.txt", "/w/d/a b.txt", false},
  };
  for (const Case& c : cases) {
    ResolvedName resolved = ResolveTypedName(c.typed, "/w/d", "/home/u");
    // The typed text is printed on failure, as all rows share this one line.
    EXPECT_EQ(resolved.path, c.path) << c.typed;
    EXPECT_EQ(resolved.names_folder, c.names_folder) << c.typed;
  }
}

TEST(FileNameTest, TheDefaultExtensionIsAddedWhenNoDotFollowsTheFirstCharacter) {
  // "/d/.a.b" stays as it is because its second dot comes after the first character, while
  // "/d/.profile" has only the leading one.
  const std::pair<std::string, std::string> cases[] = {
      {"/d/notes", "/d/notes.txt"},     {"/d/notes.md", "/d/notes.md"},
      {"/d/notes.", "/d/notes."},       {"/d/.profile", "/d/.profile.txt"},
      {"/d/.a.b", "/d/.a.b"},           {"/d.x/notes", "/d.x/notes.txt"},
      {"/d/NOTES.TXT", "/d/NOTES.TXT"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(WithDefaultExtension(path, "txt"), expected);
  EXPECT_EQ(WithDefaultExtension("/d/notes", ""), "/d/notes");
}

TEST(FileNameTest, TheFilterMatchesItsPatternsInAnyLetterCase) {
  FilterChoice text = ChooseFilter("Text files (*.txt)|*.txt", 1);
  EXPECT_EQ(text.description, "Text files (*.txt)");
  EXPECT_EQ(DescribeOneFile(text.description), "text file (*.txt)");
  // ".txt" passes because '*' may stand for no bytes at all.
  for (const char* name : {"a.txt", "A.TXT", "b.TxT", ".txt", "x.y.txt"}) {
    EXPECT_TRUE(MatchesFilter(name, text.patterns)) << name;
  }
  // The whole name has to match: "a.txt~" has a byte left over, and "txt" lacks the dot.
  for (const char* name : {"a.txt~", "a.text", "txt", "a.tx"}) {
    EXPECT_FALSE(MatchesFilter(name, text.patterns)) << name;
  }
  // Index 2 selects the third and fourth parts, whose patterns split at ';'. In "lists.md" the '?'
  // takes "i" and the last '*' takes "s.md".
  FilterChoice second = ChooseFilter("Text|*.txt|Logs and lists|*.log;l?st*", 2);
  EXPECT_TRUE(MatchesFilter("a.LOG", second.patterns));
  EXPECT_TRUE(MatchesFilter("lists.md", second.patterns));
  EXPECT_FALSE(MatchesFilter("a.txt", second.patterns));
  EXPECT_EQ(ChooseFilter("Text|*.txt", 5).description, "Text");  // out of range: the first
}

}  // namespace
}  // namespace orvantis::terminal
