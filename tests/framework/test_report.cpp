// A report is one line written at once: its text and its line end reach the standard error
// stream in a single write, so that lines of ranks sharing one stream never merge. Standard
// error is pointed at one end of a datagram socket pair, where every write arrives as one
// datagram, and the other end must receive each line whole in one datagram.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "framework/report.h"

namespace {

// Standard error (the descriptor) goes to a SOCK_SEQPACKET pair while it lives.
class stderr_to_datagrams {
 public:
  stderr_to_datagrams() {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends_), 0);
    saved_ = dup(2);
    dup2(ends_[0], 2);
  }
  ~stderr_to_datagrams() {
    restore();
    close(ends_[0]);
    close(ends_[1]);
  }
  void restore() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  // Every datagram received so far, one string each.
  std::vector<std::string> datagrams() {
    std::vector<std::string> out;
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const ssize_t got = recv(ends_[1], buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (got < 0) break;
      out.emplace_back(buffer.data(), static_cast<std::size_t>(got));
    }
    return out;
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(Report, EachLineIsOneWrite) {
  const std::string long_line(300, 'x');
  const std::vector<std::string> lines = {
      "WARNING: Name changed but this Attribute already had a name: redshift",
      "ERROR in da_create:element count 4294967296 of (65536, 65536) exceeds 2147483647; the "
      "array holds no elements",
      "", long_line};
  stderr_to_datagrams capture;
  for (const std::string& line : lines) fentra_report(line);
  capture.restore();
  std::vector<std::string> expected;
  for (const std::string& line : lines) expected.push_back(line + "\n");
  EXPECT_EQ(capture.datagrams(), expected);
}

}  // namespace
