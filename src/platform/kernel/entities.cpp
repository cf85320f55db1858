// Entity enquiries (class, identifier, description, connected entities),
// instances of parts, and the KI lists that hand tags and reals out.
#include "platform/kernel/kernel_state.h"

#include <algorithm>

namespace f7k {
namespace {

// The tag and its entry in s.lists are made as a pair. findList and DELIST rely on both being
// there under the same number.
PK_TAG_t makeList(Session& s, int32_t type)
{
    const PK_TAG_t t = s.newTag(PK_CLASS_list);
    s.lists[t].type = type;
    return t;
}

// Null covers two cases: the tag is no live list, or the list holds the other type. The tag is
// checked first because indexing s.lists with an unknown number would add an empty entry for it.
KiList* findList(Session& s, int list, int32_t type)
{
    if (!s.find(list, {PK_CLASS_list}))
        return nullptr;
    KiList& l = s.lists[list];
    return l.type == type ? &l : nullptr;
}

// The entities of `cls` connected to an entity; false when the enquiry
// does not apply.
bool connected(Session& s, PK_TAG_t tag, const Entity& e, int32_t cls, std::vector<int32_t>& out)
{
    if (e.cls == PK_CLASS_loop && cls == PK_CLASS_fin) {
        out = e.sub;
        return true;
    }
    // One edge is given for each fin, in the loop's order and without removing repeats. A loop of
    // four fins that runs along a seam edge twice gives four tags for three edges.
    if (e.cls == PK_CLASS_loop && cls == PK_CLASS_edge) {
        for (PK_TAG_t fin : e.sub)
            out.push_back(s.ents[fin].edge);
        return true;
    }
    // This gives one entry per instance, so a part placed three times in the assembly is listed
    // three times. Instances of parts that are no longer live, or are of the other class, are
    // passed over.
    if (e.cls == PK_CLASS_assembly && (cls == PK_CLASS_assembly || cls == PK_CLASS_body)) {
        for (const auto& [inst, sf] : s.instances) {
            const Entity* p = s.find(sf.part);
            if (sf.assembly == tag && p && p->cls == cls)
                out.push_back(sf.part);
        }
        return true;
    }
    // The way up from a body differs from the way down: each assembly is listed once, however many
    // instances of the body it holds, since the search of out drops repeats.
    if (e.cls == PK_CLASS_body && cls == PK_CLASS_assembly) {
        for (const auto& [inst, sf] : s.instances)
            if (sf.part == tag && s.find(sf.assembly) &&
                std::find(out.begin(), out.end(), sf.assembly) == out.end())
                out.push_back(sf.assembly);
        return true;
    }
    if (e.cls == PK_CLASS_body && cls == PK_CLASS_body) {
        out.push_back(tag);
        return true;
    }
    // False means that the pair of classes has no answer, which IDCOEN reports as a bad argument.
    // A pair that applies but finds nothing returns true with out empty.
    return false;
}

// The member pointer picks the vector to extend and type names the kind of list expected, so
// callers must pass a matching pair. T is deduced from both values and the member, so doubles
// aimed at tags do not compile.
template <class T>
int32_t appendList(Session& s, int* list, int* count, const T* values, int32_t type,
                   std::vector<T> KiList::*into)
{
    // A count of 0 is accepted even with null values and leaves the list as it was, but the list
    // must still exist.
    if (!list || !count || *count < 0 || (*count > 0 && !values))
        return F7K_ERR_BAD_ARG;
    KiList* l = findList(s, *list, type);
    if (!l)
        return F7K_ERR_NO_ENTITY;
    (l->*into).insert((l->*into).end(), values, values + *count);
    return 0;
}

// Copies a run of values out, with first counted from 1.
template <class T>
int32_t readList(const std::vector<T>& from, int* first, int* count, T* values)
{
    // The run must lie wholly inside the list; nothing is cut short. With 10 values, first 8 and
    // count 3 pass as 7 + 3 = 10, while first 9 gives 11 and fails. Testing first and count before
    // the casts keeps negative numbers from turning into huge sizes, and adding as size_t avoids
    // int overflow.
    if (!first || !count || *first < 1 || *count < 0 || (*count > 0 && !values) ||
        static_cast<size_t>(*first - 1) + static_cast<size_t>(*count) > from.size())
        return F7K_ERR_BAD_ARG;
    std::copy_n(from.begin() + (*first - 1), *count, values);
    return 0;
}

// An enquiry of any live entity that gives one integer.
template <class F>
PK_ERROR_code_t askEntity(const char* routine, PK_TAG_t tag, int32_t* out, F&& get)
{
    return pkCall(routine, [&](Session& s) -> PK_ERROR_code_t {
        if (!out)
            return F7K_ERR_BAD_ARG;
        Entity* e = s.find(tag);
        if (!e)
            return F7K_ERR_NO_ENTITY;
        *out = get(*e);
        return 0;
    });
}

} // namespace
} // namespace f7k

using namespace f7k;

extern "C" {

// Gives the entity's exact class, where ENENTY gives the one genericClass maps it to.
PK_ERROR_code_t PK_ENTITY_ask_class(PK_TAG_t entity, int32_t* cls)
{
    return askEntity("PK_ENTITY_ask_class", entity, cls, [](const Entity& e) { return e.cls; });
}

PK_ERROR_code_t PK_ENTITY_is_curve(PK_TAG_t entity, PK_LOGICAL_t* is_curve)
{
    return askEntity("PK_ENTITY_is_curve", entity, is_curve,
                     [](const Entity& e) { return isCurveClass(e.cls) ? 1 : 0; });
}

PK_ERROR_code_t PK_ENTITY_is_surf(PK_TAG_t entity, PK_LOGICAL_t* is_surf)
{
    return askEntity("PK_ENTITY_is_surf", entity, is_surf,
                     [](const Entity& e) { return isSurfClass(e.cls) ? 1 : 0; });
}

PK_ERROR_code_t PK_ENTITY_ask_identifier(PK_TAG_t entity, int32_t* identifier)
{
    return pkCall("PK_ENTITY_ask_identifier", [&](Session& s) -> PK_ERROR_code_t {
        if (!identifier)
            return F7K_ERR_BAD_ARG;
        Entity* e = s.find(entity);
        // An identifier of 0 means the entity has none, and is reported just as an unknown tag is.
        if (!e || e->identifier == 0)
            return F7K_ERR_NO_ENTITY;
        *identifier = e->identifier;
        return 0;
    });
}

PK_ERROR_code_t PK_PART_ask_ref_instances(PK_TAG_t part, int32_t* n, PK_TAG_t** instances)
{
    return pkCall("PK_PART_ask_ref_instances", [&](Session& s) -> PK_ERROR_code_t {
        if (!n)
            return F7K_ERR_BAD_ARG;
        if (!s.find(part, {PK_CLASS_body, PK_CLASS_assembly}))
            return F7K_ERR_NO_ENTITY;
        std::vector<PK_TAG_t> refs;
        for (const auto& [inst, sf] : s.instances)
            if (sf.part == part && s.find(inst))
                refs.push_back(inst);
        return handOut(refs, n, instances) ? 0 : F7K_ERR_FILE;
    });
}

PK_ERROR_code_t PK_INSTANCE_ask(PK_TAG_t instance, PK_INSTANCE_sf_t* sf)
{
    return pkCall("PK_INSTANCE_ask", [&](Session& s) -> PK_ERROR_code_t {
        if (!sf)
            return F7K_ERR_BAD_ARG;
        // The check must come before s.instances is indexed, since indexing with an unknown tag
        // would add a blank instance to the session.
        if (!s.find(instance, {PK_CLASS_instance}))
            return F7K_ERR_NO_ENTITY;
        *sf = s.instances[instance];
        return 0;
    });
}

void ENENTY(int* entity, int* nmax, int* values, int* count, int* ifail)
{
    kiCall("ENENTY", ifail, [&](Session& s) -> int32_t {
        if (!entity || !nmax || !count || (*nmax > 0 && !values))
            return F7K_ERR_BAD_ARG;
        Entity* e = s.find(*entity);
        if (!e)
            return F7K_ERR_NO_ENTITY;
        // The order is fixed for callers: the entity itself, its generic class, then its part. An
        // nmax of 2 gives the first two.
        const int all[3] = {*entity, genericClass(e->cls), e->part};
        *count = std::min(*nmax, 3);
        // The clamp to 0 makes a negative nmax copy nothing.
        std::copy(all, all + std::max(*count, 0), values);
        return 0;
    });
}

void IDCOEN(int* entity, int* cls, int* list, int* count, int* ifail)
{
    kiCall("IDCOEN", ifail, [&](Session& s) -> int32_t {
        if (!entity || !cls || !list || !count)
            return F7K_ERR_BAD_ARG;
        Entity* e = s.find(*entity);
        if (!e)
            return F7K_ERR_NO_ENTITY;
        std::vector<int32_t> tags;
        // The list is made only once the enquiry has succeeded, so a refused one leaves no stray
        // list behind.
        if (!connected(s, *entity, *e, *cls, tags))
            return F7K_ERR_BAD_ARG;
        *list = makeList(s, KI_LIST_tag);
        // The tags are moved, so the count has to be read from the list afterwards. The list stays
        // in the session for GTTGLI to read and DELIST to remove.
        s.lists[*list].tags = std::move(tags);
        *count = static_cast<int>(s.lists[*list].tags.size());
        return 0;
    });
}

void CRLIST(int* type, int* list, int* ifail)
{
    kiCall("CRLIST", ifail, [&](Session& s) -> int32_t {
        if (!type || !list || (*type != KI_LIST_real && *type != KI_LIST_tag))
            return F7K_ERR_BAD_ARG;
        *list = makeList(s, *type);
        return 0;
    });
}

void PTTGLI(int* list, int* count, int* values, int* ifail)
{
    kiCall("PTTGLI", ifail, [&](Session& s) {
        return appendList(s, list, count, values, KI_LIST_tag, &KiList::tags);
    });
}

void PTRLLI(int* list, int* count, double* values, int* ifail)
{
    kiCall("PTRLLI", ifail, [&](Session& s) {
        return appendList(s, list, count, values, KI_LIST_real, &KiList::reals);
    });
}

void GTTGLI(int* list, int* first, int* count, int* values, int* ifail)
{
    kiCall("GTTGLI", ifail, [&](Session& s) -> int32_t {
        // A null list pointer counts as no entity here, while null first, count or values are left
        // for readList to refuse.
        KiList* l = list ? findList(s, *list, KI_LIST_tag) : nullptr;
        return l ? readList(l->tags, first, count, values) : F7K_ERR_NO_ENTITY;
    });
}

void GTRLLI(int* list, int* first, int* count, double* values, int* ifail)
{
    kiCall("GTRLLI", ifail, [&](Session& s) -> int32_t {
        KiList* l = list ? findList(s, *list, KI_LIST_real) : nullptr;
        return l ? readList(l->reals, first, count, values) : F7K_ERR_NO_ENTITY;
    });
}

void DELIST(int* list, int* ifail)
{
    kiCall("DELIST", ifail, [&](Session& s) -> int32_t {
        if (!list || !s.find(*list, {PK_CLASS_list}))
            return F7K_ERR_NO_ENTITY;
        // Contents and tag go together. Killing only the tag would leave the contents behind, and
        // erasing only the contents would let findList index a live tag and make an empty entry
        // again.
        s.lists.erase(*list);
        s.kill(*list);
        return 0;
    });
}

} // extern "C"
