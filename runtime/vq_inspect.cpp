#include "vq_inspect.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <typeinfo>
#include <unordered_set>

#include "vq_error.h"
#include "vq_format.h"
#include "vq_links.h"
#include "vq_matrix.h"
#include "vq_multiport.h"
#include "vq_path_steps.h"

namespace vq_rt {

namespace {

bool HoldsOthers(VQ_Containable& object) {
  return dynamic_cast<VQ_Container*>(&object) || dynamic_cast<VQ_Matrix*>(&object) ||
         dynamic_cast<VQ_VirtualBase*>(&object) || dynamic_cast<VQ_ExternalBase*>(&object);
}

}  // namespace

// The objects directly below `object`: a container's properties, an array's
// elements, a reference's or member's linked instance. Without leaves, an
// array whose elements hold nothing further is not walked: its elements are
// all of one type, so the first one tells. What is no part of the model is
// not below anything: an element that left its array, or one an array keeps
// outside its sets.
void AppendChildren(VQ_Containable& object, std::vector<VQ_Containable*>& out, bool leaves) {
  if (auto* container = dynamic_cast<VQ_Container*>(&object)) {
    for (int i = 0; i < container->PropertyCount(); ++i) out.push_back(container->PropertyAt(i));
  }
  if (auto* matrix = dynamic_cast<VQ_Matrix*>(&object)) {
    bool walk = leaves;
    for (int i = 0; !walk && i < matrix->ElementSlots(); ++i)
      if (VQ_Type* element = matrix->ElementAtSlot(i)) {
        walk = HoldsOthers(*element);
        break;
      }
    std::vector<int> apart;  // in slot order
    if (walk && matrix->KeepsElementsOutsideSets()) apart = matrix->SlotsOutsideDeclaredSets();
    for (int i = 0, next = 0; walk && i < matrix->ElementSlots(); ++i)
      if (next < static_cast<int>(apart.size()) && apart[static_cast<size_t>(next)] == i) ++next;
      else if (VQ_Type* element = matrix->ElementAtSlot(i)) out.push_back(element);
  }
  if (auto* member = dynamic_cast<VQ_VirtualBase*>(&object)) {
    if (VQ_Type* linked = member->LinkedIfAny()) out.push_back(linked);
  }
  if (auto* reference = dynamic_cast<VQ_ExternalBase*>(&object)) {
    VQ_Containable* linked = reference->LinkedIfAny();
    if (linked != nullptr && linked->LeftElementAbove() == nullptr) out.push_back(linked);
  }
}

namespace {

bool IsInternalIndexSet(const VQ_Containable& object) {
  const char* name = object.Name();
  return dynamic_cast<const VQ_Set*>(&object) != nullptr && std::strncmp(name, "VQ_", 3) == 0 &&
         std::strstr(name, "_SET") != nullptr;
}

std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// Whether a text is a number in decimal notation: a sign, digits with a
// point among or after them, and an exponent (-2, 1.5, .5, 3e-4); an integer
// has neither point nor exponent. What strtod and strtoll read beyond that
// (0x10, 0x1p3, inf, nan, a line break ahead) is no number a user writes.
bool Decimal(const std::string& t, bool integer) {
  auto digits = [&](size_t& at) {
    const size_t from = at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    return at > from;
  };
  size_t at = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
  bool any = digits(at);
  if (!integer && at < t.size() && t[at] == '.') any = digits(++at) || any;
  if (!any) return false;
  if (!integer && at < t.size() && (t[at] == 'e' || t[at] == 'E')) {
    if (++at < t.size() && (t[at] == '+' || t[at] == '-')) ++at;
    if (!digits(at)) return false;
  }
  return at == t.size();
}

// What a text holds that is read as an integer: one in the range of int,
// one outside it either way, or none at all.
enum class IntegerText { InRange, TooLarge, TooSmall, NotInteger };

IntegerText ReadInteger(const std::string& text, int& out) {
  std::string t = Trim(text);
  if (!Decimal(t, true)) return IntegerText::NotInteger;
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(t.c_str(), &end, 10);
  if (*end != '\0' || end == t.c_str()) return IntegerText::NotInteger;
  // Beyond even long long, strtoll stops at its limit of the same sign.
  if (value > INT_MAX) return IntegerText::TooLarge;
  if (value < INT_MIN) return IntegerText::TooSmall;
  out = static_cast<int>(value);
  return IntegerText::InRange;
}

// Reads an integer the user gave `path`: a number outside the range of int
// is refused as the number it is, with the limit it passes.
bool ReadUserInteger(const char* path, const std::string& text, int& out) {
  const IntegerText read = ReadInteger(text, out);
  if (read == IntegerText::TooLarge || read == IntegerText::TooSmall) Raise("%s: %s", path, IntegerFault(text).c_str());
  return read == IntegerText::InRange;
}

// The edit distance of two names, letter case aside: insertions, deletions,
// substitutions and swaps of neighbours (LENGHT is one from LENGTH).
size_t NameDistance(const std::string& a, const std::string& b) {
  auto same = [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  };
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// What a message about a property the container does not have adds: the
// names nearest to the one given, else every name there is. Internal index
// sets are no names a user gives.
std::string NamesNear(const VQ_Container& container, const std::string& name) {
  std::vector<std::string> names;
  for (int i = 0; i < container.PropertyCount(); ++i)
    if (!IsInternalIndexSet(*container.PropertyAt(i))) names.emplace_back(container.PropertyAt(i)->Name());
  const std::vector<std::string> nearest = NearestNames(names, name);
  const std::vector<std::string>& listed = nearest.empty() ? names : nearest;
  if (listed.empty()) return "; it has none";
  std::string text = nearest.empty()        ? "; its properties are "
                     : nearest.size() == 1 ? "; the nearest is "
                                           : "; the nearest are ";
  for (size_t i = 0; i < listed.size(); ++i) text += (i ? ", " : "") + listed[i];
  return text;
}

}  // namespace

std::vector<std::string> NearestNames(const std::vector<std::string>& names, const std::string& name) {
  std::vector<std::string> nearest;
  size_t best = SIZE_MAX;
  for (const std::string& candidate : names) {
    // The distance is at least the difference in length, which tells most.
    const size_t longer = std::max(name.size(), candidate.size());
    if (3 * (longer - std::min(name.size(), candidate.size())) > longer) continue;
    const size_t distance = NameDistance(name, candidate);
    if (3 * distance > longer || distance > best) continue;
    if (distance < best) nearest.clear();
    best = distance;
    nearest.push_back(candidate);
  }
  return nearest;
}

bool ParseInteger(const std::string& text, int& out) { return ReadInteger(text, out) == IntegerText::InRange; }

std::string IntegerFault(const std::string& text) {
  int read = 0;
  switch (ReadInteger(text, read)) {
    case IntegerText::InRange: return "";
    case IntegerText::TooLarge:
      return UserText(Trim(text), false) + " is too large for an integer; the largest is " + std::to_string(INT_MAX);
    case IntegerText::TooSmall:
      return UserText(Trim(text), false) + " is too small for an integer; the smallest is " + std::to_string(INT_MIN);
    case IntegerText::NotInteger: break;
  }
  return "\"" + UserText(text) + "\" is not an integer";
}

bool ParseReal(const std::string& text, double& out) {
  std::string t = Trim(text);
  if (!Decimal(t, false)) return false;
  errno = 0;
  char* end = nullptr;
  double value = std::strtod(t.c_str(), &end);
  // Only overflow is out of range: a value too small to be normal is still
  // a finite number (1e-308), rounded as the machine rounds it.
  const bool overflow = errno == ERANGE && std::fabs(value) > 1.0;
  if (*end != '\0' || overflow || !std::isfinite(value)) return false;
  out = value;
  return true;
}

namespace {

// A number nearer 0 than the smallest double reads as 0.0, which is not the
// number the user gave.
bool UnderflowsToZero(const std::string& text) {
  errno = 0;
  const double value = std::strtod(Trim(text).c_str(), nullptr);
  return value == 0.0 && errno == ERANGE;
}

// A number in hexadecimal (0x10, 0x1p3), which the C library would read.
bool Hexadecimal(const std::string& text) {
  const std::string t = Trim(text);
  const size_t at = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
  return t.size() > at + 1 && t[at] == '0' && (t[at + 1] == 'x' || t[at + 1] == 'X');
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  if (Trim(text).empty()) return items;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    items.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

// One step of a property path: a name, and the text of its index with the
// closing parenthesis the arrays read it by ("2)", "1,\"a.b\")"), if any.
struct PathStep {
  std::string name, index;
};

// Where the index that opens at `open` closes: at the first closing
// parenthesis outside quotes, between which an escaped quote (\") ends
// nothing; npos where none closes it.
size_t IndexClose(const std::string& path, size_t open) {
  bool inQuotes = false;
  for (size_t at = open + 1; at < path.size(); ++at) {
    if (path[at] == ')' && !inQuotes) return at;
    if (path[at] == '"') inQuotes = !inQuotes;
    else if (inQuotes && path[at] == '\\') ++at;
  }
  return std::string::npos;
}

// Splits a path into its steps. Every step is NAME or NAME(INDEX), followed
// by a dot or the end: anything after an index (a second index, stray text)
// is refused rather than ignored, naming the path from `owner`, the type
// it starts at.
std::vector<PathStep> SplitPath(const std::string& owner, const std::string& path) {
  std::vector<PathStep> steps;
  // Made only for a refusal: a model's values are set by path, node by node.
  const auto quoted = [&] { return UserText(path); };
  if (Trim(path).empty()) Raise("%s: the property path \"%s\" is empty", owner.c_str(), quoted().c_str());
  size_t pos = 0;
  while (true) {
    size_t stop = path.find_first_of(".()", pos);
    PathStep step;
    step.name = Trim(path.substr(pos, stop == std::string::npos ? std::string::npos : stop - pos));
    if (step.name.empty())
      Raise("%s: the property path \"%s\" has a step without a name at position %zu", owner.c_str(), quoted().c_str(),
            pos + 1);
    pos = stop;
    if (pos != std::string::npos && path[pos] == '(') {
      const size_t close = IndexClose(path, pos);
      if (close == std::string::npos)
        Raise("%s: the property path \"%s\" has an index at position %zu that is not closed", owner.c_str(),
              quoted().c_str(), pos + 1);
      step.index = path.substr(pos + 1, close - pos);
      pos = close + 1;
    }
    steps.push_back(step);
    if (pos == std::string::npos || pos >= path.size()) break;
    if (path[pos] != '.')
      Raise("%s: the property path \"%s\" has an unexpected \"%s\" at position %zu", owner.c_str(), quoted().c_str(),
            UserText(std::string(1, path[pos])).c_str(), pos + 1);
    ++pos;
  }
  return steps;
}

}  // namespace

size_t AssignmentSplit(const std::string& assignment) {
  for (size_t at = 0; at < assignment.size(); ++at) {
    if (assignment[at] == '=') return at;
    if (assignment[at] == '(' && (at = IndexClose(assignment, at)) == std::string::npos) return assignment.find('=');
  }
  return std::string::npos;
}

PathNamer::PathNamer(VQ_Container& root) : m_Root(&root) {
  for (VQ_Containable* object : Reachable(root, false)) {
    auto* reference = dynamic_cast<VQ_ExternalBase*>(object);
    if (reference == nullptr) continue;
    VQ_Containable* linked = reference->LinkedIfAny();
    if (linked == nullptr || linked->GetRole() != VQ_Containable::Role::Free || linked->LeftElementAbove() != nullptr ||
        linked == m_Root || m_Linked.find(linked) != m_Linked.end())
      continue;
    PathSteps steps;
    const VQ_Containable* top = steps.Climb(reference);
    Linked entry{nullptr, std::string(), 0};
    if (top == m_Root) {
      steps.Append(entry.rest, false);
    } else if (const auto above = m_Linked.find(top); above != m_Linked.end()) {
      entry.above = top;
      entry.length = above->second.length;
      steps.Append(entry.rest, entry.length != 0);
    } else {
      entry.rest = top->DisplayName();
      steps.Append(entry.rest, !entry.rest.empty());
    }
    entry.length += entry.rest.size();
    m_Linked.emplace(linked, std::move(entry));
  }
}

PathNamer::PathNamer(const PathNamer&) = default;
PathNamer::~PathNamer() = default;

std::string PathNamer::Path(const VQ_Containable& object) const {
  std::string path;
  AppendPath(object, path);
  return path;
}

void PathNamer::AppendPath(const VQ_Containable& object, std::string& out) const {
  const size_t start = out.size();
  PathSteps steps;
  const VQ_Containable* top = steps.Climb(&object);
  if (top != m_Root) {
    if (const auto linked = m_Linked.find(top); linked != m_Linked.end()) AppendLinked(linked->second, out);
    else out += top->DisplayName();
  }
  steps.Append(out, out.size() != start);
}

// The rests from the last up, each before the one below it.
void PathNamer::AppendLinked(const Linked& linked, std::string& out) const {
  size_t at = out.size() + linked.length;
  out.resize(at);
  for (const Linked* entry = &linked;; entry = &m_Linked.find(entry->above)->second) {
    at -= entry->rest.size();
    out.replace(at, entry->rest.size(), entry->rest);
    if (entry->above == nullptr) break;
  }
}

std::vector<VQ_Containable*> Reachable(VQ_Container& root, bool leaves) {
  // Depth first, each object's children in their order: a stack of its
  // own, as a chain of references may be deeper than the program's.
  std::vector<VQ_Containable*> order, pending{&root}, children;
  std::unordered_set<const void*> seen;
  while (!pending.empty()) {
    VQ_Containable* object = pending.back();
    pending.pop_back();
    if (!seen.insert(object).second) continue;
    order.push_back(object);
    children.clear();
    AppendChildren(*object, children, leaves);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return order;
}

namespace {
// The first step of a path into a connection a multiport has not: the
// multiport, the path to the step and the multiport's name on it.
struct Unconnected {
  const VQ_MULTIPORT_BaseType* multiport = nullptr;
  std::string path, name;
};

// The multiport whose set of connection names `set` is; null for any other.
const VQ_MULTIPORT_BaseType* MultiportNamedBy(const VQ_Set* set) {
  const auto* multiport = set != nullptr ? dynamic_cast<const VQ_MULTIPORT_BaseType*>(set->Parent()) : nullptr;
  return multiport != nullptr && &multiport->ConnectionNames() == set ? multiport : nullptr;
}

// The multiport whose connection `element` of `array` would be, where it is
// none of the multiport's connections; null for any other element.
const VQ_MULTIPORT_BaseType* UnconnectedOf(const VQ_Matrix& array, const VQ_Type& element) {
  const VQ_MULTIPORT_BaseType* multiport = MultiportNamedBy(array.DeclaredSet(0));
  if (multiport == nullptr || multiport != array.Parent()) return nullptr;
  const std::vector<VQ_Type*> outside = array.ElementsOutsideDeclaredSets();
  return std::find(outside.begin(), outside.end(), &element) != outside.end() ? multiport : nullptr;
}

VQ_Containable& FollowPath(VQ_Container& root, const std::string& path, Unconnected& unconnected) {
  VQ_Containable* current = &root;
  std::string walked = root.DisplayName();
  std::string lastName = walked;
  for (const PathStep& part : SplitPath(walked, path)) {
    const std::string& name = part.name;
    const std::string& index = part.index;
    const std::string step = index.empty() ? name : name + "(" + index;
    // Follow links: a reference or member stands for its linked instance.
    if (auto* reference = dynamic_cast<VQ_ExternalBase*>(current)) {
      if (!reference->LinkedIfAny() && reference->LeftElementAbove() == nullptr)
        Raise("%s is not linked to an instance", walked.c_str());
      current = reference->ExternalLink();  // refused where no longer part of the model
      // Named as its own properties are named in every message.
      walked = current->DisplayName();
    } else if (auto* member = dynamic_cast<VQ_VirtualBase*>(current)) {
      current = &member->Linked();
    }
    auto* container = dynamic_cast<VQ_Container*>(current);
    if (container == nullptr) Raise("%s has no properties (at \"%s\")", walked.c_str(), UserText(step).c_str());
    VQ_Containable* property = container->FindProperty(name.c_str());
    if (property == nullptr)
      Raise("%s has no property \"%s\"%s", walked.c_str(), UserText(name).c_str(), NamesNear(*container, name).c_str());
    current = property;
    walked += "." + std::string(property->Name());
    if (!index.empty()) {
      if (auto* member = dynamic_cast<VQ_VirtualBase*>(current)) current = &member->Linked();
      auto* matrix = dynamic_cast<VQ_Matrix*>(current);
      if (matrix == nullptr) Raise("%s is not an array (at \"%s\")", walked.c_str(), UserText(step).c_str());
      VQ_Type& element = matrix->ElementByText(index.c_str());
      current = &element;
      walked += "(" + UserText(index, false);
      if (unconnected.multiport == nullptr && (unconnected.multiport = UnconnectedOf(*matrix, element)) != nullptr) {
        unconnected.path = walked;
        unconnected.name = lastName;
      }
    }
    lastName = property->Name();
  }
  // A replaceable parameter stands for the parameter it holds.
  if (auto* member = dynamic_cast<VQ_VirtualBase*>(current)) {
    VQ_Type& linked = member->Linked();
    if (dynamic_cast<VQ_VarParam*>(&linked) && !dynamic_cast<VQ_Matrix*>(&linked) && !dynamic_cast<VQ_Container*>(&linked))
      return linked;
  }
  return *current;
}
}  // namespace

VQ_Containable& ResolvePath(VQ_Container& root, const std::string& path) {
  // A connection a multiport has not may yet be made by the type's
  // assignments, so a value its port takes is judged once they ran; but a
  // path its port cannot follow is refused here, naming the connections
  // there are.
  Unconnected unconnected;
  try {
    return FollowPath(root, path, unconnected);
  } catch (const VQ_Error&) {
    if (unconnected.multiport == nullptr) throw;
    Raise("%s is no connection of %s, whose connection names are %s; the host makes no connection",
          unconnected.path.c_str(), unconnected.name.c_str(),
          QuotedValue(unconnected.multiport->ConnectionNames().v()).c_str());
  }
}

namespace {
// How an element of the array is named, as a user writes it: a letter for
// an index over integers, "name" for one over strings (i,j; i,"name").
std::string IndexForm(const VQ_Matrix& array) {
  std::string form;
  for (int d = 0; d < std::max(array.Dimensions(), 1); ++d) {
    const XUValue* values = array.IndexValues(d);
    const bool strings = dynamic_cast<const VQ_STRINGSET*>(array.DeclaredSet(d)) != nullptr ||
                         (values != nullptr && values->Type() == XUValue::kStrSet);
    form += (d ? "," : "") + (strings ? std::string("\"name\"") : std::string(1, "ijkl"[d]));
  }
  return form;
}
}  // namespace

void SetUserValueFromText(VQ_Containable& target, const std::string& /*path*/, const std::string& text) {
  // Named by its path from the instance, whatever spelling the user gave.
  const std::string name = target.DisplayName();
  const char* path = name.c_str();
  // An array, held directly or by a replaceable member, takes values by
  // element only.
  VQ_Containable* held = &target;
  if (auto* member = dynamic_cast<VQ_VirtualBase*>(&target); member != nullptr && member->LinkedIfAny() != nullptr)
    held = member->LinkedIfAny();
  if (auto* array = dynamic_cast<VQ_Matrix*>(held))
    Raise("%s: \"%s\" cannot be given to the whole array; %s takes a value per element, as %s(%s)", path,
          UserText(text).c_str(), target.Name(), target.Name(), IndexForm(*array).c_str());
  auto* param = dynamic_cast<VQ_VarParam*>(&target);
  if (param == nullptr || dynamic_cast<VQ_Container*>(&target) != nullptr)
    Raise("%s holds no value that can be set", path);
  if (IsInternalIndexSet(target)) Raise("%s is an internal index set; its value is computed", path);
  XUValue value;
  switch (param->ValueType()) {
    case XUValue::kInteger: {
      int parsed = 0;
      if (!ReadUserInteger(path, text, parsed)) Raise("%s: \"%s\" is not an integer", path, UserText(text).c_str());
      value.SetInteger(parsed);
      break;
    }
    case XUValue::kReal: {
      double parsed = 0.0;
      if (!ParseReal(text, parsed))
        Raise(Hexadecimal(text) ? "%s: \"%s\" is not a number in decimal notation (such as 2.5 or 1e-3)"
                               : "%s: \"%s\" is not a finite real number",
              path, UserText(text).c_str());
      if (UnderflowsToZero(text))
        Raise("%s: %s is too near 0 for a real number, which would hold 0.0; the nearest to 0 is 5e-324", path,
              UserText(Trim(text), false).c_str());
      value.SetReal(parsed);
      break;
    }
    case XUValue::kString:
      value.SetString(text.c_str());
      break;
    case XUValue::kLogical: {
      std::string t = Trim(text);
      if (XUValue::CompareCI(t.c_str(), "true") == 0 || t == "1") value.SetLogical(true);
      else if (XUValue::CompareCI(t.c_str(), "false") == 0 || t == "0") value.SetLogical(false);
      else Raise("%s: \"%s\" is not true or false", path, UserText(text).c_str());
      break;
    }
    case XUValue::kIntSet: {
      VQ_IntSetValue set;
      // Elements and ranges, as reports write sets: 1..7, 9.
      for (const std::string& item : SplitList(text)) {
        const size_t dots = item.find("..");
        int lo = 0, hi = 0;
        if (dots == std::string::npos) {
          if (!ReadUserInteger(path, item, lo)) Raise("%s: \"%s\" is not an integer", path, UserText(item).c_str());
          set += lo;
        } else if (!ReadUserInteger(path, item.substr(0, dots), lo) ||
                   !ReadUserInteger(path, item.substr(dots + 2), hi) || lo > hi) {
          Raise("%s: \"%s\" is not a range of integers, low..high", path, UserText(item).c_str());
        } else {
          set += VQ_IntSetValue(lo, hi);
        }
      }
      value = set;
      break;
    }
    case XUValue::kStrSet: {
      VQ_StrSetValue set;
      for (const std::string& item : SplitList(text)) {
        if (item.empty()) Raise("%s: \"%s\" holds an empty element", path, UserText(text).c_str());
        set += item.c_str();
      }
      value = set;
      break;
    }
    default:
      Raise("%s holds no value that can be set", path);
  }
  param->SetUserValue(value);
}

void SetUserValueAtPath(VQ_Container& root, const std::string& path, const std::string& text) {
  VQ_AssignmentTransaction transaction;
  SetUserValueFromText(ResolvePath(root, path), path, text);
  transaction.Commit();
}

namespace {
// The parameter an object is when it holds nothing further (an element of a
// grid, by the million, all of one type): told by casts once per type, not
// once per element. Null for any other object.
VQ_VarParam* PlainParameter(VQ_Containable& object) {
  thread_local const std::type_info* type = nullptr;
  thread_local std::ptrdiff_t offset = -1;  // from the object to its parameter; -1 for another kind
  const std::type_info& seen = typeid(object);
  if (&seen != type) {
    auto* param = dynamic_cast<VQ_VarParam*>(&object);
    const bool plain = param != nullptr && !HoldsOthers(object);
    offset = plain ? reinterpret_cast<char*>(param) - reinterpret_cast<char*>(&object) : -1;
    type = &seen;
  }
  return offset < 0 ? nullptr : reinterpret_cast<VQ_VarParam*>(reinterpret_cast<char*>(&object) + offset);
}
}  // namespace

const VQ_VarParam* FirstUserValue(VQ_Containable& object) {
  if (VQ_VarParam* plain = PlainParameter(object)) return plain->HasUserValue() ? plain : nullptr;
  if (auto* param = dynamic_cast<VQ_VarParam*>(&object); param != nullptr && param->HasUserValue()) return param;
  if (dynamic_cast<VQ_ExternalBase*>(&object) != nullptr) return nullptr;
  std::vector<VQ_Containable*> children;
  AppendChildren(object, children, true);
  for (VQ_Containable* child : children)
    if (const VQ_VarParam* found = FirstUserValue(*child)) return found;
  return nullptr;
}

namespace {
// The refusal of the first user value on an element of `array` outside its
// declared sets; `name` is the array's as the refusal shows it, `madeBy` as
// for RefuseValuesOutsideIndexSets.
void RefuseValueOutside(const VQ_Container& model, VQ_Matrix& array, const char* name,
                        const std::function<const char*(const VQ_Matrix&, std::span<const int>)>& madeBy) {
  for (int slot : array.SlotsOutsideDeclaredSets())
    if (const VQ_VarParam* param = FirstUserValue(*array.ElementAtSlot(slot))) {
      // The elements there are, dimension by dimension, and what makes more.
      // A multiport's connection names are said to be its own: the library
      // makes its connections, the host none, so they need no advice.
      std::string elements, connections, sets;
      for (int d = 0; d < array.Dimensions(); ++d) {
        const VQ_Set* set = array.DeclaredSet(d);
        elements += (d ? " x " : "") + QuotedValue(set->v());
        if (const VQ_MULTIPORT_BaseType* multiport = MultiportNamedBy(set))
          connections += ", the connection names of " +
                         (multiport->Parent() == &model ? std::string(multiport->Name()) : multiport->DisplayName());
        else
          sets += (sets.empty() ? "" : ", ") + std::string(set->Name());
      }
      const std::vector<int> index = array.IntegerIndexAtSlot(slot);
      const char* given = madeBy ? madeBy(array, index) : nullptr;
      const std::string advice = given ? std::string(given) : sets.empty() ? "" : "change what lays " + sets;
      XUValue value;
      param->GetValue(value);
      param->Refuse(value, OutsideElementReason(name, elements + connections, advice.c_str()).c_str());
    }
}
}  // namespace

namespace {
// A model's own arrays, each with its name from the model and whether it is
// a multiport's: those among its properties, held directly or by a
// replaceable member, and its multiports', whose elements are their
// connections, by the set of their connection names.
template <class Visit>
void ForEachOwnArray(VQ_Container& model, Visit visit) {
  for (int i = 0; i < model.PropertyCount(); ++i) {
    VQ_Containable* property = model.PropertyAt(i);
    const char* name = property->Name();
    if (auto* member = dynamic_cast<VQ_VirtualBase*>(property)) property = member->LinkedIfAny();
    if (auto* array = dynamic_cast<VQ_Matrix*>(property)) visit(*array, std::string(name), false);
    if (auto* multiport = dynamic_cast<VQ_MULTIPORT_BaseType*>(property))
      for (int j = 0; j < multiport->PropertyCount(); ++j)
        if (auto* connections = dynamic_cast<VQ_Matrix*>(multiport->PropertyAt(j)))
          visit(*connections, std::string(name) + "." + connections->Name(), true);
  }
}
}  // namespace

void RefuseValuesOutsideIndexSets(VQ_Container& model,
                                  const std::function<const char*(const VQ_Matrix&, std::span<const int>)>& madeBy) {
  ForEachOwnArray(model, [&](VQ_Matrix& array, const std::string& name, bool connections) {
    RefuseValueOutside(model, array, name.c_str(), connections ? nullptr : madeBy);
  });
}

void SpellElementsAsDeclaredSets(VQ_Container& model) {
  ForEachOwnArray(model, [](VQ_Matrix& array, const std::string&, bool) { array.SpellElementsAsDeclared(); });
}

namespace {
// The arrays an object owns, at every depth, each after its owner; a
// reference owns nothing, but the top-level instance of what it links is
// noted, to be walked from there.
void AppendOwnedArrays(VQ_Containable& object, std::vector<VQ_Matrix*>& arrays, std::vector<VQ_Containable*>& tops,
                       std::unordered_set<const void*>& seen) {
  if (!seen.insert(&object).second) return;
  if (auto* reference = dynamic_cast<VQ_ExternalBase*>(&object)) {
    VQ_Containable* top = reference->LinkedIfAny();
    if (top == nullptr || top->LeftElementAbove() != nullptr) return;
    while (top->Parent() != nullptr) top = top->Parent();
    if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
    return;
  }
  if (auto* array = dynamic_cast<VQ_Matrix*>(&object)) arrays.push_back(array);
  std::vector<VQ_Containable*> children;
  AppendChildren(object, children, false);
  for (VQ_Containable* child : children) AppendOwnedArrays(*child, arrays, tops, seen);
}
}  // namespace

void DropElementsOutsideIndexSets(VQ_Container& root) {
  // The user's values stay: they apply again when a set grows back.
  const auto holdsUserValue = [](VQ_Type& element) { return FirstUserValue(element) != nullptr; };
  // What the arrays own, from the root and from each top-level instance a
  // reference links: a walk that followed the links could meet an element
  // before its array, which would take it away with the element still to
  // be read. Last first: an element that goes takes with it only what lies
  // after it (an instance only its references link lies after them).
  // Without the memory to walk the tree every block stays as it is, as
  // right as before.
  try {
    std::vector<VQ_Matrix*> arrays;
    std::vector<VQ_Containable*> tops{&root};
    std::unordered_set<const void*> seen;
    for (size_t t = 0; t < tops.size(); ++t) AppendOwnedArrays(*tops[t], arrays, tops, seen);
    for (auto it = arrays.rbegin(); it != arrays.rend(); ++it) (*it)->DropOutsideDeclaredSets(holdsUserValue);
  } catch (const std::bad_alloc&) {
  }
}

ValueEntry::ValueEntry() = default;
ValueEntry::ValueEntry(const ValueEntry&) = default;
ValueEntry& ValueEntry::operator=(const ValueEntry&) = default;
ValueEntry::~ValueEntry() = default;

bool HoldsValue(const VQ_Containable& object) {
  return dynamic_cast<const VQ_VarParam*>(&object) != nullptr && !dynamic_cast<const VQ_Container*>(&object) &&
         !dynamic_cast<const VQ_Matrix*>(&object) && !dynamic_cast<const VQ_REALVARIABLE*>(&object) &&
         !dynamic_cast<const VQ_VirtualBase*>(&object);
}

const VQ_VarParam* ShownValue(const VQ_Containable& object) {
  if (HoldsValue(object)) return static_cast<const VQ_VarParam*>(&object);
  // Its connections are no property of it, and the port of a connection
  // may hold no value to show them by.
  if (const auto* multiport = dynamic_cast<const VQ_MULTIPORT_BaseType*>(&object)) return &multiport->ConnectionNames();
  return nullptr;
}

std::vector<ValueEntry> CollectValues(VQ_Container& root) {
  PathNamer namer(root);
  std::vector<ValueEntry> entries;
  for (VQ_Containable* object : Reachable(root)) {
    const VQ_VarParam* shown = ShownValue(*object);
    if (shown == nullptr) continue;
    ValueEntry entry;
    entry.path = namer.Path(*object);
    shown->GetValue(entry.value);
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace vq_rt
