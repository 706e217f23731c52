/*
 * Turns a range of an equation stream into visitor calls after checking its shape. Operators,
 * integers and doubles go to Text and references go to Reference. RenderTokens collects those
 * calls as strings through a ReferenceNamer, and Render joins them with single spaces.
 */
#include "vq_render.h"

#include <charconv>

#include "vq_format.h"
#include "vq_stream_shape.h"

namespace vq_rt {

TokenVisitor::~TokenVisitor() = default;

void VisitTokens(const Stream& stream, size_t first, size_t count, TokenVisitor& visit) {
  CheckShape(stream, first, count);
  // One buffer is reused for every number, so a visitor must copy a view before the next token
  // overwrites it; Collect does this with emplace_back.
  char buffer[kDoubleTextSize];
  StreamToken token;
  for (Stream::Reader read(stream, first, first + count); read.Next(token);) {
    switch (token.kind()) {
      case StreamToken::Kind::Operator: visit.Text(Notation(token.op())); break;
      case StreamToken::Kind::Integer: {
        // to_chars writes no terminator, so the length comes from the returned pointer: -12 gives
        // 3 characters.
        const char* end = std::to_chars(buffer, buffer + sizeof buffer, token.integer()).ptr;
        visit.Text(std::string_view(buffer, static_cast<size_t>(end - buffer)));
        break;
      }
      case StreamToken::Kind::Real: visit.Text(FormatDouble(stream.Real(token), buffer)); break;
      case StreamToken::Kind::Reference: visit.Reference(*token.reference()); break;
    }
  }
}

void VisitEquation(const ContainerState& state, const EmittedEquation& equation, TokenVisitor& visit) {
  const size_t count = state.StreamLength(equation);
  if (!equation.hasProcedure) return VisitTokens(state.stream, equation.firstToken, count, visit);
  // A procedure equation's row holds only references, so after this check each token is
  // dereferenced with no switch on its kind.
  CheckReferenceRow(state.stream, equation.firstToken, count);
  StreamToken token;
  for (Stream::Reader read(state.stream, equation.firstToken, equation.firstToken + count); read.Next(token);)
    visit.Reference(*token.reference());
}

std::vector<std::string> RenderTokens(const Stream& stream, size_t first, size_t count, const ReferenceNamer& name) {
  struct Collect : TokenVisitor {
    explicit Collect(const ReferenceNamer& name) : name(name) {}
    void Text(std::string_view text) override { tokens.emplace_back(text); }
    void Reference(const VQ_VarParam& reference) override { tokens.push_back(name(reference)); }
    const ReferenceNamer& name;
    std::vector<std::string> tokens;
  } collect(name);
  VisitTokens(stream, first, count, collect);
  return std::move(collect.tokens);
}

std::string Render(const Stream& stream, size_t first, size_t count, const ReferenceNamer& name) {
  std::string text;
  // The first token gets no leading space, so "+", "x" and "2" give "+ x 2", and an empty range
  // gives "".
  for (const std::string& token : RenderTokens(stream, first, count, name)) {
    if (!text.empty()) text += ' ';
    text += token;
  }
  return text;
}

}  // namespace vq_rt
