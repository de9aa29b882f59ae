// The process-wide renderer log "BRGLog.txt", the bounded printf-style helpers every renderer
// part writes through, and the format and result names of its reports.
#pragma once

#include "foundation/Log.h"
#include "platform/gfx/GfxTypes.h"

// The renderer log, built before main and closed at exit.
extern CBRG_Log g_RendererLog;

// Formats into a 1024-byte buffer (longer messages are cut) and writes the text unchanged:
// a percent sign in an argument is never read as a format. The level is not used.
void LogPrintLevel(CBRG_Log* log, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void LogPrint(CBRG_Log* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The Direct3D name of a format from the report's table; "D3DFMT_UNKNOWN" for any other value.
const char* GetD3DFormatName(platform::gfx::D3DFORMAT format);

// The Direct3D name of a result ("D3DERR_INVALIDCALL", "E_FAIL", ...); "Unknown" for others.
const char* GetD3DErrorName(platform::HRESULT result);
