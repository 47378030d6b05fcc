/* The scan-script parser and the built-in script resources. */
#include "scanscr.h"
#include "jpgfile.h"
#include <string.h>

/* Largest script file read */
#define SCR_MAX_FILE 0x100000

const char *LoadScriptFromRes(HINSTANCE module, int id, int *size)
{
  *size = 0;
  HRSRC r = FindResourceA(module, MAKEINTRESOURCEA(id), SCR_RESOURCE_TYPE);
  HGLOBAL h = r ? LoadResource(module, r) : NULL;
  const char *text = h ? (const char *)LockResource(h) : NULL;
  if (text)
    *size = (int)SizeofResource(module, r);
  return text;
}

namespace {

/* How a number ended */
enum Stop { kPlain, kColon, kSemicolon, kEnd };

/* One bounded cursor over the text; "#" runs to the end of its line, byte 26 ends it all */
struct Cursor {
  const char *p;
  int left;
  bool ended;

  int Next()
  {
    for (;;) {
      if (ended || left <= 0 || *p == 26) {
        ended = true;
        return -1;
      }
      char c = *p++;
      left--;
      if (c != '#')
        return (unsigned char)c;
      while (left > 0 && *p != '\n' && *p != 26) {
        p++;
        left--;
      }
    }
  }
  void GiveBack()
  {
    p--;
    left++;
  }
};

bool IsBlank(int c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(int c)
{
  return c >= '0' && c <= '9';
}

/* A number and how it ended; false when no digit came or the number is out of all reason */
bool ReadNumber(Cursor &in, LONG *value, Stop *stop)
{
  int c;
  do
    c = in.Next();
  while (IsBlank(c));
  bool digits = false;
  LONG v = 0;
  while (IsDigit(c)) {
    if (v > 100000)
      return false;
    v = v * 10 + (c - '0');
    digits = true;
    c = in.Next();
  }
  while (IsBlank(c))
    c = in.Next();
  if (c < 0)
    *stop = kEnd;
  else if (c == ':')
    *stop = kColon;
  else if (c == ';')
    *stop = kSemicolon;
  else {
    /* a digit after blanks starts the next number */
    if (IsDigit(c))
      in.GiveBack();
    *stop = kPlain;
  }
  *value = v;
  return digits;
}

/* Appends one record to the growing block; false when it cannot grow */
bool Append(HGLOBAL *block, SCANREC **records, int n, const SCANREC &rec)
{
  if (n >= KVXN13_MAX_SCANS)
    return false;
  HGLOBAL h;
  if (*block) {
    GlobalUnlock(*block);
    h = GlobalReAlloc(*block, (SIZE_T)(n + 1) * sizeof(SCANREC), GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!h) {
      *records = (SCANREC *)GlobalLock(*block);
      return false;
    }
  } else {
    h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(SCANREC));
    if (!h)
      return false;
  }
  *block = h;
  *records = (SCANREC *)GlobalLock(h);
  if (!*records)
    return false;
  (*records)[n] = rec;
  return true;
}

}  // namespace

BOOL ParseScanScript(const char *text, int length, SCANREC **records, int *count)
{
  *records = NULL;
  if (!text)
    return FALSE;
  Cursor in = {text, length, false};
  HGLOBAL block = NULL;
  int n = 0;
  for (;;) {
    /* the component list, ended by ":" */
    LONG comps[3], v;
    int listed = 0;
    Stop stop;
    for (;;) {
      if (!ReadNumber(in, &v, &stop)) {
        /* nothing more at the start of a line: the script is complete */
        if (listed == 0 && stop == kEnd) {
          *count = n;
          return TRUE;
        }
        return FALSE;
      }
      if (listed == 3)
        return FALSE;
      comps[listed++] = v;
      if (stop == kColon)
        break;
      if (stop != kPlain)
        return FALSE;
    }
    /* Ss, Se and Ah each followed by a plain separator, then Al and ";" or the end */
    LONG vals[4];
    for (int i = 0; i < 4; i++) {
      if (!ReadNumber(in, &vals[i], &stop))
        return FALSE;
      if (i < 3 ? stop != kPlain : stop != kSemicolon && stop != kEnd)
        return FALSE;
    }
    SCANREC rec = {listed > 1 ? 3 : comps[0], vals[0], vals[1], vals[2], vals[3]};
    if (!Append(&block, records, n, rec))
      return FALSE;
    n++;
    if (stop == kEnd) {
      *count = n;
      return TRUE;
    }
  }
}

BOOL ParseScanScriptFile(LPCSTR path, SCANREC **records, int *count)
{
  *records = NULL;
  HANDLE f = JPG_OpenRead(path);
  if (!f)
    return FALSE;
  BOOL ok = FALSE;
  LARGE_INTEGER size;
  if (GetFileSizeEx(f, &size) && size.QuadPart <= SCR_MAX_FILE) {
    DWORD n = (DWORD)size.QuadPart, got = 0;
    char *text = (char *)HeapAlloc(GetProcessHeap(), 0, n ? n : 1);
    if (text) {
      if (n == 0 || (ReadFile(f, text, n, &got, NULL) && got == n))
        ok = ParseScanScript(text, (int)n, records, count);
      HeapFree(GetProcessHeap(), 0, text);
    }
  }
  CloseHandle(f);
  return ok;
}

void SCR_FreeRecords(SCANREC *records)
{
  if (!records)
    return;
  HGLOBAL h = GlobalHandle(records);
  if (h) {
    GlobalUnlock(h);
    GlobalFree(h);
  }
}

BOOL SCR_OwnProgressionAfterRefusal(KVXN13_BLOCK *block)
{
  if (!block || block->operation != KVXN13_OP_TO_PROGRESSIVE || block->status != KVXN13_ERR_BAD_SCRIPT ||
      !block->p.repack.scanCount)
    return FALSE;
  block->p.repack.scans = NULL;
  block->p.repack.scanCount = 0;
  return TRUE;
}
