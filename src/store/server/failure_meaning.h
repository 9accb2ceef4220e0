// SPDX-License-Identifier: MIT
// What a server's failure means to the engines, whatever the database or the
// driver that reports it: each engine maps its own codes (PostgreSQL's
// SQLSTATEs in store/server/postgresql_states.h, a driver's error numbers and
// texts beside them) into these, and acts on the meaning.
#pragma once

namespace orvantis {

enum class FailureMeaning {
  kOther,           // nothing that the engines act on
  kWriteConflict,   // another run's transaction won: a serialization failure,
                    // a deadlock, a key that refused a second record
  kLockWaitEnded,   // a wait for another session's lock reached the bound set
  kReadOnly,        // the transaction or the server takes no writes
  kNoPrivilege,     // the user may not do what was asked
  kServerNotReady,  // the server ended the session, or is starting, stopping
                    // or recovering: a new session may reach a server soon
  kServerFull,      // too many connections, for now
  kServerAbsent,    // no server takes connections there yet: the connection
                    // was refused, the server's socket is not made, or its
                    // queue of connections is full (a server coming up)
  kSessionLost,     // the connection is gone (a driver's own codes)
  kLoginRefused,    // a password that is missing or wrong
  kUndefinedTable,  // the name finds no table
  kDatabaseBusy,    // another program holds the database file locked, past
                    // the driver's own busy wait
};

}  // namespace orvantis
