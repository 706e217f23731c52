/*
 * Returns a statement's stencil from the compile-time table and lays out any stencil's stream.
 */
#include "vq_stencils.h"

namespace brantel {

const Stencil& StencilOf(int statement) { return layout::kStencils[static_cast<size_t>(statement)]; }
StreamTemplate LayOut(const Stencil& stencil) { return layout::Lay(stencil); }

}  // namespace brantel
