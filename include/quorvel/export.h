// Symbol export for the project's shared libraries. Everything is hidden by default; a library
// marks the names the system defines with its own macro built from these.
#pragma once

#if defined(_WIN32)
#define QV_DLL_EXPORT __declspec(dllexport)
#define QV_DLL_IMPORT __declspec(dllimport)
#else
#define QV_DLL_EXPORT __attribute__((visibility("default")))
#define QV_DLL_IMPORT
#endif
