// Every text id the client's code passes to its text and message-box calls is in the demo's string
// table: the client's sources are scanned for each call form with the argument that names the
// text, taken where it is a literal (a number, both numbers of a choice, a named constant of the
// same file or a parameter's default).
#include "tools/hxdemo/DemoData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hx::demo {
namespace {

namespace fs = std::filesystem;

const std::string kSourceDir = HX_SOURCE_DIR;

// A call form: the function's name and which of its arguments is the text id for a call with
// `count` arguments (-1: that call names no text).
struct CallForm {
  const char* name;
  std::function<int(size_t count)> textArgument;
};

std::function<int(size_t)> Always(int index) {
  return [index](size_t) { return index; };
}

const std::vector<CallForm>& CallForms() {
  static const std::vector<CallForm> forms = {
      // GetText (text, buffer, capacity, count, arguments); the panels' (widget, buffer, capacity)
      // reads a widget.
      {"GetText", [](size_t n) { return n == 3 ? -1 : 0; }},
      {"LoadString", Always(0)},
      {"ExpandText", Always(0)},
      {"ExpandTextArgs", Always(0)},
      {"ExpandHeld", Always(0)},
      {"FrontBox", Always(0)},
      {"OnFrontError", Always(0)},
      {"OnDisconnectedOrTimeout", Always(0)},
      {"LeaveForTitle", Always(0)},
      {"WidgetText", Always(1)},
      {"PanelText", Always(1)},
      {"PutStringInto", Always(1)},
      {"SetHintFromString", Always(0)},
      {"SetToolTipFromText", Always(1)},
      {"SetToolTipFromStringId", Always(1)},
      // ShowMessageBox (text, button) or (show, text, count, arguments, button).
      {"ShowMessageBox", [](size_t n) { return n == 2 ? 0 : 1; }},
      {"ShowMessageBox2", Always(1)},
      {"ShowMenuBox", Always(1)},
      // ShowConfirmBox (text), (text, arguments, count) or (show, text, count, arguments).
      {"ShowConfirmBox", [](size_t n) { return n == 4 ? 1 : 0; }},
      {"ShowRespawnBox", Always(1)},
      {"ShowRespawnBox2", Always(1)},
      {"ShowTradeWindow", Always(2)},
      {"ShowFilterWindow", Always(2)},
      {"ShowSystemText", Always(0)},
      {"SystemText", Always(0)},
      {"ShowColouredText", Always(0)},
      {"AddSystemText", Always(0)},
      {"ShowGainText", Always(0)},
      {"ShowLevelNotice", Always(0)},
      {"ShowMapName", Always(0)},
      {"ChatReply", Always(0)},
      {"CancelPendingAction", Always(0)},
      {"EndOwnPursuit", Always(0)},
      {"AddInfoLine", Always(0)},
      {"AddInfoTextId", Always(0)},
      {"InfoLine", Always(0)},
      {"JournalLine", Always(0)},
      {"ListHeader", Always(1)},
      {"ListText", Always(2)},
      {"NameFromText", Always(1)},
  };
  return forms;
}

bool IsName(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The index of the quote that closes the string or character literal opened at `i`.
size_t LiteralEnd(const std::string& s, size_t i) {
  const char quote = s[i];
  for (++i; i < s.size() && s[i] != quote; ++i)
    if (s[i] == '\\') ++i;
  return i;
}

// The file without its comments; string and character literals kept.
std::string WithoutComments(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      const size_t start = i;
      i = LiteralEnd(s, i);
      out.append(s, start, i - start + 1);
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      out += '\n';
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i = s.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// The arguments of the call whose '(' stands before `at`; false when the parentheses do not close.
bool Arguments(const std::string& s, size_t at, std::vector<std::string>* out) {
  int depth = 0;
  std::string current;
  for (size_t i = at; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      const size_t start = i;
      i = LiteralEnd(s, i);
      current.append(s, start, i - start + 1);
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) {
        if (!Trim(current).empty() || !out->empty()) out->push_back(Trim(current));
        return true;
      }
      --depth;
    }
    if (c == ',' && depth == 0) {
      out->push_back(Trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  return false;
}

// A whole number written as a literal ("613", "613u"); -1 otherwise.
long Literal(const std::string& s) {
  std::string digits = s;
  while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U')) digits.pop_back();
  if (digits.empty() || digits.size() > 9) return -1;
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  return std::stol(digits);
}

// The values of the file's named whole-number constants ("constexpr uint32_t kName = 612;").
std::map<std::string, long> Constants(const std::string& s) {
  std::map<std::string, long> out;
  size_t at = 0;
  while ((at = s.find("constexpr ", at)) != std::string::npos) {
    at += 10;
    const size_t end = s.find(';', at);
    if (end == std::string::npos) break;
    const std::string declaration = s.substr(at, end - at);
    const size_t equals = declaration.find('=');
    if (equals == std::string::npos) continue;
    std::string left = Trim(declaration.substr(0, equals));
    size_t name = left.size();
    while (name > 0 && IsName(left[name - 1])) --name;
    const long value = Literal(Trim(declaration.substr(equals + 1)));
    if (value >= 0 && name < left.size()) out[left.substr(name)] = value;
  }
  return out;
}

// The text ids an argument names: a literal, a named constant, both sides of a choice
// ("c ? 143 : 145") or a parameter's default ("uint32_t text = 2096").
std::vector<long> IdsOf(const std::string& argument, const std::map<std::string, long>& constants) {
  const auto one = [&constants](const std::string& s) -> long {
    const std::string t = Trim(s);
    const long literal = Literal(t);
    if (literal >= 0) return literal;
    const auto it = constants.find(t);
    return it == constants.end() ? -1 : it->second;
  };
  const size_t question = argument.find('?'), colon = argument.rfind(':');
  if (question != std::string::npos && colon != std::string::npos && colon > question) {
    std::vector<long> ids;
    for (long id : {one(argument.substr(question + 1, colon - question - 1)), one(argument.substr(colon + 1))})
      if (id >= 0) ids.push_back(id);
    return ids;
  }
  const size_t equals = argument.find('=');
  if (equals != std::string::npos && argument.find("==") == std::string::npos) {
    const long id = one(argument.substr(equals + 1));
    return id >= 0 ? std::vector<long>{id} : std::vector<long>{};
  }
  const long id = one(argument);
  return id >= 0 ? std::vector<long>{id} : std::vector<long>{};
}

struct Scan {
  std::map<long, std::set<std::string>> ids;  // text id -> where ("file:line Name")
  std::map<std::string, int> callsOfForm;     // call form -> calls found
};

Scan ScanClientSources() {
  Scan scan;
  for (const auto& entry : fs::recursive_directory_iterator(kSourceDir + "/client")) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = WithoutComments(text.str());
    const std::map<std::string, long> constants = Constants(s);
    const std::string file = fs::relative(entry.path(), kSourceDir).string();
    for (const CallForm& form : CallForms()) {
      const std::string name = form.name;
      for (size_t at = s.find(name); at != std::string::npos; at = s.find(name, at + 1)) {
        if (at > 0 && IsName(s[at - 1])) continue;
        size_t open = at + name.size();
        while (open < s.size() && s[open] == ' ') ++open;
        if (open >= s.size() || s[open] != '(') continue;
        std::vector<std::string> args;
        if (!Arguments(s, open + 1, &args) || args.empty()) continue;
        ++scan.callsOfForm[name];
        const int index = form.textArgument(args.size());
        if (index < 0 || static_cast<size_t>(index) >= args.size()) continue;
        const size_t line = static_cast<size_t>(std::count(s.begin(), s.begin() + static_cast<long>(at), '\n')) + 1;
        for (long id : IdsOf(args[static_cast<size_t>(index)], constants))
          if (id != 0) scan.ids[id].insert(file + ":" + std::to_string(line) + " " + name);
      }
    }
  }
  return scan;
}

// The demo string table's ids with a text (strings.txt and its companions).
std::map<long, std::string> DemoTexts() {
  std::map<long, std::string> out;
  std::string table;
  if (!ReadDescription(kSourceDir + "/tools/hxdemo/source/strings.txt", &table)) return out;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    const long id = Literal(line.substr(0, space));
    if (id >= 0 && space != std::string::npos) out[id] = Trim(line.substr(space + 1));
  }
  return out;
}

TEST(DemoTextIds, EveryTextIdTheClientCodeShowsIsInTheDemoStringTable) {
  const Scan scan = ScanClientSources();
  const std::map<long, std::string> texts = DemoTexts();
  ASSERT_FALSE(texts.empty()) << "the demo string table could not be read";
  // Each call form is still in use: a renamed one would silently find nothing.
  for (const CallForm& form : CallForms()) EXPECT_GT(scan.callsOfForm.count(form.name), 0u) << form.name;
  // The scan finds the ids of each kind of argument.
  for (long known : {60L, 613L, 612L, 143L, 145L, 2096L, 138L}) EXPECT_TRUE(scan.ids.count(known)) << known;
  EXPECT_GT(scan.ids.size(), 100u);
  std::string missing;
  for (const auto& [id, where] : scan.ids) {
    const auto it = texts.find(id);
    if (it != texts.end() && !it->second.empty()) continue;
    missing += std::to_string(id) + " (" + *where.begin() + ")\n";
  }
  EXPECT_TRUE(missing.empty()) << "text ids the client shows that the demo string table lacks:\n" << missing;
}

// Texts the client fills with a number hold one place for it ("(... %d ...), VAL").
TEST(DemoTextIds, TextsTheClientFillsWithANumberHoldAPlaceForIt) {
  const std::map<long, std::string> texts = DemoTexts();
  // 1356 with the shortest name's length, 1366 the points left, 2288 the options to choose.
  for (long id : {3L, 4L, 1356L, 1366L, 2288L}) {
    SCOPED_TRACE(id);
    const auto it = texts.find(id);
    ASSERT_NE(it, texts.end());
    const std::string& text = it->second;
    EXPECT_EQ(text.front(), '(');
    EXPECT_NE(text.find("%d"), std::string::npos);
    EXPECT_EQ(text.find("%d"), text.rfind("%d"));
    EXPECT_EQ(text.substr(text.size() - 6), "), VAL");
  }
}

// The scanner reads each argument form and skips what names no literal text.
struct ArgumentCase {
  const char* name;
  const char* argument;
  std::vector<long> ids;
};

class DemoTextIdArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(DemoTextIdArguments, GiveTheirTextIds) {
  const std::map<std::string, long> constants = Constants("constexpr uint32_t kTextQuitCancelled = 612;\n");
  EXPECT_EQ(IdsOf(GetParam().argument, constants), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DemoTextIdArguments,
    ::testing::ValuesIn(std::vector<ArgumentCase>{
        {"Literal", "613", {613}},
        {"Unsigned", "2008u", {2008}},
        {"Choice", "log.Start(wide, dir) ? 143 : 145", {143, 145}},
        {"Constant", "kTextQuitCancelled", {612}},
        {"Default", "uint32_t text = 2096", {2096}},
        {"Variable", "textId", {}},
        {"Expression", "1500 + title", {}},
        {"Comparison", "id == 0x6015", {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::demo
