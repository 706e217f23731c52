#pragma once
// An evaluated equation as one line: its references by the names `name`
// gives, then its residual and its row, each number in its shortest form,
// so that two evaluations compare as texts.
#include <string>

#include "vq_evaluator.h"
#include "vq_format.h"

template <class Name>
std::string EvaluatedRow(const vq_rt::Evaluation& evaluation, Name name) {
  std::string text;
  for (const VQ_VarParam* reference : evaluation.references) text += " " + name(*reference);
  text += "; residual " + vq_rt::FormatDouble(evaluation.residual) + ", row";
  for (double partial : evaluation.partials) text += " " + vq_rt::FormatDouble(partial);
  return text;
}
