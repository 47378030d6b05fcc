/* The texts of the System Info dialog, formatted from plain values (no window, no system
   call), so that every rule can be checked by table. */
#include "sysinfo.h"
#include <stdio.h>
#include <string.h>

// Turns plain numbers, ids and strings into display text, or into the ids of string resources. The
// text routines write into the caller's buffer, cut what does not fit, always terminate it and
// leave it untouched when its size is 0. Those that return an int mostly use it to tell whether
// the id or value was recognised. Nothing is kept between calls, so the routines can be called in
// any order.
static void Put(char *out, size_t size, const char *text)
{
  if (size == 0)
    return;
  snprintf(out, size, "%s", text);
}

void SYS_FormatVersion(char *out, size_t size, DWORD major, DWORD minor, DWORD build)
{
  if (size)
    snprintf(out, size, "%lu.%lu (Build %lu)", (unsigned long)major, (unsigned long)minor,
             (unsigned long)build);
}

// Only 0 and 2 are tested; every other value ends in the last text.
const char *SYS_ModeText(DWORD platform)
{
  if (platform == 0)
    return "Win32s";
  if (platform == 2)
    return "Windows NT";
  return "Windows 95";
}

/* Memory is counted in 64 bits: a machine with more than 4 GB would otherwise wrap, and the
   sum of the free counts can pass 32 bits even when each part does not. */
int SYS_FormatMemory(char *out, size_t size, int id, DWORD load, unsigned long long availPhys,
                     unsigned long long totalPhys, unsigned long long availPage,
                     unsigned long long totalPage)
{
  if (size == 0)
    return 0;
  switch (id) {
  case IDC_SYS_MEMLOAD:
    snprintf(out, size, "%lu / 100", (unsigned long)load);
    return 1;
  case IDC_SYS_PHYS:
    // The shift by 10 gives whole kilobytes, rounded down: 2047 bytes show as 1k.
    snprintf(out, size, "%lluk / %lluk", availPhys >> 10, totalPhys >> 10);
    return 1;
  case IDC_SYS_PAGED:
    snprintf(out, size, "%lluk / %lluk", availPage >> 10, totalPage >> 10);
    return 1;
  case IDC_SYS_FREE:
    // Adding before shifting keeps the remainders: 1536 + 1536 bytes give 3k, where two separate
    // shifts would give 2k.
    snprintf(out, size, "%lluk", (availPhys + availPage) >> 10);
    return 1;
  }
  // An unknown id leaves an empty string as well as the 0 result, so the buffer never holds stale
  // text.
  out[0] = 0;
  return 0;
}

WORD SYS_CodePageString(UINT codePage)
{
  switch (codePage) {
  case 437: return IDS_SYS_USA;
  case 850: return IDS_SYS_INTERNATIONAL;
  case 860: return IDS_SYS_PORTUGAL;
  case 861: return IDS_SYS_ICELAND;
  case 863: return IDS_SYS_FRCANADIAN;
  case 865: return IDS_SYS_NORWAY;
  case 932: return IDS_SYS_JAPAN;
  }
  return IDS_SYS_UNKNOWN;
}

WORD SYS_KeyboardString(int type, int subtype)
{
  switch (type) {
  case 1: return IDS_SYS_KB_PCXT;
  case 2: return IDS_SYS_KB_OLIVETTI;
  case 3: return IDS_SYS_KB_AT;
  case 4: return IDS_SYS_KB_ENHANCED;
  case 5: return IDS_SYS_KB_NOKIA1050;
  case 6: return IDS_SYS_KB_NOKIA9140;
  case 7:
    // Only type 7 looks at the subtype; a subtype that is not listed falls back to the general
    // Japanese name, not to the unknown one.
    switch (subtype) {
    case 0: return IDS_SYS_KB_101;
    case 1: return IDS_SYS_KB_AX;
    case 2: return IDS_SYS_KB_106;
    case 3: return IDS_SYS_KB_5576_23;
    case 4: return IDS_SYS_KB_5576_1;
    case 0x0D01: return IDS_SYS_KB_PC98STD;
    case 0x0D02: return IDS_SYS_KB_PC98VX;
    case 0x0D03: return IDS_SYS_KB_PC98HIRES;
    case 0x0D04: return IDS_SYS_KB_PC98LAPTOP;
    }
    return IDS_SYS_KB_JAPANESE;
  }
  return IDS_SYS_UNKNOWN;
}

// The result depends on the type alone: even with size 0 it tells whether the type has a name.
// Type 586 with count 2 gives "Pentium (2)".
int SYS_FormatProcessor(char *out, size_t size, DWORD type, DWORD count)
{
  const char *name;
  switch (type) {
  case 386: name = "386"; break;
  case 486: name = "486"; break;
  case 586: name = "Pentium"; break;
  case 4000: name = "R4000"; break;
  case 21064: name = "Alpha"; break;
  default:
    if (size)
      out[0] = 0;
    return 0;
  }
  if (size)
    snprintf(out, size, "%s (%d)", name, (int)count);
  return 1;
}

void SYS_FormatRaster(char *out, size_t size, int caps)
{
  // The tags appear in table order, not in bit order: caps 0x0003 gives "Ras;Bnd;Blt".
  static const struct {
    int flag;
    const char *tag;
  } tags[] = {
      {0x0002, ";Bnd"}, {0x0001, ";Blt"}, {0x0008, ";B64"},
      {0x0080, ";DIB"}, {0x0200, ";Drw"}, {0x0100, ";Pal"},
  };
  // The longest text is 3 + 6 * 4 = 27 characters, so 64 bytes hold every tag; a longer table must
  // be checked against this.
  char text[64] = "Ras";
  for (size_t i = 0; i < sizeof(tags) / sizeof(tags[0]); i++)
    if (caps & tags[i].flag)
      strncat(text, tags[i].tag, sizeof(text) - strlen(text) - 1);
  Put(out, size, text);
}

int SYS_FormatDeviceValue(char *out, size_t size, int id, const SYS_DEVCAPS *c)
{
  if (size == 0)
    return 0;
  int one;
  switch (id) {
  case IDC_SYS_DEVSIZE:
    snprintf(out, size, "%u mm x %u mm", (unsigned)c->horzSize, (unsigned)c->vertSize);
    return 1;
  case IDC_SYS_DEVRES:
    snprintf(out, size, "%u x %u", (unsigned)c->horzRes, (unsigned)c->vertRes);
    return 1;
  case IDC_SYS_DEVRASTER:
    SYS_FormatRaster(out, size, c->rasterCaps);
    return 1;
  // The single-number fields only pick their value here and share the one format after the switch.
  case IDC_SYS_DEVBITS: one = c->bitsPixel; break;
  case IDC_SYS_DEVPLANES: one = c->planes; break;
  case IDC_SYS_DEVBRUSHES: one = c->brushes; break;
  case IDC_SYS_DEVCOLORS: one = c->colors; break;
  case IDC_SYS_DEVPALETTE: one = c->paletteSize; break;
  case IDC_SYS_DEVRESERVED: one = c->reserved; break;
  case IDC_SYS_DEVCOLORRES: one = c->colorRes; break;
  default:
    out[0] = 0;
    return 0;
  }
  snprintf(out, size, "%u", (unsigned)one);
  return 1;
}

int SYS_ProgramFolder(char *out, size_t size, const char *moduleName)
{
  const char *slash = moduleName ? strrchr(moduleName, '\\') : NULL;
  if (size == 0)
    return 0;
  if (!slash) {
    out[0] = 0;
    return 0;
  }
  // The last backslash itself is left out: "C:\QV\APP.EXE" has it at index 5, so n is 5 and the
  // result is "C:\QV". A path cut to fit the buffer still returns 1.
  size_t n = (size_t)(slash - moduleName);
  if (n >= size)
    n = size - 1;
  memcpy(out, moduleName, n);
  out[n] = 0;
  return 1;
}

void SYS_CutAtComma(char *out, size_t size, const char *entry)
{
  if (size == 0)
    return;
  // strcspn gives the full length when there is no comma, so such an entry is copied whole:
  // "Printer,driver,port" gives "Printer".
  size_t n = strcspn(entry, ",");
  if (n >= size)
    n = size - 1;
  memcpy(out, entry, n);
  out[n] = 0;
}

int SYS_CountsAsTask(const char *title, HWND owner)
{
  return title && title[0] && owner == NULL;
}

void SYS_FormatReportLine(char *out, size_t size, const char *label, const char *value)
{
  /* the label is one of our own strings with exactly one "%s" */
  if (size)
    snprintf(out, size, label, value);
}

// Only leading tabs and line feeds are counted. out->text points into the caller's string, which
// must therefore outlive the result. The length leaves out the last character, whatever it is: two
// tabs followed by "AB" and a line feed give tabs 2 and length 2.
void SYS_SplitPrintLine(const char *text, SYS_PRINTLINE *out)
{
  out->tabs = out->feeds = 0;
  while (*text == '\t' || *text == '\n') {
    if (*text == '\t')
      out->tabs++;
    else
      out->feeds++;
    text++;
  }
  int n = (int)strlen(text);
  out->text = text;
  out->length = n > 0 ? n - 1 : 0;
}
