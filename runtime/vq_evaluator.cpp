/*
 * Computes an emitted equation's residual and its partial derivatives with respect to each
 * reference it uses. For an expression stream, Parser reads the tokens into a Tree in post-order
 * and computes each node's value as the node closes. Evaluate then runs a reverse pass that
 * carries adjoints from the root down to the leaves, summing them into one partial per reference
 * leaf. An equation bound to a procedure instead asks the procedure for residuals and a Jacobian
 * and takes the row of the requested output. Evaluate(state, equation) chooses between the two
 * paths.
 */
#include "vq_evaluator.h"

#include "vq_error.h"
#include "vq_procedures.h"
#include "vq_stream_shape.h"

namespace vq_rt {

Evaluation::Evaluation() = default;
Evaluation::Evaluation(const Evaluation&) = default;
Evaluation& Evaluation::operator=(const Evaluation&) = default;
Evaluation::~Evaluation() = default;

namespace {

// The tree of one stream, nodes in post-order (operands before their
// operator), so a reverse walk visits every operator before its operands.
struct Tree {
  struct Node {
    int op = 0;  // 0 for a leaf
    int left = -1, right = -1;
    int reference = -1;  // index into references for a reference leaf
    double value = 0.0;
  };
  std::vector<Node> nodes;
  // One entry per reference leaf, in stream order. A reference that appears twice holds two
  // entries, each with its own partial.
  std::vector<VQ_VarParam*> references;
};

class Parser {
 public:
  Parser(const Stream& stream, size_t first, size_t end) : m_Stream(stream), m_Read(stream, first, end) {}

  // The tokens are known to form one tree (CheckShape).
  Tree Parse() {
    Tree tree;
    // Explicit stack instead of recursion: a hand-made stream can be deep.
    struct Pending {
      // An operator waiting for operands. needed comes from Arity, operands collects node indices
      // as they close, and have counts them. A one-operand operator leaves operands[1] at -1.
      int op;
      int needed;
      int operands[2];
      int have;
    };
    std::vector<Pending> stack;
    int done = -1;
    while (true) {
      StreamToken token;
      if (!m_Read.Next(token)) Raise("malformed stream: it ends before its tree does");
      int node = -1;
      if (token.kind() == StreamToken::Kind::Operator) {
        // Operators precede their operands in the tokens. For + 2 * x 3: + is pushed, leaf 2
        // becomes its first operand, * is pushed, and x then 3 close * and then +. The nodes end
        // up as 2, x, 3, *, +.
        stack.push_back(Pending{token.op(), Arity(token.op()), {-1, -1}, 0});
        continue;
      }
      Tree::Node leaf;
      if (token.kind() == StreamToken::Kind::Integer) {
        leaf.value = token.integer();
      } else if (token.kind() == StreamToken::Kind::Real) {
        leaf.value = m_Stream.Real(token);
      } else {
        leaf.reference = static_cast<int>(tree.references.size());
        tree.references.push_back(token.reference());
        // The reference's value is read once, here, so the tree holds a snapshot of each reference
        // taken at parse time.
        leaf.value = token.reference()->Real();
      }
      tree.nodes.push_back(leaf);
      node = static_cast<int>(tree.nodes.size()) - 1;
      // Close every operator that this operand completes.
      while (true) {
        if (stack.empty()) {
          // An operand with no operator waiting is the root, so the parse ends here and reads no
          // further tokens.
          done = node;
          break;
        }
        Pending& top = stack.back();
        // The finished node attaches to the innermost waiting operator. When that fills the
        // operator, the new operator node is itself finished and the loop tries the next operator
        // out.
        top.operands[top.have++] = node;
        if (top.have < top.needed) break;
        Tree::Node op;
        op.op = top.op;
        op.left = top.operands[0];
        op.right = top.operands[1];
        double a = tree.nodes[static_cast<size_t>(op.left)].value;
        // One-operand operators leave right at -1, so b is 0.0, and Square and Code1 use a alone.
        double b = op.right >= 0 ? tree.nodes[static_cast<size_t>(op.right)].value : 0.0;
        switch (op.op) {
          case EOp_Add: op.value = a + b; break;
          case EOp_Subtract: op.value = a - b; break;
          case EOp_Multiply: op.value = a * b; break;
          case EOp_Divide: op.value = a / b; break;
          case EOp_Square: op.value = a * a; break;
          case EOp_Code1: op.value = a; break;
        }
        tree.nodes.push_back(op);
        node = static_cast<int>(tree.nodes.size()) - 1;
        stack.pop_back();
      }
      if (done >= 0) break;
    }
    return tree;
  }

 private:
  const Stream& m_Stream;
  Stream::Reader m_Read;
};

}  // namespace

Evaluation Evaluate(const Stream& stream, size_t first, size_t count) {
  CheckShape(stream, first, count);
  Tree tree = Parser(stream, first, first + count).Parse();
  Evaluation result;
  // In post-order the last node is the root, so its value is the residual and its adjoint is
  // seeded with 1.
  result.residual = tree.nodes.back().value;
  result.references = tree.references;
  result.partials.assign(tree.references.size(), 0.0);
  std::vector<double> adjoint(tree.nodes.size(), 0.0);
  adjoint.back() = 1.0;
  // Walking the indices downward visits each operator before its operands, so an operand's adjoint
  // is complete before it is passed on.
  for (size_t i = tree.nodes.size(); i-- > 0;) {
    const Tree::Node& node = tree.nodes[i];
    double g = adjoint[i];
    if (node.op == 0) {
      // Each reference leaf adds its adjoint into its own partial slot.
      if (node.reference >= 0) result.partials[static_cast<size_t>(node.reference)] += g;
      continue;
    }
    auto l = static_cast<size_t>(node.left);
    double a = tree.nodes[l].value;
    double b = node.right >= 0 ? tree.nodes[static_cast<size_t>(node.right)].value : 0.0;
    switch (node.op) {
      case EOp_Add:
        adjoint[l] += g;
        adjoint[static_cast<size_t>(node.right)] += g;
        break;
      case EOp_Subtract:
        adjoint[l] += g;
        adjoint[static_cast<size_t>(node.right)] -= g;
        break;
      case EOp_Multiply:
        // For x*3 with x = 2 and g = 1, x gets 3 and the leaf 3 gets 2.
        adjoint[l] += g * b;
        adjoint[static_cast<size_t>(node.right)] += g * a;
        break;
      case EOp_Divide:
        adjoint[l] += g / b;
        // d(a/b)/db is -a/b². With a = 6, b = 2 and g = 1, the left operand gets 0.5 and the right
        // gets -1.5.
        adjoint[static_cast<size_t>(node.right)] -= g * a / (b * b);
        break;
      case EOp_Square:
        // Square's derivative is 2a. Code1 passes its operand's value through, so its adjoint
        // passes through unchanged too.
        adjoint[l] += 2.0 * a * g;
        break;
      case EOp_Code1:
        adjoint[l] += g;
        break;
    }
  }
  return result;
}

namespace {

Evaluation EvaluateProcedure(const ContainerState& state, const EmittedEquation& equation,
                             const ProcedureExpression& expression) {
  VQ_ProcedureType& procedure = *expression.procedure;
  const char* name = state.EquationName(equation);
  const int outputs = procedure.OutputValueCount();
  // Outputs are numbered from 1 in the expression: output 1 selects row 0, and anything outside 1
  // to OutputValueCount is raised.
  const int output = expression.output - 1;
  if (output < 0 || output >= outputs)
    Raise("%s: output %d of procedure %s, which has %d", name, expression.output, procedure.Name(), outputs);
  Evaluation result;
  const size_t end = equation.firstToken + state.StreamLength(equation);
  CheckReferenceRow(state.stream, equation.firstToken, end - equation.firstToken);
  StreamToken token;
  // Each token gives one reference, and their count must match the Jacobian's row width checked
  // below.
  for (Stream::Reader read(state.stream, equation.firstToken, end); read.Next(token);)
    result.references.push_back(token.reference());
  std::vector<double> residuals(static_cast<size_t>(outputs), 0.0);
  int n = 0;
  int status = procedure.Residuals(residuals.data(), n);
  // A negative status raises with the procedure's own error text; any other status is accepted.
  if (status < 0) Raise("%s: procedure %s failed with status %d: %s", name, procedure.Name(), status, procedure.ErrorText());
  // Room for every input element in every row, whatever is a solver
  // variable now.
  const size_t widest = 1 + static_cast<size_t>(procedure.InputElementCount());
  std::vector<double> rows(static_cast<size_t>(outputs) * widest, 0.0);
  n = 0;
  status = procedure.Jacobian(rows.data(), n);
  if (status < 0) Raise("%s: procedure %s failed with status %d: %s", name, procedure.Name(), status, procedure.ErrorText());
  // The Jacobian must hold exactly one entry per reference in every output row: with 2 outputs and
  // 3 references, n must be 6.
  if (n % outputs != 0 || static_cast<size_t>(n / outputs) != result.references.size())
    Raise("%s: procedure %s gave %d Jacobian entries for %d output(s) where %zu references were emitted per row",
          name, procedure.Name(), n, outputs, result.references.size());
  const size_t width = result.references.size();
  result.residual = residuals[static_cast<size_t>(output)];
  // Rows are packed at the references' width, not at widest. For output 2 of that example, the
  // partials are entries 3 to 5.
  result.partials.assign(rows.begin() + static_cast<long>(static_cast<size_t>(output) * width),
                         rows.begin() + static_cast<long>(static_cast<size_t>(output + 1) * width));
  return result;
}

}  // namespace

Evaluation Evaluate(const ContainerState& state, const EmittedEquation& equation) {
  // An equation the state maps to a procedure expression is evaluated by that procedure; any other
  // is parsed from its token stream.
  if (const ProcedureExpression* expression = state.ProcedureOf(equation))
    return EvaluateProcedure(state, equation, *expression);
  return Evaluate(state.stream, equation.firstToken, state.StreamLength(equation));
}

}  // namespace vq_rt
