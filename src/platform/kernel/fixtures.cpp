// Solid bodies made for tests: a block, a cylinder and a sphere at the origin.
#include "platform/kernel/kernel_fixtures.h"
#include "platform/kernel/kernel_state.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>

namespace f7k {
namespace {

template <class Make>
PK_TAG_t makeSolid(const char* routine, bool valid, Make&& make)
{
    PK_TAG_t body = 0;
    pkCall(routine, [&](Session& s) -> PK_ERROR_code_t {
        if (!valid)
            return F7K_ERR_BAD_ARG;
        const TopoDS_Shape shape = make();
        if (shape.IsNull())
            return F7K_ERR_GEOMETRY;
        const PK_TAG_t t = buildBody(s, shape, PK_BODY_type_solid, freshIdentity(), nullptr, 0);
        if (PK_ERROR_code_t rc = recordPartMade(s, t)) {
            killPart(s, t);
            return rc;
        }
        body = t;
        return 0;
    });
    return body;
}

} // namespace
} // namespace f7k

using namespace f7k;

extern "C" {

PK_TAG_t KsMakeBlock(double dx, double dy, double dz)
{
    return makeSolid("KsMakeBlock", dx > 0 && dy > 0 && dz > 0,
                     [&] { return BRepPrimAPI_MakeBox(dx, dy, dz).Shape(); });
}

PK_TAG_t KsMakeCylinder(double radius, double height)
{
    return makeSolid("KsMakeCylinder", radius > 0 && height > 0,
                     [&] { return BRepPrimAPI_MakeCylinder(radius, height).Shape(); });
}

PK_TAG_t KsMakeSphere(double radius)
{
    return makeSolid("KsMakeSphere", radius > 0,
                     [&] { return BRepPrimAPI_MakeSphere(radius).Shape(); });
}

} // extern "C"
