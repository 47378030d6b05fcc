/* zrklib: the utility library's exports. Other deliverables bind to these by ordinal. */
#ifndef ZRKLIB_H
#define ZRKLIB_H

#include <windows.h>

#ifdef __cplusplus
#define ZRK_EXTERN_C extern "C"
#else
#define ZRK_EXTERN_C
#endif

/* Exports use the C calling convention, so their names carry no decoration on either target. */
#ifdef ZRK_BUILDING_DLL
#define ZRKAPI ZRK_EXTERN_C
#else
#define ZRKAPI ZRK_EXTERN_C
#endif

/* A moveable global-memory block holding one packed DIB: BITMAPINFOHEADER, colour table,
   bottom-up rows padded to 4 bytes. */
#ifndef HDIB_DEFINED
#define HDIB_DEFINED
typedef HGLOBAL HDIB;
#endif

#include "zrk_dib.h"
#include "zrk_err.h"
#include "zrk_crc.h"
#include "zrk_reg.h"
#include "zrk_uti.h"
#include "zrk_ctl.h"

#endif
