/*
 * Asks the solid kernel about one face and turns its answers into plain integers and doubles.
 * Kernel errors pass through SgmPkErrorAskLast, mostly by way of checked. The area path goes
 * further: it takes the kernel tag from a blob, has the kernel measure it, scales the result by
 * the stored surface's placement and writes it back into the blob.
 */
#include "sgm/db/kernel_face_queries.h"

#include <algorithm>
#include <utility>

#include "pgm/kernel_status.h"
#include "platform/kernel/kernel.h"
#include "sgm/db/blob_measures.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/props/outside_services.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr int32_t kAreaWord = 26;

int32_t checked(PK_ERROR_code_t e)
{
    return e == 0 ? 0 : SgmPkErrorAskLast(e);
}

} // namespace

// Only the first outer loop found is swapped to the front, and the loop it displaces takes its
// place. Without an outer loop the order stays as the kernel gave it and the result is still 0.
// The kernel allocates the array, so the caller has to release it.
int32_t SgmPkFaceLoopsOuterFirst(int32_t, int32_t face, int32_t* count, int32_t** loops)
{
    if (const PK_ERROR_code_t e = PK_FACE_ask_loops(face, count, loops); e != 0) {
        return checked(e);
    }
    for (int32_t k = 0; k < *count; ++k) {
        int loop = (*loops)[k], type = 0, ifail = 0;
        ENLOTY(&loop, &type, &ifail);
        if (ifail == 0 && type == PK_LOOP_type_outer) {
            std::swap((*loops)[0], (*loops)[k]);
            break;
        }
    }
    return 0;
}

int32_t SgmPkFaceOrientedSurf(int32_t face, int32_t* surface, int32_t* orientation)
{
    PK_LOGICAL_t o = 0;
    const int32_t st = checked(PK_FACE_ask_oriented_surf(face, surface, &o));
    // The caller's orientation is written only on success.
    if (st == 0) {
        *orientation = o;
    }
    return st;
}

int32_t SgmPkFaceUvBox2(int32_t face, double uRange[2], double vRange[2])
{
    // Set before the first kernel call, so that an early failure leaves both ranges at 0 to 1.
    uRange[0] = vRange[0] = 0;
    uRange[1] = vRange[1] = 1;
    PK_TAG_t surface = 0;
    if (const int32_t st = checked(PK_FACE_ask_surf(face, &surface)); st != 0) {
        return st;
    }
    double box[4] = {};
    if (const int32_t st = checked(PK_FACE_find_uvbox(face, box)); st != 0) {
        return st;
    }
    // The kernel's box is ordered u low, v low, u high, v high, hence the crossed indices. For a
    // sphere, v from -2 to 2 would be cut to about -1.5708 to 1.5708.
    uRange[0] = box[0];
    uRange[1] = box[2];
    vRange[0] = box[1];
    vRange[1] = box[3];
    int32_t cls = 0;
    if (const int32_t st = checked(PK_ENTITY_ask_class(surface, &cls)); st != 0) {
        return st;
    }
    if (cls == PK_CLASS_sphere) {
        vRange[0] = std::max(vRange[0], -kHalfPi);
        vRange[1] = std::min(vRange[1], kHalfPi);
    }
    return 0;
}

int32_t SgmPkFaceUvBox(int32_t, int32_t face, double uRange[2], double vRange[2])
{
    return SgmPkFaceUvBox2(face, uRange, vRange);
}

int32_t SgmPkFaceVertices(int32_t face, int32_t* count)
{
    // The null array asks for the count alone, so there is nothing to free.
    return checked(PK_FACE_ask_vertices(face, count, nullptr));
}

int32_t SgmKernelFaceArea(int32_t tag, double* area)
{
    const PK_TOPOL_eval_mass_props_o_t options{2, 14002, 14005, 14007};
    double amount = 0, mass = 0, centre[3] = {}, inertia[9] = {};
    const PK_TAG_t topol = tag;
    if (const PK_ERROR_code_t e = PK_TOPOL_eval_mass_props(1, &topol, 0.0, &options, &amount, &mass, centre, inertia);
        e != 0) {
        // The kernel's code goes to the error hook only; callers see 1 and an untouched *area.
        SgmPkErrorAskLast(e);
        return 1;
    }
    *area = std::max(amount, 0.0);
    return 0;
}

void SgmKernelFaceAreaGet(int32_t* blob, int32_t* status, float* area)
{
    *status = 1;
    int32_t tag = 0;
    if (SgmBlobGetPsTag(blob, &tag) != 0) {
        return;
    }
    double amount = 0;
    if (SgmKernelFaceArea(tag, &amount) != 0) {
        return;
    }
    // The scale of the stored surface made from this kernel entity: the
    // entity of its tag's last association.
    int32_t kind = 0, id = 0, last = 0;
    for (int32_t st = SgmFindEntityTag(tag, &kind, &id); st == 0; st = SgmNextEntityOfTag(&kind, &id)) {
        last = id;
    }
    // Lengths scale by s, so the area scales by s squared: 3 with s = 2 becomes 12. No
    // association, or a row without a readable scale, leaves the kernel's own area.
    double s = 1;
    if (last == 0 || SgmSurfaceRowScaleById(last, &s) != 0) {
        s = 1;
    }
    *area = static_cast<float>(amount * s * s);
    SetBlobReal(blob, kAreaWord, *area);
    *status = 0;
}
