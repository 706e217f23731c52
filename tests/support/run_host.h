#pragma once
// Runs vqhost (the program VQHOST names) with the given arguments and
// collects its exit status, standard output and standard error.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
    ExecHost(args);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  Result result;
  auto drain = [](int fd, std::string& into, bool once) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
      into.append(buffer, static_cast<size_t>(n));
      if (once) break;
    }
    close(fd);
  };
  drain(outPipe[0], result.out, launch.closeAfterFirstRead);
  drain(errPipe[0], result.err, false);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.peakResidentBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
  // A death by a signal reads as a shell shows it (128 + the signal).
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return result;
}

