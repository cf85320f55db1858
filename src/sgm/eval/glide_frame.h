#pragma once
// The moving frame that glide surfaces and glide solids carry along their
// path: the unit tangent T, the side vector B = (W x T) / |W x T| and
// M = T x B, each with its first and second derivatives along the path
// (three 3-vectors). path holds two curve result sets: the path point with
// three derivatives, then the orientation field W with its derivatives; a
// field of squared length below 1e-6 gives way to a fixed vector. False when
// the path tangent or the side vector vanishes.
bool sgmGlideFrame(const double* path, double* T, double* B, double* M);
