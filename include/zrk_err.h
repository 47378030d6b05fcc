/* zrklib: error method and background pump. */
#ifndef ZRK_ERR_H
#define ZRK_ERR_H

/* Same arguments and meaning as the system's MessageBox. */
typedef int (WINAPI *ZRKERRORMETHOD)(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
/* Declared without WINAPI, so it uses the compiler's default calling convention, unlike the error
   method; in 32-bit x86 builds a mismatch would unbalance the stack. */
typedef BOOL (*ZRKBACKGROUNDPROC)(void);

#define ZRK_ERRKIND_MESSAGE 1
#define ZRK_ERRKIND_ERROR   2
#define ZRK_ERRKIND_WARNING 3

ZRKAPI void ZRK_EVT_StartBackground(ZRKBACKGROUNDPROC proc);             /* 700 */
ZRKAPI void ZRK_EVT_StopBackground(void);                                /* 701 */
ZRKAPI BOOL ZRK_EVT_Background(void);                                    /* 702 */

/* MessageBoxA fits this type exactly and can be passed without a cast. */
ZRKAPI void ZRK_ERR_SetErrorMethod(ZRKERRORMETHOD method);               /* 800 */
ZRKAPI int  ZRK_ERR_Error(HWND owner, LPCSTR text, LPCSTR caption, UINT style); /* 801 */
ZRKAPI int  ZRK_ERR_ErrorID(HINSTANCE module, int kind, UINT id);        /* 802 */

#endif
