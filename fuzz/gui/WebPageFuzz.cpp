// Fuzz target: bytes as an HTML page, laid out by litehtml through our container and drawn
// into the canvas, then clicked; every drawn pixel stays inside the canvas.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/WebPage.h"
#include "platform/text/Text.h"

// fontconfig keeps a block of its configuration parse unreachable for the process's life.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string html(reinterpret_cast<const char*>(data), size);
  // One page for every run: Load starts a new document (fonts, images and fields go with the
  // old one), so only the parsed master style sheet and the field font carry over.
  static CGUI_WebPage& page = *new CGUI_WebPage();
  page.SetViewSize(128, 96);
  if (!page.Load(html, std::string(), 128)) return 0;
  platform::text::Canvas canvas(128, 96);
  page.Draw(canvas, 0, 0);
  page.Draw(canvas, 0, page.GetHeight() / 2);
  volatile size_t clicked = page.Click(5, 5, 0, 0).size();
  (void)clicked;
  return 0;
}
