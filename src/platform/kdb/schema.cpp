/*
 * Turns a plain description of entities into a graph of linked objects that can be searched by
 * name. The build creates one bare entity for each entry, then links bases, then lays out
 * attributes and keys, and last ties inverse sets to their counterparts; each pass reads pointers
 * set by the passes before it, so their order matters. The objects sit behind unique_ptr, so raw
 * pointers between them stay valid while the owning vectors grow. A failed check drops the
 * half-built schema, and the caller gets either a fully resolved one or null.
 */
#include "platform/kdb/schema.h"

#include <map>

namespace {

// Accepts 1 to 64 ASCII characters. Keeping '.' out of names is what lets an inverse such as
// "Entity.attribute" be split at its first dot.
bool validName(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  // A leading digit is refused: "3d" fails, "d3" passes.
  return !(s[0] >= '0' && s[0] <= '9');
}

// Ref is left out although it has a size, so array elements must allow it separately, and struct
// members cannot be references.
bool scalarType(KdbType t) {
  switch (t) {
    case KdbType::Int8: case KdbType::UInt8: case KdbType::Int16: case KdbType::Int32:
    case KdbType::Int64: case KdbType::Float: case KdbType::Double: case KdbType::Logical:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A result of 0 marks a type without a fixed element size, such as String or Set.
int32_t kdbTypeSize(KdbType type) {
  switch (type) {
    case KdbType::Int8: case KdbType::UInt8: case KdbType::Logical: return 1;
    case KdbType::Int16: return 2;
    case KdbType::Int32: case KdbType::Float: return 4;
    case KdbType::Int64: case KdbType::Double: case KdbType::Ref: return 8;
    default: return 0;
  }
}

bool KdbAttribute::isScalar() const { return scalarType(desc_.type); }

// Climbs from this entity to its root and compares addresses, so an entity of another schema does
// not match even under the same name. The walk ends because build refuses circular bases.
bool KdbEntity::isKindOf(const KdbEntity& other) const {
  for (const KdbEntity* e = this; e; e = e->base_)
    if (e == &other) return true;
  return false;
}

// Finds inherited attributes too without visiting the base, since build gives each entity its own
// copies of them.
const KdbAttribute* KdbEntity::findAttribute(const std::string& name) const {
  for (const auto& a : attributes_)
    if (a->name() == name) return a.get();
  return nullptr;
}

const KdbKey* KdbEntity::findKey(const std::string& name) const {
  for (const auto& k : keys_)
    if (k->name() == name) return k.get();
  return nullptr;
}

const KdbEntity* KdbSchema::findEntity(const std::string& name) const {
  for (const auto& e : entities_)
    if (e->name() == name) return e.get();
  return nullptr;
}

std::unique_ptr<KdbSchema> KdbSchema::build(const KdbSchemaDesc& desc, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::unique_ptr<KdbSchema>();
  };
  auto s = std::unique_ptr<KdbSchema>(new KdbSchema);
  s->desc_ = desc;
  std::map<std::string, const KdbEntityDesc*> byName;
  for (const auto& e : desc.entities) {
    if (!validName(e.name)) return fail("bad entity name '" + e.name + "'");
    // The map's emplace reports false when the name is already present, which is how a repeated
    // entity shows up.
    if (!byName.emplace(e.name, &e).second) return fail("entity '" + e.name + "' declared twice");
  }
  // Entities first, so that references can name any of them.
  for (size_t i = 0; i < desc.entities.size(); ++i) {
    auto ent = std::make_unique<KdbEntity>();
    ent->name_ = desc.entities[i].name;
    // The index equals the position in the description; the later passes use it to pair
    // entities_[i] with desc.entities[i].
    ent->index_ = static_cast<int32_t>(i);
    ent->schema_ = s.get();
    s->entities_.push_back(std::move(ent));
  }
  for (size_t i = 0; i < desc.entities.size(); ++i) {
    const auto& ed = desc.entities[i];
    KdbEntity& ent = *s->entities_[i];
    if (!ed.base.empty()) {
      ent.base_ = s->findEntity(ed.base);
      if (!ent.base_) return fail("entity '" + ed.name + "' has an unknown base");
      // Run after each link is set, this catches a loop at the link that closes it. With A based
      // on B and B on A, A passes while B has no base yet, then B finds itself through A.
      for (const KdbEntity* b = ent.base_; b; b = b->base_)
        if (b == &ent) return fail("entity '" + ed.name + "' is its own base");
    }
  }
  // Attributes and keys of the bases come first, in base order.
  for (size_t i = 0; i < desc.entities.size(); ++i) {
    KdbEntity& ent = *s->entities_[i];
    std::vector<const KdbEntityDesc*> chain;
    // Inserting at the front puts the root first: C based on B based on A gives A, B, C.
    for (const KdbEntity* e = &ent; e; e = e->base_) chain.insert(chain.begin(), byName[e->name_]);
    for (const KdbEntityDesc* ed : chain) {
      for (const auto& ad : ed->attributes) {
        if (!validName(ad.name)) return fail("bad attribute name '" + ad.name + "'");
        if (ent.findAttribute(ad.name)) return fail("attribute '" + ad.name + "' declared twice");
        auto a = std::make_unique<KdbAttribute>();
        a->desc_ = ad;
        a->entity_ = &ent;
        // A base's chain is a prefix of the chain of whatever derives from it, so an inherited
        // attribute has the same index in both.
        a->index_ = static_cast<int32_t>(ent.attributes_.size());
        const std::string where = ent.name_ + "." + ad.name;
        switch (ad.type) {
          case KdbType::Ref: case KdbType::Set: case KdbType::List:
            a->target_ = s->findEntity(ad.target);
            if (!a->target_) return fail(where + " names an unknown target");
            a->elementSize_ = 8;
            break;
          case KdbType::FixedArray: case KdbType::VarArray: {
            if (!scalarType(ad.element) && ad.element != KdbType::Ref)
              return fail(where + " has a bad element type");
            if (ad.element == KdbType::Ref) {
              a->target_ = s->findEntity(ad.target);
              if (!a->target_) return fail(where + " names an unknown target");
            }
            a->elementSize_ = kdbTypeSize(ad.element);
            int64_t n = 1;
            if (ad.type == KdbType::FixedArray) {
              if (ad.dims.empty()) return fail(where + " has no dimensions");
              for (int32_t d : ad.dims) {
                if (d <= 0) return fail(where + " has a bad dimension");
                n *= d;
                // Testing after each factor keeps the 64-bit product from overflowing. Dimensions
                // 4096 and 4096 give 16777216, just allowed; a further dimension of 2 is refused.
                if (n > (1 << 24)) return fail(where + " is too large");
              }
            }
            a->elementCount_ = ad.type == KdbType::FixedArray ? static_cast<int32_t>(n) : 0;
            break;
          }
          case KdbType::Struct: {
            if (ad.members.empty()) return fail(where + " has no members");
            int32_t off = 0;
            for (const auto& m : ad.members) {
              if (!validName(m.name) || !scalarType(m.type)) return fail(where + " has a bad member");
              // Members are packed without padding: Int8, Int32 and Double get offsets 0, 1 and 5,
              // and the struct takes 13 bytes.
              a->memberOffsets_.push_back(off);
              off += kdbTypeSize(m.type);
            }
            a->elementSize_ = off;
            a->elementCount_ = static_cast<int32_t>(ad.members.size());
            break;
          }
          case KdbType::String:
            break;
          default:
            if (!scalarType(ad.type)) return fail(where + " has a bad type");
            a->elementSize_ = kdbTypeSize(ad.type);
        }
        if (!ad.inverseOf.empty() && ad.type != KdbType::Set) return fail(where + ": only sets are inverse");
        ent.attributes_.push_back(std::move(a));
      }
      for (const auto& kd : ed->keys) {
        if (!validName(kd.name) || ent.findKey(kd.name)) return fail("bad or repeated key '" + kd.name + "'");
        if (kd.fields.empty()) return fail("key '" + kd.name + "' has no fields");
        auto k = std::make_unique<KdbKey>();
        k->name_ = kd.name;
        k->entity_ = &ent;
        k->index_ = static_cast<int32_t>(ent.keys_.size());
        k->unique_ = kd.unique;
        for (const auto& f : kd.fields) {
          // The search covers attributes of this entity and its bases, already added. An inherited
          // key therefore points at this entity's copies, not at those of the base.
          const KdbAttribute* a = ent.findAttribute(f);
          if (!a || !(a->isScalar() || a->type() == KdbType::String || a->type() == KdbType::Ref))
            return fail("key '" + kd.name + "' has a bad field '" + f + "'");
          k->fields_.push_back(a);
        }
        ent.keys_.push_back(std::move(k));
      }
    }
  }
  // Inverse sets last: they name attributes of other entities.
  for (auto& ent : s->entities_) {
    for (auto& a : ent->attributes_) {
      const std::string& inv = a->desc_.inverseOf;
      if (inv.empty()) continue;
      auto dot = inv.find('.');
      const KdbEntity* other = dot == std::string::npos ? nullptr : s->findEntity(inv.substr(0, dot));
      const KdbAttribute* oa = other ? other->findAttribute(inv.substr(dot + 1)) : nullptr;
      // The types must agree both ways: the named attribute must refer to this entity or a base of
      // it, and its owner must be the set's target or derive from that. The named attribute may
      // not itself be an inverse, so two sets cannot each wait on the other.
      if (!oa || !(oa->type() == KdbType::Ref || oa->type() == KdbType::Set || oa->type() == KdbType::List) ||
          !oa->desc_.inverseOf.empty() || !ent->isKindOf(*oa->target()) ||
          !other->isKindOf(*a->target_))
        return fail(ent->name_ + "." + a->name() + " has a bad inverse");
      a->inverseOf_ = oa;
    }
  }
  return s;
}
