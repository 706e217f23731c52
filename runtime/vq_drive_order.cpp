#include "vq_drive_order.h"

#include <algorithm>
#include <string>

#include "vq_container.h"
#include "vq_error.h"
#include "vq_inspect.h"
#include "vq_matrix.h"

namespace vq_rt {

DriveOrder::DriveOrder(VQ_ModelType& root, bool structure) : m_Root(root), m_Structure(structure) {
  // Each instance waits on a stack of its own, as a chain of references may
  // be deeper than the program's, until those it refers to are placed.
  Enter(root);
  while (!m_Waiting.empty()) {
    Waiting& waiting = m_Waiting.back();
    if (waiting.next < waiting.referred.size()) {
      Enter(*waiting.referred[waiting.next++]);
      continue;
    }
    m_Order.insert(m_Order.end(), waiting.held.models.begin(), waiting.held.models.end());
    m_Instances.push_back(std::move(waiting.held));
    m_Waiting.pop_back();
  }
}

VQ_Containable& DriveOrder::TopLevel(VQ_Containable& object) const {
  VQ_Containable* top = &object;
  while (top != &m_Root && top->Parent() != nullptr) top = top->Parent();
  return *top;
}

void DriveOrder::Enter(VQ_Containable& top) {
  // Marked on entry, so that a cycle of references ends where it closes.
  if (!m_Placed.insert(&top).second) return;
  Waiting waiting;
  // Taken anew for each instance, keeping its room; its models go with
  // the instance's.
  m_Walked.holder.clear();
  m_Walked.end.clear();
  m_Walked.links.clear();
  Walk(top, top, -1, m_Walked, waiting.referred);
  waiting.held = Ordered(m_Walked, m_Structure);
  m_Waiting.push_back(std::move(waiting));
}

// The objects of `top`, in the order Reachable has them; the walk follows
// what each object holds, and notes where a reference links: within the
// instance, for the order of its models, and to another top-level instance.
void DriveOrder::Walk(VQ_Containable& object, VQ_Containable& top, int holder, Walked& walked,
                      std::vector<VQ_Containable*>& referred) {
  // What an object holds has it as its parent, so the walk meets every
  // object once; a model is listed once whatever else befalls.
  int current = holder;
  auto* model = dynamic_cast<VQ_ModelType*>(&object);
  if (model != nullptr) {
    if (!m_Seen.insert(model).second) return;
    current = static_cast<int>(walked.models.size());
    walked.models.push_back(model);
    walked.holder.push_back(holder);
    walked.end.push_back(0);
  }
  const size_t first = m_Children.size();
  AppendChildren(object, m_Children, false);
  const size_t end = m_Children.size();
  for (size_t i = first; i < end; ++i) {
    VQ_Containable& child = *m_Children[i];
    // What an object holds lies where it does; only a link leads elsewhere.
    if (child.Parent() == &object) {
      Walk(child, top, current, walked, referred);
      continue;
    }
    VQ_Containable& childTop = TopLevel(child);
    if (&childTop != &top) referred.push_back(&childTop);
    else if (current >= 0) walked.links.emplace_back(current, &child);
  }
  m_Children.resize(first);
  if (model != nullptr) walked.end[static_cast<size_t>(current)] = static_cast<int>(walked.models.size());
}

namespace {

// The models in the order they are driven: a model after those it refers
// to and all they hold, else in the order of the walk, holder first. One
// that refers to a model it holds goes after that one.
class Placing {
 public:
  Placing(const std::vector<VQ_ModelType*>& models, const std::vector<int>& end,
          std::vector<std::pair<int, int>>& after)
      : m_Models(models), m_End(end), m_State(models.size(), kNew) {
    std::sort(after.begin(), after.end());
    m_AfterStart.assign(models.size() + 1, 0);
    for (const auto& edge : after) ++m_AfterStart[static_cast<size_t>(edge.first) + 1];
    for (size_t i = 0; i < models.size(); ++i) m_AfterStart[i + 1] += m_AfterStart[i];
    m_After.reserve(after.size());
    for (const auto& edge : after) m_After.push_back(edge.second);
  }

  std::vector<int> Order() {
    for (size_t i = 0; i < m_Models.size(); i = static_cast<size_t>(m_End[i])) Push(static_cast<int>(i));
    return std::move(m_Order);
  }

 private:
  enum State : char { kNew, kWaiting, kHolding, kPlaced };
  struct Frame {
    int model;
    int step;  // 0 to enter, 1 waiting for what it refers to, 2 placing what it holds
    int next;
  };

  void Push(int model) {
    m_Frames.push_back({model, 0, 0});
    while (!m_Frames.empty()) Step();
  }

  void Request(int model) {
    const State state = m_State[static_cast<size_t>(model)];
    if (state == kPlaced) return;
    if (state != kNew) {
      // Models that leave the model after this run's assignments may hold
      // each other: their order no longer matters.
      if (CycleLeaves(model)) return;
      RefuseCycle(model);
    }
    m_Frames.push_back({model, 0, 0});
  }

  void Step() {
    Frame& frame = m_Frames.back();
    const auto at = static_cast<size_t>(frame.model);
    switch (frame.step) {
      case 0:
        if (m_State[at] == kPlaced) {
          m_Frames.pop_back();
          return;
        }
        m_State[at] = kWaiting;
        frame.step = 1;
        frame.next = m_AfterStart[at];
        return;
      case 1:
        if (frame.next < m_AfterStart[at + 1]) {
          const int read = m_After[static_cast<size_t>(frame.next++)];
          Request(read);
          return;
        }
        m_State[at] = kHolding;
        m_Order.push_back(frame.model);
        frame.step = 2;
        frame.next = frame.model + 1;
        return;
      default:
        if (frame.next < m_End[at]) {
          const int held = frame.next;
          frame.next = m_End[static_cast<size_t>(held)];
          Request(held);
          return;
        }
        m_State[at] = kPlaced;
        m_Frames.pop_back();
        return;
    }
  }

  // The frame of `model`, which waits, directly or through the models it
  // holds, for the one the last frame is of.
  size_t FrameOf(int model) const {
    size_t frame = m_Frames.size();
    while (frame > 0 && m_Frames[frame - 1].model != model) --frame;
    return frame > 0 ? frame - 1 : 0;
  }
  bool CycleLeaves(int model) const {
    for (size_t f = FrameOf(model); f < m_Frames.size(); ++f)
      if (LiesInElementOutsideItsSets(*m_Models[static_cast<size_t>(m_Frames[f].model)])) return true;
    return false;
  }
  static bool LiesInElementOutsideItsSets(const VQ_Containable& object) {
    for (const VQ_Containable* at = &object; at->Parent() != nullptr; at = at->Parent())
      if (const auto* array = dynamic_cast<const VQ_Matrix*>(at->Parent()); array != nullptr) {
        const std::vector<VQ_Type*> outside = array->ElementsOutsideDeclaredSets();
        if (std::find(outside.begin(), outside.end(), at) != outside.end()) return true;
      }
    return false;
  }

  [[noreturn]] void RefuseCycle(int model) const {
    std::string cycle;
    for (size_t f = FrameOf(model); f < m_Frames.size(); ++f)
      cycle += m_Models[static_cast<size_t>(m_Frames[f].model)]->DisplayName() + " -> ";
    cycle += m_Models[static_cast<size_t>(model)]->DisplayName();
    Raise("%s: the models it holds refer to each other in a cycle (%s): each would be driven after the models it "
          "refers to and those they hold; link the references otherwise",
          m_Models.front()->DisplayName().c_str(), cycle.c_str());
  }

  const std::vector<VQ_ModelType*>& m_Models;
  const std::vector<int>& m_End;
  std::vector<State> m_State;
  std::vector<int> m_AfterStart, m_After;
  std::vector<Frame> m_Frames;
  std::vector<int> m_Order;
};

}  // namespace

HeldModels DriveOrder::Ordered(Walked& walked, bool structure) {
  const size_t n = walked.models.size();
  std::vector<char> states(structure ? n : 0);
  for (size_t i = 0; i < states.size(); ++i) states[i] = walked.models[i]->StatesAssignments();
  // What each reference links, as the model of the instance it lies in,
  // found by address: the first that holds it. One holding the model with
  // the reference is read and placed before it anyway.
  std::vector<std::pair<const VQ_Containable*, int>> byAddress;  // made at the first need
  const auto modelOf = [&](const VQ_Containable* linked) {
    if (byAddress.empty()) {
      byAddress.reserve(n);
      for (size_t i = 0; i < n; ++i) byAddress.emplace_back(walked.models[i], static_cast<int>(i));
      std::sort(byAddress.begin(), byAddress.end());
    }
    for (const VQ_Containable* at = linked; at != nullptr; at = at->Parent()) {
      auto found = std::lower_bound(byAddress.begin(), byAddress.end(), std::pair<const VQ_Containable*, int>(at, -1));
      if (found != byAddress.end() && found->first == at) return found->second;
    }
    return -1;
  };
  std::vector<std::pair<int, int>> reads, after;
  for (const auto& [model, linked] : walked.links) {
    const int read = modelOf(linked);
    if (read < 0 || read == model) continue;
    bool holds = false;
    for (int at = walked.holder[static_cast<size_t>(model)]; at >= 0 && !holds;
         at = walked.holder[static_cast<size_t>(at)])
      holds = at == read;
    if (structure && states[static_cast<size_t>(model)]) reads.emplace_back(model, read);
    if (!holds) after.emplace_back(model, read);
  }
  HeldModels held;
  if (after.empty()) {
    // The walk's order, holder first, as most instances have it.
    held.models = std::move(walked.models);
    if (!structure) return held;
    held.holder = std::move(walked.holder);
    held.states = std::move(states);
    held.reads = std::move(reads);
  } else {
    const std::vector<int> order = Placing(walked.models, walked.end, after).Order();
    std::vector<int> place(n);
    for (size_t p = 0; p < n; ++p) place[static_cast<size_t>(order[p])] = static_cast<int>(p);
    held.models.reserve(n);
    for (int i : order) held.models.push_back(walked.models[static_cast<size_t>(i)]);
    if (!structure) return held;
    held.holder.reserve(n);
    held.states.reserve(n);
    for (int i : order) {
      const auto at = static_cast<size_t>(i);
      held.holder.push_back(walked.holder[at] >= 0 ? place[static_cast<size_t>(walked.holder[at])] : -1);
      held.states.push_back(states[at]);
    }
    for (auto& [model, read] : reads) {
      model = place[static_cast<size_t>(model)];
      read = place[static_cast<size_t>(read)];
    }
    held.reads = std::move(reads);
  }
  // A holder's defaults outrank those of the models it holds where they
  // state some of their own; a holder marked has its own holders marked.
  held.holdsStating.assign(n, 0);
  for (size_t i = 0; i < n; ++i)
    if (held.states[i])
      for (int at = held.holder[i]; at >= 0 && !held.holdsStating[static_cast<size_t>(at)];
           at = held.holder[static_cast<size_t>(at)])
        held.holdsStating[static_cast<size_t>(at)] = 1;
  std::sort(held.reads.begin(), held.reads.end(),
            [](const auto& a, const auto& b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  return held;
}

}  // namespace vq_rt
