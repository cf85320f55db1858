/*
 * Keeps the factory and the cached evaluators in one function-local static, built at first use and
 * then shared by all callers.
 */
#include "regions/femeval/region_factory.h"

namespace {

struct RegionObjects {
  RegnFactory factory;
  RegnCachedEvaluators evaluators;
  RegnIntList spareList;
};

RegionObjects& objects() {
  static RegionObjects o;
  return o;
}

}  // namespace

RegnFactory& RegnGetFactory() { return objects().factory; }

RegnAppRegion createAppRegion(int32_t lbcId, int32_t regionId) {
  return RegnGetFactory().createAppRegion(lbcId, regionId);
}

RegnCachedEvaluators& RegnGetCachedEvaluators() { return objects().evaluators; }
