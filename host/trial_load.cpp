#include "trial_load.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <type_traits>

#include "vq_dynlib.h"
#include "vq_error.h"

namespace vqhost {

namespace {

constexpr const char* kThrownWhileLoaded = "a static constructor run while it was loaded";

// What the child writes back, once, in one record: a header, then `length`
// bytes of text.
enum Record : char { kLoaded = 'L', kRefused = 'R', kOutOfMemory = 'M', kThrew = 'T', kSignal = 'S' };
// Fields of one width: padding would go down the pipe uninitialised.
struct Header {
  int32_t record;
  int32_t number;
  uint32_t length;
};
static_assert(std::has_unique_object_representations_v<Header>, "a header without padding");

int g_report = -1;                       // the child's end of the pipe
const std::string* g_refusal = nullptr;  // the child's, for a throw the loader did not pass on

// Allocates nothing: it reports from a signal handler and where memory ran
// out. A signal may cut a write short; the parent reads on, so the rest goes.
void Report(Record record, int number = 0, const char* text = "", size_t length = 0) {
  Header header{record, number, static_cast<uint32_t>(length)};
  iovec pieces[2] = {{&header, sizeof header}, {const_cast<char*>(text), length}};
  for (int piece = 0; piece < 2;) {
    ssize_t written = writev(g_report, pieces + piece, 2 - piece);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return;
    for (; piece < 2 && static_cast<size_t>(written) >= pieces[piece].iov_len; ++piece)
      written -= static_cast<ssize_t>(pieces[piece].iov_len);
    if (piece < 2) {
      pieces[piece].iov_base = static_cast<char*>(pieces[piece].iov_base) + written;
      pieces[piece].iov_len -= static_cast<size_t>(written);
    }
  }
}

// In a handler: the record of what was caught, a refusal that names it.
void ReportCaught() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    Report(kOutOfMemory);
  } catch (const std::exception& refusal) {
    Report(kThrew, 0, refusal.what(), std::strlen(refusal.what()));
  } catch (...) {
    Report(kThrew);
  }
}

// Where the loader could not pass a throw on to the caller, the runtime
// ends the process: the throw is reported as one the load passed on.
// Without one, the process ends as it would have (SIGABRT).
[[noreturn]] void OnTerminate() {
  if (std::current_exception() == nullptr) std::abort();
  try {
    try {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      vq_rt::RaiseForeignThrow(*g_refusal, kThrownWhileLoaded);
    }
  } catch (...) {
    ReportCaught();
  }
  _exit(1);
}

uintptr_t Hex(const char*& at) {
  uintptr_t value = 0;
  for (;; ++at) {
    const char c = *at;
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return value;
    value = value * 16 + static_cast<uintptr_t>(digit);
  }
}

// The file a line of /proc/self/maps ("START-END PERMS OFFSET DEVICE INODE
// PATH") maps over `address`, or null.
const char* FileOver(const char* line, uintptr_t address) {
  const uintptr_t start = Hex(line);
  if (*line++ != '-') return nullptr;
  const uintptr_t end = Hex(line);
  if (address < start || address >= end) return nullptr;
  for (int field = 0; field < 4; ++field) {
    while (*line == ' ') ++line;
    while (*line != ' ' && *line != '\0') ++line;
  }
  while (*line == ' ') ++line;
  return *line == '/' ? line : nullptr;
}

// The path of the file mapped over `address`, copied into `file`; its
// length, 0 where no file lies there. Only calls a signal handler may make.
size_t MappedFile(uintptr_t address, char* file, size_t capacity) {
  const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return 0;
  static char line[PATH_MAX + 128];
  size_t used = 0, length = 0;
  char chunk[512];
  for (ssize_t n; length == 0 && (n = read(maps, chunk, sizeof chunk)) > 0;) {
    for (ssize_t k = 0; k < n && length == 0; ++k) {
      if (chunk[k] != '\n') {
        if (used < sizeof line - 1) line[used++] = chunk[k];
        continue;
      }
      line[used] = '\0';
      used = 0;
      if (const char* path = FileOver(line, address))
        while (path[length] != '\0' && length < capacity) {
          file[length] = path[length];
          ++length;
        }
    }
  }
  close(maps);
  return length;
}

void OnSignal(int signal, siginfo_t* info, void*) {
  static char file[PATH_MAX];
  // A fault has an address; a signal a process sent (abort's) has none.
  const size_t length =
      info != nullptr && info->si_code > 0 ? MappedFile(reinterpret_cast<uintptr_t>(info->si_addr), file, sizeof file)
                                           : 0;
  Report(kSignal, signal, file, length);
  // The handler is undone (SA_RESETHAND): the signal ends the process as
  // it would have, once the handler returns.
  raise(signal);
}

[[noreturn]] void RunChild(const std::string& path, const std::string& refusal, int report) {
  g_report = report;
  g_refusal = &refusal;
  // What a static constructor writes or reads belongs to the host's own
  // load, which runs it again.
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int stream = 0; stream <= 2; ++stream) {
    if (null >= 0) dup2(null, stream);
    else close(stream);
  }
  if (null > 2) close(null);
  struct sigaction action {};
  action.sa_sigaction = OnSignal;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP}) sigaction(signal, &action, nullptr);
  std::set_terminate(OnTerminate);
  try {
    std::string error;
    Report(OpenModelLibrary(path, refusal, error) != nullptr ? kLoaded : kRefused);
  } catch (...) {
    ReportCaught();
  }
  // Nothing of the host's is undone here: its exit handlers are the host's.
  _exit(0);
}

}  // namespace

void* OpenModelLibrary(const std::string& path, const std::string& refusal, std::string& error) {
  try {
    return vq_rt::OpenLibrary(path, error);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    vq_rt::RaiseForeignThrow(refusal, kThrownWhileLoaded);
  }
}

Trial TrialLoad(const std::string& path, const std::string& refusal) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  // The child puts /dev/null over the standard streams: its end lies above
  // them, wherever the host was started with one of them closed.
  if (ends[1] <= 2) {
    const int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, 3);
    close(ends[1]);
    ends[1] = moved;
    if (moved < 0) {
      close(ends[0]);
      return {};
    }
  }
  // Under an inherited SIGCHLD ignored, the child would be reaped unseen and
  // its ending lost.
  struct sigaction reaping {}, inherited {};
  reaping.sa_handler = SIG_DFL;
  sigemptyset(&reaping.sa_mask);
  sigaction(SIGCHLD, &reaping, &inherited);
  const pid_t child = fork();
  if (child < 0) {
    const int why = errno;
    sigaction(SIGCHLD, &inherited, nullptr);
    close(ends[0]);
    close(ends[1]);
    if (why == ENOMEM) throw std::bad_alloc();
    return {};
  }
  if (child == 0) {
    close(ends[0]);
    RunChild(path, refusal, ends[1]);
  }
  close(ends[1]);
  // Read up to the record's end, not the pipe's: a process the library
  // started in the child may hold the pipe open for longer.
  std::string record;
  Header header{};
  for (char chunk[4096];;) {
    const ssize_t n = read(ends[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    record.append(chunk, static_cast<size_t>(n));
    if (record.size() >= sizeof header) std::memcpy(&header, record.data(), sizeof header);
    if (record.size() >= sizeof header && record.size() - sizeof header >= header.length) break;
  }
  close(ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  sigaction(SIGCHLD, &inherited, nullptr);
  Trial trial;
  if (record.size() < sizeof header || record.size() - sizeof header < header.length) {
    // Ended before it could tell: a signal without a handler (SIGKILL), or
    // an exit a static constructor called.
    trial.ending = WIFSIGNALED(status) ? Trial::Ending::Signal : Trial::Ending::Exited;
    trial.number = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    return trial;
  }
  trial.number = header.number;
  trial.text = record.substr(sizeof header, header.length);
  switch (header.record) {
    case kLoaded: trial.ending = Trial::Ending::Loaded; break;
    case kOutOfMemory: throw std::bad_alloc();
    case kThrew: trial.ending = Trial::Ending::Threw; break;
    case kSignal: trial.ending = Trial::Ending::Signal; break;
    default: trial.ending = Trial::Ending::Refused; break;
  }
  return trial;
}

}  // namespace vqhost
