// The kernel session: start and stop, registrations, the last error, kernel
// arrays, and the test hooks (injections, call counts, reset).
#include "platform/kernel/kernel_fixtures.h"
#include "platform/kernel/kernel_state.h"

#include <cstdlib>
#include <cstring>

namespace f7k {

// A tag is the entity's index in ents: with 8 slots in use the next tag is 8. Slots of killed
// entities are not handed out again here.
PK_TAG_t Session::newTag(int32_t cls, PK_TAG_t part)
{
    ents.emplace_back();
    ents.back().cls = cls;
    ents.back().part = part;
    return static_cast<PK_TAG_t>(ents.size() - 1);
}

// Empties the slot but keeps it, so the other tags still match their indexes. A tag that find does
// not know is ignored, which makes a second kill harmless.
void Session::kill(PK_TAG_t tag)
{
    Entity* e = find(tag);
    if (!e)
        return;
    endOfTags();
    if (!e->shape.IsNull()) {
        // The shape may by now be bound to another tag, so the binding goes only if it is this
        // one's. This must come before the slot is emptied, since the shape is the key.
        const PK_TAG_t* t = shapeTags.Seek(e->shape);
        if (t && *t == tag)
            shapeTags.UnBind(e->shape);
    }
    *e = Entity{};
}

// Gives 0 for a shape that has no tag.
PK_TAG_t Session::tagOf(const TopoDS_Shape& s) const
{
    const PK_TAG_t* t = shapeTags.Seek(s);
    return t ? *t : 0;
}

// For callers that keep no slot between calls; the counter is then looked up by name.
int32_t callStart(const char* routine)
{
    CountSlot slot;
    return callStart(routine, slot);
}

// Counts the call and returns the injected error code, or 0 to go on. The slot keeps a pointer to
// the counter so that repeated calls skip the lookup.
int32_t callStart(const char* routine, CountSlot& slot)
{
    Kernel& k = kernel();
    // KsReset replaces the whole kernel and its counters, so a pointer from an older generation
    // must be looked up again.
    if (slot.routine != routine || slot.generation != k.generation) {
        slot.count = &k.counts[routine];
        slot.routine = routine;
        slot.generation = k.generation;
    }
    ++*slot.count;
    if (k.injections.empty())
        return 0;
    auto it = k.injections.find(routine);
    if (it == k.injections.end() || it->second.count <= 0)
        return 0;
    // Copied before the entry can be erased. With code 5 and count 2, two calls return 5 and the
    // third returns 0.
    const int32_t code = it->second.code;
    if (--it->second.count == 0)
        k.injections.erase(it);
    return code;
}

// Adds the injected offset to uv and uses up one count; after the last one the entry is erased and
// uv stays as it is.
void shiftParams(const char* routine, double uv[2])
{
    Kernel& k = kernel();
    if (k.shifts.empty())
        return;
    auto it = k.shifts.find(routine);
    if (it == k.shifts.end())
        return;
    uv[0] += it->second.du;
    uv[1] += it->second.dv;
    if (--it->second.count <= 0)
        k.shifts.erase(it);
}

void recordError(const char* routine, PK_ERROR_code_t code)
{
    kernel().lastCode = code;
    kernel().lastFunction = routine;
}

// Every array is entered in arrays with its size, and the sign tells where it came from: positive
// for the frustrum, negative for std::malloc. PK_MEMORY_free depends on this.
void* allocArray(size_t bytes)
{
    Kernel& k = kernel();
    // A size of zero would have no sign, and std::malloc may return null for it.
    if (bytes == 0)
        bytes = 1;
    if (k.session && k.fruRegistered && k.fru.fmallo) {
        int n = static_cast<int>(bytes);
        char* p = nullptr;
        int ifail = 0;
        k.fru.fmallo(&n, &p, &ifail);
        // A frustrum that fails is final; std::malloc is not tried instead.
        if (ifail != 0 || !p)
            return nullptr;
        k.arrays[p] = n;
        return p;
    }
    void* p = std::malloc(bytes);
    if (p)
        k.arrays[p] = -static_cast<int>(bytes);
    return p;
}

bool handOut(const std::vector<int32_t>& values, int32_t* n, int32_t** out)
{
    *n = static_cast<int32_t>(values.size());
    // The count is set in any case; a null out means that the caller wants just the count.
    return !out || handOutArray(values, out);
}

bool handOut(const std::string& text, char** out)
{
    // One byte more than the text holds, for the closing NUL.
    auto* p = static_cast<char*>(allocArray(text.size() + 1));
    if (!p)
        return false;
    std::memcpy(p, text.c_str(), text.size() + 1);
    *out = p;
    return true;
}

int32_t genericClass(int32_t cls)
{
    if (isCurveClass(cls))
        return PK_CLASS_curve;
    if (isSurfClass(cls))
        return PK_CLASS_surf;
    return cls;
}

namespace {

// Ends the session; the frustrum's stop is called only when asked.
void endSession(bool stopFrustrum, int* ifail)
{
    Kernel& k = kernel();
    // The session is destroyed before the frustrum is told to stop, so a stop that fails is
    // reported with the session already gone.
    k.session.reset();
    endOfTags();
    if (stopFrustrum && k.fruRegistered && k.fru.fstop) {
        int rc = 0;
        k.fru.fstop(&rc);
        if (rc != 0 && ifail)
            *ifail = F7K_ERR_FILE;
    }
}

// Keeps a callback table; registration needs no session.
template <class T>
PK_ERROR_code_t registerTable(const char* routine, const T* table, T& into, bool& registered)
{
    // Registration does not pass through pkCall, so it counts the call, takes injected errors and
    // records failures itself.
    PK_ERROR_code_t rc = callStart(routine);
    if (rc == 0 && !table)
        rc = F7K_ERR_BAD_ARG;
    if (rc != 0) {
        recordError(routine, rc);
        return rc;
    }
    // The table is copied, so the caller need not keep its own. A failed call has returned by now
    // and leaves the earlier table in place.
    into = *table;
    registered = true;
    return 0;
}

} // namespace

} // namespace f7k

using namespace f7k;

extern "C" {

PK_ERROR_code_t PK_SESSION_register_frustrum(const PK_SESSION_frustrum_t* frustrum)
{
    return registerTable("PK_SESSION_register_frustrum", frustrum, kernel().fru,
                         kernel().fruRegistered);
}

PK_ERROR_code_t PK_DELTA_register_callbacks(const PK_DELTA_frustrum_t* callbacks)
{
    return registerTable("PK_DELTA_register_callbacks", callbacks, kernel().delta,
                         kernel().deltaRegistered);
}

// The text belongs to the kernel, so the pointer holds until another error is recorded or KsReset
// runs.
PK_ERROR_code_t PK_ERROR_ask_last(PK_ERROR_code_t* code, const char** function)
{
    if (code)
        *code = kernel().lastCode;
    if (function)
        *function = kernel().lastFunction.c_str();
    return 0;
}

// Null is accepted and does nothing. An address that is not in arrays, such as one already freed,
// is refused.
PK_ERROR_code_t PK_MEMORY_free(void* array)
{
    PK_ERROR_code_t rc = callStart("PK_MEMORY_free");
    Kernel& k = kernel();
    if (rc == 0 && array) {
        auto it = k.arrays.find(array);
        if (it == k.arrays.end()) {
            rc = F7K_ERR_BAD_ARG;
        } else if (it->second < 0) {
            std::free(array);
            k.arrays.erase(it);
        } else {
            // The frustrum gets back the size it was asked for. The entry is dropped even if it
            // reports a failure.
            int n = it->second;
            char* p = static_cast<char*>(array);
            int ifail = 0;
            if (k.fruRegistered && k.fru.fmfree)
                k.fru.fmfree(&n, &p, &ifail);
            k.arrays.erase(it);
            if (ifail != 0)
                rc = F7K_ERR_FILE;
        }
    }
    if (rc != 0)
        recordError("PK_MEMORY_free", rc);
    return rc;
}

// Each step runs only while rc is still 0: the frustrum must be registered, no session may be
// running, and the frustrum must start before the session is made.
void STAMOD(int*, int*, const char*, int*, int* result1, int* result2, int* ifail)
{
    int32_t rc = callStart("STAMOD");
    Kernel& k = kernel();
    if (rc == 0 && !k.fruRegistered)
        rc = F7K_ERR_NO_SESSION;
    if (rc == 0 && k.session)
        rc = F7K_ERR_BAD_ARG;
    if (rc == 0 && k.fru.fstart) {
        int started = 0;
        k.fru.fstart(&started);
        if (started != 0)
            rc = F7K_ERR_FILE;
    }
    if (rc == 0) {
        k.session = std::make_unique<Session>();
        endOfTags();
    }
    if (result1)
        *result1 = 0;
    if (result2)
        *result2 = 0;
    if (ifail)
        *ifail = rc;
}

void STOMOD(int* ifail)
{
    int32_t rc = callStart("STOMOD");
    if (rc == 0 && !kernel().session)
        rc = F7K_ERR_NO_SESSION;
    // Passing rc lets a failed frustrum stop reach the caller through ifail.
    if (rc == 0)
        endSession(true, &rc);
    if (ifail)
        *ifail = rc;
}

void SEINTP(int* param, int* ivalue, double*, int* ifail)
{
    kiCall("SEINTP", ifail, [&](Session& s) -> int32_t {
        if (!param || !ivalue || (*param != 2 && *param != 6))
            return F7K_ERR_BAD_ARG;
        s.interfaceParams[*param] = *ivalue;
        return 0;
    });
}

// A new injection replaces the old one for that routine and does not add to its count. A count of
// zero or less, or code 0, removes it.
void KsInject(const char* routine, int32_t code, int32_t count)
{
    if (!routine)
        return;
    if (count <= 0 || code == 0)
        kernel().injections.erase(routine);
    else
        kernel().injections[routine] = Kernel::Injection{code, count};
}

void KsInjectParamShift(const char* routine, double du, double dv, int32_t count)
{
    if (!routine)
        return;
    if (count <= 0)
        kernel().shifts.erase(routine);
    else
        kernel().shifts[routine] = Kernel::Shift{du, dv, count};
}

int32_t KsCallCount(const char* routine)
{
    if (!routine)
        return 0;
    // Looked up with find, so that asking about a routine adds no entry for it.
    auto it = kernel().counts.find(routine);
    return it == kernel().counts.end() ? 0 : it->second;
}

void KsReset(void)
{
    Kernel& k = kernel();
    endSession(false, nullptr);
    // Negative sizes mark the arrays from std::malloc; the others came from the frustrum and must
    // not go to std::free.
    for (auto& [p, n] : k.arrays)
        if (n < 0)
            std::free(p);
    // Kept outside the kernel, because assigning Kernel{} would set it back and old counter slots
    // could then match again.
    static uint64_t resets = 0;
    k = Kernel{};
    k.generation = ++resets;
    endOfTags();
}

uint64_t ksTagEpoch = 1;

} // extern "C"
