/*
 * Holds the out-of-line parts of Stream: pooling a real constant through the recent-reals table,
 * adding a reference by its pattern column, and the Reader that decodes tokens. Reader decodes the
 * length code from each token's first byte. It turns a reference's step back into a column,
 * counted from the equation's start, and then into the object at that column.
 */
#include "vq_stream.h"

#include <bit>
#include <climits>

#include "vq_error.h"
#include "vq_memory.h"
#include "vq_params.h"

namespace vq_rt {

StreamToken StreamToken::Reference(VQ_VarParam* reference) {
  auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(reference));
  // The low two bits carry the kind, and Reference is 0, so a pointer with either bit set would
  // read back as another kind.
  if ((bits & 3u) != 0 || reference == nullptr) Raise("a reference term needs an aligned, non-null variable");
  return StreamToken(bits);
}

// Each slot must start with bits that never hash to it: zeroed, slot 0 would hold bits 0 and match
// 0.0 with index 0 before anything is pooled.
Stream::Stream() { ForgetRecentReals(); }

void Stream::Clear() {
  m_Bytes.Clear();
  m_LastColumn = kFirstPooledColumn;
  m_Digest = reference_digest::kEmpty;
  m_SealedAt = kUnsealed;
  m_Reals.clear();
  // The pool is emptied, so indices kept in the recent table would point past it.
  ForgetRecentReals();
}

void Stream::AddReal(double value) {
  uint32_t index = 0;
  if (!PooledLately(value, index)) {
    if (m_Reals.size() > UINT32_MAX) Raise("a stream holds more real constants than it can number");
    index = static_cast<uint32_t>(m_Reals.size());
    m_Reals.push_back(value);
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    // This overwrites whatever real shared the slot; that real is pooled again, under a new index,
    // if met later.
    m_Recent[RecentSlot(bits)] = RecentReal{bits, index};
  }
  Put(StreamToken::Kind::Real, index);
}

void Stream::AddReference(VQ_VarParam* reference) {
  if (reference == nullptr) Raise("a reference term needs a variable");
  AddReference(reference->PatternId(), reference);
}

size_t Stream::Tokens(size_t first, size_t end) const {
  size_t tokens = 0;
  StreamToken token;
  for (Reader read(*this, first, end); read.Next(token);) ++tokens;
  return tokens;
}

Stream::Reader::Reader(const Stream& stream, size_t first, size_t end)
    : m_Stream(stream), m_Position(first), m_End(end) {
  if (first > end || end > stream.Size()) Raise("equation tokens lie outside the stream");
}

bool Stream::Reader::Next(StreamToken& token) {
  if (m_Position >= m_End) return false;
  m_Position = m_Stream.m_Bytes.NextItem(m_Position);
  if (m_Position >= m_End) return false;
  uint64_t word;
  std::memcpy(&word, m_Stream.m_Bytes.At(m_Position), sizeof word);
  // Example: number 100 (0x64) is stored with code 1, top nibble 4 and one following byte 6,
  // decoded as 4 | 6<<4.
  const unsigned code = (word >> 2) & 3;
  uint64_t number;
  unsigned following;
  if (code < 3) {
    following = code;
    number = ((word >> 4) & 15) | (((word >> 8) & ((uint64_t{1} << (8 * following)) - 1)) << 4);
  } else {
    following = 3 + ((word >> 7) & 1);
    number = ((word >> 4) & 7) | (((word >> 8) & ((uint64_t{1} << (8 * following)) - 1)) << 3);
  }
  m_Position += 1 + following;
  if (m_Position > m_End) Raise("malformed stream: a token runs past the end of its equation");
  switch (static_cast<StreamToken::Kind>(word & 3)) {
    case StreamToken::Kind::Reference: {
      // Steps are relative to the previous reference in the same equation, so a reader begun
      // mid-equation gets wrong columns.
      const long long column = m_LastColumn + Unfolded(number);
      m_LastColumn = column;
      void* object =
          column >= 0 && column <= INT_MAX ? ObjectAtColumn(static_cast<int>(column), m_Stream.m_SealedAt) : nullptr;
      token = StreamToken(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)));
      return true;
    }
    case StreamToken::Kind::Operator: token = StreamToken::Operator(OperatorCode(number)); return true;
    case StreamToken::Kind::Integer: token = StreamToken::IntegerConstant(static_cast<int>(Unfolded(number))); return true;
    case StreamToken::Kind::Real:
      // Checked here so that Real() can index the pool without checking.
      if (number >= m_Stream.m_Reals.size()) Raise("malformed stream: real constant %llu of %zu", static_cast<unsigned long long>(number), m_Stream.m_Reals.size());
      token = StreamToken::RealConstant(static_cast<uint32_t>(number));
      return true;
  }
  return false;
}

}  // namespace vq_rt
