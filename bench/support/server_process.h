#pragma once
// A fake shop server in a process of its own, as a shop's server is: what the benchmark then
// reads of its own memory is the program's alone, without the server's copy of a reply or the
// socket buffers it sends from.
//
// Start it first thing in main(), before the application object or any thread exists (it forks).
// The child makes its own application object, lets `setup` put the replies in place, listens on a
// free local port and answers until the parent stops it or ends. `setup` answers a figure the
// parent may want (the size of the text it serves, say).
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/fake_shop_server.h"

namespace bench_server {

class ServerProcess {
public:
  using Setup = std::function<long long(test_support::FakeShopServer&)>;

  // Forks the server; false when it could not start (the reason is printed).
  bool start(const Setup& setup) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      close(fds[0]);
      // The server ends with the benchmark, however the benchmark ends.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(0);
      int argc = 1;
      char name[] = "bench-shop-server";
      char* argv[] = {name, nullptr};
      QCoreApplication app(argc, argv);
      test_support::FakeShopServer server;
      server.setRecording(false);
      const long long figure = setup(server);
      std::string line;
      if (server.listen()) line = server.baseUrl().toStdString() + ' ' + std::to_string(figure);
      line += '\n';
      if (write(fds[1], line.data(), line.size()) != ssize_t(line.size()) || line.size() == 1) _exit(1);
      close(fds[1]);
      app.exec();
      _exit(0);
    }
    close(fds[1]);
    std::string line;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    const auto space = line.find(' ');
    if (space == std::string::npos) {
      std::fprintf(stderr, "the server process did not start\n");
      stop();
      return false;
    }
    baseUrl_ = QString::fromStdString(line.substr(0, space));
    figure_ = std::stoll(line.substr(space + 1));
    return true;
  }

  // Ends the server and waits for it.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  ~ServerProcess() { stop(); }

  QString baseUrl() const { return baseUrl_; }
  long long figure() const { return figure_; }

private:
  pid_t pid_ = -1;
  QString baseUrl_;
  long long figure_ = 0;
};

}  // namespace bench_server
