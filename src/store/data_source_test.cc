// SPDX-License-Identifier: MIT
#include "store/data_source.h"

#include <gtest/gtest.h>

#include <optional>

#include "runtime/exception.h"
#include "store/data_source_kinds.h"

namespace orvantis {
namespace {

using std::chrono::milliseconds;

// Runs ParseDataSourceText on short texts held in the cases themselves: one parameterized suite
// compares the data sources that a good text defines, the other the exact message with which a bad
// text is refused. Both pass this same file to the parser, and its path is part of what they
// expect: relative folders resolve against /etc/orvantis, each data source names the file as its
// origin, and each refusal begins with it. A new rule of the format is covered by adding a case to
// one of the two lists.
const DataSourceFile kFile = {"/etc/orvantis/datasources.ini", false};

// What a data source of the file says, as far as a case looks.
struct Defined {
  // Compared exactly, so the name must keep the case that the [section] has in the text.
  std::string name;
  // In upper case whatever the text has: `type = odbc` is expected as "ODBC".
  std::string type;
  std::string where;  // its path, connection or dsn, whichever it has
  // Where not given: a folder's runs wait 30 s, a server's 60 s.
  std::optional<milliseconds> deadline = std::nullopt;
  // Left empty for a data source without a `user` setting, and compared even then.
  std::string user = "";
};

// Gives the first of the three settings that has a value, so one field of Defined serves folders
// and servers alike. A folder with an empty path gives "", which is what the case
// EmptyPathIsTheCurrentFolder expects.
std::string WhereOf(const DataSource& source) {
  for (const char* setting : {"path", "connection", "dsn"}) {
    if (!source.Setting(setting).empty()) return source.Setting(setting);
  }
  return "";
}

// One text that must be read without a failure. `defined` lists its data sources in the order of
// the text, and an empty list means that the text is accepted but defines none.
struct ReadCase {
  // Becomes the end of the test's name, so it must be unique in its list and hold nothing but
  // letters, digits and underscores.
  const char* name;
  std::string text;
  std::vector<Defined> defined;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class DataSourceTextReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(DataSourceTextReadTest, DefinesTheDataSourcesOfTheText) {
  std::vector<DataSource> sources = ParseDataSourceText(GetParam().text, kFile);
  const std::vector<Defined>& expected = GetParam().defined;
  // An ASSERT, not an EXPECT: with different sizes the loop below could index past the end of
  // `expected`.
  ASSERT_EQ(sources.size(), expected.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // A case may define several data sources; this puts the name of the one being compared into
    // each failure message.
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(sources[i].name, expected[i].name);
    EXPECT_EQ(sources[i].type, expected[i].type);
    EXPECT_EQ(WhereOf(sources[i]), expected[i].where);
    // The defaults are written out here instead of being taken from the constants of deadline.h,
    // so that a changed default fails the test. A type other than STANDARD counts as a server.
    milliseconds by_default =
        expected[i].type == "STANDARD" ? milliseconds(30'000) : milliseconds(60'000);
    EXPECT_EQ(sources[i].deadline, expected[i].deadline.value_or(by_default));
    EXPECT_EQ(sources[i].Setting("user"), expected[i].user);
    EXPECT_EQ(sources[i].defined_in, kFile.path);
  }
}

// Most cases vary one detail of a small valid file. The path `data` becomes /etc/orvantis/data,
// while an empty path stays empty and is not resolved. Deadlines are seconds in the text and
// milliseconds in the result: 2.5 gives 2500, and 0.1 and 86400 are the two ends of the accepted
// range, giving 100 and 86,400,000. The server cases need the kinds POSTGRESQL and ODBC to be
// registered, though their engines are never connected to.
INSTANTIATE_TEST_SUITE_P(
    DataSourceFile, DataSourceTextReadTest,
    testing::Values(ReadCase{"TypeInAnyCase",
                             "[ORVANTIS]\nTYPE = standard\npath = /srv/guid\n",
                             {{"ORVANTIS", "STANDARD", "/srv/guid"}}},
                    ReadCase{"RelativePathFromTheFilesFolder",
                             "[Orvantis]\ntype = STANDARD\npath = data\n",
                             {{"Orvantis", "STANDARD", "/etc/orvantis/data"}}},
                    ReadCase{"EmptyPathIsTheCurrentFolder",
                             "[Orvantis]\ntype = STANDARD\npath =\n",
                             {{"Orvantis", "STANDARD", ""}}},
                    ReadCase{"InlineComments",
                             "[Orvantis] ; the GUID\ntype = STANDARD ; a folder\npath = d\n",
                             {{"Orvantis", "STANDARD", "/etc/orvantis/d"}}},
                    ReadCase{"AnIndentedComment",
                             "[Orvantis]\n  ; the GUID\ntype = STANDARD\npath = /d\n",
                             {{"Orvantis", "STANDARD", "/d"}}},
                    ReadCase{"AByteOrderMark",
                             "\xEF\xBB\xBF[Orvantis]\ntype = STANDARD\npath = /d\n",
                             {{"Orvantis", "STANDARD", "/d"}}},
                    ReadCase{"WindowsLineEnds",
                             "[Orvantis]\r\ntype = STANDARD\r\npath = /d\r\n",
                             {{"Orvantis", "STANDARD", "/d"}}},
                    ReadCase{"NoLineEndAtTheEnd",
                             "[Orvantis]\ntype = STANDARD\npath = /d",
                             {{"Orvantis", "STANDARD", "/d"}}},
                    ReadCase{
                        "ServersWithDeadlinesAndUsers",
                        "[Pg]\ntype = POSTGRESQL\nconnection = host=db dbname=guid\nuser = ops\n"
                        "deadline = 2.5\n\n[Dsn]\ntype = odbc\ndsn = Guid\ndeadline = 86400\n"
                        "[Short]\ntype = ODBC\ndsn = G\ndeadline = 0.1\n",
                        {{"Pg", "POSTGRESQL", "host=db dbname=guid", milliseconds(2'500), "ops"},
                         {"Dsn", "ODBC", "Guid", milliseconds(86'400'000)},
                         {"Short", "ODBC", "G", milliseconds(100)}}},
                    ReadCase{"AFolderWithADeadline",
                             "[Orvantis]\ntype = STANDARD\npath = /d\ndeadline = 1.5\n",
                             {{"Orvantis", "STANDARD", "/d", milliseconds(1'500)}}},
                    ReadCase{"NoDataSources", "; nothing yet\n\n", {}},
                    ReadCase{"AnEmptyFile", "", {}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

struct RefusedCase {
  const char* name;
  std::string text;
  std::string message;  // after "Data source file FILE"
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class DataSourceTextRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(DataSourceTextRefusedTest, NamesTheFileTheLineAndWhy) {
  try {
    ParseDataSourceText(GetParam().text, kFile);
    // Reached only when the parser accepts the text. FAIL() records the failure and returns; it
    // throws nothing that the handler below could take for a refusal. An exception of an unrelated
    // type is not caught here, and GoogleTest reports it as a failure of the case.
    FAIL() << "read without a failure";
  } catch (const EDatabaseError& failure) {
    EXPECT_EQ(failure.Message(), "Data source file " + kFile.path + GetParam().message);
  }
}

// Shared by the deadline cases, for servers and for a folder alike, since the same range and
// wording hold for both.
const std::string kSeconds = "is a number of seconds from 0.1 to 86400, such as 60 or 2.5";

INSTANTIATE_TEST_SUITE_P(
    DataSourceFile, DataSourceTextRefusedTest,
    testing::Values(
        RefusedCase{"ABadLine", "[Orvantis]\ntype = STANDARD\npath data\n",
                    ", line 3: not a setting, a [section] or a comment"},
        RefusedCase{"AnUnknownSetting", "[Orvantis]\ntype = STANDARD\npaht = data\n",
                    ", line 3: unknown setting 'paht'"},
        RefusedCase{"ASettingNamedWithControlBytes",
                    "[Orvantis]\ntype = STANDARD\npath = data\n\x1b]0;x\x07 = 1\n",
                    ", line 4: unknown setting '\\x1B]0;x\\x07'"},
        RefusedCase{"ASettingOutsideAnySection", "type = STANDARD\n[Orvantis]\npath = d\n",
                    ", line 1: a setting outside any [section]"},
        RefusedCase{"ADeadlineWithADecimalComma",
                    "[Orvantis]\ntype = POSTGRESQL\nconnection = dbname=x\ndeadline = 1,5\n",
                    ", line 4: setting 'deadline' " + kSeconds},
        RefusedCase{"ADeadlineTooShortToWaitForAnything",
                    "[Orvantis]\ntype = ODBC\ndsn = x\ndeadline = 0.05\n",
                    ", line 4: setting 'deadline' " + kSeconds},
        RefusedCase{"ADeadlineLongerThanADay",
                    "[Orvantis]\ntype = ODBC\ndsn = x\ndeadline = 86400.001\n",
                    ", line 4: setting 'deadline' " + kSeconds},
        RefusedCase{"ADeadlineEndingInAPoint", "[Orvantis]\ntype = ODBC\ndsn = x\ndeadline = 5.\n",
                    ", line 4: setting 'deadline' " + kSeconds},
        RefusedCase{"AZeroDeadlineForAFolder",
                    "[Orvantis]\ntype = STANDARD\npath = data\ndeadline = 0\n",
                    ", line 4: setting 'deadline' " + kSeconds},
        RefusedCase{"APassword", "[Orvantis]\ntype = STANDARD\npath = data\npassword = x\n",
                    ", line 4: passwords are never kept in this file"},
        RefusedCase{"ALineTooLong",
                    "[Orvantis]\ntype = STANDARD\npath = " + std::string(250, 'd') + "\n",
                    ", line 3: longer than 199 characters"},
        RefusedCase{"NoType", "[Orvantis]\npath = data\n", ": data source 'Orvantis' has no type"},
        RefusedCase{"AnUnknownType", "[Orvantis]\ntype = dbase\npath = data\n",
                    ": data source 'Orvantis' has the unknown type 'DBASE'"},
        RefusedCase{"AFolderWithoutAPath", "[Orvantis]\ntype = STANDARD\n",
                    ": data source 'Orvantis' has no path"},
        RefusedCase{"AnOdbcSourceWithBothDsnAndConnection",
                    "[Orvantis]\ntype = ODBC\ndsn = x\nconnection = DRIVER=y\n",
                    ": data source 'Orvantis' needs either a dsn or a connection"},
        // With libinih's multi-line values an indented line would continue the
        // value above: [A]'s path would take it in, and Orvantis would be lost.
        RefusedCase{"AnIndentedSection",
                    "[A]\ntype = STANDARD\npath = /tmp\n  [Orvantis]\n  type = STANDARD\n",
                    ", line 4: an indented line (settings and [sections] start at the "
                    "beginning of a line)"},
        RefusedCase{"AnEarlierBadLineComesFirst", "[Orvantis]\nbad\n\tpath = data\n",
                    ", line 2: not a setting, a [section] or a comment"},
        RefusedCase{"ADataSourceDefinedTwice",
                    "[Orvantis]\ntype = STANDARD\npath = d\n\n[orvantis]\ntype = STANDARD\n",
                    ", lines 1 and 5: data source 'orvantis' is defined twice"},
        RefusedCase{"ASettingGivenTwice", "[Orvantis]\ntype = STANDARD\npath = data\nPATH = x\n",
                    ", lines 3 and 4: setting 'PATH' is given twice in data source 'Orvantis'"},
        RefusedCase{"ANulByte", std::string("[Orvantis]\ntype = STANDARD") + '\0' + "\npath = d\n",
                    " is not a text file"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orvantis
