#pragma once
// A model library is loaded once in a child process before the host loads
// it: what the loader meets in a damaged file (a page it maps past the
// file's end, relocations of a data segment zeroed by an interrupted copy)
// ends a process with a signal instead of a refusal, and a static
// constructor may throw through the loader or end the process itself.
#include <string>

namespace vqhost {

// How loading the library in the child ended.
struct Trial {
  enum class Ending {
    Loaded,
    Refused,   // the loader refused it, as a load here will tell
    Threw,     // `text` is the refusal that names what was thrown
    Signal,    // `number`; `text` is the file the signal's address lies in, if any
    Exited,    // the process ended with the status `number` before the load did
    Stopped,   // the signal `number` stopped the process, which was then ended
    NotTried,  // no child could be made (a limit on processes): the load goes on without it
  };
  Ending ending = Ending::NotTried;
  int number = 0;
  std::string text;
};

// Loads the library at `path` as vq_rt::OpenLibrary does; what a static
// constructor throws through the loader is raised as VQ_Error, begun with
// `refusal`. std::bad_alloc where memory ran out.
void* OpenModelLibrary(const std::string& path, const std::string& refusal, std::string& error);

// Loads the library at `path` through OpenModelLibrary in a child process
// whose input and output are /dev/null, and tells how that ended. The
// child's static constructors run as the host's would; what they do to the
// child's descriptors does not change what it tells. std::bad_alloc where
// memory ran out, in the child or for the child.
Trial TrialLoad(const std::string& path, const std::string& refusal);

}  // namespace vqhost
