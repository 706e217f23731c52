#pragma once
// A model as a runtime holds it: the root and a domain linked to each of its
// references, given user values and driven, and what each drive gave.
#include <string>
#include <utility>
#include <vector>

#include "support/evaluated_row.h"
#include "vq_driver.h"
#include "vq_error.h"
#include "vq_format.h"
#include "vq_inspect.h"
#include "vq_instances.h"
#include "vq_links.h"
#include "vq_render.h"

using Settings = std::vector<std::pair<std::string, std::string>>;

class DrivenModel {
 public:
  DrivenModel(const char* type, VQ_ModelType* (*factory)()) : m_Type(type), m_Factory(factory) {}
  ~DrivenModel() {
    if (m_Root) m_Root->Release();
  }
  DrivenModel(const DrivenModel&) = delete;
  DrivenModel& operator=(const DrivenModel&) = delete;

  // Builds what is not built yet and gives the user values; what was done
  // before is kept, as a runtime keeps an instance.
  void Set(const Settings& settings) {
    if (m_Root == nullptr) m_Root = m_Factory();
    if (m_Root == nullptr) vq_rt::Raise("%s: the factory made no instance", m_Type);
    for (int i = 0; i < m_Root->PropertyCount(); ++i) {
      auto* reference = dynamic_cast<VQ_ExternalBase*>(m_Root->PropertyAt(i));
      if (reference == nullptr || reference->LinkedIfAny() != nullptr) continue;
      VQ_ModelType* domain = DOMAINFactory();
      if (domain == nullptr) vq_rt::Raise("%s: no domain was made", reference->DisplayName().c_str());
      reference->Link(domain);
      domain->Release();
    }
    for (const auto& [path, value] : settings)
      vq_rt::SetUserValueFromText(vq_rt::ResolvePath(*m_Root, path), path, value);
  }

  // Drives it, and what it gave.
  std::vector<std::string> Drive() {
    vq_rt::KeepCountedEquations keep;  // Outcome reads them
    vq_rt::Driver driver(*m_Root);
    driver.Run();
    return Outcome(driver);
  }
  // Drives it as a host does, keeping nothing, within `around(run)`.
  template <class Around>
  void Run(Around around) {
    vq_rt::Driver driver(*m_Root);
    around([&] { driver.Run(); });
  }
  void Run() {
    Run([](auto run) { run(); });
  }

  VQ_ModelType& Root() { return *m_Root; }

  std::vector<std::string> SetAndDrive(const Settings& settings) {
    Set(settings);
    return Drive();
  }

 private:
  // Every value the runtime holds and every equation each model counted (its
  // group and how many references; the run checked them against the
  // stream) and emitted, references by their path.
  std::vector<std::string> Outcome(const vq_rt::Driver& driver) {
    std::vector<std::string> lines;
    for (const vq_rt::ValueEntry& entry : vq_rt::CollectValues(*m_Root))
      lines.push_back(entry.path + " = " + vq_rt::FormatValue(entry.value));
    vq_rt::PathNamer namer(*m_Root);
    auto name = [&](const VQ_VarParam& v) { return namer.Path(v); };
    for (VQ_ModelType* model : driver.Models()) {
      const vq_rt::ContainerState& state = model->State();
      for (const vq_rt::CountedEquation& c : state.counted)
        lines.push_back(namer.Path(*model) + " counted group " + std::to_string(c.group) + ": " +
                        std::to_string(state.ReferenceCount(c)) + " references");
      for (const vq_rt::EmittedEquation& e : state.emitted)
        lines.push_back(namer.Path(*model) + " " + state.EquationName(e) + " [group " + std::to_string(e.group) +
                        "] " + (state.ProcedureOf(e) ? Evaluated(state, e, name)
                                                     : vq_rt::Render(state.stream, e.firstToken,
                                                                     state.StreamLength(e), name)));
    }
    lines.push_back("equations " + std::to_string(driver.EquationCount()) + ", non-zeros " +
                    std::to_string(driver.NonZeroCount()));
    return lines;
  }

  // A procedure equation, which is no operator tree: its references, and
  // its residual and row, or why the procedure refused to give them.
  template <class Name>
  static std::string Evaluated(const vq_rt::ContainerState& state, const vq_rt::EmittedEquation& e, Name name) {
    std::string text = "procedure:";
    try {
      text += EvaluatedRow(vq_rt::Evaluate(state, e), name);
    } catch (const VQ_Error& e) {
      text += " refused: " + std::string(e.what());
    }
    return text;
  }

  const char* m_Type;
  VQ_ModelType* (*m_Factory)();
  VQ_ModelType* m_Root = nullptr;
};
