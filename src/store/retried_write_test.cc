// SPDX-License-Identifier: MIT
#include "store/retried_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "store/manual_clock.h"
#include "store/memory_store.h"

namespace orvantis {
namespace {

using std::chrono::milliseconds;
using Journal = std::vector<std::string>;

// The two values differ in every byte, so a comparison of the stored head tells which run's record
// is in the table.
constexpr Binary16 kOurs = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr Binary16 kTheirs = {0xa0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// A server's serializable write over a table in memory: the transaction
// stores at its end, and `at_finish` plays what the server does then (a
// conflict with another run, which may store its record first).
class TransactionCursor final : public RetriedWriteCursor {
 public:
  // The cursor keeps references to both arguments, so a test changes and inspects the same table
  // that the cursor writes to.
  TransactionCursor(MemoryTable& table, const Deadline& deadline)
      : RetriedWriteCursor(deadline), table_(table) {}

  // Called with the number of the attempt, counted from 1, before anything is stored: a hook that
  // throws leaves the table without this run's record.
  std::function<void(int attempt)> at_finish = [](int) {};

  const std::vector<FieldDef>& Fields() const override { return table_.fields; }
  bool IsEmpty() override { return table_.records.empty(); }
  FieldValue Read(std::size_t field) override {
    return table_.records.empty() ? FieldValue{} : table_.records.front().at(field);
  }
  bool ReadOnly() const override { return false; }
  void Close() override { ForgetWrite(); }

 private:
  bool StartWrite() override {
    table_.journal.push_back("start");
    // False makes the commit return false without an insert, a finish or a rollback.
    return table_.records.empty();
  }
  // Keeps the record aside only; the table changes in FinishWrite, so a rollback has nothing to
  // undo there.
  void Insert(const NewRecord& record) override {
    table_.journal.push_back("insert");
    inserted_ = record;
  }
  void FinishWrite(const NewRecord& record) override {
    table_.journal.push_back("finish");
    at_finish(++attempts_);
    // A retried attempt must hand over the same record again, although the commit has already
    // emptied the pending one.
    EXPECT_EQ(record, inserted_);
    table_.Store(record.first, record.second);
  }
  void RollBack() override { table_.journal.push_back("rollback"); }

  MemoryTable& table_;
  NewRecord inserted_;
  int attempts_ = 0;
};

class RetriedWriteTest : public testing::Test {
 protected:
  RetriedWriteTest() { table_.fields = {{"ID", false, true, ""}, {"Data", false, false, ""}}; }

  bool Write() {
    cursor_.BeginAppendIfEmpty();
    cursor_.Append(1, kOurs);
    return cursor_.Commit();
  }

  // The order of these members matters: the deadline refers to the clock, and the cursor to the
  // table and the deadline, so each is built after what it uses.
  ManualClock clock_;
  Deadline deadline_{milliseconds(2'000), clock_};
  MemoryTable table_;
  TransactionCursor cursor_{table_, deadline_};
};

TEST_F(RetriedWriteTest, WritesTheWholeRecordAtTheCommit) {
  cursor_.BeginAppendIfEmpty();
  cursor_.Append(1, kOurs);
  EXPECT_TRUE(table_.journal.empty()) << "a step of the write ran before the commit";
  EXPECT_TRUE(cursor_.Commit());
  EXPECT_EQ(table_.journal, (Journal{"start", "insert", "finish"}));
  ASSERT_EQ(table_.records.size(), 1u);
  EXPECT_EQ(table_.records[0][1].head, kOurs);
}

TEST_F(RetriedWriteTest, AConflictRollsBackAndWritesAgain) {
  cursor_.at_finish = [](int attempt) {
    // Attempts 1 and 2 fail and attempt 3 stores, which gives two rollbacks. The two pauses are at
    // most 50 and 100 ms, well short of the first second, where a pause could be slept in two
    // parts.
    if (attempt < 3) throw WriteConflict("could not serialize access");
  };
  EXPECT_TRUE(Write());
  EXPECT_EQ(table_.journal, (Journal{"start", "insert", "finish", "rollback", "start", "insert",
                                     "finish", "rollback", "start", "insert", "finish"}));
  EXPECT_EQ(table_.records.size(), 1u);
  EXPECT_EQ(clock_.pauses().size(), 2u);
}

TEST_F(RetriedWriteTest, TheLoserOfACollisionFindsTheWinnersRecord) {
  cursor_.at_finish = [&](int attempt) {
    if (attempt > 1) return;
    // Stored before the throw, so the second attempt's StartWrite finds a record and the journal
    // ends with a bare "start".
    table_.Store(1, kTheirs);  // the other run committed first
    throw WriteConflict("could not serialize access");
  };
  EXPECT_FALSE(Write());
  EXPECT_EQ(table_.journal, (Journal{"start", "insert", "finish", "rollback", "start"}));
  ASSERT_EQ(table_.records.size(), 1u);
  EXPECT_EQ(cursor_.Read(1).head, kTheirs);
}

TEST_F(RetriedWriteTest, AnotherFailureRollsBackAndEndsTheWrite) {
  // Not a PassingFailure, so the retry loop lets it through after one attempt; the rollback still
  // comes first.
  cursor_.at_finish = [](int) { throw EDBEngineError("disk full"); };
  EXPECT_THROW(Write(), EDBEngineError);
  EXPECT_EQ(table_.journal, (Journal{"start", "insert", "finish", "rollback"}));
  EXPECT_TRUE(table_.records.empty());
}

TEST_F(RetriedWriteTest, ConflictsUntilTheDeadlineEndTheWriteWithTheirMessage) {
  cursor_.at_finish = [](int) { throw WriteConflict("could not serialize access"); };
  try {
    Write();
    FAIL() << "no failure";
  } catch (const PassingFailure&) {
    FAIL() << "reported as a failure that passes";
  } catch (const EWaitEnded& failure) {
    // Pauses are random, so the number of attempts varies; each failed attempt journals one
    // rollback, which gives the count. The first five pauses total at most 50 + 100 + 200 + 400 +
    // 800 = 1550 ms, so there are at least six attempts.
    const auto attempts = std::count(table_.journal.begin(), table_.journal.end(), "rollback");
    EXPECT_EQ(failure.Message(),
              "The deadline ended a wait of 2 seconds for the first record to be stored (" +
                  std::to_string(attempts) + " attempts): could not serialize access");
  }
  // Exact because only the pauses move this clock, and the last one is cut to the time left.
  EXPECT_EQ(clock_.Elapsed(), milliseconds(2'000));
  EXPECT_EQ(table_.journal.back(), "rollback");
  EXPECT_TRUE(table_.records.empty());
}

TEST_F(RetriedWriteTest, ACommitWithoutAnAppendIsRefused) {
  EXPECT_THROW(cursor_.Commit(), EDatabaseError);
  ASSERT_TRUE(Write());
  // The first commit took the pending record out, so this one throws before it starts a
  // transaction.
  EXPECT_THROW(cursor_.Commit(), EDatabaseError) << "a write was committed twice";
  EXPECT_EQ(table_.records.size(), 1u);
}

TEST_F(RetriedWriteTest, ACloseForgetsTheWrite) {
  cursor_.BeginAppendIfEmpty();
  cursor_.Append(1, kOurs);
  cursor_.Close();
  EXPECT_THROW(cursor_.Commit(), EDatabaseError);
  EXPECT_TRUE(table_.journal.empty());
}

}  // namespace
}  // namespace orvantis
