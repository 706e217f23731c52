/*
 * Writes the report of a session as text or as JSON. It covers the root's properties in
 * registration order, the values by path, the frame calls and each emitted equation with its token
 * stream; the text form adds node grids and a count of equations per group. Every name, path and
 * string value goes through the escapes, so a text field stays on its line and the JSON stays
 * valid UTF-8. Both forms visit equations through ForEachEquation, in the order the driver lists
 * its models.
 */
#include "report.h"

#include <map>

#include "escape.h"
#include "grid.h"
#include "tokens.h"
#include "values.h"
#include "vq_error.h"
#include "vq_format.h"
#include "vq_inspect.h"
#include "vq_procedures.h"

namespace vqhost {

namespace {

// A field of the text report, escaped so that it stays on its line.
Output& Text(Output& out, std::string_view text, bool quoted = false) {
  return out.Compose([&](std::string& into) { AppendText(text, quoted, into); });
}

Output& Json(Output& out, std::string_view text) {
  return out.Compose([&](std::string& into) { AppendJson(text, into); });
}

void TextValue(Output& out, const XUValue& value) {
  switch (value.Type()) {
    case XUValue::kString:
      // A string value is quoted, and any quote inside it is escaped.
      Text(out << '"', value.AsString(), true) << '"';
      return;
    case XUValue::kStrSet:
      out << '{';
      // A string set prints as {"a", "b"}, with each element escaped as a quoted string.
      for (int i = 0; i < value.SetSize(); ++i) Text(out << (i ? ", \"" : "\""), value.StringAt(i), true) << '"';
      out << '}';
      return;
    default:
      out << vq_rt::FormatValue(value);
  }
}

void JsonValue(Output& out, const XUValue& value) {
  switch (value.Type()) {
    case XUValue::kInteger: out << value.AsInteger(); return;
    case XUValue::kReal: {
      std::string text = vq_rt::FormatDouble(value.AsReal());
      // JSON has no literal for NaN or infinity, so the three spellings FormatDouble may give for
      // them are written as null.
      out << ((text == "nan" || text == "inf" || text == "-inf") ? "null" : text);
      return;
    }
    case XUValue::kString: Json(out, value.AsString()); return;
    case XUValue::kLogical: out << (value.AsLogical() ? "true" : "false"); return;
    case XUValue::kSet:
    case XUValue::kIntSet: {
      out << '[';
      bool first = true;
      // Sets come as runs of consecutive members, and each run is written out whole: runs 1..3 and
      // 7..7 give [1, 2, 3, 7].
      for (int run = 0; run < value.RunCount(); ++run)
        for (long long v = value.RunLow(run); v <= value.RunHigh(run); ++v) {
          if (!first) out << ", ";
          first = false;
          out << v;
        }
      out << ']';
      return;
    }
    case XUValue::kStrSet:
      out << '[';
      for (int i = 0; i < value.SetSize(); ++i) Json(out << (i ? ", " : ""), value.StringAt(i));
      out << ']';
      return;
    default: out << "null";
  }
}

// One emitted equation, its model and number (from 1), and whether the
// counting pass counted as many.
struct Equation {
  // An Equation refers to the model and its state, so it is only good while the driver's models
  // live; ForEachEquation builds one per visit.
  const VQ_ModelType& model;
  size_t number;
  const vq_rt::ContainerState& state;
  vq_rt::EmittedEquation emitted;
  bool paired;
};

template <class Visit>
void ForEachEquation(const vq_rt::Driver& driver, Visit visit) {
  for (VQ_ModelType* model : driver.Models()) {
    const vq_rt::ContainerState* state = model->StateIfAny();
    // A model that holds no state has no emitted equations to list.
    if (state == nullptr) continue;
    // The comparison is per model, so one mismatch anywhere in a model marks all its equations
    // unpaired.
    const bool paired = state->counted.size() == state->emitted.size();
    for (size_t k = 0; k < state->emitted.size(); ++k)
      visit(Equation{*model, k + 1, *state, state->emitted[k], paired});
  }
}

// A malformed stream is refused naming its model and equation, as the
// driver names those it refuses.
void WriteTokens(TokenWriter& writer, const Equation& equation) {
  try {
    writer.Equation(equation.state, equation.emitted);
  } catch (const VQ_Error& error) {
    // The refusal is raised again naming the model, the equation and its number, with the original
    // message after them.
    vq_rt::Raise("%s: equation %s (number %zu of the emission pass): %s", equation.model.DisplayName().c_str(),
                 equation.state.EquationName(equation.emitted), equation.number, error.what());
  }
}

}  // namespace

void WriteReportText(VQ_ModelType& root, const vq_rt::Driver& driver, const std::vector<std::string>& frames,
                     Output& out) {
  Text(out << "type: ", root.VQ_DefaultDESCRIPTION()) << "\n";
  out << "properties (registration order):\n";
  for (int i = 0; i < root.PropertyCount(); ++i) {
    VQ_Containable* property = root.PropertyAt(i);
    Text(out << "  ", property->Name()) << "  direction " << property->Direction();
    if (property->Description()) Text(out << "  \"", property->Description(), true) << "\"";
    out << "\n";
  }
  // Only the text report lists the grids.
  WriteGrids(root, out);
  out << "values:\n";
  const vq_rt::PathNamer namer(root);
  ForEachValue(root, namer, [&](const std::string& path, const XUValue& value) {
    Text(out << "  ", path) << " = ";
    TextValue(out, value);
    out << "\n";
  });
  size_t count = 0;
  // Counted in a pass of their own so the totals come before the equations; std::map lists the
  // groups by ascending number.
  std::map<int, int> perGroup;
  ForEachEquation(driver, [&](const Equation& equation) {
    ++count;
    ++perGroup[equation.emitted.group];
  });
  out << "equations: " << count << "\n";
  for (const auto& [group, members] : perGroup) out << "  group " << group << ": " << members << "\n";
  // The same PathNamer names the values above and is handed to the writer for the streams.
  TokenWriter writer(out, namer, TokenWriter::Format::Text);
  ForEachEquation(driver, [&](const Equation& equation) {
    Text(out, equation.state.EquationName(equation.emitted)) << " [group " << equation.emitted.group << "]";
    if (const vq_rt::ProcedureExpression* procedure = equation.state.ProcedureOf(equation.emitted))
      Text(out << " procedure ", procedure->procedure->Name()) << ", output " << procedure->output << ":";
    WriteTokens(writer, equation);
    out << "\n";
  });
  out << "frame calls:\n";
  for (const std::string& frame : frames) Text(out << "  ", frame) << "\n";
}

void WriteReportJson(VQ_ModelType& root, const vq_rt::Driver& driver, const std::vector<std::string>& frames,
                     Output& out) {
  Json(out << "{\n  \"type\": ", root.VQ_DefaultDESCRIPTION()) << ",\n  \"properties\": [";
  for (int i = 0; i < root.PropertyCount(); ++i) {
    VQ_Containable* property = root.PropertyAt(i);
    Json(out << (i ? ",\n    " : "\n    ") << "{\"name\": ", property->Name()) << ", \"description\": ";
    if (property->Description()) Json(out, property->Description());
    else out << "null";
    out << ", \"direction\": " << property->Direction() << "}";
  }
  out << "\n  ],\n  \"values\": {";
  const vq_rt::PathNamer namer(root);
  bool first = true;
  ForEachValue(root, namer, [&](const std::string& path, const XUValue& value) {
    // The first flag puts a comma before every entry but the first, so the object holds no
    // trailing comma.
    Json(out << (first ? "\n    " : ",\n    "), path) << ": ";
    JsonValue(out, value);
    first = false;
  });
  // Ahead of "equations", so that every line already there stays as it is.
  out << "\n  },\n  \"frames\": [";
  // The frames are written before the equations here, but after them in the text report.
  for (size_t i = 0; i < frames.size(); ++i) Json(out << (i ? ",\n    " : "\n    "), frames[i]);
  out << "\n  ],\n  \"equations\": [";
  first = true;
  TokenWriter writer(out, namer, TokenWriter::Format::Json);
  ForEachEquation(driver, [&](const Equation& equation) {
    Json(out << (first ? "\n    " : ",\n    ") << "{\"name\": ", equation.state.EquationName(equation.emitted))
        << ", \"group\": " << equation.emitted.group;
    if (const vq_rt::ProcedureExpression* procedure = equation.state.ProcedureOf(equation.emitted))
      Json(out << ", \"procedure\": {\"name\": ", procedure->procedure->Name())
          << ", \"output\": " << procedure->output << "}";
    out << ", \"stream\": [";
    WriteTokens(writer, equation);
    out << "], \"nonzeros\": [";
    // What the counting pass registered: the run checked it to be the
    // stream's references, one by one.
    if (equation.paired) writer.References();
    out << "]}";
    first = false;
  });
  out << "\n  ]\n}\n";
}

}  // namespace vqhost
