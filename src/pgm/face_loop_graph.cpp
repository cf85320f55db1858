// The loop graph of a kernel face. The kernel hands a face on a periodic
// surface out in trim sets split at the seam; the merge shifts sets by a
// period and splices them along their matching seam curves, so that the
// conversion sees the face's loops as one piece of parameter space.
#include "pgm/face_loop_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pgm/kernel_status.h"
#include "platform/kernel/kernel.h"
#include "sgm/db/kernel_blob_access.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// Memory application number passed to each MemAlloc and MemFree here. Memory has to be returned
// under the number it was taken with, so the two sides share this constant.
constexpr int32_t kApp = 15;
// Absolute tolerance in parameter units, not scaled to the period or the size of the face.
constexpr double kTol = 1e-10;
constexpr int32_t kNotPeriodic = 18020;
// Returned when the sets cannot be brought together. It is nonzero, so Build treats it as a
// failure and empties the graph.
constexpr int32_t kNothingToJoin = 1;

// A count of 0 still asks for one element, so a null result means a failed allocation and not an
// empty array. The memory is not initialised here; callers assign the record or fill the array
// themselves.
template <class T>
T* alloc(size_t count)
{
    return static_cast<T*>(MemAlloc(kApp, sizeof(T) * std::max<size_t>(count, 1), __FILE__, __LINE__));
}

// Accepts null and half-built curves, as makeCurve hands over a record whose arrays may be
// missing. It does not unlink the curve, so the list around it must be mended by the caller.
void freeCurve(EdsPsTrimCurve* c)
{
    if (c == nullptr) {
        return;
    }
    MemFree(kApp, c->vertices, __FILE__, __LINE__);
    MemFree(kApp, c->knots, __FILE__, __LINE__);
    MemFree(kApp, c, __FILE__, __LINE__);
}

void freeLoop(EdsPsTrimLoop* l)
{
    for (EdsPsTrimCurve* c = l->first; c != nullptr;) {
        // The link is read before the record that holds it is freed.
        EdsPsTrimCurve* next = c->next;
        freeCurve(c);
        c = next;
    }
    MemFree(kApp, l, __FILE__, __LINE__);
}

bool near(double a, double b)
{
    return std::fabs(a - b) <= kTol;
}

// Parameter-space point of vertex i (weights divided out).
void vertex(const EdsPsTrimCurve* c, int32_t i, double* u, double* v)
{
    const double* p = c->vertices + static_cast<size_t>(c->dimension) * i;
    // Dimension 3 means homogeneous points (u*w, v*w, w). For example (2, 4, 2) is the point (1,
    // 2). A zero weight counts as 1 to avoid a division by zero.
    const double w = c->dimension == 3 && p[2] != 0 ? p[2] : 1.0;
    *u = p[0] / w;
    *v = p[1] / w;
}

struct Ends {
    double su, sv, eu, ev;
};

// Takes the first and last control points without evaluating the curve, so it needs at least one
// vertex.
Ends ends(const EdsPsTrimCurve* c)
{
    Ends e{};
    vertex(c, 0, &e.su, &e.sv);
    vertex(c, c->vertexCount - 1, &e.eu, &e.ev);
    return e;
}

// Order 2 is degree 1, so a polyline with more than two vertices passes as well.
bool straight(const EdsPsTrimCurve* c)
{
    return c->order == 2 && c->vertexCount >= 2;
}

// Parameter box of the surface. Throughout the merge, kind 1 is a seam of constant u, kind 2 one
// of constant v, and 3 stands for both directions at once; these accessors take 1 or 2.
struct Params {
    double ulo, uhi, vlo, vhi;
    bool uPeriodic, vPeriodic;
    double period(int32_t kind) const { return kind == 1 ? uhi - ulo : vhi - vlo; }
    double low(int32_t kind) const { return kind == 1 ? ulo : vlo; }
    double high(int32_t kind) const { return kind == 1 ? uhi : vhi; }
};

// The constant parameter of a seam curve of its kind.
double seamValue(const EdsPsTrimCurve* c, int32_t kind)
{
    const Ends e = ends(c);
    return kind == 1 ? e.su : e.sv;
}

// A snapshot of the list, so that curves can be relinked or freed without losing the way through
// it.
std::vector<EdsPsTrimCurve*> curvesOf(const EdsPsTrimLoop* l)
{
    std::vector<EdsPsTrimCurve*> out;
    for (EdsPsTrimCurve* c = l->first; c != nullptr; c = c->next) {
        out.push_back(c);
    }
    return out;
}

// Rewrites every link and both counts from the vector. Curves left out of the vector are neither
// freed nor reachable from the loop afterwards, so the caller must already have dealt with them.
void setCurves(EdsPsTrimLoop* l, const std::vector<EdsPsTrimCurve*>& curves)
{
    l->first = curves.empty() ? nullptr : curves.front();
    l->curveCount = static_cast<int32_t>(curves.size());
    l->pieceCount = 0;
    for (size_t i = 0; i < curves.size(); ++i) {
        curves[i]->next = i + 1 < curves.size() ? curves[i + 1] : nullptr;
        l->pieceCount += curves[i]->pieceCount;
    }
}

std::vector<EdsPsTrimLoop*> loopsOf(const EdsPsTrimmedSurface* g)
{
    std::vector<EdsPsTrimLoop*> out;
    for (EdsPsTrimLoop* l = g->first; l != nullptr; l = l->next) {
        out.push_back(l);
    }
    return out;
}

// The graph's piece count is summed from the loops, so each loop's own count must be right before
// this is called. Loops left out are not freed.
void setLoops(EdsPsTrimmedSurface* g, const std::vector<EdsPsTrimLoop*>& loops)
{
    g->first = loops.empty() ? nullptr : loops.front();
    g->last = loops.empty() ? nullptr : loops.back();
    g->loopCount = static_cast<int32_t>(loops.size());
    g->pieceCount = 0;
    for (size_t i = 0; i < loops.size(); ++i) {
        loops[i]->next = i + 1 < loops.size() ? loops[i + 1] : nullptr;
        g->pieceCount += loops[i]->pieceCount;
    }
}

// Sets numbered 0, 1, ... in list order.
void renumber(const std::vector<EdsPsTrimLoop*>& loops)
{
    int32_t set = -1;
    int32_t previous = 0;
    for (size_t i = 0; i < loops.size(); ++i) {
        if (i == 0 || loops[i]->setIndex != previous) {
            ++set;
        }
        // The old number is kept before it is overwritten, because the next loop is compared with
        // old numbers. For example 3, 3, 5, 1 becomes 0, 0, 1, 2.
        previous = loops[i]->setIndex;
        loops[i]->setIndex = set;
    }
}

// Counts runs of equal set numbers, so the loops of a set must stand next to each other: 0, 0, 1
// gives 2, but 0, 1, 0 would give 3.
int32_t setCount(const EdsPsTrimmedSurface* g)
{
    int32_t n = 0;
    const EdsPsTrimLoop* prev = nullptr;
    for (const EdsPsTrimLoop* l = g->first; l != nullptr; prev = l, l = l->next) {
        if (prev == nullptr || l->setIndex != prev->setIndex) {
            ++n;
        }
    }
    return n;
}

// Null when no loop carries the number, which callers use to detect gaps in the numbering.
EdsPsTrimLoop* firstLoopOfSet(const EdsPsTrimmedSurface* g, int32_t set)
{
    for (EdsPsTrimLoop* l = g->first; l != nullptr; l = l->next) {
        if (l->setIndex == set) {
            return l;
        }
    }
    return nullptr;
}

// The first loop of every set, in list order.
std::vector<EdsPsTrimLoop*> setHeads(const EdsPsTrimmedSurface* g)
{
    std::vector<EdsPsTrimLoop*> out;
    const EdsPsTrimLoop* prev = nullptr;
    for (EdsPsTrimLoop* l = g->first; l != nullptr; prev = l, l = l->next) {
        if (prev == nullptr || l->setIndex != prev->setIndex) {
            out.push_back(l);
        }
    }
    return out;
}

// Relies on the marks made by markSeams. The value is compared with the curve's present position,
// so a set that has been shifted no longer answers for the end it came from.
bool hasSeamAt(const EdsPsTrimLoop* l, int32_t kind, double at)
{
    for (const EdsPsTrimCurve* c = l->first; c != nullptr; c = c->next) {
        if (c->seamKind == kind && near(seamValue(c, kind), at)) {
            return true;
        }
    }
    return false;
}

// One seam curve is the other reversed and moved by one period.
bool shiftedMatch(const EdsPsTrimCurve* a, const EdsPsTrimCurve* b, int32_t kind, const Params& p)
{
    if (a->seamKind != kind || b->seamKind != kind) {
        return false;
    }
    const Ends x = ends(a);
    const Ends y = ends(b);
    // The curves must run in opposite directions along the seam. With u from 0 to 6, a curve from
    // (0, 1) to (0, 3) matches one from (6, 3) to (6, 1): the v ends cross over and the u values
    // differ by 6.
    if (kind == 1) {
        return near(x.sv, y.ev) && near(x.ev, y.sv) && near(std::fabs(x.su - y.su), p.period(1));
    }
    return near(x.su, y.eu) && near(x.eu, y.su) && near(std::fabs(x.sv - y.sv), p.period(2));
}

// The same test with no period between the curves: both end points coincide, with the direction
// reversed. This is what a shifted match turns into once one of its sets has been moved.
bool exactMatch(const EdsPsTrimCurve* a, const EdsPsTrimCurve* b)
{
    const Ends x = ends(a);
    const Ends y = ends(b);
    return near(x.su, y.eu) && near(x.sv, y.ev) && near(x.eu, y.su) && near(x.ev, y.sv);
}

bool loopsShiftedMatch(const EdsPsTrimLoop* a, const EdsPsTrimLoop* b, int32_t kind, const Params& p)
{
    for (const EdsPsTrimCurve* x = a->first; x != nullptr; x = x->next) {
        for (const EdsPsTrimCurve* y = b->first; y != nullptr; y = y->next) {
            if (shiftedMatch(x, y, kind, p)) {
                return true;
            }
        }
    }
    return false;
}

// The kind of the first exact match of seam curves of one kind; 0 for none.
int32_t firstExactKind(const EdsPsTrimLoop* a, const EdsPsTrimLoop* b)
{
    for (const EdsPsTrimCurve* x = a->first; x != nullptr; x = x->next) {
        for (const EdsPsTrimCurve* y = b->first; y != nullptr; y = y->next) {
            // Unmarked curves have kind 0 and are left out, so ordinary trim curves that happen to
            // coincide do not tie two sets together.
            if (x->seamKind != 0 && x->seamKind == y->seamKind && exactMatch(x, y)) {
                return x->seamKind;
            }
        }
    }
    return 0;
}

// Must run before any set is shifted, since curves are compared with the ends of the surface's own
// range. The marks stay on the curves and still identify the seams after the shift.
void markSeams(const EdsPsTrimmedSurface* g, const Params& p)
{
    for (EdsPsTrimLoop* l = g->first; l != nullptr; l = l->next) {
        for (EdsPsTrimCurve* c = l->first; c != nullptr; c = c->next) {
            c->seamKind = 0;
            if (!straight(c)) {
                continue;
            }
            double u0, v0, u1, v1;
            vertex(c, 0, &u0, &v0);
            vertex(c, 1, &u1, &v1);
            // With u from 0 to 6, a line from (0, 1) to (0, 3) becomes kind 1, while one from (2,
            // 1) to (2, 3) is constant in u but lies inside the range and stays 0.
            if (near(u0, u1) && (near(u0, p.ulo) || near(u0, p.uhi))) {
                c->seamKind = 1;
            } else if (near(v0, v1) && (near(v0, p.vlo) || near(v0, p.vhi))) {
                c->seamKind = 2;
            }
        }
    }
}

// Picks the direction to join in when both are periodic. It looks at the first loop of each set; 0
// means that no pair of sets faces each other across a seam.
int32_t chooseKind(const EdsPsTrimmedSurface* g, const Params& p)
{
    const std::vector<EdsPsTrimLoop*> heads = setHeads(g);
    for (const EdsPsTrimLoop* h : heads) {
        // A loop that touches both ends of u already spans that direction, so the split left to
        // undo is the one in v. The first set that spans either direction decides.
        if (hasSeamAt(h, 1, p.ulo) && hasSeamAt(h, 1, p.uhi)) {
            return 2;
        }
        if (hasSeamAt(h, 2, p.vlo) && hasSeamAt(h, 2, p.vhi)) {
            return 1;
        }
    }
    bool one = false;
    bool two = false;
    for (size_t i = 0; i < heads.size(); ++i) {
        for (size_t j = i + 1; j < heads.size(); ++j) {
            one = one || loopsShiftedMatch(heads[i], heads[j], 1, p);
            two = two || loopsShiftedMatch(heads[i], heads[j], 2, p);
        }
    }
    return one && two ? 3 : one ? 1 : two ? 2 : 0;
}

void shiftSet(const EdsPsTrimmedSurface* g, int32_t set, int32_t kind, double d)
{
    const int32_t at = kind == 1 ? 0 : 1;
    for (EdsPsTrimLoop* l = g->first; l != nullptr; l = l->next) {
        if (l->setIndex != set) {
            continue;
        }
        // Every loop of the set moves, holes included, so they stay in place relative to the
        // outline. The flag later tells joinSets which sets have left their original place.
        l->shifted = 1;
        for (EdsPsTrimCurve* c = l->first; c != nullptr; c = c->next) {
            for (int32_t i = 0; i < c->vertexCount; ++i) {
                double* v = c->vertices + static_cast<size_t>(c->dimension) * i;
                // Homogeneous coordinates need the distance times the weight. With u*w = 2, w = 2
                // and d = 6 the sum is 14, which divides out to 7, that is 1 moved by 6.
                v[at] += c->dimension == 3 ? d * v[2] : d;
            }
        }
    }
}

// Every set whose first loop has a seam curve of the kind at the low end,
// with the sets tied to those by a shifted match of the other kind.
void shiftAcross(const EdsPsTrimmedSurface* g, int32_t kind, const Params& p)
{
    const std::vector<EdsPsTrimLoop*> heads = setHeads(g);
    std::vector<char> take(heads.size(), 0);
    for (size_t i = 0; i < heads.size(); ++i) {
        take[i] = hasSeamAt(heads[i], kind, p.low(kind)) ? 1 : 0;
    }
    const int32_t other = kind == 1 ? 2 : 1;
    // Repeats until a pass adds nothing, because a set may be tied to a chosen one through a third
    // set that is itself chosen later in the same pass.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < heads.size(); ++i) {
            if (take[i]) {
                continue;
            }
            for (size_t j = 0; j < heads.size(); ++j) {
                if (take[j] && loopsShiftedMatch(heads[i], heads[j], other, p)) {
                    take[i] = 1;
                    grew = true;
                    break;
                }
            }
        }
    }
    // Sets move after the choice is complete. Shifting inside the search would change the
    // positions that the low-end and shifted-match tests compare.
    for (size_t i = 0; i < heads.size(); ++i) {
        if (take[i]) {
            shiftSet(g, heads[i]->setIndex, kind, p.period(kind));
        }
    }
}

// One-direction case: sets numbered 0 to n-1 must each have a loop.
int32_t shiftLowSets(const EdsPsTrimmedSurface* g, int32_t kind, const Params& p)
{
    const int32_t n = setCount(g);
    std::vector<int32_t> sets;
    for (int32_t s = 0; s < n; ++s) {
        const EdsPsTrimLoop* head = firstLoopOfSet(g, s);
        // A numbering that does not start at 0 ends up here too: sets 1 and 2 give n = 2, and
        // there is no set 0.
        if (head == nullptr) {
            return kNothingToJoin;
        }
        if (hasSeamAt(head, kind, p.low(kind))) {
            sets.push_back(s);
        }
    }
    // Shifting waits until all sets have been checked, so the early return above leaves the graph
    // unmoved.
    for (int32_t s : sets) {
        shiftSet(g, s, kind, p.period(kind));
    }
    return 0;
}

// Splices the second loop into the first at each exact seam pair; the
// curves of the pairs are dropped and the chains between them become loops.
void splice(EdsPsTrimmedSurface* g, EdsPsTrimLoop* a, EdsPsTrimLoop* b, int32_t kind)
{
    std::vector<EdsPsTrimCurve*> ca = curvesOf(a);
    std::vector<EdsPsTrimCurve*> cb = curvesOf(b);
    // Index of the matching curve in the other loop, or -1. A curve is paired at most once, so
    // each removed curve has exactly one place to cross over to.
    std::vector<int32_t> partnerA(ca.size(), -1);
    std::vector<int32_t> partnerB(cb.size(), -1);
    int32_t pairs = 0;
    for (size_t i = 0; i < ca.size(); ++i) {
        if (ca[i]->seamKind != kind) {
            continue;
        }
        for (size_t j = 0; j < cb.size(); ++j) {
            if (partnerB[j] < 0 && cb[j]->seamKind == kind && exactMatch(ca[i], cb[j])) {
                partnerA[i] = static_cast<int32_t>(j);
                partnerB[j] = static_cast<int32_t>(i);
                ++pairs;
                break;
            }
        }
    }
    // Without a common seam curve both loops stay as they are, and this is not reported as an
    // error.
    if (pairs == 0) {
        return;
    }
    // Start after the extreme pair: smallest start v (u seam), largest start u (v seam).
    size_t extreme = 0;
    // Needed because the first curve of the loop may not belong to a pair, and its position must
    // then not count as the best so far.
    bool found = false;
    for (size_t i = 0; i < ca.size(); ++i) {
        if (partnerA[i] < 0) {
            continue;
        }
        const Ends e = ends(ca[i]);
        const Ends best = ends(ca[extreme]);
        if (!found || (kind == 1 ? e.sv < best.sv : e.su > best.su)) {
            extreme = i;
            found = true;
        }
    }
    // Curves numbered 0..na-1 (first loop) then na.. (second loop).
    const size_t na = ca.size();
    const size_t total = na + cb.size();
    auto curveAt = [&](size_t k) { return k < na ? ca[k] : cb[k - na]; };
    auto removed = [&](size_t k) { return k < na ? partnerA[k] >= 0 : partnerB[k - na] >= 0; };
    // The curve that follows within its own loop, wrapping from the last to the first.
    auto successor = [&](size_t k) {
        return k < na ? (k + 1) % na : na + (k - na + 1) % cb.size();
    };
    // Valid for removed curves; for others the stored -1 would turn into a meaningless index.
    auto partner = [&](size_t k) {
        return k < na ? na + static_cast<size_t>(partnerA[k]) : static_cast<size_t>(partnerB[k - na]);
    };
    // Walks the joined boundary. When the following curve is a dropped seam, the walk crosses to
    // its partner and goes on after it. With four curves in each loop (0-3 and 4-7) and curves 1
    // and 7 paired, 0 is followed by 4, and 6 by 2. The guard bounds the number of crossings.
    auto next = [&](size_t k) {
        size_t y = successor(k);
        for (size_t guard = 0; removed(y) && guard <= total; ++guard) {
            y = successor(partner(y));
        }
        return y;
    };
    std::vector<char> seen(total, 0);
    std::vector<std::vector<EdsPsTrimCurve*>> cycles;
    for (size_t step = 1; step <= total; ++step) {
        // Covers the first loop starting just after the extreme pair, then the second loop in
        // order. With na = 4 and extreme = 1 the starts are 2, 3, 0, 1, 4, 5 and so on. The first
        // cycle found is the one that stays in the first loop's record.
        const size_t s = step <= na ? (extreme + step) % na : step - 1;
        if (removed(s) || seen[s]) {
            continue;
        }
        std::vector<EdsPsTrimCurve*> cycle;
        for (size_t k = s; !seen[k] && !removed(k); k = next(k)) {
            seen[k] = 1;
            cycle.push_back(curveAt(k));
        }
        cycles.push_back(std::move(cycle));
    }
    // Freed once the cycles are collected. The surviving curves still hold old links, some of them
    // to freed curves, until setCurves rewrites them.
    for (size_t k = 0; k < total; ++k) {
        if (removed(k)) {
            freeCurve(curveAt(k));
        }
    }
    std::vector<EdsPsTrimLoop*> loops = loopsOf(g);
    loops.erase(std::find(loops.begin(), loops.end(), b));
    MemFree(kApp, b, __FILE__, __LINE__);
    auto at = std::find(loops.begin(), loops.end(), a);
    // Every curve was half of a pair, so nothing is left of either loop. This can leave the graph
    // without loops, which joinSets checks for.
    if (cycles.empty()) {
        loops.erase(at);
        MemFree(kApp, a, __FILE__, __LINE__);
        setLoops(g, loops);
        return;
    }
    // The first loop's record is reused, so it keeps its place in the list and further sets can be
    // joined to it.
    setCurves(a, cycles[0]);
    std::vector<EdsPsTrimLoop*> extra;
    for (size_t i = 1; i < cycles.size(); ++i) {
        auto* l = alloc<EdsPsTrimLoop>(1);
        if (l == nullptr) {
            // Keep the curves rather than lose them: they stay with the first loop.
            std::vector<EdsPsTrimCurve*> all = curvesOf(a);
            all.insert(all.end(), cycles[i].begin(), cycles[i].end());
            setCurves(a, all);
            continue;
        }
        *l = EdsPsTrimLoop{};
        // New loops take the first loop's set number and are inserted right behind it, which keeps
        // the loops of the set adjacent.
        l->setIndex = a->setIndex;
        l->shifted = a->shifted;
        setCurves(l, cycles[i]);
        extra.push_back(l);
    }
    loops.insert(std::find(loops.begin(), loops.end(), a) + 1, extra.begin(), extra.end());
    setLoops(g, loops);
}

// A straight curve constant in the other parameter becomes a seam curve of
// the other kind; 0 when the curve is not one.
bool classify(EdsPsTrimCurve* c, int32_t kind)
{
    // An existing mark of either kind is accepted; absorbRuns compares the kinds itself.
    if (c->seamKind != 0) {
        return true;
    }
    if (!straight(c)) {
        return false;
    }
    const Ends e = ends(c);
    // Unlike markSeams, this asks for a constant value anywhere and not just at an end of the
    // range. After joining across u, the pieces left to fuse are those that run along u at
    // constant v.
    if (kind == 1 && near(e.sv, e.ev)) {
        c->seamKind = 2;
        return true;
    }
    if (kind == 2 && near(e.su, e.eu)) {
        c->seamKind = 1;
        return true;
    }
    return false;
}

// Runs of seam curves of one kind that continue each other become one.
void absorbRuns(EdsPsTrimLoop* loop, int32_t kind)
{
    // With kind 3 no new curves are classified, and just those marked by markSeams can be fused.
    const bool oneSeam = kind == 1 || kind == 2;
    for (EdsPsTrimCurve* c = loop->first; c != nullptr; c = c->next) {
        if (c->seamKind == 0 && !(oneSeam && classify(c, kind))) {
            continue;
        }
        EdsPsTrimCurve* prev = c;
        for (EdsPsTrimCurve* d = c->next; d != nullptr;) {
            if (d->seamKind == 0 && !(oneSeam && classify(d, kind))) {
                break;
            }
            if (d->seamKind != c->seamKind) {
                break;
            }
            const Ends ce = ends(c);
            const Ends de = ends(d);
            // A curve of the same kind that does not start where this one ends is kept and stepped
            // over; the search goes on behind it.
            if (!(near(de.su, ce.eu) && near(de.sv, ce.ev))) {
                prev = d;
                d = d->next;
                continue;
            }
            // Moves the end of the first curve to the end of the second: (0, 0)-(0, 2) followed by
            // (0, 2)-(0, 5) becomes (0, 0)-(0, 5). The ends are read afresh for each candidate, so
            // longer runs collapse into one curve.
            std::memcpy(c->vertices + static_cast<size_t>(c->dimension) * (c->vertexCount - 1),
                        d->vertices + static_cast<size_t>(d->dimension) * (d->vertexCount - 1),
                        sizeof(double) * static_cast<size_t>(std::min(c->dimension, d->dimension)));
            // Unlinked before it is freed. The loop's counts are lowered here, while the graph's
            // totals are refreshed at the end of joinSets.
            prev->next = d->next;
            freeCurve(d);
            --loop->curveCount;
            --loop->pieceCount;
            d = prev->next;
        }
    }
}

// Expects a graph with at least one loop, its seams marked and its sets already shifted, so that
// matching seam curves now coincide.
int32_t joinSets(EdsPsTrimmedSurface* g, int32_t kind)
{
    std::vector<EdsPsTrimLoop*> loops = loopsOf(g);
    // 1. An unshifted set goes in front.
    if (g->first->shifted) {
        // The list size stands for "not found yet" in both searches below.
        size_t front = loops.size();
        const std::vector<EdsPsTrimLoop*> heads = setHeads(g);
        for (size_t i = 1; i < heads.size() && front == loops.size(); ++i) {
            if (!heads[i]->shifted) {
                front = static_cast<size_t>(std::find(loops.begin(), loops.end(), heads[i]) - loops.begin());
            }
        }
        // With every set shifted, the first one having a seam curve that runs towards larger v (u
        // seam) or smaller u (v seam) is taken instead.
        for (size_t i = 0; i < heads.size() && front == loops.size(); ++i) {
            for (const EdsPsTrimCurve* c = heads[i]->first; c != nullptr; c = c->next) {
                const Ends e = ends(c);
                if ((c->seamKind == 1 && e.ev > e.sv) || (c->seamKind == 2 && e.eu < e.su)) {
                    front = static_cast<size_t>(std::find(loops.begin(), loops.end(), heads[i]) - loops.begin());
                    break;
                }
            }
        }
        if (front == loops.size()) {
            return kNothingToJoin;
        }
        // The new front is the first loop of a set, so the rotation keeps sets whole: sets 0, 1, 2
        // with 1 chosen become 1, 2, 0 and are then renumbered.
        std::rotate(loops.begin(), loops.begin() + static_cast<std::ptrdiff_t>(front), loops.end());
    }
    renumber(loops);
    setLoops(g, loops);
    // 2. Sets that match a set exactly follow it.
    std::vector<std::vector<EdsPsTrimLoop*>> groups;
    for (EdsPsTrimLoop* l : loops) {
        if (groups.empty() || groups.back().front()->setIndex != l->setIndex) {
            groups.emplace_back();
        }
        groups.back().push_back(l);
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        // Next free slot behind set i. If A matches C in A, B, C, D, the order becomes A, C, B, D
        // and the slot moves on by one. The rotation stops at j, so sets not yet examined keep
        // their positions.
        size_t place = i + 1;
        for (size_t j = i + 1; j < groups.size(); ++j) {
            if (firstExactKind(groups[i].front(), groups[j].front()) == 0) {
                continue;
            }
            std::rotate(groups.begin() + static_cast<std::ptrdiff_t>(place),
                        groups.begin() + static_cast<std::ptrdiff_t>(j),
                        groups.begin() + static_cast<std::ptrdiff_t>(j) + 1);
            ++place;
        }
    }
    loops.clear();
    for (const auto& group : groups) {
        loops.insert(loops.end(), group.begin(), group.end());
    }
    renumber(loops);
    setLoops(g, loops);
    // 3. Every set's first loop joins the first loop of the list.
    const int32_t sets = static_cast<int32_t>(groups.size());
    // Splicing does not change the numbers of the remaining sets, so counting up to the original
    // number of sets stays valid. The loop ends early if a splice used up all curves of the first
    // loop and no other loop remains.
    for (int32_t j = 1; j < sets && g->first != nullptr; ++j) {
        EdsPsTrimLoop* other = firstLoopOfSet(g, j);
        if (other == nullptr || other == g->first) {
            continue;
        }
        int32_t k = kind;
        if (kind == 3) {
            // With both directions in play the seam kind may differ from set to set, so it is
            // taken from the first pair that coincides. A set that touches the joined loop nowhere
            // fails the merge.
            k = firstExactKind(g->first, other);
            if (k == 0) {
                return kNothingToJoin;
            }
        }
        splice(g, g->first, other, k);
    }
    // 4. Runs of seam curves along the boundary become single curves.
    if (g->first != nullptr) {
        absorbRuns(g->first, kind);
    }
    // 5. Totals.
    setLoops(g, loopsOf(g));
    return 0;
}

// The curve record of one SP-curve of the output.
int32_t makeCurve(PK_TAG_t spcurve, EdsPsTrimCurve** made)
{
    *made = nullptr;
    PK_SPCURVE_sf_t sp{};
    if (const int32_t st = PK_SPCURVE_ask(spcurve, &sp); st != 0) {
        return SgmPkErrorAskLast(st);
    }
    PK_BCURVE_sf_t bc{};
    if (const int32_t st = PK_BCURVE_ask(sp.curve, &bc); st != 0) {
        return SgmPkErrorAskLast(st);
    }
    int32_t code = 0;
    auto* c = alloc<EdsPsTrimCurve>(1);
    if (c != nullptr) {
        *c = EdsPsTrimCurve{};
        c->order = bc.degree + 1;
        c->dimension = bc.vertex_dim;
        c->vertexCount = bc.n_vertices;
        c->periodic = bc.is_periodic ? 1 : 0;
        c->pieceCount = 1;
        // The kernel lists distinct knots with multiplicities, while the record stores each
        // repetition: multiplicities 2, 1, 2 give 5 knots.
        for (int32_t i = 0; i < bc.n_knots; ++i) {
            c->knotCount += bc.knot_mult[i];
        }
        c->vertices = alloc<double>(static_cast<size_t>(c->vertexCount) * c->dimension);
        c->knots = alloc<double>(static_cast<size_t>(c->knotCount));
    }
    if (c == nullptr || c->vertices == nullptr || c->knots == nullptr) {
        // The record was zeroed before its arrays were requested, so whichever one is missing is
        // null. Control still reaches the release of the kernel's arrays below.
        freeCurve(c);
        c = nullptr;
        code = kEdsPsNoMemory;
    } else {
        std::memcpy(c->vertices, bc.vertex, sizeof(double) * static_cast<size_t>(c->vertexCount) * c->dimension);
        int32_t k = 0;
        for (int32_t i = 0; i < bc.n_knots; ++i) {
            for (int32_t m = 0; m < bc.knot_mult[i]; ++m) {
                c->knots[k++] = bc.knot[i];
            }
        }
        // Sets the outer knots to the ends of the curve's range. For order 4 and the 11 knots -3
        // to 7, lo is 0 and hi is 4, giving 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4. The size test keeps
        // lo's index below hi's.
        if (c->periodic && c->knotCount >= 2 * c->order) {
            const double lo = c->knots[c->order - 1];
            const double hi = c->knots[c->knotCount - c->order];
            for (int32_t i = 0; i < c->order - 1; ++i) {
                c->knots[i] = lo;
                c->knots[c->knotCount - 1 - i] = hi;
            }
        }
    }
    PK_MEMORY_free(bc.vertex);
    PK_MEMORY_free(bc.knot);
    PK_MEMORY_free(bc.knot_mult);
    *made = c;
    return code;
}

// Each loop and curve is linked into the graph as soon as it is made, so after a failure Clear can
// free everything built so far.
int32_t buildLoops(EdsPsTrimmedSurface* g, const PK_TRIM_DATA_t& td)
{
    EdsPsTrimLoop* loop = nullptr;
    EdsPsTrimCurve* tail = nullptr;
    for (int32_t i = 0; i < td.n_spcurves; ++i) {
        // The curves of a loop arrive in sequence, so a change of loop number starts a new one.
        // The null test comes first and keeps i - 1 from being read at i = 0.
        if (loop == nullptr || td.trim_loop[i] != td.trim_loop[i - 1]) {
            loop = alloc<EdsPsTrimLoop>(1);
            if (loop == nullptr) {
                return kEdsPsNoMemory;
            }
            *loop = EdsPsTrimLoop{};
            loop->setIndex = td.trim_set[i];
            (g->last != nullptr ? g->last->next : g->first) = loop;
            g->last = loop;
            ++g->loopCount;
            tail = nullptr;
        }
        EdsPsTrimCurve* c = nullptr;
        if (const int32_t st = makeCurve(td.spcurves[i], &c); st != 0) {
            return st;
        }
        (tail != nullptr ? tail->next : loop->first) = c;
        tail = c;
        ++loop->curveCount;
        ++loop->pieceCount;
        ++g->pieceCount;
    }
    return 0;
}

} // namespace

// Frees the loops and curves but neither the graph record nor its blob, so the graph can be filled
// again.
int32_t Clear(EdsPsTrimmedSurface* graph)
{
    if (graph == nullptr) {
        return kEdsPsBadArgument;
    }
    for (EdsPsTrimLoop* l = graph->first; l != nullptr;) {
        EdsPsTrimLoop* next = l->next;
        freeLoop(l);
        l = next;
    }
    graph->first = graph->last = nullptr;
    graph->loopCount = 0;
    graph->pieceCount = 0;
    return 0;
}

// Marks the seams, moves the sets on the low side by a period, then joins them, in that order. It
// alters the graph in place and may fail with sets already moved, in which case Build discards
// them.
int32_t MergeSets(EdsPsTrimmedSurface* graph, int32_t surface)
{
    if (graph == nullptr || graph->first == nullptr) {
        return kEdsPsBadArgument;
    }
    const int32_t sets = setCount(graph);
    // A lone straight curve of one of two sets is a sliver of the seam.
    if (sets == 2) {
        for (EdsPsTrimLoop* head : setHeads(graph)) {
            if (head->curveCount == 1 && head->first->order == 2) {
                std::vector<EdsPsTrimLoop*> loops = loopsOf(graph);
                // Taken off the list before it is freed. The loops that remain need no shift or
                // join, so the merge ends here.
                loops.erase(std::find(loops.begin(), loops.end(), head));
                freeLoop(head);
                setLoops(graph, loops);
                return 0;
            }
        }
    }
    PK_PARAM_sf_t params[2]{};
    if (const int32_t st = PK_SURF_ask_params(surface, params); st != 0) {
        return SgmPkErrorAskLast(st);
    }
    Params p{params[0].range[0], params[0].range[1], params[1].range[0], params[1].range[1],
             params[0].periodic != kNotPeriodic, params[1].periodic != kNotPeriodic};
    markSeams(graph, p);
    int32_t kind = 0;
    if (p.uPeriodic && p.vPeriodic) {
        kind = chooseKind(graph, p);
        if (kind == 0) {
            return kNothingToJoin;
        }
        // A set lying at the low end of both directions is moved by both calls. The shift in u
        // leaves v untouched, so the second low-end test still holds.
        if (kind == 3) {
            shiftAcross(graph, 1, p);
            shiftAcross(graph, 2, p);
        } else {
            shiftAcross(graph, kind, p);
        }
    } else {
        kind = p.uPeriodic ? 1 : 2;
        if (const int32_t st = shiftLowSets(graph, kind, p); st != 0) {
            return st;
        }
    }
    return joinSets(graph, kind);
}

// Fills the graph from the kernel face behind its blob. Bad arguments are reported before the old
// contents are cleared; any later failure leaves the graph empty.
int32_t Build(EdsPsTrimmedSurface* graph)
{
    if (graph == nullptr || graph->blob == nullptr) {
        return kEdsPsBadArgument;
    }
    int32_t tag = 0;
    if (SgmBlobGetPsTag(graph->blob, &tag) != 0) {
        return kEdsPsBadArgument;
    }
    Clear(graph);
    const PK_FACE_output_surf_trimmed_o_t options{1, 18370, 0, 0, 1e-5, 1, 13908, 2.5e-5, 13910, 0, 0};
    PK_TAG_t surf = 0;
    PK_LOGICAL_t sense = 0;
    PK_TRIM_DATA_t td{};
    PK_TAG_t* geoms = nullptr;
    double* intervals = nullptr;
    PK_TAG_t* topols = nullptr;
    if (const int32_t st = PK_FACE_output_surf_trimmed(tag, &options, &surf, &sense, &td, &geoms, &intervals, &topols);
        st != 0) {
        return SgmPkErrorAskLast(st);
    }
    // The kernel allocated these arrays and they go back through its own free call, not MemFree.
    // The graph holds copies, so it does not depend on them.
    auto release = [&] {
        PK_MEMORY_free(td.spcurves);
        PK_MEMORY_free(td.intervals);
        PK_MEMORY_free(td.trim_loop);
        PK_MEMORY_free(td.trim_set);
        PK_MEMORY_free(geoms);
        PK_MEMORY_free(intervals);
        PK_MEMORY_free(topols);
    };
    int32_t code = buildLoops(graph, td);
    if (code == 0) {
        // A single set is already in one piece and skips the merge; a face without trim curves has
        // no set and is reported as having no loops.
        const int32_t sets = setCount(graph);
        if (sets == 0) {
            code = kEdsPsNoLoops;
        } else if (sets > 1) {
            code = MergeSets(graph, surf);
        }
    }
    if (code != 0) {
        Clear(graph);
    }
    release();
    return code;
}
