// Vertex and index buffers: flags, registration, bounded fills and resets.
#include <gtest/gtest.h>

#include <cstring>

#include "renderer/GeometryBuffer.h"

#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace {

// Drives the renderer's vertex and index buffer calls on a recording device and checks result
// codes, the text of device calls and buffer contents. Tests start from a windowed renderer, and
// MakeBuffer gives them descriptions that differ just in their flags. The fill tests write to the
// renderer's own dynamic buffer. The create, release and reset tests keep their descriptions on
// the stack, so a registered one has to be released before it goes out of scope. The last test
// works on the CPU-side vertex arrays of CBRG_GeometryBuffer instead.
class BuffersTest : public hx::test::RendererFixture {
 protected:
  void SetUp() override { ASSERT_EQ(Start(WindowedConfig()), S_OK); }
  RenderBuffer MakeBuffer(int32_t flags) {
    RenderBuffer buffer;
    InitRenderBuffer(&buffer);
    buffer.flags = flags;
    buffer.vertexCount = 3;
    buffer.indexCount = 3;
    buffer.stride = 44;
    // 594 is 0x252 in Direct3D 9 vertex format flags: position, normal, diffuse colour and two
    // texture pairs, 12 + 12 + 4 + 16 = 44 bytes, so it must change together with the stride.
    buffer.vertexFormat = 594;
    return buffer;
  }
};

TEST_F(BuffersTest, InitRenderBufferMakesAnEmptyTriangleList) {
  RenderBuffer buffer;
  // The garbage fill makes sure that the zeros checked below come from InitRenderBuffer and not
  // from a clean stack.
  std::memset(&buffer, 0x5A, sizeof(buffer));
  InitRenderBuffer(&buffer);
  EXPECT_EQ(buffer.vertexBuffer, nullptr);
  EXPECT_EQ(buffer.flags, 0);
  EXPECT_EQ(buffer.primitiveType, 4);
  EXPECT_EQ(buffer.vertexCount, 0);
}

TEST_F(BuffersTest, BorrowingBothBuffersIsRefused) {
  RenderBuffer buffer = MakeBuffer(RenderBuffer::kBorrowedIndices | RenderBuffer::kBorrowedVertices);
  EXPECT_EQ(renderer.CreateBuffer(&buffer, 1), E_FAIL);
}

TEST_F(BuffersTest, ReleasingAnUnregisteredBufferReleasesItAndFails) {
  RenderBuffer buffer = MakeBuffer(RenderBuffer::kManaged);
  // With 0 as second argument the buffer is not registered, so the E_FAIL below reports the
  // missing registration while both buffers are still released and their pointers cleared.
  ASSERT_EQ(renderer.CreateBuffer(&buffer, 0), S_OK);
  ASSERT_NE(buffer.vertexBuffer, nullptr);
  EXPECT_EQ(renderer.ReleaseBuffer(&buffer), E_FAIL);
  EXPECT_EQ(buffer.vertexBuffer, nullptr);
  EXPECT_EQ(buffer.indexBuffer, nullptr);
}

TEST_F(BuffersTest, DynamicFillsDiscardAtZeroAndAppendElsewhere) {
  VertexBuffer* vb = renderer.DynamicBuffer().vertexBuffer;
  ASSERT_NE(vb, nullptr);
  std::vector<uint8_t> data(44 * 10, 1);
  // Drops the locks made during start-up, so that exactly the two fills are counted.
  Device()->ClearCalls();
  ASSERT_EQ(renderer.FillVertexBuffer(vb, data.data(), 0, 440, 1), S_OK);
  ASSERT_EQ(renderer.FillVertexBuffer(vb, data.data(), 4400, 440, 1), S_OK);
  const std::vector<std::string> locks = Device()->CallTexts({"Lock"});
  ASSERT_EQ(locks.size(), 2u);
  // 0x2800 is D3DLOCK_DISCARD with D3DLOCK_NOSYSLOCK; at other offsets D3DLOCK_NOOVERWRITE
  // (0x1000) replaces the discard, which keeps the data already written.
  EXPECT_EQ(locks[0], "Lock(vb3, 0, 440, 0x2800)");
  EXPECT_EQ(locks[1], "Lock(vb3, 4400, 440, 0x1800)");
}

TEST_F(BuffersTest, FillsOutsideTheBufferAreRefusedWithALoggedError) {
  hx::test::RendererLogCapture log;
  VertexBuffer* vb = renderer.DynamicBuffer().vertexBuffer;
  IndexBuffer* ib = renderer.DynamicBuffer().indexBuffer;
  std::vector<uint8_t> data(64, 1);
  EXPECT_EQ(renderer.FillVertexBuffer(vb, data.data(), 44000 - 8, 16, 1), E_FAIL);
  // 0xFFFFFFF0 + 32 wraps to 16 in 32 bits, so a plain check of offset plus size would let this
  // fill through.
  EXPECT_EQ(renderer.FillVertexBuffer(vb, data.data(), 0xFFFFFFF0u, 32, 0), E_FAIL);
  EXPECT_EQ(renderer.FillIndexBuffer(ib, data.data(), 6000, 2, 1), E_FAIL);
  EXPECT_TRUE(log.Contains("Error Filling Vertex Buffer! (D3DERR_INVALIDCALL)"));
  EXPECT_TRUE(log.Contains("Error Filling Index Buffer!"));
  // 5998 + 2 ends exactly at 6000, the offset refused above, so the last index is still writable.
  EXPECT_EQ(renderer.FillIndexBuffer(ib, data.data(), 5998, 2, 1), S_OK);
}

TEST_F(BuffersTest, ResetRecreatesDefaultPoolBuffersOnlyWithTheirData) {
  const uint16_t indices[3] = {0, 1, 2};
  std::vector<uint8_t> vertices(44 * 3, 7);
  RenderBuffer fixed = MakeBuffer(0);
  // The source arrays have to outlive the reset, because the default-pool buffer is filled from
  // them again.
  fixed.vertexData = vertices.data();
  fixed.indexData = indices;
  RenderBuffer managed = MakeBuffer(RenderBuffer::kManaged);
  ASSERT_EQ(renderer.CreateBuffer(&fixed, 1), S_OK);
  ASSERT_EQ(renderer.CreateBuffer(&managed, 1), S_OK);
  EXPECT_EQ(fixed.defaultPool, 1);
  EXPECT_EQ(managed.defaultPool, 0);
  VertexBuffer* managedBefore = managed.vertexBuffer;
  ASSERT_EQ(renderer.ResetDevice(), S_OK);
  EXPECT_EQ(managed.vertexBuffer, managedBefore);
  ASSERT_NE(fixed.vertexBuffer, nullptr);
  void* data = nullptr;
  ASSERT_EQ(fixed.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint8_t*>(data)[43], 7);
  fixed.vertexBuffer->Unlock();
  EXPECT_EQ(renderer.ReleaseBuffer(&fixed), S_OK);
  EXPECT_EQ(renderer.ReleaseBuffer(&managed), S_OK);
}

TEST_F(BuffersTest, GeometryBufferConvertsToTangentVerticesOnce) {
  CBRG_GeometryBuffer geometry;
  auto* vertices = new StandardVertex[2]();
  vertices[1].position[0] = 5.0f;
  vertices[1].uv1[0] = 3.0f;
  geometry.SetGeometry(vertices, 2, nullptr, 0);
  geometry.BuildTangentVertices();
  const TangentVertex* converted = geometry.TangentVertices();
  ASSERT_NE(converted, nullptr);
  geometry.BuildTangentVertices();
  // The same pointer shows that the second call did not convert again.
  EXPECT_EQ(geometry.TangentVertices(), converted);
  EXPECT_EQ(geometry.m_Item.stride, 52);
  // 262866 is 0x402D2: next to 594 it adds a specular colour and a third float in the second
  // texture set, 4 + 4 bytes, hence a stride of 52.
  EXPECT_EQ(geometry.m_Item.vertexFormat, 262866);
  EXPECT_EQ(converted[1].colour2, 0xFFFFFFFFu);
  geometry.SaveRestPositions();
  EXPECT_EQ(geometry.m_pRestPositions[3], 5.0f);
  geometry.RemoveTangentVertices();
  ASSERT_NE(geometry.Vertices(), nullptr);
  // The second texture pair held 3 before the conversion and is zero after the way back, so a
  // round trip loses it.
  EXPECT_EQ(geometry.Vertices()[1].uv1[0], 0.0f);
  EXPECT_EQ(geometry.m_Item.stride, 44);
}

}  // namespace
