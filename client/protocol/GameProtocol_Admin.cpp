// Administrator command senders and the administrator data handlers.
#include <cstdio>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"

// Turns administrator commands into server requests and shows the administrator data that comes
// back. A sender typically logs its arguments, fills a Payload in wire order and passes it to Send
// with a message id and kClassDefault, and its caller gets Send's result. Requests with no fields
// go through SendEmpty, and commands that share a layout share a helper that takes the id and log
// format. The handlers run the other way: they check the length, read the fields in order, report
// through Received, then update m_Data or the interface behind m_Host.
int CHXO_GameProtocol::SendAdminPurge() { return SendEmpty(0x8A00, kClassDefault, "CLIENT:: Sent ADMIN PURGE\n"); }
int CHXO_GameProtocol::SendAdminKill() { return SendEmpty(0x8A01, kClassDefault, "CLIENT:: Sent ADMIN KILL\n"); }
int CHXO_GameProtocol::SendAdminRemove() { return SendEmpty(0x8A1C, kClassDefault, "CLIENT:: Sent ADMIN REMOVE\n"); }
int CHXO_GameProtocol::SendAdminGetFlags() { return SendEmpty(0x8A14, kClassDefault, "CLIENT:: Sent ADMIN GET FLAGS\n"); }
int CHXO_GameProtocol::SendAdminServerSpawnInfo() {
  return SendEmpty(0x8A19, kClassDefault, "CLIENT:: Sent ADMIN SERVER SPAWN INFO\n");
}

// The wire order differs from the parameter order: time goes before type, so the 16-bit field sits
// at offset 4 and the two single bytes follow it. The fields add up to 8 bytes.
int CHXO_GameProtocol::SendAdminKick(uint32_t id, uint8_t type, uint16_t time) {
  SendLog("CLIENT:: Sent ADMIN KICK, ID=%u TYPE=%u TIME=%u\n", id, type, time);
  Payload p;
  p.w.U32(id);
  p.w.U16(time);
  p.w.U8(type);
  p.w.U8(0);
  return Send(0x8A09, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAdminVisible(uint8_t flag) {
  SendLog("CLIENT:: Sent ADMIN VISIBLE, FLAG=%u\n", flag);
  Payload p;
  p.w.U8(flag);
  return Send(0x8A0B, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAdminCombatFlag(uint8_t flag) {
  SendLog("CLIENT:: Sent ADMIN COMBAT FLAG, FLAG=%u\n", flag);
  Payload p;
  p.w.U8(flag);
  return Send(0x8A13, &p, kClassDefault);
}

// The three 32-bit values go first and the bytes last, so radius is written ahead of location
// although it is the last parameter. Two zero bytes bring the body to 16. The radius is sent but
// does not appear in the log line.
int CHXO_GameProtocol::SendAdminItem(uint32_t id, uint32_t quantity, uint8_t location, uint8_t flag, uint32_t radius) {
  SendLog("CLIENT:: Sent ADMIN ITEM, ID=%u QTTY=%u LOC=%u FLAG=%u\n", id, quantity, location, flag);
  Payload p;
  p.w.U32(id);
  p.w.U32(quantity);
  p.w.U32(radius);
  p.w.U8(location);
  p.w.U8(flag);
  p.w.Zeros(2);
  return Send(0x8A02, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAdminXP(int32_t value, uint8_t type, uint32_t radius) {
  // The value is logged both signed and unsigned, so a negative amount can be recognised in either
  // form: -1 prints as -1 (4294967295).
  SendLog("CLIENT:: Sent ADMIN XP, VAL=%d (%u), TYPE=%u\n", value, static_cast<uint32_t>(value), type);
  Payload p;
  p.w.I32(value);
  p.w.U32(radius);
  p.w.U8(type);
  p.w.Zeros(3);
  return Send(0x8A03, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAdminSpawn(uint32_t id, float x, float y, float z, uint16_t value, uint8_t count,
                                      uint32_t tag) {
  // The server gets only whether a tag was given, not its value: a tag of 500 is sent as 1 and a
  // tag of 0 as 0. The log prints this reduced flag too.
  const uint8_t tagFlag = tag != 0 ? 1 : 0;
  SendLog("CLIENT:: Sent ADMIN SPAWN, ID=%u POS=(%5.2f, %5.2f, %5.2f) COUNT=%u TAG=%u\n", id, static_cast<double>(x),
          static_cast<double>(y), static_cast<double>(z), count, tagFlag);
  Payload p;
  p.w.U32(id);
  p.w.F32(x);
  p.w.F32(y);
  p.w.F32(z);
  // The 16-bit value closes the gap between the floats and the two bytes, which makes a 20-byte
  // body with no padding. It is not part of the log line.
  p.w.U16(value);
  p.w.U8(tagFlag);
  p.w.U8(count);
  return Send(0x8A05, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAdminNPCCommand(uint8_t type, uint32_t param1, uint32_t param2) {
  SendLog("CLIENT:: Sent ADMIN NPC COMMAND, TYPE=%u PARAM1=%u PARAM2=%u\n", type, param1, param2);
  Payload p;
  p.w.U8(type);
  // Three zero bytes after the type put param1 at offset 4 and param2 at offset 8.
  p.w.Zeros(3);
  p.w.U32(param1);
  p.w.U32(param2);
  return Send(0x8A06, &p, kClassDefault);
}

// Shared body of the goto, bring and res commands, which differ only in message id and log text.
// The format must take exactly two unsigned values, the target first and the type second, because
// it is used as given.
int CHXO_GameProtocol::SendAdminIdType(uint16_t id, uint32_t target, uint8_t type, const char* format) {
  SendLog(format, target, type);
  Payload p;
  p.w.U32(target);
  p.w.U8(type);
  p.w.Zeros(3);
  return Send(id, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAdminGoto(uint32_t id, uint8_t type) {
  return SendAdminIdType(0x8A08, id, type, "CLIENT:: Sent ADMIN GOTO, ID=%u TYPE=%u\n");
}
int CHXO_GameProtocol::SendAdminBring(uint32_t id, uint8_t type) {
  return SendAdminIdType(0x8A0A, id, type, "CLIENT:: Sent ADMIN BRING, ID=%u TYPE=%u\n");
}
int CHXO_GameProtocol::SendAdminRes(uint32_t id, uint8_t type) {
  return SendAdminIdType(0x8A21, id, type, "CLIENT:: Sent ADMIN RES, ID=%u TYPE=%u\n");
}

// The meaning of v1 to v3 is left to the caller and the server: they are sent unchanged for
// whichever stat is named, and only id and stat are logged.
int CHXO_GameProtocol::SendAdminSpawnStat(uint32_t id, uint8_t stat, uint32_t v1, uint32_t v2, uint32_t v3) {
  SendLog("CLIENT:: Sent ADMIN SPAWNSTAT, ID=%u STAT=%u\n", id, stat);
  Payload p;
  p.w.U32(id);
  p.w.U8(stat);
  p.w.Zeros(3);
  p.w.U32(v1);
  p.w.U32(v2);
  p.w.U32(v3);
  return Send(0x8A0D, &p, kClassDefault);
}

// Shared body for requests that consist of a position alone, three floats in 12 bytes. The format
// has to hold three floating-point conversions, x, y and z in that order, to match the doubles
// passed here.
int CHXO_GameProtocol::SendAdminPos(uint16_t id, float x, float y, float z, const char* format) {
  SendLog(format, static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
  Payload p;
  p.w.F32(x);
  p.w.F32(y);
  p.w.F32(z);
  return Send(id, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAdminTeleport(float x, float y, float z) {
  return SendAdminPos(0x8A12, x, y, z, "CLIENT:: Sent ADMIN TELEPORT, POS=(%5.2f, %5.2f, %5.2f)\n");
}
int CHXO_GameProtocol::SendAdminGetSpawnPoints(float x, float y, float z) {
  return SendAdminPos(0x8A15, x, y, z, "CLIENT:: Sent ADMIN GET SPAWN POINTS, POS=(%5.2f, %5.2f, %5.2f)\n");
}
int CHXO_GameProtocol::SendAdminSpawnDetail(uint32_t id) {
  return SendWord(0x8A17, id, "CLIENT:: Sent ADMIN SPAWN DETAIL, ID=%u\n");
}

// Uses its own body instead of SendAdminPos because the id has to come before the position.
int CHXO_GameProtocol::SendAdminClone(uint32_t id, float x, float y, float z) {
  SendLog("CLIENT:: Sent ADMIN CLONE, ID=%u POS=(%5.2f, %5.2f, %5.2f)\n", id, static_cast<double>(x),
          static_cast<double>(y), static_cast<double>(z));
  Payload p;
  p.w.U32(id);
  p.w.F32(x);
  p.w.F32(y);
  p.w.F32(z);
  return Send(0x8A1A, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAdminClanList(uint16_t clan, uint16_t index) {
  // The old entries are cleared and the window is shown before the request goes out, so the list
  // starts empty and rows from an earlier clan or page cannot mix with the new answer.
  m_Data.ClearListWindowEntries();
  m_Host.ShowAdminClanList();
  SendLog("CLIENT:: Sent ADMIN CLAN LIST, ID=%u IDX=%u\n", clan, index);
  Payload p;
  p.w.U16(clan);
  p.w.U16(index);
  return Send(0xC059, &p, kClassDefault);
}

// Shared body of the HP and CP commands. The format must take the target, the signed value,
// percent and absolute, in that order. The radius is sent straight after the target but is not
// logged.
int CHXO_GameProtocol::SendAdminPoints(uint16_t id, uint32_t target, int32_t value, uint8_t percent, uint8_t absolute,
                                       uint32_t radius, const char* format) {
  SendLog(format, target, value, percent, absolute);
  Payload p;
  p.w.U32(target);
  p.w.U32(radius);
  p.w.I32(value);
  p.w.U8(percent);
  p.w.U8(absolute);
  p.w.Zeros(2);
  return Send(id, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAdminSetHP(uint32_t id, int32_t value, uint8_t percent, uint8_t absolute, uint32_t radius) {
  return SendAdminPoints(0x8A1D, id, value, percent, absolute, radius,
                         "CLIENT:: Sent ADMIN SET HP, ID=%u VAL=%d PERC=%u ABS=%u\n");
}
int CHXO_GameProtocol::SendAdminSetCP(uint32_t id, int32_t value, uint8_t percent, uint8_t absolute, uint32_t radius) {
  return SendAdminPoints(0x8A1E, id, value, percent, absolute, radius,
                         "CLIENT:: Sent ADMIN SET CP, ID=%u VAL=%d PERC=%u ABS=%u\n");
}

int CHXO_GameProtocol::SendAdminCheckInv(uint32_t id, uint8_t minimum, uint8_t maximum) {
  SendLog("CLIENT:: Sent ADMIN CHECK INV, ID=%u MIN=%u MAX=%u\n", id, minimum, maximum);
  Payload p;
  p.w.U32(id);
  p.w.U8(minimum);
  p.w.U8(maximum);
  p.w.Zeros(2);
  return Send(0x8A1F, &p, kClassDefault);
}

// Deletes by one of two layouts chosen by type. Both use the same 12-byte body, and the fields
// that belong to the other layout are sent as zero.
int CHXO_GameProtocol::SendAdminDelInv(uint32_t id, uint8_t type, uint32_t data) {
  // Any type other than 0 or 1 has no layout here, so the call returns 0 with nothing logged or
  // sent.
  if (type > 1) return 0;
  SendLog("CLIENT:: Sent ADMIN DEL INV, ID=%u TYPE=%u DATA=%.8X\n", id, type, data);
  Payload p;
  p.w.U32(id);
  // Type 0 carries data whole in this 32-bit field. For type 1 the field is zero and data is split
  // into the two bytes below.
  p.w.U32(type == 0 ? data : 0);
  p.w.U8(type);
  // Type 1 packs two byte values into data, one in bits 0 to 7 and one in bits 16 to 23. With data
  // 0x00030005 the bytes sent are 5 and then 3; the remaining bits are dropped.
  p.w.U8(type == 1 ? static_cast<uint8_t>(data & 0xFF) : 0);
  p.w.U8(type == 1 ? static_cast<uint8_t>((data >> 16) & 0xFF) : 0);
  p.w.U8(0);
  return Send(0x8A20, &p, kClassDefault);
}

// A general sender for requests made of three plain 32-bit values. The caller picks the message
// id, so it is checked against the range this layout is used for.
int CHXO_GameProtocol::SendAdminGenData(uint16_t id, uint32_t p1, uint32_t p2, uint32_t p3) {
  // Both ends are included, which leaves five usable ids, 0x8A22 to 0x8A26. Any other id, such as
  // 0x8A27, is reported on the console and returns 0 before a payload is built.
  if (id < 0x8A22 || id > 0x8A26) {
    char line[96];
    std::snprintf(line, sizeof line, "CLIENT:: Refused ADMIN GEN DATA, ID=%.8X\n", id);
    m_Host.ConsoleLine(line);
    return 0;
  }
  SendLog("CLIENT:: Sent ADMIN GEN DATA, ID=%.8X P1=%u P2=%u P3=%u\n", id, p1, p2, p3);
  Payload p;
  p.w.U32(p1);
  p.w.U32(p2);
  p.w.U32(p3);
  return Send(id, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAdminScene(uint16_t scene, uint32_t targetFlag) {
  // The player's own id is the default subject; a non-zero targetFlag replaces it with the current
  // target.
  uint32_t id = OwnId();
  if (targetFlag != 0) {
    // With no target selected the request is abandoned with 0. It does not fall back to the
    // player, who would otherwise get a scene meant for someone else.
    if (m_Data.m_pTarget == nullptr) return 0;
    id = m_Data.m_pTarget->id;
  }
  SendLog("CLIENT:: Sent ADMIN SCENE, ID=%u SCENE=%u\n", id, scene);
  Payload p;
  p.w.U32(id);
  p.w.U16(scene);
  p.w.Zeros(2);
  return Send(0x8A27, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAdminWarList(uint16_t id) { return SendIndex(0xC05F, id, "CLIENT:: Sent ADMIN WARLIST, ID=%u\n"); }

int CHXO_GameProtocol::SendAdminTap(uint8_t type, uint32_t id) {
  // Only the low byte of id goes on the wire, so the log masks it the same way and shows what is
  // really sent: 300 is logged and sent as 44.
  SendLog("CLIENT:: Sent ADMIN TAP, TYPE=%u ID=%u\n", type, id & 0xFF);
  Payload p;
  p.w.U8(type);
  p.w.U8(static_cast<uint8_t>(id));
  return Send(0x8A29, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAdminMute(uint32_t id, uint32_t radius, uint8_t flag, uint32_t value) {
  SendLog("CLIENT:: Sent ADMIN MUTE, ID=%u RADIUS=%u FLAG=%u\n", id, radius, flag);
  Payload p;
  p.w.U32(id);
  p.w.U32(radius);
  p.w.U32(value);
  p.w.U8(flag);
  p.w.Zeros(3);
  return Send(0x8A2A, &p, kClassDefault);
}

// The player is looked up by a hash of the name, not the name itself. The caller has to compute
// it, and the log shows that hash as the ID.
int CHXO_GameProtocol::SendAdminFindPlayer(uint32_t nameHash) {
  return SendWord(0x8A2B, nameHash, "CLIENT:: Sent ADMIN FIND PLAYER, ID=%u\n");
}

int CHXO_GameProtocol::SendAdminFindNPC(uint32_t id, uint32_t type) {
  SendLog("CLIENT:: Sent ADMIN FIND NPC, ID=%u TYPE=%u\n", id, type);
  Payload p;
  p.w.U32(id);
  p.w.U32(type);
  return Send(0x8A2C, &p, kClassDefault);
}

// Scene, type and team fill the second four bytes exactly, so this 8-byte body needs no padding.
int CHXO_GameProtocol::SendAdminSceneParty(uint32_t id, uint16_t scene, uint8_t type, uint8_t team) {
  SendLog("CLIENT:: Sent ADMIN SCENEPARTY, ID=%u SCENE=%u TYPE=%u TEAM=%u\n", id, scene, type, team);
  Payload p;
  p.w.U32(id);
  p.w.U16(scene);
  p.w.U8(type);
  p.w.U8(team);
  return Send(0x8A30, &p, kClassDefault);
}

// Unlike the other scene commands, the scene number is sent here as 32 bits, not 16. The flags are
// logged in hexadecimal so single bits can be read.
int CHXO_GameProtocol::SendAdminGroupScene(uint32_t scene, uint32_t radius, uint32_t flags) {
  SendLog("CLIENT:: Sent ADMIN GROUPSCENE, SCENE=%u RADIUS=%u FLAGS=%.8X\n", scene, radius, flags);
  Payload p;
  p.w.U32(scene);
  p.w.U32(radius);
  p.w.U32(flags);
  return Send(0x8A31, &p, kClassDefault);
}

// ---- Data handlers ----------------------------------------------------------------------------------

namespace {
constexpr uint32_t kInfoGreen = 0xFF00FF00u;
constexpr uint32_t kInfoWhite = 0xFFFFFFFFu;
}  // namespace

void CHXO_GameProtocol::OnSpawnDetail() {
  // The fields read below take 18 of the 20 bytes; the last two are left unread.
  if (!LengthIs("SPAWN_DETAIL", 20, HandlerId::kSpawnDetail)) return;
  platform::ByteReader r = Reader();
  const uint32_t spawn = r.U32();
  const uint32_t attrib = r.U32();
  const uint16_t g = r.U16();
  const uint8_t f = r.U8();
  const uint8_t e = r.U8();
  const uint32_t c = r.U32();
  const uint16_t d = r.U16();
  Received(HandlerId::kSpawnDetail, spawn, 0, "CLIENT:: Received Spawn Detail, SpawnID=%u AttribID=%u\n", spawn, attrib);
  // The rows are not in wire order: after the two ids come c, d, e, f and g, although g, f and e
  // arrive before c. Only the first row is green and passes true.
  m_Host.AddInfoLine(690, spawn, kInfoGreen, true);
  m_Host.AddInfoLine(691, attrib, kInfoWhite, false);
  m_Host.AddInfoLine(692, c, kInfoWhite, false);
  m_Host.AddInfoLine(693, d, kInfoWhite, false);
  m_Host.AddInfoLine(694, e, kInfoWhite, false);
  m_Host.AddInfoLine(695, f, kInfoWhite, false);
  m_Host.AddInfoLine(696, g, kInfoWhite, false);
  m_Host.OpenInfoWindow();
}

void CHXO_GameProtocol::OnServerSpawn() {
  // Three 32-bit counts make up the 12 bytes. The first is logged as ON and the second as MAX, so
  // the log prints them in the reverse of their wire order.
  if (!LengthIs("SERVER SPAWN", 12, HandlerId::kServerSpawn)) return;
  platform::ByteReader r = Reader();
  const uint32_t on = r.U32();
  const uint32_t max = r.U32();
  const uint32_t third = r.U32();
  Received(HandlerId::kServerSpawn, 0, 0, "CLIENT:: Received Server Spawn, MAX=%u ON=%u\n", max, on);
  // Numbers 694 to 696 are also used by OnSpawnDetail for its own rows, so a change to what they
  // stand for affects both windows.
  m_Host.AddInfoLine(694, on, kInfoGreen, true);
  m_Host.AddInfoLine(695, max, kInfoGreen, false);
  m_Host.AddInfoLine(696, third, kInfoGreen, false);
  m_Host.OpenInfoWindow();
}

// Puts a local marker object at a spawn point. It creates the record, then the game object handle,
// and finally the label and cached name.
void CHXO_GameProtocol::OnSpawnPos() {
  if (!LengthIs("SPAWN_POS", 16, HandlerId::kSpawnPos)) return;
  platform::ByteReader r = Reader();
  const uint32_t spawn = r.U32();
  const float x = r.F32();
  const float y = r.F32();
  const float z = r.F32();
  Received(HandlerId::kSpawnPos, spawn, 0, "CLIENT:: Received Spawn Pos, ID=%u POS=(%5.2f, %5.2f, %5.2f)\n", spawn,
           static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
  // Setting the top four bits gives the marker an id apart from the plain spawn id: spawn
  // 0x00000123 becomes object 0xF0000123.
  const uint32_t markerId = spawn | 0xF0000000u;
  // A spawn point that is reported again keeps its existing marker, so repeated answers do not
  // create duplicates or move it.
  if (m_Data.FindObject(markerId) != nullptr) return;
  EntityRecord* record = m_Data.AddObject(markerId);
  if (record == nullptr) return;
  record->x = x;
  record->y = y;
  record->z = z;
  record->facing = 0.0f;
  ObjectHandle* handle = m_Host.CreateGameObjectHandle(markerId, 126, x, y, z, 0.0f, spawn);
  if (handle == nullptr) return;
  record->loadState = 5;
  record->handle = handle;
  record->label = spawn;
  const uint32_t length = m_Host.ExpandText(690, spawn, record->name, kNameUnits);
  // The returned length can exceed the name buffer, so it is cut to kNameUnits before it is stored
  // and used to cache the name.
  record->nameLength = static_cast<int32_t>(length > kNameUnits ? kNameUnits : length);
  m_Data.CacheEntityName(markerId, record->name, static_cast<uint32_t>(record->nameLength));
}

void CHXO_GameProtocol::OnTagFlag() {
  if (!LengthIs("TAG_FLAG", 8, HandlerId::kTagFlag)) return;
  platform::ByteReader r = Reader();
  const uint32_t character = r.U32();
  const uint8_t flag = r.U8();
  Received(HandlerId::kTagFlag, character, 0, "CLIENT:: Received GM Tag Flag, ID=%u FLAG=%u\n", character, flag);
  CharacterRecord* record = m_Data.FindCharacter(character);
  if (record == nullptr) return;
  constexpr uint32_t kEmpty = 0xDEADBEEFu;
  // Slot 6 counts as free when it holds either 0 or the kEmpty marker. Both must be tested, or a
  // cleared slot would look occupied and the tag could not be set again.
  const bool occupied = record->effectSlots[6] != 0 && record->effectSlots[6] != kEmpty;
  // The slot is touched only when the flag and its present state disagree, so a repeated message
  // does not restart or clear the effect twice.
  if (flag != 0 && !occupied)
    m_Host.SetEntityEffectSlot(record, 6, 322);
  else if (flag == 0 && occupied)
    m_Host.SetEntityEffectSlot(record, 6, kEmpty);
}

void CHXO_GameProtocol::OnGMWarList() {
  if (!LengthIs("GM_WARLIST", 188, HandlerId::kGMWarList)) return;
  platform::ByteReader r = Reader();
  const uint8_t count = r.U8();
  Received(HandlerId::kGMWarList, 0, 0, "CLIENT:: Received GM war list");
  GmWarList& list = m_Host.WarList();
  // Everything from the previous list is wiped first, so a shorter list leaves no old rows behind,
  // and a count of 0 shows an empty one.
  list = {};
  // Each column in the message has room for ten entries, so a larger count is cut to 10 to keep
  // reads inside their column and writes inside the list.
  const uint32_t n = count > 10 ? 10 : count;
  // The message stores whole columns one after another instead of rows, so each read seeks to the
  // column start plus the entry index. Entry 2 of the column at 44 is read from 44 + 4 * 2 = 52.
  auto u32At = [&](size_t offset, uint32_t i) {
    r.Seek(offset + 4 * i);
    return r.U32();
  };
  auto u8At = [&](size_t offset, uint32_t i) {
    r.Seek(offset + i);
    return r.U8();
  };
  uint32_t copied = 0;
  for (; copied < n; ++copied) {
    const uint32_t a = u32At(4, copied);
    // A zero in the first column ends the list early, even if the count promised more.
    if (a == 0) break;
    list.a[copied] = a;
    list.b[copied] = u32At(44, copied);
    list.c[copied] = u32At(84, copied);
    list.e[copied] = u8At(124, copied);
    list.f[copied] = u8At(134, copied);
    list.d[copied] = u32At(144, copied);
  }
  // The count is the number of rows actually copied, not the one received: with a count of 5 and a
  // zero in the third entry, it is 2.
  list.count = copied;
  m_Host.ReopenJournal(2);
}
