// Factories and signatures a host must refuse: exceptions thrown from a
// factory or a counting pass, signatures that break the form or name
// another type, a factory that hands over no reference, and a factory's
// name exported as data.
#include <new>
#include <stdexcept>

#include "faulty_types.h"

struct BadAlloc : std::bad_alloc {
  explicit BadAlloc(const char*) {}
};

THROWING_TYPE(RUNTIMEERRORCOUNT, std::runtime_error, false)
THROWING_TYPE(LENGTHERRORCOUNT, std::length_error, false)
THROWING_TYPE(INVALIDARGUMENTCOUNT, std::invalid_argument, false)
THROWING_TYPE(RUNTIMEERRORFACTORY, std::runtime_error, true)
THROWING_TYPE(BADALLOCCOUNT, BadAlloc, false)

// Signatures that end in the type's name but break the form, or are none.
#define SIGNED_TYPE(NAME, SIGNATURE)                             \
  class VQ_##NAME : public OneEquation<VQ_##NAME> {              \
   public:                                                       \
    static const char* VQ_ContainerId() { return SIGNATURE; }    \
    FAULTY_CONSTRUCTOR(NAME)                                     \
  };                                                             \
  BRANTEL_EXPORT_TYPE(NAME)

SIGNED_TYPE(NULLSIGNATURE, nullptr)
SIGNED_TYPE(EMPTYSIGNATURE, "")
SIGNED_TYPE(NOVERSION, "Model NOVERSION")
SIGNED_TYPE(NOKIND, "NOKIND\tV8.4")
SIGNED_TYPE(PORTKIND, "Port PORTKIND\tV8.4")
// Its signature's name sorts before the exported one (MISNAMED's after it).
SIGNED_TYPE(WRONGNAME, "Model ANOTHERNAME\tV8.4")
// A sound type whose name holds an underscore.
SIGNED_TYPE(WITH_UNDERSCORE, "Model WITH_UNDERSCORE\tV8.4")

// A factory that hands over its instance without the reference the host
// releases.
PLAIN_FAULTY_TYPE(NOREFERENCE, OneEquation<VQ_NOREFERENCE>)
BRANTEL_DECLARE_MODULE_DATA(NOREFERENCE)
BRANTEL_DEFINE_MODULE_DATA(NOREFERENCE)
extern "C" __attribute__((visibility("default"))) VQ_ModelType* NOREFERENCEFactory() {
  return new (std::nothrow) VQ_NOREFERENCE(true);
}

// Data exported under a factory's name.
extern "C" __attribute__((visibility("default"))) int DATAFactory[16];
int DATAFactory[16] = {};
