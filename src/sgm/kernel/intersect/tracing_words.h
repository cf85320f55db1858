#pragma once
// The intersection kernel's process-wide tracing words. The surface/surface
// and surface/plane drivers and their set-ups write them; the seed, stepping,
// clipping and cutting routines read them. Surface 1 and surface 2 are the
// first and second surface of the current surface/surface trace in the
// tracing driver's argument order. Not reentrant: one trace at a time.
#include <cstdint>

struct SgmTracingWords {
  // Step tolerance of the tracing steps: 0.01 x the driver's tolerance for
  // two surfaces, 0.1 x for a surface and a plane.
  float TRACE_STEP_TOL = 0.0f;
  // Distance under which two seeds count as one, then the step length.
  float TRACE_SEED_DIST = 0.5f;

  // Surface/surface trace. Closure in u and v (1 or 0) of each surface.
  int32_t SSI_CLOSED_U1 = 0, SSI_CLOSED_V1 = 0, SSI_CLOSED_U2 = 0, SSI_CLOSED_V2 = 0;
  // 1 when the surface's no-clamp header word (24) equals 1.
  int32_t SSI_NO_CLAMP_1 = 0, SSI_NO_CLAMP_2 = 0;
  // Collapsed-edge records: direction (0 none, 1 the edges u = 0 and u = 1,
  // 2 the edges v = 0 and v = 1), edge at parameter 0, edge at parameter 1.
  int32_t SSI_COLLAPSED_DIR_1 = 0, SSI_COLLAPSED_AT0_1 = 0, SSI_COLLAPSED_AT1_1 = 0;
  int32_t SSI_COLLAPSED_DIR_2 = 0, SSI_COLLAPSED_AT0_2 = 0, SSI_COLLAPSED_AT1_2 = 0;
  // Word-pool indexes of the surfaces' sample grids; 0 until built.
  int64_t SSI_GRID_1 = 0, SSI_GRID_2 = 0;

  // Surface/plane trace (or the trimmed surface being cut). A collapsed edge
  // lies on the plane: any, the one at 0, the one at 1.
  int32_t SPI_COLLAPSED_ON_PLANE = 0, SPI_AT0_ON_PLANE = 0, SPI_AT1_ON_PLANE = 0;
  // Single-precision machine epsilon.
  float SPI_MACHINE_EPS = 0.0f;
  int32_t SPI_CLOSED_U = 0, SPI_CLOSED_V = 0;
  int32_t SPI_NO_CLAMP = 0;
  int32_t SPI_COLLAPSED_DIR = 0, SPI_COLLAPSED_AT0 = 0, SPI_COLLAPSED_AT1 = 0;
};

// The one set of words of the process.
SgmTracingWords& SgmTracingWordsGet();
// Back to the values above. The sample grids are not released: their owner
// (the surface/surface driver) releases them.
void SgmTracingWordsReset();
