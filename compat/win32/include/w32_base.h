/* Base definitions shared by the layer's Win32 headers. */
#ifndef W32_BASE_H
#define W32_BASE_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define W32_EXPORT __attribute__((visibility("default")))
#else
#define W32_EXPORT
#endif

#ifdef __cplusplus
#define W32_EXTERN_C extern "C"
#define W32_BEGIN_C extern "C" {
#define W32_END_C }
#else
#define W32_EXTERN_C extern
#define W32_BEGIN_C
#define W32_END_C
#endif

/* Every function of the layer is declared with this: C linkage, default visibility. */
#define W32API_FN W32_EXTERN_C W32_EXPORT

/* Calling conventions have no meaning for the 64-bit host build. */
#ifndef WINAPI
#define WINAPI
#define APIENTRY
#define CALLBACK
#define __stdcall
#define __cdecl
#endif

#endif
