/*
 * Reads the current viewport, its current view, and a view's settings. The first two start at the
 * control row and follow references from there; the id they give can then be set in a DbViewRecord
 * and passed to DbGetView. Nothing is cached, so each call goes to the database.
 */
#include "db/graphics/views.h"

#include <cstddef>

#include "db/util/access_frame.h"
#include "db/util/model_rows.h"

namespace {

const DbBlockTexts kViewportTexts{.source = "db/graphics/vp/getcurvp",
                                  .line = 36,
                                  .abortText = "DbAbort during record select - control_info table",
                                  .alertText = "DbAlert during select - control_info table",
                                  .notFound = kDbNoRowIsError};
// Here a missing control row answers the same as a control row without a viewport, whereas the
// viewport query above treats it as an error.
const DbBlockTexts kViewIdTexts{.source = "db/graphics/view/getcrnvw",
                                .line = 40,
                                .abortText = "DbAbort during select - control info table",
                                .alertText = "DbAlert during select - control info table",
                                .notFound = kDbNoCurrentViewport};
const DbBlockTexts kViewTexts{.source = "db/graphics/view/getview",
                              .line = 45,
                              .abortText = "DbAbort during get - view table",
                              .alertText = "DbAlert during get - view table",
                              .notFound = kDbNoSuchView};

// n must not exceed the room at out: callers pass 3 for points, vectors and the model scale, 2 for
// center and screen scale.
void readPoint(const KdbStruct& s, float* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = s.get<float>(i);
}

}  // namespace

// Having no current viewport is not given a code of its own here; the caller recognizes it by id
// 0.
int32_t DbGetCurrentViewportId(int32_t* viewportId) {
  *viewportId = 0;
  return DbRunBlock(kViewportTexts, [&](DbChain& c) {
    KdbRef<ControlInfo> control;
    c.then([&] { return DbControlRow(control); });
    if (!c.ok() || control.currentVp_is_null()) return;
    *viewportId = control.currentVp().id();
  });
}

int32_t DbGetCurrentViewId(int32_t* viewId) {
  KdbRef<Viewport> vp;
  int32_t st = DbRunBlock(kViewIdTexts, [&](DbChain& c) -> int32_t {
    KdbRef<ControlInfo> control;
    c.then([&] { return DbControlRow(control); });
    if (!c.ok()) return 0;
    if (control.currentVp_is_null()) return kDbNoCurrentViewport;
    vp = control.currentVp();
    return 0;
  });
  if (st != 0) return st;
  *viewId = 0;
  // A KdbException while following the view reference still answers 0 and leaves the id at 0, so
  // callers should test the id as well as the result.
  try {
    if (vp.isNull() || vp.currentView_is_null()) return kDbNoSuchView;
    *viewId = vp.currentView().id();
  } catch (const KdbException&) {
  }
  return 0;
}

int32_t DbGetView(DbViewRecord* view) {
  return DbRunBlock(kViewTexts, [&](DbChain& c) {
    KdbRef<View> v;
    c.then([&] { return View::lookup(v, view->id, Db::m_current); });
    c.apply([&] {
      // The fields are gathered in a copy and stored at the end, so an exception partway leaves
      // the caller's record as it was.
      DbViewRecord r = *view;
      DbCopyText(r.name, v.name(), sizeof r.name - 1);
      r.clippingFlag = v.clippingFlag();
      r.cappingFlag = v.cappingFlag();
      readPoint(v.projRefPoint(), r.projRefPoint, 3);
      readPoint(v.refPoint(), r.refPoint, 3);
      readPoint(v.planeNormal(), r.planeNormal, 3);
      readPoint(v.upVector(), r.upVector, 3);
      readPoint(v.center(), r.center, 2);
      r.zoom = v.zoom();
      r.projectionType = v.projectionType();
      readPoint(v.modelScale(), r.modelScale, 3);
      readPoint(v.screenScale(), r.screenScale, 2);
      r.planeDistance = v.planeDistance();
      r.backPlaneDistance = v.backPlaneDistance();
      r.frontPlaneDistance = v.frontPlaneDistance();
      r.userFlag = v.userFlag();
      *view = r;
    });
  });
}
