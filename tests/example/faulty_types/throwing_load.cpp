// A model library whose static constructor throws while it is loaded, or,
// with BRANTEL_LOAD_EXIT set, ends the process with that status, or, with
// BRANTEL_LOAD_STOP set, stops it (SIGSTOP): a type it would export is never
// reached, and the host must name the library. With BRANTEL_LOAD_CLOSE set,
// it first closes every descriptor above the standard streams, as
// daemon-style initialisation does.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "vq_module_frame.h"

namespace {
struct TableOfCoefficients {
  TableOfCoefficients() {
    if (std::getenv("BRANTEL_LOAD_CLOSE") != nullptr)
      for (int descriptor = 3; descriptor < 1024; ++descriptor) close(descriptor);
    if (const char* status = std::getenv("BRANTEL_LOAD_EXIT")) std::exit(std::atoi(status));
    if (std::getenv("BRANTEL_LOAD_STOP") != nullptr) std::raise(SIGSTOP);
    throw std::runtime_error("no table of coefficients beside the library");
  }
} g_table;
}  // namespace

using VQ_UNREACHED = VQ_GENERICMODEL;
BRANTEL_EXPORT_TYPE(UNREACHED)
