// Fuzz target: text box operation sequences (insert with escapes, icons, backspace, clear, top
// line, line ends, render) on boxes of random geometry; the pool, the line limit and every
// write into the canvas and the texture space stay in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gui/TextBox.h"
#include "gui/TextContext.h"
#include "platform/gfx/RecordingDevice.h"
#include "tests/gui/FakeFont.h"

namespace {

// Turns the input into a script for one text box: the first bytes choose the font, geometry and
// settings, and the rest are read as operations until they run out. Reader hands out the bytes.
// Space supplies a texture made on a recording device; it and the text context last from run to
// run, while the font and the box are built anew. After each operation the text length and line
// count are checked, and a last redraw renders whatever state is left.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  // Past the end this gives 0 without moving, so a short input still fills in all the settings.
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  int16_t Short() { return static_cast<int16_t>(Byte() | Byte() << 8); }
  bool Done() const { return pos >= size; }
};

struct Space {
  Space() {
    d3d = new platform::gfx::RecordingDirect3D();
    platform::gfx::D3DPRESENT_PARAMETERS params{};
    params.Windowed = 1;
    params.BackBufferWidth = 64;
    params.BackBufferHeight = 64;
    d3d->CreateDevice(0, platform::gfx::D3DDEVTYPE_HAL, reinterpret_cast<platform::gfx::WindowHandle>(1),
                      platform::gfx::D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device);
    platform::gfx::Texture* texture = nullptr;
    if (device)
      device->CreateTexture(512, 512, 1, 0, platform::gfx::D3DFMT_A4R4G4B4, platform::gfx::D3DPOOL_MANAGED, &texture);
    record.texture = texture;
    record.flags = TextureRecord::k2D;
  }
  platform::gfx::RecordingDirect3D* d3d = nullptr;
  platform::gfx::Device* device = nullptr;
  TextureRecord record;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Space space;
  static CGUI_TextContext context;
  Reader in{data, size};
  hx::test::FakeFont font(1 + in.Byte() % 20, 1 + in.Byte() % 30, in.Byte() % 12);
  CGUI_TextBox box;
  const float x0 = in.Short(), y0 = in.Short();
  const float w = in.Short(), h = in.Short();
  GUIQuad quad;
  // Corners run top-left, top-right, bottom-left, bottom-right. The sizes are signed, so a
  // negative one gives a flipped quad.
  quad.v[0].x = quad.v[2].x = x0;
  quad.v[1].x = quad.v[3].x = x0 + w;
  quad.v[0].y = quad.v[1].y = y0;
  quad.v[2].y = quad.v[3].y = y0 + h;
  box.Setup(nullptr, quad);
  box.SetFont(&font);
  box.SetTextContext(&context);
  box.SetPicture(space.record.texture ? &space.record : nullptr, nullptr);
  float uv[8];
  for (float& c : uv) c = static_cast<float>(in.Short()) / 300.0f;
  box.SetTexCoords(uv);
  box.SetFontHeight(in.Short());
  box.SetLeftMargin(in.Short());
  box.SetLineGap(in.Short());
  box.SetCharGap(in.Short());
  box.SetEditable(in.Byte() & 1);
  box.SetPassword(in.Byte() & 1);
  box.SetShadow(in.Byte() & 1);
  box.SetCentred(in.Byte() & 1);
  box.SetCharLimit(in.Short());
  box.SetMaxLines(in.Short());
  const int32_t maxLines = box.GetMaxLines();
  while (!in.Done()) {
    switch (in.Byte() % 7) {
      case 0: {
        char16_t text[32];
        const int32_t n = in.Byte() % 32;
        for (int32_t i = 0; i < n; ++i) {
          const uint8_t b = in.Byte();
          // Low bytes are mapped so that escapes turn up often: bytes 5 and 20 become a backslash
          // and an n.
          text[i] = b < 16 ? u'\\' : b < 32 ? u'n' : b < 64 ? u' ' : static_cast<char16_t>(b);
        }
        box.InsertText(text, n, 0);
        break;
      }
      case 1: box.Backspace(); break;
      case 2: box.ClearText(); break;
      // The signed cast also tries lines before the first, down to -128.
      case 3: box.SetTopLine(static_cast<int8_t>(in.Byte())); break;
      case 4: box.AppendSpace(); break;
      case 5: box.InsertChar(in.Byte()); break;
      default: box.Redraw(1); break;
    }
    if (box.GetLength() > box.GetPoolSize() - 1 && box.GetPoolSize() > 0) std::abort();
    // A limit of 0 or less counts as 1 here, and a single line passes under any limit.
    if (box.GetLineCount() > (maxLines > 1 ? maxLines : 1) && box.GetLineCount() > 1) std::abort();
  }
  box.Redraw(1);
  return 0;
}
