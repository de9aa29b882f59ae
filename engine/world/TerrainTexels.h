// Which texels of a patch group's 256 x 256 layer alpha map the drawing of one of its patches can
// sample. Read by the landscape (which layers a patch shows) and by the terrain writers (which
// layers a generated patch lists), so both agree on a patch's reach.
#pragma once

namespace terrain {

constexpr int kLayerMapTexels = 256;

// Along one side, the patch at `place` (0 to 11 in its group) spans the map coordinates
// 256 place / 12 to 256 (place + 1) / 12. A filtered sample reads the texels on both sides of
// its point, so the span reaches from the texel left of its first centre to the one right of its
// last: [first, last], clamped into the map. At the group's border a clamping sampler reads the
// edge texel and a wrapping one the texel on the opposite edge: `other`, -1 inside the group.
struct PatchTexelSpan {
  int first = 0;
  int last = 0;
  int other = -1;
};

constexpr int FloorDivide(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

constexpr PatchTexelSpan PatchTexels(int place) {
  // floor(256 p / 12 - 1/2) = floor((128 p - 3) / 6)
  const int first = FloorDivide(128 * place - 3, 6);
  const int last = FloorDivide(128 * (place + 1) - 3, 6) + 1;
  PatchTexelSpan span;
  span.first = first < 0 ? 0 : first;
  span.last = last >= kLayerMapTexels ? kLayerMapTexels - 1 : last;
  span.other = first < 0 ? kLayerMapTexels - 1 : last >= kLayerMapTexels ? 0 : -1;
  return span;
}

// Calls visit(x, y) for every texel the patch at (column, row) of its group can sample.
template <class Visit>
void ForEachPatchTexel(int column, int row, Visit visit) {
  const PatchTexelSpan xs = PatchTexels(column), ys = PatchTexels(row);
  const auto eachX = [&](int y) {
    for (int x = xs.first; x <= xs.last; ++x) visit(x, y);
    if (xs.other >= 0) visit(xs.other, y);
  };
  for (int y = ys.first; y <= ys.last; ++y) eachX(y);
  if (ys.other >= 0) eachX(ys.other);
}

}  // namespace terrain
