#pragma once
// The order a run drives the models reachable from a root in: each
// top-level instance (the root, or one linked to a reference) after every
// top-level instance it refers to, through its own references and those of
// the models it holds, at every depth, for its assignments read what theirs
// compute; one that several refer to goes once, before the first. Within a
// top-level instance, a holder goes before the models it holds, which follow
// in the order they were registered, but that a model goes after every
// model of the instance it refers to and the models that one holds. A
// cycle of such references is refused, naming the models in it.
#include <unordered_set>
#include <vector>

#include "vq_settle.h"

class VQ_Containable;
class VQ_ModelType;

namespace vq_rt {

class KYV_OWN DriveOrder {
 public:
  // With `structure`, the models of each instance come with what their
  // assignments settle by (HeldModels); else the order alone.
  explicit DriveOrder(VQ_ModelType& root, bool structure = false);
  DriveOrder(const DriveOrder&) = delete;
  DriveOrder& operator=(const DriveOrder&) = delete;

  std::vector<VQ_ModelType*> TakeModels() { return std::move(m_Order); }
  // The top-level instances placed: the root and every one it reaches.
  std::unordered_set<const void*> TakeTopLevel() { return std::move(m_Placed); }
  // The models of each top-level instance, as TakeModels has them one
  // instance after the other.
  std::vector<HeldModels> TakeInstances() { return std::move(m_Instances); }

 private:
  // The models of a top-level instance as the walk meets them, holder
  // first, and the links its references make within the instance.
  struct Walked {
    std::vector<VQ_ModelType*> models;
    std::vector<int> holder;
    std::vector<int> end;  // one past the last model each holds
    std::vector<std::pair<int, VQ_Containable*>> links;  // a model and what one of its references links
  };
  // A top-level instance whose models wait for those it refers to.
  struct Waiting {
    HeldModels held;
    std::vector<VQ_Containable*> referred;
    size_t next = 0;  // the first of `referred` not entered yet
  };

  VQ_Containable& TopLevel(VQ_Containable& object) const;
  void Enter(VQ_Containable& top);
  void Walk(VQ_Containable& object, VQ_Containable& top, int holder, Walked& walked,
            std::vector<VQ_Containable*>& referred);
  // The instance's models in the order they are driven.
  static HeldModels Ordered(Walked& walked, bool structure);

  VQ_ModelType& m_Root;
  bool m_Structure;
  std::vector<VQ_ModelType*> m_Order;
  std::vector<HeldModels> m_Instances;
  Walked m_Walked;
  std::unordered_set<const void*> m_Placed, m_Seen;
  std::vector<VQ_Containable*> m_Children;  // one stack for every level of the walk
  std::vector<Waiting> m_Waiting;
};

}  // namespace vq_rt
