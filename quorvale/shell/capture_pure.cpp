/* Screen capture without the screen: file names and the counter, the preview of the options
   dialog, the rectangle rules and the menu's source bits. */
#include "capture.h"
#include "frame.h"
#include <stdio.h>
#include <string.h>
#include <limits.h>

// Works out capture file names, the running index and screen rectangles from the arguments alone;
// callers own the buffers and counters, and only this constant table is shared. The final name and
// the dialog's preview take the same path: cut at the first dot, append the padded number, put the
// extension back. The count moves the index on and reports a rollover, while the fitting step
// repairs an index and digit pair before use. The table is searched both ways, by command and by
// source bit.
static const struct {
  UINT id;
  DWORD source;
} kSources[] = {
    {QV_CMD_CAP_WINDOW, CAP_SRC_WINDOW}, {QV_CMD_CAP_APP, CAP_SRC_APP},
    {QV_CMD_CAP_SCREEN, CAP_SRC_SCREEN}, {QV_CMD_CAP_RECT, CAP_SRC_RECT},
    {QV_CMD_CAP_MOUSE, CAP_SRC_MOUSE},
};

DWORD CAP_SourceOfCommand(UINT id)
{
  for (const auto &s : kSources)
    if (s.id == id)
      return s.source;
  return 0;
}

UINT CAP_CommandOfSource(DWORD mode)
{
  // The low byte must match as a whole, so a mode with two source bits, such as 0x03, gives 0.
  for (const auto &s : kSources)
    if (s.source == (mode & 0xFF))
      return s.id;
  return 0;
}

int CAP_DepthSlot(int bits)
{
  switch (bits) {
  case 1: return 0;
  case 4: return 1;
  case 8: return 2;
  case 16: return 3;
  case 24: return 4;
  case 32: return 5;
  }
  return -1;
}

void CAP_AppendIndex(char *name, size_t size, long index, int digits)
{
  size_t len = strnlen(name, size);
  if (len >= size)
    return;
  if (digits < 1)
    digits = 1;
  if (digits > 8)
    digits = 8;
  // The width is a minimum: with 3 digits, 7 becomes "007" but 1234 stays whole.
  snprintf(name + len, size - len, "%0*ld", digits, index);
}

/* Appends text within size bytes; FALSE when it does not fit whole */
static BOOL Append(char *out, size_t size, const char *text)
{
  size_t len = strlen(out), add = strlen(text);
  if (len + add >= size)
    return FALSE;
  memcpy(out + len, text, add + 1);
  return TRUE;
}

/* Cuts `name` at its first dot and gives the extension from that dot (or "." and the type's
   extension when there is none). The extension may be as long as the name itself. */
static void SplitExtension(char *name, char *ext, size_t extSize, const char *typeExt)
{
  char *dot = strchr(name, '.');
  if (dot) {
    // The extension must be copied before the dot is overwritten; "a.tar.gz" splits into "a" and
    // ".tar.gz".
    lstrcpynA(ext, dot, (int)extSize);
    *dot = 0;
  } else {
    snprintf(ext, extSize, ".%s", typeExt ? typeExt : "");
  }
}

BOOL CAP_BuildFileName(char *out, size_t size, const char *file, const char *typeExt,
                       int useIndex, long index, int digits)
{
  if (size == 0)
    return FALSE;
  out[0] = 0;
  if (!useIndex) {
    if (!Append(out, size, file))
      return FALSE;
    if (!strchr(file, '.'))
      return Append(out, size, ".") && Append(out, size, typeExt ? typeExt : "");
    return TRUE;
  }
  char name[MAX_PATH], ext[MAX_PATH];
  lstrcpynA(name, file, sizeof(name));
  // Upper-casing comes before the split, so a typed extension is raised but the type's own is not:
  // "shot.bmp" gives "SHOT007.BMP", "shot" gives "SHOT007.bmp".
  CharUpperA(name);
  SplitExtension(name, ext, sizeof(ext), typeExt);
  if (!Append(out, size, name))
    return FALSE;
  char number[16] = "";
  CAP_AppendIndex(number, sizeof(number), index, digits);
  return Append(out, size, number) && Append(out, size, ext);
}

int CAP_DigitsOfText(const char *text)
{
  int n = (int)strnlen(text, 64);
  return n < 1 ? 1 : (n > 8 ? 8 : n);
}

long CAP_NumberOfText(const char *text)
{
  long v = 0;
  for (int i = 0; i < 31 && text[i] >= '0' && text[i] <= '9'; i++) {
    // Stops while another digit still surely fits in a long; the remaining digits are dropped.
    if (v > (LONG_MAX - 9) / 10)
      break;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

void CAP_PreviewName(char *out, size_t size, const char *fileText, const char *indexText,
                     const char *typeExt, int useIndex)
{
  char name[MAX_PATH], ext[MAX_PATH];
  const char *slash = strrchr(fileText, '\\');
  lstrcpynA(name, slash ? slash + 1 : fileText, sizeof(name));
  SplitExtension(name, ext, sizeof(ext), typeExt);
  if (size == 0)
    return;
  lstrcpynA(out, name, (int)size);
  if (useIndex)
    CAP_AppendIndex(out, size, CAP_NumberOfText(indexText), CAP_DigitsOfText(indexText));
  size_t len = strlen(out);
  if (len < size)
    lstrcpynA(out + len, ext, (int)(size - len));
}

static long PowerOfTen(int digits)
{
  long limit = 1;
  for (int i = 0; i < digits && i < 8; i++)
    limit *= 10;
  return limit;
}

int CAP_CountUp(long *index, int digits)
{
  long limit = PowerOfTen(digits);
  /* the index always moves on: one that stood still would name the last file again */
  if (*index < LONG_MAX)
    (*index)++;
  if (*index < limit)
    return 0;
  // Below eight digits the index stays at the limit, for example 1000 after 999 with 3 digits, and
  // the caller settles it.
  if (digits >= 8) {
    *index = 0;
    return CAP_ROLL_RESET;
  }
  return CAP_ROLL_ASK;
}

void CAP_FitCounter(long *index, int *digits)
{
  if (*digits < 1)
    *digits = 1;
  if (*digits > 8)
    *digits = 8;
  // This bound also lets the loop below end, because the power of ten stops growing at eight
  // digits.
  if (*index < 0 || *index >= PowerOfTen(8)) {
    *index = 0;  /* as the count does when eight digits run out */
    return;
  }
  while (*index >= PowerOfTen(*digits))
    (*digits)++;
}

void CAP_ClipRect(int *x, int *y, int *width, int *height, int screenW, int screenH)
{
  if (*x < 0)
    *x = 0;
  if (*y < 0)
    *y = 0;
  // The sum is widened so that a large start plus width cannot overflow.
  if ((long long)*x + *width > screenW)
    *width = screenW - *x;
  if ((long long)*y + *height > screenH)
    *height = screenH - *y;
  // A start beyond the edge made the size negative: x 900 on an 800 wide screen gives -100, then
  // 0.
  if (*width < 0)
    *width = 0;
  if (*height < 0)
    *height = 0;
}

void CAP_SquareEnd(const POINT *start, POINT *end)
{
  long dx = start->x - end->x, dy = start->y - end->y;
  // From (100,100) to (130,80) the larger distance is 30, so the end becomes (130,70).
  long d = labs(dx) > labs(dy) ? labs(dx) : labs(dy);
  end->x = dx >= 0 ? start->x - d : start->x + d;
  end->y = dy >= 0 ? start->y - d : start->y + d;
}

BOOL CAP_OrderRect(const POINT *a, const POINT *b, RECT *out)
{
  out->left = a->x < b->x ? a->x : b->x;
  out->right = a->x < b->x ? b->x : a->x;
  out->top = a->y < b->y ? a->y : b->y;
  out->bottom = a->y < b->y ? b->y : a->y;
  // The rectangle is filled in even when the result is FALSE.
  return out->left != out->right && out->top != out->bottom;
}

BOOL CAP_SplitFileText(const char *text, char *dir, char *file)
{
  const char *slash = strrchr(text, '\\');
  size_t dirLen = slash ? (size_t)(slash - text) : 0;
  const char *name = slash ? slash + 1 : text;
  // Both lengths are checked before anything is written, so a refusal leaves the caller's
  // directory and file unchanged.
  if (dirLen > CAP_STORED_CHARS || strlen(name) > CAP_STORED_CHARS)
    return FALSE;
  memcpy(dir, text, dirLen);
  dir[dirLen] = 0;
  lstrcpynA(file, name, CAP_NAME_CHARS + 1);
  return TRUE;
}
