#pragma once
// Schema of the engine: entities with typed attributes and keys, declared at
// run time from a description. Typed table classes are thin layers over the
// resolved KdbEntity, KdbAttribute and KdbKey objects of one KdbSchema.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kdb/kdb_result.h"

enum class KdbType : int32_t {
  Int8 = 1,
  UInt8 = 2,
  Int16 = 3,
  Int32 = 4,
  Int64 = 5,
  Float = 6,
  Double = 7,
  Logical = 8,
  String = 9,
  Ref = 10,         // a reference to a row of target (or of an entity based on it)
  FixedArray = 11,  // dims elements of type element, little-endian BLOB
  VarArray = 12,    // a growable array of element, little-endian BLOB
  Struct = 13,      // the members packed little-endian in one BLOB
  Set = 14,         // unordered distinct rows of target
  List = 15,        // ordered rows of target with a current position
};

struct KdbAttributeDesc {
  std::string name;
  KdbType type = KdbType::Int32;
  KdbType element = KdbType::Int32;   // arrays: type of one element (a scalar or Ref)
  std::vector<int32_t> dims;          // fixed arrays: extent of each dimension
  std::string target;                 // Ref, Set, List and reference arrays
  // Sets only: "Entity.attribute" (a Ref, Set or List of that entity). The
  // set then holds the rows of Entity whose attribute names this row; the
  // engine keeps it and refuses changes made through the set.
  std::string inverseOf;
  std::vector<KdbAttributeDesc> members;  // structs: scalar members in order
};

struct KdbKeyDesc {
  std::string name;
  std::vector<std::string> fields;  // scalar, string or Ref attributes
  bool unique = true;
};

struct KdbEntityDesc {
  std::string name;
  std::string base;  // an entity whose attributes and keys this one has first
  std::vector<KdbAttributeDesc> attributes;
  std::vector<KdbKeyDesc> keys;
};

struct KdbSchemaDesc {
  std::string version;
  std::vector<KdbEntityDesc> entities;
};

class KdbSchema;
class KdbEntity;

class KdbAttribute {
 public:
  const std::string& name() const { return desc_.name; }
  KdbType type() const { return desc_.type; }
  KdbType element() const { return desc_.element; }
  const KdbAttributeDesc& desc() const { return desc_; }
  const KdbEntity& entity() const { return *entity_; }
  int32_t index() const { return index_; }
  // Reference targets; null for other types.
  const KdbEntity* target() const { return target_; }
  // Sets kept by the engine: the attribute whose values name this row.
  const KdbAttribute* inverseOf() const { return inverseOf_; }
  // Arrays: elements in all; structs: size in bytes.
  int32_t elementCount() const { return elementCount_; }
  int32_t elementSize() const { return elementSize_; }
  // Structs: byte offset of each member.
  const std::vector<int32_t>& memberOffsets() const { return memberOffsets_; }
  bool isScalar() const;

 private:
  friend class KdbSchema;
  KdbAttributeDesc desc_;
  const KdbEntity* entity_ = nullptr;
  int32_t index_ = 0;
  const KdbEntity* target_ = nullptr;
  const KdbAttribute* inverseOf_ = nullptr;
  int32_t elementCount_ = 0;
  int32_t elementSize_ = 0;
  std::vector<int32_t> memberOffsets_;
};

class KdbKey {
 public:
  const std::string& name() const { return name_; }
  const KdbEntity& entity() const { return *entity_; }
  int32_t index() const { return index_; }
  bool unique() const { return unique_; }
  const std::vector<const KdbAttribute*>& fields() const { return fields_; }

 private:
  friend class KdbSchema;
  std::string name_;
  const KdbEntity* entity_ = nullptr;
  int32_t index_ = 0;
  bool unique_ = true;
  std::vector<const KdbAttribute*> fields_;
};

class KdbEntity {
 public:
  const std::string& name() const { return name_; }
  int32_t index() const { return index_; }
  const KdbSchema& schema() const { return *schema_; }
  const KdbEntity* base() const { return base_; }
  // Whether a row of this entity may stand where other is asked for.
  bool isKindOf(const KdbEntity& other) const;
  const std::vector<std::unique_ptr<KdbAttribute>>& attributes() const { return attributes_; }
  const std::vector<std::unique_ptr<KdbKey>>& keys() const { return keys_; }
  const KdbAttribute* findAttribute(const std::string& name) const;
  const KdbKey* findKey(const std::string& name) const;

 private:
  friend class KdbSchema;
  std::string name_;
  int32_t index_ = 0;
  const KdbSchema* schema_ = nullptr;
  const KdbEntity* base_ = nullptr;
  std::vector<std::unique_ptr<KdbAttribute>> attributes_;
  std::vector<std::unique_ptr<KdbKey>> keys_;
};

class KdbSchema {
 public:
  // Checks and resolves a description; names are letters, digits and '_'.
  // On failure *error says why and the result is null.
  static std::unique_ptr<KdbSchema> build(const KdbSchemaDesc& desc, std::string* error);

  const std::string& version() const { return desc_.version; }
  const KdbSchemaDesc& desc() const { return desc_; }
  const std::vector<std::unique_ptr<KdbEntity>>& entities() const { return entities_; }
  const KdbEntity* findEntity(const std::string& name) const;

 private:
  KdbSchemaDesc desc_;
  std::vector<std::unique_ptr<KdbEntity>> entities_;
};

// Byte size of one stored element of a scalar type (references take 8).
int32_t kdbTypeSize(KdbType type);
