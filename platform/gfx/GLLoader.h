// Private to platform/gfx: the table of OpenGL entry points the GL device calls, every one
// loaded at run time through the context's GetProcAddress (libOpenGL lacks some of them).
#pragma once

#include <GL/glcorearb.h>

namespace platform::gfx::gl {

// X-macro list: type, member name (the entry point without its "gl" prefix).
#define HX_GL_FUNCTIONS(X)                                                \
  X(PFNGLGETERRORPROC, GetError)                                          \
  X(PFNGLGETSTRINGPROC, GetString)                                        \
  X(PFNGLENABLEPROC, Enable)                                              \
  X(PFNGLDISABLEPROC, Disable)                                            \
  X(PFNGLVIEWPORTPROC, Viewport)                                          \
  X(PFNGLSCISSORPROC, Scissor)                                            \
  X(PFNGLCLEARPROC, Clear)                                                \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                      \
  X(PFNGLCLEARDEPTHPROC, ClearDepth)                                      \
  X(PFNGLCLEARSTENCILPROC, ClearStencil)                                  \
  X(PFNGLCOLORMASKPROC, ColorMask)                                        \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                        \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                        \
  X(PFNGLDEPTHRANGEPROC, DepthRange)                                      \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                \
  X(PFNGLPOLYGONMODEPROC, PolygonMode)                                    \
  X(PFNGLCULLFACEPROC, CullFace)                                          \
  X(PFNGLFRONTFACEPROC, FrontFace)                                        \
  X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate)                    \
  X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate)                        \
  X(PFNGLSTENCILMASKPROC, StencilMask)                                    \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                        \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)                \
  X(PFNGLBLENDCOLORPROC, BlendColor)                                      \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                    \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                              \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                    \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                      \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                \
  X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)                  \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                    \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                      \
  X(PFNGLREADBUFFERPROC, ReadBuffer)                                      \
  X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                    \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                            \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                      \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                            \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                  \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)            \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)              \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                            \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                          \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                    \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                          \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                    \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                      \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                      \
  X(PFNGLBUFFERDATAPROC, BufferData)                                      \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                    \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)            \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)          \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                      \
  X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)              \
  X(PFNGLCREATESHADERPROC, CreateShader)                                  \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                  \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                    \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                          \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                  \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                  \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                    \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                  \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                        \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                      \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                      \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                        \
  X(PFNGLUNIFORM1FVPROC, Uniform1fv)                                      \
  X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                      \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                          \
  X(PFNGLCLIPCONTROLPROC, ClipControl)                                    \
  X(PFNGLCOPYTEXSUBIMAGE2DPROC, CopyTexSubImage2D)                        \
  X(PFNGLGENSAMPLERSPROC, GenSamplers)                                    \
  X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                              \
  X(PFNGLBINDSAMPLERPROC, BindSampler)                                    \
  X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                        \
  X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)                        \
  X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv)                      \
  X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex)                            \
  X(PFNGLFLUSHPROC, Flush)

// Loads one entry point by name; null when absent.
using GetProcFn = void* (*)(const char* name);

// Table of GL function pointers with one member for each row of HX_GL_FUNCTIONS. The same list
// declares the members here and drives the lookups in Load, so a new row gives both the pointer
// and its loading, and the two cannot drift apart. The members start null and calling one before
// Load has set it is a call through a null pointer, so Load must run first, with the context
// current. Shared holds one table by value, which the device and the objects it made reach through
// their shared pointer.
struct Functions {
// Turns one row into a member declaration: X(PFNGLFLUSHPROC, Flush) becomes `PFNGLFLUSHPROC Flush
// = nullptr;`. The semicolon sits in the macro because the rows have no separator of their own.
// Load builds the lookup string from the same name, here "glFlush", so a member must be spelled
// exactly like the entry point without its prefix. A misspelled name still compiles and shows up
// only when the lookup fails at run time. A wrong type is not caught at all, since Load uses
// reinterpret_cast on whatever pointer it gets.
#define HX_GL_MEMBER(type, name) type name = nullptr;
  // Expands in list order, which is also the order Load searches, so the name Load returns is the
  // first gap in that order. Each row is mandatory: if getProc gives null for glClipControl, Load
  // returns "glClipControl" at once, with the rows above it set, ClipControl null, and
  // CopyTexSubImage2D and the rows below it untouched, which means still null on a first load. A
  // table whose Load returned a name is therefore only partly filled. An entry point that may be
  // absent cannot simply join this list, because its absence would fail the whole load. The
  // returned name is a string literal, so the caller must not free it.
  HX_GL_FUNCTIONS(HX_GL_MEMBER)
#undef HX_GL_MEMBER
  // Loads every entry point with `getProc` for the current context. Returns the name of the
  // first missing one, or null when all are there.
  const char* Load(GetProcFn getProc);
};

}  // namespace platform::gfx::gl
