// The action list (modes, actions, default effect) and the anim list (a movement vector per
// clip) of a character.
#include <cstdlib>
#include <cstring>

#include "foundation/FileSystem.h"
#include "foundation/Tokens.h"
#include "engine/model/CharBase.h"
#include "renderer/Renderer.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

constexpr size_t kLineSize = 1024;

// Reads the next token at `*pos`; false at the end of the text.
bool NextToken(const char* text, uint32_t size, uint32_t* pos, char (&token)[kMaxTokenLength + 1]) {
  if (*pos >= size) {
    token[0] = '\0';
    return false;
  }
  // GetToken returns how many bytes it used; the size passed is what remains after the position,
  // not the whole text.
  const uint32_t step = GetToken(text + *pos, token, size - *pos);
  // No progress counts as the end of the text. Without this test, loops that run until false would
  // never finish.
  if (step == 0) {
    *pos = size;
    return false;
  }
  *pos += step;
  return true;
}

// The empty token is ruled out first, so IsNumericToken does not decide about it.
bool IsNumber(const char* token) { return token[0] != '\0' && IsNumericToken(token) != 0; }

// Copies the line at `text` into `line` (cut to its capacity) and returns the bytes consumed:
// the line ends at CR LF or at LF alone.
uint32_t CopyActionLine(const char* text, uint32_t length, char (&line)[kLineSize]) {
  uint32_t end = 0;
  while (end < length && text[end] != '\n') ++end;
  // Counted before the CR is removed and before cutting, so the caller can step over the whole
  // line. For "1 5" followed by CR LF the copy is "1 5" and the result is 5.
  const uint32_t consumed = end < length ? end + 1 : length;
  if (end > 0 && text[end - 1] == '\r') --end;
  const uint32_t copied = end < kLineSize - 1 ? end : static_cast<uint32_t>(kLineSize - 1);
  std::memcpy(line, text, copied);
  line[copied] = '\0';
  return consumed;
}

}  // namespace

HRESULT CBRG_CharBase::LoadActionAndAnimList(const char* actionList, const char* animList) {
  CBRG_Renderer* renderer = Renderer();
  CBRG_FileSystem* fileSystem = renderer != nullptr ? renderer->FileSystem() : nullptr;
  if (fileSystem == nullptr || actionList == nullptr) return E_FAIL;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (fileSystem->LoadFile(actionList, &data, &size, 0) != S_OK) return E_FAIL;
  HRESULT result = ParseActionList(reinterpret_cast<const char*>(data), size);
  // Freed before the result is looked at, so a failed parse releases the file as well.
  fileSystem->FreeFile(data);
  if (result != S_OK) return E_FAIL;
  // The anim list is optional. If one is named and fails, the call fails although the new action
  // list is already in place.
  if (animList == nullptr || animList[0] == '\0') return S_OK;
  data = nullptr;
  size = 0;
  if (fileSystem->LoadFile(animList, &data, &size, 0) != S_OK) return E_FAIL;
  result = ParseAnimList(reinterpret_cast<const char*>(data), size);
  fileSystem->FreeFile(data);
  return result == S_OK ? S_OK : E_FAIL;
}

HRESULT CBRG_CharBase::ParseActionList(const char* text, uint32_t size) {
  if (text == nullptr) size = 0;
  // Modes are gathered locally and moved in at the end, so an early return leaves the previous
  // table as it was. m_DefaultVFX is written directly and keeps its new value.
  std::vector<CharMode> modes;
  char token[kMaxTokenLength + 1];
  uint32_t pos = 0;
  while (NextToken(text, size, &pos, token)) {
    if (strcasecmp(token, "vfx") == 0) {
      // Looks at the value without moving pos. The loop reads the number again as an ordinary
      // token and passes over it, as it matches neither keyword.
      uint32_t valuePos = pos;
      if (!NextToken(text, size, &valuePos, token)) return E_FAIL;
      // A malformed value ends the list at once; the modes read so far are dropped.
      if (!IsNumber(token)) return S_OK;
      m_DefaultVFX = std::atoi(token);
    } else if (strcasecmp(token, "mode") == 0) {
      modes.emplace_back();
      pos = ParseMode(&modes.back(), text, size, pos);
    }
  }
  m_ActionTable = std::move(modes);
  m_ModeCount = static_cast<int32_t>(m_ActionTable.size());
  return S_OK;
}

uint32_t CBRG_CharBase::ParseMode(CharMode* mode, const char* text, uint32_t size, uint32_t position) {
  char token[kMaxTokenLength + 1];
  bool inside = false;
  uint32_t pos = position;
  while (NextToken(text, size, &pos, token)) {
    // Returns the position just behind the closing parenthesis, where ParseActionList goes on. At
    // the end of the text the mode is kept with the actions read so far.
    if (strcmp(token, ")") == 0) break;
    if (strcmp(token, "(") == 0) {
      inside = true;
    } else if (inside && strcasecmp(token, "action") == 0) {
      char line[kLineSize];
      const uint32_t consumed = CopyActionLine(text + pos, size - pos, line);
      CharAction action;
      if (ParseAction(&action, line, static_cast<uint32_t>(std::strlen(line))) != S_OK) {
        // A bad line still adds an empty action, because actions are addressed by their index and
        // the later ones must not move up. The line is skipped whole here; after a good one, the
        // loop reads through its tokens and ignores those it does not know.
        action = CharAction();
        pos += consumed;
      }
      mode->actions.push_back(action);
    }
  }
  return pos;
}

// Reads a clip count, the clips, then optionally blend and effect. "2 14 15 1 30" gives clips 14
// and 15, blend 1, effect 30; "1 5 idle" gives clip 5 and leaves the other two at their defaults.
// A line that stops right after its clips is refused.
HRESULT CBRG_CharBase::ParseAction(CharAction* action, const char* line, uint32_t length) {
  char token[kMaxTokenLength + 1];
  uint32_t pos = 0;
  // Each field must exist; `more` asks that the line go on after it.
  const auto next = [&](bool more) {
    if (!NextToken(line, length, &pos, token)) return false;
    if (!more) return true;
    char peek[kMaxTokenLength + 1];
    uint32_t after = pos;
    return NextToken(line, length, &after, peek);
  };
  if (!next(true) || !IsNumber(token)) return E_FAIL;
  const int32_t n = std::atoi(token);
  if (n < 1) return E_FAIL;
  CharAction parsed;
  for (int32_t i = 0; i < n; ++i) {
    if (!next(true)) return E_FAIL;
    // Clips beyond kMaxClips are still read, so that the fields after them are found, but they are
    // not stored.
    if (i < CharAction::kMaxClips) {
      if (!IsNumber(token)) return E_FAIL;
      parsed.clips[i] = std::atoi(token);
    }
  }
  parsed.count = n < CharAction::kMaxClips ? n : CharAction::kMaxClips;
  if (!NextToken(line, length, &pos, token)) return E_FAIL;
  if (IsNumber(token)) {
    parsed.blend = std::atoi(token);
    if (!next(false)) return E_FAIL;
    if (IsNumber(token)) parsed.effect = std::atoi(token);
  }
  *action = parsed;
  return S_OK;
}

HRESULT CBRG_CharBase::ParseAnimList(const char* text, uint32_t size) {
  if (m_pSkeleton == nullptr || ClipCount() == 0) return E_FAIL;
  if (text == nullptr) size = 0;
  // Filled with zeros the first time; a later list overwrites the entries it names and leaves the
  // others.
  if (m_AnimInfo.empty()) m_AnimInfo.assign(static_cast<size_t>(m_AnimCount), CBRG_Vector3{0.0f, 0.0f, 0.0f});
  char token[kMaxTokenLength + 1];
  uint32_t pos = 0;
  for (;;) {
    // The text may end at any point and still succeed. Each component is stored as it is read, so
    // a record cut short keeps the old values for the rest.
    if (!NextToken(text, size, &pos, token)) return S_OK;
    if (!IsNumber(token)) return E_FAIL;
    const long index = std::strtol(token, nullptr, 10);
    if (!NextToken(text, size, &pos, token)) return S_OK;
    // "3 0 0 1.5" sets entry 3 to (0, 0, 1.5). Both limits are tested, as the vector is not
    // resized when m_AnimCount changes.
    if (index < 0 || index >= m_AnimCount || static_cast<size_t>(index) >= m_AnimInfo.size() || !IsNumber(token))
      return E_FAIL;
    CBRG_Vector3& info = m_AnimInfo[static_cast<size_t>(index)];
    info.x = static_cast<float>(std::atof(token));
    if (!NextToken(text, size, &pos, token)) return S_OK;
    if (!IsNumber(token)) return E_FAIL;
    info.y = static_cast<float>(std::atof(token));
    if (!NextToken(text, size, &pos, token)) return S_OK;
    if (!IsNumber(token)) return E_FAIL;
    info.z = static_cast<float>(std::atof(token));
  }
}
