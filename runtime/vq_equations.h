#pragma once
// What the runtime keeps of a container's equations: the counting records,
// the emitted streams, and the results its base operations give.
//
// Host and tests read these; the model library never touches them.
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vq_chunks.h"
#include "vq_container.h"
#include "vq_memory.h"
#include "vq_recorder.h"
#include "vq_stream.h"

namespace vq_rt {

// A run of SetGroupLimits and the AddNonZero calls after it: in the counting
// pass of a distribution, one counted equation. Its references run up to the
// next one's first. Given back by value from CountedEquations.
struct CountedEquation {
  int group;
  uint64_t firstReference;
  uint32_t position;  // its place among the counted equations
};

// What makes an equation a procedure equation: its tokens are the
// references of its Jacobian row, and the procedure gives its residual and
// row (output `output`, 1 upwards). Kept apart, as few equations have one.
struct ProcedureExpression {
  VQ_ProcedureType* procedure;
  int output;
  uint32_t equation;  // its place among the emitted equations
};

// One emitted equation as EmittedEquations gives it back, by value: its
// tokens run up to the next one's first, and its procedure, if any, is looked
// up apart.
struct EmittedEquation {
  uint32_t nameId;
  bool hasProcedure;
  int group;
  int index;  // the counter value AddEquation received
  uint64_t firstToken;
  uint32_t position;  // its place among the emitted equations
};

// Walks a list of records that gives each back by value.
template <class List, class Record>
class RecordIterator {
 public:
  RecordIterator(const List& list, size_t at) : m_List(&list), m_At(at) {}
  Record operator*() const { return (*m_List)[m_At]; }
  RecordIterator& operator++() {
    ++m_At;
    return *this;
  }
  bool operator!=(const RecordIterator& other) const { return m_At != other.m_At; }

 private:
  const List* m_List;
  size_t m_At;
};

// What the lists of records both give: the last record, a bounds-checked
// one, and a walk over all, each by value.
template <class List, class Record>
class RecordReading {
 public:
  Record at(size_t k) const {
    if (k >= Self().size()) throw std::out_of_range("no equation " + std::to_string(k));
    return Self()[k];
  }
  Record back() const { return Self()[Self().size() - 1]; }
  RecordIterator<List, Record> begin() const { return {Self(), 0}; }
  RecordIterator<List, Record> end() const { return {Self(), Self().size()}; }

 private:
  const List& Self() const { return static_cast<const List&>(*this); }
};

// The equations of one pass in the order they were made: an offset each
// (where its tokens or references begin), and the group and counter, which
// change seldom along a pass, once per run of equations in the same group
// whose counter values follow one another. A grid makes millions of
// equations, so what each takes is what a model of many nodes holds: one
// byte, the step from the offset of the equation before, with the whole
// offset of every 64th equation beside, and a step of 255 or more apart.
class KYV_API EquationRuns {
 public:
  void clear();
  void reserve(size_t equations) { m_Steps.Reserve(equations); }
  size_t size() const { return m_Steps.Size(); }
  bool empty() const { return size() == 0; }
  void Append(int group, int index, uint64_t offset) {
    if (!AppendToRun(group, index, offset)) [[unlikely]]
      AppendAtLength(group, index, offset);
  }
  // An equation whose counter is its place: a run ends only where the
  // group changes.
  void AppendInGroup(int group, uint64_t offset) { Append(group, static_cast<int>(size()), offset); }
  // The quick path of Append: an equation that continues the last run and
  // its block, a short step on. False, appending nothing, otherwise. A
  // block's first equation makes room for the whole block, so the others
  // need no test of their own.
  bool AppendToRun(int group, int index, uint64_t offset) {
    const uint64_t step = offset - m_LastOffset;
    if (m_BlockLeft == 0 || step >= kLongStep || index != m_NextIndex || group != m_RunGroup) return false;
    *m_Steps.Tail() = static_cast<uint8_t>(step);
    m_Steps.Advance(1);
    --m_BlockLeft;
    m_LastOffset = offset;
    m_NextIndex = static_cast<long long>(index) + 1;
    return true;
  }
  // What an equation (below size()) was given, from its run found once.
  struct Entry {
    int group;
    int index;
    uint64_t offset;
  };
  Entry At(size_t equation) const {
    const Run& run = RunOf(equation);
    return Entry{run.group, run.firstIndex + static_cast<int>(equation - run.first), Offset(equation)};
  }
  uint64_t Offset(size_t equation) const;
  int Group(size_t equation) const { return At(equation).group; }
  int Index(size_t equation) const { return At(equation).index; }
  // Where the entries of equation `equation` end: the next one's offset, or
  // `total` after the last.
  uint64_t End(size_t equation, uint64_t total) const { return equation + 1 < size() ? Offset(equation + 1) : total; }
  // The first equation in a group below `group`, or size().
  size_t FirstBelow(int group) const {
    for (const Run& run : m_Runs)
      if (run.group < group) return run.first;
    return size();
  }
  // VQ_Error unless `position` and `offset` name an equation of this list.
  void Check(uint32_t position, uint64_t offset) const;

 private:
  static constexpr int kBlockBits = 6;
  static constexpr size_t kBlock = size_t{1} << kBlockBits;
  static constexpr uint8_t kLongStep = 0xFF;
  static_assert(ByteChunks::kChunk % kBlock == 0, "a block of steps lies in one chunk");
  struct Run {
    size_t first;  // the first equation of the run
    int group;
    int firstIndex;
  };
  // The group of the last run, and a counter that follows the last one's.
  bool Continues(int group, int index) const { return index == m_NextIndex && group == m_RunGroup; }
  void AppendAtLength(int group, int index, uint64_t offset);
  const Run& RunOf(size_t equation) const;

  ByteChunks m_Steps;
  std::vector<uint64_t> m_BlockStarts;  // the offset of every 64th equation
  struct LongStep {
    size_t equation;
    uint64_t step;
  };
  std::vector<LongStep> m_LongSteps;  // in the order of their equations
  std::vector<Run> m_Runs;
  uint64_t m_LastOffset = 0;
  // The counter that continues the last run (none while there is no run:
  // no int is this), and its group.
  static constexpr long long kNoRun = LLONG_MIN;
  long long m_NextIndex = kNoRun;
  int m_RunGroup = 0;
  size_t m_BlockLeft = 0;  // equations the block has room for after the last
};

// The counting pass's equations: how many, and, while counting passes keep
// them (KeepCountedEquations), the group of each and where its registered
// references begin.
class KYV_API CountedEquations : public RecordReading<CountedEquations, CountedEquation> {
 public:
  void clear() {
    m_Runs.clear();
    m_Size = 0;
  }
  size_t size() const { return m_Size; }
  bool empty() const { return m_Size == 0; }
  // An equation of which nothing is kept but that it was counted.
  void Count() { ++m_Size; }
  // One with its record. The counter of a counted equation is its place, so
  // a run ends only where the group changes.
  void push_back(int group, uint64_t firstReference) {
    m_Runs.AppendInGroup(group, firstReference);
    ++m_Size;
  }
  // Whether every equation has its record: the records are read only then.
  bool HasRecords() const { return m_Runs.size() == m_Size; }
  // std::logic_error where the pass kept no records.
  CountedEquation operator[](size_t k) const {
    if (!HasRecords()) throw std::logic_error("the counting pass kept no record of its equations");
    const EquationRuns::Entry entry = m_Runs.At(k);
    return CountedEquation{entry.group, entry.offset, static_cast<uint32_t>(k)};
  }
  const EquationRuns& Runs() const { return m_Runs; }

 private:
  EquationRuns m_Runs;
  size_t m_Size = 0;
};

// While one lives, counting passes keep a record of every equation they
// count (its group, where its references begin, the digest where it ends),
// which a grid's passes otherwise do without: for finding the equation
// where two passes part, and for tests that read them. They nest.
class KYV_API KeepCountedEquations {
 public:
  KeepCountedEquations() { ++s_Depth; }
  ~KeepCountedEquations() { --s_Depth; }
  KeepCountedEquations(const KeepCountedEquations&) = delete;
  KeepCountedEquations& operator=(const KeepCountedEquations&) = delete;
  static bool Active() { return s_Depth > 0; }

 private:
  static int s_Depth;
};

// A variable a counting pass registered, with its name as it was then: a
// hook may let go of the variable before the pass ends.
struct RegisteredVariable {
  const VQ_VarParam* variable;
  std::string name;
};

// While one lives, the counting pass of `model` hands the variables it
// registers for its equation-th equation (from 0) to `out`, in their order,
// and no AddNonZero is recorded: the pass counted once more, to tell where
// an emission pass parts from it. One at a time.
class KYV_API RegisteredVariables {
 public:
  RegisteredVariables(const VQ_ModelType& model, size_t equation, std::vector<RegisteredVariable>& out);
  ~RegisteredVariables();
  RegisteredVariables(const RegisteredVariables&) = delete;
  RegisteredVariables& operator=(const RegisteredVariables&) = delete;
  // AddNonZero of `reference` in `model`, while one lives; false otherwise.
  static bool Take(VQ_ModelType& model, const VQ_VarParam& reference);

 private:
  const VQ_ModelType& m_Model;
  size_t m_Equation;
  std::vector<RegisteredVariable>& m_Out;
  Recorder::Selection m_Recording;
  static RegisteredVariables* s_Active;
};

// The emission pass's equations: besides their runs, the name of each in
// one byte while a model has fewer names than that holds (a grid's walk
// takes a few dozen), in four beyond, and the procedure expressions of
// those that have one.
class KYV_API EmittedEquations : public RecordReading<EmittedEquations, EmittedEquation> {
 public:
  void clear();
  void reserve(size_t equations);
  size_t size() const { return m_Runs.size(); }
  bool empty() const { return m_Runs.empty(); }
  void Append(uint32_t nameId, int group, int index, uint64_t firstToken) {
    m_Runs.Append(group, index, firstToken);
    if (nameId < kWide && m_WideNames.empty()) [[likely]]
      m_Names.push_back(static_cast<uint8_t>(nameId));
    else
      AppendWideName(nameId);
  }
  // The quick path of Append: false, appending nothing, where the
  // equation starts a run, its name is wide or a list must grow.
  bool AppendToRun(uint32_t nameId, int group, int index, uint64_t firstToken) {
    if (nameId >= m_NarrowNames || m_Names.size() == m_Names.capacity() || !m_Runs.AppendToRun(group, index, firstToken))
      return false;
    // Still room, tested above: the compiler is told so, as the step just
    // written might have been one of the list's own bytes for all it knows.
    if (m_Names.size() == m_Names.capacity()) __builtin_unreachable();
    m_Names.push_back(static_cast<uint8_t>(nameId));
    return true;
  }
  // The last equation is a procedure equation of output `output`.
  void MarkProcedure(VQ_ProcedureType* procedure, int output) {
    m_Procedures.push_back(ProcedureExpression{procedure, output, static_cast<uint32_t>(size() - 1)});
  }
  // Null for an equation of tokens only.
  const ProcedureExpression* ProcedureAt(size_t k) const;
  EmittedEquation operator[](size_t k) const;
  const EquationRuns& Runs() const { return m_Runs; }

 private:
  static constexpr uint32_t kWide = 0xFF;
  void AppendWideName(uint32_t nameId);
  // Names below this take a byte: kWide while every name has, none after.
  uint32_t m_NarrowNames = kWide;

  EquationRuns m_Runs;
  // Reserved for the count the counting pass gives: chunks would make a
  // list of a small model a huge page.
  std::vector<uint8_t, ScatteredAllocator<uint8_t>> m_Names;
  std::vector<uint32_t> m_WideNames;  // every name, once one does not fit a byte
  std::vector<ProcedureExpression> m_Procedures;  // in the order of their equations
};

// What a counting pass keeps of the variables it registered: how many, the
// digest of them in order (see reference_digest), against which the
// emission pass is checked, and, for equations kept (KeepCountedEquations),
// what the digest was where each ended.
class KYV_API ReferenceDigest {
 public:
  void clear() {
    m_Count = 0;
    m_Digest = reference_digest::kEmpty;
    m_Ends.Clear();
  }
  size_t size() const { return m_Count; }
  uint64_t Digest() const { return m_Digest; }
  // The next references belong to a new equation, in `group`.
  void StartEquation(int group) { m_Digest = reference_digest::WithEquation(m_Digest, group); }
  // And the equation before is kept.
  void StartKeptEquation(int group) {
    m_Ends.Push(reference_digest::Kept(m_Digest));
    StartEquation(group);
  }
  void Add(const void* variable) {
    m_Digest = reference_digest::WithReference(m_Digest, variable);
    ++m_Count;
  }
  // What is kept of the digest where the equation-th equation counted
  // (from 0) ends: of kept equations only.
  uint32_t KeptEnd(size_t equation) const {
    return equation + 1 < m_Ends.Size() ? m_Ends.At(equation + 1) : reference_digest::Kept(m_Digest);
  }

 private:
  size_t m_Count = 0;
  uint64_t m_Digest = reference_digest::kEmpty;
  WordChunks m_Ends;  // each kept equation's start: where the one before ends
};

// A procedure call registered by AddProcCall.
struct ProcCall {
  VQ_ProcedureType* procedure;
  int group;
};

// Results the runtime's base operations give, for tests of the frames.
struct BaseResults {
  bool overrideAssignments = false;
  long assignments = 0;
  bool overrideSetUp = false;
  int setUp = 0;
  bool overrideJacPattern = false;
  int jacPattern = 0;
};

struct KYV_API ContainerState {
  ContainerState();
  ~ContainerState();
  ContainerState(const ContainerState&) = delete;
  ContainerState& operator=(const ContainerState&) = delete;

  const char* EquationName(const EmittedEquation& equation) const { return names[equation.nameId].c_str(); }
  // An equation starts with no tokens, at the stream's end.
  void StartEquation(uint32_t nameId, int group, int index) {
    emitted.Append(nameId, group, index, stream.Size());
    stream.StartEquation(group);
    openEquation = index;
  }
  // These take an equation of `emitted` or `counted`.
  size_t TokenCount(const EmittedEquation& equation) const;
  // The positions of the stream an equation's tokens lie in, from its
  // firstToken on: what readers of the stream take.
  size_t StreamLength(const EmittedEquation& equation) const;
  size_t ReferenceCount(const CountedEquation& equation) const;
  // Null for an equation of tokens only.
  const ProcedureExpression* ProcedureOf(const EmittedEquation& equation) const;
  // A name is its text, wherever it lies: a buffer reused for each
  // equation's name gives each its own.
  uint32_t InternName(const char* name);
  // The entry of a name InternName found lately at the same address, still
  // holding the same text; false where it is not among them.
  bool RecentNameId(const char* name, uint32_t& index) {
    RecentName& recent = recentNames[RecentNameSlot(name)];
    index = recent.index;
    if (recent.key != name) return false;
    if (recent.Fixed()) [[likely]]
      return SameBytes(name, recent);
    if (std::strcmp(name, names[index].c_str()) != 0) return false;
    if (recent.hits < kHitsBeforeJudged && ++recent.hits == kHitsBeforeJudged) [[unlikely]]
      Judge(recent);
    return true;
  }
  // By text only: for names that do not outlive their equation object.
  uint32_t InternNameText(const char* name);

  // Counting pass. The records of a grid run to hundreds of megabytes: on
  // huge pages a first pass faults once per 2 MB of them, not per 4 KB.
  CountedEquations counted;
  ReferenceDigest countedReferences;
  bool countOpen = false;
  int localEqnCount = 0;
  bool localEqnCountSet = false;
  std::string countRefusal;  // why the last counting pass refused, if it did
  int lastGroupBeforeCount = 0;  // the group its levels took their bases from

  // Emission pass.
  Stream stream;
  EmittedEquations emitted;
  // The index of the last of them, beside it so that a term's test of its
  // equation reads no record; never an int while none is.
  static constexpr long long kNoEquationOpen = LLONG_MIN;
  long long openEquation = kNoEquationOpen;
  // A deque, so that a name's text stays where it is as more come: the
  // look-ups below point into it.
  std::deque<std::string> names;
  std::unordered_map<std::string_view, uint32_t> nameIds;
  // The entries InternName found last, by a hash of the name's address: the
  // rows of a grid take their names by turns from a few literals. A hit
  // compares the text there with the entry's, by strcmp (the C library's
  // takes a short name a word or more at a time), until the entry has been
  // hit often enough to ask the loader, once, whether the name lies in a
  // module's read-only segment, as a literal does. There the text is
  // compared by two loads, no call: it stays while its module does, but a
  // module unloaded and another loaded in its place, even within one pass,
  // may hold another text there. Names met once or twice (a heap string
  // each) never pay for the asking.
  // 32 bytes: every container that emits keeps a table of them.
  struct RecentName {
    const char* key = nullptr;
    uint64_t head = 0, tail = 0;  // its first and last eight (four where shorter)
    uint32_t index = 0;  // names[index] is the entry's own copy
    uint8_t hits = 0;  // up to kHitsBeforeJudged
    uint8_t bytes = 0;  // the text's, its end included, where compared by SameBytes; else 0
    bool Fixed() const { return bytes != 0; }
  };
  static_assert(sizeof(RecentName) == 32);
  static constexpr uint8_t kHitsBeforeJudged = 16;
  // Whether the text at `name` is a fixed entry's: its bytes, two loads that
  // overlap where the text is short, read where the entry's lay and no
  // further, within one page of a module's image. Unchecked by the address
  // sanitizer: a text loaded there since may end before the entry's did.
  [[gnu::no_sanitize_address]] static bool SameBytes(const char* name, const RecentName& recent) {
    typedef std::uint64_t Word __attribute__((aligned(1), may_alias));
    typedef std::uint32_t HalfWord __attribute__((aligned(1), may_alias));
    const char* last = name + recent.bytes;
    if (recent.bytes >= sizeof(Word))
      return *reinterpret_cast<const Word*>(name) == recent.head &&
             *reinterpret_cast<const Word*>(last - sizeof(Word)) == recent.tail;
    return *reinterpret_cast<const HalfWord*>(name) == recent.head &&
           *reinterpret_cast<const HalfWord*>(last - sizeof(HalfWord)) == recent.tail;
  }
  // Fixes an entry hit often enough whose text SameBytes can compare: one
  // of 3 to 15 characters, lying in a module's read-only segment.
  void Judge(RecentName& recent) const;
  // Whether the `bytes` bytes at `at` lie in a segment a loaded module maps
  // without write access; false where that cannot be told.
  static bool InReadOnlyImage(const char* at, size_t bytes);
  static constexpr int kRecentNameBits = 6;
  static size_t RecentNameSlot(const char* name) {
    return (reinterpret_cast<std::uintptr_t>(name) * 0x9E3779B97F4A7C15ull) >> (64 - kRecentNameBits);
  }
  RecentName recentNames[1 << kRecentNameBits];
  // A reference's column where it is known without a search: by the
  // variable's address, or, for one off the heap, where it is the last such
  // one met (a grid's rows refer to their section's step h time and again).
  // -1 otherwise.
  int KnownColumn(const VQ_VarParam& reference) const {
    const int pooled = PooledColumn(&reference);
    if (pooled >= 0) [[likely]]
      return pooled;
    return lastSingle.object == &reference &&
                   lastSingle.forgotten == g_singleColumnsForgotten.load(std::memory_order_relaxed)
               ? lastSingle.column
               : -1;
  }
  // The whole paths': a reference's column, given where it has none yet,
  // and remembered for KnownColumn where it is off the heap.
  int ColumnOf(VQ_VarParam& reference);
  struct SingleReference {
    const VQ_VarParam* object = nullptr;
    int column = -1;
    uint32_t forgotten = 0;
  };
  SingleReference lastSingle;
  int* patternEnd = nullptr;  // AddTerm moves the first cursor up to here
  bool patternWindow = false;
  int firstEquation = 0;  // what the base JacPattern returns
  // Equation objects handed over by AddEquation, owned here; procedure
  // calls registered by AddProcCall.
  std::vector<VQ_EquationType*> equationObjects;
  std::vector<ProcCall> procCalls;
  void ReleaseEquationObjects();
  // The emission pass's equations gone, with their objects and calls: where
  // every emission pass starts.
  void ClearEmitted();
  // The counting pass's records gone: where every counting pass starts.
  void ClearCounted();
  // Every equation of the last run gone, counted and emitted: once a run
  // changes the model they may refer to variables it took away.
  void DropEquations();

  BaseResults base;
};

// The two cursors of one emission pass, installed on the model for its run,
// with room for `entries` references. Nothing is read or written through
// them: what the pass measures is how far the first one moved. So they walk
// address space that is reserved and never touched, which costs no memory
// however long the pass (and faults at once should anything write there).
class KYV_API PatternWindow {
 public:
  PatternWindow(VQ_ModelType& model, size_t entries);
  ~PatternWindow();
  PatternWindow(const PatternWindow&) = delete;
  PatternWindow& operator=(const PatternWindow&) = delete;

  int*& p() { return m_P; }
  int*& q() { return m_Q; }
  // Entries the pass stepped over so far.
  size_t Used() const { return static_cast<size_t>(m_P - m_Start); }

 private:
  VQ_ModelType& m_Model;
  void* m_Reserved;
  size_t m_ReservedBytes;
  int* m_Start;
  int* m_P;
  int* m_Q;
  std::uint64_t m_OpenedIn = 0;  // the epoch of frees that ended as the pass began
};

}  // namespace vq_rt
