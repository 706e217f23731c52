/*
 * Holds the runtime's values: a scalar sits in one tagged field, an integer set is a sorted list
 * of disjoint runs, and a string set is a vector of strings sorted without regard to ASCII case.
 * Alongside the runs, m_RunStart counts the elements before each run after the first. Reindex
 * refreshes it after the run list changes, and lookups, positions and sizes are all worked out
 * from it. An untyped kSet takes the integer or string kind from the first operation that needs
 * one, through RequireIntSet or RequireStrSet. The typed set classes check their kind when built
 * and parse text forms, VQ_Value attaches tags to a value, and VQ_SetIter walks its own copy of a
 * set run by run.
 */
#include "vq_value.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "vq_error.h"

namespace {

// Folds only ASCII capitals to lower case; any other byte, including bytes of 128 and above,
// compares as it is.
int LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Returns the difference of the first pair of folded bytes that differ, or 0 when both strings end
// together; for example, "Abc" against "abd" gives 'c' - 'd' = -1.
int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = LowerAscii(static_cast<unsigned char>(*a));
    int cb = LowerAscii(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// Room for `count` run starts, grown by doubling as a resize would grow it:
// taken before the runs change, so that a refusal leaves the set as it was.
void RoomForStarts(std::vector<long long>& starts, size_t count) {
  // Growth example: with a capacity of 4 and a count of 5, it reserves 8.
  if (count > starts.capacity()) starts.reserve(std::max(count, 2 * starts.capacity()));
}

// Gives the noun phrase, with its article, that the error messages below insert into their text.
const char* TypeName(unsigned short type) {
  switch (type) {
    case XUValue::kNone: return "no value";
    case XUValue::kInteger: return "an integer";
    case XUValue::kReal: return "a real";
    case XUValue::kString: return "a string";
    case XUValue::kLogical: return "a logical";
    case XUValue::kSet: return "a set";
    case XUValue::kIntSet: return "an integer set";
    case XUValue::kStrSet: return "a string set";
    default: return "an unknown value";
  }
}

}  // namespace

XUValue::XUValue() : m_Type(kNone), m_Bool(false), m_Int(0), m_Real(0.0) {}
// Sets the type without checking it, so any tag value is accepted here.
XUValue::XUValue(unsigned short type) : XUValue() { m_Type = type; }
XUValue::XUValue(const XUValue& other) = default;
XUValue& XUValue::operator=(const XUValue& other) = default;
XUValue::XUValue(XUValue&& other) noexcept = default;
XUValue& XUValue::operator=(XUValue&& other) noexcept = default;
XUValue::~XUValue() = default;

// Swaps every field, sets and strings included, so the two values fully trade places.
void XUValue::Swap(XUValue& other) noexcept {
  std::swap(m_Type, other.m_Type);
  std::swap(m_Bool, other.m_Bool);
  std::swap(m_Int, other.m_Int);
  std::swap(m_Real, other.m_Real);
  m_Str.swap(other.m_Str);
  m_Runs.swap(other.m_Runs);
  m_RunStart.swap(other.m_RunStart);
  m_Strs.swap(other.m_Strs);
}

// Clears every field, so giving a set a new type also drops its elements.
void XUValue::ResetType(unsigned short type) {
  m_Type = type;
  m_Bool = false;
  m_Int = 0;
  m_Real = 0.0;
  m_Str.clear();
  m_Runs.clear();
  m_RunStart.clear();
  m_Strs.clear();
}

// Empties only the set storage; m_Type and the scalar fields stay as they were.
void XUValue::Clear(int) {
  m_Runs.clear();
  m_RunStart.clear();
  m_Strs.clear();
}

// ResetType runs first, so the fields the integer does not use are cleared before m_Int is set.
void XUValue::SetInteger(int value) { ResetType(kInteger), m_Int = value; }
void XUValue::SetReal(double value) { ResetType(kReal), m_Real = value; }
// A null pointer is stored as the empty string.
void XUValue::SetString(const char* value) {
  ResetType(kString);
  m_Str = value ? value : "";
}
void XUValue::SetLogical(bool value) { ResetType(kLogical), m_Bool = value; }

// Accepts a logical as 1 or 0; any other type goes to vq_rt::Raise.
int XUValue::AsInteger() const {
  if (m_Type == kInteger) return m_Int;
  if (m_Type == kLogical) return m_Bool ? 1 : 0;
  vq_rt::Raise("expected an integer value, found %s", TypeName(m_Type));
}

// Widens an integer; a logical is not accepted here, unlike in AsInteger.
double XUValue::AsReal() const {
  if (m_Type == kReal) return m_Real;
  if (m_Type == kInteger) return m_Int;
  vq_rt::Raise("expected a real value, found %s", TypeName(m_Type));
}

const char* XUValue::AsString() const {
  if (m_Type == kString) return m_Str.c_str();
  vq_rt::Raise("expected a string value, found %s", TypeName(m_Type));
}

// Any non-zero integer reads as true.
bool XUValue::AsLogical() const {
  if (m_Type == kLogical) return m_Bool;
  if (m_Type == kInteger) return m_Int != 0;
  vq_rt::Raise("expected a logical value, found %s", TypeName(m_Type));
}

// An untyped set with no elements becomes an integer set here; an untyped set that holds elements,
// or any other type, raises.
void XUValue::RequireIntSet(const char* operation) {
  if (m_Type == kSet && m_Runs.empty() && m_Strs.empty()) m_Type = kIntSet;
  if (m_Type != kIntSet) vq_rt::Raise("%s needs an integer set, found %s", operation, TypeName(m_Type));
}

void XUValue::RequireStrSet(const char* operation) {
  if (m_Type == kSet && m_Runs.empty() && m_Strs.empty()) m_Type = kStrSet;
  if (m_Type != kStrSet) vq_rt::Raise("%s needs a string set, found %s", operation, TypeName(m_Type));
}

// Example: for the runs 1..3, 7..7 and 10..12 with `from` = 1, `before` starts at 0 + 3 = 3, so
// m_RunStart[0] = 3 and m_RunStart[1] = 4. The lengths are worked out in long long because the run
// INT_MIN..INT_MAX holds 2^32 elements.
void XUValue::Reindex(size_t from) {
  m_RunStart.resize(m_Runs.empty() ? 0 : m_Runs.size() - 1);
  if (from >= m_Runs.size()) return;
  long long before = 0;
  if (from > 0) before = RunStart(from - 1) + (static_cast<long long>(m_Runs[from - 1].hi) - m_Runs[from - 1].lo + 1);
  for (size_t i = from; i < m_Runs.size(); ++i) {
    if (i > 0) m_RunStart[i - 1] = before;
    before += static_cast<long long>(m_Runs[i].hi) - m_Runs[i].lo + 1;
  }
}

// Scalars and empty sets have no runs and report 0; the integer count is the last run's start plus
// its length.
long long XUValue::SizeLL() const {
  if (m_Type == kStrSet) return static_cast<long long>(m_Strs.size());
  if (m_Runs.empty()) return 0;
  return RunStart(m_Runs.size() - 1) + (static_cast<long long>(m_Runs.back().hi) - m_Runs.back().lo + 1);
}

XUValue& XUValue::operator+=(int element) {
  RequireIntSet("adding an integer");
  // The first run whose upper end is at least element - 1 is the one that can
  // take the element or absorb it as a neighbour.
  auto it = std::lower_bound(m_Runs.begin(), m_Runs.end(), element, [](const Run& run, int value) {
    // The long long arithmetic keeps element - 1 from overflowing when the element is INT_MIN.
    return static_cast<long long>(run.hi) < static_cast<long long>(value) - 1;
  });
  // An element the set already holds leaves it unchanged.
  if (it != m_Runs.end() && it->lo <= element && element <= it->hi) return *this;
  // Only the runs from the one that changed onwards move; elements added in
  // ascending order touch the last run alone.
  const size_t changed = static_cast<size_t>(it - m_Runs.begin());
  // Example: adding 4 to the runs 1..3 and 5..8 extends the first run to 1..4, then joins it with
  // 5..8 into 1..8 and erases the second run.
  if (it != m_Runs.end() && static_cast<long long>(it->hi) + 1 == element) {
    it->hi = element;
    auto next = it + 1;
    if (next != m_Runs.end() && static_cast<long long>(next->lo) == static_cast<long long>(element) + 1) {
      it->hi = next->hi;
      m_Runs.erase(next);
    }
  } else if (it != m_Runs.end() && static_cast<long long>(it->lo) - 1 == element) {
    // Example: adding 0 to the run 1..3 lowers that run's start to 0.
    it->lo = element;
  } else {
    // After the insert there is one more run, and Reindex needs one start per run beyond the
    // first, which is the current run count.
    RoomForStarts(m_RunStart, m_Runs.size());
    m_Runs.insert(it, Run{element, element});
  }
  // Reindex starts at `changed`, which stays valid because any erase removes only the run after
  // it.
  Reindex(changed);
  return *this;
}

// Returns the index where the value is held or belongs. Example: in {"alpha", "Gamma"}, looking up
// "BETA" gives 1 with `found` false.
int XUValue::FindStr(const char* value, bool& found) const {
  auto it = std::lower_bound(m_Strs.begin(), m_Strs.end(), value, [](const std::string& held, const char* v) {
    return CompareNoCase(held.c_str(), v) < 0;
  });
  found = it != m_Strs.end() && CompareNoCase(it->c_str(), value) == 0;
  return static_cast<int>(it - m_Strs.begin());
}

XUValue& XUValue::operator+=(const char* element) {
  RequireStrSet("adding a string");
  if (element == nullptr) vq_rt::Raise("a string set cannot hold a null element");
  bool found = false;
  int position = FindStr(element, found);
  // An element equal to a held one ignoring case is not added, so the spelling added first stays.
  if (!found) m_Strs.insert(m_Strs.begin() + position, std::string(element));
  return *this;
}

XUValue& XUValue::operator+=(const XUValue& other) {
  if (!other.IsSet()) vq_rt::Raise("the union needs two sets, found %s", TypeName(other.m_Type));
  // An other set that is untyped or empty adds nothing; this value is only checked to be a set.
  if (other.m_Type == kSet || (other.m_Runs.empty() && other.m_Strs.empty())) {
    if (!IsSet()) vq_rt::Raise("the union needs two sets, found %s", TypeName(m_Type));
    return *this;
  }
  if (other.m_Type == kStrSet) {
    RequireStrSet("a union");
    // Each string is inserted one at a time, through the case-insensitive duplicate check.
    for (const std::string& element : other.m_Strs) *this += element.c_str();
    return *this;
  }
  RequireIntSet("a union");
  if (m_Runs.empty() || m_Runs.back().hi < other.m_Runs.front().lo) {
    // A set wholly beyond this one is appended: a union built up in
    // ascending order costs what it adds, not what it holds.
    auto first = other.m_Runs.begin();
    // Reindexing starts at the old last run, because that run's end may grow when the other set's
    // first run joins it.
    const size_t from = m_Runs.empty() ? 0 : m_Runs.size() - 1;
    // Room first for every run, as for their starts.
    m_Runs.Reserve(m_Runs.size() + other.m_Runs.size());
    RoomForStarts(m_RunStart, m_Runs.size() + other.m_Runs.size());
    // The first incoming run joins the last run when it starts right after it, for example 1..3
    // and then 4..6 give 1..6.
    if (!m_Runs.empty() && static_cast<long long>(m_Runs.back().hi) + 1 == first->lo) m_Runs.back().hi = (first++)->hi;
    m_Runs.Append(first, other.m_Runs.end());
    Reindex(from);
    return *this;
  }
  // Merges the two lists ordered by `lo`, joining runs that overlap or touch. Example: 1..3,
  // 10..12 with 4..6, 11..20 gives 1..6 and 10..20.
  RunList merged;
  merged.Reserve(m_Runs.size() + other.m_Runs.size());
  size_t i = 0, j = 0;
  while (i < m_Runs.size() || j < other.m_Runs.size()) {
    Run next;
    // When the two starts are equal, this set's run is taken first; either order yields the same
    // merged runs.
    if (j >= other.m_Runs.size() || (i < m_Runs.size() && m_Runs[i].lo <= other.m_Runs[j].lo)) {
      next = m_Runs[i++];
    } else {
      next = other.m_Runs[j++];
    }
    if (!merged.empty() && static_cast<long long>(merged.back().hi) + 1 >= next.lo) {
      merged.back().hi = std::max(merged.back().hi, next.hi);
    } else {
      merged.push_back(next);
    }
  }
  // Room for the starts is reserved before the swap, so a failed allocation leaves the old runs in
  // place.
  RoomForStarts(m_RunStart, merged.size());
  m_Runs.swap(merged);
  Reindex(0);
  return *this;
}

XUValue& XUValue::operator*=(const XUValue& other) {
  // Unlike the union, this raises for any value that is not a set.
  if (!other.IsSet() || !IsSet()) vq_rt::Raise("the intersection needs two sets");
  bool otherEmpty = other.m_Runs.empty() && other.m_Strs.empty();
  if (otherEmpty) {
    // The result is empty, but this value keeps its type.
    Clear(0);
    return *this;
  }
  if (other.m_Type == kStrSet) {
    RequireStrSet("an intersection");
    // Keeps this set's elements in their order and their spelling, dropping those the other set
    // lacks ignoring case.
    std::vector<std::string> kept;
    for (const std::string& element : m_Strs)
      if (other >= element.c_str()) kept.push_back(element);
    m_Strs.swap(kept);
    return *this;
  }
  RequireIntSet("an intersection");
  RunList kept;
  size_t i = 0, j = 0;
  // Example: 1..5, 8..10 with 4..9 keeps 4..5 and advances past 1..5, then keeps 8..9 and advances
  // past 4..9, giving 4..5 and 8..9.
  while (i < m_Runs.size() && j < other.m_Runs.size()) {
    int lo = std::max(m_Runs[i].lo, other.m_Runs[j].lo);
    int hi = std::min(m_Runs[i].hi, other.m_Runs[j].hi);
    if (lo <= hi) kept.push_back(Run{lo, hi});
    // The run that ends first can overlap nothing further, while the other run may still overlap
    // the next one.
    if (m_Runs[i].hi < other.m_Runs[j].hi) ++i; else ++j;
  }
  RoomForStarts(m_RunStart, kept.size());
  m_Runs.swap(kept);
  Reindex(0);
  return *this;
}

int XUValue::operator>=(const char* element) const {
  // Returns 0 instead of raising when this value is not a string set or the element is null.
  if (m_Type != kStrSet || element == nullptr) return 0;
  bool found = false;
  FindStr(element, found);
  return found ? 1 : 0;
}

int XUValue::operator>=(int element) const {
  // An untyped set, even an empty one, reports 0 here.
  if (m_Type != kIntSet) return 0;
  // A node range, the usual declared set, is one run.
  if (m_Runs.size() == 1) return m_Runs[0].lo <= element && element <= m_Runs[0].hi ? 1 : 0;
  int position = 0;
  return SetContains(element, position) ? 1 : 0;
}

int XUValue::CompareCI(const char* a, const char* b) {
  // A null string orders before any string, and two nulls are equal.
  if (a == nullptr || b == nullptr) return (a == b) ? 0 : (a == nullptr ? -1 : 1);
  return CompareNoCase(a, b);
}

// Accepts an untyped set, which has no runs and so reports position 0.
int XUValue::SetContains(int value, int& position) const {
  if (m_Type != kIntSet && m_Type != kSet) vq_rt::Raise("an integer look-up needs an integer set, found %s", TypeName(m_Type));
  // upper_bound finds the first run that starts above the value, so the run just before it is the
  // only one that can hold the value.
  auto it = std::upper_bound(m_Runs.begin(), m_Runs.end(), value, [](int v, const Run& run) { return v < run.lo; });
  if (it == m_Runs.begin()) {
    position = 0;
    return 0;
  }
  size_t run = static_cast<size_t>(it - m_Runs.begin()) - 1;
  const Run& r = m_Runs[run];
  if (value <= r.hi) {
    // Example: for the runs 1..3 and 7..9, the value 8 lies in run 1 and gets position 3 + 1 = 4.
    position = static_cast<int>(RunStart(run) + (static_cast<long long>(value) - r.lo));
    return 1;
  }
  // Example: for the same runs, the value 5 is absent and belongs at 0 + 3 = 3, just after run 0.
  position = static_cast<int>(RunStart(run) + (static_cast<long long>(r.hi) - r.lo + 1));
  return 0;
}

// `run` is written only when the result is true.
bool XUValue::RunHolding(int value, size_t& run) const {
  if (m_Type != kIntSet) return false;
  auto it = std::upper_bound(m_Runs.begin(), m_Runs.end(), value, [](int v, const Run& r) { return v < r.lo; });
  if (it == m_Runs.begin() || value > (it - 1)->hi) return false;
  run = static_cast<size_t>(it - m_Runs.begin()) - 1;
  return true;
}

int XUValue::SetContains(const char* value, int& position) const {
  if (m_Type != kStrSet && m_Type != kSet) vq_rt::Raise("a string look-up needs a string set, found %s", TypeName(m_Type));
  // Unlike operator>=, this raises on a null value.
  if (value == nullptr) vq_rt::Raise("a string set has no null element");
  bool found = false;
  position = FindStr(value, found);
  return found ? 1 : 0;
}

// The caller's position must equal the one SetContains computes, so a position that no longer fits
// the set raises before anything is added.
void XUValue::SetAddAtOffset(int value, int position) {
  int expected = 0;
  if (SetContains(value, expected)) vq_rt::Raise("the set already holds %d", value);
  if (expected != position)
    vq_rt::Raise("%d belongs at position %d of the set, not at %d", value, expected, position);
  *this += value;
}

void XUValue::SetAddAtOffset(const char* value, int position) {
  int expected = 0;
  if (SetContains(value, expected)) vq_rt::Raise("the set already holds \"%s\"", value);
  if (expected != position)
    vq_rt::Raise("\"%s\" belongs at position %d of the set, not at %d", value, expected, position);
  *this += value;
}

// Example: the run INT_MIN..INT_MAX holds 4294967296 elements and raises here.
int XUValue::SetSize() const {
  long long size = SizeLL();
  if (size > INT_MAX) vq_rt::Raise("a set of %lld elements is too large", size);
  return static_cast<int>(size);
}

int XUValue::IntegerAt(int position) const {
  if (m_Type != kIntSet || position < 0 || position >= SizeLL())
    vq_rt::Raise("no integer at position %d of a set of %lld", position, SizeLL());
  // Run 0 starts at 0; the starts kept are those of runs 1 on.
  auto it = std::upper_bound(m_RunStart.begin(), m_RunStart.end(), static_cast<long long>(position));
  const size_t run = static_cast<size_t>(it - m_RunStart.begin());
  return static_cast<int>(m_Runs[run].lo + (position - RunStart(run)));
}

const char* XUValue::StringAt(int position) const {
  if (m_Type != kStrSet || position < 0 || position >= static_cast<int>(m_Strs.size()))
    vq_rt::Raise("no string at position %d of a set of %lld", position, SizeLL());
  return m_Strs[static_cast<size_t>(position)].c_str();
}

// Leaves m_Type and m_Strs untouched, so a caller sets the type beforehand.
void XUValue::SetToRange(int lo, int hi) {
  m_Runs.clear();
  m_Runs.push_back(Run{lo, hi});
  m_RunStart.clear();  // one run keeps no list of elements before runs
}

int XUValue::RunCount() const { return static_cast<int>(m_Runs.size()); }
// Uses `at`, so a bad run index throws std::out_of_range instead of calling vq_rt::Raise.
int XUValue::RunLow(int run) const { return m_Runs.at(static_cast<size_t>(run)).lo; }
int XUValue::RunHigh(int run) const { return m_Runs.at(static_cast<size_t>(run)).hi; }

// Sets are compared by count first, so two empty sets are equal whatever their kinds. Otherwise
// string sets match element by element ignoring case, and integer sets match when their run lists
// are identical. Scalars must share a type; reals compare with ==, and strings compare
// case-sensitively, unlike string set elements.
bool XUValue::Equals(const XUValue& other) const {
  bool setA = IsSet(), setB = other.IsSet();
  if (setA && setB) {
    if (SizeLL() != other.SizeLL()) return false;
    if (SizeLL() == 0) return true;
    if (m_Type != other.m_Type) return false;
    if (m_Type == kStrSet) {
      for (size_t i = 0; i < m_Strs.size(); ++i)
        if (CompareNoCase(m_Strs[i].c_str(), other.m_Strs[i].c_str()) != 0) return false;
      return true;
    }
    if (m_Runs.size() != other.m_Runs.size()) return false;
    for (size_t i = 0; i < m_Runs.size(); ++i)
      if (m_Runs[i].lo != other.m_Runs[i].lo || m_Runs[i].hi != other.m_Runs[i].hi) return false;
    return true;
  }
  if (m_Type != other.m_Type) return false;
  switch (m_Type) {
    case kInteger: return m_Int == other.m_Int;
    case kReal: return m_Real == other.m_Real;
    case kString: return m_Str == other.m_Str;
    case kLogical: return m_Bool == other.m_Bool;
    default: return true;
  }
}

// ---------------------------------------------------------------------------

VQ_SetValue::VQ_SetValue() : XUValue(kSet) {}
VQ_SetValue::VQ_SetValue(unsigned short type) : XUValue(type) {
  // Refuses any type tag other than the three set kinds.
  if (!IsSet()) vq_rt::Raise("type %u is not a set type", static_cast<unsigned>(type));
}
VQ_SetValue::VQ_SetValue(const VQ_SetValue& other) = default;
VQ_SetValue::VQ_SetValue(const XUValue& other) : XUValue(other) {
  if (!IsSet()) vq_rt::Raise("a set value cannot be made from a scalar");
}
VQ_SetValue& VQ_SetValue::operator=(const VQ_SetValue& other) = default;
VQ_SetValue::~VQ_SetValue() = default;

VQ_IntSetValue::VQ_IntSetValue() : VQ_SetValue(kIntSet) {}
// When lo is greater than hi and hi is not INT_MIN, neither branch runs, which leaves the set with
// no runs.
VQ_IntSetValue::VQ_IntSetValue(int lo, int hi) : VQ_SetValue(kIntSet) {
  if (hi == INT_MIN) SetToRange(lo, lo);
  else if (lo <= hi) SetToRange(lo, hi);
}
VQ_IntSetValue::VQ_IntSetValue(VQ_OneElement, int element) : VQ_SetValue(kIntSet) { SetToRange(element, element); }
// Spaces and commas separate the items. Each item is a decimal integer or a range "a..b", and a
// range whose start exceeds its end adds nothing. Example: "1..3, 7, 5..2" gives the runs 1..3 and
// 7..7.
VQ_IntSetValue::VQ_IntSetValue(const char* text) : VQ_SetValue(kIntSet) {
  if (text == nullptr) return;
  const char* p = text;
  while (*p) {
    while (*p == ' ' || *p == ',') ++p;
    if (!*p) break;
    char* end = nullptr;
    long lo = std::strtol(p, &end, 10);
    if (end == p) vq_rt::Raise("\"%s\" is not a list of integers", text);
    long hi = lo;
    p = end;
    if (p[0] == '.' && p[1] == '.') {
      p += 2;
      hi = std::strtol(p, &end, 10);
      if (end == p) vq_rt::Raise("\"%s\" is not a list of integers", text);
      p = end;
    }
    if (lo < INT_MIN || hi > INT_MAX) vq_rt::Raise("\"%s\" holds an integer out of range", text);
    // Each item is joined by union, so overlapping, adjacent or unordered items merge into sorted
    // runs.
    if (lo <= hi) *this += VQ_IntSetValue(static_cast<int>(lo), static_cast<int>(hi));
  }
}
VQ_IntSetValue::VQ_IntSetValue(const VQ_SetValue& other) : VQ_SetValue(other) {
  // An untyped set becomes an empty integer set.
  if (Type() == kSet) ResetType(kIntSet);
  if (Type() != kIntSet) vq_rt::Raise("an integer set cannot be made from a string set");
}
VQ_IntSetValue::VQ_IntSetValue(const VQ_IntSetValue& other) = default;
VQ_IntSetValue& VQ_IntSetValue::operator=(const VQ_IntSetValue& other) = default;
VQ_IntSetValue::~VQ_IntSetValue() = default;

VQ_StrSetValue::VQ_StrSetValue() : VQ_SetValue(kStrSet) {}
// Each quote ends an element, so two quotes in a row add the empty string. Example: `red"Green"`
// gives {"Green", "red"} in case-insensitive order.
VQ_StrSetValue::VQ_StrSetValue(const char* text) : VQ_SetValue(kStrSet) {
  if (text == nullptr) return;
  std::string element;
  for (const char* p = text; *p; ++p) {
    if (*p == '"') {
      *this += element.c_str();
      element.clear();
    } else {
      element += *p;
    }
  }
  if (!element.empty()) *this += element.c_str();
}
VQ_StrSetValue::VQ_StrSetValue(const VQ_SetValue& other) : VQ_SetValue(other) {
  // An untyped set becomes an empty string set.
  if (Type() == kSet) ResetType(kStrSet);
  if (Type() != kStrSet) vq_rt::Raise("a string set cannot be made from an integer set");
}
VQ_StrSetValue::VQ_StrSetValue(const VQ_StrSetValue& other) = default;
VQ_StrSetValue& VQ_StrSetValue::operator=(const VQ_StrSetValue& other) = default;
VQ_StrSetValue::~VQ_StrSetValue() = default;

// ---------------------------------------------------------------------------

namespace {
// These build the scalar so that VQ_Value's constructors can set m_Value in their initialiser
// lists.
XUValue ScalarInteger(int value) {
  XUValue v;
  v.SetInteger(value);
  return v;
}
XUValue ScalarReal(double value) {
  XUValue v;
  v.SetReal(value);
  return v;
}
XUValue ScalarString(const char* value) {
  XUValue v;
  v.SetString(value);
  return v;
}
}  // namespace

// In the long form, m_Flags and m_Short keep their defaults of 0 and false.
VQ_Value::VQ_Value(int value, unsigned int b, unsigned int a, int ordinal)
    : m_Value(ScalarInteger(value)), m_B(b), m_A(a), m_Ordinal(ordinal) {}
VQ_Value::VQ_Value(double value, unsigned int b, unsigned int a, int ordinal)
    : m_Value(ScalarReal(value)), m_B(b), m_A(a), m_Ordinal(ordinal) {}
VQ_Value::VQ_Value(const char* value, unsigned int b, unsigned int a, int ordinal)
    : m_Value(ScalarString(value)), m_B(b), m_A(a), m_Ordinal(ordinal) {}
VQ_Value::VQ_Value(const VQ_SetValue& value, unsigned int b, unsigned int a, int ordinal)
    : m_Value(value), m_B(b), m_A(a), m_Ordinal(ordinal) {}
// Only the long form accepts a plain XUValue, scalar or set.
VQ_Value::VQ_Value(const XUValue& value, unsigned int b, unsigned int a, int ordinal)
    : m_Value(value), m_B(b), m_A(a), m_Ordinal(ordinal) {}
// In the short form, both tags and the ordinal stay 0.
VQ_Value::VQ_Value(int value, unsigned int flags) : m_Value(ScalarInteger(value)), m_Flags(flags), m_Short(true) {}
VQ_Value::VQ_Value(double value, unsigned int flags) : m_Value(ScalarReal(value)), m_Flags(flags), m_Short(true) {}
VQ_Value::VQ_Value(const char* value, unsigned int flags)
    : m_Value(ScalarString(value)), m_Flags(flags), m_Short(true) {}
VQ_Value::VQ_Value(const VQ_SetValue& value, unsigned int flags) : m_Value(value), m_Flags(flags), m_Short(true) {}
VQ_Value::VQ_Value(const VQ_Value& other) = default;
VQ_Value& VQ_Value::operator=(const VQ_Value& other) = default;
VQ_Value::~VQ_Value() = default;

// ---------------------------------------------------------------------------

VQ_SetIter::VQ_SetIter(const XUValue& set) : m_Set(set) { Start(); }
// Takes over the given set's storage instead of copying it.
VQ_SetIter::VQ_SetIter(XUValue&& set) : m_Set(static_cast<XUValue&&>(set)) { Start(); }

void VQ_SetIter::Start() {
  if (!m_Set.IsSet()) vq_rt::Raise("only a set can be iterated");
  // An integer set's first run is started here, so a loop over one run
  // (most of a walk's loops) steps inline until it ends.
  if (m_Set.Type() == XUValue::kIntSet && m_Set.RunCount() > 0) {
    m_Run = 0;
    // The walk starts one below the first element so that the first Next steps onto it. long long
    // keeps INT_MIN - 1 in range.
    m_Current = static_cast<long long>(m_Set.RunLow(0)) - 1;
    m_RunEnd = m_Set.RunHigh(0);
  }
}
VQ_SetIter::VQ_SetIter(const VQ_SetIter& other) = default;
VQ_SetIter& VQ_SetIter::operator=(const VQ_SetIter& other) = default;
VQ_SetIter::~VQ_SetIter() = default;

bool VQ_SetIter::NextRun() {
  // Once the walk is done, every later call returns false.
  if (m_Done) return false;
  if (m_Set.Type() == XUValue::kStrSet) {
    // Next() walks the positions; this only starts them.
    if (m_Run >= 0 || m_Set.SetSize() == 0) return !(m_Done = true);
    m_Run = 0;
    m_Current = 0;
    m_RunEnd = m_Set.SetSize() - 1;
    return true;
  }
  const int runs = m_Set.RunCount();
  // For an empty integer or untyped set, m_Run moves from -1 to 0, which is not below 0 runs, so
  // the walk ends.
  if (++m_Run >= runs) return !(m_Done = true);
  // The walk starts at `lo` itself, not `lo - 1`, because this call yields the run's first
  // element.
  m_Current = m_Set.RunLow(m_Run);
  m_RunEnd = m_Set.RunHigh(m_Run);
  return true;
}

const char* VQ_SetIter::String() const {
  if (m_Set.Type() != XUValue::kStrSet) vq_rt::Raise("the iterator walks no string set");
  // For a string set, m_Current is a position in the sorted strings, not a value.
  return m_Set.StringAt(static_cast<int>(m_Current));
}

VQ_IntegerSetIter::VQ_IntegerSetIter(const VQ_IntSetValue& set) : VQ_SetIter(set) {}
VQ_IntegerSetIter::VQ_IntegerSetIter(const XUValue& set) : VQ_SetIter(set) {}
// Hands the set to the base's moving constructor, so it is not copied.
VQ_IntegerSetIter::VQ_IntegerSetIter(VQ_IntSetValue&& set) : VQ_SetIter(static_cast<XUValue&&>(set)) {}
VQ_IntegerSetIter::VQ_IntegerSetIter(const VQ_IntegerSetIter& other) = default;
VQ_IntegerSetIter::~VQ_IntegerSetIter() = default;

VQ_StringSetIter::VQ_StringSetIter(const XUValue& set) : VQ_SetIter(set) {}
VQ_StringSetIter::VQ_StringSetIter(const VQ_StringSetIter& other) = default;
VQ_StringSetIter::~VQ_StringSetIter() = default;
