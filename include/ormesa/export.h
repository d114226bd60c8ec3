// Marks the functions the host finds by name: C linkage, visible outside the library.
#pragma once
#define OM_EXPORT extern "C" __attribute__((visibility("default")))
