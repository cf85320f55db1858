#pragma once
// References and containers of the typed table classes: thin typed faces of
// the engine's handles. T is a generated table class.
#include <cstdint>
#include <type_traits>

#include "platform/kdb/database.h"
#include "platform/kdb/handles.h"
#include "platform/schema/db.h"
#include "platform/schema/table_rows.h"

// A flag attribute.
class KdbLogical {
 public:
  constexpr KdbLogical(bool v = false) : v_(v) {}
  constexpr operator bool() const { return v_; }

 private:
  bool v_;
};

// A reference to one row of table T, bound at construction to T's entity.
template <class T>
class KdbRef : public T {
 public:
  static inline const KdbEntity* const& m_entity = T::entity;

  KdbRef() = default;
  ~KdbRef() = default;
  // A row handle of T (or of a table based on T); any other gives a null reference.
  KdbRef(const ObjectHandle& row) { *this = row; }
  KdbRef& operator=(const ObjectHandle& row) {
    if (row.entity() && T::entity && row.entity()->isKindOf(*T::entity)) {
      static_cast<ObjectHandle&>(*this) = row;
    } else {
      static_cast<ObjectHandle&>(*this) = ObjectHandle();
      this->entity_ = T::entity;
    }
    return *this;
  }
};

namespace kdb_detail {

template <class E>
E getElement(const AggregateHandle& h, int32_t i) {
  if constexpr (std::is_floating_point_v<E>) {
    double v = 0;
    h.getReal(i, &v);
    return static_cast<E>(v);
  } else {
    int64_t v = 0;
    h.getInt(i, &v);
    return static_cast<E>(v);
  }
}

template <class E>
KdbResult setElement(AggregateHandle& h, int32_t i, E v) {
  if constexpr (std::is_floating_point_v<E>) return h.setReal(i, static_cast<double>(v));
  else return h.setInt(i, static_cast<int64_t>(v));
}

}  // namespace kdb_detail

// A variable array of numbers; setSize sizes it. Unreadable elements read 0.
template <class E>
class KdbVarArray : public VarArrayHandle {
 public:
  E get(int32_t i) const { return kdb_detail::getElement<E>(*this, i); }
  KdbResult set(int32_t i, E v) { return kdb_detail::setElement<E>(*this, i, v); }
};

// A variable array of references to rows of T.
template <class T>
class KdbRefVarArray : public VarArrayHandle {
 public:
  KdbRef<T> get(int32_t i) const {
    KdbRef<T> r;
    getRef(i, &r);
    return r;
  }
  KdbResult set(int32_t i, const ObjectHandle& row) { return setRef(i, row); }
};

// A fixed array of N elements of E: numbers, or (nesting) the sub-arrays of
// a further KdbFixedArray or KdbRefFixedArray.
template <class E, int32_t N>
class KdbFixedArray : public AggregateHandle {
 public:
  static constexpr int32_t extent = N;

  E get(int32_t i) const
    requires std::is_arithmetic_v<E> || std::is_same_v<E, KdbLogical>
  {
    if constexpr (std::is_same_v<E, KdbLogical>) return kdb_detail::getElement<int64_t>(*this, i) != 0;
    else return kdb_detail::getElement<E>(*this, i);
  }
  KdbResult set(int32_t i, E v)
    requires std::is_arithmetic_v<E> || std::is_same_v<E, KdbLogical>
  {
    if constexpr (std::is_same_v<E, KdbLogical>) return setInt(i, v ? 1 : 0);
    else return kdb_detail::setElement<E>(*this, i, v);
  }
  // The i-th sub-array of a nested array.
  E at(int32_t i) const
    requires std::is_base_of_v<AggregateHandle, E>
  {
    E sub;
    getElement(i, &sub);
    return sub;
  }
};

// A fixed array of N references to rows of T.
template <class T, int32_t N>
class KdbRefFixedArray : public AggregateHandle {
 public:
  static constexpr int32_t extent = N;
  KdbRef<T> get(int32_t i) const {
    KdbRef<T> r;
    getRef(i, &r);
    return r;
  }
  KdbResult set(int32_t i, const ObjectHandle& row) { return setRef(i, row); }
};

// An embedded record; members by position (memberIndex finds one by name).
class KdbStruct : public StructHandle {
 public:
  template <class V>
  V get(int32_t member) const {
    return kdb_detail::getElement<V>(*this, member);
  }
  template <class V>
  KdbResult set(int32_t member, V v) {
    return kdb_detail::setElement<V>(*this, member, v);
  }
};

// The distinct rows of T that a row holds.
template <class T>
class KdbSet : public SetHandle {
 public:
  int32_t count() const {
    int32_t n = 0;
    getCount(&n);
    return n;
  }
};

// An ordered list of rows of T.
template <class T>
class KdbRefList : public ListHandle {
 public:
  int32_t count() const {
    int32_t n = 0;
    getCount(&n);
    return n;
  }
  KdbRef<T> get(int32_t i) const {
    KdbRef<T> r;
    getAt(i, &r);
    return r;
  }
};
