// The page buttons of the game's windows: which widget asks for the next page and which for the
// one before. The interface turns a click on either into the step below; the game's paging calls
// take it as their `back` argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

enum HXO_PageStep : int32_t { kPageForward = 0, kPageBack = 1 };

enum class HXO_Pager : uint8_t {
  kStances,
  kSkills,
  kPowers,
  kPartyList,
  kStory,
  kAuction,
  kFriends,
  kClanMembers,
  kBrothers,
  kWho,
  kIgnored,
  kClanBans,
  kClanHalls,
  kClanOfficers,
  kGuild,
};

struct HXO_PagerButtons {
  HXO_Pager pager;
  uint32_t next, back;
};

inline constexpr HXO_PagerButtons kPagerButtons[] = {
    {HXO_Pager::kStances, 426, 427},       {HXO_Pager::kSkills, 473, 474},
    {HXO_Pager::kPowers, 520, 521},        {HXO_Pager::kPartyList, 616, 615},
    {HXO_Pager::kStory, 629, 630},         {HXO_Pager::kAuction, 731, 730},
    {HXO_Pager::kFriends, 660, 661},       {HXO_Pager::kClanMembers, 649, 653},
    {HXO_Pager::kBrothers, 638, 639},      {HXO_Pager::kWho, 754, 755},
    {HXO_Pager::kIgnored, 743, 744},       {HXO_Pager::kClanBans, 765, 766},
    {HXO_Pager::kClanHalls, 924, 925},     {HXO_Pager::kClanOfficers, 942, 943},
    {HXO_Pager::kGuild, 1241, 1242},
};

// Rows in the enumeration's order.
constexpr const HXO_PagerButtons& PagerButtons(HXO_Pager pager) { return kPagerButtons[static_cast<size_t>(pager)]; }
static_assert([] {
  for (size_t i = 0; i < std::size(kPagerButtons); ++i)
    if (static_cast<size_t>(kPagerButtons[i].pager) != i) return false;
  return std::size(kPagerButtons) == static_cast<size_t>(HXO_Pager::kGuild) + 1;
}());

// The step a click on `widget` asks of the pager; -1 when the widget is neither of its buttons.
constexpr int32_t PageStepOf(const HXO_PagerButtons& p, uint32_t widget) {
  if (widget == p.next) return kPageForward;
  if (widget == p.back) return kPageBack;
  return -1;
}
constexpr int32_t PageStepOf(HXO_Pager pager, uint32_t widget) { return PageStepOf(PagerButtons(pager), widget); }
