#pragma once
// The steps of a path, gathered from an object up its owners and written
// out from the top down: an object's own name and the paths from a root
// are both made of them. Without recursion, as a chain of references may
// be deeper than any stack.
#include <cstddef>
#include <string>
#include <vector>

#include "vq_object.h"

namespace vq_rt {

// Brent's walk: a mark left at every power of two of the steps is met
// where a walk goes round, however long the way there.
class RoundWatch {
 public:
  explicit RoundWatch(const VQ_Containable* start) : m_Mark(start) {}
  // Whether `step`, the walk's next, closes a round.
  bool Closes(const VQ_Containable* step) {
    if (step == m_Mark) return true;
    if (++m_SinceMark == m_Power) {
      m_Mark = step;
      m_Power *= 2;
      m_SinceMark = 0;
    }
    return false;
  }

 private:
  const VQ_Containable* m_Mark;
  size_t m_Power = 1, m_SinceMark = 0;
};

class PathSteps {
 public:
  // Appends the objects from `object` up its owners (a property's owner, an
  // element's array, a linked instance's member) that add to a path, up to
  // the first that has no owner, which it returns. Where the owners go round
  // (none should), the object that closes the round.
  const VQ_Containable* Climb(const VQ_Containable* object);
  size_t Size() const { return m_Size; }
  // Keeps the first `size` steps.
  void Truncate(size_t size);
  // The steps from the last one climbed to the first, appended to `out`:
  // an element's index as it is, a property's name after a dot where the
  // path has text above it (`above`, or what this appended before).
  void Append(std::string& out, bool above) const;

 private:
  void Push(const VQ_Containable* step);
  const VQ_Containable* At(size_t k) const { return k < kInPlace ? m_InPlace[k] : m_More[k - kInPlace]; }

  // A path of a few steps takes no memory of its own: the host writes one
  // for every variable an equation refers to.
  static constexpr size_t kInPlace = 16;
  const VQ_Containable* m_InPlace[kInPlace];
  std::vector<const VQ_Containable*> m_More;  // the steps beyond those
  size_t m_Size = 0;
};

}  // namespace vq_rt
