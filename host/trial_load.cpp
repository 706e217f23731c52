#include "trial_load.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <type_traits>

#include "vq_dynlib.h"
#include "vq_error.h"

namespace vqhost {

namespace {

constexpr const char* kThrownWhileLoaded = "a static constructor run while it was loaded";

// What the child tells, once, in one record: a header, then `length` bytes
// of text, in memory it shares with the parent. Not down a pipe: a static
// constructor may close every descriptor it did not open (as daemon-style
// initialisation does), the pipe's end among them, and the library would be
// refused for a load that went well.
enum Record : char { kLoaded = 'L', kRefused = 'R', kOutOfMemory = 'M', kThrew = 'T', kSignal = 'S' };
// Fields of one width: no byte of it is left uninitialised.
struct Header {
  int32_t record;
  int32_t number;
  uint32_t length;
};
static_assert(std::has_unique_object_representations_v<Header>, "a header without padding");

struct Board {
  Header header;
  uint32_t told;  // set once the record is whole; the first record holds
  char text[65536 - sizeof(Header) - sizeof(uint32_t)];
};

Board* g_board = nullptr;                // shared with the parent
const std::string* g_refusal = nullptr;  // the child's, for a throw the loader did not pass on

// Allocates nothing: it reports from a signal handler and where memory ran
// out. A text longer than the board holds is cut before a character.
void Report(Record record, int number = 0, const char* text = "", size_t length = 0) {
  if (g_board->told != 0) return;
  size_t kept = length < sizeof g_board->text ? length : sizeof g_board->text;
  while (kept < length && kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) --kept;
  for (size_t k = 0; k < kept; ++k) g_board->text[k] = text[k];
  g_board->header = Header{record, number, static_cast<uint32_t>(kept)};
  // Whole before it is told: a signal handler in between writes its own.
  std::atomic_signal_fence(std::memory_order_release);
  g_board->told = 1;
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

[[noreturn]] void RunChild(const std::string& path, const std::string& refusal, Board* board) {
  g_board = board;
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
  void* shared = mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    if (errno == ENOMEM) throw std::bad_alloc();
    return {};
  }
  const std::unique_ptr<Board, void (*)(Board*)> board(static_cast<Board*>(shared),
                                                      [](Board* board) { munmap(board, sizeof(Board)); });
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
    if (why == ENOMEM) throw std::bad_alloc();
    return {};
  }
  if (child == 0) RunChild(path, refusal, board.get());
  // Waited for as a process, not read from: a process the library started
  // in the child outlives it unseen. A stopped child would wait for ever
  // for a SIGCONT that no one sends; one that never ends keeps the host
  // waiting as the host's own load would.
  int status = 0;
  while (waitpid(child, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
  Trial trial;
  if (WIFSTOPPED(status)) {
    kill(child, SIGKILL);
    int killed = 0;
    while (waitpid(child, &killed, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGCHLD, &inherited, nullptr);
    trial.ending = Trial::Ending::Stopped;
    trial.number = WSTOPSIG(status);
    return trial;
  }
  sigaction(SIGCHLD, &inherited, nullptr);
  if (board->told == 0) {
    // Ended before it could tell: a signal without a handler (SIGKILL), or
    // an exit a static constructor called.
    trial.ending = WIFSIGNALED(status) ? Trial::Ending::Signal : Trial::Ending::Exited;
    trial.number = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    return trial;
  }
  const Header header = board->header;
  trial.number = header.number;
  trial.text.assign(board->text, std::min<size_t>(header.length, sizeof board->text));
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
