#pragma once
// The one equation of a test's own model type, LEFT - RIGHT = 0 in the
// type's first group, counted and emitted alike: RIGHT is a variable, or,
// where there is none, an integer constant.
#include "vq_container.h"

struct DifferenceEquation {
  VQ_VarParam& left;
  VQ_VarParam* right;
  int constant = 0;

  int Count(VQ_ModelType& model, int group, int& count) const {
    model.SetGroupLimits(group);
    ++count;
    model.AddNonZero(left);
    if (right != nullptr) model.AddNonZero(*right);
    return 0;
  }
  void Emit(VQ_ModelType& model, VQ_ModelExtensions& stream, int group, int& counter, int*& p, int*& q) const {
    model.AddEquation("VQ_Eqn1", counter, group);
    const int equation = counter - 1;
    stream.AddOp(EOp_Subtract, equation);
    stream.AddTerm(left, p, q, equation);
    if (right != nullptr) stream.AddTerm(*right, p, q, equation);
    else stream.AddTerm(constant, equation);
  }
};
