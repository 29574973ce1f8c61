/*
 * Fills a MatchParams record with the engine's default tuning values. The designated initialisers
 * name all 28 fields in declaration order, reserved ones included, so the one assignment replaces
 * the whole record and no earlier value survives.
 */
#include "engine/stitch_pair.h"

bool InitMatchParams(MatchParams* params) {
  if (params == nullptr) return false;
  *params = MatchParams{
      .matchMethod = 3,
      .reduceMethod = 3,
      .minOverlapPct = 10,
      .maxOverlapPct = 75,
      .coarseShiftPct = 20,
      .maxShiftPct = 70,
      .stepX = 1,
      .stepY = 1,
      .coarseLong = 160,
      .coarseShort = 120,
      .levelScale = 2,
      .levelFactor = 2,
      .refineRange = 3,
      .hintRangeXPct = 10,
      .hintRangeYPct = 10,
      .reserved15 = 1,
      .reserved16 = 4,
      .reserved17 = 1,
      .reserved18 = 1,
      .reserved19 = 17,
      .reserved20 = 17,
      .reserved21 = 1,
      .reserved22 = 1,
      .reserved23 = 10,
      .reserved24 = 10,
      .blendPct = 30,
      .reserved26 = 21,
      .reserved27 = 10,
  };
  // True only once every field has been overwritten.
  return true;
}
