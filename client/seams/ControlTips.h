// Tool tips of the in-game controls that the interface's first tip table leaves bare: each says
// what a left click on its control does. The page buttons take theirs from the pagers' table.
#pragma once

#include <cstdint>

struct HXO_ControlTip {
  uint32_t widget;
  uint32_t text;  // string-table text
};

// The page buttons' tips: the next page and the page before. The chain-power window's page
// buttons, which no pager holds, take them too.
inline constexpr uint32_t kNextPageTip = 3809, kPageBeforeTip = 3810;
inline constexpr uint32_t kChainPageBefore = 953, kChainPageNext = 954;

inline constexpr HXO_ControlTip kControlTips[] = {
    // The head-up display's window menu, the hidden interface's note and the hide button.
    {49, 3800}, {65, 3801}, {48, 3802},
    // The chat filter's boxes, its other rows and its apply button.
    {780, 3803}, {783, 3803}, {786, 3803}, {789, 3803}, {792, 3803}, {795, 3803}, {798, 3803},
    {801, 3804}, {802, 3805}, {804, 3806},
    // The party list's leave and window buttons, the auction post's buttons.
    {612, 3807}, {617, 3808}, {773, 3811}, {774, 3812},
    // The bug report, the tip of the day and the tutorial.
    {830, 3813}, {826, 3814}, {827, 3815}, {1179, 3816}, {1167, 3817}, {1261, 3818}, {1262, 3819}, {1260, 1396},
    // The character sheet's attribute raises, the inventory's bags, the powers' raises.
    {281, 3820}, {282, 3820}, {283, 3820}, {284, 3820}, {285, 3820}, {336, 3821}, {337, 3821}, {338, 3821},
    {483, 3824}, {487, 3824}, {492, 3824}, {497, 3824}, {502, 3824}, {512, 3824}, {517, 3824},
    // The journal's quit, the guild creation.
    {626, 3825}, {913, 3826}, {914, 1396},
    // The options pages' page boxes (display, sound, input, game on each page).
    {195, 3827}, {194, 3828}, {196, 3829}, {210, 3830}, {238, 3827}, {239, 3828}, {240, 3829}, {248, 3830},
    {217, 3827}, {218, 3828}, {219, 3829}, {227, 3830}, {1120, 3827}, {1121, 3828}, {1122, 3829}, {1123, 3830},
    // The display presets and each page's defaults.
    {206, 3831}, {207, 3832}, {208, 3833}, {209, 3834}, {201, 3835}, {241, 3836}, {216, 3837}, {1125, 3838},
    // The sound, input and game pages' switches.
    {246, 3839}, {247, 3840}, {224, 3841}, {222, 3842}, {223, 3843}, {225, 3844}, {226, 3845},
    {1128, 3846}, {1129, 3847}, {1132, 3848}, {1133, 3849}, {1136, 3850}, {1137, 3851},
    {1140, 3852}, {1141, 3853}, {1144, 3854}, {1145, 3855},
    // The party window, the clan upgrades, the gold amount, the message box.
    {1190, 1396}, {1192, 3856}, {1110, 3857}, {1111, 3858}, {1112, 3859},
    {103, 3860}, {102, 3861}, {104, 3862}, {153, 3863},
    // Loot, stash, trade, merchant and shop.
    {175, 3864}, {132, 3864}, {133, 3865}, {134, 3865}, {135, 3865}, {131, 3866}, {151, 3867},
    {361, 3868}, {362, 3869}, {363, 3870}, {364, 3871}, {379, 3858}, {380, 3859},
    {1030, 3868}, {1031, 3858}, {1032, 3859},
    // Auctions, the guild list, the question box.
    {717, 3872}, {718, 3873}, {719, 3874}, {1240, 1396}, {1243, 1569}, {1186, 1396}, {1185, 3875}, {1184, 3876},
};
