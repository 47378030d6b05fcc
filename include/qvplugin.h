/* The two kinds of plug-in that the host image library loads: format plug-ins, which serve
   file types (QV_Fmt_*), and image plug-ins, which add image operations to the host's menu
   (QV_ImgLib_*). Every entry uses the C calling convention and is exported by name. */
#ifndef QVPLUGIN_H
#define QVPLUGIN_H

#include <windows.h>
#include <stddef.h>

#ifdef __cplusplus
#define QVP_EXTERN_C extern "C"
#else
#define QVP_EXTERN_C
#endif

/* ---- format plug-ins ---------------------------------------------------------------------- */

/* Save capabilities, one byte per depth slot (1, 4, 8, 16, 24, 32 bits); 0 = that depth
   cannot be saved */
#define CAPS_COLOR      0x01   /* colour output possible */
#define CAPS_GRAY       0x02   /* the depth is stored as grey or monochrome */
#define CAPS_COMPRESS   0x04   /* compression may be chosen */
#define CAPS_COMPRESSED 0x08   /* compression preset */

/* One file type as a format plug-in describes it: the same 232 bytes on every target. Each
   text ends with a NUL inside its field; the host refuses a path without one. */
typedef struct tagQV_FMTINFO {
  char  ext[4];        /*   0 extension without the dot, upper case */
  char  desc[80];      /*   4 the description shown in the Open and Save As lists */
  char  path[128];     /*  84 full path of the plug-in module that serves the type */
  DWORD canLoad;       /* 212 non-zero: QV_Fmt_Load reads the type */
  DWORD canSave;       /* 216 non-zero: QV_Fmt_Save writes it */
  BYTE  saveCaps[6];   /* 220 CAPS_* for 1, 4, 8, 16, 24 and 32 bits */
  BYTE  pad[2];        /* 226 */
  DWORD typeId;        /* 228 the type id shared with the host and the program */
} QV_FMTINFO;

static_assert(sizeof(QV_FMTINFO) == 232, "QV_FMTINFO is 232 bytes");
static_assert(offsetof(QV_FMTINFO, desc) == 4 && offsetof(QV_FMTINFO, path) == 84 &&
              offsetof(QV_FMTINFO, canLoad) == 212 && offsetof(QV_FMTINFO, canSave) == 216 &&
              offsetof(QV_FMTINFO, saveCaps) == 220 && offsetof(QV_FMTINFO, typeId) == 228,
              "QV_FMTINFO layout");

#define QV_FMT_VERSION 1

/* Entry points, by name. `host` is the host image library's module (NULL when the program
   runs without it). A loader gives a new packed DIB that the caller owns; a saver never frees
   the image it is given. The three words of a save: colour (1 colour, 0 grey), compressed
   (1 = write compressed) and the bits per pixel of the image.
   Each entry's type is written here once: a plug-in declares its entries from the function
   types (QVP_EXTERN_C QVFMTLOADFN QV_Fmt_Load;), so that a definition that departs from them
   does not compile; the host calls through the pointer types. */
typedef int     QVFMTVERSIONFN(void);                                       /* "QV_Fmt_Version" */
typedef BOOL    QVFMTINITFN(HINSTANCE host, QV_FMTINFO *info);              /* "QV_Fmt_Init" */
typedef BOOL    QVFMTLOADFN(HINSTANCE host, LPCSTR path, HGLOBAL *out);     /* "QV_Fmt_Load" */
typedef BOOL    QVFMTSAVEFN(HINSTANCE host, LPCSTR path, HGLOBAL dib, WORD colour,
                            WORD compressed, WORD bits);                    /* "QV_Fmt_Save" */
typedef BOOL    QVFMTVALIDATEFN(HINSTANCE host, LPCSTR path);               /* "QV_Fmt_Validate" */
typedef HICON   QVFMTICONFN(void);                                          /* "QV_Fmt_Icon" */
typedef QVFMTVERSIONFN  *QVFMTVERSIONPROC;
typedef QVFMTINITFN     *QVFMTINITPROC;
typedef QVFMTLOADFN     *QVFMTLOADPROC;
typedef QVFMTSAVEFN     *QVFMTSAVEPROC;
typedef QVFMTVALIDATEFN *QVFMTVALIDATEPROC;
typedef QVFMTICONFN     *QVFMTICONPROC;

/* ---- image plug-ins ----------------------------------------------------------------------- */

#define QV_IMGLIB_VERSION 0x0101

/* Commands the program sends to its frame that only an image plug-in acts on: the stored
   scale settings (from the Settings and Batch dialogs) and the scaling of a newly opened
   image window to a thumbnail (the window in lParam). */
#define QV_CMD_SCALE_DEFAULTS 4121
#define QV_CMD_SCALE_APPLY    4122

/* Entry points, by name, as the host calls them:
   - QV_ImgLib_Version(QV_IMGLIB_VERSION, 0, 0) -> 1 when the plug-in speaks that version;
   - QV_ImgLib_Init(0, owner of the progress window) -> non-zero when ready; during it the
     plug-in reserves its popup menu (QV_ReserveMenu) and command ids (QV_ReserveMenuId);
   - QV_ImgLib_ImageActivate(window, activating, 0) when an image window is activated or
     deactivated;
   - QV_ImgLib_MenuInit(0, popup, 0) when its popup opens;
   - QV_ImgLib_MenuHandler(window, command, &data) for its commands and for 4121 and 4122
     (data: the image window for 4122) -> 2 when handled;
   - QV_ImgLib_HelpHandler(0, command, flags, &handled) when one of its items is highlighted;
     flags 0 for a plain command item -> 2 when it showed its help text;
   - QV_ImgLib_QueryExit() -> 0 to keep the program from closing;
   - QV_ImgLib_Exit() once before the program stops.
   As for the format plug-ins, a plug-in declares its entries from the function types and the
   host calls through the pointer types. */
typedef int   QVIMGLIBVERSIONFN(WORD version, DWORD_PTR unused1, DWORD_PTR unused2);
typedef int   QVIMGLIBINITFN(DWORD_PTR value, HWND thermoOwner);
typedef int   QVIMGLIBACTIVATEFN(HWND window, WORD activating, DWORD_PTR unused);
typedef int   QVIMGLIBMENUINITFN(DWORD_PTR unused1, HMENU menu, DWORD_PTR unused2);
typedef int   QVIMGLIBMENUHANDLERFN(HWND window, WORD command, DWORD_PTR *data);
typedef int   QVIMGLIBHELPHANDLERFN(DWORD_PTR unused, WORD command, WORD flags, DWORD *handled);
typedef int   QVIMGLIBQUERYEXITFN(void);
typedef void  QVIMGLIBEXITFN(void);
typedef HICON QVIMGLIBICONFN(void);
typedef QVIMGLIBVERSIONFN     *QVIMGLIBVERSIONPROC;
typedef QVIMGLIBINITFN        *QVIMGLIBINITPROC;
typedef QVIMGLIBACTIVATEFN    *QVIMGLIBACTIVATEPROC;
typedef QVIMGLIBMENUINITFN    *QVIMGLIBMENUINITPROC;
typedef QVIMGLIBMENUHANDLERFN *QVIMGLIBMENUHANDLERPROC;
typedef QVIMGLIBHELPHANDLERFN *QVIMGLIBHELPHANDLERPROC;
typedef QVIMGLIBQUERYEXITFN   *QVIMGLIBQUERYEXITPROC;
typedef QVIMGLIBEXITFN        *QVIMGLIBEXITPROC;
typedef QVIMGLIBICONFN        *QVIMGLIBICONPROC;

#endif
