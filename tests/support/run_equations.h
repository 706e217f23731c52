#pragma once
// Every equation a run emitted, one line each: its model's path, name,
// group and tokens with their references by path.
#include <string>
#include <vector>

#include "vq_container.h"
#include "vq_driver.h"
#include "vq_inspect.h"
#include "vq_render.h"

inline std::vector<std::string> RunEquations(VQ_Container& root, const vq_rt::Driver& driver) {
  vq_rt::PathNamer namer(root);
  const auto name = [&](const VQ_VarParam& v) { return namer.Path(v); };
  std::vector<std::string> lines;
  for (VQ_ModelType* model : driver.Models()) {
    const vq_rt::ContainerState& state = model->State();
    for (const vq_rt::EmittedEquation& e : state.emitted)
      lines.push_back(namer.Path(*model) + " " + state.EquationName(e) + " [" + std::to_string(e.group) + "] " +
                      vq_rt::Render(state.stream, e.firstToken, state.StreamLength(e), name));
  }
  return lines;
}
