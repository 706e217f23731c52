#pragma once
#include <functional>
#include <string>

#include "vq_inspect.h"

namespace vqhost {

// The entries of vq_rt::CollectValues, in its order, one at a time, and
// with them every variable the user gave a value of its own. Nothing is
// kept per element of an array of variables (a distribution's millions of
// unknowns), and each is only asked whether it holds a user value.
void ForEachValue(VQ_Container& root, const vq_rt::PathNamer& namer,
                  const std::function<void(const std::string& path, const XUValue& value)>& visit);

}  // namespace vqhost
