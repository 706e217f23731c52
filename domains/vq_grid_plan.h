#pragma once
// The grid a domain's inputs give, worked out before anything is assigned
// or made: a distribution over several domains refuses a product of grids
// too large to hold before any of them lays a node.
#include "vq_domain.h"

namespace brantel {

struct GridPlan {
  long long endNode = 0;  // the node intervals of all sections
  // The input a user changes to change the end node: ENDNODE where the
  // user gave it, else what gave the first section of the most node
  // intervals its count.
  VQ_VarParam* source = nullptr;
};

// False where the domain would refuse its inputs itself, or where the plan
// cannot be told without making what the assignments make (a method's
// defaults that another method assigned): the grid is then judged once laid.
bool PlanGrid(VQ_DOMAIN& domain, GridPlan& plan);

}  // namespace brantel
