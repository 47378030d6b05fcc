/* The host services the JPEG/KVX plug-in uses, through one table. The plug-in DLL fills it
   with IMGHOST's services when it starts; until then (and in tests that fill it with their
   own) every entry does nothing and answers 0. */
#ifndef QVJ_JPGHOST_H
#define QVJ_JPGHOST_H
#include <windows.h>

/* Load-information fields (byte places of the program's record) */
#define QVJ_DIS_WIDTH         8
#define QVJ_DIS_HEIGHT        12
#define QVJ_DIS_PALETTE       16
#define QVJ_DIS_PLANES        20
#define QVJ_DIS_COLORS        24
#define QVJ_DIS_GRAY          28
#define QVJ_DIS_MEMORY        32
#define QVJ_DIS_COMPRESSED    36
#define QVJ_DIS_BITSPERPIXEL  40
#define QVJ_DIS_TYPE          44
#define QVJ_DIS_VERSION       48
#define QVJ_DIS_CREATOR       52

/* Image-window fields and flags the plug-in reads */
#define QVJ_IMW_PATH          56   /* a block holding the window's file path */
#define QVJ_IMW_COMMENTS      64   /* a block holding the comment text, or 0 */
#define QVJ_IMF_MODIFIED      1

typedef struct JPG_HOST {
  void (*SetDisplayRange)(WORD start, WORD end);
  void (*SetDisplayInt)(DWORD field, DWORD value);
  void (*SetDisplayString)(DWORD field, LPCSTR text);
  void (*SetDisplayProgress)(WORD stage);
  void (*SetDisplayLong)(DWORD field, DWORD value);
  void (*ShowDisplayInfo)(void);
  void (*SetDisplayShow)(int flag);
  HWND (*GetActiveImage)(void);
  DWORD (*GetFlag)(HWND window, DWORD mask);
  DWORD_PTR (*GetInfo)(HWND window, DWORD field);
  void (*SetInfo)(HWND window, DWORD field, DWORD_PTR value);
  HGLOBAL (*GetHDib)(HWND window);
  void (*SetHDib)(HWND window, HGLOBAL dib);
  int (*GetBatchMode)(void);
  WORD (*GetBatchSession)(void);
  HGLOBAL (*LoadImageFile)(int *typeId, LPSTR path);
  void (*GetProductInfo)(DWORD reserved, LPSTR product, LPSTR version);
} JPG_HOST;

extern JPG_HOST g_jpgHost;
/* Every entry back to doing nothing */
void JPG_ResetHost(void);

#endif
