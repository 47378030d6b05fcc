/* Median-cut colour reduction. Pixels are counted by 15-bit key; the used keys are split
   into boxes, always the box with the longest side at its pixel median; each box's
   pixel-weighted average becomes a palette entry, and each key takes its box's index.

   The used keys are packed to the front of the key table when the first box is made; every
   box is then a slice of those slots, sorted in place by a 32-bucket distribution when it is
   split. The order of equal values after that sort decides which keys fall on each side of
   the median, so the sort is kept exactly as it is. */
#include "medcut.h"
#include "dither.h"
#include "clrcore.h"
#include "msg.h"
#include <string.h>

struct MCTBOX;

struct MCTNODE {
  DWORD key;
  DWORD count;
  MCTBOX *box;
  DWORD index;
  MCTNODE *next;    /* only while a box is sorted */
};

struct MCTBOX {
  MCTBOX *next;
  MCTBOX *prev;
  DWORD side;       /* longest side: max - min of one channel, 0..31 */
  DWORD axis;       /* 0 red, 1 green, 2 blue */
  MCTNODE **entries;
  DWORD entryCount;
  LONGLONG pixels;
  DWORD redMax, redMin, greenMax, greenMin, blueMax, blueMin;
  DWORD redAvg, greenAvg, blueAvg;
  DWORD paletteIndex;
};

#define MCT_KEYS       32768
#define MCT_POOLS      1024
#define MCT_POOL_NODES 32
#define MCT_BUCKETS    32

#define KEY_RED(k)   (((k) >> 10) & 31)
#define KEY_GREEN(k) (((k) >> 5) & 31)
#define KEY_BLUE(k)  ((k) & 31)

static int s_dither = 0;
static int s_progress = 1;

static MCTNODE **s_table;      /* key table */
static MCTNODE **s_pools;      /* pool array */
static int s_poolCount;        /* pools allocated */
static int s_poolUsed;         /* nodes used in the current pool */
static MCTNODE **s_buckets;
static MCTBOX *s_head;         /* priority list */
static int s_boxCount;
static DWORD s_keyCount;       /* N, the used keys packed to slots 0..N-1 */
static BOOL s_built;           /* the palette has been built: every node holds its index */

void MCT_SetDither(int flag) { s_dither = flag; }
void MCT_ShowProgress(int flag) { s_progress = flag; }
int MCT_GetProgress(void) { return s_progress; }
BOOL MCT_TablesExist(void) { return s_table != NULL; }

static void *Take(SIZE_T bytes)
{
  HGLOBAL h = CLR_Alloc(GPTR, bytes);
  return (void *)h;
}

static void Release(void *p)
{
  if (p)
    GlobalFree((HGLOBAL)p);
}

void MCT_FreeTables(void)
{
  Release(s_buckets);
  if (s_pools) {
    for (int i = 0; i < s_poolCount; i++)
      Release(s_pools[i]);
  }
  Release(s_pools);
  Release(s_table);
  for (MCTBOX *b = s_head; b;) {
    MCTBOX *next = b->next;
    Release(b);
    b = next;
  }
  s_buckets = NULL;
  s_pools = NULL;
  s_table = NULL;
  s_head = NULL;
  s_poolCount = s_poolUsed = 0;
  s_boxCount = 0;
  s_keyCount = 0;
  s_built = FALSE;
}

BOOL MCT_AllocTables(void)
{
  /* a set left behind by a host that never ended its reduction is released, not leaked */
  MCT_FreeTables();
  s_table = (MCTNODE **)Take(MCT_KEYS * sizeof(MCTNODE *));
  s_pools = s_table ? (MCTNODE **)Take(MCT_POOLS * sizeof(MCTNODE *)) : NULL;
  if (s_pools) {
    s_pools[0] = (MCTNODE *)Take(MCT_POOL_NODES * sizeof(MCTNODE));
    if (s_pools[0])
      s_poolCount = 1;
  }
  s_buckets = s_poolCount ? (MCTNODE **)Take(MCT_BUCKETS * sizeof(MCTNODE *)) : NULL;
  if (!s_buckets) {
    MCT_FreeTables();
    MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_OP);
    return FALSE;
  }
  s_poolUsed = 0;
  return TRUE;
}

static MCTNODE *NewNode(void)
{
  if (s_poolUsed == MCT_POOL_NODES) {
    if (s_poolCount == MCT_POOLS)
      return NULL;   /* cannot happen: the pools hold a node for every key */
    MCTNODE *pool = (MCTNODE *)Take(MCT_POOL_NODES * sizeof(MCTNODE));
    if (!pool)
      return NULL;
    s_pools[s_poolCount++] = pool;
    s_poolUsed = 0;
  }
  return &s_pools[s_poolCount - 1][s_poolUsed++];
}

BOOL MCT_Histogram(const BYTE *srcBits, const RGBQUAD *srcColors, int width, int height, int srcBitCount)
{
  if (!s_table || s_built)
    return FALSE;
  if (!srcBits || width < 1 || height < 1 || (srcBitCount == 8 && !srcColors))
    return FALSE;
  const bool counted = srcBitCount == 8 || srcBitCount == 24 || srcBitCount == 32;

  /* count into a flat array row by row, then give each used key its node: the nodes'
     order in the pools is never seen, so the result is the same as counting node by node */
  DWORD *counts = counted ? (DWORD *)Take(MCT_KEYS * sizeof(DWORD)) : NULL;
  if (counted && !counts) {
    MCT_FreeTables();
    MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_OP);
    return FALSE;
  }
  /* keys of the colour-table entries, formed when a pixel first uses one: the host's
     table need not have 256 entries */
  int paletteKeys[256];
  memset(paletteKeys, 0xFF, sizeof(paletteKeys));
  const SIZE_T stride = (SIZE_T)ZRK_DibRowBytes(width, srcBitCount);
  const BYTE *row = srcBits;
  for (int y = 0; y < height; y++, row += stride) {
    if (s_progress && y % 16 == 0)
      CLR_ProgressPos((WORD)(y + 1));
    const BYTE *p = row;
    switch (srcBitCount) {
    case 8:
      for (int x = 0; x < width; x++) {
        int v = p[x];
        if (paletteKeys[v] < 0)
          paletteKeys[v] = (int)MCT_KEY(srcColors[v].rgbRed, srcColors[v].rgbGreen, srcColors[v].rgbBlue);
        counts[paletteKeys[v]]++;
      }
      break;
    case 24:
      for (int x = 0; x < width; x++, p += 3)
        counts[MCT_KEY(p[2], p[1], p[0])]++;
      break;
    case 32:
      for (int x = 0; x < width; x++, p += 4)
        counts[MCT_KEY(p[2], p[1], p[0])]++;
      break;
    default:
      break;
    }
  }
  if (s_progress)
    CLR_ProgressPos((WORD)(height + 1));
  if (!counts)
    return TRUE;

  for (DWORD key = 0; key < MCT_KEYS; key++) {
    if (!counts[key])
      continue;
    MCTNODE *node = s_table[key];
    if (!node) {
      node = NewNode();
      if (!node) {
        Release(counts);
        MCT_FreeTables();
        MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_OP);
        return FALSE;
      }
      node->key = key;
      node->count = 0;
      s_table[key] = node;
    }
    node->count += counts[key];
  }
  Release(counts);
  return TRUE;
}

/* bounds of the box's keys and its longest side; on equal lengths blue wins over green and
   red, and green over red */
static void Measure(MCTBOX *b)
{
  DWORD rmin = 31, rmax = 0, gmin = 31, gmax = 0, bmin = 31, bmax = 0;
  for (DWORD i = 0; i < b->entryCount; i++) {
    DWORD k = b->entries[i]->key;
    DWORD r = KEY_RED(k), g = KEY_GREEN(k), bl = KEY_BLUE(k);
    if (r < rmin) rmin = r;
    if (r > rmax) rmax = r;
    if (g < gmin) gmin = g;
    if (g > gmax) gmax = g;
    if (bl < bmin) bmin = bl;
    if (bl > bmax) bmax = bl;
  }
  b->redMin = rmin; b->redMax = rmax;
  b->greenMin = gmin; b->greenMax = gmax;
  b->blueMin = bmin; b->blueMax = bmax;
  DWORD dr = rmax - rmin, dg = gmax - gmin, db = bmax - bmin;
  if (dr > dg) {
    if (dr > db) { b->side = dr; b->axis = 0; }
    else { b->side = db; b->axis = 2; }
  } else {
    if (dg > db) { b->side = dg; b->axis = 1; }
    else { b->side = db; b->axis = 2; }
  }
}

/* Longest side first; among equal sides more pixels first, and a new box before an older one
   that equals it; the last box is compared by side alone. */
static void Insert(MCTBOX *b)
{
  b->next = b->prev = NULL;
  if (!s_head) {
    s_head = b;
    return;
  }
  if (!s_head->next) {
    MCTBOX *l = s_head;
    if (l->side > b->side) {
      l->next = b;
      b->prev = l;
    } else {
      b->next = l;
      l->prev = b;
      s_head = b;
    }
    return;
  }
  MCTBOX *p = s_head;
  while (p->next) {
    if (p->side < b->side || (p->side == b->side && p->pixels <= b->pixels))
      break;
    p = p->next;
  }
  if (p == s_head) {
    b->next = p;
    p->prev = b;
    s_head = b;
  } else if (!p->next && b->side < p->side) {
    p->next = b;
    b->prev = p;
  } else {
    b->prev = p->prev;
    b->next = p;
    p->prev->next = b;
    p->prev = b;
  }
}

static inline DWORD AxisValue(DWORD key, DWORD axis)
{
  return axis == 0 ? KEY_RED(key) : axis == 1 ? KEY_GREEN(key) : KEY_BLUE(key);
}

/* Splits the head box; FALSE ends the splitting loop. */
static BOOL SplitHead(void)
{
  MCTBOX *b = s_head;
  s_head = b->next;
  if (s_head)
    s_head->prev = NULL;
  b->next = b->prev = NULL;

  /* push onto the front of each bucket, refill from bucket 0 up: equal values come out in
     the reverse of their order before the sort */
  for (DWORD i = 0; i < b->entryCount; i++) {
    MCTNODE *node = b->entries[i];
    DWORD v = AxisValue(node->key, b->axis);
    node->next = s_buckets[v];
    s_buckets[v] = node;
  }
  DWORD slot = 0;
  for (int v = 0; v < MCT_BUCKETS; v++) {
    for (MCTNODE *node = s_buckets[v]; node; node = node->next)
      b->entries[slot++] = node;
    s_buckets[v] = NULL;
  }

  if (b->side == 0) {
    Insert(b);
    return FALSE;
  }

  LONGLONG half = b->pixels / 2, sum = 0;
  DWORD split = b->entryCount;
  for (DWORD i = 0; i < b->entryCount; i++) {
    LONGLONG c = b->entries[i]->count;
    if (sum + c > half && sum > 0) {
      split = i;
      break;
    }
    sum += c;
  }

  MCTBOX *nb = (MCTBOX *)Take(sizeof(MCTBOX));
  if (!nb) {
    MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_REDUCE);
    Insert(b);
    return FALSE;
  }
  nb->entries = b->entries + split;
  nb->entryCount = b->entryCount - split;
  nb->pixels = b->pixels - sum;
  b->entryCount = split;
  b->pixels = sum;
  Measure(b);
  Measure(nb);
  Insert(b);
  Insert(nb);
  s_boxCount++;
  return TRUE;
}

BOOL MCT_BuildPalette(RGBQUAD *palette, int colours)
{
  if (!s_table || s_built)
    return FALSE;
  if (!palette || colours < 1 || colours > 256)
    return FALSE;

  MCTBOX *first = (MCTBOX *)Take(sizeof(MCTBOX));
  if (!first) {
    MCT_FreeTables();
    MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_OP);
    return FALSE;
  }
  DWORD n = 0;
  LONGLONG total = 0;
  for (DWORD k = 0; k < MCT_KEYS; k++) {
    MCTNODE *node = s_table[k];
    if (!node)
      continue;
    if (k != n) {
      s_table[n] = node;
      s_table[k] = NULL;
    }
    total += node->count;
    n++;
  }
  if (n == 0) {
    /* nothing was counted: there is no colour to build a box from */
    Release(first);
    return FALSE;
  }
  s_keyCount = n;
  first->entries = s_table;
  first->entryCount = n;
  first->pixels = total;
  Measure(first);
  Insert(first);
  s_boxCount = 1;

  while (s_boxCount < colours) {
    if (!SplitHead())
      break;
  }

  DWORD index = 0;
  for (MCTBOX *b = s_head; b; b = b->next, index++) {
    /* 64-bit sums: the averages of very large images must not wrap */
    ULONGLONG sr = 0, sg = 0, sb = 0, sc = 0;
    for (DWORD i = 0; i < b->entryCount; i++) {
      const MCTNODE *node = b->entries[i];
      sr += (ULONGLONG)KEY_RED(node->key) * node->count;
      sg += (ULONGLONG)KEY_GREEN(node->key) * node->count;
      sb += (ULONGLONG)KEY_BLUE(node->key) * node->count;
      sc += node->count;
    }
    b->redAvg = (DWORD)(sr / sc);
    b->greenAvg = (DWORD)(sg / sc);
    b->blueAvg = (DWORD)(sb / sc);
    b->paletteIndex = index;
    palette[index].rgbBlue = (BYTE)(b->blueAvg * 8);
    palette[index].rgbGreen = (BYTE)(b->greenAvg * 8);
    palette[index].rgbRed = (BYTE)(b->redAvg * 8);
    palette[index].rgbReserved = 0;
    for (DWORD i = 0; i < b->entryCount; i++) {
      b->entries[i]->box = b;
      b->entries[i]->index = index;
    }
  }

  /* back to key order: each node returns to its key's slot, moving the node it finds there
     on in turn, until a node lands in an empty slot */
  for (DWORD i = 0; i < n; i++) {
    MCTNODE *node = s_table[i];
    if (!node || node->key == i)
      continue;
    s_table[i] = NULL;
    while (node) {
      MCTNODE *displaced = s_table[node->key];
      s_table[node->key] = node;
      node = displaced;
    }
  }
  s_built = TRUE;
  return TRUE;
}

static inline BYTE EntryIndex(int *cache, const RGBQUAD *colors, const BYTE *map, int v)
{
  if (cache[v] < 0)
    cache[v] = map[MCT_KEY(colors[v].rgbRed, colors[v].rgbGreen, colors[v].rgbBlue)];
  return (BYTE)cache[v];
}

BOOL MCT_MapPixels(const BYTE *srcBits, BYTE *dstBits, int width, int height, int srcBitCount,
                   int dstBitCount, const RGBQUAD *srcColors)
{
  if (!s_table || !s_built)
    return FALSE;
  if (!srcBits || !dstBits || width < 1 || height < 1)
    return FALSE;
  if (srcBitCount != 8 && srcBitCount != 24 && srcBitCount != 32)
    return FALSE;
  if (srcBitCount == 8 && !srcColors)
    return FALSE;
  /* an index must fit the destination's pixel: at most 16 boxes for 4 bits */
  if ((dstBitCount != 4 && dstBitCount != 8) || s_boxCount > (1 << dstBitCount))
    return FALSE;

  /* the key table flattened to one byte per key; a key that was never counted (a source
     other than the one counted) gets index 0 rather than a missing node */
  BYTE map[MCT_KEYS];
  for (DWORD k = 0; k < MCT_KEYS; k++)
    map[k] = s_table[k] ? (BYTE)s_table[k]->index : 0;
  /* indexes of the colour-table entries, formed when a pixel first uses one */
  int paletteIndex[256];
  memset(paletteIndex, 0xFF, sizeof(paletteIndex));

  const SIZE_T sstride = (SIZE_T)ZRK_DibRowBytes(width, srcBitCount);
  const SIZE_T dstride = (SIZE_T)ZRK_DibRowBytes(width, dstBitCount);
  const int step = srcBitCount / 8;
  const BYTE *srow = srcBits;
  BYTE *drow = dstBits;
  for (int y = 0; y < height; y++, srow += sstride, drow += dstride) {
    if (s_progress && (y % 16 == 0 || y == height - 1))
      CLR_ProgressPos((WORD)(height + y + 1));
    const BYTE *p = srow;
    if (dstBitCount == 8) {
      if (srcBitCount == 8) {
        for (int x = 0; x < width; x++)
          drow[x] = EntryIndex(paletteIndex, srcColors, map, p[x]);
      } else {
        for (int x = 0; x < width; x++, p += step)
          drow[x] = map[MCT_KEY(p[2], p[1], p[0])];
      }
    } else {
      BYTE *q = drow;
      for (int x = 0; x < width; x++, p += step) {
        BYTE index = srcBitCount == 8 ? EntryIndex(paletteIndex, srcColors, map, *p) : map[MCT_KEY(p[2], p[1], p[0])];
        if ((x & 1) == 0)
          *q = (BYTE)(index << 4);
        else
          *q++ |= index;
      }
    }
  }
  return TRUE;
}

BOOL MCT_Reduce(const BYTE *srcBits, BYTE *dstBits, const RGBQUAD *srcColors, RGBQUAD *dstColors,
                int srcBitCount, int dstBitCount, int width, int height, int colours)
{
  BOOL ok = MCT_AllocTables() && MCT_Histogram(srcBits, srcColors, width, height, srcBitCount) &&
            MCT_BuildPalette(dstColors, colours) &&
            (s_dither || MCT_MapPixels(srcBits, dstBits, width, height, srcBitCount, dstBitCount, srcColors));
  MCT_FreeTables();
  return ok;
}

BOOL MCT_MedianCutDIB(HDIB source, HDIB *out, int colours)
{
  if (out)
    *out = NULL;
  ZRKDIBVIEW src;
  if (!out || colours < 1 || colours > 256 || !ZRK_DibView(source, ZRK_D8 | ZRK_D24 | ZRK_D32, &src))
    return FALSE;

  const int depth = colours <= 16 ? 4 : 8;
  SIZE_T bytes = CLR_DibBytes(src.width, src.height, depth, colours);
  HDIB hnew = bytes ? CLR_Alloc(GHND, bytes) : NULL;
  BITMAPINFOHEADER *bi = hnew ? (BITMAPINFOHEADER *)GlobalLock(hnew) : NULL;
  if (!bi) {
    if (hnew)
      GlobalFree(hnew);
    ZRK_DibEndView(&src);
    MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_OP);
    return FALSE;
  }
  CLR_InitDibHeader(bi, src.width, src.height, depth, (DWORD)ZRK_DibRowBytes(src.width, depth), colours);
  RGBQUAD *dstColors = (RGBQUAD *)(bi + 1);
  BYTE *dstBits = (BYTE *)(dstColors + colours);

  RGBQUAD srcColors[256];
  CLR_CopyColors(srcColors, src.colors, src.ncolors);

  const int show = s_progress;
  if (show) {
    char text[256];
    CLR_LoadText(s_dither ? IDS_CLR_MEDIAN_DITHER : IDS_CLR_MEDIAN, text, sizeof(text));
    CLR_ProgressOpen(text);
    CLR_ProgressRange(0, (WORD)(2 * src.height));
  }
  BOOL ok = MCT_Reduce(src.bits, dstBits, srcColors, dstColors, src.bpp, depth, src.width, src.height, colours);
  ZRK_DibEndView(&src);
  GlobalUnlock(hnew);
  if (ok && s_dither)
    ok = DTH_MapDIBToPalette(source, hnew, 1);
  if (show)
    CLR_ProgressClose();
  if (!ok) {
    GlobalFree(hnew);
    return FALSE;
  }
  *out = hnew;
  return TRUE;
}

LRESULT MCT_HostStage(UINT message, REDUCEPARAMS *rp)
{
  switch (message) {
  case QVM_ReduceBegin:
    MCT_ShowProgress(0);
    return MCT_AllocTables();
  case QVM_ReduceHistogram:
    if (!rp)
      return 0;
    return MCT_Histogram(rp->lpSrcBits, rp->lpSrcColors, (int)rp->nWidth, (int)rp->nHeight, (int)rp->nSrcBitCount);
  case QVM_ReducePalette:
    /* the palette is written at the host's table and its indexes later into its pixels:
       refuse counts that would pass either */
    if (!rp || rp->nColors < 1 || rp->nColors > 256 || (rp->nDstBitCount == 4 && rp->nColors > 16))
      return 0;
    return MCT_BuildPalette(rp->lpDstColors, (int)rp->nColors);
  case QVM_ReduceMap:
    if (!rp || !MCT_TablesExist())
      return 0;
    if (rp->bDither)
      return DTH_MapDIBToPalette(rp->hSrcDib, rp->hDstDib, 1);
    return MCT_MapPixels(rp->lpSrcBits, rp->lpDstBits, (int)rp->nWidth, (int)rp->nHeight, (int)rp->nSrcBitCount,
                         (int)rp->nDstBitCount, rp->lpSrcColors);
  case QVM_ReduceEnd:
    MCT_FreeTables();
    MCT_ShowProgress(1);
    return 0;
  default:
    return 0;
  }
}
