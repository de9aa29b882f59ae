#!/usr/bin/env python3
"""Tests of scripts/demoids.py on small client and demo trees written here."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "demoids.py")

HEADER = "# Ids the demo lacks.\n"

# A client that opens window 816 with title bar 819, writes widget 84 by a choice with 1054,
# finds text box 821, compares a handler's id with 7, switches on it for 523 (the switch on a key
# is no widget), and a menu naming text 301.
CLIENT = {
    "client/ui/UIEvent_Tools.cpp": """
constexpr uint32_t kBugAddressBox = 821;
void CHXO_UIEvent::ShowBugReportWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_BUG_REPORT, 816, kPlaceStored, 1, 821}, show, save);  // not 999
}
int CHXO_UIEvent::OnBugReportEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 819) return HandleTitleBar(816, code, data);
  FindTextBox(kBugAddressBox);
  if (id == 7) return 1;
  switch (id) {
    case 523: break;
  }
  switch (EventValue(data)) {
    case 13: break;
  }
  return 0;
}
""",
    "client/world/Game_Panels.cpp": """
void CHXO_Game::ShowChatChannelCaption(uint32_t chatMode, uint32_t channel) {
  const uint32_t widget = chatMode == 1 ? 1054 : 84;
  /* PanelText(998, 1); */
}
""",
    "client/game/Game_Menus.cpp": """
constexpr MenuKind kMenus[] = {
    {31, {301, kSub(32)}},
};
""",
    # The front end's widgets are the main menu's: 5 is there, not in the game's project.
    "client/frontend/Game_FrontEnd.cpp": "void F() { ui->SetFocusWidget(5); }\n",
}

FULL_GAME = """panel 816 0 0 100 100 hidden
{
  panel 819 0 0 100 10
  textbox 821 0 10 100 20 field
  button 7 0 20 10 30 label "x"  # a comment 1234
  button 523 0 30 10 40
}
textbox 84 0 0 10 10
textbox 1054 0 0 10 10
"""
MENU = "panel 5 0 0 10 10\n"
STRINGS = "301 Armour\n"


class DemoIdsScriptTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.list = os.path.join(self.dir, "demoids.txt")
        for path, text in CLIENT.items():
            self.write(path, text)
        self.write("tools/hxdemo/source/menu.txt", MENU)
        self.write("tools/hxdemo/source/game.txt", "")
        self.write("tools/hxdemo/source/game-more.txt", FULL_GAME)
        self.write("tools/hxdemo/source/strings.txt", "")
        self.write("tools/hxdemo/source/strings-menus.txt", STRINGS)
        self.write("demoids.txt", HEADER)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, path, text):
        full = os.path.join(self.dir, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def run_script(self, *extra):
        result = subprocess.run([sys.executable, SCRIPT, "--source", self.dir, "--list", self.list, *extra],
                                capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def test_every_addressed_id_defined_passes(self):
        code, out = self.run_script()
        self.assertEqual(code, 0, out)

    def test_each_missing_id_is_named_with_where_it_is_addressed(self):
        cases = [
            # (what the demo loses, the line the output names)
            ("panel 816 0 0 100 100 hidden", "window 816 (client/ui/UIEvent_Tools.cpp:4 RunOpener)"),
            ("panel 819 0 0 100 10", "widget 819 (client/ui/UIEvent_Tools.cpp:7 handler)"),
            ("textbox 821 0 10 100 20 field", "widget 821 (client/ui/UIEvent_Tools.cpp:8 FindTextBox)"),
            ("button 7 0 20 10 30 label \"x\"", "widget 7 (client/ui/UIEvent_Tools.cpp:9 handler)"),
            ("button 523 0 30 10 40", "widget 523 (client/ui/UIEvent_Tools.cpp:11 handler)"),
            ("textbox 1054 0 0 10 10", "widget 1054 (client/world/Game_Panels.cpp:3 widget choice)"),
        ]
        for line, named in cases:
            with self.subTest(line=line):
                self.write("tools/hxdemo/source/game-more.txt", FULL_GAME.replace(line, ""))
                code, out = self.run_script()
                self.assertEqual(code, 1, out)
                self.assertIn("not in the demo: " + named, out)
                self.assertIn("1 unlisted", out)

    def test_a_missing_text_and_a_front_end_widget_in_the_game_project_only(self):
        self.write("tools/hxdemo/source/strings-menus.txt", "")
        self.write("tools/hxdemo/source/menu.txt", "")
        self.write("tools/hxdemo/source/game.txt", MENU)
        code, out = self.run_script()
        self.assertEqual(code, 1, out)
        self.assertIn("not in the demo: text 301 (client/game/Game_Menus.cpp:2 kMenus)", out)
        self.assertIn("not in the demo: widget 5 (client/frontend/Game_FrontEnd.cpp:1 SetFocusWidget)", out)

    def test_commented_and_non_widget_numbers_are_not_addressed(self):
        code, out = self.run_script()
        for absent in ("999", "998", "13 ", "1234", "32"):
            self.assertNotIn(absent, out)

    def test_a_call_on_a_widget_of_another_kind_is_named_with_its_need(self):
        # Each call needs its kind; the demo gives the widget another.
        cases = [
            ("SetPicture(5, 1);", "panel 5 0 0 10 10", "not of the kind the call needs (window): picture 5"),
            ("SetAlpha(5, 0.5f);", "button 5 0 0 10 10", "not of the kind the call needs (window): picture 5"),
            ("SetProgress(5, 10);", "textbox 5 0 0 10 10", "not of the kind the call needs (hbar): hbar 5"),
            ("SetCheck(5, 1);", "button 5 0 0 10 10", "not of the kind the call needs (checkbox): checkbox 5"),
            ("SetText(5, t, 1, 0);", "window 5 0 0 10 10",
             "not of the kind the call needs (textbox or textarea): textual 5"),
            ("FindTextArea(5);", "textbox 5 0 0 10 10", "not of the kind the call needs (textarea): textarea 5"),
        ]
        for call, widget, named in cases:
            with self.subTest(call=call):
                self.write("client/world/Game_Kinds.cpp", "void F() { %s }\n" % call)
                self.write("tools/hxdemo/source/game-kinds.txt", widget + "\n")
                code, out = self.run_script()
                self.assertEqual(code, 1, out)
                self.assertIn(named + " (client/world/Game_Kinds.cpp:1 ", out)
                self.assertIn("1 unlisted", out)

    def test_a_widget_of_the_kind_the_call_needs_passes(self):
        cases = [("SetPicture(5, 1);", "window 5 0 0 10 10 layers 1"), ("SetProgress(5, 10);", "hbar 5 0 0 10 10"),
                 ("SetCheck(5, 1);", "checkbox 5 0 0 10 10"), ("SetText(5, t, 1, 0);", "textarea 5 0 0 10 10"),
                 ("SetText(5, t, 1, 0);", "textbox 5 0 0 10 10")]
        for call, widget in cases:
            with self.subTest(call=call, widget=widget):
                self.write("client/world/Game_Kinds.cpp", "void F() { %s }\n" % call)
                self.write("tools/hxdemo/source/game-kinds.txt", widget + "\n")
                code, out = self.run_script()
                self.assertEqual(code, 0, out)

    def test_computed_ids_are_read_for_every_value_of_their_loop_or_table(self):
        self.write("client/world/Game_Rows.cpp", """
constexpr uint32_t kFirstIcon = 806;
constexpr uint32_t kRows[3] = {1193, 1198, 1202};
constexpr uint32_t kPairs[2][2] = {{779, 780}, {782, 783}};
void CHXO_Game::Refresh() {
  for (int32_t t = 0; t < 3; ++t) SetCheck(336 + static_cast<uint32_t>(t), 1);
  for (uint32_t i = 0; i < kIcons; ++i) {
    const uint32_t widget = kFirstIcon + i;
    SetPicture(widget, 1);
  }
  int32_t row = 0;
  for (int32_t i = 0; i < count && row < 2; ++i) {
    const uint32_t name = 1195 + static_cast<uint32_t>(row) * 4;
    SetProgress(name + 2, 1);
  }
  for (uint32_t k = 1; k <= 2; ++k) ShowWidget(670 + 2 * k, 1);
  for (uint32_t i = 0; i < 3; ++i) ShowWidget(kRows[i], 1);
  for (uint32_t r = 0; r < 2; ++r) SetCheck(kPairs[r][1], 1);
}
""")
        self.write("client/game/Game.h", "struct G { static constexpr uint32_t kIcons = 2; };\n")
        code, out = self.run_script()
        self.assertEqual(code, 1, out)
        for ident in (336, 337, 338, 806, 807, 1197, 1201, 672, 674, 1193, 1198, 1202, 780, 783):
            self.assertIn("not in the demo: widget %d (client/world/Game_Rows.cpp:" % ident, out)
        for absent in (" 339 ", " 808 ", " 1205 ", " 670 ", " 676 ", " 779 ", " 782 "):
            self.assertNotIn(absent, out)
        self.assertIn("14 unlisted", out)

    def test_every_column_of_the_seams_tables_is_read_and_an_unnamed_one_stops_the_check(self):
        seams = """
struct HXO_ChatChannel {
  uint32_t caption;
  uint32_t chatType;
  uint32_t tip;
};
inline constexpr HXO_ChatChannel kChatChannels[2] = {{616, 1, 1552}, {25, 16, 1554}};
namespace hx::slots {
struct SlotWidget {
  uint32_t widget;
  uint32_t slot;
};
inline constexpr SlotWidget kWorn[2] = {{307, 2}, {309, 10}};
inline constexpr uint32_t kWornEmptyTips[2] = {304, 327};
}
"""
        self.write("client/seams/Tables.h", seams)
        self.write("tools/hxdemo/source/game-seams.txt", "window 307 0 0 1 1 layers 1\npanel 309 0 0 1 1\n")
        self.write("tools/hxdemo/source/strings-seams.txt", "616 Chat\n25 Say\n1552 Chat here\n304 Hats\n")
        code, out = self.run_script()
        self.assertEqual(code, 1, out)
        self.assertIn("not in the demo: text 1554 (client/seams/Tables.h:", out)
        self.assertIn("not in the demo: text 327 (client/seams/Tables.h:", out)
        self.assertIn("not of the kind the call needs (window): picture 309 (client/seams/Tables.h:", out)
        self.assertIn("3 unlisted", out)
        for extra, named in (("inline constexpr uint32_t kOther[2] = {1, 2};\n", "kOther is not in SEAM_ARRAYS"),
                             ("struct Odd {\n  uint32_t widget;\n  uint32_t size;\n};\n"
                              "inline constexpr Odd kOdd[1] = {{1, 2}};\n", "kOdd (Odd) are not in SEAM_FIELDS")):
            with self.subTest(extra=extra):
                self.write("client/seams/Tables.h", seams + extra)
                code, out = self.run_script()
                self.assertEqual(code, 2, out)
                self.assertIn("demoids: client/seams/Tables.h: ", out)
                self.assertIn(named, out)

    def test_listed_ids_pass_stale_and_reasonless_entries_fail(self):
        self.write("tools/hxdemo/source/game-more.txt", FULL_GAME.replace("textbox 84 0 0 10 10", ""))
        cases = [
            ("widget 84 # the demo shows no label\n", 0, "1 listed"),
            ("widget 84 # NEW: give the reason\n", 1, "listed without a reason: widget 84"),
            ("widget 84 # no label\nwidget 1054 # defined after all\n", 1,
             "listed, but the demo defines it or the client no longer addresses it: widget 1054"),
        ]
        for listed, code, text in cases:
            with self.subTest(listed=listed):
                self.write("demoids.txt", HEADER + listed)
                got, out = self.run_script()
                self.assertEqual(got, code, out)
                self.assertIn(text, out)

    def test_bad_list_lines_are_refused_naming_the_line(self):
        for bad in ("widget 84\n", "panel 84 # a reason\n", "widget x84 # a reason\n", "widget 84 # \n"):
            with self.subTest(bad=bad):
                self.write("demoids.txt", HEADER + bad)
                code, out = self.run_script()
                self.assertEqual(code, 2, out)
                self.assertIn("demoids.txt:2: expected", out)

    def test_a_missing_list_is_a_clear_error(self):
        os.remove(self.list)
        code, out = self.run_script()
        self.assertEqual(code, 2, out)
        self.assertIn("demoids:", out)

    def test_update_writes_the_missing_ids_keeping_reasons(self):
        self.write("tools/hxdemo/source/game-more.txt",
                   FULL_GAME.replace("textbox 84 0 0 10 10", "").replace("textbox 1054 0 0 10 10", ""))
        self.write("demoids.txt", HEADER + "widget 84 # kept\nwidget 5 # gone\n")
        code, out = self.run_script("--update")
        self.assertEqual(code, 0, out)
        with open(self.list, encoding="utf-8") as f:
            self.assertEqual(f.read(), HEADER + "widget 84 # kept\nwidget 1054 # NEW: give the reason\n")


if __name__ == "__main__":
    unittest.main()
