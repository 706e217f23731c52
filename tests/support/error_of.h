#pragma once
// The error an action raises, as its text.
#include <functional>
#include <string>

#include "vq_error.h"

// "(no error)" where it raises none.
inline std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const VQ_Error& error) {
    return error.what();
  }
  return "(no error)";
}
