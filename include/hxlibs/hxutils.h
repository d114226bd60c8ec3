// The host's utility library as the DXF module sees it: the module's message resource, text and
// file-name helpers, table names and the error handler.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hxlibs/hxdbase.h"

// The text of key in the user's language (host setting HXLANG: 1 German, 2 English (default),
// 3 Turkish) from the message resource `name` of the module `instance`; at most size - 1 bytes.
// 0, or -1 (empty text) when the resource or the key is missing.
HXLIBS_API int16_t HXT_GetLangStr(void* instance, const char* name, const char* key, char* buffer,
                                  size_t size);
// ASCII upper-casing in place.
HXLIBS_API void HXU_struprum(char* text);
// 0 for a valid file name: not empty, shorter than 260, no control characters or *?"<>|.
HXLIBS_API int16_t HXUI_Valid_File_Name(const char* name);
// The name of a linetype index (BYLAYER and BYBLOCK give those words, an index outside the
// array "CONTINUOUS"); buffer of 256 bytes.
HXLIBS_API void HXUI_GetLtypeName(const HostDrawing* drawing, const int16_t* index, char* buffer);
// Reports a module error on the command line ("text (code)"); its result is the command's (-1).
HXLIBS_API int16_t HXUI_Glb_Err_Handler(const char* text, int16_t code);
// Looks a file up (as given, then along the host's search); 0 with its full name in found (260
// bytes), non-zero when not found or when the full name would not fit.
HXLIBS_API int16_t HXU_file_find(const char* name, char* found, int16_t zero);
// Index of the named layer / linetype (case ignored) into index: 0, or -1 with index untouched.
HXLIBS_API int16_t HXUI_GetLayerIndex(const HostDrawing* drawing, const char* name, int16_t* index);
HXLIBS_API int16_t HXUI_GetLtypeIndex(const HostDrawing* drawing, const char* name, int16_t* index);
