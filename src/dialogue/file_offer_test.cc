// SPDX-License-Identifier: MIT
#include "dialogue/file_offer.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "dialogue/report_failure.h"
#include "runtime/text_file_double.h"

namespace orvantis {
namespace {

constexpr const char* kQuestion = "Would you like to save this GUID to file? (Enter 'Y' or 'N') ";
constexpr const char* kPath = "/home/user/guid.txt";

// A dialog whose user accepts kPath or cancels.
class SaveFileDialogDouble final : public SaveFileDialog {
 public:
  explicit SaveFileDialogDouble(bool accept) : accept_(accept) {}

  bool Execute(SaveDialogSettings& settings) override {
    ++shown;
    seen = settings;
    if (accept_) settings.file_name = kPath;
    return accept_;
  }

  int shown = 0;
  SaveDialogSettings seen;

 private:
  bool accept_;
};

// The console of one offer, answered with `answer`: what it shows, a failure
// reported as the dialogue reports it.
std::string ConsoleOfOffer(const std::string& answer, SaveFileDialog& dialog,
                           TextFileOpener& files) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  EXPECT_EQ(write(in[1], answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  close(in[1]);
  Console console{ConsoleOutput(out[1]), ConsoleInput(in[0])};
  Guid guid;
  for (int i = 0; i < 16; ++i)
    guid.image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  try {
    OfferFileSave(console, guid, dialog, files);
  } catch (const std::exception& failure) {
    ReportFailure(console, failure);
  }
  close(in[0]);
  close(out[1]);
  std::string shown;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  return shown;
}

// The dialog offers text files: a name without an extension gets ".txt", an
// existing file is replaced only after a confirmation, and the dialog starts in
// the working directory with the platform's own title.
TEST(FileOfferTest, TheDialogIsForATextFile) {
  SaveFileDialogDouble dialog(false);
  TextFileScript file;
  TextFileOpenerDouble files(file);
  ConsoleOfOffer("y\n", dialog, files);
  ASSERT_EQ(dialog.shown, 1);
  EXPECT_EQ(dialog.seen.filter, "Text files (*.txt)|*.txt");
  EXPECT_EQ(dialog.seen.filter_index, 1);
  EXPECT_EQ(dialog.seen.default_ext, "txt");
  EXPECT_EQ(dialog.seen.options, ofOverwritePrompt | ofHideReadOnly | ofEnableSizing);
  EXPECT_EQ(dialog.seen.initial_dir, "");
  EXPECT_EQ(dialog.seen.title, "");
  EXPECT_EQ(dialog.seen.file_name, "");
}

// Every outcome of the offer, with the failures of a file that cannot be
// provoked on a real one: a write that fails and a close that fails after it,
// a close that fails after a good write.
TEST(FileOfferTest, EachOutcomeShowsItsLineAndLeavesTheFileClosed) {
  const std::string text = "{03020100-0504-0706-0809-0A0B0C0D0E0F}";
  struct Case {
    const char* name;
    std::string answer;
    bool accept;
    TextFileScript file;
    std::string shown;  // after the question
    bool opened;
    std::string written;
  };
  const std::string not_saved = "\nGUID not saved to file.\n\n";
  const Case cases[] = {
      {"answered no", "N\n", true, {}, not_saved, false, ""},
      {"cancelled", "y\n", false, {}, not_saved, false, ""},
      {"saved",
       "Y\n",
       true,
       {},
       "\nGUID saved to file \"" + std::string(kPath) + "\".\n\n",
       true,
       text},
      {"open refused", "Y\n", true, {.open_error = EACCES}, "\nFile access denied.\n\n", false, ""},
      {"write fails, close succeeds",
       "Y\n",
       true,
       {.write_error = ENOSPC},
       "\nI/O error 28.\n\n",
       true,
       ""},
      {"write fails, then close fails",
       "Y\n",
       true,
       {.write_error = ENOSPC, .close_error = EIO},
       "\nI/O error 5.\n\n",
       true,
       ""},
      {"close fails after a good write",
       "Y\n",
       true,
       {.close_error = ENOSPC},
       "\nI/O error 28.\n\n",
       true,
       text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveFileDialogDouble dialog(c.accept);
    TextFileScript file = c.file;
    TextFileOpenerDouble files(file);
    EXPECT_EQ(ConsoleOfOffer(c.answer, dialog, files), kQuestion + c.shown);
    EXPECT_EQ(dialog.shown, c.answer == "N\n" ? 0 : 1);
    EXPECT_EQ(file.opened_path, c.opened ? kPath : "");
    EXPECT_EQ(file.written, c.written);
    EXPECT_EQ(file.close_calls, c.opened ? 1 : 0);  // closed once, whatever failed
    EXPECT_EQ(file.released, c.opened);
  }
}

}  // namespace
}  // namespace orvantis
