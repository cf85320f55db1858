// Creation of native records for the geometry store: the record is built,
// given an id and the id entered in the matching list of changed entities.
#include "db/util/int_list.h"
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/record_ids.h"

namespace {

// The record is passed on only when the build reports status 0; after a failure *record stays null
// whatever c_crv_make left in made.
void MakeCurve(const double* definition, int32_t* status, NativeCurveRecord** record)
{
    *record = nullptr;
    NativeCurveRecord* made = nullptr;
    c_crv_make(definition, status, &made);
    if (*status == 0)
        *record = made;
}

void MakeSurface(const double* definition, int32_t* status, NativeSurfaceRecord** record)
{
    *record = nullptr;
    NativeSurfaceRecord* made = nullptr;
    c_srf_make(definition, status, &made);
    if (*status == 0)
        *record = made;
}

// Status 9: a build that reported success without a record.
constexpr int32_t kNoRecordBuilt = 9;

// The arguments are checked in a fixed order: a null status returns with nothing written, a null
// definition gives 1 even if id is null too, and a null id gives 2. Once past these checks *id is
// 0 until a record is registered, so a failed build leaves 0, which is never a real id.
template <typename Record, typename Make>
void CreateStructId(const double* definition, int32_t* id, int32_t* status, Make make,
                    UgRecordKind kind, void (*changed)(int32_t))
{
    if (!status)
        return;
    if (!definition) {
        *status = 1;
        return;
    }
    if (!id) {
        *status = 2;
        return;
    }
    *status = 0;
    *id = 0;
    Record* record = nullptr;
    int32_t built = 0;
    make(definition, &built, &record);
    if (built != 0) {
        *status = built;
        return;
    }
    if (!record) {
        *status = kNoRecordBuilt;
        return;
    }
    *id = UgRecordIdAdd(record, kind);
    // Must follow UgRecordIdAdd: only then does the id in the changed list lead back to the
    // record.
    changed(*id);
}

} // namespace

extern "C" {

void SgmUGV9CreateCurveStructId(const double* definition, int32_t* id, int32_t* status)
{
    CreateStructId<NativeCurveRecord>(definition, id, status, MakeCurve, UgRecordKind::Curve,
                                      DbChangedListAdd);
}

void SgmUGV9CreateSurfaceStructId(const double* definition, int32_t* id, int32_t* status)
{
    CreateStructId<NativeSurfaceRecord>(definition, id, status, MakeSurface, UgRecordKind::Surface,
                                        DbChangedListAdd2);
}

// The kind given here is what makes the cast valid: the id of a surface record yields null instead
// of a curve pointer.
NativeCurveRecord* SgmUGV9CurveStructFromId(int32_t id)
{
    return static_cast<NativeCurveRecord*>(UgRecordFromId(id, UgRecordKind::Curve));
}

NativeSurfaceRecord* SgmUGV9SurfaceStructFromId(int32_t id)
{
    return static_cast<NativeSurfaceRecord*>(UgRecordFromId(id, UgRecordKind::Surface));
}

} // extern "C"
