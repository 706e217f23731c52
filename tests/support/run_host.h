#pragma once
// Runs vqhost (the program VQHOST names) with the given arguments and
// collects its exit status, standard output and standard error.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/exec_host.h"

struct Result {
  int status = -1;
  std::string out, err;
  long long peakResidentBytes = 0;  // of the host, the most it held at once
};

// How the host is started, beyond its arguments.
struct Launch {
  const char* stdoutPath = nullptr;  // a file for standard output instead of a pipe read to its end
  rlim_t addressSpace = RLIM_INFINITY;
  bool closeAfterFirstRead = false;  // the reader goes away early, while the host still writes
  rlim_t fileSize = RLIM_INFINITY;   // the largest file the host may write (`ulimit -f`), in bytes
  const char* directory = nullptr;   // the working directory, when not the test's own
  std::vector<std::pair<std::string, std::string>> environment{};  // variables set for the host alone
  const char* program = VQHOST;  // the build's host, or an installed one
};

inline Result RunHost(const std::vector<std::string>& args, const Launch& launch = {}) {
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    if (launch.stdoutPath != nullptr) {
      int fd = open(launch.stdoutPath, O_WRONLY);
      if (fd < 0) _exit(126);
      dup2(fd, 1);
    } else {
      dup2(outPipe[1], 1);
    }
    dup2(errPipe[1], 2);
    if (launch.directory != nullptr && chdir(launch.directory) != 0) _exit(126);
    for (const auto& [name, value] : launch.environment)
      if (setenv(name.c_str(), value.c_str(), 1) != 0) _exit(126);
    close(outPipe[0]);
    close(errPipe[0]);
    // As a shell starts a program: SIGPIPE kills unless the program itself
    // says otherwise.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{launch.addressSpace, launch.addressSpace};
    if (launch.addressSpace != RLIM_INFINITY && setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    const rlimit fileSize{launch.fileSize, launch.fileSize};
    if (launch.fileSize != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(126);
    ExecHost(args, launch.program);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  Result result;
  // Both at once: a host that fills one pipe while the other is read to its
  // end would wait on the reader for ever.
  pollfd pipes[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.err};
  for (int open = 2; open > 0;) {
    if (poll(pipes, 2, -1) < 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (pipes[k].fd < 0 || pipes[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(pipes[k].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) into[k]->append(buffer, static_cast<size_t>(n));
      if (n <= 0 || (k == 0 && launch.closeAfterFirstRead)) {
        close(pipes[k].fd);
        pipes[k].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.peakResidentBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
  // A death by a signal reads as a shell shows it (128 + the signal).
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return result;
}

