// SPDX-License-Identifier: MIT
// The failure family of the program. Every failure that the program raises is an
// Exception with a message; the dialogue's one handler prints that message.
//
// No exception crosses from a module to the program: a module catches every
// failure at its entry and hands it over as plain data (its kind, error number
// and message: runtime/module_abi.h), from which the program raises its own of
// the same kind (runtime/module_failure.h). Header-only, so that each module
// and each executable has its own copy with its own C++ run time.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <utility>

namespace orvantis {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  // The kind's name, for the report of a failure that escapes the dialogue.
  virtual const char* Kind() const { return "Exception"; }

 private:
  std::string message_;
};

// A failed console or file step. The message follows from the error number.
class EInOutError : public Exception {
 public:
  // `system_words`: the system's own text for the number, where the number is
  // the system's; never part of the message, which stays as the table gives it.
  EInOutError(int error_number, std::string message, std::string system_words = {})
      : Exception(std::move(message)),
        error_number_(error_number),
        system_words_(std::move(system_words)) {}

  int ErrorNumber() const { return error_number_; }
  const std::string& SystemWords() const { return system_words_; }
  const char* Kind() const override { return "EInOutError"; }

 private:
  int error_number_;
  std::string system_words_;
};

// A check of the data-access layer itself (a missing field, a read-only table).
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
  const char* Kind() const override { return "EDatabaseError"; }
};

// An error that a database engine reported, with the engine's own description.
class EDBEngineError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
  const char* Kind() const override { return "EDBEngineError"; }
};

// An engine's error at the end of a wait that the run's deadline cut short:
// for a server that refused or was full, that did not answer, or a lock that
// another session held. Waiting longer might have cured it, which a script
// that starts the program again needs to know; it reads as any engine error.
class EWaitEnded : public EDBEngineError {
 public:
  using EDBEngineError::EDBEngineError;
};

// Memory that could not be had, in the program's own words, whichever side of
// a module boundary ran out: a std::bad_alloc for every handler of one.
class EOutOfMemory : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "Out of memory"; }
};

}  // namespace orvantis
