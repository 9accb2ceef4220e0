// SPDX-License-Identifier: MIT
#include "tcp_fault_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <list>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvantis::test {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(int port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

int ConnectTo(const std::string& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(std::stoi(port));
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

void SendAll(int fd, const char* bytes, std::size_t size) {
  for (std::size_t sent = 0; sent < size;) {
    ssize_t n = send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

struct Pair {
  int client = -1;
  int server = -1;
  std::string sent;  // all that the client sent, to find the marks in
  bool silent = false;
  std::optional<Clock::time_point> cut_at;
  // The server's answers held back, each with when it is due at the client.
  std::deque<std::pair<Clock::time_point, std::string>> late;
  bool closed = false;

  void Close() {
    if (client >= 0) close(client);
    if (server >= 0) close(server);
    client = server = -1;
    closed = true;
  }
};

}  // namespace

TcpFaultProxy::TcpFaultProxy(std::string server_port, Faults faults)
    : server_port_(std::move(server_port)), faults_(faults) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error("no proxy listener");
  }
  port_ = std::to_string(ntohs(address.sin_port));
  thread_ = std::thread([this] { Serve(); });
}

TcpFaultProxy::~TcpFaultProxy() {
  (void)!write(wake_[1], "x", 1);
  thread_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

void TcpFaultProxy::Serve() {
  std::list<Pair> pairs;
  for (;;) {
    std::vector<pollfd> watched = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    std::vector<std::pair<Pair*, bool>> owners;  // the pair and whether the fd is its client
    int timeout = -1;
    auto wake_at = [&timeout](Clock::time_point when) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
      int ms = static_cast<int>(std::max<long>(left.count(), 0));
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    };
    for (Pair& pair : pairs) {
      if (pair.closed) continue;
      if (pair.cut_at) wake_at(*pair.cut_at);
      if (!pair.late.empty()) wake_at(pair.late.front().first);
      if (pair.silent) continue;
      watched.push_back({pair.client, POLLIN, 0});
      owners.push_back({&pair, true});
      if (pair.server >= 0) {
        watched.push_back({pair.server, POLLIN, 0});
        owners.push_back({&pair, false});
      }
    }
    if (poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) break;
    if (watched[0].revents != 0) break;
    for (Pair& pair : pairs) {
      if (!pair.closed && pair.cut_at && Clock::now() >= *pair.cut_at) pair.Close();
      while (!pair.closed && !pair.late.empty() && Clock::now() >= pair.late.front().first) {
        SendAll(pair.client, pair.late.front().second.data(), pair.late.front().second.size());
        pair.late.pop_front();
      }
    }
    if (watched[1].revents & POLLIN) {
      int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        Pair& pair = pairs.emplace_back();
        pair.client = client;
        if (faults_.silent_after != nullptr && *faults_.silent_after == '\0') {
          pair.silent = true;
          ++faults_met_;
        } else {
          pair.server = ConnectTo(server_port_);
          if (pair.server < 0) pair.Close();
        }
      }
    }
    for (std::size_t i = 2; i < watched.size(); ++i) {
      if (watched[i].revents == 0) continue;
      auto [pair, from_client] = owners[i - 2];
      if (pair->closed || pair->silent) continue;
      char buffer[16384];
      ssize_t n = recv(watched[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        pair->Close();
        continue;
      }
      std::size_t size = static_cast<std::size_t>(n);
      if (from_client) {
        pair->sent.append(buffer, size);
        if (faults_.silent_after != nullptr &&
            pair->sent.find(faults_.silent_after) != std::string::npos) {
          pair->silent = true;
          ++faults_met_;
          continue;
        }
        SendAll(pair->server, buffer, size);
        if (faults_.cut_after != nullptr && !pair->cut_at &&
            pair->sent.find(faults_.cut_after) != std::string::npos) {
          pair->cut_at = Clock::now() + faults_.cut_delay;
          ++faults_met_;
        }
      } else if (pair->cut_at) {
        // The answer is dropped.
      } else if (faults_.answer_delay.count() > 0) {
        pair->late.emplace_back(Clock::now() + faults_.answer_delay, std::string(buffer, size));
        ++faults_met_;
      } else {
        SendAll(pair->client, buffer, size);
      }
    }
  }
  for (Pair& pair : pairs) {
    if (!pair.closed) pair.Close();
  }
}

}  // namespace orvantis::test
