// The coordinate frames of a new database, each with its transform: the
// axes in rows 0 to 2 (0 in column 3), the origin in row 3 (1 in column 3),
// as frames made later keep them.
#include "db/template/template_description.h"
#include "db/template/template_writers.h"
#include "platform/schema/tables.h"

namespace {

// Writes all sixteen elements, zeros included. With the default axes and an origin of (5, 0, 0),
// rows 0 to 2 are those of the identity matrix and row 3 is 5, 0, 0, 1.
KdbResult writeMatrix(KdbRef<Transform>& t, const TemplateCoordinateFrame& f)
{
    auto matrix = t.matrix();
    for (int32_t i = 0; i < 4; ++i) {
        auto row = matrix.at(i);
        for (int32_t k = 0; k < 4; ++k) {
            double v = 0.0;
            if (i < 3 && k < 3) {
                // The axes lie one after another, three values each: row 1, column 2 reads
                // axes[5], the z component of axis 2.
                v = f.axes[3 * i + k];
            } else if (i == 3) {
                v = k < 3 ? f.origin[k] : 1.0;
            }
            if (KdbResult r = row.set(k, v); r != KdbResult::Success) {
                return r;
            }
        }
    }
    return KdbResult::Success;
}

} // namespace

// The transform is inserted and filled before its frame, so that the frame can be bound to a
// finished row. Both rows take the frame's label as their id, so a label must be unique among the
// frames. The first failure ends the loop and is returned.
int32_t writeTemplateCoordinateFrames(const TemplateDescription& description, Database& db)
{
    for (const TemplateCoordinateFrame& f : description.frames) {
        KdbRef<Transform> transform;
        KdbRef<CoordinateFrame> frame;
        KdbResult r = Transform::insert(transform, f.label, &db);
        if (r == KdbResult::Success) {
            r = writeMatrix(transform, f);
        }
        if (r == KdbResult::Success) {
            r = CoordinateFrame::insert(frame, f.label, f.label, 0, &db);
        }
        if (r == KdbResult::Success) {
            r = frame.set_cfType(f.type);
        }
        if (r == KdbResult::Success) {
            r = frame.set_workingPlane(3);
        }
        if (r == KdbResult::Success) {
            r = frame.set_transform(transform);
        }
        if (r != KdbResult::Success) {
            return r.value();
        }
    }
    return 0;
}
