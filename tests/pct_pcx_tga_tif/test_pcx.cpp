/* The PCX and PCC codec: ImageMagick's readings, the colour-table rules, the run coding,
   round trips, damaged files and failed writes. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "codecs_support.h"
#include "qvglobals.h"
#include "fmt.h"
#include "fmtio.h"
#include "loadinfo.h"
#include "pcx.h"
#include <set>

namespace {

using cta::DibHolder;

/* A 128-byte header; map16 gives the 16 header colours as 0xRRGGBB */
static std::string Header(int version, int bpp, int planes, int xmin, int ymin, int xmax, int ymax,
                          int bpl, const std::vector<uint32_t> &map16 = {}, int manufacturer = 10)
{
  // The fields land at the offsets the tests read back from written files: bits per pixel at 3,
  // the window words at 4 to 11, the colour map at 16, planes at 65 and bytes per line at 66.
  std::string s;
  s += (char)manufacturer;
  s += (char)version;
  s += (char)1;
  s += (char)bpp;
  // The window is inclusive at both ends, so xmin 0 and xmax 1 describe an image two pixels wide.
  s += qvt::Le16(xmin);
  s += qvt::Le16(ymin);
  s += qvt::Le16(xmax);
  s += qvt::Le16(ymax);
  s += qvt::Le16(72);
  s += qvt::Le16(72);
  for (int i = 0; i < 16; i++) {
    // Entries the caller leaves out are written as black, so an empty map still fills its 48 bytes
    // and the later fields keep their offsets.
    uint32_t c = i < (int)map16.size() ? map16[i] : 0;
    s += (char)(c >> 16);
    s += (char)(c >> 8);
    s += (char)c;
  }
  s += '\0';
  s += (char)planes;
  s += qvt::Le16(bpl);
  s += qvt::Le16(1);
  // 70 bytes are written so far; 58 more make the 128 after which the image data starts.
  s.append(58, '\0');
  return s;
}

/* Bytes as literal codes (values below 0xC0 only) */
static std::string Literal(const std::vector<int> &v)
{
  // Nothing checks the values, so callers also pass run codes on purpose: {0xC1, 0xFF} is a run of
  // one byte 0xFF.
  std::string s;
  for (int b : v)
    s += (char)b;
  return s;
}

// Builds the 769-byte palette that ends an 8-bit file: the marker byte 12, then red, green and
// blue for each of 256 entries. The parameter is a plain function pointer, so a lambda passed here
// cannot capture anything.
static std::string Trailer(uint32_t (*colour)(int))
{
  std::string s(1, '\x0c');
  for (int i = 0; i < 256; i++) {
    uint32_t c = colour(i);
    s += (char)(c >> 16);
    s += (char)(c >> 8);
    s += (char)c;
  }
  return s;
}

// Checks each fixture's raw header before loading it, so that a replaced fixture shows up as a
// wrong layout and not as a reader failure. The pixels are then compared with the .rgba file
// stored beside it, 37 x 23 for each fixture.
TEST(Pcx, ImageMagickReadings)
{
  static const struct {
    const char *file;
    int bpp, planes;   /* what the fixture must hold */
    int dibBits;
    cta::Match match;
  } cases[] = {
    {"pcx_pal8.pcx", 8, 1, 8, cta::EXACT_RGB},
    {"pcx_rgb24.pcx", 8, 3, 24, cta::EXACT_RGB},
    /* ImageMagick reads a 1-bit file with 0 as white whatever its map holds; here 0 is
       black and 1 white, so every pixel must be the opposite of its reading */
    {"pcx_bw1.pcx", 1, 1, 1, cta::INVERTED},
    {"pcx_pal2.pcx", 2, 1, 4, cta::EXACT_RGB},
    {"pcx_pal4.pcx", 1, 4, 4, cta::EXACT_RGB},
    /* 8 colours in three planes of 1 bit, as netpbm's writer makes them */
    {"pcx_pal3.pcx", 1, 3, 4, cta::EXACT_RGB},
    {"pcx_rgba32.pcx", 8, 4, 32, cta::EXACT_RGBA},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    std::string path = qvt::FixturePath(c.file);
    std::string bytes = qvt::ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 128u) << c.file;
    EXPECT_EQ(c.bpp, bytes[3]) << c.file << ": fixture bits per pixel";
    EXPECT_EQ(c.planes, bytes[65]) << c.file << ": fixture planes";
    DibHolder dib;
    ASSERT_TRUE(PCX_Load(path.c_str(), &dib.h)) << c.file << ": " << rec.last();
    EXPECT_EQ(c.dibBits, qvt::DibHeader(dib.h).biBitCount) << c.file;
    // The comparison returns a description of what differs, and an empty string means the pixels
    // match in the way the case asks for.
    EXPECT_EQ("", cta::CompareWithRgba(dib.h, qvt::ReadFileBytes(path + ".rgba"), 37, 23, c.match))
        << c.file;
    // DIS_Info is global and describes the latest load, so it has to be read before the next file
    // is loaded.
    EXPECT_EQ(c.planes, DIS_Info.planes) << c.file;
    EXPECT_EQ(c.bpp, DIS_Info.bitsPerPixel) << c.file;
    EXPECT_EQ(5, DIS_Info.version) << c.file;
    EXPECT_EQ(1, DIS_Info.compressed) << c.file;
  }
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();

  /* the 8-colour file shows its 8 colours */
  DibHolder eight;
  ASSERT_TRUE(PCX_Load(qvt::FixturePath("pcx_pal3.pcx").c_str(), &eight.h));
  // Counting distinct colours catches a reader that drops a plane: with two of the three planes
  // there could be at most 4.
  std::set<uint32_t> colours;
  for (int y = 0; y < 23; y++)
    for (int x = 0; x < 37; x++)
      colours.insert(qvt::DibColour(eight.h, x, y));
  EXPECT_EQ(8u, colours.size());
}

// Builds one tiny file per case and looks only at its two pixels. Index 0 and the top index are
// enough to tell the header map, the grey ramps and the trailer apart.
TEST(Pcx, ColourTables)
{
  const std::vector<uint32_t> map = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0x112233, 0x445566,
                                     0x778899, 0xAABBCC, 0x010203, 0x040506, 0x070809, 0x0A0B0C,
                                     0xF0E0D0, 0xC0B0A0, 0x908070, 0x605040};
  /* a 2 x 1 image: pixels 0 and the highest value */
  static const struct {
    const char *what;
    int version, bpp, planes;
    const char *kind;      /* "map", "grey15", "ramp", "bw", "trailer", "none" */
    int grey;
  } cases[] = {
    {"4 planes, version 5: header map", 5, 1, 4, "map", 0},
    {"4 planes, version 3: grey levels of 15", 3, 1, 4, "grey15", 1},
    {"2 bits, version 5: first 4 map entries", 5, 2, 1, "map", 0},
    {"2 bits, version 3: grey levels to white", 3, 2, 1, "ramp", 1},
    {"3 planes, version 5: first 8 map entries", 5, 1, 3, "map", 0},
    {"3 planes, version 3: grey levels to white", 3, 1, 3, "ramp", 1},
    {"1 bit, version 5: black and white whatever the map", 5, 1, 1, "bw", 1},
    {"1 bit, version 3", 3, 1, 1, "bw", 1},
    {"8 bits, version 5, trailer", 5, 8, 1, "trailer", 0},
    {"8 bits, version 5, no trailer: grey ramp", 5, 8, 1, "ramp", 1},
    {"8 bits, version 3: grey ramp", 3, 8, 1, "ramp", 1},
    {"8 bits, version 4, trailer", 4, 8, 1, "trailer", 0},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    // Bits per pixel over all planes give the highest index: 4 planes of 1 bit give 15, one plane
    // of 2 bits gives 3.
    int product = c.bpp * c.planes;
    int top = (1 << product) - 1;
    std::string file = Header(c.version, c.bpp, c.planes, 0, 0, 1, 0, 2, map);
    if (c.planes > 1) {
      /* pixel 0 = 0, pixel 1 = 7 or 15: each plane byte 0b01000000 */
      for (int p = 0; p < c.planes; p++)
        file += Literal({0x40, 0x00});
    } else if (c.bpp == 8) {
      // The second pixel is 255, which as a plain byte would be read as a run code, so it is
      // written as a run of one.
      file += Literal({0, 0xC1, 0xFF});
    } else {
      // Pixel 1 goes just below the top pixel's bits: 3 << 4 is 0x30 at 2 bits, and 1 << 6 is 0x40
      // at 1 bit. Both stay below 0xC0 and can be literal bytes.
      file += Literal({top << (8 - 2 * c.bpp), 0});   /* pixel 0 = 0, pixel 1 = top */
    }
    std::string trailerless = file;
    if (!strcmp(c.kind, "trailer"))
      file += Trailer([](int i) { return (uint32_t)(i * 0x010203) & 0xFFFFFF; });
    else if (c.bpp == 8)
      file += std::string(769, '\x0b');   /* enough bytes, but no 12 where the trailer starts */
    DibHolder dib;
    ASSERT_TRUE(cta::LoadBytes(PCX_LoadFromCursor, file, &dib.h)) << c.what << ": " << rec.last();
    // Index 0 is black in every kind but "map", so only that branch changes want0.
    uint32_t want0 = 0, wantTop = 0;
    if (!strcmp(c.kind, "map")) {
      want0 = map[0];
      wantTop = map[top];
    } else if (!strcmp(c.kind, "grey15")) {
      // The 16 levels go up in steps of 15, so the top one is 15 * 15 = 225 and falls short of
      // white.
      wantTop = 225 * 0x010101u;
    } else if (!strcmp(c.kind, "ramp") || !strcmp(c.kind, "bw")) {
      wantTop = 0xFFFFFF;
    } else if (!strcmp(c.kind, "trailer")) {
      // The product is 0x10100FD and the mask drops the carry, leaving 0x0100FD. The trailer was
      // built with the same mask, so both sides agree.
      wantTop = (255 * 0x010203) & 0xFFFFFF;
    }
    // DibColour gives pixels without alpha of their own an alpha of 0xFF, hence the constant in
    // the expected value.
    EXPECT_EQ(0xFF000000u | want0, qvt::DibColour(dib.h, 0, 0)) << c.what;
    EXPECT_EQ(0xFF000000u | wantTop, qvt::DibColour(dib.h, 1, 0)) << c.what;
    EXPECT_EQ(c.grey, DIS_Info.gray) << c.what;
    if (!strcmp(c.kind, "grey15")) {
      const BYTE *block = (const BYTE *)GlobalLock(dib.h);
      // The colour table follows the 40-byte bitmap header directly. The pointer is good only
      // while the block is locked.
      const RGBQUAD *t = (const RGBQUAD *)(block + 40);
      for (int i = 0; i < 16; i++)
        EXPECT_EQ(i * 15, t[i].rgbRed) << "grey level " << i;
      GlobalUnlock(dib.h);
    }
  }
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

/* Every layout of planes and bits that a header can name either decodes to its pixels or is
   refused with the reader's message: none loads as a picture left zero. One plane of 1, 2, 4
   or 8 bits, three or four planes of 1 bit (bit p of each pixel in plane p) and three or four
   planes of 8 bits (red, green, blue, alpha) decode. */
TEST(Pcx, EveryLayoutDecodesOrIsRefused)
{
  const std::vector<uint32_t> map = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0x112233, 0x445566,
                                     0x778899, 0xAABBCC, 0x010203, 0x040506, 0x070809, 0x0A0B0C,
                                     0xF0E0D0, 0xC0B0A0, 0x908070, 0x605040};
  // At 11 pixels a 1-bit row ends inside its second byte and a 2-bit row inside its third, so rows
  // with unused trailing bits are covered too.
  const int W = 11, H = 3;
  static const struct {
    int planes, bpp;
    int dibBits;   /* 0: refused */
  } cases[] = {
    {1, 1, 1}, {1, 2, 4}, {1, 3, 0}, {1, 4, 4}, {1, 5, 0}, {1, 8, 8}, {1, 16, 0}, {1, 24, 0},
    {2, 1, 0}, {2, 4, 0}, {2, 8, 0},
    {3, 1, 4}, {3, 2, 0}, {3, 4, 0}, {3, 5, 0}, {3, 8, 24},
    {4, 1, 4}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {4, 6, 0}, {4, 8, 32},
    {5, 1, 0}, {8, 1, 0},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    int product = c.planes * c.bpp;
    // With three or four 8-bit planes each plane holds a colour channel; in the other accepted
    // layouts the planes together form a palette index.
    bool channels = c.bpp == 8 && c.planes >= 3;
    /* a pixel's index (products below 9), or its value in plane p (8-bit planes) */
    auto index = [&](int x, int y) { return (x + 3 * y) % (1 << (product < 9 ? product : 8)); };
    // The plane number is part of the value, so two planes read in the wrong order give a wrong
    // colour.
    auto channel = [](int x, int y, int p) { return (x * 41 + y * 73 + p * 97) & 0xFF; };
    // Bytes for one plane of a row, rounded up to an even count: 11 pixels of 2 bits are 22 bits,
    // so 3 bytes, stored as 4.
    int bpl = (W * c.bpp + 7) / 8;
    bpl += bpl & 1;
    std::string file = Header(5, c.bpp, c.planes, 0, 0, W - 1, H - 1, bpl, map);
    for (int y = 0; y < H; y++)
      for (int p = 0; p < c.planes; p++) {
        // Each plane starts from zeroes, because the loop below only sets bits and the padding at
        // the end must hold something defined.
        std::vector<int> plane(bpl, 0);
        for (int x = 0; x < W; x++) {
          int v;
          if (channels)
            v = channel(x, y, p);
          else if (c.planes == 1)
            v = index(x, y);
          else   /* the plane's share of the index: bits p * bpp on */
            v = (index(x, y) >> (p * c.bpp)) & ((1 << c.bpp) - 1);
          // For x = 3 at 2 bits with v = 2, the first bit goes to position 6 and sets 0x02 in byte
          // 0; the second is 0 and leaves the byte alone.
          for (int b = 0; b < c.bpp; b++) {
            int bit = x * c.bpp + b;   /* the pixel's bits, most significant first */
            if ((v >> (c.bpp - 1 - b)) & 1)
              plane[bit / 8] |= 0x80 >> (bit % 8);
          }
        }
        // Coding every byte as a run of one avoids sorting out the values from 0xC0 up, which
        // cannot stand as literal bytes.
        for (int byte : plane)
          file += Literal({0xC1}) + (char)byte;   /* each byte a run of one */
      }
    // Eight planes of 1 bit also have a product of 8, so the plane count is tested as well; that
    // layout is refused and gets no palette.
    if (product == 8 && c.planes == 1)
      file += Trailer([](int i) { return (uint32_t)(i * 0x030507) & 0xFFFFFF; });
    std::string what = std::to_string(c.planes) + " planes of " + std::to_string(c.bpp) + " bits";
    // Boxes are counted per layout, so those of the previous case must go first.
    rec.clear();
    DibHolder dib;
    BOOL loaded = cta::LoadBytes(PCX_LoadFromCursor, file, &dib.h);
    if (!c.dibBits) {
      EXPECT_FALSE(loaded) << what;
      // A refused load must also leave the caller's handle NULL.
      EXPECT_EQ(NULL, dib.h) << what;
      ASSERT_EQ(1u, rec.boxes.size()) << what;
      EXPECT_EQ("Unsupported PCX format", rec.boxes[0].text) << what;
      continue;
    }
    ASSERT_TRUE(loaded) << what << ": " << rec.last();
    EXPECT_TRUE(rec.boxes.empty()) << what << ": " << rec.last();
    EXPECT_EQ(c.dibBits, qvt::DibHeader(dib.h).biBitCount) << what;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        // The expected colour comes from the channels, from black and white, from the trailer or
        // from the header map, in step with how the file was built above. With four channels the
        // last one is alpha; otherwise the pixel is opaque.
        uint32_t want;
        if (channels)
          want = (c.planes == 4 ? (uint32_t)channel(x, y, 3) << 24 : 0xFF000000u) |
                 (uint32_t)channel(x, y, 0) << 16 | (uint32_t)channel(x, y, 1) << 8 |
                 (uint32_t)channel(x, y, 2);
        else if (product == 1)
          want = index(x, y) ? 0xFFFFFFFFu : 0xFF000000u;
        else if (product == 8)
          want = 0xFF000000u | (((uint32_t)index(x, y) * 0x030507) & 0xFFFFFF);
        else
          want = 0xFF000000u | map[index(x, y)];
        uint32_t got = qvt::DibColour(dib.h, x, y);
        if (got != want) {
          ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") " << std::hex << got
                        << ", expected " << want;
          // Ends the outer loop as well, so a layout that decodes wrongly reports its first bad
          // pixel and not all 33.
          y = H;
          break;
        }
      }
  }
}

// A run may carry on past the end of a row. The reader asks once whether to go on, then cuts the
// run at the row end and takes the next code for the next row.
TEST(Pcx, RunsCrossingTheScanLine)
{
  /* a 4 x 2 8-bit image whose first run is 6 bytes long */
  std::string file = Header(5, 8, 1, 0, 0, 3, 1, 4) + Literal({0xC6, 7, 1, 2, 3, 4, 5}) +
                     std::string(769, '\x0b');
  static const struct {
    int answer;
    BOOL loaded;
  } cases[] = {{IDYES, TRUE}, {IDNO, FALSE}};
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    rec.clear();
    // The recorder gives this answer when the reader puts its question.
    rec.answer = c.answer;
    DibHolder dib;
    EXPECT_EQ(c.loaded, cta::LoadBytes(PCX_LoadFromCursor, file, &dib.h)) << c.answer;
    ASSERT_EQ(1u, rec.boxes.size()) << "asked once, answer " << c.answer;
    EXPECT_EQ("Error encountered decompressing PCX file.  Continue to load?", rec.boxes[0].text);
    if (c.loaded) {
      /* the run is cut at the end of the first line; the second line follows it */
      for (int x = 0; x < 4; x++)
        EXPECT_EQ(0xFF070707u, qvt::DibColour(dib.h, x, 0)) << x;
      // The 769 filler bytes hold no marker 12, so the palette is the grey ramp and index 1 shows
      // as 0x010101. The second row uses bytes 1 to 4, and the 5 is left over.
      EXPECT_EQ(0xFF010101u, qvt::DibColour(dib.h, 0, 1));
      EXPECT_EQ(0xFF040404u, qvt::DibColour(dib.h, 3, 1));
    } else {
      EXPECT_EQ(NULL, dib.h);
    }
  }

  /* after Yes, later crossings in the same file are cut without asking; the next file asks
     again */
  std::string twice = Header(5, 8, 1, 0, 0, 1, 2, 2) + Literal({0xC3, 9, 0xC3, 8, 0xC3, 7}) +
                      std::string(769, '\x0b');
  // Drops the box from the No case so that the counting below starts at zero. It is not cleared
  // between the two loads: each has three crossing runs but may add only one box, giving totals of
  // 1 and 2.
  rec.clear();
  rec.answer = IDYES;
  for (int load = 1; load <= 2; load++) {
    DibHolder dib;
    EXPECT_TRUE(cta::LoadBytes(PCX_LoadFromCursor, twice, &dib.h));
    EXPECT_EQ((size_t)load, rec.boxes.size()) << "load " << load;
  }
}

// Calls the row encoder directly and compares its exact bytes. A run code is 0xC0 plus the length,
// so 63 is the longest run, and a lone byte from 0xC0 up needs a code in front.
TEST(Pcx, RunCoding)
{
  static const struct {
    const char *what;
    std::vector<int> in;
    std::vector<int> out;
  } cases[] = {
    {"single bytes", {1, 2, 3}, {1, 2, 3}},
    {"a single high byte", {0xC5}, {0xC1, 0xC5}},
    {"a pair", {4, 4}, {0xC2, 4}},
    {"62 equal", std::vector<int>(62, 9), {0xFE, 9}},
    {"63 equal", std::vector<int>(63, 9), {0xFF, 9}},
  };
  for (const auto &c : cases) {
    // In the worst case each input byte becomes two, as when single high bytes are coded as runs
    // of one; the buffer allows for that and a little more.
    std::vector<BYTE> in(c.in.begin(), c.in.end()), out(in.size() * 2 + 2);
    DWORD n = PCX_EncodeRow(in.data(), (DWORD)in.size(), out.data());
    EXPECT_EQ(c.out, std::vector<int>(out.begin(), out.begin() + n)) << c.what;
  }
  /* 64 equal bytes: a full run, then the byte alone (or as a run of 1 when it is high) */
  for (int v : {0x21, 0xD0}) {
    std::vector<BYTE> in(64, (BYTE)v), out(130);
    DWORD n = PCX_EncodeRow(in.data(), 64, out.data());
    // For 0x21 the result is FF 21 21. For 0xD0 the byte left over needs its own run code, so it
    // is FF D0 C1 D0.
    std::vector<int> want = {0xFF, v};
    if (v >= 0xC0)
      want.push_back(0xC1);
    want.push_back(v);
    EXPECT_EQ(want, std::vector<int>(out.begin(), out.begin() + n)) << "64 x " << v;
  }
  /* 127 equal bytes: two full runs and one more */
  std::vector<BYTE> in(127, 5), out(260);
  DWORD n = PCX_EncodeRow(in.data(), 127, out.data());
  EXPECT_EQ((std::vector<int>{0xFF, 5, 0xFF, 5, 5}), std::vector<int>(out.begin(), out.begin() + n));
}

// Makes the image that the round-trip and failed-write tests save. The table is in RGBQUAD order,
// blue first: entry 1 is blue 8, green 199, red 17, and the round-trip test looks for that red and
// green in the file.
static HDIB PcxTestImage(int w, int h, int bits)
{
  // Stays empty at 24 bits, where pixels carry their own colour.
  std::vector<RGBQUAD> table;
  if (bits <= 8)
    for (int i = 0; i < (1 << bits); i++)
      table.push_back(RGBQUAD{(BYTE)(i * 5 + 3), (BYTE)(200 - i), (BYTE)(i * 17), 0});
  return qvt::MakeDib(w, h, bits, table, [bits](int x, int y) -> uint32_t {
    int v = x < 70 ? (x / 3 + y) : x * 7 + y;   /* runs on the left, changes on the right */
    if (bits <= 8)
      return (uint32_t)v & ((1u << bits) - 1);
    return ((uint32_t)(v * 3) & 0xFF) << 16 | ((uint32_t)(v * 5 + 1) & 0xFF) << 8 | ((uint32_t)(v ^ 0xC3) & 0xFF);
  });
}

// Saves, checks the raw header, loads again and compares colours. The widths sit around the
// 8-pixel byte boundary, and 150 reaches the part of the test image that changes at every pixel.
TEST(Pcx, RoundTrips)
{
  static const struct {
    int bits;
    int bpp, planes;   /* what the file must hold */
  } cases[] = {{1, 1, 1}, {4, 1, 4}, {8, 8, 1}, {24, 8, 3}};
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  std::string path = dir.file("rt.pcx");
  for (const auto &c : cases)
    for (int w : {1, 7, 8, 9, 33, 150}) {
      DibHolder src, back;
      src.h = PcxTestImage(w, 5, c.bits);
      ASSERT_TRUE(PCX_Save(path.c_str(), src.h, 1, 1, (WORD)c.bits)) << c.bits << " bits: " << rec.last();
      std::string bytes = qvt::ReadFileBytes(path);
      ASSERT_GE(bytes.size(), 128u);
      // A 4-bit image is stored as four planes of 1 bit, so its row length counts one plane only:
      // width 33 needs 5 bytes, rounded up to 6.
      int bpl = (w * c.bpp + 7) / 8;
      bpl += bpl & 1;
      EXPECT_EQ(10, bytes[0]);
      EXPECT_EQ(5, bytes[1]);
      EXPECT_EQ(c.bpp, bytes[3]) << c.bits;
      EXPECT_EQ(c.planes, bytes[65]) << c.bits;
      EXPECT_EQ(bpl, FMT_LE16((const BYTE *)bytes.data() + 66)) << c.bits << " bits, width " << w;
      // The file holds the last column and not the width, so a one-pixel image stores 0.
      EXPECT_EQ(w - 1, FMT_LE16((const BYTE *)bytes.data() + 8));
      if (c.bits == 8) {
        // Header and palette alone take 897 bytes; a valid file must be longer, and the check also
        // keeps the index on the next line in range.
        ASSERT_GT(bytes.size(), 128u + 769);
        EXPECT_EQ(12, bytes[bytes.size() - 769]) << "the 8-bit file ends with its palette";
      } else if (c.bits <= 4) {
        /* colours in the header map */
        EXPECT_EQ(17 % 256, (BYTE)bytes[16 + 3 + 0]) << "red of entry 1";
        EXPECT_EQ(199, (BYTE)bytes[16 + 3 + 1]) << "green of entry 1";
      }
      ASSERT_TRUE(PCX_Load(path.c_str(), &back.h)) << c.bits << " bits, width " << w << ": " << rec.last();
      EXPECT_EQ(c.bits, qvt::DibHeader(back.h).biBitCount);
      for (int y = 0; y < 5; y++)
        for (int x = 0; x < w; x++) {
          // Colours are compared, not indexes, so the header map or trailer has to survive the
          // trip along with the pixels.
          uint32_t want = qvt::DibColour(src.h, x, y), got = qvt::DibColour(back.h, x, y);
          if (c.bits == 1)
            want = qvt::DibPixel(src.h, x, y) ? 0xFFFFFFFFu : 0xFF000000u;   /* always black and white */
          if (want != got) {
            ADD_FAILURE() << c.bits << " bits, width " << w << ": pixel (" << x << ", " << y << ") "
                          << std::hex << got << ", expected " << want;
            y = 5;
            break;
          }
        }
    }

  /* 24 bits: the planes are red, green, blue */
  DibHolder rgb;
  // The bytes are all below 0xC0 and no two neighbours are equal, so each is written as itself.
  // Two pixels also make an even row without padding, which leaves exactly six bytes after the
  // header.
  rgb.h = qvt::MakeDib(2, 1, 24, {}, [](int x, int) { return x ? 0x112233u : 0x445566u; });
  ASSERT_TRUE(PCX_Save(path.c_str(), rgb.h, 1, 1, 24));
  std::string bytes = qvt::ReadFileBytes(path);
  EXPECT_EQ(Literal({0x44, 0x11, 0x55, 0x22, 0x66, 0x33}), bytes.substr(128)) << "R R G G B B";
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

// Covers depths the writer refuses, writes that run out of room at several points, and an output
// path that cannot be opened. Each must give exactly one message and leave the directory as it
// was.
TEST(Pcx, WriterRefusalsAndFailures)
{
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  std::string path = dir.file("out.pcx");
  static const struct {
    int bits;
    const char *message;
  } refused[] = {{32, "Cannot save 32-bit PCX files"}, {16, "Cannot save 16-bit PCX files"}};
  for (const auto &c : refused) {
    rec.clear();
    DibHolder dib;
    dib.h = qvt::MakeDib(4, 4, c.bits, {}, [](int x, int) { return (uint32_t)x * 0x1111; });
    EXPECT_FALSE(PCX_Save(path.c_str(), dib.h, 1, 1, (WORD)c.bits));
    ASSERT_EQ(1u, rec.boxes.size());
    EXPECT_EQ(c.message, rec.boxes[0].text);
    EXPECT_FALSE(qvt::FileExists(path)) << c.bits << ": no file is created";
  }

  static const struct {
    const char *what;
    int bits;
    unsigned long long limit;
  } full[] = {
    {"no room at all", 8, 0},
    {"room for part of the header", 8, 60},
    {"room for some rows", 24, 3000},
    {"no room for the palette", 8, 0},   /* limit set below: the image without its trailer */
  };
  // The loop goes by index because the last case works out its own limit.
  for (size_t i = 0; i < sizeof(full) / sizeof(full[0]); i++) {
    const auto &c = full[i];
    rec.clear();
    DibHolder dib;
    dib.h = PcxTestImage(150, 40, c.bits);
    unsigned long long limit = c.limit;
    if (i == 3) {
      // This full save gives the size to work from. It also leaves a file in place, so the failing
      // save that follows has something to preserve.
      ASSERT_TRUE(PCX_Save(path.c_str(), dib.h, 1, 1, 8));
      // Leaves room for the image and 100 bytes of the 769-byte palette, so the write fails inside
      // the palette.
      limit = qvt::ReadFileBytes(path).size() - 769 + 100;
    }
    // Empty when there is no file yet, which is how the checks below know whether to expect one
    // file in the directory or none.
    const std::string before = qvt::ReadFileBytes(path);
    FMT_SetWriteLimit(limit);
    BOOL ok = PCX_Save(path.c_str(), dib.h, 1, 1, (WORD)c.bits);
    // The limit stays in force until changed, so it is lifted straight after the save; otherwise
    // the next case's full save would fail too.
    FMT_SetWriteLimit(~0ull);
    EXPECT_FALSE(ok) << c.what;
    ASSERT_EQ(1u, rec.boxes.size()) << c.what;
    EXPECT_EQ("Cannot write file, check disk space", rec.boxes[0].text) << c.what;
    /* the partly written file goes; a file that was there keeps its bytes */
    EXPECT_EQ(before, qvt::ReadFileBytes(path)) << c.what;
    // Counting the directory's files also catches a leftover under another name.
    EXPECT_EQ(before.empty() ? 0u : 1u, qvt::FilesIn(dir.path())) << c.what;
  }

  rec.clear();
  DibHolder dib;
  dib.h = PcxTestImage(4, 4, 8);
  // The folder does not exist, so opening fails before anything is written, and the message
  // differs from that of a failed write.
  EXPECT_FALSE(PCX_Save(dir.file("no\\such\\dir.pcx").c_str(), dib.h, 1, 1, 8));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Cannot open output file, check disk space", rec.boxes[0].text);
}

// Each case breaks one thing in an otherwise plausible file and names the message it must give.
// After the table comes a file whose data stops early but which still loads.
TEST(Pcx, DamagedFiles)
{
  const std::string notLegal = "Not a legal PCX format file", unsupported = "Unsupported PCX format",
                    badHeader = "Illegal PCX File -- Bad Header", incomplete = "Incomplete PCX file, cannot load",
                    noMemory = "Not enough memory to load PCX image";
  // 64 literal bytes are more than the 16 that a 4 x 4 image of 8 bits needs, so most cases fail
  // for their header and not for missing data.
  const std::string body(64, '\x01');
  const std::string pal(769, '\x0b');
  // Several headers rely on signed fields: a window from -32768 to 32766 is 65535 wide, 0x8000
  // bytes per line is negative, and 0xF8 bits per pixel is -8. In the 1-bit case 17 pixels need 3
  // bytes but the line has 2.
  static const struct {
    const char *what;
    std::string bytes;
    std::string message;
  } cases[] = {
    {"empty file", "", notLegal},
    {"manufacturer 11", Header(5, 8, 1, 0, 0, 3, 3, 4, {}, 11) + body + pal, notLegal},
    {"header cut short", Header(5, 8, 1, 0, 0, 3, 3, 4).substr(0, 100), incomplete},
    {"version 2", Header(2, 8, 1, 0, 0, 3, 3, 4) + body + pal, unsupported},
    {"version byte 200", Header(200, 8, 1, 0, 0, 3, 3, 4) + body + pal, unsupported},
    {"xmax before xmin", Header(5, 8, 1, 10, 0, 3, 3, 4) + body + pal, badHeader},
    {"ymax before ymin", Header(5, 8, 1, 0, 5, 3, 3, 4) + body + pal, badHeader},
    {"width 65535", Header(5, 8, 1, -32768, 0, 32766, 3, 4) + body + pal, badHeader},
    {"bytes per line shorter than the width", Header(5, 8, 1, 0, 0, 9, 3, 4) + body + pal, badHeader},
    {"bytes per line 0", Header(5, 8, 1, 0, 0, 3, 3, 0) + body + pal, badHeader},
    {"negative bytes per line", Header(5, 8, 1, 0, 0, 3, 3, 0x8000) + body + pal, badHeader},
    {"1-bit line too short", Header(5, 1, 1, 0, 0, 16, 3, 2) + body, badHeader},
    {"no planes", Header(5, 8, 0, 0, 0, 3, 3, 4) + body + pal, badHeader},
    {"negative bits per pixel", Header(5, 0xF8, 1, 0, 0, 3, 3, 4) + body + pal, badHeader},
    {"two planes", Header(5, 8, 2, 0, 0, 3, 3, 4) + body + pal, unsupported},
    {"three planes of 16 bits", Header(5, 16, 3, 0, 0, 3, 3, 8) + body, unsupported},
    {"8 bits, file shorter than a palette", Header(5, 8, 1, 0, 0, 3, 3, 4) + body, incomplete},
    {"32767 x 32767 from a few bytes", Header(5, 8, 1, 0, 0, 32766, 32766, 32767) + body + pal, incomplete},
    {"24 bits, 32767 x 32767", Header(5, 8, 3, 0, 0, 32766, 32766, 32767) + body + pal, noMemory},
  };
  qvt::TempDir dir;
  /* the PCC type has the same reader, and its messages name PCX too */
  cta::FILELOADER asPcc = [](LPCSTR file, HDIB *out) { return FMT_LoadByType(file, out, FMT_TypeIndexPCC); };
  // Each case goes to the cursor loader and, as bad.pcc, to the loader picked by type; both must
  // give the same message.
  for (const auto &c : cases)
    cta::CheckDamaged(c.what, c.bytes, PCX_LoadFromCursor, asPcc, dir, "bad.pcc",
                      [&](const qvt::Box &box, const char *how) {
                        EXPECT_EQ(c.message, box.text) << c.what << how;
                      });

  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);

  /* data that ends inside the image: the decoder stops at the end of what was read and the
     rows it cannot fill stay zero */
  std::string cut = Header(5, 8, 3, 0, 0, 39, 9, 40) + std::string(60, '\x05');
  rec.clear();
  DibHolder dib;
  // The 60 bytes fill the 40 of the first red plane and 20 of the green one. Hence pixel 19 has
  // red and green, pixel 25 only red, and the last row nothing.
  ASSERT_TRUE(cta::LoadBytes(PCX_LoadFromCursor, cut, &dib.h)) << rec.last();
  EXPECT_EQ(0xFF050500u, qvt::DibColour(dib.h, 19, 0)) << "red and green from the data";
  EXPECT_EQ(0xFF050000u, qvt::DibColour(dib.h, 25, 0)) << "green past the data";
  EXPECT_EQ(0xFF000000u, qvt::DibColour(dib.h, 39, 9));
  // Unlike the 8-bit case without room for a palette, a short 24-bit file loads without any
  // message.
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

}  // namespace
