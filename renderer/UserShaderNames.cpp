// The name tables of material and stage-shader files and the per-frame matrix arrays.
#include <strings.h>

#include "renderer/UserShaderEffects.h"

namespace {

// Translates the words of material files into numbers and stores matrices for the length of a
// frame. Each public lookup passes its own table to one shared linear search that ignores case.
// Zero is a real value in two tables, "FALSE" and "DIFFUSE", so a failed search answers with
// kNameNotFound and callers must compare against that. AppendFrameMatrix is independent of the
// tables and hands out pointers into an array that its caller owns.
struct NamedValue {
  int32_t value;
  const char* name;
};

const NamedValue kTextureOperations[] = {
    {1, "DISABLE"},
    {2, "SELECTARG1"},
    {3, "SELECTARG2"},
    {4, "MODULATE"},
    {5, "MODULATE2X"},
    {6, "MODULATE4X"},
    {7, "ADD"},
    {8, "ADDSIGNED"},
    {9, "ADDSIGNED2X"},
    {10, "SUBTRACT"},
    {11, "ADDSMOOTH"},
    {12, "BLENDDIFFUSEALPHA"},
    {13, "BLENDTEXTUREALPHA"},
    {14, "BLENDFACTORALPHA"},
    {15, "BLENDTEXTUREALPHAPM"},
    {16, "BLENDCURRENTALPHA"},
    {17, "PREMODULATE"},
    {18, "MODULATEALPHA_ADDCOLOR"},
    {19, "MODULATECOLOR_ADDALPHA"},
    {20, "MODULATEINVALPHA_ADDCOLOR"},
    {21, "MODULATEINVCOLOR_ADDALPHA"},
    {22, "BUMPENVMAP"},
    {23, "BUMPENVMAPLUMINANCE"},
    {24, "DOTPRODUCT3"},
};

const NamedValue kBlends[] = {
    {1, "ZERO"},         {2, "ONE"},           {3, "SRCCOLOR"},     {4, "INVSRCCOLOR"},   {5, "SRCALPHA"},
    {6, "INVSRCALPHA"},  {7, "DESTALPHA"},     {8, "INVDESTALPHA"}, {9, "DESTCOLOR"},     {10, "INVDESTCOLOR"},
    {11, "SRCALPHASAT"}, {12, "BOTHSRCALPHA"}, {13, "BOTHINVSRCALPHA"},
};

const NamedValue kComparisons[] = {
    {0, "FALSE"},   {1, "NEVER"},    {2, "LESS"},         {3, "EQUAL"}, {4, "LESSEQUAL"},
    {5, "GREATER"}, {6, "NOTEQUAL"}, {7, "GREATEREQUAL"}, {8, "ALWAYS"},
};

const NamedValue kTextureArguments[] = {
    {1, "CURRENT"}, {0, "DIFFUSE"}, {15, "SELECTMASK"}, {4, "SPECULAR"}, {5, "TEMP"}, {2, "TEXTURE"}, {3, "TFACTOR"},
};

// The table length is deduced from the array reference, so a new row needs no count to be updated.
template <size_t N>
int32_t Lookup(const NamedValue (&table)[N], const char* name) {
  if (!name) return kNameNotFound;
  for (const NamedValue& entry : table)
    if (strcasecmp(entry.name, name) == 0) return entry.value;
  return kNameNotFound;
}

}  // namespace

int32_t LookupTextureOperation(const char* name) { return Lookup(kTextureOperations, name); }
int32_t LookupBlend(const char* name) { return Lookup(kBlends, name); }
int32_t LookupComparison(const char* name) { return Lookup(kComparisons, name); }
int32_t LookupTextureArgument(const char* name) { return Lookup(kTextureArguments, name); }

CBRG_Matrix* AppendFrameMatrix(FrameMatrixArray* array, const CBRG_Matrix& matrix) {
  if (!array || !array->items) return nullptr;
  // A full array drops the new matrix: with capacity 2 and both places used, a third call stores
  // nothing and returns items[1], so the caller then shares the matrix appended before.
  if (array->count < array->capacity) array->items[array->count++] = matrix;
  return array->count > 0 ? &array->items[array->count - 1] : nullptr;
}
