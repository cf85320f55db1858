/*
 * Stores model-tag ids and names as attributes on kernel entities, and turns entities back into
 * part names and handle text. Name lookups go from the entity's class to its part, then to an
 * assembly if one is connected, and read the name string there. Two caches keep the last result,
 * one for SgmPsPartInfo and one shared by SgmDbGetCadPartName and SgmPsPartLinkInfo; hits do not
 * read the name again, so SgmPsPartNameCachesReset has to run when tags or names change beneath
 * them. Handles come from link integers if the entity has them, otherwise from body handle, kernel
 * identifier and class.
 */
#include "sgm/db/kernel_attributes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pgm/kernel_session.h"
#include "pgm/kernel_status.h"
#include "platform/kernel/kernel.h"
#include "sgm/db/kernel_part_services.h"

namespace {

constexpr const char* kTagV10 = "CORVALA_TAG_V10";
constexpr const char* kTagOld = "CORVALA_TAG";
constexpr const char* kXmtName = "CORVALA_XMT_NAME";
constexpr const char* kUgPartInfo = "UG2/PART_INFORMATION";
constexpr const char* kUgLinkInfo = "UG2/LINK_INFORMATION";
// Must match the name[512] parameters in the header: fromCache copies this many bytes whatever the
// name's length, so a shorter caller buffer would be overrun.
constexpr int32_t kNameBytes = 512;
// Column where the handle starts in the text of SgmPsPartLinkInfo. A counted name takes at most 2
// + 99 = 101 characters, so it always fits before it.
constexpr int32_t kNamePart = 130;
constexpr int32_t kMaxCounted = 99;
constexpr int32_t kVertexJoinLimit = 256;
constexpr int32_t kVertexHandleCut = 128;

// The last part whose name was found, the last owning assembly, the name.
struct PartNameCache {
    int32_t part = 0;
    int32_t assembly = 0;
    char name[kNameBytes] = {};
};
PartNameCache g_infoCache, g_lookupCache;

// A failed search and an unknown name both come back as 0, so callers test a single value.
PK_TAG_t findDef(const char* name)
{
    PK_TAG_t def = 0;
    if (PK_ATTDEF_find(name, &def) != 0) {
        return 0;
    }
    return def;
}

// The definition, made as the tables give it when it is missing.
PK_TAG_t findOrCreateDef(const char* name, int32_t cls, std::initializer_list<int32_t> owners, int32_t field)
{
    // An existing definition is returned as it stands; cls, owners and field matter only when it
    // has to be created.
    PK_TAG_t def = findDef(name);
    if (def != 0) {
        return def;
    }
    // The creation call gets a pointer into this vector, so it has to live until PK_ATTDEF_create
    // returns.
    const std::vector<int32_t> ownerTypes(owners);
    PK_ATTDEF_sf_t sf{name, cls, static_cast<int32_t>(ownerTypes.size()), ownerTypes.data(), 1, &field};
    if (const PK_ERROR_code_t e = PK_ATTDEF_create(&sf, &def); e != 0) {
        SgmPkErrorAskLast(e);
        return 0;
    }
    return def;
}

// Accepts a definition of 0, which lets callers pass the result of findDef straight in without
// checking it.
PK_TAG_t firstAttrib(PK_TAG_t entity, PK_TAG_t def)
{
    PK_TAG_t a = 0;
    if (def == 0 || PK_ENTITY_ask_first_attrib(entity, def, &a) != 0) {
        return 0;
    }
    return a;
}

// The entity's own UG2/LINK_INFORMATION integers 0 and 1; false without.
bool linkInfo(PK_TAG_t entity, int32_t* handle, int32_t* link)
{
    const PK_TAG_t a = firstAttrib(entity, findDef(kUgLinkInfo));
    if (a == 0) {
        return false;
    }
    int32_t n = 0;
    int32_t* ints = nullptr;
    // An attribute without integers counts as no link info. On false the outputs stay untouched,
    // so callers set them to 0 beforehand and may then ignore the result.
    if (PK_ATTRIB_ask_ints(a, 0, &n, &ints) != 0 || n < 1) {
        PK_MEMORY_free(ints);
        return false;
    }
    *handle = ints[0];
    *link = n > 1 ? ints[1] : 0;
    PK_MEMORY_free(ints);
    return true;
}

// The first string of the definition on the part, copied into name.
bool partString(PK_TAG_t part, const char* defName, char* name)
{
    const PK_TAG_t a = firstAttrib(part, findDef(defName));
    if (a == 0) {
        return false;
    }
    char* s = nullptr;
    if (PK_ATTRIB_ask_string(a, 0, &s) != 0 || s == nullptr) {
        return false;
    }
    // Copied before the kernel's string is freed, and cut to 511 characters plus terminator. When
    // nothing is found, name is left alone, so a second definition can be tried on the same
    // buffer.
    std::strncpy(name, s, kNameBytes - 1);
    name[kNameBytes - 1] = '\0';
    PK_MEMORY_free(s);
    return true;
}

// Class and kernel-interface description of an entity; false when it
// cannot be classified (fewer than two values).
bool classOf(PK_TAG_t entity, int32_t* cls, int32_t* ifail)
{
    int e = entity, nmax = 5, values[5] = {}, count = 0, fail = 0;
    ENENTY(&e, &nmax, values, &count, &fail);
    *ifail = fail;
    if (fail != 0 || count < 2) {
        return false;
    }
    *cls = values[1];
    return true;
}

// Gives 0 for a missing body as well as for one without link info, so handle texts then start with
// "UGH0".
int32_t bodyLinkHandle(PK_TAG_t body)
{
    int32_t handle = 0, link = 0;
    return body != 0 && linkInfo(body, &handle, &link) ? handle : 0;
}

int32_t owningBody(PK_TAG_t entity)
{
    int32_t owner = 0;
    SgmPsEntityOwner(entity, &owner);
    return owner;
}

int32_t identifierOf(PK_TAG_t entity)
{
    int32_t id = 0;
    if (const PK_ERROR_code_t e = PK_ENTITY_ask_identifier(entity, &id); e != 0) {
        SgmPkErrorAskLast(e);
    }
    return id;
}

// Arguments beyond the conversions in f are ignored, as printf defines, so callers with shorter
// patterns pass zeros. Four integers of up to 11 characters and the longest pattern used here stay
// far below 160.
std::string format(const char* f, int32_t a, int32_t b, int32_t c, int32_t d = 0)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}

// "UGH<body>.PSNId<identifier>.T<class>".
std::string plainHandle(PK_TAG_t entity, int32_t cls)
{
    return format("UGH%d.PSNId%d.T%d", bodyLinkHandle(owningBody(entity)), identifierOf(entity), cls);
}

// The part of an entity by its class (step 2 of the lookup).
int32_t partOf(PK_TAG_t entity, int32_t cls)
{
    PK_TAG_t part = 0;
    PK_ERROR_code_t e = 0;
    switch (cls) {
    case PK_CLASS_edge: e = PK_EDGE_ask_body(entity, &part); break;
    case PK_CLASS_loop: e = PK_LOOP_ask_body(entity, &part); break;
    case PK_CLASS_face: e = PK_FACE_ask_body(entity, &part); break;
    case PK_CLASS_shell: e = PK_SHELL_ask_body(entity, &part); break;
    case PK_CLASS_fin: e = PK_FIN_ask_body(entity, &part); break;
    case PK_CLASS_region: e = PK_REGION_ask_body(entity, &part); break;
    case PK_CLASS_vertex: e = PK_VERTEX_ask_body(entity, &part); break;
    case PK_CLASS_body:
    case PK_CLASS_assembly: return entity;
    case PK_CLASS_point:
    case PK_CLASS_curve:
    case PK_CLASS_surf:
        e = cls == PK_CLASS_point ? PK_POINT_ask_part(entity, &part)
            : cls == PK_CLASS_curve ? PK_CURVE_ask_part(entity, &part)
                                    : PK_SURF_ask_part(entity, &part);
        // Geometry that belongs to no part stands as its own part, so the lookup still has an
        // entity to search for a name.
        if (e == 0 && part < 1) {
            part = entity;
        }
        break;
    default: return 0;
    }
    if (e != 0) {
        SgmPkErrorAskLast(e);
    }
    return part;
}

void fromCache(const PartNameCache& c, char* name, int32_t* part)
{
    std::memcpy(name, c.name, kNameBytes);
    *part = c.part;
}

// The lookup behind SgmPsPartInfo and SgmDbGetCadPartName, on one cache.
int32_t partNameLookup(PartNameCache& cache, PK_TAG_t entity, char* name, int32_t* part)
{
    int32_t cls = 0, ifail = 0;
    if (!classOf(entity, &cls, &ifail)) {
        return ifail != 0 ? EdsPsCheckStatus(ifail) : 0;
    }
    int32_t p = partOf(entity, cls);
    // The test for 0 is needed because an empty cache also holds part 0; without it an unsupported
    // class would hit the empty cache and get an empty name.
    if (p != 0 && p == cache.part) {
        fromCache(cache, name, part);
        return 0;
    }
    // A connected assembly takes over from the part: the first in the kernel's list, where
    // positions count from 1, replaces p. Name and part number returned are then the assembly's,
    // not the body's.
    int32_t assembly = 0;
    if (cls != PK_CLASS_assembly) {
        int e = p, c = PK_CLASS_assembly, list = 0, count = 0, fail = 0;
        IDCOEN(&e, &c, &list, &count, &fail);
        if (fail == 0) {
            if (count > 0) {
                int first = 1, one = 1;
                GTTGLI(&list, &first, &one, &assembly, &fail);
            }
            // The list belongs to the caller once IDCOEN succeeds, so it is deleted even when it
            // is empty.
            DELIST(&list, &fail);
        }
        if (assembly != 0) {
            if (assembly == cache.assembly) {
                fromCache(cache, name, part);
                return 0;
            }
            p = assembly;
        }
    }
    char found[kNameBytes] = {};
    // The order sets precedence: the second definition is read only when the first gives no string
    // on p.
    if (partString(p, kXmtName, found) || partString(p, kUgPartInfo, found)) {
        // The assembly is remembered only with the name found for it, so a
        // later hit never hands out another part's name.
        std::memcpy(cache.name, found, kNameBytes);
        cache.part = p;
        if (assembly != 0) {
            cache.assembly = assembly;
        }
        fromCache(cache, name, part);
        return 0;
    }
    // A miss leaves the cache unchanged, so the next call for this entity searches again.
    std::strcpy(name, kSgmNoPartName);
    *part = 0;
    return -1;
}

// "n " or "nn": a count of at most 99 in two characters.
std::string counted(const std::string& s)
{
    // The count and the text are cut together, so the number always tells how many characters
    // follow. "BRACKET" becomes "7 BRACKET", and 120 characters become "99" and the first 99.
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(s.size()), kMaxCounted);
    char head[16];
    std::snprintf(head, sizeof head, "%-2d", n);
    return std::string(head) + s.substr(0, n);
}

// The entity handle and link value of the handle table; empty for an entity
// without a handle.
std::string tableHandle(PK_TAG_t entity, int32_t* link)
{
    *link = 0;
    int32_t own = 0, ownLink = 0;
    // An entity's own link info wins over its class. With handle 12 the text is "UGH12" on a sheet
    // body and "12" elsewhere.
    if (linkInfo(entity, &own, &ownLink)) {
        *link = ownLink;
        int32_t type = 0;
        const PK_TAG_t body = owningBody(entity);
        const bool sheet = body != 0 && PK_BODY_ask_type(body, &type) == 0 && type == PK_BODY_type_sheet;
        return format(sheet ? "UGH%d" : "%d", own, 0, 0);
    }
    int32_t cls = 0, ifail = 0;
    if (!classOf(entity, &cls, &ifail) || cls == PK_CLASS_body) {
        return "";
    }
    const PK_TAG_t body = owningBody(entity);
    switch (cls) {
    case PK_CLASS_fin: {
        PK_TAG_t edge = 0;
        PK_LOGICAL_t positive = 1;
        if (const PK_ERROR_code_t e = PK_FIN_ask_edge(entity, &edge); e != 0) {
            SgmPkErrorAskLast(e);
        }
        if (const PK_ERROR_code_t e = PK_FIN_is_positive(entity, &positive); e != 0) {
            SgmPkErrorAskLast(e);
        }
        // A fin is named through its edge, with 0 or 1 for its sense, so the two fins of an edge
        // get different texts. Body handle 12, edge identifier 45 and a positive fin give
        // "UGH12.PSNId45.0.T" and the class number.
        return format("UGH%d.PSNId%d.%d.T%d", bodyLinkHandle(body), identifierOf(edge), positive ? 0 : 1, cls);
    }
    case PK_CLASS_edge: {
        int32_t type = 0, bodyHandle = 0, bodyLink = 0;
        if (body != 0 && PK_BODY_ask_type(body, &type) == 0 && type == PK_BODY_type_sheet) {
            // The result can be ignored: without link info on the sheet body both values stay 0
            // and the edge's handle is "0".
            linkInfo(body, &bodyHandle, &bodyLink);
            *link = bodyLink;
            return format("%d", bodyHandle, 0, 0);
        }
        return plainHandle(entity, cls);
    }
    case PK_CLASS_vertex: {
        int32_t n = 0;
        PK_TAG_t* edges = nullptr;
        PK_LOGICAL_t* orientations = nullptr;
        if (const PK_ERROR_code_t e = PK_VERTEX_ask_oriented_edges(entity, &n, &edges, &orientations); e != 0) {
            SgmPkErrorAskLast(e);
            n = 0;
        }
        std::string joined;
        // A vertex with two or more edges is named by their handles joined with dots. The first
        // edge's orientation decides whether the kernel's order is walked forwards or backwards.
        if (n >= 2) {
            const bool reverse = orientations != nullptr && orientations[0] == 1;
            bool warned = false;
            for (int32_t k = 0; k < n; ++k) {
                char h[kVertexJoinLimit] = {};
                SgmPsEntityHandle(edges[reverse ? n - 1 - k : k], sizeof h, h);
                const std::string next = joined.empty() ? std::string(h) : joined + "." + h;
                // An edge that would bring the text to 256 characters is left out, but the loop
                // goes on, so a later, shorter handle may still be added. The warning is printed
                // once per vertex.
                if (next.size() >= static_cast<size_t>(kVertexJoinLimit)) {
                    if (!warned) {
                        std::printf("\n***** WARNING: NUMBER OF EDGES PER VERTEX EXCEEDED WHILE COMPOSING HANDLES!!");
                        std::printf("\n***** YOU MIGHT HAVE PROBLEM UPDATING THE MODEL.");
                        warned = true;
                    }
                    continue;
                }
                joined = next;
            }
            joined = joined.substr(0, kVertexHandleCut);
        }
        PK_MEMORY_free(edges);
        PK_MEMORY_free(orientations);
        // With fewer than two edges, or after a failed query that set n to 0, the vertex falls
        // back to its own handle.
        if (n >= 2) {
            return joined;
        }
        char h[kVertexJoinLimit] = {};
        SgmPsEntityHandle(entity, sizeof h, h);
        return h;
    }
    default: return plainHandle(entity, cls);
    }
}

} // namespace

int32_t SgmPsSetTagAttrib(int32_t entity, int32_t tagId)
{
    // Attributes under the other tag name are removed before anything can return early, so they go
    // even if the new attribute cannot be written. The definition is only looked up, not created.
    if (const PK_TAG_t old = findDef(kTagOld); old != 0) {
        int32_t deleted = 0;
        PK_ENTITY_delete_attribs(entity, old, &deleted);
    }
    const PK_TAG_t def = findOrCreateDef(kTagV10, PK_ATTRIB_CLASS_02,
                                         {PK_CLASS_assembly, PK_CLASS_body, PK_CLASS_instance, PK_CLASS_region,
                                          PK_CLASS_face, PK_CLASS_edge, PK_CLASS_vertex},
                                         PK_ATTRIB_FIELD_integer);
    if (def == 0) {
        return 0;
    }
    PK_TAG_t a = 0;
    const PK_ERROR_code_t e = PK_ATTRIB_create_empty(entity, def, &a);
    if (e == 0) {
        PK_ATTRIB_set_ints(a, 0, 1, &tagId);
        return 0;
    }
    // Only an attribute already present leads on to the merge below; other failures end here, and
    // the result is 0 on every path.
    if (e != PK_ERROR_attrib_exists || (a = firstAttrib(entity, def)) == 0) {
        return 0;
    }
    int32_t n = 0;
    int32_t* ints = nullptr;
    if (PK_ATTRIB_ask_ints(a, 0, &n, &ints) != 0) {
        return 0;
    }
    // Setting the integers replaces the whole field, so the old ids are written back with the new
    // one. With 5 and 8 stored, adding 9 writes 5, 8, 9, while adding 8 writes nothing.
    if (std::find(ints, ints + n, tagId) == ints + n) {
        try {
            std::vector<int32_t> all(ints, ints + n);
            all.push_back(tagId);
            PK_ATTRIB_set_ints(a, 0, static_cast<int32_t>(all.size()), all.data());
        } catch (const std::bad_alloc&) {
            // Catching the exception here lets control reach the call that frees the kernel's
            // array; the stored ids stay as they were.
            std::printf("Corvala database might be corrupted!!!!!\n\n");
        }
    }
    PK_MEMORY_free(ints);
    return 0;
}

int32_t SgmPsSetXmtName(int32_t part, const char* name)
{
    const PK_TAG_t def = findOrCreateDef(kXmtName, PK_ATTRIB_CLASS_01, {PK_CLASS_assembly, PK_CLASS_body},
                                         PK_ATTRIB_FIELD_string);
    if (def == 0) {
        return -1;
    }
    int32_t target = 0;
    // The name goes on the assembly when there is one, matching partNameLookup, which also prefers
    // an assembly. Otherwise the part itself is used.
    if (SgmPsOwnerAssembly(part, &target) != 0 || target < 1) {
        target = part;
    }
    PK_TAG_t a = 0;
    // When creation fails, an attribute already on the target is reused, so setting a name a
    // second time overwrites the first.
    if (PK_ATTRIB_create_empty(target, def, &a) != 0 && (a = firstAttrib(target, def)) == 0) {
        return -1;
    }
    return PK_ATTRIB_set_string(a, 0, name) == 0 ? 0 : -1;
}

int32_t SgmPsOwnerAssembly(int32_t entity, int32_t* owner)
{
    *owner = 0;
    if (const int32_t st = SgmPsEntityOwner(entity, owner); st != 0) {
        return st;
    }
    int32_t n = 0;
    PK_TAG_t* instances = nullptr;
    // From here on kernel errors are noted but not returned: owner keeps the part found above and
    // the result is 0. Only one level is climbed, so an assembly placed in another is not followed
    // further.
    if (const PK_ERROR_code_t e = PK_PART_ask_ref_instances(*owner, &n, &instances); e != 0) {
        SgmPkErrorAskLast(e);
        return 0;
    }
    if (n > 0) {
        PK_INSTANCE_sf_t sf{};
        if (const PK_ERROR_code_t e = PK_INSTANCE_ask(instances[0], &sf); e == 0) {
            *owner = sf.assembly;
        } else {
            SgmPkErrorAskLast(e);
        }
    }
    PK_MEMORY_free(instances);
    return 0;
}

int32_t SgmPsPartInfo(int32_t entity, char name[512], int32_t* part)
{
    return partNameLookup(g_infoCache, entity, name, part);
}

int32_t SgmDbGetCadPartName(int32_t part, char name[512])
{
    if (part < 1) {
        return -1;
    }
    int32_t found = 0;
    // Both a failed lookup and the "NO_PART" text are replaced by the marker model's name, so
    // callers of this function do not see either.
    if (partNameLookup(g_lookupCache, part, name, &found) != 0 || std::strcmp(name, kSgmNoPartName) == 0) {
        std::strcpy(name, EdsPsMarkerModelName());
    }
    return 0;
}

void SgmPsEntityHandle(int32_t entity, int32_t length, char* text)
{
    if (length < 1) {
        return;
    }
    int32_t own = 0, link = 0, cls = 0, ifail = 0;
    std::string h;
    // Link info comes first and gives the bare integer. Bodies without it and entities that cannot
    // be classified give "0"; the rest get the full text.
    if (linkInfo(entity, &own, &link)) {
        h = std::to_string(own);
    } else if (!classOf(entity, &cls, &ifail) || cls == PK_CLASS_body) {
        h = "0";
    } else {
        h = plainHandle(entity, cls);
    }
    // A long handle is cut without notice: with length 6, "UGH12.PSNId45" and what follows become
    // "UGH12". A length below 1 leaves text untouched.
    const size_t n = std::min(h.size(), static_cast<size_t>(length - 1));
    std::memcpy(text, h.data(), n);
    text[n] = '\0';
}

int32_t SgmPsPartLinkInfo(int32_t entity, int32_t length, char* text, int32_t* link)
{
    *link = 0;
    if (length < 1) {
        return 0;
    }
    // Zeroing the whole buffer ends a short text and clears the rest. The longest text is 130 +
    // 101 = 231 characters, so a length of 232 holds any result uncut.
    std::memset(text, 0, static_cast<size_t>(length));
    char name[kNameBytes] = {};
    int32_t part = 0;
    if (partNameLookup(g_lookupCache, entity, name, &part) != 0 || std::strcmp(name, kSgmNoPartName) == 0) {
        std::strcpy(name, EdsPsMarkerModelName());
    }
    std::string all = counted(name);
    // Padding to a fixed width lets readers find the handle at offset 130 whatever the name's
    // length.
    all.resize(kNamePart, ' ');
    const std::string handle = tableHandle(entity, link);
    all += handle.empty() ? std::string("0 ") : counted(handle);
    const size_t n = std::min(all.size(), static_cast<size_t>(length - 1));
    std::memcpy(text, all.data(), n);
    text[length - 1] = '\0';
    return 0;
}

void SgmPsPartNameCachesReset()
{
    g_infoCache = PartNameCache{};
    g_lookupCache = PartNameCache{};
}
