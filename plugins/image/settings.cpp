/* The settings of section "Image": four groups, each with a loader and a saver. Values are
   kept as text by the utility library's store under the product and version the host names.
   A missing value keeps the global's current contents; a stored value past its range is
   brought back into it as it is loaded. */
#include "imgshell.h"
#include "imgdlg.h"
#include "scale.h"
#include <string.h>

static HKEY OpenSection(LPCSTR section)
{
  char product[64] = "", version[64] = "";
  QV_GetProductInfo(0, product, version);
  return ZRK_REG_OpenSettings(product, version, section);
}

/* The store rewrites the name it is given into its stored form, so each call gets a fresh
   copy (names of this plug-in come through unchanged). */
struct Name {
  char text[32];
  explicit Name(LPCSTR n) { lstrcpynA(text, n, sizeof(text)); }
  operator LPSTR() { return text; }
};

static void GetBool(HKEY k, LPCSTR name, BOOL *v)
{
  if (ZRK_REG_GetValueBool(k, Name(name), v))
    *v = *v != 0;
}
static void GetWord(HKEY k, LPCSTR name, WORD *v, WORD last)
{
  if (ZRK_REG_GetValueWord(k, Name(name), v) && *v > last)
    *v = last;
}
static void SetDWord(HKEY k, LPCSTR name, DWORD v) { ZRK_REG_SetValueDWord(k, Name(name), v); }

void SCL_LoadSettings(LPCSTR section)
{
  HKEY k = OpenSection(section);
  GetBool(k, "KeepAspect", &bSclKeepAspect);
  ZRK_REG_GetValueWord(k, Name("ScaleMeasure"), &wSclMeasure);
  ZRK_REG_GetValueWord(k, Name("ScaleUnits"), &wSclUnits);
  ZRK_REG_GetValueWord(k, Name("ScaleQuality"), &wSclQuality);
  ZRK_REG_GetValueInt(k, Name("CustomResX"), &nSclCustomResX);
  ZRK_REG_GetValueInt(k, Name("CustomResY"), &nSclCustomResY);
  ZRK_REG_GetValueDWord(k, Name("CustomWidth"), &dwSclCustomWidth);
  ZRK_REG_GetValueDWord(k, Name("CustomHeight"), &dwSclCustomHeight);
  ZRK_REG_GetValueWord(k, Name("PercentWidth"), &wSclPercentWidth);
  ZRK_REG_GetValueWord(k, Name("PercentHeight"), &wSclPercentHeight);
  ZRK_REG_CloseSettings(k);
  SCL_ClampSettings();
}

void SCL_SaveSettings(LPCSTR section)
{
  HKEY k = OpenSection(section);
  SetDWord(k, "KeepAspect", (DWORD)bSclKeepAspect);
  SetDWord(k, "ScaleMeasure", wSclMeasure);
  SetDWord(k, "ScaleUnits", wSclUnits);
  SetDWord(k, "ScaleQuality", wSclQuality);
  ZRK_REG_SetValueInt(k, Name("CustomResX"), nSclCustomResX);
  ZRK_REG_SetValueInt(k, Name("CustomResY"), nSclCustomResY);
  /* a percent default keeps the stored pixel size */
  if (wSclUnits != SCL_UNIT_PERCENT) {
    SetDWord(k, "CustomWidth", dwSclCustomWidth);
    SetDWord(k, "CustomHeight", dwSclCustomHeight);
  }
  ZRK_REG_SetValueWord(k, Name("PercentWidth"), wSclPercentWidth);
  ZRK_REG_SetValueWord(k, Name("PercentHeight"), wSclPercentHeight);
  ZRK_REG_CloseSettings(k);
}

void FRM_LoadSettings(LPCSTR section)
{
  HKEY k = OpenSection(section);
  GetWord(k, "Style", &frmInfo.style, FRM_STYLE_OUTLINE);
  GetWord(k, "ChooseColor", &frmInfo.chosen, FRM_COLOR_TEXT);
  WORD align = frmInfo.alignment;
  /* one vertical and one horizontal place, or the default top left */
  if (ZRK_REG_GetValueWord(k, Name("Alignment"), &align))
    frmInfo.alignment = (align & ~63) || !(align & 7) || !(align & 56)
                            ? FRM_ALIGN_TOP | FRM_ALIGN_LEFT
                            : align;
  ZRK_REG_CloseSettings(k);
}

void FRM_SaveSettings(LPCSTR section)
{
  HKEY k = OpenSection(section);
  SetDWord(k, "Style", frmInfo.style);
  SetDWord(k, "ChooseColor", frmInfo.chosen);
  SetDWord(k, "Alignment", frmInfo.alignment);
  ZRK_REG_CloseSettings(k);
}

void MAS_LoadSettings(LPCSTR section)
{
  HKEY k = OpenSection(section);
  GetWord(k, "Selected", &wMasSelected, IDM_SHAPE_COUNT - 1);
  GetBool(k, "Invert", &bMasInvert);
  GetBool(k, "AlphaMask", &bMasAlphaMask);
  GetBool(k, "AlphaColor", &bMasAlphaColor);
  ZRK_REG_CloseSettings(k);
}

void MAS_SaveSettings(LPCSTR section)
{
  HKEY k = OpenSection(section);
  SetDWord(k, "Selected", wMasSelected);
  SetDWord(k, "Invert", (DWORD)bMasInvert);
  SetDWord(k, "AlphaMask", (DWORD)bMasAlphaMask);
  SetDWord(k, "AlphaColor", (DWORD)bMasAlphaColor);
  ZRK_REG_CloseSettings(k);
}

void TIL_LoadSettings(LPCSTR section)
{
  HKEY k = OpenSection(section);
  GetBool(k, "Mirror", &bTileMirror);
  ZRK_REG_CloseSettings(k);
}

void TIL_SaveSettings(LPCSTR section)
{
  HKEY k = OpenSection(section);
  SetDWord(k, "Mirror", (DWORD)bTileMirror);
  ZRK_REG_CloseSettings(k);
}
