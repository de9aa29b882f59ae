// Geometric tests of the world, collision and game code. All are pure: they read their
// arguments and write only their out-parameters; results are 1 for true, 0 for false.
#pragma once

#include "foundation/Matrix.h"

// Outcode of p against the box: 0x01 x > max.x, else 0x02 x < min.x; 0x04 y > max.y, else
// 0x08 y < min.y; 0x20 z > max.z, else 0x10 z < min.z.
int BoxOutcode(const CBRG_Vector3& min, const CBRG_Vector3& max, const CBRG_Vector3& p);
// The point where the segment p0 -> p1 enters the box (an end point inside is taken as is).
// 0 when both ends lie outside one face, or no face crossing lies inside its rectangle.
int ClipSegmentToBox(const CBRG_Vector3& min, const CBRG_Vector3& max, const CBRG_Vector3& p0,
                     const CBRG_Vector3& p1, CBRG_Vector3* out);
// 1 when p and a lie on the same side of the line through b and c, with a margin of 0.005.
int SameSide(const CBRG_Vector3& p, const CBRG_Vector3& a, const CBRG_Vector3& b, const CBRG_Vector3& c);
// 1 when p lies inside the triangle; points on or very near an edge count as outside.
int PointInTriangle(const CBRG_Vector3& p, const CBRG_Vector3 v[3]);
void ClosestPointOnSegment(const CBRG_Vector3& a, const CBRG_Vector3& b, const CBRG_Vector3& p, CBRG_Vector3* out);
// Nearest point to p on the triangle's three edges (the face interior is not considered);
// the earlier edge wins ties.
void ClosestPointOnTriangle(const CBRG_Vector3 v[3], const CBRG_Vector3& p, CBRG_Vector3* out);
// Ray (unit dir) against a sphere within maxDist; outT is a fraction of maxDist. No hit when
// the centre lies behind the origin, even from inside the sphere.
int IntersectRaySphere(const CBRG_Vector3& origin, const CBRG_Vector3& dir, float maxDist, const CBRG_Vector3& centre,
                       float radius, float* outT, CBRG_Vector3* outPoint);
// Ray against an oriented box (rows 0..2 of box are its unit axes, row 3 its centre). outT is
// the entry distance, or the exit distance when the origin is inside.
int IntersectRayBox(const CBRG_Matrix& box, const float halfExtents[3], const CBRG_Vector3& origin,
                    const CBRG_Vector3& dir, float* outT);
// Single-sided: only triangles whose normal (v1 - v0) x (v2 - v0) points along the ray are
// hit. outT is not compared with 0 (hits behind the origin come back negative).
int IntersectRayTriangle(const CBRG_Vector3& origin, const CBRG_Vector3& dir, const CBRG_Vector3& v0,
                         const CBRG_Vector3& v1, const CBRG_Vector3& v2, float* outT, float* outU, float* outV);
// Axis-aligned boxes by centre and half-extents; touching boxes overlap.
int TestAabbOverlap(const CBRG_Vector3& centreA, const CBRG_Vector3& extentA, const CBRG_Vector3& centreB,
                    const CBRG_Vector3& extentB);
// Axis-aligned box A against an oriented box B (axes rows 0..2 of m, centre row 3) by
// separating axes with a 0.00001 margin.
int TestBoxOverlap(const CBRG_Vector3& centreA, const CBRG_Vector3& extentA, const CBRG_Matrix& m,
                   const CBRG_Vector3& extentB);
// The eight corners of the box of half-extents e through m, in the order (-x,-y,+z),
// (+x,-y,+z), (-x,+y,+z), (+x,+y,+z), (-x,-y,-z), (+x,-y,-z), (-x,+y,-z), (+x,+y,-z).
void TransformBoxCorners(const CBRG_Matrix& m, const CBRG_Vector3& e, CBRG_Vector3 out[8]);
