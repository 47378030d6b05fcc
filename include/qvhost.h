/* The frame's host-service messages: the numbers QVM_BASE (0x1634) to QVM_LAST (0x1681)
   through which the host image library, for itself and for the plug-ins, reaches the
   program's services. Each message is sent (never posted) to the frame with a pointer to one
   QVMPARAMS block in lParam; wParam is not used. The sender owns the block, and it must stay
   valid until SendMessage returns: a handler may pump messages while it loads, saves or
   reduces. The message's result is the frame procedure's return value. A block that comes
   any other way (posted, or sent by another thread or program) is refused: the answer is 0
   and the block is neither read nor written. */
#ifndef QVHOST_H
#define QVHOST_H

#include <windows.h>
#include <stddef.h>
#include "qvreduce.h"

#define QVM_BASE               0x1634
#define QVM_LAST               0x1681

/* Image windows. Every message that names a window answers 0 (QVM_GetWindowType: -1) and
   changes nothing when that window is not an image window of the program. */
#define QVM_GetInfo            0x1634  /* hWnd, nField -> the IMAGEREC field (0 for an unknown id) */
#define QVM_SetInfo            0x1635  /* hWnd, nField, dwValue -> 0 (an unknown id writes nothing) */
#define QVM_GetFlag            0x1636  /* hWnd, dwValue (IMF_ mask) -> 1 when a masked flag is set */
#define QVM_SetFlag            0x1637  /* hWnd, dwValue (mask), nFlag (1 sets, else clears) -> 0 */
#define QVM_GetHDib            0x1638  /* hWnd -> the window's own image (not a copy) */
#define QVM_GetHBitmap         0x1639  /* hWnd -> the display bitmap */
#define QVM_GetHPalette        0x163A  /* hWnd -> the display palette */
#define QVM_CopyHDib           0x163B  /* hWnd -> a copy of the image; the sender owns it */
#define QVM_CopyHBitmap        0x163C  /* hWnd -> a copy of the display bitmap; the sender owns it */
#define QVM_CopyHPalette       0x163D  /* hWnd -> a copy of the display palette; the sender owns it */
#define QVM_AttachHDib         0x163E  /* hWnd, hDib -> 0: the image without undo, resizing or modified flag */
#define QVM_SetHDib            0x163F  /* hWnd, hDib -> 0: an edit; the window takes the image */
#define QVM_GetActiveImage     0x1655  /* -> the active image window or NULL */
#define QVM_SizeToImage        0x1659  /* hWnd, hDib -> 0 */
#define QVM_GetWindowType      0x1666  /* hWnd -> the window's file-type index, -1 none */
#define QVM_CreateRecord       0x166B  /* hWnd -> 0: a new zeroed current record, no undo */
#define QVM_MDICreate          0x1673  /* dwValue: MDICREATESTRUCT* -> the new window or NULL */
#define QVM_IsImageWindow      0x1675  /* hWnd -> 1 when its class is exactly "GenericWClass" */

/* Progress window */
#define QVM_SetThermoRange     0x1642  /* dwValue (u16 minimum), dwValue2 (u16 maximum) -> 0 */
#define QVM_OpenThermo         0x1643  /* hWnd (owner), lpszFile (text) -> 0 */
#define QVM_SetThermoText      0x1644  /* lpszFile -> 0 */
#define QVM_SetThermoPos       0x1645  /* dwValue (u16) -> 0 */
#define QVM_CloseThermo        0x1646  /* -> 0 */

/* Load-information window; field ids are the DIS_ byte offsets of the record */
#define QVM_SetDisplayRange    0x1649  /* dwValue (start), dwValue2 (end) -> 0 */
#define QVM_SetDisplayInt      0x164A  /* nField, dwValue -> 0 */
#define QVM_SetDisplayString   0x164B  /* nField, lpszFile (at most 255 characters are taken) -> 0 */
#define QVM_SetDisplayProgress 0x164C  /* dwValue (stage) -> 0 */
#define QVM_SetDisplayLong     0x164D  /* nField, dwValue -> 0 */
#define QVM_ShowDisplayInfo    0x164E  /* -> 0 */
#define QVM_SetDisplayShow     0x1670  /* nFlag: whether the next load shows the window -> 0 */

/* File types and files */
#define QVM_RegisterFormat     0x164F  /* lpData (QV_FMTINFO*) -> 0 */
#define QVM_NewWindow          0x1650  /* -> a new empty image window or NULL */
#define QVM_OpenFile           0x1653  /* lpszFile, nTypeId (-1 by extension) -> window or 0;
                                          out nTypeIndex. lParam NULL: the second start's
                                          block "CoreMemObject" */
#define QVM_LoadImageFile      0x165A  /* lpszFile (a name, or an empty MAX_PATH buffer for the
                                          Open dialog), nTypeId -> a new image the sender owns,
                                          or 0; out lpszFile, nTypeIndex, nTypeId */
#define QVM_TypeIndexFromId    0x165B  /* nTypeId -> index or -1 */
#define QVM_TypeIdFromIndex    0x165C  /* nTypeIndex -> id, 0 outside the table */
#define QVM_SaveImageFile      0x1663  /* lpszFile, hDib, nFlag (u16 colour), nFlag2 (u16
                                          compressed), dwValue2 (u16 bits), nTypeId -> non-zero
                                          on success; out nTypeIndex, nFlag2 */
#define QVM_SaveAs             0x1665  /* hWnd -> the Save As result */
#define QVM_GetOpenFilter      0x1667  /* dwValue (char buffer), dwValue2 (DWORD id array),
                                          dwValue3 (the char buffer's size in bytes), dwValue4
                                          (the id array's size in entries) -> u16 number of
                                          types; out dwValue3 = bytes the filter text needs */
#define QVM_GetCurrentTypes    0x1668  /* -> 0; out dwValue = load type id, dwValue2 = save type id */
#define QVM_GetTypeExtension   0x1669  /* nTypeId, lpszFile (4 bytes) -> 0; out the first three
                                          characters of the extension, empty for an unknown id */
#define QVM_TypeFromFileName   0x166E  /* lpszFile -> index or -1 */
#define QVM_TypeHasLoader      0x166F  /* nTypeIndex -> 1 when the type can load */
#define QVM_GetSaveFilter      0x1671  /* as QVM_GetOpenFilter, for the types that can save */
#define QVM_TestSaveCaps       0x1672  /* nTypeIndex, dwValue (slot 0-5), dwValue2 (CAPS_ mask) -> 1/0 */

/* Colour reduction (the staged messages QVM_Reduce* with a REDUCEPARAMS in lpData: qvreduce.h) */
#define QVM_OptimizedCut       0x165D  /* hDib, dwValue (colours), nFlag (dither), nFlag2 (progress) -> new image or 0 */
#define QVM_FlatCut            0x165F  /* hDib, dwValue (1, 4, 8, 16, 24 bits), nFlag (grey), nFlag2 (progress) -> new image or 0 */
#define QVM_FlatCutDither      0x1660  /* as QVM_FlatCut, with error diffusion */
#define QVM_CutToPalette       0x1681  /* hDib, hGdi (palette), nFlag (dither) -> new image or 0 */

/* Batch, status and frame */
#define QVM_GetVersion         0x1648  /* -> QVM_VERSION */
#define QVM_SetStatusText      0x1651  /* lpszFile (text, or NULL for the memory figures) -> 0 */
#define QVM_GetMDIClient       0x1652  /* -> the MDI client window */
#define QVM_GetBatchMode       0x1654  /* -> non-zero while a batch runs */
#define QVM_DrawHDib           0x1657  /* hGdi (DC), hDib, dwValue (palette) -> 0 */
#define QVM_SetBatchCancel     0x1658  /* dwValue -> 0 */
#define QVM_GetBatchSession    0x165E  /* -> the batch session number (16 bits) */
#define QVM_QueryCloseAll      0x166A  /* -> 1 when every image window may close */
#define QVM_GetProductInfo     0x166C  /* lpszFile, lpData (buffers of 64 bytes or NULL) -> QVM_PRODUCTINFO */
#define QVM_SetProgramDir      0x1677  /* -> 1 when the program's folder became current */
#define QVM_SetBatchMode       0x167B  /* nFlag -> 0: a batch of the host runs, or no more */

#define QVM_VERSION            0x0101010A
#define QVM_PRODUCTINFO        0x10010332

/* The parameter block. On i686 it is the 56-byte record whose byte offsets are given beside
   the fields; on x86_64 the handle, pointer and value fields are pointer-wide. */
typedef struct tagQVMPARAMS {
  HWND      hWnd;        /* 0x00 the image window; the owner for QVM_OpenThermo */
  HGLOBAL   hDib;        /* 0x04 an image handed in */
  LPSTR     lpszFile;    /* 0x08 a file name, a text, or an output buffer */
  DWORD     nField;      /* 0x0C an IMAGEREC or DISPLAYINFO field id */
  HANDLE    hGdi;        /* 0x10 a device context or a palette */
  LPVOID    lpData;      /* 0x14 a QV_FMTINFO, a REDUCEPARAMS or a second output buffer */
  DWORD     nFlag;       /* 0x18 */
  DWORD     nFlag2;      /* 0x1C */
  DWORD_PTR dwValue;     /* 0x20 a value, mask, handle, pointer or output */
  DWORD_PTR dwValue2;    /* 0x24 */
  DWORD_PTR dwValue3;    /* 0x28 */
  DWORD_PTR dwValue4;    /* 0x2C */
  LONG      nTypeIndex;  /* 0x30 file-type index, in and out */
  LONG      nTypeId;     /* 0x34 file-type id, -1 = by the file's extension; in and out */
} QVMPARAMS;

#ifndef _WIN64
static_assert(sizeof(QVMPARAMS) == 56, "QVMPARAMS is 56 bytes");
static_assert(offsetof(QVMPARAMS, hWnd) == 0x00, "hWnd");
static_assert(offsetof(QVMPARAMS, hDib) == 0x04, "hDib");
static_assert(offsetof(QVMPARAMS, lpszFile) == 0x08, "lpszFile");
static_assert(offsetof(QVMPARAMS, nField) == 0x0C, "nField");
static_assert(offsetof(QVMPARAMS, hGdi) == 0x10, "hGdi");
static_assert(offsetof(QVMPARAMS, lpData) == 0x14, "lpData");
static_assert(offsetof(QVMPARAMS, nFlag) == 0x18, "nFlag");
static_assert(offsetof(QVMPARAMS, nFlag2) == 0x1C, "nFlag2");
static_assert(offsetof(QVMPARAMS, dwValue) == 0x20, "dwValue");
static_assert(offsetof(QVMPARAMS, dwValue2) == 0x24, "dwValue2");
static_assert(offsetof(QVMPARAMS, dwValue3) == 0x28, "dwValue3");
static_assert(offsetof(QVMPARAMS, dwValue4) == 0x2C, "dwValue4");
static_assert(offsetof(QVMPARAMS, nTypeIndex) == 0x30, "nTypeIndex");
static_assert(offsetof(QVMPARAMS, nTypeId) == 0x34, "nTypeId");
#endif

#endif
