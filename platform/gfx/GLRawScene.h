// A hand-written GL scene for the device benchmark: the draws the benchmark makes through the
// device, issued as plain GL calls on their own headless context, to measure what the device
// layer costs on top. No GL types cross this header.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::gfx {

class GLRawScene {
 public:
  // Null (logged) when no headless GL context can be made.
  static std::unique_ptr<GLRawScene> Create();
  virtual ~GLRawScene() = default;
  // One frame of `draws` small textured quads; each draw sets a matrix, binds one of two
  // textures, toggles blending and sets a colour, then draws. Ends with a flush.
  virtual void DrawFrame(int draws) = 0;
  // GL calls made so far.
  virtual uint64_t GlCalls() const = 0;
};

}  // namespace platform::gfx
