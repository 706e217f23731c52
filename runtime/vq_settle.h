#pragma once
// The assignments of a top-level instance and of every model it holds, at
// any depth, settle together, as the class levels of one object do
// (vq_levels.h). A holder's default for a member of a model it holds
// outranks the defaults that model's own levels give it, and an outer
// holder's an inner one's; each model is driven after the models it refers
// to; and a model runs again where what it reads changed after it ran: a
// holder what the models it holds lay, a model the defaults its holders
// give it and what the models it refers to lay. A model whose levels state
// nothing of their own has nothing to lay again.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vq_api.h"
#include "vq_memory.h"
#include "vq_value.h"

class VQ_Container;
class VQ_ModelType;
class VQ_VarParam;

namespace vq_rt {

// The models of one top-level instance, in the order they are driven.
struct HeldModels {
  std::vector<VQ_ModelType*> models;
  std::vector<int> holder;  // the nearest model that holds each; -1 for the instance
  std::vector<char> states;  // its levels state defaults, index sets or checks
  std::vector<char> holdsStating;  // it holds a model that does, at any depth
  // (reader, read): a model and one it refers to, sorted by the one read.
  std::vector<std::pair<int, int>> reads;

  size_t size() const { return models.size(); }
};

class KYV_OWN ModelSettling {
 public:
  explicit ModelSettling(const HeldModels& held);
  ~ModelSettling();
  ModelSettling(const ModelSettling&) = delete;
  ModelSettling& operator=(const ModelSettling&) = delete;

  // Runs `assign` on each model in order, then on each whose reads changed
  // since it ran, until none did. VQ_Error where they do not settle.
  void Settle(const std::function<void(VQ_ModelType&)>& assign);

  // The settling under way on this thread; null outside one.
  static ModelSettling* Current();
  // Whether `object` is the model assigning now and holds models whose
  // levels state defaults of their own: its defaults outrank theirs.
  bool HolderStates(const VQ_Container& object) const;
  // A holder's default changed `member` of the model `held`.
  void HeldDefaultChanged(const VQ_VarParam& member, const VQ_Container& held, std::string before,
                          std::string after);
  // A statement of the model assigning now on `member` gave way to a
  // holder's default: at the pass's end, one the holder gave no more is
  // dropped, and the model lays again without it.
  void KeptForHolder(VQ_VarParam& member);

 private:
  void Run(int model, const std::function<void(VQ_ModelType&)>& assign);
  // After `model` refused a holder's default of an earlier pass: whether
  // it runs again laying the value itself, the holder giving it anew.
  bool WithdrawRefusedDefault(int model);
  template <class Reader>
  bool ForEachReader(int model, Reader reader) const;
  bool IsRead(int model) const;
  void MarkReaders(int model);
  void EndPass();
  [[noreturn]] void RefuseUnsettled() const;
  int IndexOfKey(std::uintptr_t key);

  const HeldModels& m_Held;
  ModelSettling* m_Outer;
  bool m_OuterCounting;
  struct ModelRun {
    bool dirty = true;  // to run in this pass or the next
    int pass = 0;  // the pass it ran in last
    std::uint64_t runsBefore = 0;  // the latest run of levels begun before that
  };
  std::vector<ModelRun> m_Runs;
  int m_PassNumber = 0;
  int m_Running = -1;
  std::vector<HiddenAddress<VQ_VarParam>> m_Kept;
  std::unordered_map<std::uintptr_t, int> m_Index;  // by hidden address, made at the first need
  std::vector<std::pair<std::uintptr_t, XUValue>> m_Withdrawn;
  // The latest change, for the refusal of assignments that do not settle:
  // a holder's default, or a model laying what another read.
  std::string m_Member, m_Before, m_After, m_Default;
  int m_Holder = -1, m_Laid = -1, m_Reader = -1;
};

}  // namespace vq_rt
