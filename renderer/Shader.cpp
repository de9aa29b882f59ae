// Stage shaders: the stage-shader file grammar, copies, buckets and the stage states.
#include "renderer/Shader.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/FileSystem.h"
#include "platform/sys/Sys.h"
#include "foundation/Tokens.h"
#include "renderer/Renderer.h"
#include "renderer/UserShaderEffects.h"

using namespace platform;
using namespace platform::gfx;

// The position in this table is also the bit in stageMask, the slot in stageValues and the
// position in kStageTypeNames, so the two tables must keep the same order. D3DTSS_TEXCOORDINDEX
// stands at position 10: its bit is 1 << 10 = 1024 and its value goes to stageValues[10].
const DWORD kShaderStageTypes[ShaderStage::kStageTypes] = {
    D3DTSS_COLOROP,      D3DTSS_COLORARG1,    D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,         D3DTSS_ALPHAARG1,
    D3DTSS_ALPHAARG2,    D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01,  D3DTSS_BUMPENVMAT10,    D3DTSS_BUMPENVMAT11,
    D3DTSS_TEXCOORDINDEX, D3DTSS_BUMPENVLSCALE, D3DTSS_BUMPENVLOFFSET, D3DTSS_TEXTURETRANSFORMFLAGS,
    D3DTSS_COLORARG0,    D3DTSS_ALPHAARG0,    D3DTSS_RESULTARG,
};

namespace {
constexpr int kMaxStages = 8;
// The lookups in kNamedKeys that are defined elsewhere have to report a miss with this same value,
// because ApplyKey tests them all against it.
constexpr int32_t kNotFound = kNameNotFound;

struct NamedValue {
  const char* name;
  int32_t value;
};

constexpr NamedValue kFilters[] = {{"NONE", 0}, {"POINT", 1}, {"LINEAR", 2}, {"ANISOTROPIC", 3},
                                   {"PYRAMIDALQUAD", 6}, {"GAUSSIANQUAD", 7}};
constexpr NamedValue kAddresses[] = {{"WRAP", 1}, {"MIRROR", 2}, {"CLAMP", 3}, {"BORDER", 4}, {"MIRRORONCE", 5}};
// The projected entries combine Direct3D's projected flag, 256, with a coordinate count: 259 is
// 256 + 3 and 258 is 256 + 2.
constexpr NamedValue kTransformFlags[] = {{"DISABLE", 0}, {"COUNT1", 1}, {"COUNT2", 2},      {"COUNT3", 3},
                                          {"COUNT4", 4},  {"PROJECTED", 259}, {"PROJECTED2", 258}};
// These modes sit in the upper 16 bits and leave the coordinate set in the lower bits at 0. A
// plain set number is accepted as a decimal by ApplyKey instead.
constexpr NamedValue kCoordIndices[] = {{"PASSTHRU", 0},
                                        {"CAMERASPACENORMAL", 0x10000},
                                        {"CAMERASPACEPOSITION", 0x20000},
                                        {"CAMERASPACEREFLECTIONVECTOR", 0x30000}};
constexpr const char* kStageTypeNames[ShaderStage::kStageTypes] = {
    "COLOROP",     "COLORARG1",     "COLORARG2",      "ALPHAOP",   "ALPHAARG1", "ALPHAARG2",
    "BUMPENVMAT00", "BUMPENVMAT01", "BUMPENVMAT10",   "BUMPENVMAT11", "TEXCOORDINDEX", "BUMPENVLSCALE",
    "BUMPENVLOFFSET", "TEXTURETRANSFORMFLAGS", "COLORARG0", "ALPHAARG0", "RESULTARG"};

template <size_t N>
int32_t Lookup(const NamedValue (&table)[N], const char* name) {
  for (const NamedValue& entry : table)
    if (strcasecmp(entry.name, name) == 0) return entry.value;
  return kNotFound;
}

// A whole-token decimal integer.
bool ParseDecimal(const char* token, int32_t* value) {
  // strtol would turn an empty token into 0 with nothing left over, which the check below would
  // accept.
  if (!*token) return false;
  char* end = nullptr;
  const long parsed = std::strtol(token, &end, 10);
  // Text left behind the digits rejects the token, so "12a" fails. On failure *value keeps what it
  // held, and callers rely on that to leave a state alone.
  if (*end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

int StageBit(DWORD type) {
  for (int k = 0; k < ShaderStage::kStageTypes; ++k)
    if (kShaderStageTypes[k] == type) return k;
  return -1;
}

// The type must be one of kShaderStageTypes, since the bit that StageBit finds is used as an index
// without a check. The callers here take their types from the key tables or from that array.
void SetStageValue(ShaderStage* stage, DWORD type, int32_t value) {
  const int bit = StageBit(type);
  stage->stageValues[bit] = value;
  stage->stageMask |= 1 << bit;
}

// Sampler types count from 1 while slots and bits count from 0: D3DSAMP_MAGFILTER is 5, so its
// value goes to slot 4 and sets bit 16.
void SetSamplerValue(ShaderStage* stage, DWORD type, int32_t value) {
  stage->samplerValues[type - 1] = value;
  stage->samplerMask |= 1 << (type - 1);
}

int32_t LookupFilter(const char* name) { return Lookup(kFilters, name); }
int32_t LookupAddress(const char* name) { return Lookup(kAddresses, name); }
int32_t LookupTransformFlags(const char* name) { return Lookup(kTransformFlags, name); }

// Keys whose value is a name from a table, with the state they set.
struct NamedKey {
  const char* key;
  // Tells which of two enumerations the type belongs to. Their numbers overlap (D3DSAMP_ADDRESSU
  // and D3DTSS_COLOROP are both 1), so the type alone could not pick the right array.
  bool sampler;
  DWORD type;
  int32_t (*lookup)(const char* name);
};
const NamedKey kNamedKeys[] = {
    {"magfilter", true, D3DSAMP_MAGFILTER, LookupFilter},
    {"minfilter", true, D3DSAMP_MINFILTER, LookupFilter},
    {"mipfilter", true, D3DSAMP_MIPFILTER, LookupFilter},
    {"addressu", true, D3DSAMP_ADDRESSU, LookupAddress},
    {"addressv", true, D3DSAMP_ADDRESSV, LookupAddress},
    {"addressw", true, D3DSAMP_ADDRESSW, LookupAddress},
    {"colorop", false, D3DTSS_COLOROP, LookupTextureOperation},
    {"alphaop", false, D3DTSS_ALPHAOP, LookupTextureOperation},
    {"colorarg0", false, D3DTSS_COLORARG0, LookupTextureArgument},
    {"colorarg1", false, D3DTSS_COLORARG1, LookupTextureArgument},
    {"colorarg2", false, D3DTSS_COLORARG2, LookupTextureArgument},
    {"alphaarg0", false, D3DTSS_ALPHAARG0, LookupTextureArgument},
    {"alphaarg1", false, D3DTSS_ALPHAARG1, LookupTextureArgument},
    {"alphaarg2", false, D3DTSS_ALPHAARG2, LookupTextureArgument},
    {"resultarg", false, D3DTSS_RESULTARG, LookupTextureArgument},
    {"texturetransformflags", false, D3DTSS_TEXTURETRANSFORMFLAGS, LookupTransformFlags},
};

// Applies one key and its value; false when the key is none of the stage keys (no value taken).
bool ApplyKey(ShaderStage* stage, const char* key, const char* value) {
  int32_t number = 0;
  if (strcasecmp(key, "textureindex") == 0) {
    // An index outside 0 to 7 is ignored and the stage keeps its default, but the value still
    // counts as taken.
    if (ParseDecimal(value, &number) && number >= 0 && number <= 7) stage->textureIndex = number;
    return true;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (strcasecmp(key, named.key) != 0) continue;
    const int32_t found = named.lookup(value);
    // An unknown name leaves the state and its mask bit as they were. Returning true makes
    // ParseStage step over the bad value rather than read it as a key.
    if (found == kNotFound) return true;
    if (named.sampler) SetSamplerValue(stage, named.type, found);
    else SetStageValue(stage, named.type, found);
    return true;
  }
  if (strcasecmp(key, "texcoordindex") == 0) {
    // Names are tried before numbers: "2" is no name in the table and selects coordinate set 2,
    // while "2x" is neither and changes nothing.
    int32_t found = Lookup(kCoordIndices, value);
    if (found == kNotFound && !ParseDecimal(value, &found)) return true;
    SetStageValue(stage, D3DTSS_TEXCOORDINDEX, found);
    return true;
  }
  // The keys handled above have returned by now, which leaves the BUMPENV ones. Their decimal is
  // stored as the raw DWORD of the state, so a fraction such as "0.5" is not accepted.
  for (int k = 0; k < ShaderStage::kStageTypes; ++k) {
    if (strcasecmp(key, kStageTypeNames[k]) != 0) continue;
    if (ParseDecimal(value, &number)) SetStageValue(stage, kShaderStageTypes[k], number);
    return true;
  }
  return false;
}
}  // namespace

CBRG_Shader::CBRG_Shader() { std::memset(m_Name, 0, sizeof(m_Name)); }
CBRG_Shader::~CBRG_Shader() = default;

void CBRG_Shader::SetRenderer(CBRG_Renderer* renderer) {
  m_pRenderer = renderer;
  m_pDevice = renderer ? renderer->GetDevice() : nullptr;
}

HRESULT CBRG_Shader::Load(CBRG_FileSystem* fileSystem, const char* path) {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!fileSystem || Failed(fileSystem->LoadFile(path, &data, &size, 1))) return E_FAIL;
  Parse(reinterpret_cast<const char*>(data), size);
  fileSystem->FreeFile(data);
  return S_OK;
}

// Stage blocks are collected in a local array and written to the shader at the end. With three
// stages already present and one block in the file, stage 0 is replaced, stages 1 and 2 stay, and
// the count remains 3.
void CBRG_Shader::Parse(const char* text, uint32_t length) {
  ShaderStage read[kMaxStages];
  int32_t readCount = 0;
  char token[kMaxTokenLength + 1];
  uint32_t position = 0;
  while (position < length) {
    const uint32_t next = GetToken(text + position, token, length - position);
    if (next == 0) break;
    position += next;
    if (strcasecmp(token, "name") == 0) {
      const uint32_t step = GetToken(text + position, token, length - position);
      position += step;
      platform::StrCopy(m_Name, sizeof(m_Name), token);
    } else if (strcasecmp(token, "stage") == 0) {
      // Blocks past the device's eight stages are read and dropped.
      ShaderStage scratch;
      ShaderStage* stage = readCount < kMaxStages ? &read[readCount] : &scratch;
      // A block edits the stage already at its position, so keys it omits keep their old values
      // and mask bits. A new stage starts with empty masks and therefore sets no states.
      if (readCount < m_StageCount) *stage = m_pStages[readCount];
      else std::memset(stage, 0, sizeof(*stage));
      // The texture slot is not inherited: it returns to the stage's own number unless the block
      // has a textureindex key.
      stage->textureIndex = readCount < kMaxStages ? readCount : 0;
      position = ParseStage(stage, text, position, length);
      if (readCount < kMaxStages) ++readCount;
    }
  }
  if (readCount == 0) return;
  // The array grows when needed but does not shrink, so a shorter file leaves the later stages in
  // use.
  if (m_StageCount < readCount) {
    std::unique_ptr<ShaderStage[]> grown(new ShaderStage[readCount]);
    for (int32_t i = 0; i < m_StageCount; ++i) grown[i] = m_pStages[i];
    m_pStages = std::move(grown);
    m_StageCount = readCount;
  }
  for (int32_t i = 0; i < readCount; ++i) m_pStages[i] = read[i];
}

// Skips to the opening bracket, then reads key and value pairs up to the closing one. When the
// text runs out it returns length, which also ends the loop in Parse.
uint32_t CBRG_Shader::ParseStage(ShaderStage* stage, const char* text, uint32_t position, uint32_t length) {
  char key[kMaxTokenLength + 1];
  char value[kMaxTokenLength + 1];
  while (position < length) {
    const uint32_t step = GetToken(text + position, key, length - position);
    if (step == 0) return length;
    position += step;
    if (std::strcmp(key, "(") == 0) break;
  }
  while (position < length) {
    uint32_t step = GetToken(text + position, key, length - position);
    if (step == 0) return length;
    position += step;
    if (std::strcmp(key, ")") == 0) return position;
    step = GetToken(text + position, value, length - position);
    // A key without a value, or a value that closes the block, ends the block.
    if (step == 0) return length;
    if (std::strcmp(value, ")") == 0) {
      return position + step;
    }
    // After an unknown key only the key is passed, and its supposed value is read again as the
    // next key. In "foo colorop modulate", foo is dropped and colorop still gets its value.
    if (ApplyKey(stage, key, value)) position += step;
  }
  return position;
}

// The source must be a different object, because this shader's stages are released before the
// source's are read.
void CBRG_Shader::CopyFrom(const CBRG_Shader& other) {
  std::memcpy(m_Name, other.m_Name, sizeof(m_Name));
  m_StageCount = other.m_StageCount;
  m_pStages.reset(m_StageCount ? new ShaderStage[m_StageCount] : nullptr);
  for (int32_t i = 0; i < m_StageCount; ++i) m_pStages[i] = other.m_pStages[i];
  m_pRenderer = other.m_pRenderer;
  m_pDevice = other.m_pDevice;
  CreateBuckets(other.m_LayerCount);
}

// The old buckets are replaced, so entries still queued in them are lost. A negative count is
// treated as zero.
void CBRG_Shader::CreateBuckets(int32_t layerCount) {
  if (layerCount < 0) layerCount = 0;
  m_pBuckets.reset(layerCount ? new CBRG_EntryArray[layerCount] : nullptr);
  for (int32_t i = 0; i < layerCount; ++i) m_pBuckets[i].Create(kBucketRoom);
  m_LayerCount = layerCount;
}

void CBRG_Shader::ApplyStates() {
  if (!m_pRenderer || m_pRenderer->Frame().memory.currentShader == this) return;
  CBRG_StateCache& cache = m_pRenderer->StateCache();
  // States without a mask bit are not sent, so they keep whatever was set before this shader.
  for (int32_t i = 0; i < m_StageCount; ++i) {
    const ShaderStage& stage = m_pStages[i];
    for (int k = 0; k < ShaderStage::kStageTypes; ++k)
      if (stage.stageMask & (1 << k))
        cache.SetTextureStageState(static_cast<DWORD>(i), kShaderStageTypes[k], static_cast<DWORD>(stage.stageValues[k]));
    for (int k = 0; k < ShaderStage::kSamplerTypes; ++k)
      if (stage.samplerMask & (1 << k))
        cache.SetSamplerState(static_cast<DWORD>(i), static_cast<DWORD>(k + 1), static_cast<DWORD>(stage.samplerValues[k]));
  }
  // The fixed-function pipeline ends at the first stage whose colour operation is disabled. A
  // two-stage shader disables stage 2, so what an earlier shader left there is not blended in.
  if (m_StageCount < 7) cache.SetTextureStageState(static_cast<DWORD>(m_StageCount), D3DTSS_COLOROP, D3DTOP_DISABLE);
}
