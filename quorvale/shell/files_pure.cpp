/* The parts of opening and saving that need no window: the option panel's rules, names,
   the conversion before a save, the Open dialog's selection buffer, the second-start block and
   the texts of Image Information. */
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include "dibgeom.h"
#include "files.h"
#include "fmt.h"

// Works out the choices around opening and saving from plain arguments and hands the results back
// through return values and out pointers. One slot order runs through the depth code: slot s
// stands for bit 1 << s of the option word, for caps[s] and for entry s of this table.
// FIL_OptionsFromWindow builds an option word, FIL_UpdateSaveState keeps the panel consistent with
// it, and FIL_PlanConversion turns the final word into steps for the caller to run. Functions that
// fill a caller's text buffer either measure first and refuse, or cut the text to its size.
static const int s_slotBits[6] = {1, 4, 8, 16, 24, 32};

int FIL_DepthBitsOfSlot(int slot)
{
  return (slot >= 0 && slot < 6) ? s_slotBits[slot] : 0;
}

// The lowest bit wins when several depths are set; 0x0050 gives slot 4, which is 24 bits.
int FIL_DepthSlotOf(WORD options)
{
  for (int s = 0; s < 6; s++)
    if (options & (1u << s))
      return s;
  return -1;
}

// A 24-bit colour window without compression gives 0x0040 | 0x0010 = 0x0050. A depth missing from
// the table sets no depth bit, and FIL_PlanConversion then keeps the window's depth.
WORD FIL_OptionsFromWindow(int colour, int bits, int compressed)
{
  WORD w = 0;
  if (compressed)
    w |= FIL_OPT_COMPRESSED;
  w |= colour ? FIL_OPT_COLOR : FIL_OPT_GRAY;
  for (int s = 0; s < 6; s++)
    if (s_slotBits[s] == bits)
      w |= (WORD)(1u << s);
  return w;
}

/* ---- option panel ---------------------------------------------------------------------- */

static int Test(const BYTE caps[6], int slot, int mask)
{
  /* no depth chosen reads no byte: nothing is offered for it */
  return (slot >= 0 && slot < 6) ? (caps[slot] & mask) != 0 : 0;
}

static void SetBit(WORD *w, WORD bit, int on)
{
  if (on)
    *w |= bit;
  else
    *w &= (WORD)~bit;
}

// A slot whose caps byte is zero is disabled. With withCompression set and Compressed checked, a
// slot also needs one of the two compression flags.
static void DepthEnables(const BYTE caps[6], FIL_PANELSTATE *st, int withCompression)
{
  int comp = (st->checked & FIL_OPT_COMPRESSED) != 0;
  for (int s = 0; s < 6; s++) {
    int on = caps[s] != 0;
    if (withCompression && comp)
      on = on && Test(caps, s, CAPS_COMPRESS | CAPS_COMPRESSED);
    SetBit(&st->enabled, (WORD)(1u << s), on);
  }
}

// The caller puts the user's new choice into st->checked first. Each mode then leaves the enables
// of the group just used alone: 2 the depths, 3 Color and Gray, 4 Compressed.
void FIL_UpdateSaveState(const BYTE caps[6], int mode, FIL_PANELSTATE *st)
{
  int depth = FIL_DepthSlotOf(st->checked);
  if (mode == 1)
    DepthEnables(caps, st, 0);
  else if (mode == 3 || mode == 4)
    DepthEnables(caps, st, 1);
  if (mode == 1 || mode == 2 || mode == 4) {
    SetBit(&st->enabled, FIL_OPT_COLOR, Test(caps, depth, CAPS_COLOR));
    st->enabled |= FIL_OPT_GRAY;
  }
  if (mode == 1 || mode == 2 || mode == 3)
    SetBit(&st->enabled, FIL_OPT_COMPRESSED, Test(caps, depth, CAPS_COMPRESS));
  // CAPS_COMPRESSED forces the check mark on, neither flag forces it off, and CAPS_COMPRESS alone
  // keeps what was checked. Mode 4 is left out so that a fresh toggle is not overwritten.
  if (mode == 1 || mode == 2 || mode == 3) {
    if (Test(caps, depth, CAPS_COMPRESSED))
      st->checked |= FIL_OPT_COMPRESSED;
    else if (!Test(caps, depth, CAPS_COMPRESS | CAPS_COMPRESSED))
      st->checked &= (WORD)~FIL_OPT_COMPRESSED;
  }
  // When the checked depth is not enabled, deeper slots are tried before shallower ones: with 4
  // and 24 bits enabled, a lost 8 moves to 24.
  if (depth >= 0 && !(st->enabled & (1u << depth))) {
    st->checked &= (WORD)~FIL_OPT_DEPTHS;
    int next = -1;
    for (int s = depth + 1; s < 6 && next < 0; s++)
      if (st->enabled & (1u << s))
        next = s;
    for (int s = depth - 1; s >= 0 && next < 0; s--)
      if (st->enabled & (1u << s))
        next = s;
    if (next >= 0) {
      st->checked |= (WORD)(1u << next);
      // Mode 2 refreshes Color and Compressed for the new depth. It changes no depth enables and
      // the new depth is enabled, so the recursion stops after one level.
      FIL_UpdateSaveState(caps, 2, st);
    }
  }
  if (!(st->enabled & FIL_OPT_COLOR)) {
    st->checked &= (WORD)~FIL_OPT_COLOR;
    st->checked |= FIL_OPT_GRAY;
  }
}

/* ---- names ----------------------------------------------------------------------------- */

static const char *FileNamePart(const char *path)
{
  const char *p = strrchr(path, '\\');
  p = p ? p + 1 : path;
  const char *q = strrchr(p, '/');
  return q ? q + 1 : p;
}

// The dot is searched for after the last backslash, so a dot in a folder name does not count.
// "C:\x\a.b.bmp" with "GIF" keeps 6 characters and needs 6 + 1 + 3 + 1 = 11 bytes for
// "C:\x\a.GIF".
int FIL_ProposeSaveName(const char *title, const char *ext, char *out, size_t size)
{
  if (!title || !ext || !out || size == 0)
    return 0;
  const char *slash = strrchr(title, '\\');
  const char *name = slash ? slash + 1 : title;
  const char *dot = strchr(name, '.');
  size_t keep = dot ? (size_t)(dot - title) : strlen(title);
  size_t need = keep + 1 + strlen(ext) + 1;
  if (need > size)
    return 0;
  memcpy(out, title, keep);
  out[keep] = '.';
  strcpy(out + keep + 1, ext);
  return 1;
}

// The extension starts at the first dot, so "a.tar.gz" has the 6-character extension "tar.gz" and
// is refused. A base of exactly 128 characters passes, and so does a null name.
int FIL_CheckSaveName(const char *name)
{
  const char *part = FileNamePart(name ? name : "");
  const char *dot = strchr(part, '.');
  if (dot && strlen(dot + 1) > 3)
    return IDS_FIL_EXTTOOLONG;
  size_t base = dot ? (size_t)(dot - part) : strlen(part);
  if (base > 128)
    return IDS_FIL_NAMETOOLONG;
  return 0;
}

int FIL_JoinPath(char *out, size_t size, const char *folder, const char *name)
{
  if (!out || size == 0 || !folder || !name)
    return 0;
  size_t f = strlen(folder), n = strlen(name);
  // An empty folder gets no separator, so the name stays relative.
  int sep = (f > 0 && folder[f - 1] != '\\') ? 1 : 0;
  if (f + sep + n + 1 > size)
    return 0;
  memcpy(out, folder, f);
  if (sep)
    out[f] = '\\';
  memcpy(out + f + sep, name, n + 1);
  return 1;
}

/* ---- the change of depth and colour before a save -------------------------------------- */

void FIL_PlanConversion(int windowColour, int windowBits, WORD options, int isIcoType,
                        int warnColorLoss, int colorCut, int dither, FIL_CONVERSION *plan)
{
  memset(plan, 0, sizeof(*plan));
  // Color wins when both bits are set.
  int gray = (options & FIL_OPT_GRAY) && !(options & FIL_OPT_COLOR);
  int colour = (options & FIL_OPT_COLOR) != 0;
  /* without a depth choice the window's own depth is written */
  int slot = FIL_DepthSlotOf(options);
  int target = slot >= 0 ? FIL_DepthBitsOfSlot(slot) : windowBits;
  int exempt = isIcoType && windowBits == 32;

  if (warnColorLoss && !exempt && ((windowColour && gray) || target < windowBits))
    plan->askColorLoss = 1;

  int depth = windowBits;
  // The later steps compare with the depth left after the grey step, at most 8. A 24-bit colour
  // window saved as Gray with 8 bits therefore needs no cut, while Gray with 24 bits is increased
  // again.
  if (windowColour && gray) {
    plan->toGray = 1;
    if (depth > 8)
      depth = 8;
  } else if (!windowColour && colour) {
    plan->setColor = 1;
  }
  if (isIcoType && depth == 32)
    return;
  if (target > depth) {
    plan->cut = FIL_CUT_INCREASE;
    plan->arg = target;
  } else if (target < depth) {
    // Flat cuts take a depth and optimized cuts a number of colours: target 8 gives arg 8 or 1 <<
    // 8 = 256. A cut to 24 bits is not dithered.
    if (target == 1 || target == 16 || target == 24 || colorCut == 0) {
      plan->cut = (dither && target != 24) ? FIL_CUT_FLATDITHER : FIL_CUT_FLAT;
      plan->arg = target;
    } else {
      plan->cut = dither ? FIL_CUT_OPTIMIZEDDITHER : FIL_CUT_OPTIMIZED;
      plan->arg = 1 << target;
    }
  }
}

/* ---- the Open dialog's selection ------------------------------------------------------- */

/* Length of the string at p inside [buffer, buffer + size), or -1 when it has no NUL there */
static long BoundedLen(const char *buffer, size_t size, const char *p)
{
  // FIL_NextSelectionName can pass the address just past the buffer, which must end the walk
  // without a read.
  if (p < buffer || p >= buffer + size)
    return -1;
  const char *end = (const char *)memchr(p, 0, (size_t)(buffer + size - p));
  return end ? (long)(end - p) : -1;
}

const char *FIL_NextSelectionName(const char *buffer, size_t size, const char *name)
{
  long n = BoundedLen(buffer, size, name);
  if (n < 0)
    return NULL;
  const char *next = name + n + 1;
  long m = BoundedLen(buffer, size, next);
  // An empty string is the list's closing NUL, so it ends the walk like the buffer's end does.
  return m > 0 ? next : NULL;
}

int FIL_SelectionCount(const char *buffer, size_t size)
{
  if (!buffer || BoundedLen(buffer, size, buffer) <= 0)
    return 0;
  int count = 0;
  for (const char *p = FIL_NextSelectionName(buffer, size, buffer); p;
       p = FIL_NextSelectionName(buffer, size, p))
    count++;
  return count;
}

/* ---- Image Information texts ----------------------------------------------------------- */

void IMI_FormatCaption(const char *base, const char *path, char *out, size_t size)
{
  // "C:\pics\cat.bmp" with base "Info" gives "Info: ...\pics\cat.bmp". For "C:\cat.bmp" the folder
  // "C:" holds no backslash and is left out.
  char folder[MAX_PATH];
  const char *slash = strrchr(path, '\\');
  const char *name = slash ? slash + 1 : path;
  size_t flen = slash ? (size_t)(slash - path) : 0;
  if (flen >= sizeof(folder))
    flen = sizeof(folder) - 1;
  memcpy(folder, path, flen);
  folder[flen] = 0;
  /* the last folder component, with its leading backslash */
  const char *last = strrchr(folder, '\\');
  snprintf(out, size, "%s: ...%s\\%s", base, last ? last : "", name);
}

// The size is read as unsigned, so a file over 2 GB that arrives as a negative int still gives a
// positive ratio.
void IMI_FormatRatio(int compressed, DWORD imageSize, int fileSize, char *out, size_t size)
{
  if (!compressed)
    snprintf(out, size, "1 : 1");
  else if (fileSize == -1 || fileSize == 0)
    snprintf(out, size, "NA");
  else
    snprintf(out, size, "%.1f : 1", (double)imageSize / (double)(DWORD)fileSize);
}

// The product is formed in 64 bits and clamped to 0xFFFFFFFF instead of wrapping. A negative
// height, as in a top-down bitmap, counts by its magnitude.
DWORD IMI_ImageSize(LONG width, LONG height, int bits)
{
  if (width < 0)
    width = -width;
  if (height < 0)
    height = -height;
  unsigned long long row = ZRK_DibRowBytes(width, bits);
  unsigned long long total = row * (unsigned long long)height;
  return total > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)total;
}

// Lines are cut in a copy because each line feed is overwritten with a NUL. Empty text still
// yields one empty line, and a line that add refuses is not counted.
int IMI_SplitComments(const char *text, IMIADDLINE add, void *ctx)
{
  size_t n = strlen(text);
  char *copy = (char *)malloc(n + 1);
  if (!copy)
    return 0;
  /* a CR LF pair keeps its line end and shows a blank; a lone CR ends a line */
  for (size_t i = 0; i <= n; i++) {
    char c = text[i];
    if (c == '\r')
      c = (text[i + 1] == '\n') ? ' ' : '\n';
    copy[i] = c;
  }
  int added = 0;
  char *line = copy;
  for (;;) {
    char *lf = strchr(line, '\n');
    if (lf)
      *lf = 0;
    if (!add(ctx, line))
      break;
    added++;
    if (!lf)
      break;
    // The copy has the same offsets as text, which is asked here because the copy no longer tells
    // a converted CR from a line feed.
    line = lf + 1;
    /* a lone carriage return right after a line feed ends no further line */
    if (text[line - copy] == '\r' && *line == '\n')
      line++;
  }
  free(copy);
  return added;
}

DWORD FIL_FilterEntryOf(const DWORD *ids, WORD entries, DWORD typeId)
{
  for (WORD i = 0; i < entries; i++)
    if (ids[i] == typeId)
      return i + 1u;
  return 1;
}
