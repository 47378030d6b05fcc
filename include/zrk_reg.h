/* zrklib: the settings store in the registry and the file-type associations.

   A section is the key Software\<company>\<product>\<version>\<section> under
   HKEY_CURRENT_USER (or SOFTWARE\... under HKEY_LOCAL_MACHINE). Each setting is a subkey of
   the section whose default value holds the setting as text.

   Value names: while name formatting is on (the default), every getter and setter first
   rewrites the caller's name in place: "_" becomes a blank, and the first letter and every
   letter after a "_" become upper case ("alpha_display" -> "Alpha Display"). Only characters
   that change are written, so a name that is already in that form (say "Startup") may be a
   constant. Getters return 1 with the output set, or 0 with the output untouched (a missing
   setting, or a stored text of 64 characters or more). Setters return 0 or the registry's
   error code. */
#ifndef ZRK_REG_H
#define ZRK_REG_H

ZRKAPI HKEY ZRK_REG_OpenSettings(LPCSTR product, LPCSTR version, LPCSTR section);        /* 600 */
ZRKAPI BOOL ZRK_REG_GetValueString(HKEY section, LPSTR name, LPSTR buffer64);          /* 601 */
ZRKAPI LONG ZRK_REG_SetValueString(HKEY section, LPSTR name, LPCSTR text, DWORD length); /* 602 */
ZRKAPI BOOL ZRK_REG_GetValueDWord(HKEY section, LPSTR name, DWORD *out);               /* 603 */
ZRKAPI LONG ZRK_REG_SetValueDWord(HKEY section, LPSTR name, DWORD value);              /* 604 */
ZRKAPI BOOL ZRK_REG_GetValueLHex(HKEY section, LPSTR name, DWORD *out);                /* 605 */
ZRKAPI LONG ZRK_REG_SetValueLHex(HKEY section, LPSTR name, DWORD value);               /* 606 */
ZRKAPI BOOL ZRK_REG_GetValueSInt(HKEY section, LPSTR name, short *out);                /* 607 */
ZRKAPI LONG ZRK_REG_SetValueSInt(HKEY section, LPSTR name, short value);               /* 608 */
ZRKAPI BOOL ZRK_REG_GetValueWord(HKEY section, LPSTR name, WORD *out);                 /* 609 */
ZRKAPI LONG ZRK_REG_SetValueWord(HKEY section, LPSTR name, WORD value);                /* 610 */
ZRKAPI BOOL ZRK_REG_GetValueBool(HKEY section, LPSTR name, BOOL *out);                 /* 611 */
ZRKAPI LONG ZRK_REG_SetValueBool(HKEY section, LPSTR name, BOOL value);                /* 612 */
ZRKAPI LONG ZRK_REG_CloseSettings(HKEY section);                                       /* 613 */
/* Opens HKEY_CLASSES_ROOT into *root and writes the keys of "<type>.Image" and of the class
   id; always 1. */
ZRKAPI BOOL ZRK_REG_OpenImageExt(HKEY *root, LPCSTR typeName, LPCSTR programPath,
                                 LPCSTR classId, UINT iconIndex);                        /* 614 */
/* 0 when ".<ext>" exists already (it is left alone), else the result of writing it. */
ZRKAPI LONG ZRK_REG_SetImageExt(HKEY root, LPCSTR ext, LPCSTR typeName);               /* 615 */
ZRKAPI LONG ZRK_REG_CloseExtensions(HKEY root);                                        /* 616 */
ZRKAPI BOOL ZRK_REG_GetValueLong(HKEY section, LPSTR name, LONG *out);                 /* 617 */
ZRKAPI LONG ZRK_REG_SetValueLong(HKEY section, LPSTR name, LONG value);                /* 618 */
ZRKAPI BOOL ZRK_REG_GetValueInt(HKEY section, LPSTR name, int *out);                   /* 619 */
ZRKAPI LONG ZRK_REG_SetValueInt(HKEY section, LPSTR name, int value);                  /* 620 */
ZRKAPI BOOL ZRK_REG_OpenProjectExt(HKEY *root, LPCSTR typeName, LPCSTR programPath,
                                   LPCSTR classId);                                      /* 621 */
ZRKAPI LONG ZRK_REG_SetProjectExt(HKEY root, LPCSTR ext, LPCSTR typeName);             /* 622 */
ZRKAPI BOOL ZRK_REG_OpenImageExtDDE(HKEY *root, LPCSTR typeName, LPCSTR programPath,
                                    LPCSTR classId);                                     /* 623 */
/* Deletes the subkey (name used unchanged). */
ZRKAPI LONG ZRK_REG_DeleteKey(HKEY key, LPCSTR subkey);                                /* 624 */
/* Writes the names of the key's subkeys, each with its NUL, then one more NUL; returns how
   many names were written. Stops when fewer than 65 bytes (a 63-character name, its NUL and
   the final NUL) are left. */
ZRKAPI int  ZRK_REG_GetEntries(HKEY key, LPSTR buffer, DWORD size);                    /* 625 */
/* At most 255 characters are kept; returns the company buffer. */
ZRKAPI LPSTR ZRK_REG_SetCompany(LPCSTR company);                                       /* 626 */
ZRKAPI HKEY ZRK_REG_OpenMachineSettings(LPCSTR product, LPCSTR version, LPCSTR section); /* 627 */
ZRKAPI void ZRK_REG_SetFormat(BOOL on);                                                /* 628 */
/* Delete the section, version or product under both hives; the result of the last close. */
ZRKAPI LONG ZRK_REG_DeleteSection(LPCSTR product, LPCSTR version, LPCSTR section);     /* 629 */
ZRKAPI LONG ZRK_REG_DeleteVersion(LPCSTR product, LPCSTR version);                     /* 630 */
ZRKAPI LONG ZRK_REG_DeleteProduct(LPCSTR product);                                     /* 631 */

#endif
