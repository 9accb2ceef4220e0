// SPDX-License-Identifier: MIT
#include "desktop/save_dialog_request-win32.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/wide_text.h"
#include "temp_folder.h"

namespace orvantis {
namespace {

std::wstring Text(const wchar_t* text) { return text == nullptr ? L"<none>" : text; }

// The filter as the system reads it: up to the two zeros at its end.
std::wstring Filter(const wchar_t* filter) {
  if (filter == nullptr) return L"<none>";
  std::wstring text;
  // A single zero separates two parts and is turned back into '|'; only two in a row end the loop.
  // So A, zero, *.txt, zero, zero gives "A|*.txt", and the "||" added below stands for the closing
  // pair.
  for (const wchar_t* c = filter; c[0] != L'\0' || c[1] != L'\0'; ++c) text += *c ? *c : L'|';
  return text + L"||";
}

SaveDialogSettings TextFileSettings() {
  SaveDialogSettings settings;
  settings.filter = "Text files (*.txt)|*.txt";
  settings.default_ext = "txt";
  // Added to the default options, so the flags expected below also hold the two defaults.
  settings.options |= ofOverwritePrompt;
  return settings;
}

TEST(SaveDialogRequestTest, TheTextFileSettingsAsTheSystemReadsThem) {
  SaveDialogRequest request;
  ASSERT_TRUE(request.Fill(TextFileSettings()));
  const OPENFILENAMEW& dialog = request.dialog();
  EXPECT_EQ(dialog.lStructSize, sizeof(OPENFILENAMEW));
  EXPECT_EQ(Filter(dialog.lpstrFilter), L"Text files (*.txt)|*.txt||");
  EXPECT_EQ(dialog.nFilterIndex, 1u);
  EXPECT_EQ(Text(dialog.lpstrDefExt), L"txt");
  EXPECT_EQ(dialog.Flags, static_cast<DWORD>(OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY |
                                             OFN_ENABLESIZING));
  EXPECT_EQ(Text(dialog.lpstrTitle), L"<none>");
  EXPECT_EQ(Text(dialog.lpstrFile), L"");
  // Counts the terminating zero: 259 + 1 = 260.
  EXPECT_EQ(dialog.nMaxFile, kMaxPath + 1);
  EXPECT_EQ(dialog.hwndOwner, nullptr);
}

// An empty initial folder is the working directory, absolute: the system
// would open a relative one where it was last used.
TEST(SaveDialogRequestTest, StartsInTheWorkingDirectoryEvenBeyondTheCodePage) {
  test::TempFolder folder;
  const std::wstring cyrillic =
      WideText(folder / "\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0 \xd0\x96");
  ASSERT_TRUE(CreateDirectoryW(cyrillic.c_str(), nullptr));
  wchar_t before[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, before), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(cyrillic.c_str()));
  SaveDialogRequest request;
  const bool filled = request.Fill(TextFileSettings());
  const std::wstring initial = Text(request.dialog().lpstrInitialDir);
  // Restored before the next assertion, because a failing ASSERT leaves the test at once and later
  // tests would run in this folder.
  SetCurrentDirectoryW(before);
  ASSERT_TRUE(filled);
  EXPECT_EQ(initial, cyrillic);

  SaveDialogSettings elsewhere = TextFileSettings();
  elsewhere.initial_dir = "C:\\Data";
  ASSERT_TRUE(request.Fill(elsewhere));
  EXPECT_EQ(Text(request.dialog().lpstrInitialDir), L"C:\\Data");
}

TEST(SaveDialogRequestTest, GivesTheTitleTheNameAndOnlyTheOptionsAskedFor) {
  SaveDialogSettings settings;
  settings.title = "Save the GUID";
  settings.file_name = "guid \xd0\x96.txt";
  settings.options = 0;
  settings.filter_index = 2;
  SaveDialogRequest request;
  ASSERT_TRUE(request.Fill(settings));
  EXPECT_EQ(Text(request.dialog().lpstrTitle), L"Save the GUID");
  EXPECT_EQ(Text(request.dialog().lpstrFile), L"guid \u0416.txt");
  // No dialog has run: ChosenName reads the same buffer that Fill put the name into.
  EXPECT_EQ(request.ChosenName(), "guid \xd0\x96.txt");
  EXPECT_EQ(request.dialog().Flags, static_cast<DWORD>(OFN_EXPLORER));
  EXPECT_EQ(request.dialog().nFilterIndex, 2u);
  EXPECT_EQ(Text(request.dialog().lpstrFilter), L"<none>");
  EXPECT_EQ(Text(request.dialog().lpstrDefExt), L"<none>");
}

TEST(SaveDialogRequestTest, ANameLongerThanTheDialogTakesIsRefused) {
  SaveDialogSettings settings;
  SaveDialogRequest request;
  settings.file_name = std::string(kMaxPath, 'a');
  EXPECT_TRUE(request.Fill(settings));
  // 260 characters would leave no room for the terminating zero.
  settings.file_name += 'a';
  EXPECT_FALSE(request.Fill(settings));
}

}  // namespace
}  // namespace orvantis
