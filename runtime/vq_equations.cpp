#include "vq_equations.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <link.h>
#include <sys/mman.h>

#include <mutex>
#endif

#include "vq_error.h"
#include "vq_memory.h"
#include "vq_params.h"
#include "vq_procedures.h"

namespace vq_rt {

int KeepCountedEquations::s_Depth = 0;

ContainerState::ContainerState() = default;
ContainerState::~ContainerState() { ReleaseEquationObjects(); }

void EquationRuns::clear() {
  m_Steps.Clear();
  m_BlockStarts.clear();
  m_LongSteps.clear();
  m_Runs.clear();
  m_LastOffset = 0;
  m_NextIndex = kNoRun;
  m_RunGroup = 0;
  m_BlockLeft = 0;
}

namespace {
// Room for one more, where `more`.
template <class List>
void GrowFor(List& list, bool more) {
  if (more && list.size() == list.capacity()) list.reserve(std::max<size_t>(8, 2 * list.size()));
}
}  // namespace

void EquationRuns::AppendAtLength(int group, int index, uint64_t offset) {
  const size_t equation = size();
  const uint64_t step = offset - m_LastOffset;
  // Room first in every list that grows, so that a refusal leaves them as they were.
  const bool startsBlock = (equation & (kBlock - 1)) == 0, startsRun = !Continues(group, index);
  // A block starts where the chunk has room for all of it: blocks and
  // chunks are whole multiples of it.
  uint8_t* tail = m_Steps.Room(startsBlock ? kBlock : 1);
  GrowFor(m_BlockStarts, startsBlock);
  GrowFor(m_LongSteps, !startsBlock && step >= kLongStep);
  GrowFor(m_Runs, startsRun);
  if (startsBlock) {
    m_BlockStarts.push_back(offset);
    *tail = 0;
  } else if (step >= kLongStep) {
    m_LongSteps.push_back(LongStep{equation, step});
    *tail = kLongStep;
  } else {
    *tail = static_cast<uint8_t>(step);
  }
  if (startsRun) {
    m_Runs.push_back(Run{equation, group, index});
    m_RunGroup = group;
  }
  m_Steps.Advance(1);
  m_BlockLeft = startsBlock ? kBlock - 1 : m_BlockLeft - 1;
  m_LastOffset = offset;
  m_NextIndex = static_cast<long long>(index) + 1;
}

uint64_t EquationRuns::Offset(size_t equation) const {
  const size_t first = equation & ~(kBlock - 1);
  const uint8_t* steps = m_Steps.At(first);
  uint64_t offset = m_BlockStarts[equation >> kBlockBits];
  for (size_t k = 1; k <= equation - first; ++k)
    if (steps[k] != kLongStep) [[likely]] {
      offset += steps[k];
    } else {
      const auto found = std::lower_bound(m_LongSteps.begin(), m_LongSteps.end(), first + k,
                                          [](const LongStep& l, size_t e) { return l.equation < e; });
      offset += found->step;
    }
  return offset;
}

const EquationRuns::Run& EquationRuns::RunOf(size_t equation) const {
  // The last run first: a pass and the readers after it go in order.
  if (equation >= m_Runs.back().first) return m_Runs.back();
  auto after = std::upper_bound(m_Runs.begin(), m_Runs.end(), equation,
                                [](size_t e, const Run& run) { return e < run.first; });
  return *(after - 1);
}

void EquationRuns::Check(uint32_t position, uint64_t offset) const {
  if (position >= size() || Offset(position) != offset)
    Raise("an equation asked of a model that did not make it");
}

void EmittedEquations::clear() {
  m_NarrowNames = kWide;
  m_Runs.clear();
  m_Names.clear();
  m_WideNames.clear();
  m_Procedures.clear();
}

void EmittedEquations::reserve(size_t equations) {
  m_Runs.reserve(equations);
  m_Names.reserve(equations);
}

void EmittedEquations::AppendWideName(uint32_t nameId) {
  if (m_WideNames.empty()) m_WideNames.assign(m_Names.begin(), m_Names.end());
  m_WideNames.push_back(nameId);
  m_NarrowNames = 0;
  m_Names.clear();
  m_Names.shrink_to_fit();
}

const ProcedureExpression* EmittedEquations::ProcedureAt(size_t k) const {
  const auto found = std::lower_bound(m_Procedures.begin(), m_Procedures.end(), k,
                                      [](const ProcedureExpression& e, size_t p) { return e.equation < p; });
  return found != m_Procedures.end() && found->equation == k ? &*found : nullptr;
}

EmittedEquation EmittedEquations::operator[](size_t k) const {
  const EquationRuns::Entry entry = m_Runs.At(k);
  return EmittedEquation{m_WideNames.empty() ? m_Names[k] : m_WideNames[k], ProcedureAt(k) != nullptr,
                         entry.group, entry.index, entry.offset, static_cast<uint32_t>(k)};
}

size_t ContainerState::StreamLength(const EmittedEquation& equation) const {
  emitted.Runs().Check(equation.position, equation.firstToken);
  return static_cast<size_t>(emitted.Runs().End(equation.position, stream.Size()) - equation.firstToken);
}

size_t ContainerState::TokenCount(const EmittedEquation& equation) const {
  return stream.Tokens(equation.firstToken, equation.firstToken + StreamLength(equation));
}

size_t ContainerState::ReferenceCount(const CountedEquation& equation) const {
  counted.Runs().Check(equation.position, equation.firstReference);
  return static_cast<size_t>(counted.Runs().End(equation.position, countedReferences.size()) - equation.firstReference);
}

const ProcedureExpression* ContainerState::ProcedureOf(const EmittedEquation& equation) const {
  if (!equation.hasProcedure) return nullptr;
  emitted.Runs().Check(equation.position, equation.firstToken);
  return emitted.ProcedureAt(equation.position);
}

void ContainerState::ReleaseEquationObjects() {
  std::vector<VQ_EquationType*> objects;
  objects.swap(equationObjects);
  for (VQ_EquationType* object : objects) delete object;
  procCalls.clear();
}

void ContainerState::ClearEmitted() {
  stream.Clear();
  emitted.clear();
  openEquation = kNoEquationOpen;
  ReleaseEquationObjects();
}

void ContainerState::ClearCounted() {
  counted.clear();
  countedReferences.clear();
  countOpen = false;
  localEqnCountSet = false;
  countRefusal.clear();
}

void ContainerState::DropEquations() {
  ClearEmitted();
  ClearCounted();
  localEqnCount = 0;
}

int ContainerState::ColumnOf(VQ_VarParam& reference) {
  // Read before the look-up: a column given back meanwhile makes it stale.
  const uint32_t forgotten = g_singleColumnsForgotten.load(std::memory_order_relaxed);
  const int column = reference.PatternId();
  if (PooledColumn(&reference) < 0) lastSingle = SingleReference{&reference, column, forgotten};
  return column;
}

#if defined(_WIN32)
// A module's image, mapped without write access: while the module is
// loaded it stays as it is.
bool ContainerState::InReadOnlyImage(const char* at, size_t bytes) {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(at, &region, sizeof region) == 0 || region.Type != MEM_IMAGE) return false;
  if ((region.Protect & (PAGE_READONLY | PAGE_EXECUTE_READ)) == 0 || (region.Protect & PAGE_GUARD) != 0) return false;
  return at + bytes <= static_cast<const char*>(region.BaseAddress) + region.RegionSize;
}
#else
namespace {
// The segments the loaded modules map without write access, sorted, read
// again once the loader has loaded or unloaded a module since.
struct ReadOnlySegments {
  std::mutex lock;
  bool read = false;
  unsigned long long adds = 0, subs = 0;  // the loader's counts when read
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;  // [first, end)
  bool failed = false;
};

int ReadCounts(dl_phdr_info* info, size_t, void* data) {
  auto& counts = *static_cast<std::pair<unsigned long long, unsigned long long>*>(data);
  counts = {info->dlpi_adds, info->dlpi_subs};
  return 1;  // the first module tells them
}

int ReadSegments(dl_phdr_info* info, size_t, void* data) {
  auto& segments = *static_cast<ReadOnlySegments*>(data);
  // Nothing may be thrown through the loader, which holds its lock.
  try {
    for (int k = 0; k < info->dlpi_phnum; ++k) {
      const ElfW(Phdr)& segment = info->dlpi_phdr[k];
      if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
      const std::uintptr_t first = info->dlpi_addr + segment.p_vaddr;
      segments.ranges.emplace_back(first, first + segment.p_memsz);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    segments.failed = true;
    return 1;
  }
}
}  // namespace

bool ContainerState::InReadOnlyImage(const char* at, size_t bytes) {
  static ReadOnlySegments& segments = *new ReadOnlySegments;  // for the program's end too
  std::lock_guard<std::mutex> held(segments.lock);
  std::pair<unsigned long long, unsigned long long> counts{};
  dl_iterate_phdr(ReadCounts, &counts);
  if (!segments.read || counts != std::make_pair(segments.adds, segments.subs)) {
    segments.ranges.clear();
    segments.failed = false;
    dl_iterate_phdr(ReadSegments, &segments);
    segments.read = !segments.failed;
    if (segments.failed) return false;
    std::sort(segments.ranges.begin(), segments.ranges.end());
    segments.adds = counts.first;
    segments.subs = counts.second;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  const auto after = std::upper_bound(segments.ranges.begin(), segments.ranges.end(), address,
                                      [](std::uintptr_t a, const auto& range) { return a < range.first; });
  return after != segments.ranges.begin() && address + bytes <= (after - 1)->second;
}
#endif

void ContainerState::Judge(RecentName& recent) const {
  const char* text = names[recent.index].c_str();
  const size_t bytes = std::strlen(text) + 1;
  // Within a page of the smallest size, so that SameBytes reads where a
  // module is mapped whichever module is mapped there.
  constexpr size_t kPage = 4096;
  const size_t offset = reinterpret_cast<std::uintptr_t>(recent.key) % kPage;
  if (bytes < 4 || bytes > 16 || offset + bytes > kPage || !InReadOnlyImage(recent.key, bytes)) return;
  const size_t word = bytes >= 8 ? 8 : 4;
  recent.head = recent.tail = 0;
  std::memcpy(&recent.head, text, word);
  std::memcpy(&recent.tail, text + bytes - word, word);
  recent.bytes = static_cast<uint8_t>(bytes);
}

uint32_t ContainerState::InternNameText(const char* name) {
  const auto found = nameIds.find(std::string_view(name));
  if (found != nameIds.end()) return found->second;
  const auto index = static_cast<uint32_t>(names.size());
  names.emplace_back(name);
  try {
    nameIds.emplace(names.back(), index);
  } catch (...) {
    names.pop_back();  // one the look-up cannot find would come in twice
    throw;
  }
  return index;
}

uint32_t ContainerState::InternName(const char* name) {
  // The address first, then the text there: the rows of a grid name their
  // equations from a few literals, and a buffer may hold another text now.
  uint32_t index = 0;
  if (RecentNameId(name, index)) [[likely]]
    return index;
  index = InternNameText(name);
  // Only once the name is in.
  recentNames[RecentNameSlot(name)] = RecentName{name, 0, 0, index};
  return index;
}

namespace {
// Address space without memory behind it, for cursors that only count.
void* Reserve(size_t bytes) {
#if defined(_WIN32)
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
#else
  void* range = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return range == MAP_FAILED ? nullptr : range;
#endif
}
void Unreserve(void* range, size_t bytes) {
#if defined(_WIN32)
  (void)bytes;
  VirtualFree(range, 0, MEM_RELEASE);
#else
  munmap(range, bytes);
#endif
}
}  // namespace

PatternWindow::PatternWindow(VQ_ModelType& model, size_t entries) : m_Model(model) {
  // One entry at least, so the cursors point into the range; both cursors
  // share it, as neither is written through.
  const size_t count = entries == 0 ? 1 : entries;
  if (count > static_cast<size_t>(PTRDIFF_MAX) / sizeof(int))
    Raise("%s: no room for a pattern of %zu entries", model.DisplayName().c_str(), entries);
  m_ReservedBytes = count * sizeof(int);
  m_Reserved = Reserve(m_ReservedBytes);
  if (m_Reserved == nullptr) throw std::bad_alloc();
  m_Start = m_P = m_Q = static_cast<int*>(m_Reserved);
  ContainerState& state = model.State();
  state.patternWindow = true;
  state.patternEnd = m_Start + entries;
  // A pass that does not reset the stream adds references after the last
  // seal; the checks during the pass read the stream unsealed.
  state.stream.Unseal();
  m_OpenedIn = SealFreeEpoch();
}

// Every reference of the pass is in: from here a reader finds a variable
// freed since the pass began gone. A hook may have let go of one after its
// equation referred to it, and something else taken its room before the
// pass ended: the frees of the pass count too.
PatternWindow::~PatternWindow() {
  ContainerState& state = m_Model.State();
  state.stream.SealAsOf(m_OpenedIn);
  state.patternWindow = false;
  state.patternEnd = nullptr;
  Unreserve(m_Reserved, m_ReservedBytes);
}

}  // namespace vq_rt
