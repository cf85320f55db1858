// Derivatives of a kernel surface from its points alone, for surfaces whose
// kernel cannot give them. Samples step inward from the face's box so that
// every one lies on the face.
#include <algorithm>
#include <cmath>

#include "platform/kernel/kernel.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/kernel_fd_context.h"

namespace {

// Compared with the length of Pu x Pv, not with its square.
constexpr double kDegenerateNormal = 1e-8;
constexpr double kMove = 1e-4;
// Offset in u between the two v differences whose quotient gives Puv.
constexpr double kMixedStep = 1e-5;
constexpr int kAttempts = 3;

// One kernel point at the context's point moved by s along its direction.
int32_t sample(SgmPkFdContext* c, double s, double p[3])
{
    const bool alongU = c->direction == 'U';
    c->kernelResult = PK_SURF_eval(c->surface, alongU ? c->u + s : c->u, alongU ? c->v : c->v + s, 0, p);
    return c->kernelResult;
}

bool alongU(const SgmPkFdContext* c)
{
    return c->direction == 'U';
}

// Central differences fit when the point lies `reach` steps inside the box.
bool centralFits(const SgmPkFdContext* c, double reach)
{
    const double x = alongU(c) ? c->u : c->v;
    const double* box = alongU(c) ? c->uBox : c->vBox;
    // With a box of 0 to 1, step 1e-4 and reach 4, x must lie between 0.0004 and 0.9996.
    return x - reach * c->step >= box[0] && x + reach * c->step <= box[1];
}

// Both routines read direction, point, step and order from the context, so the caller sets these
// first. Close to a box edge the one-sided form takes over.
int32_t difference(SgmPkFdContext* c, double reach, double* d)
{
    return centralFits(c, reach) ? SgmPkSurfFdCentral(c, d) : SgmPkSurfFdOneSided(c, d);
}

void cross(const double* a, const double* b, double* n)
{
    n[0] = a[1] * b[2] - a[2] * b[1];
    n[1] = a[2] * b[0] - a[0] * b[2];
    n[2] = a[0] * b[1] - a[1] * b[0];
}

double towards(double x, double middle)
{
    return x < middle ? x + kMove : x > middle ? x - kMove : x;
}

} // namespace

extern "C" {

int32_t SgmPkSurfFdOneSided(SgmPkFdContext* c, double* d)
{
    const double x = alongU(c) ? c->u : c->v;
    const double middle = alongU(c) ? c->uMiddle : c->vMiddle;
    const double a = x > middle ? -c->step : c->step;
    // An order of 0, as the context's initialiser leaves it, counts as 1; d receives 3 doubles per
    // order.
    const int32_t order = std::clamp(c->order, 1, 3);
    double f[5][3];
    for (int i = 0; i <= order + 1; ++i) {
        if (const int32_t st = sample(c, i * a, f[i]); st != 0) {
            return st;
        }
    }
    for (int k = 0; k < 3; ++k) {
        d[k] = (4 * f[1][k] - 3 * f[0][k] - f[2][k]) / (2 * a);
        if (order >= 2) {
            d[3 + k] = (2 * f[0][k] - 5 * f[1][k] + 4 * f[2][k] - f[3][k]) / (a * a);
        }
        if (order >= 3) {
            d[6 + k] = (18 * f[1][k] - 5 * f[0][k] - 24 * f[2][k] + 14 * f[3][k] - 3 * f[4][k]) / (2 * a * a * a);
        }
    }
    return 0;
}

int32_t SgmPkSurfFdCentral(SgmPkFdContext* c, double* d)
{
    const double h = c->step;
    const int32_t order = std::clamp(c->order, 1, 3);
    // f[i] at (i - 2) h; the outer pair only for the third derivative.
    double f[5][3];
    // Orders 1 and 2 sample only -h, 0 and h, so f[0] and f[4] stay unset and must not be read
    // below order 3.
    for (int i = order < 3 ? 1 : 0; i <= (order < 3 ? 3 : 4); ++i) {
        if (const int32_t st = sample(c, (i - 2) * h, f[i]); st != 0) {
            return st;
        }
    }
    for (int k = 0; k < 3; ++k) {
        d[k] = (f[3][k] - f[1][k]) / (2 * h);
        if (order >= 2) {
            d[3 + k] = (f[1][k] - 2 * f[2][k] + f[3][k]) / (h * h);
        }
        if (order >= 3) {
            d[6 + k] = (2 * f[1][k] - f[0][k] - 2 * f[3][k] + f[4][k]) / (2 * h * h * h);
        }
    }
    return 0;
}

// Expects the step to be set in the context; surface, box, middles, point, order and direction are
// overwritten here.
int32_t SgmPkSurfEvalFd(SgmPkFdContext* c, int32_t tag, double u, double v, int32_t level, double* result)
{
    c->u = c->v = 0;
    c->kernelResult = 0;
    c->surface = tag;
    PK_LOGICAL_t isSurf = 0;
    if (const int32_t st = PK_ENTITY_is_surf(tag, &isSurf); st != 0) {
        return st;
    }
    // A tag that is no surface is taken as a face and replaced by the surface under it.
    if (!isSurf) {
        int face = tag, surf = 0, ifail = 0;
        IDSOFF(&face, &surf, &ifail);
        if (ifail != 0) {
            return ifail;
        }
        c->surface = surf;
    }
    int32_t nFaces = 0;
    PK_TAG_t* faces = nullptr;
    if (const int32_t st = PK_SURF_ask_faces(c->surface, &nFaces, &faces); st != 0) {
        return st;
    }
    const PK_TAG_t first = nFaces > 0 ? faces[0] : 0;
    // The first tag is copied out before the array is released, and the release comes ahead of
    // every later return.
    PK_MEMORY_free(faces);
    if (first == 0) {
        return F7K_ERR_NO_ENTITY;
    }
    if (const int32_t st = SgmPkFaceUvBox(0, first, c->uBox, c->vBox); st != 0) {
        return st;
    }
    c->uMiddle = (c->uBox[0] + c->uBox[1]) / 2;
    c->vMiddle = (c->vBox[0] + c->vBox[1]) / 2;
    level = std::clamp(level, 0, 3);
    u = std::clamp(u, c->uBox[0], c->uBox[1]);
    v = std::clamp(v, c->vBox[0], c->vBox[1]);

    // P is evaluated once, at the clamped point. The retries below move only the point of the
    // derivatives, so P stays where it was asked for.
    double* P = result + kSrfP;
    c->kernelResult = PK_SURF_eval(c->surface, u, v, 0, P);
    if (level == 0 || c->kernelResult != 0) {
        return c->kernelResult;
    }
    // Each retry starts 1e-4 nearer the middle in u and v, so the third attempt differences about
    // 2e-4 from the clamped point in each parameter. If that fails too, its derivatives and normal
    // remain in the result with code 2.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        double du[9] = {}, dv[9] = {}, dk[9] = {};
        c->order = 2;
        c->u = u;
        c->v = v;
        c->direction = 'U';
        if (const int32_t st = difference(c, 4, du); st != 0) {
            return st;
        }
        c->direction = 'V';
        if (const int32_t st = difference(c, 4, dv); st != 0) {
            return st;
        }
        double puv[3] = {};
        if (level == 3) {
            // Puv is the change of the v derivative over a small u step towards the middle. The
            // direction is still 'V' from the difference above, and dividing by the signed k keeps
            // the sign right on both halves.
            const double k = u > c->uMiddle ? -kMixedStep : kMixedStep;
            c->order = 1;
            c->u = u + k;
            if (const int32_t st = difference(c, 3, dk); st != 0) {
                return st;
            }
            for (int i = 0; i < 3; ++i) {
                puv[i] = (dk[i] - dv[i]) / k;
            }
        }
        std::copy(du, du + 3, result + kSrfPu);
        std::copy(dv, dv + 3, result + kSrfPv);
        if (level >= 2) {
            std::copy(du + 3, du + 6, result + kSrfPuu);
            std::copy(dv + 3, dv + 6, result + kSrfPvv);
        }
        if (level == 3) {
            std::copy(puv, puv + 3, result + kSrfPuv);
        }
        double* N = result + kSrfN;
        cross(du, dv, N);
        if (std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]) > kDegenerateNormal) {
            return 0;
        }
        v = towards(v, c->vMiddle);
        u = towards(u, c->uMiddle);
    }
    return 2;
}

} // extern "C"
