// The game-master commands ("gm" and a sub-command). Every one is a request the server decides
// on; the flag check only spares others a refused request.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "client/game/ChatCommandWords.h"
#include "client/game/Game.h"

using namespace chatwords;

namespace {

constexpr uint32_t kGameMaster = 0x8000;
constexpr uint32_t kAllRadius = 9999;

// An absent word gives 0, "all" gives 9999, and other words are read as a number without an upper
// limit.
uint32_t Radius(const Word& w) {
  if (!w.Present()) return 0;
  return Is(w.text, {"all"}) ? kAllRadius : ReadUnsigned(w.text);
}

// A clan by digit or word; -1 for another word.
int32_t Clan(const Word& w) {
  // A digit is passed on without a range check, so "7" returns 7. Callers that need a clan from 1
  // to 5 must test for it themselves.
  if (IsDigit(w.text[0])) return ReadInt(w.text);
  if (Is(w.text, {"ssc"})) return 1;
  if (Is(w.text, {"koh"})) return 2;
  if (Is(w.text, {"mc", "mxc"})) return 3;
  if (Is(w.text, {"swc"})) return 4;
  if (Is(w.text, {"smc"})) return 5;
  return -1;
}

// Folds only the letters A to Z when `caseBlind` is set. A text shorter than the prefix fails at
// its own terminator, so the loop does not read past its end.
bool StartsWith(const char* text, const char* prefix, bool caseBlind) {
  for (size_t i = 0; prefix[i]; ++i) {
    char a = text[i], b = prefix[i];
    if (caseBlind) {
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    }
    if (a != b) return false;
  }
  return true;
}

// Widened to long long first, because the lowest 32-bit value has no positive counterpart in 32
// bits: -2147483648 gives 2147483648.
uint32_t AbsValue(int32_t v) { return static_cast<uint32_t>(std::llabs(static_cast<long long>(v))); }
// Saturates instead of wrapping: -5 becomes 0 and 70000 becomes 65535. Callers that refuse 0
// therefore refuse negative numbers too.
uint16_t Clamp16(int32_t v) { return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)); }

}  // namespace

// Word 1 picks the sub-command and words 2 to 4 are read in advance as its arguments. Branches
// check arguments, then the target where one is needed, and send one request. The request
// interfaces may be null, in which case the command ends without sending.
int CHXO_Game::ExecuteGMCommand() {
  if (!(m_Data.m_Own.flags & kGameMaster)) {
    SystemText(147, kReplyColour);
    return 0;
  }
  const CHXO_ChatTokenizer& t = m_ChatTokenizer;
  const Word sub = Read(t, 1);
  if (!sub.Present()) return 0;
  IHXO_ChatRequests* chat = ChatRequests();
  IHXO_GameRequests* game = Requests();
  const EntityRecord* target = m_Data.m_pTarget;
  // Stays 0 without a target, and some requests below send that 0 on purpose, so branches that
  // must have a target test for it first.
  const uint32_t targetId = target ? target->id : 0;
  const uint32_t own = m_Data.m_dwOwnCharId;
  const bool targetPC = IsTargetPC() != 0;
  auto noTarget = [&] { SystemText(1105, kReplyColour); };
  // Players named in a command are sent as a hash of the name, not as text. Requests that take
  // either form carry a type next to the id to tell the two apart.
  auto name20 = [&](const WideWord& name) { return NameHash(m_Crc32, name.text, name.n, kNameHashUnits); };
  const Word w2 = Read(t, 2), w3 = Read(t, 3), w4 = Read(t, 4);
  const char* s = sub.text;

  if (Is(s, {"bring"}) || Is(s, {"goto"})) {
    const bool bring = Is(s, {"bring"});
    const WideWord name = ReadWide(t, 2, 1);
    uint32_t id = 0;
    uint8_t type = 0;
    // A typed name wins over the current target. It goes out as a hash with type 1, while a target
    // goes out as its entity id with type 0.
    if (name.Present()) {
      id = name20(name);
      type = 1;
    } else if (target) {
      id = targetId;
    } else {
      noTarget();
      return 0;
    }
    if (chat) bring ? chat->SendAdminBring(id, type) : chat->SendAdminGoto(id, type);
  } else if (Is(s, {"br", "broadcast"})) {
    if (!w2.Present()) return 0;
    // "0" and "1" as the first word work the switch; anything else is sent as the message. A
    // message that begins with the separate word "1" therefore turns the mode on and is not sent.
    if (std::strcmp(w2.text, "0") == 0) {
      m_nGmBroadcast = 0;
      ChatReplyText("GM BROADCAST OFF");
    } else if (std::strcmp(w2.text, "1") == 0) {
      m_nGmBroadcast = 1;
      ChatReplyText("GM BROADCAST ON");
    } else {
      const WideWord text = ReadWide(t, 2, 1);
      SendChat(text.text, text.n, 128, 0, 0);
    }
  } else if (sub.n > 4 && StartsWith(s, "char", true)) {
    static constexpr struct {
      const char* word;
      uint16_t id;
    } kCharData[] = {{"charreset", 0x8A22}, {"charpower", 0x8A23}, {"charstance", 0x8A24},
                     {"charskill", 0x8A25}, {"charpoints", 0x8A26}};
    for (const auto& c : kCharData) {
      if (!Is(s, {c.word})) continue;
      if (chat) chat->SendAdminGenData(c.id, ReadUnsigned(w2.text), ReadUnsigned(w3.text), ReadUnsigned(w4.text));
      return 0;
    }
    ChatReply(147);
  } else if (Is(s, {"checkinv"})) {
    // With no target the request is about the player's own inventory; a target that is not a
    // player is refused.
    if (target && !targetPC) {
      noTarget();
      return 0;
    }
    // Without numbers the range is 1 to 255, with one number it is that single slot, and with two
    // it runs from the first to the second: "checkinv 5" asks for 5 to 5.
    uint8_t first = 1, last = 255;
    if (w2.Present()) first = last = static_cast<uint8_t>(ReadInt(w2.text));
    if (w2.Present() && w3.Present()) last = static_cast<uint8_t>(ReadInt(w3.text));
    if (chat) chat->SendAdminCheckInv(target ? targetId : own, first, last);
  } else if (Is(s, {"cinfo"}) || Is(s, {"clist", "clanlist"})) {
    if (!w2.Present()) {
      ChatReply(149, 1, 1);
      return 0;
    }
    const int32_t clan = Clan(w2);
    // Clan gives -1 for an unknown word and passes digits through, so both ends of the range are
    // checked before the cast to 16 bits.
    if (clan < 1 || clan > 5) {
      ChatReply(148, 1, 1);
      return 0;
    }
    if (Is(s, {"cinfo"})) {
      if (game) game->SendClanInfoRequest(static_cast<uint16_t>(clan));
    } else if (m_pProtocol) {
      m_pProtocol->SendAdminClanList(static_cast<uint16_t>(clan), Clamp16(ReadInt(w3.text)));
    }
  } else if (Is(s, {"clone"})) {
    if (!target) {
      noTarget();
      return 0;
    }
    CBRG_Vector3 p{};
    GetOwnPosition(&p);
    if (chat) chat->SendAdminClone(targetId, p.x, p.y, p.z);
  } else if (Is(s, {"combat"}) || Is(s, {"vis", "invisible"})) {
    if (!w2.Present()) {
      ChatReply(149, 1, 1);
      return 0;
    }
    const uint8_t on = ReadInt(w2.text) > 0 ? 1 : 0;
    if (chat) Is(s, {"combat"}) ? chat->SendAdminCombatFlag(on) : chat->SendAdminVisible(on);
  } else if (Is(s, {"cp"}) || Is(s, {"hp"})) {
    if (!w2.Present()) {
      ChatReply(149, 1, 1);
      return 0;
    }
    // Reads the last character, so it depends on the presence check above. A trailing '%' marks a
    // percentage and a leading sign a change to the current value: "+10%" gives percent 1 and
    // absolute 0, "500" gives 0 and 1.
    const uint8_t percent = w2.text[w2.n - 1] == '%' ? 1 : 0;
    const uint8_t absolute = w2.text[0] == '+' || w2.text[0] == '-' ? 0 : 1;
    const int32_t value = ReadInt(w2.text);
    const uint32_t id = target ? targetId : own;
    if (chat) {
      if (Is(s, {"cp"}))
        chat->SendAdminSetCP(id, value, percent, absolute, Radius(w3));
      else
        chat->SendAdminSetHP(id, value, percent, absolute, Radius(w3));
    }
  } else if (Is(s, {"delinv"})) {
    if (target && !targetPC) {
      noTarget();
      return 0;
    }
    if (!w2.Present()) {
      ChatReply(149, 1, 1);
      return 0;
    }
    const uint32_t id = target ? targetId : own;
    const uint32_t first = ReadUnsigned(w2.text);
    // One number is sent whole in mode 0. Two are packed in mode 1, the second in the high 16 bits
    // and the first in the low: "delinv 3 7" sends 7 * 65536 + 3 = 458755.
    if (!w3.Present()) {
      if (chat) chat->SendAdminDelInv(id, 0, first);
    } else if (chat) {
      chat->SendAdminDelInv(id, 1, ReadUnsigned(w3.text) * 65536u + (first & 0xFFFFu));
    }
  } else if (Is(s, {"find"})) {
    if (!w2.Present()) {
      ChatReply(149, 1, 1);
    } else if (Is(w2.text, {"npc"})) {
      if (!w3.Present()) {
        ChatReply(149, 1, 1);
      } else if (w3.n > 7 && StartsWith(w3.text, "attrib=", true)) {
        if (chat) chat->SendAdminFindNPC(ReadUnsigned(w3.text + 7), 1);
      } else if (w3.n >= 7 && StartsWith(w3.text, "level=", true)) {
        if (chat) chat->SendAdminFindNPC(ReadUnsigned(w3.text + 6), 2);
      } else if (w3.n >= 7 && StartsWith(w3.text, "level>", true)) {
        if (chat) chat->SendAdminFindNPC(ReadUnsigned(w3.text + 6), 3);
      } else {
        ChatReply(148, 1, 1);
      }
    } else if (Is(w2.text, {"pc"})) {
      const WideWord name = ReadWide(t, 3, 0);
      if (!name.Present())
        ChatReply(149, 1, 1);
      else if (chat)
        chat->SendAdminFindPlayer(name20(name));
    } else {
      ChatReply(148, 1, 1);
    }
  } else if (Is(s, {"getflag", "getflags"})) {
    if (chat) chat->SendAdminGetFlags();
  } else if (Is(s, {"gscene"})) {
    // The signs are dropped, so "-12" asks for scene 12. Both values are worked out early but used
    // only after the presence checks.
    const uint32_t scene = AbsValue(ReadInt(w2.text)), radius = AbsValue(ReadInt(w3.text));
    if (!w2.Present() || scene == 0 || !w3.Present()) {
      ChatReply(149, 1, 2);
      return 0;
    }
    if (radius == 0) {
      ChatReply(148, 1, 2);
      return 0;
    }
    uint32_t flags = 0;
    // Options start at word 4 and combine as bits, so "nodel nobind" gives 5. They match by prefix
    // and in lower case only, and other words are passed over without a reply.
    for (uint32_t i = 4; i < t.WordCount(); ++i) {
      const Word option = Read(t, i);
      if (StartsWith(option.text, "nodel", false)) flags |= 1;
      else if (StartsWith(option.text, "norm", false)) flags |= 2;
      else if (StartsWith(option.text, "nobind", false)) flags |= 4;
    }
    if (chat) chat->SendAdminGroupScene(scene, radius, flags);
  } else if (Is(s, {"item"})) {
    uint32_t radius = 0, first = 2;
    // An optional "range=" word comes before the numbers and moves their start from word 2 to word
    // 3. The length test demands something after the 6-character prefix.
    if (w2.n > 6 && StartsWith(w2.text, "range=", true)) {
      radius = Is(w2.text + 6, {"all"}) ? kAllRadius : ReadUnsigned(w2.text + 6);
      first = 3;
    }
    uint32_t v[5] = {};
    uint32_t count = 0;
    // Collects up to five numbers and stops at the first missing word; the count then decides
    // which form of the request is meant.
    for (; count < 5; ++count) {
      const Word n = Read(t, first + count);
      if (!n.Present()) break;
      v[count] = ReadUnsigned(n.text);
    }
    if (count == 3) {
      // The three-number form is accepted only with 0 in front, and the second number then goes
      // out at full width.
      if (v[0] != 0)
        ChatReply(148, 1, 1);
      else if (chat)
        chat->SendAdminItem(0, v[1], static_cast<uint8_t>(v[2]), 0, radius);
    } else if (count == 4) {
      if (chat) chat->SendAdminItem(v[0], v[1] & 0xFF, static_cast<uint8_t>(v[2]), static_cast<uint8_t>(v[3]), radius);
    } else if (count == 5) {
      // The five-number form splits the first value into a high and a low half: "1 2 3 4 5" sends
      // 1 * 65536 + 2 = 65538, then 3, 4 and 5.
      if (chat)
        chat->SendAdminItem(v[0] * 65536u + v[1], v[2] & 0xFF, static_cast<uint8_t>(v[3]), static_cast<uint8_t>(v[4]),
                            radius);
    } else {
      ChatReply(149, 1, 4);
    }
  } else if (Is(s, {"jump"}) || Is(s, {"tele", "teleport"})) {
    if (!w2.Present() || !w3.Present() || !w4.Present()) {
      ChatReply(149, 1, 3);
      return 0;
    }
    float x = static_cast<float>(ReadInt(w2.text)), y = static_cast<float>(ReadInt(w3.text)),
          z = static_cast<float>(ReadInt(w4.text));
    // The same three whole numbers are a destination for "tele" and an offset for "jump": from x =
    // 100, "jump 5 0 0" goes to x = 105.
    if (Is(s, {"jump"})) {
      CBRG_Vector3 p{};
      GetOwnPosition(&p);
      x += p.x;
      y += p.y;
      z += p.z;
    }
    if (m_pProtocol) m_pProtocol->SendAdminTeleport(x, y, z);
  } else if (Is(s, {"kick"})) {
    if (!w2.Present()) {
      ChatReply(149, 1, 1);
      return 0;
    }
    // The time comes first because the name is read from word 3 on. As with "bring", the name wins
    // over the target and is marked by type 1.
    const uint16_t time = Clamp16(ReadInt(w2.text));
    const WideWord name = ReadWide(t, 3, 1);
    if (name.Present()) {
      if (chat) chat->SendAdminKick(name20(name), 1, time);
    } else if (target) {
      if (chat) chat->SendAdminKick(targetId, 0, time);
    } else {
      noTarget();
    }
  } else if (Is(s, {"kill"})) {
    if (chat) chat->SendAdminKill();
  } else if (Is(s, {"mute"})) {
    if (!w2.Present()) {
      ChatReply(149, 1, 1);
      return 0;
    }
    const uint32_t minutes = ReadUnsigned(w2.text);
    // A radius makes this an area mute with id 0, which takes precedence over the target. Without
    // one, the target must be a player.
    if (w3.Present()) {
      if (chat) chat->SendAdminMute(0, Radius(w3), 1, minutes);
    } else if (targetPC) {
      if (chat) chat->SendAdminMute(targetId, 0, 1, minutes);
    } else {
      noTarget();
    }
  } else if (Is(s, {"purge"})) {
    if (chat) chat->SendAdminPurge();
  } else if (Is(s, {"rem", "remove"})) {
    if (chat) chat->SendAdminRemove();
  } else if (Is(s, {"res"})) {
    if (!w2.Present()) {
      // The second argument tells the three forms apart: 0 for the target, 1 for "all", and 2 when
      // there is neither a word nor a target.
      if (chat) target ? chat->SendAdminRes(targetId, 0) : chat->SendAdminRes(0, 2);
    } else if (Is(w2.text, {"all"})) {
      if (chat) chat->SendAdminRes(0, 1);
    } else {
      ChatReply(148, 1, 1);
    }
  } else if (Is(s, {"scene"})) {
    if (!w2.Present()) {
      ChatReply(149, 1, 1);
      return 0;
    }
    const uint16_t scene = Clamp16(ReadInt(w2.text));
    if (scene == 0) {
      ChatReply(148, 1, 1);
      return 0;
    }
    if (chat) chat->SendAdminScene(scene, Is(w3.text, {"target"}) ? 1 : 0);
  } else if (Is(s, {"sceneigr"})) {
    if (!w2.Present() || !w3.Present()) {
      ChatReply(149, 1, 3);
      return 0;
    }
    const char k = w2.text[0];
    // Only the first letter counts, in either case: 'p' gives 1, 'c' gives 2 and 's' gives 3. Zero
    // marks a word that fits none of them.
    const uint8_t kind = k == 'c' || k == 'C' ? 2 : k == 'p' || k == 'P' ? 1 : k == 's' || k == 'S' ? 3 : 0;
    if (kind == 0) {
      ChatReply(148, 1, 1);
      return 0;
    }
    const uint16_t scene = Clamp16(ReadInt(w3.text));
    if (scene == 0) {
      ChatReply(148, 1, 2);
      return 0;
    }
    if (!targetPC) {
      noTarget();
      return 0;
    }
    // Kind 3 needs no team and must leave here, before the check that demands a fourth word.
    if (kind == 3) {
      if (chat) chat->SendAdminSceneParty(targetId, scene, 3, 0);
      return 0;
    }
    if (!w4.Present()) {
      ChatReply(149, 1, 3);
      return 0;
    }
    const int32_t team = ReadInt(w4.text);
    if (team < 0 || team > 2) {
      ChatReply(148, 1, 3);
      return 0;
    }
    // Team 0 is sent as 99, while 1 and 2 go out unchanged.
    if (chat) chat->SendAdminSceneParty(targetId, scene, kind, static_cast<uint8_t>(team == 0 ? 99 : team));
  } else if (Is(s, {"spawn", "spawntag"})) {
    if (!w2.Present() || !w3.Present()) {
      ChatReply(149, 1, 2);
      return 0;
    }
    CBRG_Vector3 p{};
    // Spawns at the target's position when there is one, otherwise at the player's own. The count
    // defaults to 1.
    if (target)
      p = GetEntityPosition(target->handle);
    else
      GetOwnPosition(&p);
    const uint8_t count = w4.Present() ? static_cast<uint8_t>(ReadInt(w4.text)) : 1;
    if (chat)
      chat->SendAdminSpawn(ReadUnsigned(w2.text), p.x, p.y, p.z, Clamp16(ReadInt(w3.text)), count,
                           Is(s, {"spawntag"}) ? 1 : 0);
  } else if (Is(s, {"spoint"})) {
    if (!w2.Present() || Is(w2.text, {"show"})) {
      CBRG_Vector3 p{};
      GetOwnPosition(&p);
      if (chat) chat->SendAdminGetSpawnPoints(p.x, p.y, p.z);
      return 0;
    }
    if (Is(w2.text, {"stat", "status"})) {
      if (chat) chat->SendAdminServerSpawnInfo();
      return 0;
    }
    if (Is(w2.text, {"hide"})) {
      HideSpawnPoints();
      return 0;
    }
    // The remaining forms only choose a code and share the send at the end: 0 off, 1 on, 2 and 3
    // for "max" on and off, 4 to set the attribute in `value`, 5 to reset it. Each needs a target.
    uint8_t stat = 0;
    uint32_t value = 0;
    if (Is(w2.text, {"on", "off"})) {
      if (!target) return noTarget(), 0;
      stat = Is(w2.text, {"on"}) ? 1 : 0;
    } else if (Is(w2.text, {"max"})) {
      if (!target) return noTarget(), 0;
      if (!w3.Present()) return ChatReply(149, 1, 1), 0;
      if (Is(w3.text, {"on"}))
        stat = 2;
      else if (Is(w3.text, {"off"}))
        stat = 3;
      else
        return ChatReply(147), 0;
    } else if (Is(w2.text, {"attrib"})) {
      if (!target) return noTarget(), 0;
      if (!w3.Present()) return ChatReply(149, 1, 1), 0;
      if (Is(w3.text, {"reset"})) {
        stat = 5;
      } else {
        stat = 4;
        value = ReadUnsigned(w3.text);
      }
    } else {
      ChatReply(147);
      return 0;
    }
    // Looks the target up again in the registry and accepts only a record in load state 5, the
    // state that HideSpawnPoints also uses to pick out spawn points.
    const EntityRecord* record = m_Data.FindObject(targetId);
    if (!record || record->loadState != 5) {
      SystemText(687, kReplyColour);
      return 0;
    }
    // The top four bits of the id are masked off before sending, so 0x30000012 goes out as
    // 0x00000012.
    if (chat) chat->SendAdminSpawnStat(record->id & 0x0FFFFFFFu, stat, value, 0, 0);
  } else if (Is(s, {"tag"})) {
    // Removing a tag names no entity, so it is handled before the target check.
    if (Is(w2.text, {"rem", "remove"})) {
      if (chat) chat->SendAdminNPCCommand(4, 0, 0);
      return 0;
    }
    if (!target) return noTarget(), 0;
    // A missing or unrecognised word falls back to type 1, so no bad-argument reply is given here.
    const uint8_t type = Is(w2.text, {"all"}) ? 2 : Is(w2.text, {"att", "attack"}) ? 3 : 1;
    if (chat) chat->SendAdminNPCCommand(type, targetId, 0);
  } else if (Is(s, {"tap"})) {
    if (!w2.Present()) {
      ChatReply(149, 1, 2);
    } else if (Is(w2.text, {"clan"})) {
      // Both a missing clan and an unknown one end up as 0 in the request.
      const int32_t clan = w3.Present() ? Clan(w3) : 0;
      if (chat) chat->SendAdminTap(1, clan < 0 ? 0u : static_cast<uint32_t>(clan));
    } else if (Is(w2.text, {"fdbgs"})) {
      if (!w3.Present() && chat) chat->SendAdminTap(2, 0);
    } else if (!Is(w2.text, {"player"})) {
      ChatReply(148, 1, 1);
    }
  } else if (Is(s, {"unmute"})) {
    if (w2.Present()) {
      if (chat) chat->SendAdminMute(0, Radius(w2), 0, 0);
    } else if (targetPC) {
      if (chat) chat->SendAdminMute(targetId, 0, 0, 0);
    } else {
      noTarget();
    }
  } else if (Is(s, {"untag"})) {
    // Needs no target: without one the id sent is 0.
    if (chat) chat->SendAdminNPCCommand(0, targetId, 0);
  } else if (Is(s, {"warlist"})) {
    if (!w2.Present()) {
      ChatReply(149, 1, 1);
      return 0;
    }
    // "all" maps to 0, so 0 is valid here, unlike in "cinfo", and a typed "0" means the same.
    const int32_t clan = Is(w2.text, {"all"}) ? 0 : Clan(w2);
    if (clan < 0 || clan > 5) {
      ChatReply(148, 1, 1);
      return 0;
    }
    if (chat) chat->SendAdminWarList(static_cast<uint16_t>(clan));
  } else if (Is(s, {"xp"})) {
    if (!w2.Present()) {
      ChatReply(149, 1, 1);
      return 0;
    }
    int32_t value = 0;
    uint8_t relative = 0;
    // A change needs a sign and a fixed value a closing '!': "+500" is sent as relative, "500!" as
    // absolute, and plain "500" is refused. The sign is tested first, so "+500!" counts as
    // relative. A lone "+" is too short and is refused.
    if (w2.n >= 2 && (w2.text[0] == '+' || w2.text[0] == '-')) {
      value = ReadInt(w2.text);
      relative = 1;
    } else if (w2.text[w2.n - 1] == '!') {
      value = ReadInt(w2.text);
    } else {
      ChatReply(148, 1, 1);
      return 0;
    }
    if (chat) chat->SendAdminXP(value, relative, Radius(w3));
  } else {
    ChatReply(147);
  }
  return 0;
}

void CHXO_Game::HideSpawnPoints() {
  // The registry's walk allows removing the record just returned.
  for (EntityRecord* r = m_Data.FirstObject(); r; r = m_Data.NextObject()) {
    if (r->loadState != 5) continue;
    // The target has to be cleared before the record is forgotten, or m_pTarget would go on
    // pointing at a removed record.
    if (m_Data.m_pTarget == r) ClearTarget();
    ForgetEntity(r);
  }
}
