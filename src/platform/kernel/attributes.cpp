// Attribute definitions and attributes: integer and string fields on
// entities, at most one attribute of a definition per entity.
#include "platform/kernel/kernel_state.h"

#include <algorithm>

namespace f7k {

// An unknown tag is ignored, so removing an attribute twice does no harm.
void removeAttrib(Session& s, PK_TAG_t attrib)
{
    auto it = s.attribs.find(attrib);
    if (it == s.attribs.end())
        return;
    // The owner is read from the record before that is erased, and its list is cleared of the tag
    // so that it does not keep naming a dead attribute.
    if (Entity* owner = s.find(it->second.owner))
        std::erase(owner->attribs, attrib);
    s.attribs.erase(it);
    s.kill(attrib);
}

namespace {

// Limits what a definition may list as owners. Attributes and definitions are not among the
// classes, so they cannot carry attributes themselves.
bool validOwnerClass(int32_t c)
{
    switch (c) {
    case PK_CLASS_vertex: case PK_CLASS_edge: case PK_CLASS_loop: case PK_CLASS_face:
    case PK_CLASS_shell: case PK_CLASS_body: case PK_CLASS_instance: case PK_CLASS_assembly:
    case PK_CLASS_fin: case PK_CLASS_region: case PK_CLASS_point: case PK_CLASS_curve:
    case PK_CLASS_surf:
        return true;
    default:
        return false;
    }
}

// The field of a live attribute when it has the type; null otherwise.
Field* fieldOf(Session& s, PK_TAG_t attrib, int32_t field, int32_t type, PK_ERROR_code_t& rc)
{
    rc = F7K_ERR_NO_ENTITY;
    if (!s.find(attrib, {PK_CLASS_attrib}))
        return nullptr;
    // The code is set ahead of each test, so an early return already carries the right one: no
    // entity for a dead tag, bad argument for a wrong index or type.
    rc = F7K_ERR_BAD_ARG;
    Attrib& a = s.attribs[attrib];
    if (field < 0 || static_cast<size_t>(field) >= a.fields.size() || a.fields[field].type != type)
        return nullptr;
    rc = 0;
    return &a.fields[field];
}

// The live entity of an attribute call, with its definition alive too.
PK_ERROR_code_t entityAndDef(Session& s, PK_TAG_t entity, PK_TAG_t def, const void* out, Entity*& e)
{
    // Checking the result pointer here lets callers write through it once this returns 0.
    if (!out)
        return F7K_ERR_BAD_ARG;
    e = s.find(entity);
    return e && s.find(def, {PK_CLASS_attdef}) ? 0 : F7K_ERR_NO_ENTITY;
}

// Returns 0 when the entity has no attribute of the definition; callers use that as "none".
PK_TAG_t firstOf(Session& s, const Entity& e, PK_TAG_t def)
{
    for (PK_TAG_t a : e.attribs)
        if (s.attribs[a].def == def)
            return a;
    return 0;
}

} // namespace
} // namespace f7k

using namespace f7k;

extern "C" {

// An unknown name is not an error: the call succeeds and leaves 0 in the result.
PK_ERROR_code_t PK_ATTDEF_find(const char* name, PK_TAG_t* attdef)
{
    return pkCall("PK_ATTDEF_find", [&](Session& s) -> PK_ERROR_code_t {
        if (!name || !attdef)
            return F7K_ERR_BAD_ARG;
        *attdef = 0;
        for (const auto& [tag, d] : s.defs)
            if (d.name == name)
                *attdef = tag;
        return 0;
    });
}

PK_ERROR_code_t PK_ATTDEF_create(const PK_ATTDEF_sf_t* sf, PK_TAG_t* attdef)
{
    return pkCall("PK_ATTDEF_create", [&](Session& s) -> PK_ERROR_code_t {
        // A null array is accepted when its count is 0. Counts are tested for being negative
        // first, because they later serve as pointer offsets.
        if (!sf || !attdef || !sf->name || !*sf->name || sf->n_owner_types < 0 ||
            sf->n_fields < 0 || (sf->n_owner_types > 0 && !sf->owner_types) ||
            (sf->n_fields > 0 && !sf->field_types))
            return F7K_ERR_BAD_ARG;
        if (sf->attdef_class != PK_ATTRIB_CLASS_01 && sf->attdef_class != PK_ATTRIB_CLASS_02)
            return F7K_ERR_BAD_ARG;
        AttDef d;
        d.name = sf->name;
        d.cls = sf->attdef_class;
        d.owners.assign(sf->owner_types, sf->owner_types + sf->n_owner_types);
        d.fields.assign(sf->field_types, sf->field_types + sf->n_fields);
        // An empty owner list passes this test, but PK_ATTRIB_create_empty then finds no matching
        // class and refuses each entity.
        if (!std::all_of(d.owners.begin(), d.owners.end(), validOwnerClass))
            return F7K_ERR_BAD_ARG;
        for (int32_t f : d.fields)
            if (f != PK_ATTRIB_FIELD_integer && f != PK_ATTRIB_FIELD_string)
                return F7K_ERR_BAD_ARG;
        // Names are kept unique here, which is why PK_ATTDEF_find need not choose between matches.
        for (const auto& [tag, other] : s.defs)
            if (other.name == d.name)
                return F7K_ERR_BAD_ARG;
        // The tag is made only after the checks on the arguments, so a refused definition leaves
        // nothing behind.
        const PK_TAG_t t = s.newTag(PK_CLASS_attdef);
        s.defs[t] = std::move(d);
        // If the creation cannot be recorded, both the definition and its tag are withdrawn and
        // the caller's result stays untouched.
        if (PK_ERROR_code_t rc = recordDefMade(s, t)) {
            s.defs.erase(t);
            s.kill(t);
            return rc;
        }
        *attdef = t;
        return 0;
    });
}

PK_ERROR_code_t PK_ATTRIB_create_empty(PK_TAG_t entity, PK_TAG_t attdef, PK_TAG_t* attrib)
{
    return pkCall("PK_ATTRIB_create_empty", [&](Session& s) -> PK_ERROR_code_t {
        Entity* e = nullptr;
        if (PK_ERROR_code_t rc = entityAndDef(s, entity, attdef, attrib, e))
            return rc;
        const AttDef& d = s.defs[attdef];
        // The entity's class goes through genericClass first, since a definition can list only the
        // classes validOwnerClass accepts.
        if (std::find(d.owners.begin(), d.owners.end(), genericClass(e->cls)) == d.owners.end())
            return F7K_ERR_OWNER_CLASS;
        if (firstOf(s, *e, attdef))
            return PK_ERROR_attrib_exists;
        Attrib a;
        a.def = attdef;
        a.owner = entity;
        // One empty field is made per type in the definition, in the same order, so a field index
        // means the same in both.
        for (int32_t type : d.fields)
            a.fields.push_back(Field{type, {}, {}});
        const PK_TAG_t part = e->part;
        const PK_TAG_t t = s.newTag(PK_CLASS_attrib, part);  // may move the table
        s.attribs[t] = std::move(a);
        // The entity is looked up afresh because newTag may have moved the table, leaving e
        // dangling.
        s.ents[entity].attribs.push_back(t);
        // The attribute is already attached when it is recorded, so a failure is undone with
        // removeAttrib, which also unlinks it from the entity.
        if (PK_ERROR_code_t rc = recordAttribMade(s, t)) {
            removeAttrib(s, t);
            return rc;
        }
        *attrib = t;
        return 0;
    });
}

PK_ERROR_code_t PK_ATTRIB_set_ints(PK_TAG_t attrib, int32_t field, int32_t n, const int32_t* ints)
{
    return pkCall("PK_ATTRIB_set_ints", [&](Session& s) -> PK_ERROR_code_t {
        PK_ERROR_code_t rc = 0;
        Field* f = fieldOf(s, attrib, field, PK_ATTRIB_FIELD_integer, rc);
        if (!f)
            return rc;
        // A count of 0 is valid, even with a null pointer, and empties the field.
        if (n < 0 || (n > 0 && !ints))
            return F7K_ERR_BAD_ARG;
        // Recording comes before the change, so if it fails the field still holds its old
        // integers.
        if ((rc = recordAttribField(s, attrib, field)))
            return rc;
        f->ints.assign(ints, ints + n);
        return 0;
    });
}

PK_ERROR_code_t PK_ATTRIB_ask_ints(PK_TAG_t attrib, int32_t field, int32_t* n, int32_t** ints)
{
    return pkCall("PK_ATTRIB_ask_ints", [&](Session& s) -> PK_ERROR_code_t {
        PK_ERROR_code_t rc = 0;
        Field* f = fieldOf(s, attrib, field, PK_ATTRIB_FIELD_integer, rc);
        if (!f)
            return rc;
        // The result pointers are tested after the field, so a dead tag is reported ahead of a
        // null pointer.
        if (!n || !ints)
            return F7K_ERR_BAD_ARG;
        return handOut(f->ints, n, ints) ? 0 : F7K_ERR_FILE;
    });
}

PK_ERROR_code_t PK_ATTRIB_set_string(PK_TAG_t attrib, int32_t field, const char* string)
{
    return pkCall("PK_ATTRIB_set_string", [&](Session& s) -> PK_ERROR_code_t {
        PK_ERROR_code_t rc = 0;
        Field* f = fieldOf(s, attrib, field, PK_ATTRIB_FIELD_string, rc);
        if (!f)
            return rc;
        if (!string)
            return F7K_ERR_BAD_ARG;
        // As with integers, the text is replaced only once the change has been recorded.
        if ((rc = recordAttribField(s, attrib, field)))
            return rc;
        f->text = string;
        return 0;
    });
}

PK_ERROR_code_t PK_ATTRIB_ask_string(PK_TAG_t attrib, int32_t field, char** string)
{
    return pkCall("PK_ATTRIB_ask_string", [&](Session& s) -> PK_ERROR_code_t {
        PK_ERROR_code_t rc = 0;
        Field* f = fieldOf(s, attrib, field, PK_ATTRIB_FIELD_string, rc);
        if (!f)
            return rc;
        if (!string)
            return F7K_ERR_BAD_ARG;
        // A false result from handOut is reported to the caller as F7K_ERR_FILE.
        return handOut(f->text, string) ? 0 : F7K_ERR_FILE;
    });
}

PK_ERROR_code_t PK_ENTITY_ask_first_attrib(PK_TAG_t entity, PK_TAG_t attdef, PK_TAG_t* attrib)
{
    return pkCall("PK_ENTITY_ask_first_attrib", [&](Session& s) -> PK_ERROR_code_t {
        Entity* e = nullptr;
        if (PK_ERROR_code_t rc = entityAndDef(s, entity, attdef, attrib, e))
            return rc;
        *attrib = firstOf(s, *e, attdef);
        return 0;
    });
}

PK_ERROR_code_t PK_ENTITY_delete_attribs(PK_TAG_t entity, PK_TAG_t attdef, int32_t* n_deleted)
{
    return pkCall("PK_ENTITY_delete_attribs", [&](Session& s) -> PK_ERROR_code_t {
        Entity* e = s.find(entity);
        if (!e || !s.find(attdef, {PK_CLASS_attdef}))
            return F7K_ERR_NO_ENTITY;
        int32_t n = 0;
        // Loops over a copy, because removeAttrib erases from the entity's own list and would
        // invalidate the iteration.
        for (PK_TAG_t a : std::vector<PK_TAG_t>(e->attribs)) {
            if (s.attribs[a].def != attdef)
                continue;
            // The deletion is recorded while the attribute still exists; on failure this attribute
            // stays in place and the count is not written.
            if (PK_ERROR_code_t rc = recordAttribDeleted(s, a))
                return rc;
            removeAttrib(s, a);
            ++n;
        }
        // The count is optional; an entity without such an attribute gives 0 and success.
        if (n_deleted)
            *n_deleted = n;
        return 0;
    });
}

} // extern "C"
