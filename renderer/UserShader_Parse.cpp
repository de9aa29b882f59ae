// The ".ush" material parser: keywords read token by token, unknown tokens skipped.
#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/FileSystem.h"
#include "platform/sys/Sys.h"
#include "foundation/Tokens.h"
#include "renderer/Log.h"
#include "renderer/TokenCursor.h"
#include "renderer/UserShader.h"
#include "renderer/UserShaderEffects.h"

namespace {

// Reads a material file into the fields of a CBRG_UserShader. Parse loads the file, takes one
// token after another and looks it up in the keyword table; the handler found there consumes its
// own values from the same cursor, so the loop goes on right behind the statement. A handler that
// returns false ends the loop and fails the file, which here happens for unknown comparison and
// blend names, while stages out of range are only skipped. Uv blocks go through ParseUvMod, which
// uses a second cursor over the same text.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr int32_t kMaxZBias = 16;
constexpr int32_t kEmbmStages = 8;

void WarnStage(const char* path, const char* keyword, const char* index) {
  LogPrint(&g_RendererLog, "WARNING::User shader %s: stage %s after %s is out of range, statement skipped!\n", path,
           index, keyword);
}

// One statement's reader: the shader, the tokens and the file name for messages.
struct Statement {
  CBRG_UserShader& shader;
  TokenCursor& reader;
  // The whole text and its size travel along because ParseUvMod opens its own cursor on them.
  const char* text;
  uint32_t size;
  const char* path;
  const char* keyword;
};
// False when the statement makes the whole file fail.
using StatementHandler = bool (*)(Statement& s);

bool ParseZEnable(Statement& s) {
  s.reader.Next();
  // Every token other than "false" switches the state on, not just "true".
  s.shader.m_ZEnable = s.reader.Is("false") ? 0 : 1;
  return true;
}

bool ParseZWriteEnable(Statement& s) {
  s.reader.Next();
  s.shader.m_ZWriteEnable = s.reader.Is("false") ? 0 : 1;
  return true;
}

bool ParseZBias(Statement& s) {
  const int32_t bias = s.reader.NextInt(0);
  // Values above the limit are cut down to it, so 20 is stored as 16.
  s.shader.m_ZBias = bias > kMaxZBias ? kMaxZBias : bias;
  return true;
}

bool ParseCull(Statement& s) {
  s.reader.Next();
  // A word that is none of the three stores 0 and does not fail the file.
  s.shader.m_Cull = s.reader.Is("none") ? 1 : s.reader.Is("CW") ? 2 : s.reader.Is("CCW") ? 3 : 0;
  return true;
}

bool ParseAlphaFunc(Statement& s) {
  s.reader.Next();
  const int32_t function = LookupComparison(s.reader.Token());
  if (function == kNameNotFound) return false;
  s.shader.m_AlphaFunc = function;
  // "FALSE" is followed by no reference value. Reading one anyway would swallow the next keyword.
  if (function != 0) {
    s.reader.Next();
    s.shader.m_AlphaRef = s.reader.TokenInt();
  }
  return true;
}

bool ParseSort(Statement& s) {
  s.reader.Next();
  // Another word is consumed but leaves the earlier setting as it was.
  if (s.reader.Is("true")) s.shader.m_Sort = 1;
  else if (s.reader.Is("false")) s.shader.m_Sort = 0;
  return true;
}

bool ParseBlend(Statement& s) {
  s.reader.Next();
  const int32_t source = LookupBlend(s.reader.Token());
  s.reader.Next();
  const int32_t destination = LookupBlend(s.reader.Token());
  // Both names are read and checked before anything is stored, so a bad pair leaves the blend
  // fields untouched.
  if (source == kNameNotFound || destination == kNameNotFound) return false;
  s.shader.m_SrcBlend = source;
  s.shader.m_DestBlend = destination;
  s.shader.m_BlendOn = 1;
  return true;
}

bool ParseNoBlend(Statement& s) {
  s.shader.m_BlendOn = 0;
  return true;
}

bool ParseVfx(Statement& s) {
  s.reader.Next();
  const TokenCursor& r = s.reader;
  const int32_t mode = r.Is("reflect")             ? 1
                       : r.Is("refract")           ? 2
                       : r.Is("reflectandrefract") ? 3
                       : r.Is("bump")              ? 4
                       : r.Is("spheremap")         ? 5
                                                   : 0;
  s.shader.m_VfxMode = mode;
  // Modes 1 and 4 take no number in the file. The reset keeps them from inheriting the parameter
  // of an earlier "vfx" statement.
  s.shader.m_VfxParameter = 0.0f;
  if (mode == 2 || mode == 3 || mode == 5) s.shader.m_VfxParameter = s.reader.NextFloat(0.0f);
  return true;
}

bool ParseDeform(Statement& s) {
  s.shader.m_DeformOn = 1;
  for (float& value : s.shader.m_Deform) value = s.reader.NextFloat(0.0f);
  return true;
}

bool ParseUvModStatement(Statement& s) {
  s.reader.Next();
  if (!s.reader.IsNumber()) return true;  // the statement ends at the index
  const int32_t stage = s.reader.TokenInt();
  if (stage < 0) {
    WarnStage(s.path, s.keyword, s.reader.Token());
    return true;
  }
  // Uv slots exist for stages 0 and 1 only. For a higher index the main loop runs on into the
  // block and skips the tokens it does not know.
  if (stage >= 2) return true;
  // ParseUvMod works on a cursor of its own, so the position is handed over and taken back.
  // Without the Seek the main loop would go through the block a second time.
  uint32_t position = s.reader.Position();
  s.shader.ParseUvMod(stage, s.text, &position, s.size);
  s.reader.Seek(position);
  return true;
}

// "colourop", "alphaop" and the four argument keywords: a stage index and a value name.
bool ParseStageValue(Statement& s) {
  s.reader.Next();
  if (!s.reader.IsNumber()) return true;
  char index[kMaxTokenLength + 1];
  // The index is copied because the cursor moves on to the value name before the range check, and
  // the warning still has to print the index. Reading the name first also means a skipped
  // statement is consumed whole.
  platform::StrCopy(index, sizeof(index), s.reader.Token());
  const int32_t stage = s.reader.TokenInt();
  s.reader.Next();
  if (stage < 0 || stage >= CBRG_UserShader::kStages) {
    WarnStage(s.path, s.keyword, index);
    return true;
  }
  UserShaderStage& record = s.shader.m_Stages[stage];
  const char* keyword = s.keyword;
  const bool isOp = strcasecmp(keyword, "colourop") == 0 || strcasecmp(keyword, "alphaop") == 0;
  const int32_t value = isOp ? LookupTextureOperation(s.reader.Token()) : LookupTextureArgument(s.reader.Token());
  // An unknown value name skips this statement alone; the field keeps what it had and the file
  // still parses.
  if (value == kNameNotFound) return true;
  // Arguments are stored one higher than in their table: "DIFFUSE", 0 there, becomes 1, and
  // "TEXTURE" becomes 3. The zero that Parse writes into each stage can then not be mistaken for
  // "DIFFUSE". Operations start at 1 and are stored unchanged.
  int32_t* field = strcasecmp(keyword, "colourop") == 0     ? &record.colourOp
                   : strcasecmp(keyword, "alphaop") == 0    ? &record.alphaOp
                   : strcasecmp(keyword, "colourarg1") == 0 ? &record.colourArg1
                   : strcasecmp(keyword, "colourarg2") == 0 ? &record.colourArg2
                   : strcasecmp(keyword, "alphaarg1") == 0  ? &record.alphaArg1
                                                            : &record.alphaArg2;
  *field = isOp ? value : value + 1;
  return true;
}

// "EMBM" mode stage scale speed: all four tokens are consumed; the first of stage, scale and
// speed that is no number switches the mode off and keeps what was stored before it. A stage
// outside 0..7 skips the whole statement.
bool ParseEmbm(Statement& s) {
  char tokens[4][kMaxTokenLength + 1];
  bool numbers[4];
  for (int i = 0; i < 4; ++i) {
    s.reader.Next();
    platform::StrCopy(tokens[i], sizeof(tokens[i]), s.reader.Token());
    numbers[i] = s.reader.IsNumber();
  }
  if (numbers[1]) {
    // The stage is read in 64 bits, so that 4294967297 is refused here instead of being narrowed
    // to 1 further down.
    const long long stage = std::strtoll(tokens[1], nullptr, 10);
    if (stage < 0 || stage >= kEmbmStages) {
      WarnStage(s.path, s.keyword, tokens[1]);
      return true;
    }
  }
  CBRG_UserShader& shader = s.shader;
  shader.m_EmbmMode = numbers[0] ? static_cast<int32_t>(std::strtol(tokens[0], nullptr, 10)) : 0;
  // Fields are stored in file order up to the first bad one: "EMBM 2 1 x 3" stores stage 1, leaves
  // scale and speed alone and ends with mode 0.
  if (!numbers[1]) {
    shader.m_EmbmMode = 0;
    return true;
  }
  shader.m_EmbmStage = static_cast<int32_t>(std::strtol(tokens[1], nullptr, 10));
  if (!numbers[2]) {
    shader.m_EmbmMode = 0;
    return true;
  }
  shader.m_EmbmScale = std::strtof(tokens[2], nullptr);
  if (!numbers[3]) {
    shader.m_EmbmMode = 0;
    return true;
  }
  shader.m_EmbmSpeed = std::strtof(tokens[3], nullptr);
  return true;
}

struct KeywordEntry {
  const char* name;
  StatementHandler handler;
};

// Handlers that serve several keywords tell them apart by the name in the statement, so an entry's
// spelling here must match what ParseStageValue compares.
const KeywordEntry kKeywords[] = {
    {"zenable", ParseZEnable},
    {"zwriteenable", ParseZWriteEnable},
    {"zbias", ParseZBias},
    {"cull", ParseCull},
    {"alphafunc", ParseAlphaFunc},
    {"sort", ParseSort},
    {"blend", ParseBlend},
    {"noblend", ParseNoBlend},
    {"vfx", ParseVfx},
    {"deform", ParseDeform},
    {"uvmod", ParseUvModStatement},
    {"colourop", ParseStageValue},
    {"alphaop", ParseStageValue},
    {"colourarg1", ParseStageValue},
    {"colourarg2", ParseStageValue},
    {"alphaarg1", ParseStageValue},
    {"alphaarg2", ParseStageValue},
    {"EMBM", ParseEmbm},
};

const KeywordEntry* FindKeyword(const char* token) {
  for (const KeywordEntry& entry : kKeywords)
    if (strcasecmp(entry.name, token) == 0) return &entry;
  return nullptr;
}

// Reads one uv-modifier kind's values into a new object.
UvModifier* ReadModifier(TokenCursor& reader, int32_t kind) {
  auto* modifier = new UvModifier();
  modifier->kind = kind;
  if (kind == UvModifier::kLinear) {
    // ComputeUvMatrix reads these by position: start, speed and factor for linear; amplitude,
    // frequency, phase and frequency factor for the waveform.
    modifier->values[0] = reader.NextFloat(0.0f);
    modifier->values[1] = reader.NextFloat(0.0f);
    modifier->values[2] = reader.NextFloat(10.0f);
  } else if (kind == UvModifier::kWaveform) {
    for (int i = 0; i < 4; ++i) modifier->values[i] = reader.NextFloat(0.0f);
  } else {
    // The file gives the start angle in degrees, so 90 becomes about 1.571. The speed is not
    // converted and acts as radians per unit of time.
    modifier->values[0] = reader.NextFloat(0.0f) * kDegreesToRadians;
    modifier->values[1] = reader.NextFloat(10.0f);
  }
  return modifier;
}

void ReplaceScale(UvScale*& slot, float uAmplitude, float vAmplitude, float uFrequency, float vFrequency) {
  // The slot owns its object, so a repeated scale statement frees the earlier one before it takes
  // the new one.
  delete slot;
  slot = new UvScale{uAmplitude, vAmplitude, uFrequency, vFrequency};
}

}  // namespace

int CBRG_UserShader::ParseUvMod(int stage, const char* text, uint32_t* position, uint32_t end) {
  if (stage < 0 || stage > 1 || !text || !position) return 0;
  TokenCursor reader(text, *position, end);
  // Tokens before the opening parenthesis are passed over. If none is found, the cursor has run to
  // the end of the text and nothing is stored.
  bool open = false;
  while (!open && reader.Next()) open = std::strcmp(reader.Token(), "(") == 0;
  int counter = 0;
  // Only modifiers raise the counter, so scales may stand beside two of them. After the second
  // modifier the loop stops without waiting for the closing parenthesis, and the main loop reads
  // what is left.
  while (open && counter < 2 && reader.Next()) {
    if (std::strcmp(reader.Token(), ")") == 0) break;
    if (reader.Is("scalewave")) {
      const float a = reader.NextFloat(1.0f), b = reader.NextFloat(0.0f);
      const float c = reader.NextFloat(1.0f), d = reader.NextFloat(0.0f);
      ReplaceScale(m_UvScales[stage], a, c, d, b);
      m_UvModifiersOn = 1;
    } else if (reader.Is("scale")) {
      const float u = reader.NextFloat(1.0f), v = reader.NextFloat(1.0f);
      if (u != 1.0f && v != 1.0f) ReplaceScale(m_UvScales[stage], u, v, 0.0f, 0.0f);
      m_UvModifiersOn = 1;
    } else if (reader.Is("linear") || reader.Is("waveform") || reader.Is("rotate")) {
      const int32_t kind = reader.Is("linear")     ? UvModifier::kLinear
                           : reader.Is("waveform") ? UvModifier::kWaveform
                                                   : UvModifier::kRotate;
      // The first modifier of a block goes to slot 0 and the second to slot 1, which
      // ComputeUvMatrix uses for u and v. A later block for the same stage starts at slot 0 again
      // and frees what it replaces.
      delete m_UvModifiers[stage][counter];
      m_UvModifiers[stage][counter] = ReadModifier(reader, kind);
      m_UvModifiersOn = 1;
      ++counter;
    }
  }
  *position = reader.Position();
  return 0;
}

platform::HRESULT CBRG_UserShader::Parse(CBRG_FileSystem* fileSystem, const char* path) {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!fileSystem || !path || fileSystem->LoadFile(path, &data, &size, 0) != platform::S_OK || !data) {
    LogPrint(&g_RendererLog, "ERROR: Cannot find user shader %s !\n", path ? path : "");
    return platform::E_FAIL;
  }
  // The cache compares m_Name when it looks for a record, so the name must be set by the time
  // Parse succeeds.
  GetFileNamePart(path, m_Name);
  std::memset(m_Stages, 0, sizeof(m_Stages));
  const char* text = reinterpret_cast<const char*>(data);
  TokenCursor reader(text, 0, size);
  bool ok = true;
  while (ok && reader.Next()) {
    const KeywordEntry* keyword = FindKeyword(reader.Token());
    if (!keyword) continue;
    // The name comes from the table and not from the cursor, so it stays valid while the handler
    // reads further tokens.
    Statement statement{*this, reader, text, size, path, keyword->name};
    ok = keyword->handler(statement);
  }
  // The cursor reads straight from this buffer, so it is freed only after the loop, and on success
  // and failure alike.
  fileSystem->FreeFile(data);
  if (ok) return platform::S_OK;
  LogPrint(&g_RendererLog, "ERROR: Failed to parse user shader %s !\n", path);
  return platform::E_FAIL;
}
