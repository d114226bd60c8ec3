// The host functions that the DWG library looks up by name in modules the host has loaded:
// the host's variable reader in the main program ("cvad.exe") and the text fix-up of its
// graphics module ("gfx.dll").
#pragma once
#include "dwgkit.h"

// Reads a host variable; only "SRCHPATH" is answered, with a malloc'ed ";"-separated text in a
// 5005 buffer that the library frees with free(). Returns 5100, or -5001 for other names.
typedef int (*CvxGetvarFn)(const char* name, DwgResbuf* result);
// Lets the host adjust a text entity just made; the result is ignored.
typedef void (*GfxFixTextJustFn)(DwgEntity* entity, DwgDrawing* drawing);

#define DWG_HOST_MODULE "cvad.exe"
#define DWG_GFX_MODULE "gfx.dll"
