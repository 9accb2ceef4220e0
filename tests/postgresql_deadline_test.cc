// SPDX-License-Identifier: MIT
// The run's deadline against real servers that keep it waiting: a commit or a
// cancel that the network swallows, a lock that another session holds, and
// servers, roles, databases and poolers that refuse connections for now.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "past_deadline.h"
#include "postgresql_server.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNoNo = "n\nn\n\n";
constexpr const char* kOnes = "'\\xffffffffffffffffffffffffffffffff'";
constexpr const char* kOnesText = "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}";

const std::regex kFreshGuid(
    "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");

// The table that the data-source tool makes: one record at most, by its key.
constexpr const char* kKeyedTable =
    "CREATE TABLE scid (\"Data\" bytea CHECK (octet_length(\"Data\") = 16),"
    " \"Slot\" integer NOT NULL DEFAULT 1 PRIMARY KEY CHECK (\"Slot\" = 1))";

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// How long the case `name` of a test took, in the test's report.
void RecordSeconds(const std::string& name, double seconds) {
  std::string key = name;
  for (char& c : key) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  ::testing::Test::RecordProperty(key + "_ms", static_cast<int>(seconds * 1000));
}

// The stored records, in hexadecimal.
std::string Stored(const TestDatabase& db) {
  return db.Query("SELECT encode(\"Data\", 'hex') FROM scid");
}

// A run that showed a GUID of its own making, and stored it.
void ExpectFreshGuidStored(const RunResult& run, const TestDatabase& db) {
  std::string guid = ShownGuid(run);
  ASSERT_TRUE(std::regex_match(guid, kFreshGuid)) << run.out;
  EXPECT_EQ(run.out, NoNoDialogue(guid));
  EXPECT_EQ(Stored(db), Hex(ImageOf(guid)) + "\n");
}

// A file descriptor that closes itself.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }

 private:
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// A connection to 127.0.0.1:`port`, or none.
Descriptor ConnectTo(const std::string& port) {
  Descriptor fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address = Loopback(static_cast<std::uint16_t>(std::stoi(port)));
  if (fd.get() < 0 ||
      connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return Descriptor();
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

// The codes of the untyped first messages of a connection.
constexpr std::uint32_t kCancelRequest = 80877102;
constexpr std::uint32_t kSslRequest = 80877103;
constexpr std::uint32_t kGssEncRequest = 80877104;

// A TCP proxy on 127.0.0.1 in front of a server: the real network path, with
// the faults of `Faults` injected. libpq sends a cancel request to the
// address of the session, here, on a connection of its own whose first
// message says so.
class Proxy {
 public:
  struct Faults {
    // From the moment the client sends COMMIT as a simple query, its session
    // is held: the COMMIT and all that follows go nowhere, in either
    // direction, and neither side is closed, as when a network drops a
    // connection's packets.
    bool hold_commits = false;
    // Cancel requests are taken and never answered, instead of relayed.
    bool swallow_cancels = false;
    // How late the server's answers reach the client: a slow network.
    std::chrono::milliseconds answer_delay{0};
  };

  Proxy(std::string server_port, Faults faults)
      : server_port_(std::move(server_port)), faults_(faults) {
    listener_ = Descriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (listener_.get() < 0 ||
        bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_.get(), 16) != 0 ||
        getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("no proxy listener");
    }
    port_ = std::to_string(ntohs(address.sin_port));
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) throw std::runtime_error("no proxy pipe");
    wake_read_ = Descriptor(wake[0]);
    wake_write_ = Descriptor(wake[1]);
    thread_ = std::thread([this] { Serve(); });
  }
  ~Proxy() {
    (void)!write(wake_write_.get(), "x", 1);
    thread_.join();
  }
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;

  const std::string& port() const { return port_; }
  int held_commits() const { return held_commits_; }
  int cancel_requests() const { return cancel_requests_; }

 private:
  // A client's connection and the server connection that it is relayed to,
  // opened at the client's first message.
  struct Link {
    Descriptor client;
    Descriptor server;
    std::string unsent;  // the start of a message that has not fully come
    bool typed = false;  // past the startup message: messages begin with a type byte
    bool held = false;
    bool server_ended = false;
    std::deque<std::pair<Clock::time_point, std::string>> answers;  // due for the client then
  };

  void Serve() {
    for (;;) {
      int timeout = Deliver();
      std::vector<pollfd> fds = {{listener_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
      std::vector<std::pair<Link*, bool>> owners(2, {nullptr, false});  // bool: the client's side
      for (Link& link : links_) {
        if (link.held) continue;
        fds.push_back({link.client.get(), POLLIN, 0});
        owners.emplace_back(&link, true);
        if (link.server.get() < 0 || link.server_ended) continue;
        fds.push_back({link.server.get(), POLLIN, 0});
        owners.emplace_back(&link, false);
      }
      if (poll(fds.data(), fds.size(), timeout) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if (fds[0].revents != 0) {
        int fd = accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) links_.emplace_back().client = Descriptor(fd);
      }
      std::vector<Link*> ended;
      for (std::size_t i = 2; i < fds.size(); ++i) {
        Link* link = owners[i].first;
        if (fds[i].revents == 0 || link->held ||
            std::find(ended.begin(), ended.end(), link) != ended.end()) {
          continue;
        }
        if (!(owners[i].second ? FromClient(*link) : FromServer(*link))) ended.push_back(link);
      }
      End(ended);
    }
  }

  // Hands the clients the answers that are due, and ends the links whose
  // server has closed once their last answer is handed on. The milliseconds
  // until the next answer is due, or -1.
  int Deliver() {
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> next;
    std::vector<Link*> ended;
    for (Link& link : links_) {
      if (link.held) continue;
      while (!link.answers.empty() && link.answers.front().first <= now) {
        if (!SendAll(link.client.get(), link.answers.front().second)) link.server_ended = true;
        link.answers.pop_front();
      }
      if (!link.answers.empty()) {
        next = std::min(next.value_or(link.answers.front().first), link.answers.front().first);
      } else if (link.server_ended) {
        ended.push_back(&link);
      }
    }
    End(ended);
    if (!next) return -1;
    return static_cast<int>(
               std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count()) +
           1;
  }

  void End(const std::vector<Link*>& ended) {
    links_.remove_if([&](const Link& link) {
      return std::find(ended.begin(), ended.end(), &link) != ended.end();
    });
  }

  // Relays the client's whole messages; false when the link has ended.
  bool FromClient(Link& link) {
    char buffer[65536];
    ssize_t got = recv(link.client.get(), buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    link.unsent.append(buffer, static_cast<std::size_t>(got));
    for (;;) {
      std::size_t length_at = link.typed ? 1 : 0;
      if (link.unsent.size() < length_at + 4) return true;
      std::size_t size = length_at + BigEndian32(link.unsent, length_at);
      if (size < length_at + 4) return false;
      if (link.unsent.size() < size) return true;
      std::string message = link.unsent.substr(0, size);
      link.unsent.erase(0, size);
      if (!link.typed) {
        std::uint32_t code = size >= 8 ? BigEndian32(message, 4) : 0;
        if (code == kCancelRequest) {
          ++cancel_requests_;
          if (faults_.swallow_cancels) {
            link.held = true;
            return true;
          }
        } else if (code != kSslRequest && code != kGssEncRequest) {
          link.typed = true;  // that was the startup message
        }
      } else if (faults_.hold_commits && message[0] == 'Q' &&
                 message.compare(5, std::string::npos, std::string("COMMIT\0", 7)) == 0) {
        ++held_commits_;
        link.held = true;
        return true;
      }
      if (link.server.get() < 0) link.server = ConnectTo(server_port_);
      if (!SendAll(link.server.get(), message)) return false;
    }
  }

  // Takes the server's answer, to be handed on after the delay.
  bool FromServer(Link& link) {
    char buffer[65536];
    ssize_t got = recv(link.server.get(), buffer, sizeof buffer, 0);
    if (got <= 0) {
      link.server_ended = true;
    } else {
      link.answers.emplace_back(Clock::now() + faults_.answer_delay,
                                std::string(buffer, static_cast<std::size_t>(got)));
    }
    return true;
  }

  std::string server_port_;
  Faults faults_;
  Descriptor listener_;
  std::string port_;
  Descriptor wake_read_;
  Descriptor wake_write_;
  std::atomic<int> held_commits_{0};
  std::atomic<int> cancel_requests_{0};
  std::list<Link> links_;  // the serving thread's only
  std::thread thread_;
};

struct SwallowCase {
  const char* name;
  bool swallow_cancels;
  const char* deadline;  // in seconds, as the data source gives it
  const char* deadline_text;
};

// The first write's COMMIT never reaches the server, and no answer comes: the
// run cancels its wait and gives up at its deadline, whether the cancel
// request reaches the server (which has nothing to cancel) or is swallowed
// too, and shows no GUID. A deadline in decimals is kept as well as a whole
// one.
TEST(PostgresqlDeadlineTest, ASwallowedCommitEndsTheRunAtItsDeadline) {
  const SwallowCase cases[] = {
      {"the cancel request relayed", false, "3", "3 seconds"},
      {"the cancel request swallowed", true, "3", "3 seconds"},
      {"the cancel request swallowed, a deadline of 2.5 s", true, "2.5", "2.5 seconds"},
  };
  for (const SwallowCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db;
    db.Execute(kKeyedTable);
    db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
    Proxy proxy(Server().port, {.hold_commits = true, .swallow_cancels = c.swallow_cancels});
    Sandbox sandbox;
    UseServer(sandbox, "host=127.0.0.1 port=" + proxy.port() + " dbname=" + db.name(), kUser,
              kUserPassword, std::string("deadline = ") + c.deadline + "\n");
    const double deadline = std::stod(c.deadline);
    const Clock::time_point start = Clock::now();
    RunResult run = sandbox.RunGuid(kNoNo);
    const double seconds = SecondsSince(start);
    EXPECT_EQ(proxy.held_commits(), 1) << "the run's COMMIT never passed the proxy";
    EXPECT_GE(proxy.cancel_requests(), 1) << "the run did not cancel its wait";
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(ShownGuid(run), "");
    const std::string unanswered = FailureDialogue(
        std::string("The database server did not answer the commit of the new record within ") +
        c.deadline_text);
    const std::string unconfirmed = "No synchronous standby server confirmed the new record";
    EXPECT_TRUE(run.out == unanswered || run.out.rfind(unconfirmed, 0) == 0) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_LE(seconds, deadline + kPastDeadline) << "the run outlived its deadline";
    EXPECT_GE(seconds, deadline - 1.0) << "the run gave up long before its deadline";
    RecordSeconds(c.name, seconds);
  }
}

// The backends of the program's runs that wait for a lock in `db`.
int RunsWaitingForALock(const TestDatabase& db) {
  return std::stoi(
      db.Query("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
               " AND application_name = 'orvantis-guid' AND wait_event_type = 'Lock'"));
}

// The keyed table, which the run's role may read and add to, and another
// session that has inserted the first record and keeps its transaction open.
struct FirstRecordHeld {
  FirstRecordHeld() {
    other.Query("BEGIN");
    other.Query(std::string("INSERT INTO scid (\"Data\") VALUES (") + kOnes + ")");
  }
  static std::string Made(TestDatabase& db) {
    db.Execute(kKeyedTable);
    db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
    return db.name();
  }

  TestDatabase db;
  Session other{Made(db)};
};

struct LockCase {
  const char* name;
  const char* deadline;
  const char* other_ends_with;  // nullptr: the other transaction stays open
  const char* shown;            // the GUID or the failure; nullptr: a fresh GUID, stored
};

// Another session has inserted the first record into the keyed table and
// keeps its transaction open: the run's insert waits for it. Held beyond the
// deadline, the run ends there and says why; released after a second, the
// run stores its own record (the other one rolled back) or shows the other
// one (committed).
TEST(PostgresqlDeadlineTest, ALockOfAnotherSessionIsWaitedForUntilTheDeadline) {
  const LockCase cases[] = {
      {"held", "3", nullptr,
       "Another session holds the table \"scid\" and did not release it within the run's "
       "deadline of 3 seconds"},
      {"rolled back after a second", "8", "ROLLBACK", nullptr},
      {"committed after a second", "8", "COMMIT", kOnesText},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.name);
    FirstRecordHeld locked;
    TestDatabase& db = locked.db;
    Session& other = locked.other;
    Sandbox sandbox;
    UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword,
              std::string("deadline = ") + c.deadline + "\n");
    const double deadline = std::stod(c.deadline);
    const Clock::time_point start = Clock::now();
    Child child(sandbox.GuidRun(kNoNo));
    if (c.other_ends_with != nullptr) {
      while (RunsWaitingForALock(db) == 0 && SecondsSince(start) < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_EQ(RunsWaitingForALock(db), 1) << "the run never waited for the lock";
      std::this_thread::sleep_for(std::chrono::seconds(1));
      other.Query(c.other_ends_with);
    }
    RunResult run = child.Wait();
    const double seconds = SecondsSince(start);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.err, "");
    if (c.shown == nullptr) {
      ExpectFreshGuidStored(run, db);
    } else if (c.other_ends_with == nullptr) {
      EXPECT_EQ(run.out, FailureDialogue(c.shown));
      EXPECT_GE(seconds, deadline - 1.5) << "the run gave up long before its deadline";
    } else {
      EXPECT_EQ(run.out, NoNoDialogue(c.shown));
    }
    EXPECT_LE(seconds, deadline + kPastDeadline) << "the run outlived its deadline";
    RecordSeconds(c.name, seconds);
    if (c.other_ends_with == nullptr) other.Query("ROLLBACK");
  }
}

// --deadline bounds the run over the data source's own deadline: a lock held
// past it ends the run there, in the dialogue as with --print, which tells
// with status 4 that waiting longer might have cured it.
TEST(PostgresqlDeadlineTest, TheCommandLinesDeadlineEndsAWaitForALock) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    double deadline;
    const char* deadline_text;
  } cases[] = {
      {"the dialogue", {"--deadline=1"}, 1, "1 second"},
      {"--print", {"--print", "--deadline", "1.5"}, 1.5, "1.5 seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FirstRecordHeld locked;
    TestDatabase& db = locked.db;
    Session& other = locked.other;
    Sandbox sandbox;
    UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword, "deadline = 60\n");
    RunOptions options = sandbox.GuidRun(kNoNo);
    options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
    const Clock::time_point start = Clock::now();
    RunResult run = RunProgram(options);
    const double seconds = SecondsSince(start);
    const std::string held =
        std::string(
            "Another session holds the table \"scid\" and did not release it within the "
            "run's deadline of ") +
        c.deadline_text;
    EXPECT_FALSE(run.timed_out);
    if (c.args[0] == "--print") {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, held + ".\n");
      EXPECT_EQ(run.exit_code, 4);
    } else {
      EXPECT_EQ(run.out, FailureDialogue(held));
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.exit_code, 0);
    }
    EXPECT_LE(seconds, c.deadline + kPastDeadline) << "the run outlived its deadline";
    EXPECT_GE(seconds, c.deadline - 0.5) << "the run gave up long before its deadline";
    RecordSeconds(c.name, seconds);
    other.Query("ROLLBACK");
  }
}

// Another session locks the whole table in a mode and keeps its transaction
// open. ACCESS EXCLUSIVE keeps even the read waiting; SHARE and EXCLUSIVE
// keep the first write waiting (a table that holds a record is read alone).
// A run that waited until its deadline names the lock and its process.
struct TableLockCase {
  const char* name;
  const char* mode;
  bool filled;         // the table holds the ones' record
  const char* holder;  // the lock named in the failure; nullptr: the record is shown
};

class PostgresqlTableLockTest : public ::testing::TestWithParam<TableLockCase> {};

TEST_P(PostgresqlTableLockTest, ALockOnTheTableIsNamedAtTheDeadline) {
  const TableLockCase& c = GetParam();
  TestDatabase db;
  db.Execute(kKeyedTable);
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  if (c.filled) db.Execute(std::string("INSERT INTO scid (\"Data\") VALUES (") + kOnes + ")");
  Session other(db.name());
  const std::string process = other.Query("SELECT pg_backend_pid()");
  other.Query("BEGIN");
  other.Query(std::string("LOCK TABLE scid IN ") + c.mode + " MODE");
  Sandbox sandbox;
  UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword, "deadline = 3\n");
  const Clock::time_point start = Clock::now();
  RunResult run = RunProgram(sandbox.GuidRun(kNoNo));
  const double seconds = SecondsSince(start);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.err, "");
  if (c.holder == nullptr) {
    EXPECT_EQ(run.out, NoNoDialogue(kOnesText));
  } else {
    EXPECT_EQ(run.out,
              FailureDialogue(std::string("Another session holds the table \"scid\" (") + c.holder +
                              " lock, process " + process.substr(0, process.size() - 1) +
                              ") and did not release it within the run's deadline of 3 seconds"));
    EXPECT_GE(seconds, 1.5) << "the run gave up long before its deadline";
  }
  EXPECT_LE(seconds, 3 + kPastDeadline) << "the run outlived its deadline";
  other.Query("ROLLBACK");
  EXPECT_EQ(Stored(db), c.filled ? "ffffffffffffffffffffffffffffffff\n" : "");
}

const TableLockCase kTableLocks[] = {
    {"AccessExclusiveOnAnEmptyTable", "ACCESS EXCLUSIVE", false, "ACCESS EXCLUSIVE"},
    {"AccessExclusiveOnAStoredRecord", "ACCESS EXCLUSIVE", true, "ACCESS EXCLUSIVE"},
    {"ShareOnAnEmptyTable", "SHARE", false, "SHARE"},
    {"ExclusiveOnAnEmptyTable", "EXCLUSIVE", false, "EXCLUSIVE"},
    {"ShareOnAStoredRecord", "SHARE", true, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Modes, PostgresqlTableLockTest, ::testing::ValuesIn(kTableLocks),
                         [](const auto& info) { return std::string(info.param.name); });

// A connection that stays open until the object goes.
class HeldConnection {
 public:
  HeldConnection(const std::string& port, const std::string& database, const std::string& user,
                 const std::string& password) {
    const char* keywords[] = {"host", "port", "user", "password", "dbname", nullptr};
    const char* values[] = {"127.0.0.1",      port.c_str(),     user.c_str(),
                            password.c_str(), database.c_str(), nullptr};
    connection_.reset(PQconnectdbParams(keywords, values, 0));
    if (PQstatus(connection_.get()) != CONNECTION_OK) {
      throw std::runtime_error("held connection: " +
                               std::string(PQerrorMessage(connection_.get())));
    }
  }

 private:
  std::unique_ptr<PGconn, void (*)(PGconn*)> connection_{nullptr, PQfinish};
};

// Something that refuses the run's connections for now, until released: its
// own database with the empty keyed table, which the run's role may read and
// add to, and the connections that take the last places.
class Refusal {
 public:
  virtual ~Refusal() = default;
  const TestDatabase& db() const { return *db_; }
  // The run's connection and role.
  virtual std::string Connection() const { return db_->TcpConnection(); }
  virtual std::string User() const { return kUser; }
  // What the server says when it refuses, in its own language.
  virtual std::string Refused() const = 0;
  virtual std::string Port() const { return Server().port; }
  // The places are taken by others no more.
  void Release() { held_.clear(); }

 protected:
  explicit Refusal(const PostgresqlServer& server = Server())
      : db_(std::make_unique<TestDatabase>(server)) {
    db_->Execute(kKeyedTable);
    db_->Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  }
  void Hold(std::unique_ptr<HeldConnection> connection) { held_.push_back(std::move(connection)); }

 private:
  std::unique_ptr<TestDatabase> db_;
  std::vector<std::unique_ptr<HeldConnection>> held_;
};

const PostgresqlServer& GermanServer() {
  static const PostgresqlServer server = ReadServer(ORVANTIS_PG_GERMAN_STATE);
  return server;
}

// The server that speaks German, every one of its few slots taken by
// superusers' sessions (which may take the slots kept for them too).
class FullGermanServer : public Refusal {
 public:
  FullGermanServer() : Refusal(GermanServer()) {
    // A slot is free again only once the backend that had it has ended: the
    // server is full when it has refused twice, a moment apart.
    for (int refused = 0; refused < 2;) {
      try {
        Hold(std::make_unique<HeldConnection>(GermanServer().port, db().name(), "postgres",
                                              GermanServer().superuser_password));
        refused = 0;
      } catch (const std::runtime_error& failure) {
        if (std::string(failure.what()).find(Refused()) == std::string::npos) throw;
        ++refused;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
    }
  }
  std::string Refused() const override { return "tut mir leid, schon zu viele Verbindungen"; }
  std::string Port() const override { return GermanServer().port; }
};

// The full German server behind a slow network: each of its answers comes
// half a second late, and an attempt waits for two (to the request for
// encryption, then the refusal). With a deadline of 3 s, the third attempt
// starts with less than a second left.
class FarAwayFullGermanServer : public FullGermanServer {
 public:
  FarAwayFullGermanServer()
      : proxy_(GermanServer().port, {.answer_delay = std::chrono::milliseconds(500)}) {}
  std::string Connection() const override {
    return "host=127.0.0.1 port=" + proxy_.port() + " dbname=" + db().name();
  }
  std::string Port() const override { return proxy_.port(); }

 private:
  Proxy proxy_;
};

// A role of its own whose one connection is taken.
class RoleAtItsLimit : public Refusal {
 public:
  RoleAtItsLimit() : role_(db().name() + "_role") {
    db().Execute("CREATE ROLE " + role_ + " LOGIN CONNECTION LIMIT 1 PASSWORD '" + kUserPassword +
                 "'");
    db().Execute("GRANT SELECT, INSERT ON scid TO " + role_);
    Hold(std::make_unique<HeldConnection>(Server().port, db().name(), role_, kUserPassword));
  }
  ~RoleAtItsLimit() override {
    Release();
    try {
      db().Execute("DROP OWNED BY " + role_);
      db().Execute("DROP ROLE " + role_);
    } catch (const std::exception& failure) {
      ADD_FAILURE() << failure.what();
    }
  }
  std::string User() const override { return role_; }
  std::string Refused() const override { return "too many connections for role \"" + role_ + "\""; }

 private:
  std::string role_;
};

// A database that takes one connection, which another session has.
class DatabaseAtItsLimit : public Refusal {
 public:
  DatabaseAtItsLimit() {
    db().Execute("ALTER DATABASE " + db().name() + " CONNECTION LIMIT 1");
    Hold(std::make_unique<HeldConnection>(Server().port, db().name(), "postgres",
                                          Server().superuser_password));
  }
  std::string Refused() const override {
    return "too many connections for database \"" + db().name() + "\"";
  }
};

// A pgbouncer of the test's own in front of the test run's server, in session
// pooling, that takes one client, which another session is.
class FullPooler : public Refusal {
 public:
  FullPooler() {
    WriteFile(dir_ / "userlist.txt", std::string("\"") + kUser + "\" \"" + kUserPassword + "\"\n");
    // A port that was free a moment ago may be taken by the time the pooler
    // binds it: another, then.
    for (int attempt = 0; attempt < 10 && !pooler_; ++attempt) Start(UnusedPort());
    if (!pooler_) throw std::runtime_error("cannot start pgbouncer: " + ReadFile(dir_ / "log"));
    Hold(std::make_unique<HeldConnection>(port_, db().name(), kUser, kUserPassword));
  }
  ~FullPooler() override {
    Release();
    pooler_->Signal(SIGTERM);
    pooler_->Wait();
  }
  std::string Connection() const override {
    return "host=127.0.0.1 port=" + port_ + " dbname=" + db().name();
  }
  std::string Refused() const override { return "no more connections allowed (max_client_conn)"; }
  std::string Port() const override { return port_; }

 private:
  void Start(const std::string& port) {
    WriteFile(dir_ / "pgbouncer.ini", "[databases]\n* = host=127.0.0.1 port=" + Server().port +
                                          "\n[pgbouncer]\nlisten_addr = 127.0.0.1\n"
                                          "listen_port = " +
                                          port +
                                          "\nunix_socket_dir =\nauth_type = scram-sha-256\n"
                                          "auth_file = " +
                                          dir_ / "userlist.txt" +
                                          "\npool_mode = session\nmax_client_conn = 1\n");
    RunOptions options;
    // pgbouncer refuses to run as root.
    if (geteuid() == 0) {
      options.argv = {"/usr/bin/setpriv", "--reuid=postgres", "--regid=postgres", "--init-groups",
                      "--"};
    }
    options.argv.insert(options.argv.end(), {"/usr/sbin/pgbouncer", dir_ / "pgbouncer.ini"});
    options.out = {Stream::kFile, "", dir_ / "log"};
    options.err = options.out;
    options.timeout_seconds = 10;  // for its stop
    auto pooler = std::make_unique<Child>(options);
    for (int i = 0; i < 100; ++i) {
      if (ConnectTo(port).get() >= 0) {
        pooler_ = std::move(pooler);
        port_ = port;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  TempDir dir_;
  std::unique_ptr<Child> pooler_;
  std::string port_;
};

struct RefusalCase {
  const char* id;    // the test's name
  const char* name;  // as the recorded times say it
  std::function<std::unique_ptr<Refusal>()> make;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

const RefusalCase kRefusals[] = {
    {"FullGermanServer", "a full server that speaks German",
     [] { return std::make_unique<FullGermanServer>(); }},
    {"FarAwayFullGermanServer", "a full server that speaks German, far away",
     [] { return std::make_unique<FarAwayFullGermanServer>(); }},
    {"RoleAtItsLimit", "a role at its connection limit",
     [] { return std::make_unique<RoleAtItsLimit>(); }},
    {"DatabaseAtItsLimit", "a database at its connection limit",
     [] { return std::make_unique<DatabaseAtItsLimit>(); }},
    {"FullPgbouncer", "a full pgbouncer", [] { return std::make_unique<FullPooler>(); }},
};

// Whether `text` says that the deadline ended the wait for a connection, after
// how long and at least `attempts` attempts, and then ends with `rest`, the
// last refusal's words and what follows them.
bool SaysTheDeadlineEndedTheWait(const std::string& text, const std::string& rest, int attempts) {
  static const std::regex kSaid(
      "The deadline ended a wait of [0-9.]+ seconds? for the database server to take the "
      "connection \\(([0-9]+) attempts?\\): ");
  std::smatch said;
  if (!std::regex_search(text, said, kSaid, std::regex_constants::match_continuous)) return false;
  return std::stoi(said[1].str()) >= attempts && said.suffix().str() == rest;
}

// One refusal per test: each waits seconds of its own, and one that fails
// hides none of the others.
class PostgresqlRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Refused for now, the run tries again until the place is free (after 3 s
// here), stores its GUID and shows it, within its deadline.
TEST_P(PostgresqlRefusalTest, ARefusedRunTriesAgainUntilItGetsIn) {
  const RefusalCase& c = GetParam();
  std::unique_ptr<Refusal> refusal = c.make();
  Sandbox sandbox;
  UseServer(sandbox, refusal->Connection(), refusal->User(), kUserPassword, "deadline = 15\n");
  const Clock::time_point start = Clock::now();
  Child child(sandbox.GuidRun(kNoNo));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  refusal->Release();
  RunResult run = child.Wait();
  const double seconds = SecondsSince(start);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.err, "");
  ExpectFreshGuidStored(run, refusal->db());
  EXPECT_GE(seconds, 3) << "the run got in while every place was taken";
  EXPECT_LE(seconds, 15 + kPastDeadline) << "the run outlived its deadline";
  RecordSeconds(c.name, seconds);
}

// Refused until its deadline, the run ends there saying so first (what it
// waited for, how long, how many attempts), then with the last refusal as the
// server worded it, without the codes and the places in the server's source
// that the engine asks for to tell the refusals apart.
TEST_P(PostgresqlRefusalTest, ARunRefusedUntilItsDeadlineSaysWhy) {
  const RefusalCase& c = GetParam();
  std::unique_ptr<Refusal> refusal = c.make();
  Sandbox sandbox;
  UseServer(sandbox, refusal->Connection(), refusal->User(), kUserPassword, "deadline = 3\n");
  const Clock::time_point start = Clock::now();
  RunResult run = sandbox.RunGuid(kNoNo);
  const double seconds = SecondsSince(start);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.err, "");
  const std::string refused = "connection to server at \"127.0.0.1\", port " + refusal->Port() +
                              " failed: FATAL:  " + refusal->Refused();
  EXPECT_TRUE(SaysTheDeadlineEndedTheWait(run.out, refused + ".\n\n" + kClosingPrompt, 2))
      << run.out;
  EXPECT_LE(seconds, 3 + kPastDeadline) << "the run outlived its deadline";
  // It gives up when the next pause would end past the deadline, and no
  // pause is longer than 2 s.
  EXPECT_GE(seconds, 3 - 2.0) << "the run did not try again until its deadline";
  // The same with --print: a failure that waiting might cure, whether the
  // short deadline ends a refusal or a connection to the far server.
  RunOptions print = sandbox.GuidRun("");
  print.argv.insert(print.argv.end(), {"--print", "--deadline=1"});
  RunResult printed = RunProgram(print);
  EXPECT_EQ(printed.out, "");
  const std::string unreached =
      "Cannot connect to the database server within 1 second: no answer from host 127.0.0.1, "
      "port " +
      refusal->Port() + ".\n";
  // A refusal met once, with no time left for another attempt, is said alone.
  EXPECT_TRUE(SaysTheDeadlineEndedTheWait(printed.err, refused + ".\n", 2) ||
              printed.err == refused + ".\n" || printed.err == unreached)
      << printed.err;
  EXPECT_EQ(printed.exit_code, 4);
  RecordSeconds(c.name, seconds);
  refusal->Release();  // for the look at the table
  EXPECT_EQ(Stored(refusal->db()), "");
}

INSTANTIATE_TEST_SUITE_P(Refusals, PostgresqlRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.id);
                         });

}  // namespace
}  // namespace orvantis::test
