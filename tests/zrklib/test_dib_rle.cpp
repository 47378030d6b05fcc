/* RLE8/RLE4 coding, 16-to-24 widening, alignment repair, colour-table removal. */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "qvt_support.h"
#include "dibops_int.h"

namespace {

// Drives the DIB coding helpers through hand-built bitmaps and compares results byte for byte or
// pixel by pixel. The row coders are checked first on bare buffers, then whole images go through
// ZRKI_DIB_Compress in both directions, and the widening, alignment and colour-table helpers
// follow. Whole-image cases build a global block, mostly under a qvt::Recorder that collects error
// messages, then check the result, the messages and often that no lock is left on the handle.
// MakeRaw lets the header disagree with the data behind it, which is how damaged input is
// produced.
typedef std::vector<BYTE> Bytes;

// Turns bytes into text so that a failed EXPECT_EQ prints both sequences readably. Because the
// length shapes the text, one comparison checks the byte count as well as the contents.
std::string Hex(const BYTE *p, size_t n)
{
  std::string s;
  // Two hex digits, a space and the terminator fill exactly four characters.
  char b[4];
  for (size_t i = 0; i < n; i++) {
    snprintf(b, sizeof(b), "%02X ", p[i]);
    s += b;
  }
  return s;
}
std::string Hex(const Bytes &v) { return Hex(v.data(), v.size()); }

/* Memory whose last usable byte sits just before a page that cannot be touched: a read or
   write past the end faults at once. */
class Guarded {
public:
  // Rounds n up to whole pages and adds one more as the barrier. With 4096-byte pages, n = 14
  // gives two pages and p_ = base_ + 4096 - 14. With n = 0 only the barrier page exists and get()
  // equals end(), so even the first read faults.
  explicit Guarded(size_t n) : n_(n)
  {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    page_ = si.dwPageSize;
    size_t pages = (n + page_ - 1) / page_ + 1;
    base_ = (BYTE *)VirtualAlloc(NULL, pages * page_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    DWORD old;
    VirtualProtect(base_ + (pages - 1) * page_, page_, PAGE_NOACCESS, &old);
    // Placing the buffer against the barrier makes end() the first untouchable byte. The price is
    // that get() has no particular alignment, and a small step before the start of a non-empty
    // buffer usually lands in committed memory without a fault.
    p_ = base_ + (pages - 1) * page_ - n;
  }
  // MEM_RELEASE needs the address VirtualAlloc returned and a size of 0, so base_ is kept apart
  // from p_.
  ~Guarded() { VirtualFree(base_, 0, MEM_RELEASE); }
  BYTE *get() { return p_; }
  BYTE *end() { return p_ + n_; }
private:
  size_t n_, page_;
  BYTE *base_, *p_;
};

/* A packed DIB with an exact-size block: header, `colors` entries, then `data`. */
HGLOBAL MakeRaw(int width, int height, int bits, DWORD compression, int colors, const Bytes &data,
                DWORD sizeImage)
{
  // The block is sized from the real data, while sizeImage goes into the header unchecked. Two
  // colours and 10 data bytes give 40 + 8 + 10 = 58 bytes, whatever biSizeImage claims.
  size_t size = 40 + colors * 4 + data.size();
  // Zero-filled memory leaves the header fields not set below, and the fourth byte of each colour
  // entry, at 0.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  BYTE *p = (BYTE *)GlobalLock(h);
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)p;
  bi->biSize = 40;
  bi->biWidth = width;
  bi->biHeight = height;
  bi->biPlanes = 1;
  bi->biBitCount = (WORD)bits;
  bi->biCompression = compression;
  bi->biSizeImage = sizeImage;
  bi->biClrUsed = (DWORD)colors;
  // A grey ramp: entry 15 is 15 * 17 = 255, and larger tables wrap around in the BYTE cast.
  for (int i = 0; i < colors; i++)
    p[40 + i * 4] = p[40 + i * 4 + 1] = p[40 + i * 4 + 2] = (BYTE)(i * 17);
  // An empty vector may return a null data() pointer, which must not reach memcpy.
  if (!data.empty())
    memcpy(p + 40 + colors * 4, data.data(), data.size());
  GlobalUnlock(h);
  return h;
}

/* Pixel bytes (after header and table) of a block, biSizeImage of them */
Bytes PixelBytes(HGLOBAL h)
{
  // The caller must pass a block whose biSizeImage is filled in and truthful: it alone sets the
  // number of bytes copied, and a value of 0 would give an empty result.
  BYTE *p = (BYTE *)GlobalLock(h);
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)p;
  size_t off = 40 + ZRKI_DIB_PaletteSize(bi);
  Bytes v(p + off, p + off + bi->biSizeImage);
  GlobalUnlock(h);
  return v;
}

TEST(Rle, Rle8RowEncodings)
{
  // These rows pin the encoder's exact choices, so a different but equally decodable coding fails
  // too. Counts 0, 1 and 2 after a zero byte are escapes in RLE8, so a literal needs at least
  // three bytes; the lone 3 between runs therefore becomes (1, 3), and the 3, 4 pair becomes (1,
  // 3), (1, 4). Each code ends with 0, 0, the end of line.
  static const struct {
    const char *name;
    Bytes row;      /* the whole padded row */
    Bytes code;
  } cases[] = {
    {"run, literal over two 9s, padding run",
     {5, 5, 5, 5, 1, 2, 3, 9, 9, 0, 0, 0},
     {0x04, 0x05, 0x00, 0x05, 0x01, 0x02, 0x03, 0x09, 0x09, 0x00, 0x03, 0x00, 0x00, 0x00}},
    {"one byte between runs", {7, 7, 7, 3, 8, 8, 8, 8}, {3, 7, 1, 3, 4, 8, 0, 0}},
    {"two bytes between runs", {7, 7, 7, 3, 4, 8, 8, 8}, {3, 7, 1, 3, 1, 4, 3, 8, 0, 0}},
    {"even literal, no pad", {1, 2, 3, 4}, {0, 4, 1, 2, 3, 4, 0, 0}},
    {"short tail taken whole", {9, 9, 1, 2}, {0, 4, 9, 9, 1, 2, 0, 0}},
    {"pair then run", {6, 6, 7, 7, 7, 7, 7, 7}, {1, 6, 1, 6, 6, 7, 0, 0}},
  };
  for (const auto &c : cases) {
    BYTE out[600];
    // The length passed is that of the padded row, so padding bytes are coded like pixels. In the
    // first case they become the run (3, 0).
    DWORD n = ZRKI_RLE8_EncodeRow(c.row.data(), (DWORD)c.row.size(), out, sizeof(out));
    EXPECT_EQ(Hex(c.code), Hex(out, n)) << c.name;
  }

  /* counts are capped at 255: a run of 260 and a literal stretch of 300 */
  Bytes run(260, 6);
  BYTE out[1000];
  // 260 equal bytes split into 255 + 5, since a count has to fit in one byte.
  DWORD n = ZRKI_RLE8_EncodeRow(run.data(), 260, out, sizeof(out));
  EXPECT_EQ(Hex({255, 6, 5, 6, 0, 0}), Hex(out, n)) << "run of 260";
  Bytes lit(300);
  // Neighbouring values differ by 7, or by 8 at index 256, and neither is 0 modulo 256. No two
  // adjacent bytes are equal, so the encoder finds no run to break the literal.
  for (int i = 0; i < 300; i++)
    lit[i] = (BYTE)(i * 7 + i / 256);
  n = ZRKI_RLE8_EncodeRow(lit.data(), 300, out, sizeof(out));
  // The first literal fills offsets 0 to 257: two lead bytes, 255 values and a pad. The second
  // starts at 258 with its count at 259, and its pad and the end of line bring the total to 308.
  ASSERT_EQ(2u + 255 + 1 + 2 + 45 + 1 + 2, n) << "literal of 255 (padded) then 45 (padded)";
  EXPECT_EQ(0, out[0]);
  EXPECT_EQ(255, out[1]);
  EXPECT_EQ(0, out[2 + 255]) << "pad after an odd literal";
  EXPECT_EQ(45, out[259]);
  /* a buffer too small is refused, not overrun */
  EXPECT_EQ(0u, ZRKI_RLE8_EncodeRow(lit.data(), 300, out, 100));
}

TEST(Rle, Rle4RowEncodings)
{
  // Counts here are pixels, two to a byte, so a literal of three bytes is written as (0, 6) and
  // still gets a pad byte because its byte count is odd. In the 12-pixel case the three remaining
  // bytes are too few for another literal and go out as pairs: 6 + 2 + 2 + 2 = 12.
  static const struct {
    const char *name;
    int width;
    Bytes row;
    Bytes code;
  } cases[] = {
    {"5 pixels: pairs as (02, b), last pixel (01, b)", 5, {0x12, 0x34, 0x50, 0},
     {2, 0x12, 2, 0x34, 1, 0x50, 0, 0}},
    {"equal bytes run", 10, {0x77, 0x77, 0x77, 0x77, 0x77, 0, 0, 0}, {10, 0x77, 0, 0}},
    {"literal of three stops with three bytes left", 12, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0},
     {0, 6, 0x12, 0x34, 0x56, 0, 2, 0x78, 2, 0x9A, 2, 0xBC, 0, 0}},
    {"literal stops where three equal bytes follow", 20,
     {0x12, 0x34, 0x56, 0x78, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0, 0},
     {0, 8, 0x12, 0x34, 0x56, 0x78, 12, 0xAA, 0, 0}},
    {"three bytes only", 6, {1, 1, 1, 0}, {2, 1, 2, 1, 2, 1, 0, 0}},
    {"one pixel", 1, {0xF0, 0, 0, 0}, {1, 0xF0, 0, 0}},
  };
  for (const auto &c : cases) {
    BYTE out[600];
    // Takes the width in pixels rather than the padded row size, so padding is not coded, unlike
    // in the RLE8 encoder.
    DWORD n = ZRKI_RLE4_EncodeRow(c.row.data(), c.width, out, sizeof(out));
    EXPECT_EQ(Hex(c.code), Hex(out, n)) << c.name;
  }
  /* runs are capped at 127 bytes (254 pixels) */
  Bytes run(132, 0x5A);
  BYTE out[600];
  DWORD n = ZRKI_RLE4_EncodeRow(run.data(), 260, out, sizeof(out));
  EXPECT_EQ(Hex({254, 0x5A, 2, 0x5A, 2, 0x5A, 2, 0x5A, 0, 0}), Hex(out, n));
}

/* Whole images: the header and the end mark */
TEST(Rle, CompressWholeImage)
{
  // Nine pixels pad to 12 bytes a row, hence the image size of 24.
  Bytes rows = {5, 5, 5, 5, 1, 2, 3, 9, 9, 0, 0, 0, /* bottom */ 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0};
  HGLOBAL src = MakeRaw(9, 2, 8, BI_RGB, 16, rows, 24);
  qvt::Recorder rec(ZRKI_ERR_SetErrorMethod);
  HGLOBAL rle = ZRKI_DIB_Compress(src, FALSE, BI_RLE8);
  ASSERT_TRUE(rle != NULL);
  // The last row gets its own end of line before the end-of-bitmap mark 0, 1, so the coded size is
  // 14 + 6 + 2 = 22.
  Bytes want = {0x04, 0x05, 0x00, 0x05, 0x01, 0x02, 0x03, 0x09, 0x09, 0x00, 0x03, 0x00, 0x00, 0x00,
                0x09, 0x04, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
  BITMAPINFOHEADER bi = qvt::DibHeader(rle);
  EXPECT_EQ((DWORD)BI_RLE8, bi.biCompression);
  EXPECT_EQ(want.size(), bi.biSizeImage);
  EXPECT_EQ(16u, bi.biClrUsed);
  EXPECT_EQ(Hex(want), Hex(PixelBytes(rle)));
  EXPECT_EQ(40 + 64 + want.size(), GlobalSize(rle)) << "block shrunk to what was coded";
  // A non-zero lock count would mean that a GlobalLock inside the call was not matched by an
  // unlock. Both source and result are checked.
  EXPECT_EQ(0, (int)(GlobalFlags(src) & GMEM_LOCKCOUNT));
  EXPECT_EQ(0, (int)(GlobalFlags(rle) & GMEM_LOCKCOUNT));
  EXPECT_TRUE(rec.boxes.empty());
  GlobalFree(rle);
  GlobalFree(src);
}

/* BI_RGB -> RLE -> BI_RGB gives back pixels and colour table, on random and run-heavy rows */
TEST(Rle, RoundTrips)
{
  // kind selects the pixel pattern: 0 is random, 1 holds each value for 97 pixels, and 2 mixes the
  // values 1 and 2. Since 97 is odd, 4-bit runs change in the middle of a byte, and because the
  // index runs over the whole image they also cross row ends.
  static const struct { const char *name; int bits; int width, height; int kind; } cases[] = {
    {"random 8-bit", 8, 37, 23, 0},      {"runs 8-bit", 8, 300, 9, 1},
    {"few values 8-bit", 8, 64, 64, 2},  {"random 4-bit odd width", 4, 33, 17, 0},
    {"runs 4-bit", 4, 600, 5, 1},        {"few values 4-bit", 4, 18, 40, 2},
    {"1 pixel 8-bit", 8, 1, 1, 0},       {"1 pixel 4-bit", 4, 1, 3, 0},
  };
  // A fixed seed repeats the same pixels on each run with a given C library, so a failure can be
  // reproduced.
  srand(4);
  for (const auto &c : cases) {
    int ncol = 1 << c.bits;
    std::vector<RGBQUAD> pal = qvt::GreyPalette(ncol);
    std::vector<uint32_t> px((size_t)c.width * c.height);
    for (size_t i = 0; i < px.size(); i++) {
      switch (c.kind) {
      case 0: px[i] = (uint32_t)rand() % ncol; break;
      case 1: px[i] = (uint32_t)((i / 97) % ncol); break;
      default: px[i] = (uint32_t)(rand() % 3 == 0 ? 1 : 2); break;
      }
    }
    HGLOBAL src = qvt::MakeDib(c.width, c.height, c.bits, pal,
                               [&](int x, int y) { return px[(size_t)y * c.width + x]; });
    qvt::Recorder rec(ZRKI_ERR_SetErrorMethod);
    DWORD comp = c.bits == 8 ? BI_RLE8 : BI_RLE4;
    HGLOBAL rle = ZRKI_DIB_Compress(src, FALSE, comp);
    ASSERT_TRUE(rle != NULL) << c.name;
    // The coded block is the input of the second call, so the two directions are tested against
    // each other. A mistake they shared would cancel out here; the fixed byte tables in the other
    // tests cover that.
    HGLOBAL back = ZRKI_DIB_Compress(rle, FALSE, BI_RGB);
    ASSERT_TRUE(back != NULL) << c.name << ": " << rec.last();
    BITMAPINFOHEADER bi = qvt::DibHeader(back);
    EXPECT_EQ((DWORD)BI_RGB, bi.biCompression) << c.name;
    // Decoding must restore the padded size: the 37 x 23 image comes back as 40 * 23 = 920 bytes.
    EXPECT_EQ(qvt::DibHeader(src).biSizeImage, bi.biSizeImage) << c.name;
    // Both loops stop after five mismatches, so one broken row does not flood the log.
    int bad = 0;
    for (int y = 0; y < c.height && bad < 5; y++)
      for (int x = 0; x < c.width && bad < 5; x++) {
        uint32_t want = px[(size_t)y * c.width + x], got = qvt::DibPixel(back, x, y);
        if (want != got) {
          ADD_FAILURE() << c.name << ": pixel " << x << "," << y << " want " << want << " got " << got;
          bad++;
        }
      }
    // The table starts right after the 40-byte header and is compared in full, ncol entries of
    // four bytes.
    BYTE *a = (BYTE *)GlobalLock(src), *b = (BYTE *)GlobalLock(back);
    EXPECT_EQ(0, memcmp(a + 40, b + 40, ncol * 4)) << c.name << ": colour table";
    GlobalUnlock(src);
    GlobalUnlock(back);
    EXPECT_TRUE(rec.boxes.empty()) << c.name << ": " << rec.last();
    GlobalFree(back);
    GlobalFree(rle);
    GlobalFree(src);
  }
}

/* Coded data from a file or the clipboard: every read bounded by the coded size and the
   block, every write by the row. Each case decodes to the given rows (bottom first) or fails
   with message 8246. */
TEST(Rle, DecodingCodedData)
{
  // The rules these cases fix: a run or literal may fill the row but not pass it, and data that
  // stops before an end-of-bitmap mark is an error, while an early mark leaves the remaining rows
  // 0. Delta offsets are consumed but not applied: 2, 5, then 0, 2, 3, 4, then 2, 6 gives 5 5 6 6.
  // For RLE4 the limit is the eight pixels that fit in the row bytes, not the width of 5, so a run
  // of 8 passes and one of 9 fails.
  static const struct {
    const char *name;
    DWORD comp;
    Bytes code;
    Bytes rows;        /* empty: NULL and 8246 */
  } cases[] = {
    /* RLE8, 4 x 2 */
    {"8: plain", BI_RLE8, {4, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0, 1}, {5, 5, 5, 5, 1, 2, 3, 0}},
    {"8: truncated inside a pair", BI_RLE8, {4}, {}},
    {"8: data ends without end of line", BI_RLE8, {4, 5}, {}},
    {"8: run past the row", BI_RLE8, {5, 7, 0, 0, 0, 1}, {}},
    {"8: run past the row in two steps", BI_RLE8, {3, 7, 2, 7, 0, 0, 0, 1}, {}},
    {"8: absolute past the row", BI_RLE8, {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 0, 1}, {}},
    {"8: absolute cut short", BI_RLE8, {0, 4, 1, 2}, {}},
    {"8: absolute without its pad", BI_RLE8, {0, 3, 1, 2, 3}, {}},
    {"8: the pad of an odd absolute is skipped", BI_RLE8, {0, 3, 1, 2, 3, 0, 1, 9, 0, 0, 0, 1}, {1, 2, 3, 9, 0, 0, 0, 0}},
    {"8: second row missing", BI_RLE8, {4, 5, 0, 0}, {}},
    {"8: early end of bitmap: the rows after it are 0", BI_RLE8, {4, 5, 0, 1}, {5, 5, 5, 5, 0, 0, 0, 0}},
    {"8: end of bitmap ends the last row", BI_RLE8, {4, 5, 0, 0, 2, 6, 0, 1}, {5, 5, 5, 5, 6, 6, 0, 0}},
    {"8: delta consumes its two bytes", BI_RLE8, {2, 5, 0, 2, 3, 4, 2, 6, 0, 0, 0, 1}, {5, 5, 6, 6, 0, 0, 0, 0}},
    {"8: delta cut short", BI_RLE8, {2, 5, 0, 2, 3}, {}},
    {"8: cut in half", BI_RLE8, {4, 5, 0, 0, 0, 3}, {}},
    /* RLE4, 5 x 2 (row bytes 4, 8 pixels fit) */
    {"4: plain", BI_RLE4, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 0, 0, 1}, {0x12, 0x12, 0x10, 0, 0x34, 0x50, 0, 0}},
    {"4: run to the row's end", BI_RLE4, {8, 0x9A, 0, 0, 0, 1}, {0x9A, 0x9A, 0x9A, 0x9A, 0, 0, 0, 0}},
    {"4: run past the row", BI_RLE4, {9, 0x9A, 0, 0, 0, 1}, {}},
    {"4: absolute past the row", BI_RLE4, {4, 0x11, 0, 5, 1, 2, 3, 0, 0, 0, 0, 1}, {}},
    {"4: absolute cut short", BI_RLE4, {0, 5, 0x12, 0x34}, {}},
    {"4: the pad of an odd byte count is skipped", BI_RLE4, {0, 5, 0x12, 0x34, 0x50, 0, 2, 0x67, 0, 0, 0, 1},
     {0x12, 0x34, 0x56, 0x70, 0, 0, 0, 0}},
    {"4: odd absolute continues in the low half", BI_RLE4, {1, 0x70, 0, 3, 0x12, 0x30, 0, 0, 0, 1},
     {0x71, 0x23, 0, 0, 0, 0, 0, 0}},
    {"4: delta consumes its two bytes", BI_RLE4, {2, 0x12, 0, 2, 9, 9, 2, 0x34, 0, 0, 0, 1},
     {0x12, 0x34, 0, 0, 0, 0, 0, 0}},
    {"4: early end", BI_RLE4, {0, 1}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"4: truncated", BI_RLE4, {3}, {}},
  };
  for (const auto &c : cases) {
    // Four 8-bit pixels and five 4-bit pixels both occupy a 4-byte row, so expected rows and
    // guarded buffers have one size for both codings.
    int width = c.comp == BI_RLE8 ? 4 : 5, bits = c.comp == BI_RLE8 ? 8 : 4;
    HGLOBAL src = MakeRaw(width, 2, bits, c.comp, 2, c.code, (DWORD)c.code.size());
    qvt::Recorder rec(ZRKI_ERR_SetErrorMethod);
    HGLOBAL out = ZRKI_DIB_Compress(src, FALSE, BI_RGB);
    if (c.rows.empty()) {
      EXPECT_TRUE(out == NULL) << c.name;
      // Exactly one message is required, so a failure reported twice would also be caught.
      ASSERT_EQ(1u, rec.boxes.size()) << c.name;
      EXPECT_EQ("Error decompressing RLE image", rec.last()) << c.name;
    } else {
      ASSERT_TRUE(out != NULL) << c.name << ": " << rec.last();
      EXPECT_TRUE(rec.boxes.empty()) << c.name;
      EXPECT_EQ(Hex(c.rows), Hex(PixelBytes(out))) << c.name;
    }
    EXPECT_EQ(0, (int)(GlobalFlags(src) & GMEM_LOCKCOUNT)) << c.name;
    if (out)
      GlobalFree(out);
    GlobalFree(src);

    /* the row decoder itself, with the code ending at an untouchable page and the row
       buffer too: a read past the code or a write past the row faults */
    Guarded code(c.code.size()), row(4);
    memcpy(code.get(), c.code.data(), c.code.size());
    // The decoder receives the address of this cursor and advances it, so the second call
    // continues where the first row's code ended.
    const BYTE *p = code.get();
    bool ok = true;
    // At most two rows are decoded, the height of the images above. An end-of-bitmap result leaves
    // the loop with ok still true, which matches the cases where the remaining rows are 0. Only
    // success or failure is compared here, not the decoded bytes.
    for (int y = 0; y < 2 && ok; y++) {
      int r = bits == 8 ? ZRKI_RLE8_DecodeRow(&p, code.end(), row.get(), 4)
                        : ZRKI_RLE4_DecodeRow(&p, code.end(), row.get(), 4);
      ok = r != ZRK_RLE_BAD;
      if (r == ZRK_RLE_END)
        break;
    }
    EXPECT_EQ(!c.rows.empty(), ok) << c.name << ": row decoder";
  }
}

TEST(Rle, CodedSizeAndBlockBoundTheReading)
{
  // Two complete rows and the end mark: 4, 5, 0, 0 is the first row and 4, 6, 0, 0 the second.
  Bytes code = {4, 5, 0, 0, 4, 6, 0, 0, 0, 1};
  qvt::Recorder rec(ZRKI_ERR_SetErrorMethod);
  /* a coded size larger than the block: the block ends the data, which is complete */
  HGLOBAL src = MakeRaw(4, 2, 8, BI_RLE8, 2, code, 0x7FFFFFFF);
  HGLOBAL out = ZRKI_DIB_Compress(src, FALSE, BI_RGB);
  ASSERT_TRUE(out != NULL) << rec.last();
  EXPECT_EQ(Hex({5, 5, 5, 5, 6, 6, 6, 6}), Hex(PixelBytes(out)));
  GlobalFree(out);
  GlobalFree(src);
  /* a coded size smaller than the data: the second row lies beyond it */
  src = MakeRaw(4, 2, 8, BI_RLE8, 2, code, 4);
  // A coded size of 4 covers just the first row with its end of line. The rest is present in the
  // block but must not be used.
  EXPECT_TRUE(ZRKI_DIB_Compress(src, FALSE, BI_RGB) == NULL);
  EXPECT_EQ("Error decompressing RLE image", rec.last());
  GlobalFree(src);
}

TEST(Rle, InputsThatCannotBeRecoded)
{
  // The message tells which side was refused: a source whose compression is unknown or does not
  // fit its depth gives the RLE error, while a target that does not suit the image gives the
  // illegal-image error.
  static const struct {
    const char *name;
    int bits;
    DWORD comp, target;
    const char *message;
  } cases[] = {
    {"bitfields source", 16, BI_BITFIELDS, BI_RGB, "Error decompressing RLE image"},
    {"unknown compression 9", 8, 9, BI_RLE8, "Error decompressing RLE image"},
    {"RLE8 data in a 4-bit image", 4, BI_RLE8, BI_RGB, "Error decompressing RLE image"},
    {"RLE4 data in an 8-bit image", 8, BI_RLE4, BI_RGB, "Error decompressing RLE image"},
    {"RLE8 of a 4-bit image", 4, BI_RGB, BI_RLE8, "Illegal image, cannot perform operation"},
    {"RLE4 of an 8-bit image", 8, BI_RGB, BI_RLE4, "Illegal image, cannot perform operation"},
    {"RLE8 of a 24-bit image", 24, BI_RGB, BI_RLE8, "Illegal image, cannot perform operation"},
    {"target 3", 8, BI_RGB, 3, "Illegal image, cannot perform operation"},
  };
  for (const auto &c : cases) {
    // 32 data bytes are enough for each depth in the table; the largest, 24 bits, needs 12 * 2 =
    // 24. A short block is therefore not what causes the refusal.
    HGLOBAL src = MakeRaw(4, 2, c.bits, c.comp, c.bits <= 8 ? 2 : 0, Bytes(32, 0), 32);
    qvt::Recorder rec(ZRKI_ERR_SetErrorMethod);
    EXPECT_TRUE(ZRKI_DIB_Compress(src, FALSE, c.target) == NULL) << c.name;
    EXPECT_EQ(c.message, rec.last()) << c.name;
    EXPECT_EQ(0, (int)(GlobalFlags(src) & GMEM_LOCKCOUNT)) << c.name;
    GlobalFree(src);
  }
  /* a BI_RGB block too short for its rows is not read past its end */
  HGLOBAL src = MakeRaw(4, 3, 8, BI_RGB, 2, Bytes(8, 1), 12);
  // Three rows of 4 bytes need 12, and biSizeImage says so, but the block holds only 8. The check
  // has to use the real block size, not the header.
  qvt::Recorder rec(ZRKI_ERR_SetErrorMethod);
  EXPECT_TRUE(ZRKI_DIB_Compress(src, FALSE, BI_RLE8) == NULL);
  EXPECT_EQ("Illegal image, cannot perform operation", rec.last());
  GlobalFree(src);
}

TEST(Rle, FromResource)
{
  /* resource 4242 of this program: a 4 x 2 RLE8 image with 2 colours */
  HRSRC r = FindResourceA(NULL, MAKEINTRESOURCEA(4242), (LPCSTR)RT_RCDATA);
  ASSERT_TRUE(r != NULL);
  // Resource memory belongs to the module, so only the converted copy is freed at the end.
  HGLOBAL res = LoadResource(NULL, r);
  qvt::Recorder rec(ZRKI_ERR_SetErrorMethod);
  // TRUE marks the handle as a resource; the other tests pass FALSE for blocks from GlobalAlloc.
  HGLOBAL out = ZRKI_DIB_Compress(res, TRUE, BI_RGB);
  ASSERT_TRUE(out != NULL) << rec.last();
  EXPECT_EQ(Hex({1, 1, 1, 1, 0, 1, 0, 1}), Hex(PixelBytes(out)));
  GlobalFree(out);
}

TEST(Rle, Widen16To24)
{
  // Each 5-bit channel is shifted left by 3 and not stretched to 255, so 0x1F becomes 0xF8. For
  // 0x5555 the channels are 21, 10 and 21, which give A8, 50 and A8.
  static const struct { uint32_t v; uint32_t rgb; } cases[] = {
    {0x7FFF, 0xF8F8F8}, {0x001F, 0x0000F8}, {0x03E0, 0x00F800}, {0x7C00, 0xF80000},
    {0x0421, 0x080808}, {0x0000, 0x000000}, {0x5555, 0xA850A8},
  };
  const int n = (int)(sizeof(cases) / sizeof(cases[0]));
  /* odd width: source rows 14 bytes padded to 16, result rows 21 padded to 24 */
  HGLOBAL src = qvt::MakeDib(n, 2, 16, {}, [&](int x, int y) { return cases[(x + y) % n].v; });
  /* bit 15 is ignored */
  BYTE *p = (BYTE *)GlobalLock(src);
  // A 16-bit image has no table here, so offset 40 is the first stored pixel and 41 its high byte,
  // which holds bit 15.
  p[40 + 1] |= 0x80;
  GlobalUnlock(src);
  HGLOBAL out = ZRKI_DIBConvert16To24(src, FALSE);
  // The result must be a separate block, because src is converted again further down.
  ASSERT_TRUE(out != NULL && out != src);
  BITMAPINFOHEADER bi = qvt::DibHeader(out);
  EXPECT_EQ(24, bi.biBitCount);
  EXPECT_EQ(48u, bi.biSizeImage);
  EXPECT_EQ(0u, bi.biClrUsed);
  EXPECT_EQ(40u + 48u, GlobalSize(out));
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < n; x++)
      EXPECT_EQ(cases[(x + y) % n].rgb, qvt::DibPixel(out, x, y))
          << "value " << std::hex << cases[(x + y) % n].v << " at " << x << "," << y;
  GlobalFree(out);

  /* other depths come back as they are, never freed */
  HGLOBAL pal = qvt::MakeDib(2, 2, 8, qvt::GreyPalette(4), nullptr);
  EXPECT_EQ(pal, ZRKI_DIBConvert16To24(pal, TRUE));
  // GlobalSize returns 0 for a handle that is no longer valid, so this shows that the TRUE flag
  // did not free an image that was handed back.
  EXPECT_NE(0u, GlobalSize(pal));
  GlobalFree(pal);
  EXPECT_TRUE(ZRKI_DIBConvert16To24(NULL, TRUE) == NULL);

  /* with the flag the input goes, result or not */
  out = ZRKI_DIBConvert16To24(src, TRUE);
  // From here src is gone and must be neither used nor freed.
  ASSERT_TRUE(out != NULL);
  GlobalFree(out);
  // 100 rows of 200 bytes would need 20000 bytes, but only 16 follow the header.
  HGLOBAL bad = MakeRaw(100, 100, 16, BI_RGB, 0, Bytes(16, 0), 0);   /* rows missing */
  EXPECT_TRUE(ZRKI_DIBConvert16To24(bad, FALSE) == NULL) << "a block without its rows";
  GlobalFree(bad);
}

TEST(Rle, AlignmentRepair)
{
  qvt::Recorder rec(ZRKI_ERR_SetErrorMethod);
  /* 101 x 100, 8 bits, rows stored 101 bytes apart */
  Bytes rows(101 * 100);
  // Each row starts one value higher than the one before, so a row copied from the wrong offset
  // shows up in the comparison.
  for (int r = 0; r < 100; r++)
    for (int x = 0; x < 101; x++)
      rows[r * 101 + x] = (BYTE)(r + x);
  HGLOBAL h = MakeRaw(101, 100, 8, BI_RGB, 256, rows, 10100);
  // After a repair only the returned handle is freed. When the call gives NULL, as in cases below,
  // the source still belongs to the caller.
  HGLOBAL fixed = ZRKI_DIB_FixDIBAlignment(h);
  ASSERT_TRUE(fixed != NULL);
  BITMAPINFOHEADER bi = qvt::DibHeader(fixed);
  // 101 bytes pad to 104, and 104 * 100 = 10400.
  EXPECT_EQ(10400u, bi.biSizeImage);
  EXPECT_GE(GlobalSize(fixed), (SIZE_T)(40 + 1024 + 10400));
  // A successful repair still reports a message, unlike the cases below that merely fill in
  // biSizeImage.
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Correcting bad DIB alignment", rec.last());
  BYTE *p = (BYTE *)GlobalLock(fixed) + 40 + 1024;
  int bad = 0;
  for (int r = 0; r < 100; r++) {
    for (int x = 0; x < 104; x++) {
      // The three padding bytes of each row must be 0, not leftovers of the neighbouring row.
      BYTE want = x < 101 ? (BYTE)(r + x) : 0;
      if (p[r * 104 + x] != want && bad++ < 5)
        ADD_FAILURE() << "row " << r << " byte " << x << " want " << (int)want << " got " << (int)p[r * 104 + x];
    }
  }
  GlobalUnlock(fixed);
  GlobalFree(fixed);

  // The stored row length follows from biSizeImage divided by the height. 10101 / 100 leaves a
  // remainder and is refused, 12000 / 100 = 120 exceeds the 104 needed, and 10100 / 100 = 101 is
  // repairable only if the block really holds those rows. A size of 0 is filled in: 33 one-bit
  // pixels take 5 bytes, padded to 8, so two rows give 16.
  static const struct {
    const char *name;
    int width, height, bits;
    DWORD compression, sizeImage;
    size_t dataBytes;
    int outcome;            /* 0 same handle, 1 NULL */
    DWORD newSizeImage;     /* for the same handle */
    const char *message;    /* "" none */
  } cases[] = {
    {"padded rows, biSizeImage 0", 101, 100, 8, BI_RGB, 0, 10400, 0, 10400, ""},
    {"already right", 101, 100, 8, BI_RGB, 10400, 10400, 0, 10400, ""},
    {"1 bit, 33 wide, biSizeImage 0", 33, 2, 1, BI_RGB, 0, 16, 0, 16, ""},
    {"height 0", 4, 0, 8, BI_RGB, 16, 16, 1, 0, "Illegal image, cannot perform operation"},
    {"not a multiple of the height", 101, 100, 8, BI_RGB, 10101, 10101, 1, 0,
     "Cannot perform operation, unknown error."},
    {"rows longer than needed", 101, 100, 8, BI_RGB, 12000, 10100, 1, 0,
     "Illegal image, cannot perform operation"},
    {"short rows the block does not hold", 101, 100, 8, BI_RGB, 10100, 5000, 1, 0,
     "Illegal image, cannot perform operation"},
    {"compressed image untouched", 101, 100, 8, BI_RLE8, 60, 60, 0, 60, ""},
  };
  for (const auto &c : cases) {
    // The recorder is shared by all cases, so an old message would otherwise hide a case that
    // reports nothing.
    rec.clear();
    HGLOBAL src = MakeRaw(c.width, c.height, c.bits, c.compression, c.bits <= 8 ? (1 << c.bits) : 0,
                          Bytes(c.dataBytes, 3), c.sizeImage);
    HGLOBAL got = ZRKI_DIB_FixDIBAlignment(src);
    if (c.outcome == 0) {
      // The same handle means the header was corrected in place, so the new size is read through
      // src.
      EXPECT_EQ(src, got) << c.name;
      EXPECT_EQ(c.newSizeImage, qvt::DibHeader(src).biSizeImage) << c.name;
    } else {
      EXPECT_TRUE(got == NULL) << c.name;
      EXPECT_NE(0u, GlobalSize(src)) << c.name << ": the caller's handle stays valid";
    }
    EXPECT_EQ(std::string(c.message), rec.last()) << c.name;
    EXPECT_EQ(0, (int)(GlobalFlags(src) & GMEM_LOCKCOUNT)) << c.name;
    GlobalFree(src);
  }
}

TEST(Rle, ColourTableRemoval)
{
  /* 24 bits with a 2-entry table: the pixels move up to the header */
  HGLOBAL h = qvt::MakeDib(3, 2, 24, qvt::GreyPalette(2), [](int x, int y) { return (uint32_t)(0x102030 * (x + 1) + y); });
  // Taken before the call, since moving the pixels over the 8-byte table must not shrink the
  // block.
  SIZE_T size = GlobalSize(h);
  ZRKI_DIB_FixPalette(h);
  EXPECT_EQ(size, GlobalSize(h)) << "the block keeps its size";
  EXPECT_EQ(0u, qvt::DibHeader(h).biClrUsed);
  // Each pixel has its own value, so pixels left in place or moved by a wrong distance would read
  // back differently.
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++)
      EXPECT_EQ((uint32_t)(0x102030 * (x + 1) + y), qvt::DibPixel(h, x, y)) << x << "," << y;
  GlobalFree(h);

  /* palette images keep their table */
  h = qvt::MakeDib(3, 2, 8, qvt::GreyPalette(2), [](int x, int) { return (uint32_t)(x & 1); });
  // At 8 bits the pixels are indexes into the table, so removing it would leave them without
  // colours.
  ZRKI_DIB_FixPalette(h);
  EXPECT_EQ(2u, qvt::DibHeader(h).biClrUsed);
  EXPECT_EQ(1u, qvt::DibPixel(h, 1, 0));
  GlobalFree(h);
}

TEST(Rle, BitsToColors)
{
  // Up to 16 bits the result is 2 to the power of the depth. 24 and 32 bits break that pattern
  // with 0 and 1, so callers cannot treat the result as a plain power of two.
  static const struct { int bits; DWORD colors; } cases[] = {
    {1, 2}, {4, 16}, {8, 256}, {16, 65536}, {24, 0}, {32, 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.colors, ZRKI_DIB_BitsToColors(c.bits)) << c.bits << " bits";
}

}  // namespace
