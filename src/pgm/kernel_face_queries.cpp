// Questions about kernel-backed faces asked by the numerical kernels: the
// face's vertices on the face blob, and where a parameter pair lies.
#include <cmath>
#include <cstdlib>

#include "pgm/kernel_status.h"
#include "platform/kernel/kernel.h"
#include "sgm/db/cad_model_deletion.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr double kCornerSlack = 1e-10;
constexpr int32_t kNoAnswer = 1;

// A parameter at an end of the unit interval is the end of the kernel box,
// since the blob's ranges are single precision. Only one near the end: a
// parameter well outside stays outside.
bool atEnd(double x)
{
    return std::fabs(x) < kCornerSlack || std::fabs(x - 1) < kCornerSlack;
}

double kernelParameter(double x, const double box[2], float lo, float hi)
{
    if (atEnd(x)) {
        return x < 0.5 ? box[0] : box[1];
    }
    return lo + (static_cast<double>(hi) - lo) * x;
}

} // namespace

extern "C" {

void ExtSgmPsSrfVtx(const int32_t* blob, int32_t count, double* records)
{
    if (blob == nullptr || count <= 0) {
        return;
    }
    auto* ids = static_cast<int32_t*>(std::calloc(static_cast<size_t>(count), sizeof(int32_t)));
    if (ids == nullptr) {
        return;
    }
    int32_t face = 0;
    if (SgmBlobGetCadModelId(blob, &face) != 0 || SgmDbGetGFaceVertexIds(face, count, ids) != 0) {
        std::free(ids);
        return;
    }
    for (int32_t k = 0; k < count; ++k) {
        float xyz[3] = {};
        int32_t status = 0;
        SgmDbGetPoint(ids[k], xyz, &status);
        if (status != 0) {
            break;
        }
        float u = -1, v = -1, res[3] = {};
        SRF_PROJECT_POINT_R_9(xyz, blob, &u, &v, res);
        double* r = records + 5 * k;
        r[0] = xyz[0];
        r[1] = xyz[1];
        r[2] = xyz[2];
        r[3] = u;
        r[4] = v;
    }
    std::free(ids);
}

int32_t EdsPsFacePointClassify(const int32_t* blob, const double* u, const double* v, int32_t* code)
{
    *code = kNoAnswer;
    double uv[2] = {*u, *v};
    if (blob[4] != 0) {
        uv[0] = *v;
        uv[1] = *u;
    }
    int face = blob[blob[5] - 1];
    double uBox[2] = {0, 1}, vBox[2] = {0, 1};
    if (atEnd(uv[0]) || atEnd(uv[1])) {
        SgmPkFaceUvBox(0, face, uBox, vBox);
    }
    uv[0] = kernelParameter(uv[0], uBox, BlobReal(blob, 18), BlobReal(blob, 19));
    uv[1] = kernelParameter(uv[1], vBox, BlobReal(blob, 20), BlobReal(blob, 21));
    int one = 1, answer = 0, ifail = 0;
    ENPIFA(&face, &one, uv, &answer, &ifail);
    if (ifail != 0) {
        return EdsPsCheckStatus(ifail);
    }
    switch (answer) {
    case KI_PIFA_inside: *code = 0; break;
    case KI_PIFA_outside: *code = -20; break;
    case KI_PIFA_boundary: *code = -10; break;
    default: break;
    }
    return 0;
}

} // extern "C"
