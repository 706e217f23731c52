#pragma once
// What the host and tests ask of a model tree: property paths, values as
// text, user values from text.
#include <string>
#include <unordered_map>
#include <vector>

#include "vq_container.h"

namespace vq_rt {

// Names objects by their property path from a root instance:
// "VALUE(3)", "XDOMAIN.SECTION(1).ELEMENTLENGTH".
class KYV_API PathNamer {
 public:
  explicit PathNamer(VQ_Container& root);
  PathNamer(const PathNamer&);
  ~PathNamer();
  std::string Path(const VQ_Containable& object) const;
  // The path appended to `out`, with no text made on the way.
  void AppendPath(const VQ_Containable& object, std::string& out) const;

 private:
  // An instance reached from the root through an external reference is
  // named by the reference's path: kept as the instance that path goes on
  // from (null where it starts at the root, or is all here) and the rest,
  // so that a chain of references keeps a step of each, not each path.
  struct Linked {
    const VQ_Containable* above;
    std::string rest;
    size_t length;  // of the whole path
  };
  void AppendLinked(const Linked& linked, std::string& out) const;

  VQ_Container* m_Root;
  std::unordered_map<const VQ_Containable*, Linked> m_Linked;
};

// Every object reachable from the root, in registration order, each after
// its owner: properties, ports, array elements, linked instances. Without
// leaves, the elements of arrays of plain parameters and variables are
// left out.
KYV_API std::vector<VQ_Containable*> Reachable(VQ_Container& root, bool leaves = true);
// The objects directly below `object` in that walk, appended to `out`.
KYV_API void AppendChildren(VQ_Containable& object, std::vector<VQ_Containable*>& out, bool leaves);

// The object a path names ("LENGTH", "SECTION(2).NODECOUNT",
// "XDOMAIN.NUMSECTIONS"); letter case is ignored. A replaceable parameter
// (LENGTH of a domain) names the parameter in use. Raises VQ_Error naming the
// first step that does not exist.
KYV_API VQ_Containable& ResolvePath(VQ_Container& root, const std::string& path);

// Where PATH=VALUE splits: at the first '=' outside the path's indices,
// which may hold one (F(a=b)=3), so that the value may hold any
// (USERNOTES=a=b); at the first '=' where an index is not closed, so that
// the path is refused for it. npos where there is no '='.
KYV_API size_t AssignmentSplit(const std::string& assignment);

// The names among `names` nearest to `name`, letter case aside, where one
// differs from it in no more than a third of its letters (LENGHT is one
// from LENGTH); all those equally near, in their order; empty where none is.
KYV_API std::vector<std::string> NearestNames(const std::vector<std::string>& names, const std::string& name);

// How SetUserValueFromText reads a user's text as an integer (in the range
// of int) or a finite real, each in decimal notation alone (no 0x10, inf or
// nan); blanks around it are ignored.
KYV_API bool ParseInteger(const std::string& text, int& out);
// Why a user's text is no integer in the range of int, as a refusal says it
// ("2147483648 is too large for an integer; the largest is 2147483647",
// "\"x\" is not an integer"); empty where it is one.
KYV_API std::string IntegerFault(const std::string& text);
KYV_API bool ParseReal(const std::string& text, double& out);

// Sets a user value from its text, by the property's kind: an integer, a
// real, a string, true/false, or a set as comma-separated elements (an empty
// text is the empty set). Raises VQ_Error naming the property by its path
// from the instance, and the value.
KYV_API void SetUserValueFromText(VQ_Containable& target, const std::string& path, const std::string& text);

// Resolves a path and sets the user value from its text; a refusal leaves
// nothing behind, not even an element the path made.
KYV_API void SetUserValueAtPath(VQ_Container& root, const std::string& path, const std::string& text);

// Every array reachable from the root gives back its elements outside its
// declared index sets, but those that hold a user value, and their room.
KYV_API void DropElementsOutsideIndexSets(VQ_Container& root);

struct KYV_API ValueEntry {
  std::string path;
  XUValue value;
  ValueEntry();
  ValueEntry(const ValueEntry&);
  ValueEntry& operator=(const ValueEntry&);
  ~ValueEntry();
};

// Every parameter value and set value the runtime holds for the root and
// what it links, keyed by path (variables are unknowns, not values), and
// each multiport's set of connection names, keyed by the multiport's path.
KYV_API std::vector<ValueEntry> CollectValues(VQ_Container& root);

// Whether the object is a parameter or set that holds a value of its own.
KYV_API bool HoldsValue(const VQ_Containable& object);

// What CollectValues lists for the object under its path: the object itself
// where it holds a value of its own, a multiport's set of connection names;
// null for any other object.
KYV_API const VQ_VarParam* ShownValue(const VQ_Containable& object);

}  // namespace vq_rt
