/* The file-type registry: the built-in table, lookups, dispatch, filters and the format
   error box. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvglobals.h"
#include "fmt.h"
#include "loadinfo.h"
#include <string.h>
#include <string>
#include "qvt_startup.h"
#include "table_guard.h"

/* the screen's depth as start-up reads it, and the file types registered as at start-up */
static qvt::StartUp s_types("the screen depth and the file types",
                            [] {
                              // GetDC(NULL) hands out a DC for the whole screen, which has to go
                              // back through ReleaseDC with the same NULL window. Both depth
                              // values are therefore read between the two calls.
                              HDC dc = GetDC(NULL);
                              nScreenBits = (WORD)GetDeviceCaps(dc, BITSPIXEL);
                              nScreenPlanes = (WORD)GetDeviceCaps(dc, PLANES);
                              ReleaseDC(NULL, dc);
                              // Fills the one table that the tests below share. FMT_FreeTypes is
                              // handed over beside this function as its counterpart.
                              FMT_RegisterBuiltinTypes();
                              return true;
                            },
                            FMT_FreeTypes);

namespace {

// Letters for the load and save columns of kRows. LoadClass and SaveClass return the same letters,
// so a mismatch prints as a readable character.
enum { REAL = 'R', NONE = 'N', UNAV = 'U' };

// One expected record of the registry. The tests compare it field by field with what the FMT_
// getters return for the same index.
struct Row {
  int index;
  const char *ext;
  DWORD kind;
  const char *desc;
  char load, save;
  // One byte per save slot. By the cases in CapabilitiesAndIds, slots 0, 1, 2 and 4 stand for 1,
  // 4, 8 and 24 bits per pixel.
  BYTE caps[6];
  // A number separate from the index: KVX is index 18 with id 32. Filters hand back ids, and
  // FMT_IndexFromTypeId turns an id into an index again.
  DWORD id;
  // A pointer rather than a value, so the test reads the variable when it runs and not as it stood
  // when this table was initialised.
  int *indexVar;
};

// A row's position must equal its index field, because the Filters test collects indexes and then
// subscripts kRows with them. The order also decides lookups: of the three IMG rows, 14 comes
// first and is the one found by extension.
static const Row kRows[] = {
  {0, "*", FTK_IMAGE, "* - List all files", REAL, NONE, {0, 0, 0, 0, 0, 0}, 3, &FMT_TypeIndexAuto},
  {1, "AVI", FTK_MOVIE, "AVI- Video for Windows", REAL, NONE, {0, 0, 0, 0, 0, 0}, 123, &FMT_TypeIndexAVI},
  {2, "BIT", FTK_IMAGE, "BIT- Lotus Manuscript Format", UNAV, NONE, {0, 0, 0, 0, 0, 0}, 10, &FMT_TypeIndexBIT},
  {3, "BMP", FTK_IMAGE, "BMP- Windows Bitmap", REAL, REAL, {3, 1, 1, 0, 1, 1}, 9, &FMT_TypeIndexBMP},
  {4, "CLP", FTK_IMAGE, "CLP- Clipboard", REAL, NONE, {0, 0, 0, 0, 0, 0}, 22, &FMT_TypeIndexCLP},
  {5, "CUT", FTK_IMAGE, "CUT- Dr. Halo Format", UNAV, NONE, {0, 0, 0, 0, 0, 0}, 26, &FMT_TypeIndexCUT},
  {6, "CVP", FTK_IMAGE, "CVP- Kodak Color Video Printer Format", UNAV, UNAV, {0, 0, 0, 0, 1, 0}, 27, &FMT_TypeIndexCVP},
  {7, "DIB", FTK_IMAGE, "DIB- Windows DIB", REAL, REAL, {7, 5, 5, 0, 1, 1}, 31, &FMT_TypeIndexDIB},
  {8, "EPS", FTK_IMAGE, "EPS- Encap. Postscript", NONE, REAL, {3, 3, 3, 0, 3, 0}, 38, &FMT_TypeIndexEPS},
  {9, "GEN", FTK_IMAGE, "GEN- Generic Binary Format", REAL, REAL, {0, 0, 0, 0, 3, 0}, 46, &FMT_TypeIndexGEN},
  {10, "GIF", FTK_IMAGE, "GIF- Compuserve", REAL, REAL, {9, 9, 9, 0, 0, 0}, 47, &FMT_TypeIndexGIF},
  {11, "HEX", FTK_IMAGE, "HEX- Generic Ascii Format", REAL, REAL, {2, 3, 3, 0, 3, 0}, 52, &FMT_TypeIndexHEX},
  {12, "ICO", FTK_IMAGE, "ICO- Windows Icon", REAL, REAL, {1, 1, 1, 0, 0, 0}, 54, &FMT_TypeIndexICO},
  {13, "IFF", FTK_IMAGE, "IFF- Amiga IFF", REAL, REAL, {0, 0, 0, 0, 1, 0}, 55, &FMT_TypeIndexIFF},
  {14, "IMG", FTK_IMAGE, "IMG- Aurora Format", UNAV, UNAV, {0, 0, 0, 0, 1, 0}, 7, &FMT_TypeIndexIMGAurora},
  {15, "IMG", FTK_IMAGE, "IMG- DT-IRIS Format", UNAV, UNAV, {0, 0, 2, 0, 0, 0}, 34, &FMT_TypeIndexIMGIris},
  {16, "IMG", FTK_IMAGE, "IMG- GEM Image Format", UNAV, NONE, {0, 0, 0, 0, 0, 0}, 58, &FMT_TypeIndexIMGGem},
  {17, "JPG", FTK_IMAGE, "JPG- JPEG JFIF", UNAV, UNAV, {0, 0, 11, 0, 9, 0}, 59, &FMT_TypeIndexJPG},
  {18, "KVX", FTK_IMAGE, "KVX- Morvane KVX", UNAV, UNAV, {0, 0, 11, 0, 9, 0}, 32, &FMT_TypeIndexKVX},
  {19, "KQP", FTK_IMAGE, "KQP- Konica KQP", UNAV, UNAV, {0, 0, 11, 0, 9, 0}, 69, &FMT_TypeIndexKQP},
  {20, "LBM", FTK_IMAGE, "LBM- Deluxe Paint Format", REAL, NONE, {0, 0, 0, 0, 0, 0}, 61, &FMT_TypeIndexLBM},
  {21, "MCP", FTK_IMAGE, "MCP- Macpaint Format", UNAV, NONE, {0, 0, 0, 0, 0, 0}, 65, &FMT_TypeIndexMCP},
  {22, "MID", FTK_MUSIC, "MID- MIDI Format", REAL, NONE, {0, 0, 0, 0, 0, 0}, 127, &FMT_TypeIndexMID},
  {23, "MSP", FTK_IMAGE, "MSP- Microsoft Paint Format", UNAV, NONE, {0, 0, 0, 0, 0, 0}, 70, &FMT_TypeIndexMSP},
  {24, "PCC", FTK_IMAGE, "PCC- PC Paintbrush", REAL, NONE, {0, 0, 0, 0, 0, 0}, 78, &FMT_TypeIndexPCC},
  {25, "PCX", FTK_IMAGE, "PCX- PC Paintbrush", REAL, REAL, {10, 11, 11, 0, 11, 0}, 81, &FMT_TypeIndexPCX},
  {26, "PCT", FTK_IMAGE, "PCT- Macintosh Raster PICT", REAL, UNAV, {0, 0, 0, 0, 0, 0}, 75, &FMT_TypeIndexPCT},
  {27, "PPM", FTK_IMAGE, "PPM- Portable PixMap", REAL, REAL, {0, 0, 1, 0, 1, 0}, 88, &FMT_TypeIndexPPM},
  {28, "RAS", FTK_IMAGE, "RAS- Sun Raster Format", REAL, REAL, {2, 0, 3, 0, 3, 0}, 94, &FMT_TypeIndexRAS},
  {29, "RGB", FTK_IMAGE, "RGB- Silicon Graphics image format", REAL, REAL, {0, 0, 2, 0, 1, 0}, 98, &FMT_TypeIndexRGB},
  {30, "RLE", FTK_IMAGE, "RLE- Compressed BMP", REAL, REAL, {11, 11, 11, 0, 0, 0}, 101, &FMT_TypeIndexRLE},
  {31, "SVW", FTK_IMAGE, "SVW- Super Video Windows format", UNAV, NONE, {0, 0, 0, 0, 0, 0}, 111, &FMT_TypeIndexSVW},
  {32, "TGA", FTK_IMAGE, "TGA- Targa format", REAL, REAL, {0, 0, 7, 5, 5, 5}, 112, &FMT_TypeIndexTGA},
  {33, "TIF", FTK_IMAGE, "TIF- TIFF Format", REAL, REAL, {5, 7, 7, 7, 7, 7}, 113, &FMT_TypeIndexTIF},
  {34, "WAV", FTK_SOUND, "WAV- Windows WAV Format", REAL, NONE, {0, 0, 0, 0, 0, 0}, 126, &FMT_TypeIndexWAV},
  {35, "WPG", FTK_IMAGE, "WPG- WordPerfect", REAL, REAL, {11, 11, 11, 0, 0, 0}, 119, &FMT_TypeIndexWPG},
};

// Asks for absence first, then for unavailability. A type listed as unavailable still counts as
// having a loader (BIT, index 2, gives U and not N), so FMT_HasLoader alone cannot tell U from R.
static char LoadClass(int i)
{
  if (!FMT_HasLoader(i))
    return NONE;
  return FMT_IsLoaderUnavailable(i) ? UNAV : REAL;
}

// The same two questions for the saving side. A type can differ between the two: PCT loads as R
// and saves as U, EPS loads as N and saves as R.
static char SaveClass(int i)
{
  if (!FMT_HasSaver(i))
    return NONE;
  return FMT_IsSaverUnavailable(i) ? UNAV : REAL;
}

TEST(Registry, BuiltinTypesInTheirOrder)
{
  // The last index is 35 for 36 records. The test stops here on a mismatch, since the rows below
  // would then be compared with the wrong records. Tests that append types hold a TableGuard
  // because this count must hold whatever ran before.
  ASSERT_EQ(35, FMT_GetLastIndex());
  for (const Row &r : kRows) {
    // Eight bytes are enough for an extension, as the registry keeps at most 7 characters and a
    // NUL. The 256 bytes for the description suffice for the built-in texts, but plug-in
    // descriptions can be far longer.
    char ext[8], desc[256];
    FMT_GetExtension(r.index, ext);
    FMT_GetDescription(r.index, desc);
    EXPECT_STREQ(r.ext, ext) << "row " << r.index;
    EXPECT_STREQ(r.desc, desc) << "row " << r.index;
    EXPECT_EQ(r.kind, FMT_GetKind(r.index)) << "row " << r.index;
    EXPECT_EQ(r.id, FMT_GetTypeId(r.index)) << "row " << r.index;
    EXPECT_EQ(r.load, LoadClass(r.index)) << "row " << r.index << " " << r.ext;
    EXPECT_EQ(r.save, SaveClass(r.index)) << "row " << r.index << " " << r.ext;
    // Code elsewhere can name a type through these variables, so each must hold the position its
    // type really got. Inserting a type in the middle shifts every later row.
    EXPECT_EQ(r.index, *r.indexVar) << "type-index variable of row " << r.index;
    EXPECT_EQ(nullptr, FMT_GetPluginPath(r.index)) << "row " << r.index;
    for (int s = 0; s < 6; s++)
      EXPECT_EQ(r.caps[s], FMT_GetSaveCaps(r.index, s)) << "row " << r.index << " slot " << s;
  }
}

TEST(Registry, MarkersAreDistinctAndFail)
{
  // Loaders and savers have different signatures, so the addresses are cast to void pointers to be
  // compared in one array.
  const void *loads[] = {(void *)FMT_NoLoader, (void *)FMT_PluginLoader, (void *)FMT_LoaderUnavailable};
  const void *saves[] = {(void *)FMT_NoSaver, (void *)FMT_PluginSaver, (void *)FMT_SaverUnavailable};
  const void *all[] = {loads[0], loads[1], loads[2], saves[0], saves[1], saves[2]};
  // Compares the 15 pairs of the six functions. Functions with identical bodies can be merged by a
  // linker into a single address, and the markers would then no longer be distinguishable by
  // pointer.
  for (int i = 0; i < 6; i++)
    for (int j = i + 1; j < 6; j++)
      EXPECT_NE(all[i], all[j]) << "markers " << i << " and " << j << " share an address";
  HDIB out = (HDIB)1;
  EXPECT_FALSE(FMT_NoLoader("x", &out));
  EXPECT_FALSE(FMT_PluginLoader("x", &out));
  EXPECT_FALSE(FMT_LoaderUnavailable("x", &out));
  EXPECT_FALSE(FMT_NoSaver("x", NULL, 1, 0, 8));
  EXPECT_FALSE(FMT_PluginSaver("x", NULL, 1, 0, 8));
  EXPECT_FALSE(FMT_SaverUnavailable("x", NULL, 1, 0, 8));
  // Both validators accept a bare name. The refusal of "a.qqq" in the next test but one therefore
  // comes from the missing DLL and not from FMT_ValidatePlugin itself.
  EXPECT_TRUE(FMT_ValidateBuiltin("x"));
  EXPECT_TRUE(FMT_ValidatePlugin("x"));
}

// The part after the last dot counts, in either case and as a whole: "x.y.tif" gives TIF, while
// "bmpx" does not match BMP. No match is -1, since 0 is a real type, the "*" entry.
TEST(Registry, DetectionByExtension)
{
  static const struct {
    const char *name;
    int index;
  } cases[] = {
    {"C:\\pics\\a.gif", 10},
    {"C:\\pics\\a.GIF", 10},
    {"a.Bmp", 3},
    {"x.y.tif", 33},
    {"C:\\pics\\a.img", 14},          /* the first of the three IMG types */
    {"C:\\pics\\a.jpeg", -1},         /* JPEG is not JPG */
    {"C:\\my.pics\\file", -1},        /* the only dot lies in a folder name */
    {"C:\\pics\\noext", -1},
    {"C:\\pics\\trailing.", -1},
    {"a.eps", 8},
    {"a.wav", 34},
    {"a.*", 0},
    {"a.bmpx", -1},
    {"", -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.index, FMT_TypeFromFileName(c.name)) << c.name;
  EXPECT_EQ(-1, FMT_TypeFromFileName(NULL));
}

TEST(Registry, AppendedTypesComeAfterTheBuiltinOnes)
{
  // Declared before the recorder, so it is destroyed after it, once the test has finished with the
  // added records.
  TableGuard guard;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  BYTE caps[6];
  // Sets slots 2 and 4, the 8-bit and 24-bit ones, to 9 and leaves the others at 0. Slot 2 is read
  // back below through the record's index.
  FMT_SetCaps(caps, 0, 0, 9, 0, 9, 0);
  /* a plug-in that registers an extension already present, and one with a new extension,
     both served by a DLL that does not exist */
  int jpg = FMT_AddType(FTK_IMAGE, "JPG", "JPG- plug-in", FMT_PluginLoader, FMT_PluginSaver,
                        FMT_ValidatePlugin, caps, "Z:\\nowhere\\qvplug.dll", 500);
  int qqq = FMT_AddType(FTK_IMAGE, "QQQ", "QQQ- plug-in", FMT_PluginLoader, FMT_NoSaver,
                        FMT_ValidatePlugin, NULL, "Z:\\nowhere\\qvplug.dll", 501);
  /* a record kept with a lower-case extension and no DLL */
  int low = FMT_AddType(FTK_IMAGE, "xyz", "xyz- lower", FMT_LoaderUnavailable, FMT_NoSaver,
                        FMT_ValidateBuiltin, NULL, NULL, 502);
  int longExt = FMT_AddType(FTK_IMAGE, "ABCDEFGHIJ", "long", FMT_NoLoader, FMT_NoSaver,
                            FMT_ValidateBuiltin, NULL, NULL, 503);
  // The built-in records occupy 0 to 35, so the first addition gets 36. These are ASSERTs because
  // the indexes are used for the rest of the test.
  ASSERT_EQ(36, jpg);
  ASSERT_EQ(37, qqq);
  ASSERT_EQ(38, low);
  ASSERT_EQ(39, longExt);
  EXPECT_EQ(39, FMT_GetLastIndex());

  static const struct {
    const char *what;
    const char *name;
    int index;
  } cases[] = {
    {"built-in record found first", "a.jpg", 17},
    {"plug-in record validated through its DLL, which is missing", "a.qqq", -1},
    {"lower-case extension never found", "a.xyz", -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.index, FMT_TypeFromFileName(c.name)) << c.what;

  // Exactly 7 characters and the NUL: of the ten letters "ABCDEFGHIJ" the first seven come back.
  char ext[8];
  FMT_GetExtension(longExt, ext);
  EXPECT_STREQ("ABCDEFG", ext) << "at most 7 characters are kept";
  EXPECT_EQ(9, FMT_GetSaveCaps(jpg, 2));
  EXPECT_EQ(0, FMT_GetSaveCaps(qqq, 4)) << "NULL caps give zero bytes";
  EXPECT_STREQ("Z:\\nowhere\\qvplug.dll", FMT_GetPluginPath(jpg)) << "a path not found is kept as given";
  EXPECT_EQ(nullptr, FMT_GetPluginPath(low));
  EXPECT_EQ(jpg, FMT_IndexFromTypeId(500));

  /* dispatch of a plug-in record goes to its DLL, which is missing: 0 and no message */
  HDIB out = NULL;
  // Dispatch goes by the index passed in, not by the name. Detection would give 17 for "a.jpg",
  // but index 36 selects the plug-in record.
  EXPECT_FALSE(FMT_LoadByType("a.jpg", &out, jpg));
  EXPECT_FALSE(FMT_SaveByType("a.jpg", NULL, 1, 0, 24, jpg));
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();

  /* the format box names the record's extension in upper case */
  FMT_ReportError(9476, low);
  // No call before this one has produced a box, so the count must be 1 and boxes[0] belongs to
  // FMT_ReportError.
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Illegal XYZ File -- Bad Header", rec.boxes[0].text);

  /* filters: the plug-in entries follow the built-in ones */
  DWORD open = FMT_BuildOpenFilter(NULL, 0, NULL), save = FMT_BuildSaveFilter(NULL, 0, NULL);
  DWORD ids[64];
  // Filled with a non-zero byte, so that a terminator the builder failed to write would not be
  // there by chance.
  std::string buf(FMT_FilterBufferSize(), '\x7f');
  WORD n = FMT_BuildOpenFilter(&buf[0], (DWORD)buf.size(), ids);
  EXPECT_EQ(open, n);
  // The two plug-ins are the last entries although two more types were added after them: one of
  // those is unavailable for loading and the other has no loader, so neither is listed.
  EXPECT_EQ(500u, ids[n - 2]);
  EXPECT_EQ(501u, ids[n - 1]);
  n = FMT_BuildSaveFilter(&buf[0], (DWORD)buf.size(), ids);
  EXPECT_EQ(save, n);
  EXPECT_EQ(500u, ids[n - 1]) << "only the plug-in with a saver";
}

/* Splits a filter buffer into its strings up to the closing empty one. */
static std::vector<std::string> FilterStrings(const char *p)
{
  std::vector<std::string> out;
  // After each step p stands on the start of the next string, and a NUL there is the end of the
  // list. "A", "*.a" and the closing NUL give two strings. An empty string inside the list would
  // end it early.
  while (*p) {
    out.push_back(p);
    p += strlen(p) + 1;
  }
  return out;
}

TEST(Registry, Filters)
{
  std::vector<int> openIdx, saveIdx;
  for (const Row &r : kRows) {
    // Filters offer a type just when it can really be loaded or saved; unavailable types are left
    // out like those without a routine.
    if (r.load == REAL)
      openIdx.push_back(r.index);
    if (r.save == REAL)
      saveIdx.push_back(r.index);
  }
  static const struct {
    const char *what;
    WORD (*build)(char *, DWORD, DWORD *);
    std::vector<int> *expect;
  } cases[] = {
    {"open", FMT_BuildOpenFilter, &openIdx},
    {"save", FMT_BuildSaveFilter, &saveIdx},
  };
  /* the buffer size is measured: every type's entry and the closing NUL */
  size_t all = 1;
  // An entry is the description and its NUL, then "*.", the extension and its NUL. For BMP that is
  // 19 + 1 + 2 + 3 + 1 = 26 bytes. Types that a filter leaves out are counted too, so one size
  // serves both filters.
  for (const Row &r : kRows)
    all += strlen(r.desc) + 1 + 2 + strlen(r.ext) + 1;
  EXPECT_EQ(all, FMT_FilterBufferSize());
  for (const auto &c : cases) {
    WORD count = c.build(NULL, 0, NULL);
    ASSERT_EQ(c.expect->size(), count) << c.what;
    std::string buf(FMT_FilterBufferSize(), '\x7f');
    DWORD ids[64];
    // A known pattern in every element, so that the check of ids[count] after the build shows a
    // write one past the last id.
    memset(ids, 0xAB, sizeof(ids));
    EXPECT_EQ(count, c.build(&buf[0], (DWORD)buf.size(), ids)) << c.what;
    std::vector<std::string> strings = FilterStrings(buf.data());
    ASSERT_EQ(2u * count, strings.size()) << c.what;
    // Strings come in pairs: 2i is the description and 2i + 1 the pattern, with ids[i] belonging
    // to the same entry. A caller can thus map the chosen filter position to a type id.
    for (WORD i = 0; i < count; i++) {
      const Row &r = kRows[(*c.expect)[i]];
      EXPECT_EQ(r.desc, strings[2 * i]) << c.what << " entry " << i;
      EXPECT_EQ(std::string("*.") + r.ext, strings[2 * i + 1]) << c.what << " entry " << i;
      EXPECT_EQ(r.id, ids[i]) << c.what << " entry " << i;
    }
    EXPECT_EQ(0xABABABABu, ids[count]) << c.what << ": nothing written past the ids";
    EXPECT_EQ(c.build(NULL, 0, NULL), c.build(&buf[0], (DWORD)buf.size(), NULL)) << c.what;
  }
  /* the auto-detect type leads the open filter */
  std::string buf(FMT_FilterBufferSize(), 0);
  FMT_BuildOpenFilter(&buf[0], (DWORD)buf.size(), NULL);
  EXPECT_EQ("* - List all files", std::string(buf.c_str()));
  EXPECT_EQ("*.*", std::string(buf.c_str() + strlen(buf.c_str()) + 1));
}

/* Plug-in types bring descriptions of any length: the measured buffer holds both filters,
   and a build into a buffer too small for them writes nothing past it (the buffers end at a
   guard page). */
TEST(Registry, FiltersOfLongDescriptions)
{
  TableGuard guard;
  BYTE caps[6];
  FMT_SetCaps(caps, 0, 0, 9, 0, 9, 0);
  const std::string longDesc(2000, 'd');
  // Four entries of 2000 + 1 + 2 + 3 + 1 = 2007 bytes each. They are appended last, so the final
  // one has id 603.
  for (DWORD id = 600; id < 604; id++)
    FMT_AddType(FTK_IMAGE, "LNG", longDesc.c_str(), FMT_PluginLoader, FMT_PluginSaver,
                FMT_ValidatePlugin, caps, "Z:\\nowhere\\qvplug.dll", id);
  static const struct {
    const char *what;
    WORD (*build)(char *, DWORD, DWORD *);
  } builds[] = {{"open", FMT_BuildOpenFilter}, {"save", FMT_BuildSaveFilter}};
  for (const auto &c : builds) {
    WORD count = c.build(NULL, 0, NULL);
    DWORD size = FMT_FilterBufferSize();
    qvt::Guarded whole(std::string(size, '\x7f'));
    DWORD ids[64];
    EXPECT_EQ(count, c.build((char *)whole.data(), size, ids)) << c.what;
    std::vector<std::string> strings = FilterStrings((const char *)whole.data());
    ASSERT_EQ(2u * count, strings.size()) << c.what;
    EXPECT_EQ(longDesc, strings[2 * count - 2]) << c.what;
    EXPECT_EQ(603u, ids[count - 1]) << c.what;
    /* room for all but the last long entry */
    DWORD shortSize = size - 1000;
    qvt::Guarded part(std::string(shortSize, '\x7f'));
    WORD fitted = c.build((char *)part.data(), shortSize, ids);
    EXPECT_LT(fitted, count) << c.what;
    // A build cut short still holds whole pairs and the closing NUL; without that NUL the
    // splitting would run on into the guard page.
    EXPECT_EQ(2u * fitted, FilterStrings((const char *)part.data()).size()) << c.what;
    EXPECT_EQ(0, c.build((char *)part.data(), 1, NULL)) << c.what << ": room for the closing NUL only";
    EXPECT_EQ(0, part.data()[0]) << c.what;
  }
}

TEST(Registry, CapabilitiesAndIds)
{
  // The results follow from the caps bytes in kRows. TIF has 5 in slot 0, and 5 & 0x0C is 4,
  // reported as 1; BMP has 1 in slot 2, and 1 & 0x0C is 0. Bad slots, indexes and ids yield 0 or
  // -1 instead of reading outside the table.
  static const struct {
    const char *what;
    int got, expect;
  } cases[] = {
    {"1-bit TIFF can be compressed", FMT_TestSaveCaps(FMT_TypeIndexTIF, 0, 0x0C), 1},
    {"GIF is not offered at 24 bits", FMT_GetSaveCaps(FMT_TypeIndexGIF, 4), 0},
    {"RLE compresses at 8 bits by preset", FMT_TestSaveCaps(FMT_TypeIndexRLE, 2, CAPS_COMPRESSED), 1},
    {"BMP never compresses", FMT_TestSaveCaps(FMT_TypeIndexBMP, 2, 0x0C), 0},
    {"DIB may compress at 4 bits", FMT_TestSaveCaps(FMT_TypeIndexDIB, 1, CAPS_COMPRESS), 1},
    {"slot past the six", FMT_GetSaveCaps(FMT_TypeIndexTIF, 6), 0},
    {"KVX by its id", FMT_IndexFromTypeId(32), 18},
    {"id 0 is no type", FMT_IndexFromTypeId(0), -1},
    {"index past the table has no id", (int)FMT_GetTypeId(36), 0},
    {"negative index has no loader", FMT_HasLoader(-1), 0},
    {"index past the table has no saver", FMT_HasSaver(1000), 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.expect, c.got) << c.what;
}

TEST(Registry, DispatchToMarkersFailsSilently)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  static const struct {
    const char *name;
    int index;
  } cases[] = {
    {"a.eps", 8},   /* no reader */
    {"a.img", 14},  /* listed, unavailable */
    {"a.bit", 2},
  };
  for (const auto &c : cases) {
    // Preset to NULL for each case, so the check after the call also shows that a failed load
    // leaves no handle behind.
    HDIB out = NULL;
    EXPECT_FALSE(FMT_LoadByType(c.name, &out, c.index)) << c.name;
    EXPECT_EQ(nullptr, out) << c.name;
  }
  EXPECT_FALSE(FMT_SaveByType("a.clp", NULL, 1, 0, 8, FMT_TypeIndexCLP));
  // -1 and 36 lie just outside the valid range 0 to 35. The first matters in practice, as it is
  // what a failed detection returns.
  EXPECT_FALSE(FMT_LoadByType("a.bmp", NULL, -1)) << "an index outside the table";
  EXPECT_FALSE(FMT_LoadByType("a.bmp", NULL, 36));
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

TEST(Registry, AutoDetectLoad)
{
  TableGuard guard;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  // The "*" type is made current first, so that the later check of FMT_GetLoadType can tell
  // whether the load put it back after working with EPS.
  FMT_SetLoadType(FMT_TypeIndexAuto);

  HDIB out = NULL;
  EXPECT_FALSE(FMT_AutoLoad("C:\\pics\\photo.xyz", &out));
  EXPECT_EQ(-1, FMT_DetectedType);
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Unsupported file type for image:C:\\pics\\photo.xyzcannot load.", rec.boxes[0].text);
  EXPECT_TRUE(rec.boxes[0].nullCaption) << "an error box";

  /* a detected type without a reader fails without a message, and "*" is current again */
  rec.clear();
  EXPECT_FALSE(FMT_AutoLoad("C:\\pics\\photo.eps", &out));
  EXPECT_EQ(FMT_TypeIndexEPS, FMT_DetectedType);
  EXPECT_EQ(FMT_TypeIndexAuto, FMT_GetLoadType());
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();

  /* a very long unknown name is cut, not written past the message */
  rec.clear();
  // 3 + 300 + 4 = 307 characters, longer than MAX_PATH. Where the cut falls is left open: the
  // check below looks at the beginning of the message alone.
  std::string name = "C:\\" + std::string(300, 'n') + ".xyz";
  EXPECT_FALSE(FMT_AutoLoad(name.c_str(), &out));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ(0u, rec.boxes[0].text.find("Unsupported file type for image:C:\\nnn"));
}

TEST(Registry, HeaderFiller)
{
  DIS_Open(NULL, "x");
  BITMAPINFOHEADER bi;
  // Filled with 0xCC so that a field the function leaves unset, such as the two resolution fields
  // expected to be 0, shows up as garbage.
  memset(&bi, 0xCC, sizeof(bi));
  // The 20 is the length of a row in bytes: 33 pixels of 4 bits are 132 bits, rounded up to 160
  // bits or 20 bytes. Seven rows give the 140 expected as image size.
  FMT_InitDibHeader(&bi, 33, 7, 4, 20, 16);
  DIS_Close();
  EXPECT_EQ(40u, bi.biSize);
  EXPECT_EQ(33, bi.biWidth);
  EXPECT_EQ(7, bi.biHeight);
  EXPECT_EQ(1, bi.biPlanes);
  EXPECT_EQ(4, bi.biBitCount);
  EXPECT_EQ((DWORD)BI_RGB, bi.biCompression);
  EXPECT_EQ(140u, bi.biSizeImage);
  EXPECT_EQ(0, bi.biXPelsPerMeter);
  EXPECT_EQ(0, bi.biYPelsPerMeter);
  EXPECT_EQ(16u, bi.biClrUsed);
  EXPECT_EQ(16u, bi.biClrImportant);
  // The same call also fills DIS_Info, which is read here after DIS_Close and must still hold the
  // values.
  EXPECT_EQ(33, DIS_Info.width);
  EXPECT_EQ(7, DIS_Info.height);
  EXPECT_EQ(16, DIS_Info.palette);
  EXPECT_EQ(16, DIS_Info.colors);
  EXPECT_EQ(140, DIS_Info.memory);
}

}  // namespace
