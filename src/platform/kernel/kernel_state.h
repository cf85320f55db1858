#pragma once
// The kernel's session inside: one tag table mapping tags to entities (and
// topological shapes back to tags), the parts, attributes, marks and KI
// lists, and the guard every entry point goes through. Only the kernel's own
// sources include this header.
#include "platform/kernel/kernel.h"

#include <Geom2d_Curve.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS_Shape.hxx>
#include <NCollection_DataMap.hxx>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace f7k {

struct SpanCache;  // bsurf_spans.cpp

// One entity of the tag table. `cls` 0 means the tag is dead.
struct Entity {
    int32_t cls = 0;
    PK_TAG_t part = 0;        // owning body or assembly (itself for a part)
    int32_t identifier = 0;   // persistent within its part
    TopoDS_Shape shape;       // topology: its shape as the part holds it
    PK_TAG_t owner = 0;       // loop: face; fin: loop; point: vertex
    PK_TAG_t edge = 0;        // fin: its edge
    bool positive = false;    // fin: runs with its edge's curve
    std::vector<PK_TAG_t> sub;      // face: loops; loop: fins; edge: fins
    PK_TAG_t geom = 0;        // face: surface; edge: curve; SP-curve: B-curve
    Handle(Geom_Surface) surf;      // surfaces, located
    // What evaluation checks parameters against, worked out once from the
    // surface object `of` (again when `surf` holds another object): u and v
    // below `lo` or above `hi` are refused (infinite where any is taken);
    // `straightV` where v runs along straight lines (plane, cylinder, cone,
    // extrusion), so that derivatives of order 2 and more in v are zero, and
    // `sameV` where those lines are one direction (plane, cylinder,
    // extrusion), so that every derivative beyond the first in v is zero;
    // `revolution` where u turns the surface about the unit `axis` through
    // its frame's origin (cylinder, cone, sphere, torus), so that the
    // derivatives of order 2 in u are those of order 0 turned back and
    // those of order 1 in u those of order 0 turned ahead.
    struct SurfRange {
        const Geom_Surface* of = nullptr;
        double lo[2] = {}, hi[2] = {};
        bool straightV = false;
        bool sameV = false;
        bool revolution = false;
        double axis[3] = {};
        // How the unit normal is had. The kinds whose |Pu x Pv| is known in
        // closed form take no root: `Fixed`, a plane's one normal; `Scaled`,
        // Pu x Pv times `normalK` (a cylinder, 1 / r); `Cone`, Pu x Pv over
        // |coneR + v coneSin|, worked out from v before the engine is asked;
        // `SecondV`, Pvv times `normalK` (-1 / r, turned in a left-handed
        // frame) where Pvv is had (spheres and tori, whose v circles are of
        // radius r about the normal's foot), turned again where the signed
        // radius of the u circle, `secondVShift` plus Pv along `mainAxis`,
        // is negative, and the cross product where that radius is within
        // `secondVMargin` of 0. `Cross`: Pu x Pv over
        // its length. Each gives the cross product's direction; lengths of
        // at most 1e-30 are not divided, as for the cross product.
        enum class Normal : uint8_t { Cross, Fixed, Scaled, Cone, SecondV };
        Normal normal = Normal::Cross;
        double normalK = 1, coneR = 0, coneSin = 0;
        double secondVShift = 0, secondVMargin = 0, mainAxis[3] = {};
        double fixedNormal[3] = {};
        // A B-surface's span polynomials (see spanCacheOf), else null.
        std::shared_ptr<SpanCache> spans;
    };
    SurfRange range;
    Handle(Geom_Curve) curve;       // three-dimensional curves, located
    Handle(Geom2d_Curve) curve2d;   // two-dimensional B-curves
    std::vector<PK_TAG_t> attribs;  // attributes on the entity, oldest first
};

// The parts (bodies and assemblies) and what each holds.
struct Part {
    uint64_t identity = 0;
    bool assembly = false;
    int32_t bodyType = PK_BODY_type_solid;
    TopoDS_Shape shape;
    std::vector<PK_TAG_t> shells, regions, faces, edges, vertices, loops, fins, points;
    std::vector<PK_TAG_t> surfs, curves, instances;
    int32_t nextIdentifier = 1;
};

struct Field {
    int32_t type = PK_ATTRIB_FIELD_integer;
    std::vector<int32_t> ints;
    std::string text;
};

struct AttDef {
    std::string name;
    int32_t cls = PK_ATTRIB_CLASS_01;
    std::vector<int32_t> owners;
    std::vector<int32_t> fields;
};

struct Attrib {
    PK_TAG_t def = 0;
    PK_TAG_t owner = 0;
    std::vector<Field> fields;
};

struct KiList {
    int32_t type = KI_LIST_tag;
    std::vector<int32_t> tags;
    std::vector<double> reals;
};

// A mark and the deltas written since it, until the next mark.
struct Delta {
    int number = 0;
    uint32_t bytes = 0;
};
struct Mark {
    PK_TAG_t tag = 0;
    std::vector<Delta> deltas;
    bool open = false;  // the last delta is still open for writing
};

// Foreign geometry: what the key callback was given and the handle it chose.
struct Foreign {
    std::vector<int32_t> ints;
    std::vector<double> reals;
    int handle = 0;
};

// One curve of a face's trimmed output.
struct TrimCurve {
    PK_TAG_t spcurve = 0;
    int32_t loop = 0, set = 0;
};

using ShapeTags = NCollection_DataMap<TopoDS_Shape, PK_TAG_t, TopTools_ShapeMapHasher>;

struct Session {
    std::vector<Entity> ents{1};  // index = tag; tag 0 is "none"
    ShapeTags shapeTags;
    std::map<PK_TAG_t, Part> parts;
    std::map<PK_TAG_t, AttDef> defs;
    std::map<PK_TAG_t, Attrib> attribs;
    std::map<PK_TAG_t, KiList> lists;
    std::map<PK_TAG_t, PK_INSTANCE_sf_t> instances;
    std::map<PK_TAG_t, Foreign> foreign;
    std::map<PK_TAG_t, std::vector<TrimCurve>> trimOutputs;  // set by tests
    std::vector<Mark> marks;
    int32_t interfaceParams[8] = {};

    PK_TAG_t newTag(int32_t cls, PK_TAG_t part = 0);
    // The live entity of a tag, or null. Inline: every call asks it.
    Entity* find(PK_TAG_t tag)
    {
        if (tag <= 0 || static_cast<size_t>(tag) >= ents.size() || ents[tag].cls == 0)
            return nullptr;
        return &ents[tag];
    }
    // The live entity of a tag when its class is one of `classes`.
    inline Entity* find(PK_TAG_t tag, std::initializer_list<int32_t> classes);  // below
    void kill(PK_TAG_t tag);
    PK_TAG_t tagOf(const TopoDS_Shape& s) const;
};

// The process-wide state: registrations, the session, the last error,
// injections and counts, and the kernel arrays handed out.
struct Kernel {
    PK_SESSION_frustrum_t fru{};
    bool fruRegistered = false;
    PK_DELTA_frustrum_t delta{};
    bool deltaRegistered = false;
    std::unique_ptr<Session> session;
    PK_ERROR_code_t lastCode = 0;
    std::string lastFunction;
    struct Injection {
        int32_t code = 0;
        int32_t count = 0;
    };
    std::map<std::string, Injection> injections;
    struct Shift {
        double du = 0, dv = 0;
        int32_t count = 0;
    };
    std::map<std::string, Shift> shifts;
    std::map<std::string, int32_t> counts;
    uint64_t generation = 0;  // a new one at every reset: call sites look their counts up again
    std::map<void*, int> arrays;  // kernel array -> bytes; negative: from the heap
};

// Inline, so that the per-call guard costs a load, not a call.
inline Kernel& kernel()
{
    static Kernel k;
    return k;
}

// What callers learnt of tags may no longer hold (see KsTagEpoch).
inline void endOfTags()
{
    ++ksTagEpoch;
}

// Counts the call and gives an injected code, or 0.
int32_t callStart(const char* routine);
// The same with the call site's own count, looked up again after a reset
// or for another routine name (names are string literals, so their
// addresses last).
struct CountSlot {
    const char* routine = nullptr;
    uint64_t generation = 0;
    int32_t* count = nullptr;
};
int32_t callStart(const char* routine, CountSlot& slot);
void recordError(const char* routine, PK_ERROR_code_t code);
// Moves a routine's surface parameters by an injected shift, if any.
void shiftParams(const char* routine, double uv[2]);

// Runs a call's body: counts the call, takes an injected failure, needs a
// session, and keeps engine exceptions inside.
template <class F>
int32_t guarded(const char* routine, F&& body)
{
    static CountSlot slot;  // one per call site
    Kernel& k = kernel();
    // The common case inline: the slot is current and nothing is injected.
    if (slot.routine == routine && slot.generation == k.generation && k.injections.empty()) {
        ++*slot.count;
    } else if (const int32_t rc = callStart(routine, slot); rc != 0) {
        return rc;
    }
    if (!k.session)
        return F7K_ERR_NO_SESSION;
    try {
        return body(*k.session);
    } catch (...) {
        return F7K_ERR_GEOMETRY;
    }
}

// A PK_ call: a failure is recorded for PK_ERROR_ask_last.
template <class F>
PK_ERROR_code_t pkCall(const char* routine, F&& body)
{
    const PK_ERROR_code_t rc = guarded(routine, body);
    if (rc != 0)
        recordError(routine, rc);
    return rc;
}

// A KI routine: the code goes to `ifail`.
template <class F>
void kiCall(const char* routine, int* ifail, F&& body)
{
    const int32_t rc = guarded(routine, body);
    if (ifail)
        *ifail = rc;
}

// Kernel arrays: through frustrum slot 4 while a session runs over a
// registered frustrum, else from the heap; null when that fails.
void* allocArray(size_t bytes);
// Copies `values` into a new kernel array (null for none); false when the
// allocation failed.
bool handOut(const std::vector<int32_t>& values, int32_t* n, int32_t** out);
bool handOut(const std::string& text, char** out);
// Copies values into a new kernel array, null for none.
template <class T>
bool handOutArray(const std::vector<T>& values, T** out)
{
    *out = nullptr;
    if (values.empty())
        return true;
    auto* p = static_cast<T*>(allocArray(values.size() * sizeof(T)));
    if (!p)
        return false;
    std::copy(values.begin(), values.end(), p);
    *out = p;
    return true;
}

// The classes geometry entities report as owners and in ENENTY.
int32_t genericClass(int32_t cls);
inline bool isCurveClass(int32_t cls)
{
    return cls == PK_CLASS_curve || (cls > 3000 && cls < 3100);
}
inline bool isSurfClass(int32_t cls)
{
    return cls == PK_CLASS_surf || (cls > 4000 && cls < 4100);
}

// Inline, so that a call site's one or two classes are tested in place.
inline Entity* Session::find(PK_TAG_t tag, std::initializer_list<int32_t> classes)
{
    Entity* e = find(tag);
    if (!e)
        return nullptr;
    for (int32_t c : classes)
        if (e->cls == c || (c == PK_CLASS_curve && isCurveClass(e->cls)) ||
            (c == PK_CLASS_surf && isSurfClass(e->cls)))
            return e;
    return nullptr;
}

// Builds the tag table entries of a body shape. `ids`, when given, holds the
// persistent identifiers in the order identifiersOf gives them.
PK_TAG_t buildBody(Session& s, const TopoDS_Shape& shape, int32_t bodyType, uint64_t identity,
                   const std::vector<int32_t>* ids, int32_t nextIdentifier);
// An assembly of instances (their assembly field is set here).
PK_TAG_t buildAssembly(Session& s, const std::vector<PK_INSTANCE_sf_t>& instances,
                       uint64_t identity, const std::vector<int32_t>* ids, int32_t nextIdentifier);
// The part's entities in one fixed order (the part first).
std::vector<PK_TAG_t> entitiesOf(const Session& s, PK_TAG_t part);
// Kills every entity of a part and the attributes on them.
void killPart(Session& s, PK_TAG_t part);
uint64_t freshIdentity();

// Undo records of changes made after a mark; each returns 0, or 1104 when
// a delta callback failed (then the caller makes no change).
enum class Undo : uint8_t { PartMade = 1, DefMade, AttribMade, AttribField, AttribDeleted };
PK_ERROR_code_t recordPartMade(Session& s, PK_TAG_t part);
PK_ERROR_code_t recordDefMade(Session& s, PK_TAG_t def);
PK_ERROR_code_t recordAttribMade(Session& s, PK_TAG_t attrib);
PK_ERROR_code_t recordAttribField(Session& s, PK_TAG_t attrib, int32_t field);
PK_ERROR_code_t recordAttribDeleted(Session& s, PK_TAG_t attrib);

// Attribute helpers shared by the transmit reader.
void removeAttrib(Session& s, PK_TAG_t attrib);

} // namespace f7k
