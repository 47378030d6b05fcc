/* The IFF reader: pictures of every kind it reads, built chunk by chunk; hold-and-modify rows
   worked by hand; damaged files, each failing with its message and no read outside its
   data; the load information; the LBM type. */
#include "iff_test.h"
#include "loadinfo.h"
#include "qvt_startup.h"

/* the file types, registered as at start-up */
static qvt::StartUp s_types("the file types", [] { FMT_RegisterBuiltinTypes(); return true; },
                            FMT_FreeTypes);

using namespace ifftest;

namespace {

/* Extra chunks around the picture's own */
enum {
  // Each value is a single bit, so Build tests it with & on its own and several could be combined;
  // a row of kPictures uses at most one.
  ODD_PADDED = 1,     /* odd-size chunks with their pad byte before BMHD and before BODY */
  ODD_UNPADDED = 2,   /* odd-size chunks written without the pad byte */
  ODD_CMAP = 4,       /* a CMAP of odd size: one byte past the last whole entry */
  AFTER_BODY = 8,     /* chunks after BODY, one claiming more bytes than the file holds */
  LARGE_BEFORE = 16,  /* a chunk larger than the reader's buffer, its pad byte the first
                         byte of the second buffer load */
};

// Build turns the fields up to extras into the bytes of a file. The last two take no part in that:
// they are compared with the header of the decoded image.
struct Picture {
  const char *what;
  int width, height, planes, masking, compression;
  int mapEntries;          /* CMAP entries; 0 = no CMAP */
  unsigned long camg;      /* 0 = no CAMG chunk */
  int extras;
  int bits, colours;       /* the image expected: depth and colour-table entries */
};

/* The value of pixel (x, y) over all the picture's planes */
static uint32_t Value(const Picture &c, int x, int y)
{
  // At the far corner of the largest 24-plane picture in the table, 400 x 30, the sum is
  // 831122569, which still fits a signed int. A much larger picture would overflow before the cast
  // to unsigned.
  if (c.planes == 24)
    return (uint32_t)(x * 0x1F3A7 + y * 0x9E3B1 + x * y * 0x10101) & 0xFFFFFF;
  // The mask keeps one bit per plane, so the planes can hold the value: with 4 planes, pixel (3,
  // 2) gives 21 + 26 + 6 = 53, and 53 & 15 = 5.
  return (uint32_t)(x * 7 + y * 13 + x * y) & ((1u << c.planes) - 1);
}

/* The colour the reader must give pixel (x, y) */
static uint32_t Expected(const Picture &c, int x, int y)
{
  // The result is 0xRRGGBB. The order of the cases matters: 24 planes come first because such a
  // picture stays true colour even with a CMAP, and the picture without a map is settled before n
  // is used as a map size.
  uint32_t v = Value(c, x, y);
  // The low byte of the value holds planes 0-7, so red moves up and blue moves down: 0x112233
  // becomes 0x332211.
  if (c.planes == 24) /* planes 0-7 red, 8-15 green, 16-23 blue */
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  // The value is copied into all three components without stretching it to the full range: 15, the
  // highest value of 4 planes, is 0x0F0F0F and not white.
  if (c.mapEntries == 0)
    return v * 0x010101;   /* grey levels of the raw values */
  int n = c.mapEntries;
  if ((int)v < n)
    return MapColour((int)v);
  // Values n to 2n - 1 stand for the map at half brightness. The shift works on all three bytes at
  // once, and the mask drops the bit that falls from one byte into the next: with 32 entries,
  // value 34 takes entry 2, 0x0BFD06, which shifts to 0x05FE83 and is masked to 0x057E03.
  if ((c.camg & 0x80) && (int)v < 2 * n)
    return (MapColour((int)v - n) >> 1) & 0x7F7F7F;   /* the half-bright copy */
  return 0;   /* past the map: black */
}

// Puts the chunks in the order BMHD, CAMG, CMAP, BODY and slips the extra ones in before BMHD,
// before BODY or after it. CAMG and CMAP are left out when their fields are 0, so a picture
// without them really lacks the chunk.
static std::string Build(const Picture &c)
{
  std::string chunks;
  if (c.extras & ODD_PADDED)
    chunks += Chunk("ANNO", "abc");
  if (c.extras & ODD_UNPADDED)
    chunks += Chunk("ANNO", "abcde", false);
  // The sizes place the end of the TEXT data on the buffer's edge: 12 bytes of FORM header, 9 of
  // the unpadded ANNO chunk and 8 of the TEXT header make 29, and 16355 bytes of text bring the
  // offset to 16384. That text length is odd, so its pad byte is the first one of the next load.
  // Changing any chunk before it moves this edge.
  if (c.extras & LARGE_BEFORE)
    chunks += Chunk("ANNO", "a", false) + Chunk("TEXT", std::string(16384 - 29, 't'));
  chunks += Bmhd((unsigned)c.width, (unsigned)c.height, c.planes, c.masking, c.compression);
  if (c.camg)
    chunks += Camg(c.camg);
  if (c.mapEntries) {
    std::string map = Cmap(c.mapEntries);
    // substr(8) takes off the chunk's id and size, so that Chunk can write a new header for the
    // longer data: 8 entries give 24 bytes, and the extra one makes 25.
    if (c.extras & ODD_CMAP)
      map = Chunk("CMAP", map.substr(8) + "\x07");
    chunks += map;
  }
  if (c.extras & ODD_PADDED)
    chunks += Chunk("NAME", "x");
  if (c.extras & ODD_UNPADDED)
    chunks += Chunk("AUTH", "q", false);
  // Only masking kind 1 puts a mask plane into the body. Kind 2 is still named in BMHD but adds no
  // data, so a reader that expected a plane for it would run out of step with the rows.
  chunks += Chunk("BODY", BodyData(c.width, c.height, c.planes, c.masking == 1, c.compression == 1,
                                   [&](int x, int y) { return Value(c, x, y); }));
  // The DPPS chunk holds 2 bytes but claims 0x7FFFFFF0. The picture must still open, which works
  // only if the reader stops at BODY and does not check what follows.
  if (c.extras & AFTER_BODY)
    chunks += Chunk("ANNO", "after") + ChunkSized("DPPS", 0x7FFFFFF0ul, "xx");
  return Form(chunks);
}

// The expected depth follows from the kind of picture: with a map and fewer than 24 planes it is 8
// bits with 1 << planes table entries, however short the map is; without a map, or with 24 planes,
// it is 24 bits and no table. Half-bright fits the same rule, as 6 planes give 64 entries for a
// map of 32.
static const Picture kPictures[] = {
  {"1 plane, 2-entry map, odd width", 9, 3, 1, 0, 0, 2, 0, 0, 8, 2},
  {"1 plane, packed", 40, 4, 1, 0, 1, 2, 0, 0, 8, 2},
  {"2 planes, 4-entry map", 6, 2, 2, 0, 0, 4, 0, 0, 8, 4},
  {"4 planes, 16 entries, one 16-bit word per row", 16, 5, 4, 0, 0, 16, 0, 0, 8, 16},
  {"4 planes, packed, width 37", 37, 6, 4, 0, 1, 16, 0, 0, 8, 16},
  {"4 planes with a mask plane", 13, 3, 4, 1, 0, 16, 0, 0, 8, 16},
  {"4 planes with a mask plane, packed", 29, 4, 4, 1, 1, 16, 0, 0, 8, 16},
  {"mask kind 2 adds no plane", 11, 2, 4, 2, 0, 16, 0, 0, 8, 16},
  {"8 planes, 256 entries, packed, rows over 128 bytes", 300, 4, 8, 0, 1, 256, 0, 0, 8, 256},
  {"8 planes, uncompressed", 21, 2, 8, 0, 0, 256, 0, 0, 8, 256},
  {"4 planes, a 2-entry map: the table still covers every value", 10, 3, 4, 0, 0, 2, 0, 0, 8, 16},
  {"4 planes, no map: grey levels", 12, 3, 4, 0, 0, 0, 0, 0, 24, 0},
  {"half-bright, 6 planes, 32 entries", 23, 4, 6, 0, 0, 32, 0x80, 0, 8, 64},
  {"half-bright, packed", 40, 3, 6, 0, 1, 32, 0x80, 0, 8, 64},
  {"24 planes, uncompressed", 19, 3, 24, 0, 0, 0, 0, 0, 24, 0},
  {"24 planes, packed", 50, 3, 24, 0, 1, 0, 0, 0, 24, 0},
  {"24 planes with a mask plane, packed", 17, 2, 24, 1, 1, 0, 0, 0, 24, 0},
  {"24 planes with a CMAP stay true colour", 9, 2, 24, 0, 0, 16, 0, 0, 24, 0},
  {"one pixel", 1, 1, 3, 0, 0, 8, 0, 0, 8, 8},
  {"odd chunks with pad bytes before BMHD and BODY", 10, 2, 2, 0, 0, 4, 0, ODD_PADDED, 8, 4},
  {"odd chunks without pad bytes", 10, 2, 2, 0, 1, 4, 0, ODD_UNPADDED, 8, 4},
  {"CMAP of odd size", 10, 2, 3, 0, 0, 8, 0, ODD_CMAP, 8, 8},
  {"chunks after BODY are not looked at", 10, 2, 2, 0, 0, 4, 0, AFTER_BODY, 8, 4},
  {"a chunk larger than the buffer", 10, 2, 2, 0, 0, 4, 0, LARGE_BEFORE, 8, 4},
  {"24 planes, packed, body over several buffer loads", 400, 30, 24, 0, 1, 0, 0, 0, 24, 0},
  {"a viewport mode without HAM or EHB", 10, 2, 2, 0, 0, 4, 0x8004, 0, 8, 4},
};

/* Each picture from memory and from a file through the buffered file */
TEST(IffRead, Pictures)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  for (const Picture &c : kPictures) {
    std::string bytes = Build(c);
    for (int fromFile = 0; fromFile < 2; fromFile++) {
      std::string what = std::string(c.what) + (fromFile ? " (file)" : "");
      DibGuard dib;
      std::string r = fromFile ? LoadFile(dir.file("pic.iff"), bytes, FMT_TypeIndexIFF, &dib.h, rec)
                               : Decode(bytes, &dib.h, rec);
      // An ASSERT, because the lines below read the header and pixels of the image and need one to
      // be there.
      ASSERT_EQ("open", r) << what;
      BITMAPINFOHEADER bi = qvt::DibHeader(dib.h);
      EXPECT_EQ(c.bits, bi.biBitCount) << what;
      EXPECT_EQ((DWORD)c.colours, bi.biClrUsed) << what;
      EXPECT_EQ("", ComparePixels(dib.h, c.width, c.height,
                                  [&](int x, int y) { return Expected(c, x, y); })) << what;
    }
  }
}

/* Hold-and-modify rows worked by hand. The maps are the tests' maps (entry i = (5i + 1,
   255 - i, 3i)); HAM6 keeps 4 bits of each component and writes them 16 times larger, HAM8
   keeps 6 bits and writes them 4 times larger; each row starts from black. */
TEST(IffRead, HoldAndModifyRows)
{
  // The top two bits of a value choose the mode: 0 takes a map entry, 1 sets blue, 2 red and 3
  // green, while the other two components stay as in the pixel to the left. In the first HAM6 row,
  // 0x0F takes entry 15 (76, 240, 45), cut to 0x40F020; 0x2A sets red to A0; 0x1F sets blue to F0;
  // 0x33 sets green to 30; 0x05 starts afresh from entry 5.
  static const struct {
    const char *what;
    int planes, mapEntries, compression;
    std::vector<std::vector<int>> rows;
    // A row may be shorter than the picture; only the pixels listed here are compared.
    std::vector<std::vector<uint32_t>> expect;
  } cases[] = {
    {"HAM6 with a 16-entry map", 6, 16, 0,
     {{0x0F, 0x2A, 0x1F, 0x33, 0x05}, {0x2C, 0x31, 0x00, 0x1A, 0x3F}},
     {{0x40F020, 0xA0F020, 0xA0F0F0, 0xA030F0, 0x10F000},
      {0xC00000, 0xC01000, 0x00F000, 0x00F0A0, 0x00F0A0}}},
    {"HAM6, packed", 6, 16, 1,
     {{0x0F, 0x2A, 0x1F, 0x33, 0x05}, {0x2C, 0x31, 0x00, 0x1A, 0x3F}},
     {{0x40F020, 0xA0F020, 0xA0F0F0, 0xA030F0, 0x10F000},
      {0xC00000, 0xC01000, 0x00F000, 0x00F0A0, 0x00F0A0}}},
    {"HAM6 without a map: mode 0 sets a grey level", 6, 0, 0,
     {{0x07, 0x23, 0x10}},
     {{0x707070, 0x307070, 0x307000}}},
    {"HAM8 with a 64-entry map", 8, 64, 0,
     {{0x05, 0xBF, 0x41, 0xE0, 0x3F}, {0x9F, 0x7F, 0x00}},
     {{0x18F80C, 0xFCF80C, 0xFCF804, 0xFC8004, 0x3CC0BC}, {0x7C0000, 0x7C00FC, 0x00FC00}}},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    // The picture is as wide as its longest row. BodyData asks for every pixel up to that width,
    // so the callback below gives 0 past the end of a shorter row instead of reading beyond its
    // vector.
    int width = 0;
    for (const auto &row : c.rows)
      width = (int)row.size() > width ? (int)row.size() : width;
    int height = (int)c.rows.size();
    std::string chunks = Bmhd((unsigned)width, (unsigned)height, c.planes, 0, c.compression) + Camg(0x800);
    if (c.mapEntries)
      chunks += Cmap(c.mapEntries);
    chunks += Chunk("BODY", BodyData(width, height, c.planes, false, c.compression == 1, [&](int x, int y) {
                      return x < (int)c.rows[y].size() ? (uint32_t)c.rows[y][x] : 0u;
                    }));
    DibGuard dib;
    ASSERT_EQ("open", Decode(Form(chunks), &dib.h, rec)) << c.what;
    EXPECT_EQ(24, qvt::DibHeader(dib.h).biBitCount) << c.what;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < (int)c.expect[y].size(); x++) {
        // A failed EXPECT_EQ prints the colours as decimal numbers; this text adds the one read in
        // hexadecimal, the form used in the table.
        char where[96];
        snprintf(where, sizeof(where), "%s: pixel (%d,%d) is %06X", c.what, x, y, Rgb(dib.h, x, y));
        EXPECT_EQ(c.expect[y][x], Rgb(dib.h, x, y)) << where;
      }
  }
}

/* A body given as whole planes one after the other (ABIT) is read like a BODY */
TEST(IffRead, WholePlaneBody)
{
  const int width = 11, height = 3, planes = 4;
  auto value = [](int x, int y) { return (uint32_t)(x * 3 + y * 5) & 15; };
  std::string abit;
  // The plane is the outer loop and the row the inner one, the reverse of a BODY, where all planes
  // of one row come before the next row.
  for (int p = 0; p < planes; p++)
    for (int y = 0; y < height; y++)
      abit += PlaneRow(width, p, [&](int x) { return value(x, y); });
  // Only the chunk is named ABIT; the form keeps the default type of Form, since a form of type
  // ACBM is refused, as DamagedFiles checks.
  std::string bytes = Form(Bmhd(width, height, planes) + Cmap(16) + Chunk("ABIT", abit));
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  DibGuard dib;
  ASSERT_EQ("open", Decode(bytes, &dib.h, rec));
  EXPECT_EQ("", ComparePixels(dib.h, width, height, [&](int x, int y) { return MapColour((int)value(x, y)); }));
  /* one byte short of the four whole planes */
  dib.reset();
  // The planes take 2 bytes x 3 rows x 4 planes = 24 bytes, and 23 are left. The odd chunk gets a
  // pad byte, so the file still has 24 bytes there: the reader must go by the chunk's size to
  // notice the loss.
  bytes = Form(Bmhd(width, height, planes) + Cmap(16) + Chunk("ABIT", abit.substr(1)));
  EXPECT_EQ("Incomplete IFF file, cannot load", Decode(bytes, &dib.h, rec));
}

/* A valid 4-plane picture, for damaging */
static std::string Body4(int width, int height, bool packed)
{
  return BodyData(width, height, 4, false, packed, [](int x, int y) { return (uint32_t)(x + y) & 15; });
}

// Each case is expected to give exactly one message text, so the table also fixes which check
// comes first when a file has several things wrong with it, such as a BODY that stands before both
// BMHD and CMAP.
TEST(IffRead, DamagedFiles)
{
  // The parts are 12 bytes of FORM header, 28 of BMHD, 56 of CMAP and 24 of BODY, 120 in all. The
  // cuts in the table rest on this: 12 + 28 ends just after BMHD, and 7 bytes less leaves 9 of the
  // 16 body bytes.
  const std::string good = Form(Bmhd(10, 2, 4) + Cmap(16) + Chunk("BODY", Body4(10, 2, false)));
  const std::string body24 = std::string("\x01") + std::string(2, 'a');
  // 257 entries of 3 bytes are one entry more than 8-bit pixel values can address.
  std::string cmap257;
  for (int i = 0; i < 257 * 3; i++)
    cmap257 += (char)i;
  static const char *const kIncomplete = "Incomplete IFF file, cannot load";
  static const char *const kBadHeader = "Illegal IFF File -- Bad Header";
  static const char *const kUnsupported = "Unsupported IFF format";
  // The packed rows are worked by hand. A row of 10 or 16 pixels takes 2 bytes; control byte 0x02
  // announces 3 literal bytes and 0xFD, which is -3, repeats the next byte 4 times, so both
  // overrun it. 0x01 announces 2 bytes, and 0x80 does nothing, so a row of only 0x80 is never
  // filled.
  const struct {
    const char *what;
    // The strings are split after an escape such as "\x01" because a hexadecimal escape takes in
    // every hex digit that follows, and the letters a to f would become part of it. The bodies of
    // 400 zeros are long enough for 32 planes (2 x 2 x 32 = 128 bytes), so a short body cannot be
    // the reason for those failures.
    std::string bytes;
    const char *message;
  } cases[] = {
    {"empty file", "", "Unknown IFF format, cannot read"},
    {"not a FORM", "RIFF" + good.substr(4), "Unknown IFF format, cannot read"},
    {"FORM cut inside its header", good.substr(0, 10), kIncomplete},
    {"ACBM form", Form(Bmhd(10, 2, 4), "ACBM"), "ACBM/ABIT IFF format files not supported"},
    {"another form type", Form(Bmhd(10, 2, 4), "PBM "), "Unknown IFF sub-format, cannot read"},
    {"BMHD missing", Form(Cmap(16) + Chunk("BODY", Body4(10, 2, false))), kIncomplete},
    {"BMHD short", Form(Chunk("BMHD", BmhdData(10, 2, 4).substr(0, 12)) + Chunk("BODY", Body4(10, 2, false))), kBadHeader},
    {"BODY before BMHD", Form(Chunk("BODY", Body4(10, 2, false)) + Bmhd(10, 2, 4) + Cmap(16)), kIncomplete},
    {"no BODY", Form(Bmhd(10, 2, 4) + Cmap(16)), "Cannot find image tag in IFF file, cannot load"},
    {"file cut after BMHD", good.substr(0, 12 + 28), "Cannot find image tag in IFF file, cannot load"},
    {"file cut inside BODY", good.substr(0, good.size() - 7), kIncomplete},
    {"chunk size past the end", Form(ChunkSized("ANNO", 0x7FFFFFF0ul, "abcd") + Bmhd(10, 2, 4)), kIncomplete},
    {"chunk size 0xFFFFFFFF", Form(Bmhd(10, 2, 4) + ChunkSized("GRAB", 0xFFFFFFFFul, "abcd")), kIncomplete},
    {"BODY size past the end", Form(Bmhd(10, 2, 4) + ChunkSized("BODY", 100000, Body4(10, 2, false))), kIncomplete},
    {"width 0", Form(Bmhd(0, 2, 4) + Chunk("BODY", Body4(10, 2, false))), kIncomplete},
    {"height 0", Form(Bmhd(10, 0, 4) + Chunk("BODY", Body4(10, 2, false))), kBadHeader},
    {"0 planes", Form(Bmhd(10, 2, 0) + Chunk("BODY", Body4(10, 2, false))), kBadHeader},
    {"9 planes", Form(Bmhd(10, 2, 9) + Chunk("BODY", std::string(400, 0))), kUnsupported},
    {"23 planes", Form(Bmhd(10, 2, 23) + Chunk("BODY", std::string(400, 0))), kUnsupported},
    {"32 planes", Form(Bmhd(10, 2, 32) + Chunk("BODY", std::string(400, 0))), kUnsupported},
    {"HAM with 2 planes", Form(Bmhd(10, 2, 2) + Camg(0x800) + Chunk("BODY", std::string(400, 0))), kUnsupported},
    {"HAM with 24 planes", Form(Bmhd(10, 2, 24) + Camg(0x800) + Chunk("BODY", std::string(400, 0))), kUnsupported},
    {"CAMG short", Form(Bmhd(10, 2, 4) + Chunk("CAMG", std::string("\x08\x00", 2)) + Chunk("BODY", Body4(10, 2, false))), kBadHeader},
    {"compression 2", Form(Bmhd(10, 2, 4, 0, 2) + Chunk("BODY", Body4(10, 2, false))), "Unknown IFF compression method"},
    {"huge picture, small body", Form(Bmhd(65535, 65535, 24) + Chunk("BODY", std::string(64, 0))), kIncomplete},
    {"huge packed picture, small body", Form(Bmhd(65535, 65535, 24, 0, 1) + Chunk("BODY", std::string(64, 0))), kIncomplete},
    {"uncompressed body one byte short", Form(Bmhd(10, 2, 4) + Chunk("BODY", Body4(10, 2, false).substr(1))), kIncomplete},
    {"ByteRun1 literal past the row end", Form(Bmhd(10, 1, 1, 0, 1) + Chunk("BODY", "\x02" "abc")), "Error decompressing IFF file, cannot load"},
    {"ByteRun1 repeat past the row end", Form(Bmhd(10, 1, 1, 0, 1) + Chunk("BODY", "\xFD" "a")), "Error decompressing IFF file, cannot load"},
    {"ByteRun1 run past the row end, 24 planes", Form(Bmhd(10, 1, 24, 0, 1) + Chunk("BODY", "\xFD" "a" + std::string(60, 0))), "The IFF File is Damaged -- Cannot Load"},
    {"ByteRun1 data end inside a row", Form(Bmhd(16, 1, 1, 0, 1) + Chunk("BODY", "\x01" "a")), kIncomplete},
    {"ByteRun1 literal does not read into the next chunk", Form(Bmhd(16, 1, 1, 0, 1) + Chunk("BODY", "\x01" "a") + Chunk("ANNO", "bcdefgh")), kIncomplete},
    {"ByteRun1 of a later row past the body", Form(Bmhd(16, 3, 1, 0, 1) + Chunk("BODY", "\x01" "ab" "\x01" "cd" "\x80\x80")), kIncomplete},
    {"CMAP bigger than 256 entries", Form(Bmhd(10, 2, 4) + Chunk("CMAP", cmap257) + Chunk("BODY", Body4(10, 2, false))), "Illegal colormap in IFF file"},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  for (const auto &c : cases) {
    // Two guards, so that the read from memory and the read from the file each start with a handle
    // of their own.
    DibGuard a, b;
    EXPECT_EQ(c.message, Decode(c.bytes, &a.h, rec)) << c.what;
    /* the file through the LBM type: the message still names IFF */
    EXPECT_EQ(c.message, LoadFile(dir.file("damaged.lbm"), c.bytes, FMT_TypeIndexLBM, &b.h, rec)) << c.what << " (file)";
  }
}

TEST(IffRead, LoadInformation)
{
  static const struct {
    const char *what;
    int planes, mapEntries;
    unsigned long camg;
    int bits, colours;
  } cases[] = {
    {"8 planes with a map", 8, 256, 0, 8, 256},
    {"HAM6", 6, 16, 0x800, 24, 0},
    {"24 planes", 24, 0, 0, 24, 0},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    std::string chunks = Bmhd(21, 5, c.planes, 0, 1);
    if (c.camg)
      chunks += Camg(c.camg);
    if (c.mapEntries)
      chunks += Cmap(c.mapEntries);
    chunks += Chunk("BODY", BodyData(21, 5, c.planes, false, true, [](int x, int y) { return (uint32_t)(x * y); }));
    // All three cases expect the same creator, so a string kept from the load before could hide a
    // load that sets none.
    DIS_SetInfoString(DIS_CREATOR, NULL);
    DibGuard dib;
    ASSERT_EQ("open", Decode(Form(chunks), &dib.h, rec)) << c.what;
    EXPECT_EQ(21, DIS_Info.width) << c.what;
    EXPECT_EQ(5, DIS_Info.height) << c.what;
    // This is 1 even for 24 planes, and the depth is 24 for HAM6: the values describe the decoded
    // image and not the planes of the file. Only the compression flag comes from the file's side.
    EXPECT_EQ(1, DIS_Info.planes) << c.what;
    EXPECT_EQ(0, DIS_Info.gray) << c.what;
    EXPECT_EQ(1, DIS_Info.compressed) << c.what;
    EXPECT_EQ(c.bits, DIS_Info.bitsPerPixel) << c.what;
    EXPECT_EQ(c.colours, DIS_Info.colors) << c.what;
    EXPECT_EQ(DIS_TYPE_RASTER, DIS_Info.type) << c.what;
    EXPECT_EQ(1, DIS_Info.version) << c.what;
    EXPECT_STREQ("Amiga", DIS_Info.creator ? DIS_Info.creator : "(none)") << c.what;
  }
}

/* Both types read through the registry, by name and through the auto-detect type */
TEST(IffRead, BothTypesByName)
{
  Picture c = {"4 planes", 14, 3, 4, 0, 1, 16, 0, 0, 8, 16};
  std::string bytes = Build(c);
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  static const char *const names[] = {"pic.iff", "pic.lbm", "PIC.LBM"};
  for (const char *name : names) {
    DibGuard dib;
    EXPECT_EQ("open", LoadFile(dir.file(name), bytes, FMT_TypeIndexAuto, &dib.h, rec)) << name;
    // The check above is an EXPECT, so that the remaining names are still tried after a failure;
    // the pixels are therefore compared only if there is an image.
    if (dib.h) {
      EXPECT_EQ("", ComparePixels(dib.h, c.width, c.height, [&](int x, int y) { return Expected(c, x, y); })) << name;
    }
  }
  /* a file that cannot be opened fails without a message */
  HDIB out = NULL;
  // Drops what the loads above recorded, so that an empty list below speaks for this one call.
  rec.clear();
  EXPECT_FALSE(IFF_Load(dir.file("missing.iff").c_str(), &out));
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

}  // namespace
