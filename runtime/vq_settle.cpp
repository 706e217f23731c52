#include "vq_settle.h"

#include <algorithm>

#include "vq_container.h"
#include "vq_error.h"
#include "vq_level_defaults.h"

namespace vq_rt {

namespace {

// As for the levels of one object: a chain of models that each read what
// the one before lays takes a pass a link.
constexpr int kMostPasses = 8;

thread_local ModelSettling* t_Settling = nullptr;

std::uintptr_t KeyOf(const VQ_ModelType* model) { return HiddenKey(static_cast<const VQ_Container*>(model)); }

}  // namespace

ModelSettling::ModelSettling(const HeldModels& held)
    : m_Held(held), m_Outer(t_Settling), m_OuterCounting(g_CountingChanges) {
  t_Settling = this;
  g_CountingChanges = false;
}

ModelSettling::~ModelSettling() {
  t_Settling = m_Outer;
  g_CountingChanges = m_OuterCounting;
}

ModelSettling* ModelSettling::Current() { return t_Settling; }

bool ModelSettling::HolderStates(const VQ_Container& object) const {
  return m_Running >= 0 && static_cast<const VQ_Container*>(m_Held.models[static_cast<size_t>(m_Running)]) == &object &&
         m_Held.holdsStating[static_cast<size_t>(m_Running)];
}

int ModelSettling::IndexOfKey(std::uintptr_t key) {
  if (m_Index.empty())
    for (size_t i = 0; i < m_Held.size(); ++i) m_Index.emplace(KeyOf(m_Held.models[i]), static_cast<int>(i));
  auto found = m_Index.find(key);
  return found != m_Index.end() ? found->second : -1;
}

void ModelSettling::Settle(const std::function<void(VQ_ModelType&)>& assign) {
  const size_t n = m_Held.size();
  m_Runs.assign(n, ModelRun{});
  for (m_PassNumber = 1;; ++m_PassNumber) {
    for (size_t i = 0; i < n; ++i)
      if (m_Runs[i].dirty) Run(static_cast<int>(i), assign);
    EndPass();
    if (std::none_of(m_Runs.begin(), m_Runs.end(), [](const ModelRun& run) { return run.dirty; })) return;
    if (m_PassNumber >= kMostPasses) RefuseUnsettled();
  }
}

void ModelSettling::Run(int model, const std::function<void(VQ_ModelType&)>& assign) {
  const auto at = static_cast<size_t>(model);
  m_Runs[at] = {false, m_PassNumber, LevelRunState::LatestRun()};
  const std::uint64_t changes = AssignmentChanges();
  struct Running {
    int& running;
    ~Running() {
      running = -1;
      g_CountingChanges = false;
    }
  } running{m_Running = model};
  // What a model lays that none reads needs no counting: a top-level
  // domain's or distribution's runs cost what they did.
  g_CountingChanges = IsRead(model);
  for (;;) {
    LevelRunState::ClearRefusal();
    try {
      assign(*m_Held.models[at]);
      break;
    } catch (const RaisedError&) {
      if (!WithdrawRefusedDefault(model)) throw;
    }
  }
  if (g_CountingChanges && AssignmentChanges() != changes) MarkReaders(model);
}

bool ModelSettling::WithdrawRefusedDefault(int model) {
  // Only a holder's default: a derived level's is its own object's to take
  // back (LevelAssignments), and one from elsewhere is no default here.
  for (int holder = m_Held.holder[static_cast<size_t>(model)]; holder >= 0;
       holder = m_Held.holder[static_cast<size_t>(holder)]) {
    if (LevelRunState::WithdrawRefused(KeyOf(m_Held.models[static_cast<size_t>(holder)]), m_Withdrawn) == nullptr)
      continue;
    m_Runs[static_cast<size_t>(holder)].dirty = true;
    return true;
  }
  return false;
}

// What a model lays is read by the models that hold it and by those that
// refer to it or to a model holding it; a model that states nothing has
// nothing to lay again from it. `reader` is told each, until it says stop.
template <class Reader>
bool ModelSettling::ForEachReader(int model, Reader reader) const {
  const auto first = [](const std::pair<int, int>& edge, int read) { return edge.second < read; };
  for (int read = model; read >= 0; read = m_Held.holder[static_cast<size_t>(read)]) {
    if (read != model && m_Held.states[static_cast<size_t>(read)] && reader(read)) return true;
    // The references of models that state something alone are kept.
    for (auto edge = std::lower_bound(m_Held.reads.begin(), m_Held.reads.end(), read, first);
         edge != m_Held.reads.end() && edge->second == read; ++edge)
      if (edge->first != model && reader(edge->first)) return true;
  }
  return false;
}

bool ModelSettling::IsRead(int model) const {
  return ForEachReader(model, [](int) { return true; });
}

void ModelSettling::MarkReaders(int model) {
  ForEachReader(model, [&](int reader) {
    ModelRun& run = m_Runs[static_cast<size_t>(reader)];
    if (!run.dirty && run.pass == m_PassNumber) {
      m_Laid = model;
      m_Reader = reader;
    }
    run.dirty = true;
    return false;
  });
}

void ModelSettling::HeldDefaultChanged(const VQ_VarParam& member, const VQ_Container& held, std::string before,
                                       std::string after) {
  const int index = IndexOfKey(HiddenKey(&held));
  if (index < 0) return;
  m_Runs[static_cast<size_t>(index)].dirty = true;
  m_Member = member.DisplayName();
  m_Before = std::move(before);
  m_After = std::move(after);
  m_Default = LevelRunState::DefaultText(member);
  m_Holder = m_Running;
}

void ModelSettling::KeptForHolder(VQ_VarParam& member) { m_Kept.push_back(&member); }

// A statement kept back for a holder's default that the holder, having run
// in this pass, gave no more takes effect: the model lays again.
void ModelSettling::EndPass() {
  std::vector<HiddenAddress<VQ_VarParam>> kept;
  kept.swap(m_Kept);
  for (const HiddenAddress<VQ_VarParam>& entry : kept) {
    std::uintptr_t giver = 0;
    std::uint64_t run = 0;
    VQ_VarParam* member = entry;
    if (!LevelRunState::GiverOf(*member, giver, run)) continue;  // dropped since, or gone
    const int holder = IndexOfKey(giver);
    const bool ran = holder >= 0 && m_Runs[static_cast<size_t>(holder)].pass == m_PassNumber;
    if (holder >= 0 && (!ran || run > m_Runs[static_cast<size_t>(holder)].runsBefore)) continue;
    LevelRunState::Drop(*member);
    if (const VQ_ModelType* model = StatingModelAbove(*member))
      if (const int index = IndexOfKey(KeyOf(model)); index >= 0) m_Runs[static_cast<size_t>(index)].dirty = true;
  }
}

void ModelSettling::RefuseUnsettled() const {
  const std::string top = m_Held.models.front()->DisplayName();
  if (m_Holder >= 0)
    Raise("%s: %s is %s, %s, where it was %s in the run before: what the models %s holds lay from it changes it "
          "again, and the assignments do not settle in %d runs; give %s a value of the user's own instead",
          top.c_str(), m_Member.c_str(), m_After.c_str(), m_Default.c_str(), m_Before.c_str(),
          m_Held.models[static_cast<size_t>(m_Holder)]->DisplayName().c_str(), kMostPasses, m_Member.c_str());
  const std::string laid = m_Laid >= 0 ? m_Held.models[static_cast<size_t>(m_Laid)]->DisplayName() : top;
  const std::string reader = m_Reader >= 0 ? m_Held.models[static_cast<size_t>(m_Reader)]->DisplayName() : top;
  Raise("%s: the assignments do not settle in %d runs: %s lays other values each time %s has read them and laid "
        "its own; give the values they read of each other values of the user's own instead",
        top.c_str(), kMostPasses, laid.c_str(), reader.c_str());
}

}  // namespace vq_rt
