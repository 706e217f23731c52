#pragma once
// The shape of a recorded stream: one prefix tree of known operators.
#include <cstddef>

#include "vq_equations.h"

namespace vq_rt {

// Operands an operator code takes; -1 for an unknown code.
int Arity(int code);
// "+", "-", "*", "/", "sq", "op1"; "?" for an unknown code.
const char* Notation(int code);

// Raises VQ_Error unless the tokens [first, first + count) lie in the
// stream and form exactly one prefix tree of known operators: an operator
// short of operands, a token left over, an unknown operator code, no token
// at all; or where a reference among them is to a variable gone since.
// Reads no value.
void CheckShape(const Stream& stream, size_t first, size_t count);
// Raises VQ_Error unless the tokens [first, first + count) lie in the
// stream and are all references to variables not gone: what a procedure
// equation holds, the references of its Jacobian row. Reads no value.
void CheckReferenceRow(const Stream& stream, size_t first, size_t count);
// VQ_Error naming the token (1 upwards) that refers to a variable gone.
[[noreturn, gnu::cold]] void RaiseGone(size_t place);

}  // namespace vq_rt
