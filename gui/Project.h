// CGUI_Project: one loaded UI project: the widget tree read from a project file, the two
// picture lists (the first with hit masks), the twenty style records of composite controls'
// parts, the font list and the text context (canvas, three fonts, seven texture spaces) its
// text boxes render with. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/TextContext.h"
#include "gui/Widget.h"

class CBRG_Renderer;
class CBRG_UserShader;
class CBRG_Log;
class CGUI_HitMask;
struct TextureRecord;

struct GUIFontEntry {
  uint32_t id = 0;
  int32_t length = 0;
  std::string name;
};

// In memory: u, v of top-left, top-right, bottom-right, bottom-left; picture index into
// list 1; colour.
struct GUIStyleRecord {
  float uv[8] = {};
  uint32_t unused = 0;
  uint32_t picture = 0;
  uint32_t colour = 0;
};

class CGUI_Project {
 public:
  static constexpr int32_t kList1Slots = 20;
  static constexpr int32_t kList2Slots = 8;
  static constexpr int32_t kStyleCount = 20;
  static constexpr int32_t kNameSize = 50;
  static constexpr int32_t kMaxFontName = 259;
  static constexpr size_t kMaxDepth = 64;
  static constexpr float kCoordLimit = 32768.0f;
  static constexpr size_t kHeaderSize = 134;

  // Character size 14; reads "FontList.dat" from the working folder.
  CGUI_Project();
  ~CGUI_Project();
  CGUI_Project(const CGUI_Project&) = delete;
  CGUI_Project& operator=(const CGUI_Project&) = delete;

  // Also the module-wide GUI log.
  void SetLog(CBRG_Log* log);
  void SetCharSize(int32_t pixels) { m_CharSize = pixels; }
  void SetCharSet(int32_t charset) { m_CharSet = charset; }
  CBRG_Renderer* GetRenderer() const { return m_pRenderer; }

  // Releases every picture, marks the project preloaded and loads the lists of the given files
  // (either may be null). 1 when every given file was read.
  int LoadPictureLists(CBRG_Renderer* renderer, const char* list1, const char* list2);
  // 1 on success; 0 when the file cannot be opened, is too short for its header, names and
  // styles, or its version is not the expected one (0 expects any).
  int Load(const char* path, CBRG_Renderer* renderer, CBRG_UserShader* shader, uint32_t expectedVersion);
  // The same from bytes (steps after opening the file).
  int LoadFromMemory(const uint8_t* data, size_t size, CBRG_Renderer* renderer, CBRG_UserShader* shader,
                     uint32_t expectedVersion);

  // Entries of a font list file's text; lengths outside 0..259 end the list (logged).
  static std::vector<GUIFontEntry> ParseFontList(const char* text, size_t size, CBRG_Log* log);
  // Names of a picture list's text by slot (an empty name leaves its slot empty); names past
  // `slots` and longer than 259 bytes are dropped (logged). False without a count.
  static bool ParsePictureList(const char* text, size_t size, int32_t slots, std::vector<std::string>* names,
                               CBRG_Log* log);
  // Picture name -> mask name ("" for names shorter than three characters).
  static std::string MaskName(const std::string& picture);

  // ---- Fields
  CGUI_Widget* GetRoot() const { return m_pRoot.get(); }
  // Widgets read while no parent was current: owned here, outside the tree.
  const std::vector<std::unique_ptr<CGUI_Widget>>& GetLooseWidgets() const { return m_Loose; }
  TextureRecord* GetPicture1(int32_t i) const { return (i >= 0 && i < kList1Slots) ? m_List1[i] : nullptr; }
  CGUI_HitMask* GetHitMask(int32_t i) const { return (i >= 0 && i < kList1Slots) ? m_Masks[i].get() : nullptr; }
  TextureRecord* GetPicture2(int32_t i) const { return (i >= 0 && i < kList2Slots) ? m_List2[i] : nullptr; }
  const GUIStyleRecord& GetStyle(int32_t i) const { return m_Styles[i]; }
  const std::vector<GUIFontEntry>& GetFontList() const { return m_Fonts; }
  CGUI_TextContext& TextContext() { return m_Text; }
  CBRG_UserShader* GetGuiShader() const { return m_pShader; }
  CBRG_Log* GetLog() const { return m_pLog; }
  int32_t GetCharSize() const { return m_CharSize; }
  int32_t GetCharSet() const { return m_CharSet; }
  uint32_t GetVersion() const { return m_Version; }
  int IsPreloaded() const { return m_Preloaded; }
  const std::string& GetMainFace() const { return m_MainFace; }
  const std::string& GetMiniFace() const { return m_MiniFace; }

 private:
  struct Reader;
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ReleasePictures();
  void LoadList1Slot(int32_t i, const char* name);
  void LoadList2Slot(int32_t i, const char* name);
  int ReadPictureList(const char* file, int32_t slots, bool masks);
  void PrepareText();
  void CreateFonts();
  TextureRecord* PictureOf(int32_t source, uint32_t index, CGUI_HitMask** mask);
  std::unique_ptr<CGUI_Widget> ReadWidget(Reader& in, uint32_t tag);
  bool ReadHeader(Reader& in, CGUI_Widget* widget);
  void ReadTextFields(Reader& in, CGUI_TextBox* box, bool flagsWord);
  void ApplyStyles(CGUI_Widget* widget);

  std::unique_ptr<CGUI_Widget> m_pRoot;
  std::vector<std::unique_ptr<CGUI_Widget>> m_Loose;
  std::vector<GUIFontEntry> m_Fonts;
  TextureRecord* m_List1[kList1Slots] = {};
  std::unique_ptr<CGUI_HitMask> m_Masks[kList1Slots];
  TextureRecord* m_List2[kList2Slots] = {};
  GUIStyleRecord m_Styles[kStyleCount];
  CBRG_Renderer* m_pRenderer = nullptr;
  CGUI_TextContext m_Text;
  CBRG_UserShader* m_pShader = nullptr;
  int32_t m_Preloaded = 0;
  int32_t m_CharSet = 0;
  int32_t m_CharSize = 14;
  CBRG_Log* m_pLog = nullptr;
  uint32_t m_Version = 0;
  uint32_t m_Format = 0;
  std::string m_MainFace;
  std::string m_MiniFace;
};
