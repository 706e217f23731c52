#pragma once
// The compiled rows' tables (see RowTable). A file that includes this
// compiles the rows of every table it uses; a distribution whose tables are
// compiled in files of their own leaves it out where it walks.
#include "vq_walk.h"

namespace brantel::walk {

namespace detail {
// A sanitizer's build compiles each row once, for any axis, and no looped
// rows: its other tables are empty.
template <class Pass, class SubjectT, int Table, bool Looped>
constexpr typename RowTable<Pass, SubjectT, Table>::Statements CompileRows() {
  using Statements = typename RowTable<Pass, SubjectT, Table>::Statements;
  if constexpr (Table >= CompiledRows<Pass, SubjectT>::kTables || (Looped && kBrantelSanitized)) {
    return Statements{};
  } else {
    constexpr int axis = kBrantelSanitized ? kAnyAxis : Table;
    return []<std::size_t... S>(std::index_sequence<S...>) {
      return Statements{&Pass::template Compiled<kFirstOfStream[S], axis, Looped, SubjectT>...};
    }(std::make_index_sequence<kStatements1D + 1>{});
  }
}
}  // namespace detail

template <class Pass, class SubjectT, int Table>
constinit const typename RowTable<Pass, SubjectT, Table>::Statements RowTable<Pass, SubjectT, Table>::kRows =
    detail::CompileRows<Pass, SubjectT, Table, false>();
template <class Pass, class SubjectT, int Table>
constinit const typename RowTable<Pass, SubjectT, Table>::Statements RowTable<Pass, SubjectT, Table>::kLoops =
    detail::CompileRows<Pass, SubjectT, Table, true>();

}  // namespace brantel::walk

// Compiles a subject's table `Table` for both passes, in a file of its own.
#define BRANTEL_COMPILE_ROWS(SubjectT, Table)                                           \
  template struct brantel::walk::RowTable<brantel::walk::CountPass, SubjectT, Table>; \
  template struct brantel::walk::RowTable<brantel::walk::EmitPass, SubjectT, Table>
