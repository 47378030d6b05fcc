/*
 * Exercises the image record each window keeps and the undo record beside it. The first tests feed
 * tables of inputs to helpers that need no window. The later ones open real windows through Frame,
 * install small images that carry a number in their header, and read that number back with TagOf
 * to learn which image is current, which is kept for undo and which has been freed. Images given
 * to IMW_SetHDib belong to the record from then on, so the tests free only copies and images no
 * record took. Settings, hooks and load information are set before the window call that depends on
 * them.
 */
#include "imw_harness.h"
#include <string.h>
#include <vector>

namespace {

using imwt::Frame;
using imwt::Pump;

/* The field ids are the byte places of the fields in the system's 32-bit record, written
   here as the numbers the host and the plug-ins send, not taken from the code's own table. */
TEST(ImageRecord, FieldIdsNameTheirFields)
{
  // Left uninitialised on purpose: the test compares addresses of the fields and does not read
  // their contents.
  IMAGEREC rec;
  // wide is 1 for the fields that hold a handle and 0 for the plain numbers. The ids keep their
  // steps of four even in a build where a handle takes eight bytes, so there an id is no longer
  // the field's offset in IMAGEREC.
  const struct {
    int id;
    const void *field;
    int wide;
  } cases[] = {
    {0, &rec.flags, 0},       {4, &rec.hDib, 1},        {8, &rec.hExtra, 1},
    {12, &rec.hBitmap, 1},    {16, &rec.hPalette, 1},   {20, &rec.palChanges, 0},
    {24, &rec.bitCount, 0},   {28, &rec.compressed, 0}, {32, &rec.type, 0},
    {36, &rec.noSaveOpts, 0}, {40, &rec.mciAlias, 0},   {44, &rec.xScroll, 0},
    {48, &rec.yScroll, 0},    {52, &rec.fileSize, 0},   {56, &rec.hPath, 1},
    {60, &rec.reserved, 0},   {64, &rec.hComments, 1},
  };
  for (const auto &c : cases) {
    // Starts at a value no row expects, so a lookup that fails to write it is noticed.
    int wide = -1;
    void *p = IMW_FieldPtr(&rec, c.id, &wide);
    EXPECT_EQ(c.field, (const void *)p) << "id " << c.id;
    EXPECT_EQ(c.wide, wide) << "id " << c.id;
  }
  // Covers negative ids, ids between two fields (6, 62) and 68, the first step past the last field
  // at 64. These lookups also pass no place for the width, which has to be allowed.
  static const int bad[] = {-4, -1, 1, 2, 3, 6, 62, 68, 72, 1000, 0x7FFFFFFF};
  for (int id : bad)
    EXPECT_EQ(nullptr, IMW_FieldPtr(&rec, id, nullptr)) << "id " << id << " names no field";
}

TEST(ImageRecord, DepthBuckets)
{
  // A depth goes up to the next of 1, 4, 8, 16, 24 and 32, so 2 gives 4, 9 gives 16 and 25 gives
  // 32. Anything above 32 stays at 32, while zero and negative counts fall back to 4.
  static const struct { int n, depth; } cases[] = {
    {0, 4}, {1, 1}, {2, 4}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {15, 16}, {16, 16},
    {17, 24}, {24, 24}, {25, 32}, {32, 32}, {48, 32}, {-3, 4},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.depth, IMW_DepthBucket(c.n)) << "n = " << c.n;
}

TEST(ImageRecord, GreyTable)
{
  RGBQUAD grey256[256], colour256[256];
  for (int i = 0; i < 256; i++) {
    grey256[i] = {(BYTE)i, (BYTE)i, (BYTE)i, 0};
    colour256[i] = grey256[i];
  }
  colour256[200] = {10, 20, 30, 0};   /* one colour entry deep in a full table */
  RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  RGBQUAD fourMixed[16];
  // Steps of 17 spread sixteen greys over the whole byte range, as 15 * 17 = 255.
  for (int i = 0; i < 16; i++)
    fourMixed[i] = {(BYTE)(i * 17), (BYTE)(i * 17), (BYTE)(i * 17), 0};
  fourMixed[9] = {0, 0, 255, 0};

  // The entries that count are biClrUsed, or the full table for the depth when that is 0, and
  // never more than are available. With 100 used, or only 150 present, the colour at 200 is out of
  // reach and the table passes as grey; with 0 used at 8 bits all 256 are checked and it fails. No
  // entries at all, or a depth of 24 bits, is not a grey table.
  static const struct {
    const char *what; int bits; DWORD clrUsed; int table; size_t available; int grey;
  } cases[] = {
    {"8-bit grey, 256 used", 8, 256, 0, 256, 1},
    {"8-bit colour at 200, 256 used", 8, 256, 1, 256, 0},
    {"8-bit colour at 200, full table (0 used)", 8, 0, 1, 256, 0},
    {"8-bit grey, full table (0 used)", 8, 0, 0, 256, 1},
    {"8-bit colour at 200, 100 used", 8, 100, 1, 256, 1},
    {"1-bit black and white, full table", 1, 0, 2, 2, 1},
    {"4-bit colour at 9, full table", 4, 0, 3, 16, 0},
    {"4-bit colour at 9, 8 used", 4, 8, 3, 16, 1},
    {"8-bit, table cut short by the block", 8, 0, 1, 150, 1},
    {"8-bit, no entry in the block", 8, 0, 0, 0, 0},
    {"24-bit", 24, 0, 0, 256, 0},
  };
  for (const auto &c : cases) {
    BITMAPINFOHEADER bi;
    memset(&bi, 0, sizeof(bi));
    bi.biSize = sizeof(bi);
    bi.biBitCount = (WORD)c.bits;
    bi.biClrUsed = c.clrUsed;
    const RGBQUAD *t = c.table == 0 ? grey256 : c.table == 1 ? colour256 : c.table == 2 ? bw
                                                                                        : fourMixed;
    EXPECT_EQ(c.grey, IMW_IsGreyTable(&bi, t, c.available)) << c.what;
  }
}

TEST(ImageRecord, TitleRename)
{
  // The extension begins at the first dot after the last backslash, so a.b.c becomes a.TIF and the
  // dot in my.dir is left alone. A title without a dot, or an empty new extension, changes nothing
  // and returns 0.
  static const struct { const char *title, *ext, *want; int renamed; } cases[] = {
    {"C:\\my.dir\\photo.bmp", "GIF", "C:\\my.dir\\photo.GIF", 1},
    {"C:\\my.dir\\photo", "GIF", "C:\\my.dir\\photo", 0},
    {"C:\\pics\\a.b.c", "TIF", "C:\\pics\\a.TIF", 1},
    {"photo.bmp", "PCX", "photo.PCX", 1},
    {"Image1", "BMP", "Image1", 0},
    {"C:\\pics\\photo.bmp", "", "C:\\pics\\photo.bmp", 0},
  };
  for (const auto &c : cases) {
    char buf[256];
    lstrcpynA(buf, c.title, sizeof(buf));
    EXPECT_EQ(c.renamed, IMW_RenameTitle(buf, sizeof(buf), c.ext)) << c.title;
    EXPECT_STREQ(c.want, buf) << c.title;
  }
  /* the buffer bounds the new extension */
  char small[10] = "ab.c";
  // Ten bytes hold nine characters and the terminator: "ab." takes three, which leaves room for
  // the six letters LONGEX. A shortened extension still counts as a rename.
  EXPECT_EQ(1, IMW_RenameTitle(small, sizeof(small), "LONGEXTENSION"));
  EXPECT_STREQ("ab.LONGEX", small);
}

TEST(ImageRecord, CopyOperations)
{
  EXPECT_EQ(nullptr, MAI_CopyGlobal(NULL));
  EXPECT_EQ(nullptr, MAI_CopyPalette(NULL));
  EXPECT_EQ(nullptr, MAI_CopyBitmap(NULL));

  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 37);
  memset(GlobalLock(h), 0x5A, 37);
  GlobalUnlock(h);
  HGLOBAL c = MAI_CopyGlobal(h);
  ASSERT_NE(nullptr, c);
  EXPECT_NE(h, c);
  // The two sizes are compared with each other and not with 37, because GlobalSize may report more
  // bytes than were asked for.
  EXPECT_EQ(GlobalSize(h), GlobalSize(c));
  EXPECT_EQ(0, memcmp(GlobalLock(h), GlobalLock(c), GlobalSize(h)));
  GlobalUnlock(h);
  GlobalUnlock(c);
  GlobalFree(c);
  GlobalFree(h);

  // Laid out like a LOGPALETTE, whose own entry array has room for one colour only, so that three
  // entries can follow the two header words.
  struct { WORD ver, n; PALETTEENTRY e[3]; } lp = {0x300, 3, {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}}};
  HPALETTE pal = CreatePalette((LOGPALETTE *)&lp);
  HPALETTE pc = MAI_CopyPalette(pal);
  ASSERT_NE(nullptr, pc);
  PALETTEENTRY got[3];
  ASSERT_EQ(3u, GetPaletteEntries(pc, 0, 3, got));
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(lp.e[i].peRed, got[i].peRed) << "entry " << i;
  DeleteObject(pc);
  DeleteObject(pal);

  HDC screen = GetDC(NULL);
  HBITMAP bm = CreateCompatibleBitmap(screen, 5, 4);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bm);
  SetPixel(mem, 3, 2, RGB(10, 200, 30));
  // The bitmap leaves the device context before it is copied, since GDI lets a bitmap be selected
  // into only one context at a time.
  SelectObject(mem, old);
  HBITMAP bc = MAI_CopyBitmap(bm);
  ASSERT_NE(nullptr, bc);
  old = SelectObject(mem, bc);
  EXPECT_EQ(RGB(10, 200, 30), GetPixel(mem, 3, 2));
  // Deselected first, because DeleteObject fails on a bitmap that is still selected into a device
  // context.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(NULL, screen);
  DeleteObject(bc);
  DeleteObject(bm);
}

/* ---- record and undo sequences through a real window ---- */

/* A small 24-bit image whose biXPelsPerMeter carries a tag, so the test can tell the images
   apart and see that each is still alive (and not freed and reused). */
HGLOBAL TaggedImage(int tag)
{
  // Multiplying by 0x10101 repeats the tag in all three colour bytes, so image 2 is filled with
  // 0x020202.
  HGLOBAL h = qvt::MakeDib(8, 6, 24, {}, [tag](int, int) { return (uint32_t)tag * 0x10101u; });
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(h);
  bi->biXPelsPerMeter = 7000 + tag;
  GlobalUnlock(h);
  return h;
}

/* The tag of a live image, 0 for none, -1 for a handle that is no longer a live tagged image */
int TagOf(HGLOBAL h)
{
  if (!h)
    return 0;
  // GlobalSize returns 0 for a freed handle, so a dead image is caught here before anything tries
  // to lock it.
  if (GlobalSize(h) < sizeof(BITMAPINFOHEADER))
    return -1;
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(h);
  if (!bi)
    return -1;
  int tag = (int)bi->biXPelsPerMeter - 7000;
  GlobalUnlock(h);
  // Tags must stay within 1 to 9. A block that was freed and reused will hardly hold 7001 to 7009
  // in this field, so it is reported as dead.
  return tag >= 1 && tag <= 9 ? tag : -1;
}

HGLOBAL TextBlock(const char *text)
{
  // One byte more than the text for its terminator. The callers hand the block to IMW_SetField and
  // do not free it themselves.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, strlen(text) + 1);
  strcpy((char *)GlobalLock(h), text);
  GlobalUnlock(h);
  return h;
}

std::string Text(HGLOBAL h)
{
  if (!h)
    return "(none)";
  std::string s = (const char *)GlobalLock(h);
  GlobalUnlock(h);
  return s;
}

// Plays each string of operations on a fresh window, checks after every step that the two records
// hold live and separate handles, then compares the end state and finally destroys the window to
// see the images freed.
TEST(ImageRecord, EditUndoSequences)
{
  /* ops: e = edit with the next image (2, then 3), u = Edit > Undo when it is enabled,
     d = Edit > Delete */
  static const struct {
    // cur and undo are image tags: 0 means a record without an image, and -1 in undo means no undo
    // record at all. For "eeu" with keep 1, the edits lead to 2 with 1 kept, then 3 with 2 kept,
    // and the undo swaps them to 2 with 3 kept. Deleting keeps the image even with keep 0, so "du"
    // brings image 1 back there too. Returning to image 1 also clears the modified flag.
    const char *ops; int keep; int batch;
    int cur, undo; int canUndo; int modified;
  } cases[] = {
    {"e", 1, 0, 2, 1, 1, 1},
    {"eeu", 1, 0, 2, 3, 1, 1},
    {"du", 1, 0, 1, 0, 0, 0},
    {"euu", 1, 0, 2, 1, 1, 1},
    {"eu", 1, 0, 1, 2, 1, 0},
    {"e", 0, 0, 2, -1, 0, 1},
    {"eeu", 0, 0, 3, -1, 0, 1},
    {"du", 0, 0, 1, 0, 0, 0},
    {"euu", 0, 0, 2, -1, 0, 1},
    /* the batch starts after the window was made with undo: its empty first state stays */
    {"e", 1, 1, 2, 0, 0, 1},
    {"eeu", 1, 1, 3, 0, 0, 1},
    {"du", 1, 1, 1, 0, 0, 0},
    {"d", 1, 0, 0, 1, 1, 0},
  };
  for (const auto &c : cases) {
    std::string what = std::string(c.ops) + " keep " + std::to_string(c.keep) + " batch " +
                       std::to_string(c.batch);
    Frame f;
    // Must come before the window is opened, because the undo record is set up then according to
    // this setting.
    SET_SetValue(SET_keep_undo, c.keep);
    HWND w = f.Open(TaggedImage(1), 24);
    ASSERT_NE(nullptr, w) << what;
    IMW_SetField(w, IMW_PATH, (DWORD_PTR)TextBlock("C:\\pics\\test.bmp"));
    IMW_SetField(w, IMW_COMMENTS, (DWORD_PTR)TextBlock("a comment"));
    EXPECT_EQ(0, IMW_CanUndo(w)) << what << ": a new window has nothing to undo";
    EXPECT_EQ(0, IMW_TestFlag(w, IMF_MODIFIED)) << what;
    BAT_SetRunning(c.batch);
    int next = 2;
    // An undo is skipped while IMW_CanUndo is 0, just as a disabled menu item would be. That is
    // why "eeu" with keep 0 ends on image 3.
    for (const char *p = c.ops; *p; p++) {
      if (*p == 'e')
        IMW_SetHDib(w, TaggedImage(next++));
      else if (*p == 'd')
        IMW_DeleteHDib(w);
      else if (*p == 'u' && IMW_CanUndo(w))
        IMW_SwapUndo(w, 1, 1);
      /* every image a record holds is alive, and the two records share nothing */
      IMAGEREC *cr = IMW_GetRecord(w), *ur = IMW_GetUndoRecord(w);
      ASSERT_NE(nullptr, cr) << what << " after " << *p;
      // Only -1 is a failure here; 0 is the proper answer for a record emptied by a delete.
      EXPECT_NE(-1, TagOf(cr->hDib)) << what << " after " << *p;
      if (ur) {
        EXPECT_NE(-1, TagOf(ur->hDib)) << what << " after " << *p;
        // A handle held by both records would be freed twice when the window goes, and dropping
        // one record would leave the other with a dead handle. Empty handles are exempt, since
        // both records may lack the same item.
        if (cr->hDib) { EXPECT_NE(cr->hDib, ur->hDib) << what; }
        if (cr->hBitmap) { EXPECT_NE(cr->hBitmap, ur->hBitmap) << what; }
        if (cr->hPalette) { EXPECT_NE(cr->hPalette, ur->hPalette) << what; }
        if (cr->hPath) { EXPECT_NE(cr->hPath, ur->hPath) << what; }
        if (cr->hComments) { EXPECT_NE(cr->hComments, ur->hComments) << what; }
      }
    }
    // Turned off before the next row opens its window, because the rows count on a window that was
    // made outside a batch.
    BAT_SetRunning(0);
    IMAGEREC *cr = IMW_GetRecord(w), *ur = IMW_GetUndoRecord(w);
    EXPECT_EQ(c.cur, TagOf(cr->hDib)) << what << ": current image";
    EXPECT_EQ(c.cur, TagOf(IMW_GetHDib(w))) << what;
    if (c.undo < 0) {
      EXPECT_EQ(nullptr, ur) << what << ": no undo record";
    }
    else {
      ASSERT_NE(nullptr, ur) << what;
      EXPECT_EQ(c.undo, TagOf(ur->hDib)) << what << ": undo image";
    }
    EXPECT_EQ(c.canUndo, IMW_CanUndo(w)) << what;
    EXPECT_EQ(c.modified, IMW_TestFlag(w, IMF_MODIFIED)) << what;
    /* the window keeps its texts, each record its own copy */
    EXPECT_EQ("C:\\pics\\test.bmp", Text(cr->hPath)) << what;
    EXPECT_EQ("a comment", Text(cr->hComments)) << what;
    if (ur && ur->hPath) {
      EXPECT_EQ("C:\\pics\\test.bmp", Text(ur->hPath)) << what;
    }

    /* destruction frees every image of both records */
    std::vector<HGLOBAL> held = {cr->hDib, ur ? ur->hDib : NULL};
    // The handles were noted beforehand so that nothing is read through cr and ur once the window
    // is gone.
    DestroyWindow(w);
    Pump();
    for (HGLOBAL h : held)
      if (h) {
        EXPECT_EQ(0u, GlobalSize(h)) << what << ": image freed at destruction";
      }
  }
}

/* ---- what the records ask of the windows ---- */

/* The calls the records make through the windows' hooks, as "<call> <image tag>" (a release
   of an empty record is left out) */
std::vector<std::string> g_asked;

// Takes the place of the real release hook, so it has to free the three handles itself. The tag is
// read first, while the image is still alive.
void AskRelease(HWND, HDIB dib, HBITMAP bitmap, HPALETTE palette)
{
  if (dib)
    g_asked.push_back("release " + std::to_string(TagOf(dib)));
  if (dib) GlobalFree(dib);
  if (bitmap) DeleteObject(bitmap);
  if (palette) DeleteObject(palette);
}
void AskFit(HWND, HDIB dib) { g_asked.push_back("fit " + std::to_string(TagOf(dib))); }
void AskMedia(HWND w, HDIB dib, int kind)
{
  g_asked.push_back("media " + std::to_string(kind) + " " + std::to_string(TagOf(dib)));
  // Installing the picture is the hook's job, and this call is what causes the "fit" entry that
  // follows each "media" entry in the expected lists.
  IMW_SetHDib(w, dib);
}

TEST(ImageRecord, WhatTheRecordsAskOfTheWindows)
{
  static const IMWHOOKS recording = {AskRelease, AskFit, AskMedia};
  // Undo is off, so a replaced image is released at once: a raster load gives "fit 1" at creation,
  // then "release 1" and "fit 2" at the replacement. The media kinds put their own call in front.
  // A vector load installs nothing, so there is no first fit and nothing to release later.
  static const struct {
    const char *what;
    int kind;               /* DIS_TYPE_* of the load */
    const char *asked;      /* at creation, then when image 2 replaces the first */
  } cases[] = {
    {"raster", DIS_TYPE_RASTER, "fit 1,release 1,fit 2"},
    {"movie", DIS_TYPE_MOVIE, "media 3 1,fit 1,release 1,fit 2"},
    {"sound", DIS_TYPE_SOUND, "media 4 1,fit 1,release 1,fit 2"},
    {"music", DIS_TYPE_MUSIC, "media 5 1,fit 1,release 1,fit 2"},
    {"vector: the record only", DIS_TYPE_VECTOR, "fit 2"},
  };
  for (const auto &c : cases) {
    Frame f;
    SET_SetValue(SET_keep_undo, 0);
    // The previous hooks are returned and kept, as the table is shared by all windows and has to
    // be put back.
    const IMWHOOKS *real = IMW_SetHooks(&recording);
    g_asked.clear();
    imwt::SetLoadInfo(24, 0, c.kind);
    HDIB first = TaggedImage(1);
    HWND w = IMW_CreateWindow("C:\\pics\\asked.bmp", first);
    ASSERT_NE(nullptr, w) << c.what;
    IMW_SetHDib(w, TaggedImage(2));
    std::string got;
    for (const std::string &a : g_asked)
      got += (got.empty() ? "" : ",") + a;
    EXPECT_EQ(c.asked, got) << c.what;
    if (c.kind == DIS_TYPE_VECTOR)
      GlobalFree(first);   /* a vector load hands its picture to no record */
    // Restored before the window is destroyed, so the recording hooks take no part in the
    // teardown.
    IMW_SetHooks(real);
    SendMessageA(f.client, WM_MDIDESTROY, (WPARAM)w, 0);
  }
}

/* Without the windows' hooks the records still own their images: a replaced image is freed,
   and a movie's picture is installed as an image. */
TEST(ImageRecord, RecordsWithoutTheWindows)
{
  Frame f;
  SET_SetValue(SET_keep_undo, 0);
  // No hooks at all: the movie load below has no media hook to pass its picture to, so the record
  // must install it directly.
  const IMWHOOKS *real = IMW_SetHooks(NULL);
  imwt::SetLoadInfo(24, 0, DIS_TYPE_MOVIE);
  HDIB first = TaggedImage(1);
  HWND w = IMW_CreateWindow("C:\\pics\\bare.avi", first);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(first, IMW_GetHDib(w));
  EXPECT_TRUE(IMW_GetHPalette(w) != NULL);
  IMW_SetHDib(w, TaggedImage(2));
  EXPECT_EQ(0u, GlobalSize(first)) << "the replaced image is freed";
  EXPECT_EQ(2, TagOf(IMW_GetHDib(w)));
  IMW_SetHooks(real);
  SendMessageA(f.client, WM_MDIDESTROY, (WPARAM)w, 0);
}

TEST(ImageRecord, UndoKeepsScrollAndDropUndoFrees)
{
  Frame f;
  SET_SetValue(SET_keep_undo, 1);
  HWND w = f.Open(TaggedImage(1), 24);
  IMW_SetHDib(w, TaggedImage(2));
  // Set after the edit, so these values are in image 2's record only. The swap has to carry them
  // over to the record that becomes current, or the view would jump on Undo.
  IMW_GetRecord(w)->xScroll = 12;
  IMW_GetRecord(w)->yScroll = 34;
  IMW_SwapUndo(w, 1, 1);
  EXPECT_EQ(1, TagOf(IMW_GetHDib(w)));
  EXPECT_EQ(12, (int)IMW_GetField(w, IMW_XSCROLL)) << "the scroll position survives Undo";
  EXPECT_EQ(34, (int)IMW_GetField(w, IMW_YSCROLL));
  // After the swap this is image 2. The handle is noted now because the undo record is gone after
  // the drop.
  HGLOBAL undoImage = IMW_GetUndoRecord(w)->hDib;
  IMW_DropUndo(w);
  EXPECT_EQ(nullptr, IMW_GetUndoRecord(w));
  EXPECT_EQ(0, IMW_CanUndo(w));
  EXPECT_EQ(0u, GlobalSize(undoImage)) << "the dropped undo image is freed";
  EXPECT_EQ(1, TagOf(IMW_GetHDib(w)));
  DestroyWindow(w);
}

TEST(ImageRecord, CreateRecordReleasesOldRecords)
{
  Frame f;
  SET_SetValue(SET_keep_undo, 1);
  HWND w = f.Open(TaggedImage(1), 24);
  IMW_SetHDib(w, TaggedImage(2));
  // With undo on, the edit has moved image 1 to the undo record and left image 2 current, so both
  // records hold something to release.
  HGLOBAL a = IMW_GetUndoRecord(w)->hDib, b = IMW_GetHDib(w);
  ASSERT_EQ(1, TagOf(a));
  ASSERT_EQ(2, TagOf(b));
  IMW_CreateRecord(w);
  EXPECT_EQ(0u, GlobalSize(a)) << "the old undo image is released";
  EXPECT_EQ(0u, GlobalSize(b)) << "the old current image is released";
  ASSERT_NE(nullptr, IMW_GetRecord(w));
  EXPECT_EQ(nullptr, IMW_GetHDib(w));
  EXPECT_EQ(nullptr, IMW_GetUndoRecord(w));
  DestroyWindow(w);
}

TEST(ImageRecord, AccessorsAndFlags)
{
  Frame f;
  HWND w = f.Open(TaggedImage(1), 24);
  // A plain byte copy for comparison; the handles in it still belong to the window's record.
  IMAGEREC before = *IMW_GetRecord(w);
  // 66 lies between two steps, 68 is just past the last field and -4 is before the first, so a
  // write through any of them would damage a neighbouring field or memory outside the record.
  IMW_SetField(w, 66, 0xDEADBEEF);
  IMW_SetField(w, 68, 0xDEADBEEF);
  IMW_SetField(w, -4, 0xDEADBEEF);
  EXPECT_EQ(0, memcmp(&before, IMW_GetRecord(w), sizeof(IMAGEREC))) << "unknown ids write nothing";
  EXPECT_EQ(0u, IMW_GetField(w, 68));
  EXPECT_EQ(0u, IMW_GetField(w, 2));

  // The rows run in order on one window, each starting from the flags the last one left. Only 1
  // sets a flag; 0, 2 and -1 each find their flag set by an earlier row and leave it clear.
  static const struct { DWORD mask; int on; int want; } flags[] = {
    {IMF_UNTITLED, 1, 1}, {IMF_UNTITLED, 2, 0}, {IMF_UNTITLED | IMF_RASTER, 1, 1},
    {IMF_RASTER, 0, 0}, {IMF_UNTITLED, -1, 0},
  };
  for (const auto &c : flags) {
    IMW_SetFlag(w, c.mask, c.on);
    EXPECT_EQ(c.want, IMW_TestFlag(w, c.mask)) << "mask " << c.mask << " on " << c.on;
  }
  IMW_SetType(w, 7);
  EXPECT_EQ(7, IMW_GetType(w));
  EXPECT_EQ(7u, IMW_GetField(w, IMW_TYPE));
  // Where DWORD_PTR is 64 bits wide this arrives as 0xFFFFFFFF and not as -1, yet the type must
  // still read back as the signed -1 that means no type.
  IMW_SetField(w, IMW_TYPE, (DWORD)-1);
  EXPECT_EQ(-1, IMW_GetType(w));
  EXPECT_EQ(24, (int)IMW_GetField(w, IMW_BITCOUNT));
  EXPECT_EQ((DWORD_PTR)IMW_GetHDib(w), IMW_GetField(w, IMW_HDIB)) << "handles keep their full width";

  HDIB d; HBITMAP b; HPALETTE p;
  IMW_GetHandles(w, &d, &b, &p);
  EXPECT_EQ(IMW_GetHDib(w), d);
  EXPECT_EQ(IMW_GetHBitmap(w), b);
  EXPECT_EQ(IMW_GetHPalette(w), p);
  // The copy belongs to the caller, which is why it is freed here while d is left to the window.
  HDIB copy = IMW_CopyHDib(w);
  EXPECT_EQ(1, TagOf(copy));
  EXPECT_NE(copy, d);
  GlobalFree(copy);
  DestroyWindow(w);
}

TEST(ImageRecord, GreyTestOnInstall)
{
  std::vector<RGBQUAD> colour = qvt::GreyPalette(256);
  colour[200] = {10, 20, 30, 0};
  // The colour flag is expected only when a colour table enters a colour window. A grey window
  // stays grey whatever table arrives.
  static const struct { const char *what; int windowGray; int greyTable; int clrUsedZero; int color; } cases[] = {
    {"grey table into a colour window", 0, 1, 0, 0},
    {"colour table into a colour window", 0, 0, 0, 1},
    {"full colour table (biClrUsed 0) into a colour window", 0, 0, 1, 1},
    {"colour table into a grey window", 1, 0, 0, 0},
  };
  for (const auto &c : cases) {
    Frame f;
    HWND w = f.Open(NULL, 8, "Image1", c.windowGray);
    HGLOBAL h = qvt::MakeDib(4, 4, 8, c.greyTable ? qvt::GreyPalette(256) : colour,
                             [](int x, int) { return (uint32_t)x; });
    if (c.clrUsedZero) {
      BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(h);
      // Zero means the full 256 entries at this depth, so the colour at 200 must still be found.
      bi->biClrUsed = 0;
      GlobalUnlock(h);
    }
    IMW_SetHDib(w, h);
    EXPECT_EQ(c.color, IMW_TestFlag(w, IMF_COLOR)) << c.what;
    DestroyWindow(w);
  }
}

TEST(ImageRecord, NewEmptyWindow)
{
  Frame f;
  imwt::SetLoadInfo(24);
  HWND a = IMW_NewWindow(f.frame);
  HWND b = IMW_NewWindow(f.frame);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  char ta[64], tb[64];
  GetWindowTextA(a, ta, sizeof(ta));
  GetWindowTextA(b, tb, sizeof(tb));
  int na = -1, nb = -1;
  ASSERT_EQ(1, sscanf(ta, "Image%d", &na)) << ta;
  ASSERT_EQ(1, sscanf(tb, "Image%d", &nb)) << tb;
  // Only the difference is checked, because the first number depends on how many untitled windows
  // were made earlier in the run.
  EXPECT_EQ(na + 1, nb) << ta << " then " << tb;
  EXPECT_EQ(1, IMW_TestFlag(a, IMF_UNTITLED));
  EXPECT_EQ(0, IMW_TestFlag(a, IMF_MODIFIED));
  EXPECT_EQ(-1, IMW_GetType(a));
  EXPECT_EQ(0, (int)IMW_GetField(a, IMW_FILESIZE));
  EXPECT_EQ(nullptr, IMW_GetHDib(a));
  EXPECT_EQ(0, IMW_CanUndo(a));
  /* an empty window paints its background and takes a pasted image */
  SET_SetValue(SET_keep_undo, 1);
  IMW_SetHDib(a, TaggedImage(4));
  EXPECT_EQ(4, TagOf(IMW_GetHDib(a)));
  EXPECT_EQ(0, IMW_CanUndo(a)) << "the empty state has no image to go back to";
  EXPECT_EQ(1, IMW_TestFlag(a, IMF_MODIFIED));
  DestroyWindow(a);
  DestroyWindow(b);
}

}  // namespace

namespace {

TEST(ImageRecord, UndoRenamesTheExtension)
{
  // Registers the built-in types only when none are present, so that the test works alone as well
  // as after others that have done so.
  if (FMT_GetLastIndex() < 0)
    FMT_RegisterBuiltinTypes();
  int gif = FMT_TypeFromFileName("x.gif");
  int bmp = FMT_TypeFromFileName("x.bmp");
  ASSERT_GE(gif, 0);
  ASSERT_GE(bmp, 0);
  // An oldType of 0 selects the gif index found above, and -1 leaves image 1 without a type. Undo
  // then turns photo.bmp into photo.GIF and redo into photo.BMP. Without a type the undo leaves
  // the title alone, and a title with no extension is not renamed either way.
  static const struct {
    const char *title; int oldType; const char *afterUndo; const char *afterRedo;
  } cases[] = {
    {"C:\\my.dir\\photo.bmp", 0, "C:\\my.dir\\photo.GIF", "C:\\my.dir\\photo.BMP"},
    {"C:\\my.dir\\photo", 0, "C:\\my.dir\\photo", "C:\\my.dir\\photo"},
    {"C:\\pics\\a.b.gif", 0, "C:\\pics\\a.GIF", "C:\\pics\\a.BMP"},
    {"C:\\pics\\photo.bmp", -1, "C:\\pics\\photo.bmp", "C:\\pics\\photo.BMP"},
  };
  for (const auto &c : cases) {
    Frame f;
    SET_SetValue(SET_keep_undo, 1);
    HWND w = f.Open(TaggedImage(1), 24, c.title);
    IMW_SetType(w, c.oldType == 0 ? gif : -1);
    // The order gives the two records different types: the edit moves image 1 with its old type to
    // the undo record, and only then does the current record become a bmp.
    IMW_SetHDib(w, TaggedImage(2));
    IMW_SetType(w, bmp);            /* saved under another type */
    char t[256];
    IMW_SwapUndo(w, 1, 1);
    GetWindowTextA(w, t, sizeof(t));
    EXPECT_STREQ(c.afterUndo, t) << c.title << " undo";
    IMW_SwapUndo(w, 1, 1);
    GetWindowTextA(w, t, sizeof(t));
    EXPECT_STREQ(c.afterRedo, t) << c.title << " redo";
    // This swap goes back to image 1 once more, but with 0 as the last argument the title keeps
    // the extension from the redo.
    IMW_SwapUndo(w, 1, 0);
    GetWindowTextA(w, t, sizeof(t));
    EXPECT_STREQ(c.afterRedo, t) << c.title << ": no renaming asked for";
  }
}

TEST(ImageRecord, SetUpFromTheLoadInformation)
{
  // The expected depth equals bpp times planes put through the depth buckets: 1 * 4 gives 4, 15 *
  // 1 gives 16, and the unknown -1 * -1 gives 1. Flags listed in neither flagsOn nor flagsOff are
  // not checked.
  static const struct {
    const char *what; int bpp, planes, gray, compressed, kind; int hasImage;
    int bitCount; DWORD flagsOn, flagsOff;
  } cases[] = {
    {"raster 8-bit colour", 8, 1, 0, 1, DIS_TYPE_RASTER, 1, 8, IMF_RASTER | IMF_COLOR | IMF_UNTITLED,
     IMF_MODIFIED | IMF_VECTOR},
    {"raster 4 planes of 1 bit, grey", 1, 4, 1, 0, DIS_TYPE_RASTER, 1, 4, IMF_RASTER | IMF_UNTITLED,
     IMF_COLOR | IMF_MODIFIED},
    {"raster 15 bits", 15, 1, 0, 0, DIS_TYPE_RASTER, 1, 16, IMF_RASTER | IMF_COLOR, IMF_MODIFIED},
    {"vector: nothing installed", 24, 1, 0, 0, DIS_TYPE_VECTOR, 0, 24, IMF_VECTOR, IMF_RASTER},
    {"before any load: unknown is colour", -1, -1, -1, -1, DIS_TYPE_RASTER, 1, 1,
     IMF_COLOR | IMF_RASTER, IMF_MODIFIED},
  };
  for (const auto &c : cases) {
    Frame f;
    DIS_SetInfoInt(DIS_BITSPERPIXEL, c.bpp);
    DIS_SetInfoInt(DIS_PLANES, c.planes);
    DIS_SetInfoInt(DIS_GRAY, c.gray);
    DIS_SetInfoInt(DIS_COMPRESSED, c.compressed);
    DIS_SetInfoInt(DIS_TYPE, c.kind);
    // A 24-bit image in every row, so a depth such as 8 or 4 can come only from the load
    // information and not from the image's own header.
    HGLOBAL h = TaggedImage(3);
    HWND w = IMW_CreateWindow("C:\\x.bmp", h);
    ASSERT_NE(nullptr, w) << c.what;
    EXPECT_EQ(c.bitCount, (int)IMW_GetField(w, IMW_BITCOUNT)) << c.what;
    EXPECT_EQ(c.compressed, (int)IMW_GetField(w, IMW_COMPRESSED)) << c.what;
    EXPECT_EQ(-1, IMW_GetType(w)) << c.what;
    DWORD flags = (DWORD)IMW_GetField(w, IMW_FLAGS);
    EXPECT_EQ(c.flagsOn, flags & c.flagsOn) << c.what << ": flags " << flags;
    EXPECT_EQ(0u, flags & c.flagsOff) << c.what << ": flags " << flags;
    EXPECT_EQ(c.hasImage ? h : NULL, IMW_GetHDib(w)) << c.what;
    DestroyWindow(w);
    // A vector load leaves the image with the caller, so it is freed here; in the other rows it
    // went with the window.
    if (!c.hasImage)
      GlobalFree(h);
  }
}

}  // namespace
