// Shared helpers of the render-queue tests: a renderer on a recording device with stage
// shaders loaded from files written to a temporary folder, and small items to queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "renderer/GeometryBuffer.h"
#include "renderer/Renderer.h"
#include "renderer/Shader.h"
#include "renderer/UserShader.h"
#include "tests/renderer/RendererTestSupport.h"

namespace hx::test {

// A stage-shader file with one stage of the given keys.
inline std::string StageFile(const std::string& name, const std::string& stage0, const std::string& stage1 = "") {
  std::string text = "name " + name + "\nstage\n(\n" + stage0 + "\n)\n";
  if (!stage1.empty()) text += "stage\n(\n" + stage1 + "\n)\n";
  return text;
}

class QueueFixture : public RendererFixture {
 protected:
  static constexpr int kLayers = 15;

  void SetUp() override {
    RendererConfig config = WindowedConfig();
    config.renderStages = kLayers;
    ASSERT_EQ(Start(config), platform::S_OK);
  }
  // Writes the stage-shader files and the list naming them, then loads the list.
  platform::HRESULT LoadShaders(const std::vector<std::string>& files) {
    std::string list;
    for (size_t i = 0; i < files.size(); ++i) list += dir.Write("Shaders/s" + std::to_string(i) + ".shd", files[i]) + "\n";
    return renderer.LoadShaderInit(dir.Write("Shaders/shader.shd", list).c_str());
  }
  // Two shaders: 0 modulates texture and diffuse on stage 0; 1 adds a second stage.
  void LoadTwoShaders() {
    ASSERT_EQ(LoadShaders({StageFile("base", "colorop MODULATE colorarg1 TEXTURE colorarg2 DIFFUSE"),
                           StageFile("two", "colorop SELECTARG1 colorarg1 TEXTURE",
                                     "colorop MODULATE colorarg1 TEXTURE colorarg2 CURRENT")}),
              platform::S_OK);
  }
  // A streamed non-indexed triangle whose first position x is `id`.
  RenderItem Triangle(float id, uint16_t shader = 0, float z = 0.0f) {
    std::vector<StandardVertex>& v = m_Vertices.emplace_back(3);
    std::memset(v.data(), 0, v.size() * sizeof(StandardVertex));
    for (int i = 0; i < 3; ++i) {
      v[i].position[0] = i == 0 ? id : id + 0.5f;
      v[i].position[1] = static_cast<float>(i);
      v[i].position[2] = z;
    }
    RenderItem item;
    item.primitiveType = platform::gfx::D3DPT_TRIANGLELIST;
    item.vertexData = v.data();
    item.vertexCount = 3;
    item.primitiveCount = 1;
    item.stageShader = shader;
    item.centre[2] = z;
    return item;
  }
  // A streamed item of `count` vertices (a point list).
  RenderItem Points(int count, float id) {
    std::vector<StandardVertex>& v = m_Vertices.emplace_back(static_cast<size_t>(count));
    std::memset(v.data(), 0, v.size() * sizeof(StandardVertex));
    v[0].position[0] = id;
    RenderItem item;
    item.primitiveType = platform::gfx::D3DPT_POINTLIST;
    item.vertexData = v.data();
    item.vertexCount = count;
    item.primitiveCount = count;
    return item;
  }
  // The first position x of every draw, in draw order.
  std::vector<float> DrawnIds() const {
    std::vector<float> ids;
    for (const platform::gfx::DrawRecord& draw : Device()->Draws()) {
      float x = 0.0f;
      if (draw.vertices.size() >= sizeof(float)) std::memcpy(&x, draw.vertices.data(), sizeof(float));
      ids.push_back(x);
    }
    return ids;
  }
  void Frame(const std::function<void()>& submit) {
    renderer.BeginFrame(0, 0);
    submit();
    renderer.EndFrame(0.0f);
  }
  // A user shader that sorts with the translucent items.
  static void MakeTranslucent(CBRG_UserShader* shader) {
    shader->m_Sort = 1;
    shader->m_BlendOn = 1;
    shader->m_SrcBlend = platform::gfx::D3DBLEND_SRCALPHA;
    shader->m_DestBlend = platform::gfx::D3DBLEND_INVSRCALPHA;
  }

  std::deque<std::vector<StandardVertex>> m_Vertices;
};

}  // namespace hx::test
