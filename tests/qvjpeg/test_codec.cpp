/* The plug-in over the real codec library: JPEG files that ImageMagick wrote open with the
   pixels ImageMagick reads from them, Exif orientations come out upright, saves at every
   quality row read back, an unchanged JPEG re-saved keeps its coefficients, KVX round trips,
   and the messages of a damaged file and of a missing library. */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "jpgload.h"
#include "jpgsave.h"
#include "jpgdrv.h"
#include "jpghost.h"
#include "jpgopts.h"
#include "cfg.h"
#include "zrklib.h"
#include "qvt_support.h"
#include "qvt_bytes.h"
#include "modal.h"
#include "fakehost.h"

namespace {

/* The largest difference of any channel between the DIB and ImageMagick's raw pixels
   (3 bytes a pixel, or 1 for grey), -1 when the sizes differ */
int MaxDifference(HGLOBAL dib, const std::string &raw, int channels)
{
  BITMAPINFOHEADER h = qvt::DibHeader(dib);
  if ((size_t)h.biWidth * h.biHeight * channels != raw.size())
    return -1;
  int worst = 0;
  for (int y = 0; y < h.biHeight; y++)
    for (int x = 0; x < h.biWidth; x++) {
      uint32_t c = qvt::DibColour(dib, x, y);
      const BYTE *p = (const BYTE *)raw.data() + ((size_t)y * h.biWidth + x) * channels;
      int got[3] = {(int)(c >> 16 & 255), (int)(c >> 8 & 255), (int)(c & 255)};
      for (int k = 0; k < 3; k++) {
        int want = channels == 1 ? p[0] : p[k];
        worst = std::max(worst, std::abs(got[k] - want));
      }
    }
  return worst;
}

class Codec : public testing::Test {
protected:
  qvt::Recorder *rec;
  void SetUp() override
  {
    /* the library's test build: protected saves take few key rounds */
    ASSERT_TRUE(qvt::RegisterCodecFolder(qvt::TestCodecFolder()));
    JPG_SetCodecEntries(NULL, NULL);
    JPG_ResetHost();
    JPG_ClearContext(&g_jpg);
    rec = new qvt::Recorder(ZRK_ERR_SetErrorMethod);
  }
  void TearDown() override
  {
    delete rec;
    JPG_ClearContext(&g_jpg);
  }
};

}  // namespace

TEST_F(Codec, ImageMagickFilesOpenWithItsPixels)
{
  static const struct {
    const char *name, *raw;
    int channels, bits;
  } cases[] = {
    {"b420.jpg", "b420.rgb", 3, 24},
    {"b444.jpg", "b444.rgb", 3, 24},
    {"prog.jpg", "prog.rgb", 3, 24},
    {"grey.jpg", "grey.gray", 1, 8},
  };
  for (const auto &c : cases) {
    qvt::DibHolder dib;
    ASSERT_TRUE(QV_Fmt_Load(NULL, qvt::FixturePath(c.name).c_str(), &dib.h)) << c.name << " " << rec->last();
    EXPECT_EQ(c.bits, qvt::DibHeader(dib.h).biBitCount) << c.name;
    EXPECT_LE(MaxDifference(dib.h, qvt::ReadFileBytes(qvt::FixturePath(c.raw)), c.channels), 2) << c.name;
    EXPECT_GE(MaxDifference(dib.h, qvt::ReadFileBytes(qvt::FixturePath(c.raw)), c.channels), 0) << c.name;
  }
  EXPECT_TRUE(rec->boxes.empty());
}

/* Arithmetic-coded JPEG files are JPEG files: they open with djpeg's pixels, and the header
   query calls them JPEG and progressive JPEG */
TEST_F(Codec, ArithmeticCodedFilesOpen)
{
  static const struct {
    const char *name, *raw;
    int type;
  } cases[] = {
    {"arith.jpg", "arith.rgb", 1},
    {"arith_prog.jpg", "arith_prog.rgb", 2},
  };
  for (const auto &c : cases) {
    qvt::DibHolder dib;
    ASSERT_TRUE(QV_Fmt_Load(NULL, qvt::FixturePath(c.name).c_str(), &dib.h)) << c.name << " " << rec->last();
    EXPECT_EQ(0, MaxDifference(dib.h, qvt::ReadFileBytes(qvt::FixturePath(c.raw)), 3)) << c.name;
    int type = -9;
    ASSERT_TRUE(JPG_returnInfo(qvt::FixturePath(c.name).c_str(), NULL, NULL, &type, NULL, NULL, NULL, NULL)) << c.name;
    EXPECT_EQ(c.type, type) << c.name;
  }
  EXPECT_TRUE(rec->boxes.empty()) << rec->last();
}

TEST_F(Codec, ExifOrientationsComeOutUpright)
{
  static const char *names[] = {"TopLeft", "TopRight", "BottomRight", "BottomLeft",
                                "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
  for (const char *n : names) {
    std::string base = qvt::FixturePath(std::string("orient_") + n);
    qvt::DibHolder dib;
    ASSERT_TRUE(QV_Fmt_Load(NULL, (base + ".jpg").c_str(), &dib.h)) << n;
    int w = 0, h = 0;
    sscanf(qvt::ReadFileBytes(base + ".size").c_str(), "%d %d", &w, &h);
    BITMAPINFOHEADER hd = qvt::DibHeader(dib.h);
    EXPECT_EQ(w, hd.biWidth) << n;
    EXPECT_EQ(h, hd.biHeight) << n;
    int diff = MaxDifference(dib.h, qvt::ReadFileBytes(base + ".rgb"), 3);
    EXPECT_GE(diff, 0) << n;
    EXPECT_LE(diff, 2) << n;
  }
}

namespace {

/* The picture of a raw RGB file as a 24-bit DIB */
HGLOBAL FromRaw(const std::string &raw, int w, int h)
{
  return qvt::MakeDib(w, h, 24, {}, [&](int x, int y) {
    const BYTE *p = (const BYTE *)raw.data() + ((size_t)y * w + x) * 3;
    return (uint32_t)(p[0] << 16 | p[1] << 8 | p[2]);
  });
}

bool SameImage(HGLOBAL a, HGLOBAL b)
{
  BITMAPINFOHEADER ha = qvt::DibHeader(a), hb = qvt::DibHeader(b);
  if (ha.biWidth != hb.biWidth || ha.biHeight != hb.biHeight || ha.biBitCount != hb.biBitCount)
    return false;
  for (int y = 0; y < ha.biHeight; y++)
    for (int x = 0; x < ha.biWidth; x++)
      if (qvt::DibColour(a, x, y) != qvt::DibColour(b, x, y))
        return false;
  return true;
}

}  // namespace

/* Every quality row writes a file; ImageMagick reads them after the test program
   (check_written.sh), each beside the raw pixels it was made from. */
TEST_F(Codec, EveryQualityRowWrites)
{
  std::string raw = qvt::ReadFileBytes(qvt::FixturePath("b444.rgb"));
  qvt::DibHolder src;
  src.h = FromRaw(raw, 37, 23);
  for (int row = 0; row < 20; row++) {
    char name[16];
    snprintf(name, sizeof(name), "row%02d", row);
    std::string base = qvt::WrittenPath(name);
    ASSERT_TRUE(QV_Fmt_Save(NULL, (base + ".jpg").c_str(), src.h, 0, (WORD)row, 0xFFFF)) << row;
    qvt::WriteFileBytes(base + ".rgb", raw);
    qvt::WriteFileBytes(base + ".size", "37x23");
    qvt::DibHolder back;
    ASSERT_TRUE(QV_Fmt_Load(NULL, (base + ".jpg").c_str(), &back.h)) << row;
    EXPECT_EQ(37, qvt::DibHeader(back.h).biWidth);
  }
  /* finer rows make bigger files */
  std::string fine = qvt::ReadFileBytes(qvt::WrittenPath("row00.jpg"));
  std::string coarse = qvt::ReadFileBytes(qvt::WrittenPath("row19.jpg"));
  EXPECT_GT(fine.size(), coarse.size());
}

namespace {

/* The host's active window shows `dib`, read from `path` and not changed since; the images
   the plug-in puts back into it are kept in g_host.setDibs */
void ShowInWindow(HGLOBAL dib, const std::string &path)
{
  qvjt::InstallFakeHost();
  qvjt::g_host.active = (HWND)0x4321;
  qvjt::g_host.dib = dib;
  qvjt::g_host.path = qvjt::Text(path);
}

/* A copy of the fixture, "shown.jpg" in `dir`, opened into the host's window: its image, or
   NULL when it does not open */
HGLOBAL OpenShown(const qvt::TempDir &dir, const char *fixture)
{
  std::string source = dir.file("shown.jpg");
  qvt::WriteFileBytes(source, qvt::ReadFileBytes(qvt::FixturePath(fixture)));
  HGLOBAL dib = NULL;
  if (QV_Fmt_Load(NULL, source.c_str(), &dib))
    ShowInWindow(dib, source);
  return dib;
}

void ForgetWindow() { qvjt::RemoveFakeHost(); }

}  // namespace

TEST_F(Codec, UnchangedJpegResavedKeepsItsCoefficients)
{
  qvt::TempDir dir;
  qvt::DibHolder shown;
  ASSERT_TRUE((shown.h = OpenShown(dir, "b420.jpg")) != NULL);

  /* as it is: the same coefficients decode to the same pixels */
  std::string same = dir.file("same.jpg");
  ASSERT_TRUE(QV_Fmt_Save(NULL, same.c_str(), shown.h, 0, 19, 0xFFFF)) << rec->last();
  qvt::DibHolder back;
  ASSERT_TRUE(QV_Fmt_Load(NULL, same.c_str(), &back.h));
  EXPECT_TRUE(SameImage(shown.h, back.h)) << "row 19 would have changed them";
  ASSERT_EQ(1u, qvjt::g_host.setDibs.size());
  EXPECT_TRUE(SameImage(shown.h, qvjt::g_host.setDibs[0]));

  /* turned a quarter and flipped, with a new comment (stored settings, as in a batch run
     after the sheet was shown): the same pixels, turned */
  g_jpgHost.GetBatchMode = [] { return 1; };
  static const char *settings[][2] = {{"ORIENTATION", "3"}, {"COMMENTFLAGS", "1"},
                                      {"COMMENTFIELD", "turned and flipped"}, {"BATCHSESSION", "0"}};
  for (auto &v : settings)
    CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", v[0], v[1]);
  std::string turned = dir.file("turned.jpg");
  ASSERT_TRUE(QV_Fmt_Save(NULL, turned.c_str(), shown.h, 1, 1, 24)) << rec->last();
  CFG_DeleteSection(HKEY_CURRENT_USER, "Quorvale", "JPEG");
  qvt::DibHolder oriented;
  ASSERT_TRUE(QV_Fmt_Load(NULL, turned.c_str(), &oriented.h));
  EXPECT_STREQ("turned and flipped", JPG_returnLastComments());
  qvt::DibHolder expect;
  BITMAPINFOHEADER h = qvt::DibHeader(shown.h);
  expect.h = qvt::MakeDib(h.biHeight, h.biWidth, 24, {}, [&](int x, int y) {
    /* turned clockwise, then rows reversed: the source mirrored on its other diagonal */
    return qvt::DibColour(shown.h, h.biWidth - 1 - y, h.biHeight - 1 - x) & 0xFFFFFF;
  });
  EXPECT_TRUE(SameImage(expect.h, oriented.h));
  ForgetWindow();
}

TEST_F(Codec, ProtectedKvxOpensWithItsPassword)
{
  qvt::TempDir dir;
  qvt::DibHolder shown;
  shown.h = qvt::MakeDib(40, 30, 24, {}, [](int x, int y) { return (uint32_t)(x * 5 << 8 | y * 7); });
  ShowInWindow(shown.h, dir.file("edited.bmp"));
  /* the stored settings of a batch run: protection on */
  g_jpgHost.GetBatchMode = [] { return 1; };
  CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", "WANTPASSWORD", "1");
  CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", "BATCHSESSION", "0");
  CFG_SetSecret(HKEY_CURRENT_USER, "Quorvale", "JPEG", "PASSWORD", "secret");
  std::string kvx = dir.file("locked.kvx");
  int asked = 0;
  HWND box = NULL;
  auto declineAny = [&] {
    if (!(box = qvjt::FindCaption("Password to Open")))
      return false;
    asked++;
    qvjt::Click(box, IDCANCEL);
    return true;
  };
  BOOL saved = (BOOL)qvjt::RunModal([&] { return (INT_PTR)QV_Fmt_Save(NULL, kvx.c_str(), shown.h, 1, 1, 24); },
                                    {declineAny}, NULL);
  CFG_DeleteSection(HKEY_CURRENT_USER, "Quorvale", "JPEG");
  EXPECT_TRUE(saved) << rec->last();
  EXPECT_EQ(0, asked) << "the window shows the new file without asking for its password";
  EXPECT_EQ(1u, qvjt::g_host.setDibs.size());
  /* protected: without the password it does not open */
  g_jpg.openPassword[0] = 0;
  HGLOBAL out = NULL;
  BOOL opened = (BOOL)qvjt::RunModal([&] { return (INT_PTR)QV_Fmt_Load(NULL, kvx.c_str(), &out); },
                                     {declineAny}, NULL);
  EXPECT_FALSE(opened);
  EXPECT_EQ(1, asked);
  EXPECT_TRUE(out == NULL);
  ForgetWindow();
}

TEST_F(Codec, KvxRoundTrips)
{
  qvt::TempDir dir;
  /* 16 bits: written as a 16-bit KVX, read back widened to 24 */
  qvt::DibHolder sixteen;
  sixteen.h = qvt::MakeDib(40, 30, 16, {}, [](int x, int y) {
    return (uint32_t)((x / 4) << 10 | (y / 3) << 5 | 16);
  });
  std::string path = dir.file("s.kvx");
  ASSERT_TRUE(QV_Fmt_Save(NULL, path.c_str(), sixteen.h, 0, 0, 0xFFFF)) << rec->last();
  qvt::DibHolder back;
  ASSERT_TRUE(QV_Fmt_Load(NULL, path.c_str(), &back.h)) << rec->last();
  EXPECT_EQ(24, qvt::DibHeader(back.h).biBitCount);
  int worst = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) {
      uint32_t c = qvt::DibColour(back.h, x, y);
      worst = std::max(worst, std::abs((int)(c >> 16 & 255) - (x / 4) * 8));
      worst = std::max(worst, std::abs((int)(c >> 8 & 255) - (y / 3) * 8));
    }
  EXPECT_LE(worst, 16);

  /* a palette image: back with its palette, its pixels indices into it */
  std::vector<RGBQUAD> pal = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
  qvt::DibHolder indexed;
  indexed.h = qvt::MakeDib(32, 16, 8, pal, [](int x, int) { return (uint32_t)(x / 8); });
  path = dir.file("p.kvx");
  ASSERT_TRUE(QV_Fmt_Save(NULL, path.c_str(), indexed.h, 0, 0, 0xFFFF)) << rec->last();
  qvt::DibHolder pback;
  ASSERT_TRUE(QV_Fmt_Load(NULL, path.c_str(), &pback.h)) << rec->last();
  BITMAPINFOHEADER ph = qvt::DibHeader(pback.h);
  EXPECT_EQ(8, ph.biBitCount);
  int same = 0;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 32; x++)
      same += qvt::DibColour(pback.h, x, y) == qvt::DibColour(indexed.h, x, y);
  EXPECT_GE(same, 32 * 16 * 95 / 100);
}

namespace {

/* The frame markers before the first scan: "H" for each Huffman-coded frame (SOF0-SOF3,
   SOF5-SOF7), "A" for each arithmetic-coded one (SOF9-SOF11, SOF13-SOF15) and for a DAC
   table; every other segment is passed over by its length */
std::string EntropyCoding(const std::string &jpeg)
{
  std::string seen;
  size_t i = 2;
  while (i + 4 <= jpeg.size() && (BYTE)jpeg[i] == 0xFF) {
    BYTE m = (BYTE)jpeg[i + 1];
    if (m == 0xDA)
      break;
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8)
      seen += m >= 0xC9 ? "A" : "H";
    i += 2 + qvt::GetBe16(jpeg, i + 2);
  }
  return seen;
}

}  // namespace

/* The plain JFIF copy: a Huffman-coded JFIF file is plain as it is; an arithmetic-coded one,
   which many readers cannot open, is rewritten Huffman-coded from the same coefficients, JFIF
   marker or not */
TEST_F(Codec, JfifCopyIsHuffmanCoded)
{
  std::string arith = qvt::ReadFileBytes(qvt::FixturePath("arith.jpg"));
  ASSERT_EQ(std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), arith.substr(0, 10));
  qvt::TempDir dir;
  std::string bare = dir.file("arith_bare.jpg");
  ASSERT_TRUE(qvt::WriteFileBytes(bare, arith.substr(0, 2) + arith.substr(2 + 2 + 16)));
  static const struct {
    const char *what;
    std::string path;
    const char *raw;  /* djpeg's pixels; NULL: a plain JFIF, copied as it is */
  } cases[] = {
    {"Huffman-coded JFIF", qvt::FixturePath("b420.jpg"), NULL},
    {"arithmetic-coded JFIF", qvt::FixturePath("arith.jpg"), "arith.rgb"},
    {"arithmetic-coded progressive JFIF", qvt::FixturePath("arith_prog.jpg"), "arith_prog.rgb"},
    {"arithmetic-coded without a JFIF marker", bare, "arith.rgb"},
  };
  std::string target = dir.file("copy.jpg");
  for (const auto &c : cases) {
    for (BOOL onlyIfNeeded : {TRUE, FALSE}) {
      std::string what = std::string(c.what) + (onlyIfNeeded ? ", only if needed" : ", always");
      DeleteFileA(target.c_str());
      int r = FOR_CopyImageToTempJfif(NULL, c.path.c_str(), target.c_str(), onlyIfNeeded);
      if (!c.raw && onlyIfNeeded) {
        EXPECT_EQ(0, r) << what;
        EXPECT_FALSE(qvt::FileExists(target)) << what;
        continue;
      }
      ASSERT_EQ(1, r) << what << ": " << rec->last();
      std::string copy = qvt::ReadFileBytes(target);
      EXPECT_EQ("H", EntropyCoding(copy)) << what;
      EXPECT_TRUE(JPG_IsPlainJfif((const BYTE *)copy.data(), (DWORD)copy.size())) << what;
      if (!c.raw) {
        EXPECT_EQ(qvt::ReadFileBytes(c.path), copy) << what << ": copied as it is";
        continue;
      }
      qvt::DibHolder dib;
      ASSERT_TRUE(QV_Fmt_Load(NULL, target.c_str(), &dib.h)) << what << " " << rec->last();
      EXPECT_EQ(0, MaxDifference(dib.h, qvt::ReadFileBytes(qvt::FixturePath(c.raw)), 3))
          << what << ": the same coefficients";
    }
  }
  EXPECT_TRUE(rec->boxes.empty()) << rec->last();
}

/* A picture the codec refuses for its size is reported as such, never as a damaged file:
   refused by the query (65500 x 65500, past the pixel cap of every build), by the decode
   (30000 x 30000 in colour: past the 64-bit build's output cap), or by the conversion of the
   JFIF copier (arithmetic-coded, 65500 x 65500). The files are headers only: what follows
   would be read only were they not refused. */
TEST_F(Codec, PicturesPastTheCapsAreTooLargeNotDamaged)
{
  qvt::TempDir dir;
  std::string arith = qvt::FlatJpeg(65500, 65500, 1, false);
  size_t sof = arith.find("\xFF\xC0");
  ASSERT_NE(std::string::npos, sof);
  arith[sof + 1] = (char)0xC9;
  static const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"grey 65500 x 65500.jpg", qvt::FlatJpeg(65500, 65500, 1, false)},
      {"colour 30000 x 30000.jpg", qvt::FlatJpeg(30000, 30000, 3, false)},
  };
  for (const auto &c : cases) {
    rec->clear();
    std::string path = dir.file(c.name);
    ASSERT_TRUE(qvt::WriteFileBytes(path, c.bytes));
    HGLOBAL out = (HGLOBAL)1;
    EXPECT_FALSE(QV_Fmt_Load(NULL, path.c_str(), &out)) << c.name;
    EXPECT_TRUE(out == NULL) << c.name;
    ASSERT_EQ(1u, rec->boxes.size()) << c.name;
    EXPECT_EQ("Insufficient memory available", rec->last()) << c.name;
  }
  /* the copier: refused by the query, and by the conversion, whose coefficients for 30000 x
     30000 in colour would take more than the codec's memory cap */
  std::string arithColour = qvt::FlatJpeg(30000, 30000, 3, false);
  arithColour[arithColour.find("\xFF\xC0") + 1] = (char)0xC9;
  const std::pair<const char *, std::string> copied[] = {{"arithmetic grey.jpg", arith},
                                                         {"arithmetic colour.jpg", arithColour}};
  for (const auto &c : copied) {
    rec->clear();
    std::string source = dir.file(c.first);
    ASSERT_TRUE(qvt::WriteFileBytes(source, c.second));
    EXPECT_EQ(-1, FOR_CopyImageToTempJfif(NULL, source.c_str(), dir.file("copy.jpg").c_str(), FALSE)) << source;
    ASSERT_EQ(1u, rec->boxes.size()) << source;
    EXPECT_EQ(source + " could not be converted. An unexpected memory allocation error occurred.", rec->last());
  }
}

TEST_F(Codec, DamagedFileAndMissingLibrary)
{
  HGLOBAL out = NULL;
  EXPECT_FALSE(QV_Fmt_Load(NULL, qvt::FixturePath("damaged.jpg").c_str(), &out));
  EXPECT_EQ("File is not recognizable or file is corrupted.", rec->last());
  rec->clear();
  /* a frame header naming quantisation table 12 for its first component */
  std::string hostile = qvt::ReadFileBytes(qvt::FixturePath("b444.jpg"));
  size_t sof = hostile.find("\xFF\xC0");
  ASSERT_NE(std::string::npos, sof);
  hostile[sof + 10 + 2] = 12;
  qvt::TempDir dir;
  ASSERT_TRUE(qvt::WriteFileBytes(dir.file("table12.jpg"), hostile));
  EXPECT_FALSE(QV_Fmt_Load(NULL, dir.file("table12.jpg").c_str(), &out));
  EXPECT_EQ("File is not recognizable or file is corrupted.", rec->last());
  rec->clear();
  qvt::TempDir empty;
  CFG_SetString(HKEY_LOCAL_MACHINE, "Dll", "KVXN13", NULL, empty.path().c_str());
  JPG_UnloadCodec();
  EXPECT_FALSE(QV_Fmt_Load(NULL, qvt::FixturePath("b420.jpg").c_str(), &out));
  ASSERT_EQ(1u, rec->boxes.size());
  EXPECT_EQ("Unable to locate the KVXN13.DLL file.", rec->last());
  qvt::RegisterCodecFolder(qvt::TestCodecFolder());
}

namespace {

/* Points this program's import of kernel32!`name` at `to` (the plug-in's workers are linked
   into it); the import it had, or NULL when there is none */
void *PatchKernelImport(const char *name, void *to) { return qvt::PatchImport("kernel32.dll", name, to); }

typedef HANDLE(WINAPI *CREATEFILEPROC)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
CREATEFILEPROC s_createFile;
std::string s_watched;
int s_opens;

HANDLE WINAPI CountingCreateFile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                 DWORD disposition, DWORD flags, HANDLE tmpl)
{
  if (name && s_watched == name)
    s_opens++;
  return s_createFile(name, access, share, sa, disposition, flags, tmpl);
}

HANDLE WINAPI NoMapping(HANDLE, LPSECURITY_ATTRIBUTES, DWORD, DWORD, DWORD, LPCSTR)
{
  SetLastError(ERROR_NOT_SUPPORTED);
  return NULL;
}

}  // namespace

/* Where the system makes no view of a file, the open reads the file through the handle it
   already holds: the file is opened once, and the picture is the same */
TEST_F(Codec, OpenWithoutAViewReadsTheFileOnce)
{
  s_watched = qvt::FixturePath("b420.jpg");
  s_opens = 0;
  s_createFile = (CREATEFILEPROC)PatchKernelImport("CreateFileA", (void *)CountingCreateFile);
  void *mapping = PatchKernelImport("CreateFileMappingA", (void *)NoMapping);
  ASSERT_TRUE(s_createFile && mapping);
  qvt::DibHolder dib;
  BOOL opened = QV_Fmt_Load(NULL, s_watched.c_str(), &dib.h);
  int opens = s_opens;
  PatchKernelImport("CreateFileMappingA", mapping);
  PatchKernelImport("CreateFileA", (void *)s_createFile);
  ASSERT_TRUE(opened) << rec->last();
  EXPECT_EQ(1, opens);
  EXPECT_LE(MaxDifference(dib.h, qvt::ReadFileBytes(qvt::FixturePath("b420.rgb")), 3), 2);
  EXPECT_GE(MaxDifference(dib.h, qvt::ReadFileBytes(qvt::FixturePath("b420.rgb")), 3), 0);
  EXPECT_TRUE(rec->boxes.empty()) << rec->last();
}

namespace {

/* The DIB's picture in another packing: `slack` bytes more behind the rows than they need
   (biSizeImage says so), and rows top first when `topDown` (negative height). */
HGLOBAL Repacked(HGLOBAL dib, DWORD slack, bool topDown)
{
  BITMAPINFOHEADER h = qvt::DibHeader(dib);
  DWORD stride = (DWORD)((h.biWidth * h.biBitCount + 31) / 32 * 4);
  DWORD table = (DWORD)(GlobalSize(dib) - h.biSize - (SIZE_T)stride * h.biHeight);
  DWORD rows = stride * (DWORD)h.biHeight;
  HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, h.biSize + table + rows + slack);
  BYTE *to = (BYTE *)GlobalLock(out);
  const BYTE *from = (const BYTE *)GlobalLock(dib);
  memcpy(to, from, h.biSize + table);
  BITMAPINFOHEADER *nh = (BITMAPINFOHEADER *)to;
  nh->biSizeImage = rows + slack;
  if (topDown)
    nh->biHeight = -h.biHeight;
  for (LONG y = 0; y < h.biHeight; y++) {
    LONG at = topDown ? h.biHeight - 1 - y : y;
    memcpy(to + h.biSize + table + (size_t)at * stride, from + h.biSize + table + (size_t)y * stride, stride);
  }
  /* the slack is not zero: a picture taken from it shows */
  memset(to + h.biSize + table + rows, 0xA5, slack);
  GlobalUnlock(dib);
  GlobalUnlock(out);
  return out;
}

/* The colour of a pixel as 0xRRGGBB, 16-bit (5-5-5) pixels included */
uint32_t Rgb(HGLOBAL dib, int x, int y)
{
  if (qvt::DibHeader(dib).biBitCount != 16)
    return qvt::DibColour(dib, x, y) & 0xFFFFFF;
  uint32_t v = qvt::DibPixel(dib, x, y);
  return (v >> 10 & 31) << 19 | (v >> 5 & 31) << 11 | (v & 31) << 3;
}

/* The largest channel difference between two pictures of the same size (-1: sizes differ) */
int Farthest(HGLOBAL a, HGLOBAL b)
{
  BITMAPINFOHEADER ha = qvt::DibHeader(a), hb = qvt::DibHeader(b);
  if (ha.biWidth != hb.biWidth || std::abs(ha.biHeight) != std::abs(hb.biHeight))
    return -1;
  int worst = 0;
  for (int y = 0; y < std::abs(ha.biHeight); y++)
    for (int x = 0; x < ha.biWidth; x++) {
      uint32_t ca = Rgb(a, x, y), cb = Rgb(b, x, y);
      for (int k = 0; k < 24; k += 8)
        worst = std::max(worst, std::abs((int)(ca >> k & 255) - (int)(cb >> k & 255)));
    }
  return worst;
}

}  // namespace

/* DIBs from other programs and the clipboard: rows with slack behind them, and rows stored
   top down. Every saving road takes the picture as it looks. */
TEST_F(Codec, SlackAndTopDownDibsSaveAsTheyLook)
{
  qvt::TempDir dir;
  /* bands that tell top from bottom and show a shift of the rows, in steps of 8 so that the
     16-bit colour map keeps them exactly */
  qvt::DibHolder picture;
  picture.h = qvt::MakeDib(24, 16, 24, {}, [](int x, int y) {
    return (uint32_t)((y < 8 ? 0xF0 : 0x10) << 16 | (x / 6 * 0x40) << 8 | (y % 8) * 0x18);
  });
  static const struct {
    DWORD slack;
    bool topDown;
  } packings[] = {{0, false}, {4, false}, {72, false}, {0, true}, {8, true}};
  for (const auto &p : packings) {
    std::string name = "slack " + std::to_string(p.slack) + (p.topDown ? " top down" : "");
    qvt::DibHolder dib;
    dib.h = Repacked(picture.h, p.slack, p.topDown);
    BITMAPINFOHEADER before = qvt::DibHeader(dib.h);

    std::string path = dir.file("packed.jpg");
    ASSERT_TRUE(QV_Fmt_Save(NULL, path.c_str(), dib.h, 0, 0, 0xFFFF)) << name << ": " << rec->last();
    qvt::DibHolder back;
    ASSERT_TRUE(QV_Fmt_Load(NULL, path.c_str(), &back.h)) << name;
    EXPECT_LE(Farthest(picture.h, back.h), 24) << name << ": saved through the sheetless save";

    BYTE buffer[16384];
    DWORD length = sizeof(buffer);
    ASSERT_TRUE(MEM_SaveJPG(buffer, &length, dib.h, 0)) << name;
    qvt::DibHolder memory;
    ASSERT_TRUE(MEM_LoadJPG(buffer, length, &memory.h)) << name;
    EXPECT_LE(Farthest(picture.h, memory.h), 24) << name << ": saved into memory";

    qvt::DibHolder mapped;
    mapped.h = KVX_ColorMapDib(dib.h, 16, FALSE, NULL);
    ASSERT_TRUE(mapped.h != NULL) << name;
    EXPECT_LE(Farthest(picture.h, mapped.h), 8) << name << ": mapped to 16 bits";

    BITMAPINFOHEADER after = qvt::DibHeader(dib.h);
    EXPECT_EQ(0, memcmp(&before, &after, sizeof(before))) << name << ": the caller's DIB untouched";
  }
}

/* A lossless re-save as progressive JPEG keeps every coefficient whatever scan script is
   stored: the scripts that send only part of them are not used for it, nor, for a CMYK file,
   the scripts of three components, which cannot name its fourth. */
TEST_F(Codec, ProgressiveResaveKeepsEveryCoefficient)
{
  for (const char *fixture : {"b420.jpg", "cmyk.jpg"}) {
    qvt::TempDir dir;
    qvt::DibHolder shown;
    ASSERT_TRUE((shown.h = OpenShown(dir, fixture)) != NULL) << fixture << ": " << rec->last();
    g_jpgHost.GetBatchMode = [] { return 1; };
    for (const char *level : {"1", "2", "3", "4", "5", "6"}) {
      static const char *settings[][2] = {{"WANTJPROG", "1"}, {"COMMENTFLAGS", "0"}, {"BATCHSESSION", "0"}};
      for (auto &v : settings)
        CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", v[0], v[1]);
      CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", "SCRIPTLEVEL", level);
      std::string path = dir.file(std::string("level") + level + ".jpg");
      ASSERT_TRUE(QV_Fmt_Save(NULL, path.c_str(), shown.h, 1, 1, 24)) << fixture << " " << level << ": " << rec->last();
      ASSERT_EQ(1u, qvjt::g_host.setDibs.size()) << fixture << " " << level << ": re-saved, not encoded";
      EXPECT_TRUE(SameImage(shown.h, qvjt::g_host.setDibs[0])) << fixture << " script level " << level;
      int type = -1;
      EXPECT_TRUE(JPG_returnInfo(path.c_str(), NULL, NULL, &type, NULL, NULL, NULL, NULL));
      EXPECT_EQ(2, type) << fixture << " " << level << ": a progressive file";
      GlobalFree(qvjt::g_host.setDibs[0]);
      qvjt::g_host.setDibs.clear();
    }
    CFG_DeleteSection(HKEY_CURRENT_USER, "Quorvale", "JPEG");
    ForgetWindow();
  }
}

/* What a load remembers for a lossless re-save belongs to the image it handed back. Once that
   image is freed, another picture given the same handle value in a window not flagged changed
   (the program's thumbnail made at open, for one) is saved as it looks, not replaced by the
   whole file the handle once came from. */
TEST_F(Codec, ResaveRecordGoesWithItsImage)
{
  qvt::TempDir dir;
  std::string source = dir.file("shown.jpg");
  qvt::WriteFileBytes(source, qvt::ReadFileBytes(qvt::FixturePath("b420.jpg")));
  HGLOBAL loaded = NULL;
  ASSERT_TRUE(QV_Fmt_Load(NULL, source.c_str(), &loaded)) << rec->last();
  GlobalFree(loaded);
  /* a small flat picture, made until it gets the freed handle */
  std::vector<HGLOBAL> others;
  HGLOBAL thumb = NULL;
  for (int i = 0; i < 64 && !thumb; i++) {
    HGLOBAL d = qvt::MakeDib(16, 8, 24, {}, [](int, int) { return 0x3080C0u; });
    if (d == loaded)
      thumb = d;
    else
      others.push_back(d);
  }
  for (HGLOBAL d : others)
    GlobalFree(d);
  ASSERT_TRUE(thumb != NULL) << "the freed handle value was not given out again";
  qvt::DibHolder shown;
  shown.h = thumb;
  ShowInWindow(shown.h, source);
  ASSERT_TRUE(QV_Fmt_Save(NULL, source.c_str(), shown.h, 0, 0, 0xFFFF)) << rec->last();
  ForgetWindow();
  qvt::DibHolder back;
  ASSERT_TRUE(QV_Fmt_Load(NULL, source.c_str(), &back.h)) << rec->last();
  BITMAPINFOHEADER h = qvt::DibHeader(back.h);
  ASSERT_EQ(16, h.biWidth) << "the picture shown was written, not the file it replaced";
  ASSERT_EQ(8, h.biHeight);
  int worst = 0;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 16; x++) {
      uint32_t c = qvt::DibColour(back.h, x, y);
      worst = std::max({worst, std::abs((int)(c >> 16 & 255) - 0x30), std::abs((int)(c >> 8 & 255) - 0x80),
                        std::abs((int)(c & 255) - 0xC0)});
    }
  EXPECT_LE(worst, 3);
}

/* A file of more comments (70) than the codec library once kept, together far longer than
   the plug-in's comment field: the header query fills the field's 259 characters and no more,
   and the load keeps as much of them as the field holds and opens the picture */
TEST_F(Codec, ManyCommentsStayWithinTheCommentField)
{
  std::string plain = qvt::ReadFileBytes(qvt::FixturePath("b420.jpg"));
  ASSERT_FALSE(plain.empty());
  std::string file = plain.substr(0, 2);
  for (int i = 0; i < 70; i++) {
    std::string text = "comment " + std::to_string(i) + " " + std::string(40, (char)('a' + i % 26));
    file += "\xFF\xFE";
    file += (char)((text.size() + 2) >> 8);
    file += (char)(text.size() + 2);
    file += text;
  }
  file += plain.substr(2);
  qvt::TempDir dir;
  std::string path = dir.file("many.jpg");
  ASSERT_TRUE(qvt::WriteFileBytes(path, file));
  char *comment = NULL;
  int type = 0;
  ASSERT_TRUE(JPG_returnInfo(path.c_str(), &comment, NULL, &type, NULL, NULL, NULL, NULL));
  ASSERT_TRUE(comment != NULL);
  EXPECT_EQ(259u, strlen(comment));
  EXPECT_EQ(0, strncmp(comment, "comment 0 aaaa", 14)) << comment;
  GlobalFree(comment);
  qvt::DibHolder dib;
  ASSERT_TRUE(QV_Fmt_Load(NULL, path.c_str(), &dib.h)) << rec->last();
  EXPECT_EQ(259u, strlen(JPG_returnLastComments()));
  EXPECT_TRUE(rec->boxes.empty()) << rec->last();
}
