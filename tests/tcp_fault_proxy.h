// SPDX-License-Identifier: MIT
// A TCP proxy on 127.0.0.1 in front of a server, for any protocol: the real
// network path, with a server that goes silent, answers late, or a connection
// cut at a moment that the client's own bytes mark (a statement's text).
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace orvantis::test {

class TcpFaultProxy {
 public:
  struct Faults {
    // Once the client has sent these bytes (at once, with "": the server's
    // greeting never comes), nothing more goes either way on that
    // connection, and neither side is closed: a network that drops packets.
    const char* silent_after = nullptr;
    // Once the client's bytes that hold these have gone to the server, the
    // server's answer is dropped and both sides are closed `cut_delay` later:
    // the server did the work, the client never hears of it.
    const char* cut_after = nullptr;
    std::chrono::milliseconds cut_delay{50};
    // Every piece of the server's answer reaches the client this much later
    // than it came, in order: a slow server, or a slow network.
    std::chrono::milliseconds answer_delay{0};
  };

  TcpFaultProxy(std::string server_port, Faults faults);
  ~TcpFaultProxy();
  TcpFaultProxy(const TcpFaultProxy&) = delete;
  TcpFaultProxy& operator=(const TcpFaultProxy&) = delete;

  const std::string& port() const { return port_; }
  // How many connections met their fault.
  int faults_met() const { return faults_met_; }

 private:
  void Serve();

  std::string server_port_;
  Faults faults_;
  std::string port_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<int> faults_met_{0};
  std::thread thread_;
};

}  // namespace orvantis::test
