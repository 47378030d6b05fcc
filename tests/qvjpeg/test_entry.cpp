/* The load and save entry points over the scripted codec and a recording host: their
   messages, the DIB they hand back, which saves are lossless re-saves, what a failed save
   leaves behind, and the plain-JFIF test. */
#include <gtest/gtest.h>
#include <algorithm>
#include <string.h>
#include <string>
#include <vector>
#include "jpgload.h"
#include "jpgsave.h"
#include "jpgdrv.h"
#include "jpgdib.h"
#include "jpghost.h"
#include "jpgopts.h"
#include "qvjres.h"
#include "cfg.h"
#include "zrklib.h"
#include "qvt_support.h"
#include "fakecodec.h"
#include "fakehost.h"
#include "modal.h"

using namespace qvjt;

namespace {

/* ---- what the stand-in codec does ---- */

/* A query that finds a file of this tag, size and depth */
std::function<BOOL(KVXN13_BLOCK *)> Finds(DWORD tag, int w, int h, int bits, int orientation = 0)
{
  return [=](KVXN13_BLOCK *b) {
    b->header.biSize = sizeof(BITMAPINFOHEADER);
    b->header.biCompression = tag;
    b->header.biWidth = w;
    b->header.biHeight = -h;
    b->header.biBitCount = (WORD)bits;
    b->header.biSizeImage = (DWORD)(((w * bits + 31) / 32 * 4) * h);
    b->orientation = orientation;
    b->p.query.luminance = 20;
    b->p.query.chrominance = 22;
    b->p.query.subsample = 1;
    return TRUE;
  };
}

/* A decode: INIT reports the output, EXECUTE asks for room and delivers the rows top down,
   pixel (x, y) = x * 16 + y in every byte of a 24-bit pixel, or as a 16-bit value */
std::vector<Answer> Decodes(int w, int h, int bits)
{
  DWORD stride = (DWORD)((w * bits + 31) / 32 * 4);
  return {
    {[=](KVXN13_BLOCK *b) {
       b->header.biSize = sizeof(BITMAPINFOHEADER);
       b->header.biWidth = w;
       b->header.biHeight = h;
       b->header.biBitCount = (WORD)bits;
       b->header.biSizeImage = stride * (DWORD)h;
     },
     KVXN13_RES_DONE, 0},
    {nullptr, KVXN13_RES_NEED_OUTPUT, 0},
    {[=](KVXN13_BLOCK *b) {
       for (int y = 0; y < h; y++) {
         b->output.rear -= stride;
         for (int x = 0; x < w; x++) {
           if (bits == 16) {
             WORD v = (WORD)(x * 16 + y);
             memcpy(b->output.rear + 2 * x, &v, 2);
           } else {
             memset(b->output.rear + 3 * x, x * 16 + y, 3);
           }
         }
       }
     },
     KVXN13_RES_DONE, 0},
  };
}

/* An encode or transcode that writes `bytes` */
std::vector<Answer> Writes(const std::string &bytes)
{
  return {
    {nullptr, KVXN13_RES_DONE, 0},
    {[=](KVXN13_BLOCK *b) {
       memcpy(b->output.rear, bytes.data(), bytes.size());
       b->output.rear += bytes.size();
     },
     KVXN13_RES_DONE, 0},
  };
}

std::vector<Answer> operator+(std::vector<Answer> a, const std::vector<Answer> &b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Entry : public testing::Test {
protected:
  FakeCodec *fake;
  qvt::TempDir dir;
  qvt::Recorder *rec;
  void SetUp() override
  {
    InstallFakeHost();
    fake = &InstallFakeCodec();
    rec = new qvt::Recorder(ZRK_ERR_SetErrorMethod);
    JPG_ClearContext(&g_jpg);
  }
  void TearDown() override
  {
    delete rec;
    RemoveFakeCodec();
    RemoveFakeHost();
    JPG_ClearContext(&g_jpg);
  }
  std::string File(const char *name, const std::string &bytes)
  {
    std::string p = dir.file(name);
    qvt::WriteFileBytes(p, bytes);
    return p;
  }
  /* The image a window shows after it opened `path` through the plug-in (a 4 x 4 picture of
     the tag): the handle the load gave, the stand-in's record of the load cleared */
  HGLOBAL Loaded(const std::string &path, DWORD tag = KVXN13_TAG_JPEG)
  {
    fake->query = Finds(tag, 4, 4, 24);
    fake->script = Decodes(4, 4, 24);
    fake->at = 0;
    HGLOBAL dib = NULL;
    EXPECT_TRUE(QV_Fmt_Load(NULL, path.c_str(), &dib)) << path << ": " << rec->last();
    fake->at = 0;
    fake->operations.clear();
    fake->requests.clear();
    return dib;
  }
  /* The image the host's active window shows, opened from `path` through the plug-in (as
     Loaded gives it) */
  HGLOBAL ShownFrom(const std::string &path, DWORD tag = KVXN13_TAG_JPEG)
  {
    HGLOBAL dib = Loaded(path, tag);
    g_host.active = (HWND)0x1234;
    g_host.dib = dib;
    g_host.path = Text(path);
    return dib;
  }
  /* the files of the folder besides the ones named */
  std::vector<std::string> Others(const std::vector<std::string> &known)
  {
    std::vector<std::string> v;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir.path() + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
      return v;
    do {
      std::string n = fd.cFileName;
      if (n != "." && n != ".." && std::find(known.begin(), known.end(), n) == known.end())
        v.push_back(n);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return v;
  }
};

}  // namespace

TEST_F(Entry, LoadFailuresSayWhy)
{
  static const struct {
    const char *name;
    const char *bytes;
    bool recognised;
    const char *message;
  } cases[] = {
    {"missing.jpg", NULL, true, "Unable to open file."},
    {"empty.jpg", "", true, "File is empty."},
    {"damaged.jpg", "not a picture", false, "File is not recognizable or file is corrupted."},
  };
  for (const auto &c : cases) {
    rec->clear();
    fake->query = c.recognised ? Finds(KVXN13_TAG_JPEG, 2, 2, 24) : nullptr;
    std::string path = c.bytes ? File(c.name, c.bytes) : dir.file(c.name);
    HGLOBAL out = (HGLOBAL)1;
    EXPECT_FALSE(QV_Fmt_Load(NULL, path.c_str(), &out)) << c.name;
    EXPECT_TRUE(out == NULL) << c.name;
    ASSERT_EQ(1u, rec->boxes.size()) << c.name;
    EXPECT_EQ(c.message, rec->boxes[0].text) << c.name;
  }
  /* a decode that fails after the header was read */
  rec->clear();
  fake->query = Finds(KVXN13_TAG_JPEG, 2, 2, 24);
  fake->script = {{nullptr, KVXN13_RES_ERROR, KVXN13_ERR_CORRUPT}};
  HGLOBAL out = NULL;
  EXPECT_FALSE(QV_Fmt_Load(NULL, File("bad.jpg", "xx").c_str(), &out));
  EXPECT_EQ("File is not recognizable or file is corrupted.", rec->last());
}

TEST_F(Entry, LoadHandsBackTheOrientedImage)
{
  fake->query = Finds(KVXN13_TAG_JPEG, 3, 2, 24, 3);
  fake->script = Decodes(3, 2, 24);
  qvt::DibHolder out;
  ASSERT_TRUE(QV_Fmt_Load(NULL, File("o.jpg", "data").c_str(), &out.h));
  EXPECT_TRUE(rec->boxes.empty());
  BITMAPINFOHEADER h = qvt::DibHeader(out.h);
  /* a quarter turn clockwise, then the rows reversed: 2 wide, 3 high */
  EXPECT_EQ(2, h.biWidth);
  EXPECT_EQ(3, h.biHeight);
  EXPECT_EQ(24, h.biBitCount);
  EXPECT_EQ(24u, h.biSizeImage);
  EXPECT_EQ(40u + 24, GlobalSize(out.h)) << "no room left over behind the rows";
  /* source (x, y) -> turned (1 - y, x) -> flipped (1 - y, 2 - x) */
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) {
      uint32_t v = (uint32_t)(x * 16 + y);
      EXPECT_EQ(v | v << 8 | v << 16, qvt::DibPixel(out.h, 1 - y, 2 - x)) << x << "," << y;
    }
  /* the load information: the file's header */
  bool width = false, compressed = false;
  for (auto &f : g_host.displayInts) {
    width |= f.first == QVJ_DIS_WIDTH && f.second == 3;
    compressed |= f.first == QVJ_DIS_COMPRESSED && f.second == 1;
  }
  EXPECT_TRUE(width);
  EXPECT_TRUE(compressed);
}

TEST_F(Entry, LoadInformationFollowsTheImageHandedBack)
{
  /* posted from the file's header before the decode: the depth of the image handed back (8
     for palette images, 24 otherwise), grey only for a grey table */
  static const struct {
    int bits;
    bool greyTable;
    DWORD bpp, gray;
  } cases[] = {{8, true, 8, 1}, {8, false, 8, 0}, {4, false, 8, 0}, {16, false, 24, 0}, {24, false, 24, 0}};
  for (const auto &c : cases) {
    g_host.displayInts.clear();
    rec->clear();
    fake->at = 0;
    bool grey = c.greyTable;
    int bits = c.bits;
    fake->query = [=](KVXN13_BLOCK *b) {
      Finds(KVXN13_TAG_KX2E, 2, 2, bits)(b);
      b->header.biClrUsed = bits <= 8 ? 1u << bits : 0;
      for (DWORD i = 0; i < b->header.biClrUsed; i++)
        b->colours[i] = {(BYTE)i, (BYTE)i, (BYTE)(grey ? i : 255 - i), 0};
      return TRUE;
    };
    fake->script = {{nullptr, KVXN13_RES_ERROR, KVXN13_ERR_CORRUPT}};
    HGLOBAL out = NULL;
    EXPECT_FALSE(QV_Fmt_Load(NULL, File("i.kvx", "x").c_str(), &out));
    DWORD bpp = 99, gray = 99;
    for (auto &f : g_host.displayInts) {
      if (f.first == QVJ_DIS_BITSPERPIXEL)
        bpp = f.second;
      if (f.first == QVJ_DIS_GRAY)
        gray = f.second;
    }
    EXPECT_EQ(c.bpp, bpp) << c.bits << " bits";
    EXPECT_EQ(c.gray, gray) << c.bits << " bits, grey table " << c.greyTable;
  }
}

TEST_F(Entry, SixteenBitImages)
{
  /* the file loader widens a 16-bit image to 24 bits, the memory loader does not */
  fake->query = Finds(KVXN13_TAG_KX2E, 2, 2, 16);
  fake->script = Decodes(2, 2, 16);
  qvt::DibHolder wide;
  ASSERT_TRUE(QV_Fmt_Load(NULL, File("a.kvx", "kvx").c_str(), &wide.h));
  EXPECT_EQ(24, qvt::DibHeader(wide.h).biBitCount);
  fake->at = 0;
  qvt::DibHolder narrow;
  BYTE data[4] = {1, 2, 3, 4};
  ASSERT_TRUE(MEM_LoadJPG(data, sizeof(data), &narrow.h));
  EXPECT_EQ(16, qvt::DibHeader(narrow.h).biBitCount);
  EXPECT_EQ(0, memcmp(data, "\1\2\3\4", 4)) << "the caller's data untouched";
  /* a widening that fails: nothing comes back, and the user is told */
  fake->at = 0;
  rec->clear();
  JPG_FailNextAlloc();
  HGLOBAL none = (HGLOBAL)1;
  EXPECT_FALSE(QV_Fmt_Load(NULL, File("b.kvx", "kvx").c_str(), &none));
  EXPECT_TRUE(none == NULL);
  EXPECT_EQ("Insufficient memory available", rec->last());
}

TEST_F(Entry, ReturnInfo)
{
  fake->query = [](KVXN13_BLOCK *b) {
    Finds(KVXN13_TAG_PJPG, 30, 20, 24)(b);
    lstrcpynA(b->comment, "hello", (int)b->commentSize);
    b->commentLength = 5;
    return TRUE;
  };
  DWORD settings = 0, bytes = 0, w = 0, h = 0;
  int type = -9;
  WORD bits = 0;
  char *comment = NULL;
  ASSERT_TRUE(JPG_returnInfo(File("p.jpg", "x").c_str(), &comment, &settings, &type, &bytes, &bits, &w, &h));
  EXPECT_EQ(0x011416u, settings) << "subsampling 1, luminance 20, chrominance 22";
  EXPECT_EQ(2, type);
  EXPECT_EQ(24, bits);
  EXPECT_EQ(30u, w);
  EXPECT_EQ(20u, h);
  EXPECT_EQ(1840u, bytes) << "rows of 90 bytes padded to 92";
  ASSERT_TRUE(comment != NULL);
  EXPECT_STREQ("hello", comment);
  GlobalFree(comment);
  /* no pointer needed but the path */
  EXPECT_TRUE(JPG_returnInfo(File("p.jpg", "x").c_str(), NULL, NULL, NULL, NULL, NULL, NULL, NULL));
  EXPECT_FALSE(JPG_returnInfo(dir.file("none.jpg").c_str(), NULL, NULL, NULL, NULL, NULL, NULL, NULL));
  EXPECT_EQ("Unable to open file.", rec->last());
}

TEST_F(Entry, FailedSaveLeavesTheOldFile)
{
  std::string target = File("keep.jpg", "old picture");
  qvt::DibHolder dib;
  dib.h = qvt::MakeDib(4, 4, 24, {}, [](int, int) { return 0x123456u; });
  fake->script = {{nullptr, KVXN13_RES_DONE, 0}, {nullptr, KVXN13_RES_ERROR, KVXN13_ERR_NO_MEMORY}};
  EXPECT_FALSE(QV_Fmt_Save(NULL, target.c_str(), dib.h, 0, 5, 0xFFFF));
  EXPECT_EQ("old picture", qvt::ReadFileBytes(target));
  EXPECT_EQ(target + " - could not be saved. The file was left as it was.", rec->last());
  EXPECT_TRUE(Others({"keep.jpg"}).empty()) << "no work file left";
  /* the same save succeeding replaces it */
  fake->at = 0;
  fake->script = Writes("new picture");
  EXPECT_TRUE(QV_Fmt_Save(NULL, target.c_str(), dib.h, 0, 5, 0xFFFF));
  EXPECT_EQ("new picture", qvt::ReadFileBytes(target));
  EXPECT_TRUE(Others({"keep.jpg"}).empty());
}

/* The three writers of a file: the encode of a picture handed in, the lossless re-save of the
   window's own file (both Save), and the plain JFIF copy of a file. Each writes `bytes` to
   `target` and says whether it did; a message for a failure goes to the recorder. */
class Writers : public Entry {
protected:
  enum Writer { Encode, Resave, Copy };
  static const char *Name(int w) { return w == Encode ? "encode" : w == Resave ? "re-save" : "JFIF copy"; }
  /* what each writer writes: a JFIF copy writes its source as it is */
  std::string Bytes(int w)
  {
    return w == Copy ? std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(150, 'j')
                     : "new picture " + std::string(100, 'n');
  }
  void SetUp() override
  {
    Entry::SetUp();
    picture.h = qvt::MakeDib(4, 4, 24, {}, [](int, int) { return 0x123456u; });
    source = File("source.jpg", Bytes(Copy));
    shown.h = ShownFrom(File("shown.jpg", "the window's file"));
  }
  /* 1 written, 0 not, -1 for the copier's failure */
  int Write(int w, const std::string &target)
  {
    rec->clear();
    fake->at = 0;
    fake->operations.clear();
    fake->query = Finds(KVXN13_TAG_JPEG, 4, 4, 24);
    fake->script = Writes(Bytes(w)) + Decodes(4, 4, 24);
    switch (w) {
    case Encode: return QV_Fmt_Save(NULL, target.c_str(), picture.h, 0, 5, 0xFFFF) ? 1 : 0;
    case Resave: return QV_Fmt_Save(NULL, target.c_str(), shown.h, 0, 5, 0xFFFF) ? 1 : 0;
    default: return FOR_CopyImageToTempJfif(NULL, source.c_str(), target.c_str(), FALSE);
    }
  }
  /* the operation the codec was asked for first: which way Save went */
  DWORD Operation(int w) const { return w == Encode ? KVXN13_OP_ENCODE : KVXN13_OP_TRANSCODE; }
  qvt::DibHolder picture, shown;
  std::string source;
  qvt::TempDir out;   /* the targets' folder */
};

/* A disk that fills up at byte N of the new file: the target keeps its old bytes, or stays
   absent, no work file is left beside it, and the failure is said */
TEST_F(Writers, FullDiskKeepsTheOldFile)
{
  std::string target = out.file("target.jpg");
  for (int w : {Encode, Resave, Copy}) {
    size_t size = Bytes(w).size();
    for (size_t room : {(size_t)0, (size_t)1, size / 2, size - 1}) {
      for (bool existed : {true, false}) {
        std::string what = std::string(Name(w)) + ", room " + std::to_string(room) + (existed ? ", over a file" : ", new");
        DeleteFileA(target.c_str());
        if (existed) {
          ASSERT_TRUE(qvt::WriteFileBytes(target, "old picture"));
        }
        int result;
        {
          qvt::FullDisk disk(room);
          ASSERT_TRUE(disk.patched());
          result = Write(w, target);
          EXPECT_EQ(room, disk.stored()) << what;
          EXPECT_EQ(1, disk.refused()) << what;
        }
        EXPECT_EQ(w == Copy ? -1 : 0, result) << what;
        if (w != Copy) {
          ASSERT_FALSE(fake->operations.empty()) << what;
          EXPECT_EQ(Operation(w), fake->operations[0]) << what;
        }
        EXPECT_EQ(existed ? "old picture" : "", qvt::ReadFileBytes(target)) << what;
        EXPECT_EQ(existed ? 1u : 0u, qvt::FilesIn(out.path())) << what << ": a work file left";
        ASSERT_EQ(1u, rec->boxes.size()) << what;
        EXPECT_EQ(w == Copy ? source + " could not be converted. An unexpected error occurred creating a temporary "
                                       "file.  The disk " + target.substr(0, 1) + ": may be full."
                            : target + " - could not be saved. The file was left as it was.",
                  rec->last()) << what;
      }
    }
  }
}

/* A save over a hidden file replaces its bytes and keeps it hidden; a read-only file is
   refused as before, with the system's word for it, and kept */
TEST_F(Writers, ReplacedFileKeepsItsAttributes)
{
  char denied[256] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, ERROR_ACCESS_DENIED, 0,
                 denied, sizeof(denied), NULL);
  std::string deniedText = denied;
  while (!deniedText.empty() && strchr("\r\n ", deniedText.back()))
    deniedText.pop_back();
  std::string target = out.file("target.jpg");
  for (int w : {Encode, Resave, Copy}) {
    /* hidden: replaced, still hidden */
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(target.c_str());
    ASSERT_TRUE(qvt::WriteFileBytes(target, "old picture"));
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(1, Write(w, target)) << Name(w) << ": " << rec->last();
    EXPECT_EQ(Bytes(w), qvt::ReadFileBytes(target)) << Name(w);
    DWORD attr = GetFileAttributesA(target.c_str());
    EXPECT_TRUE(attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_HIDDEN)) << Name(w) << ": attributes " << attr;
    EXPECT_EQ(1u, qvt::FilesIn(out.path())) << Name(w) << ": a work file left";
    EXPECT_TRUE(rec->boxes.empty()) << Name(w) << ": " << rec->last();

    /* read-only: refused, kept */
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    std::string before = qvt::ReadFileBytes(target);
    EXPECT_EQ(w == Copy ? -1 : 0, Write(w, target)) << Name(w);
    EXPECT_EQ(before, qvt::ReadFileBytes(target)) << Name(w);
    EXPECT_EQ(1u, qvt::FilesIn(out.path())) << Name(w) << ": a work file left";
    ASSERT_EQ(1u, rec->boxes.size()) << Name(w);
    EXPECT_EQ(w == Copy ? source + " could not be converted. An unexpected error occurred creating a temporary file " +
                              target + "."
                        : target + " - " + deniedText,
              rec->last()) << Name(w);
  }
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Entry, PresetRowsWithoutTheSheet)
{
  qvt::DibHolder dib;
  dib.h = qvt::MakeDib(4, 4, 24, {}, [](int, int) { return 0u; });
  DWORD lum = 0, chrom = 0, sub = 9;
  fake->script = Writes("j");
  fake->script[0].act = [&](KVXN13_BLOCK *b) {
    lum = b->p.encode.luminance;
    chrom = b->p.encode.chrominance;
    sub = b->p.encode.subsample;
  };
  EXPECT_TRUE(QV_Fmt_Save(NULL, dir.file("r.jpg").c_str(), dib.h, 0, 25, 0xFFFF));
  EXPECT_EQ(90u, lum) << "row 25 is row 19";
  EXPECT_EQ(90u, chrom);
  EXPECT_EQ(2u, sub);
  EXPECT_EQ((std::vector<DWORD>{KVXN13_OP_ENCODE}), fake->operations);
}

TEST_F(Entry, LosslessOnlyForTheWindowsOwnUnchangedImage)
{
  qvt::DibHolder shown, other;
  std::string source = File("shown.jpg", "source bytes");
  shown.h = ShownFrom(source);
  other.h = qvt::MakeDib(4, 4, 24, {}, [](int, int) { return 0u; });
  fake->query = Finds(KVXN13_TAG_JPEG, 4, 4, 24);

  /* another image handed in (a capture, a batch): encoded, and the window left alone */
  fake->script = Writes("encoded");
  std::string target = dir.file("out.jpg");
  EXPECT_TRUE(QV_Fmt_Save(NULL, target.c_str(), other.h, 0, 5, 0xFFFF));
  EXPECT_EQ((std::vector<DWORD>{KVXN13_OP_ENCODE}), fake->operations);
  EXPECT_TRUE(g_host.setDibs.empty()) << "nothing loaded into the window";

  /* the window's own unchanged image: its file is transcoded, then shown from the new file */
  fake->operations.clear();
  fake->at = 0;
  fake->script = Writes("transcoded") + Decodes(4, 4, 24);
  EXPECT_TRUE(QV_Fmt_Save(NULL, target.c_str(), shown.h, 0, 5, 0xFFFF));
  EXPECT_EQ((std::vector<DWORD>{KVXN13_OP_TRANSCODE, KVXN13_OP_DECODE}), fake->operations);
  EXPECT_EQ("transcoded", qvt::ReadFileBytes(target));
  EXPECT_EQ(1u, g_host.setDibs.size());

  /* changed since it was read: encoded, and shown from the new file */
  g_host.modified = QVJ_IMF_MODIFIED;
  fake->operations.clear();
  fake->at = 0;
  fake->script = Writes("encoded again") + Decodes(4, 4, 24);
  EXPECT_TRUE(QV_Fmt_Save(NULL, target.c_str(), shown.h, 0, 5, 0xFFFF));
  EXPECT_EQ((std::vector<DWORD>{KVXN13_OP_ENCODE, KVXN13_OP_DECODE}), fake->operations);
  EXPECT_EQ(2u, g_host.setDibs.size());
}

TEST_F(Entry, LosslessOnlyFromTheFileAsItWasLoaded)
{
  /* what becomes of the source file between the load and the save */
  enum { Kept, Rewritten, SameSize, Deleted, Replaced, NeverLoaded };
  static const struct {
    int change;
    const char *name;
    bool lossless;
  } cases[] = {
    {Kept, "kept as it was", true},
    {Rewritten, "rewritten with another picture", false},
    {SameSize, "rewritten with as many bytes", false},
    {Deleted, "deleted", false},
    {Replaced, "deleted and made again with the same bytes", false},
    {NeverLoaded, "a window image the plug-in never read", false},
  };
  g_host.active = (HWND)0x1234;
  for (const auto &c : cases) {
    std::string source = File("source.jpg", "the first picture");
    qvt::DibHolder shown;
    shown.h = c.change == NeverLoaded ? qvt::MakeDib(4, 4, 24, {}, [](int, int) { return 0u; }) : Loaded(source);
    switch (c.change) {
    case Rewritten: File("source.jpg", "another picture, a longer one"); break;
    case SameSize: File("source.jpg", "the other picture"); break;
    case Deleted: DeleteFileA(source.c_str()); break;
    case Replaced: {
      /* a new file where the old one was (the write time of a copy is the copy's own) */
      DeleteFileA(source.c_str());
      File("source.jpg", "the first picture");
      break;
    }
    }
    g_host.dib = shown.h;
    if (g_host.path)
      GlobalFree(g_host.path);
    g_host.path = Text(source);
    rec->clear();
    fake->query = Finds(KVXN13_TAG_JPEG, 4, 4, 24);
    fake->script = Writes("written") + Decodes(4, 4, 24);
    fake->at = 0;
    fake->operations.clear();
    std::string target = dir.file("target.jpg");
    EXPECT_TRUE(QV_Fmt_Save(NULL, target.c_str(), shown.h, 0, 5, 0xFFFF)) << c.name << ": " << rec->last();
    ASSERT_FALSE(fake->operations.empty()) << c.name;
    EXPECT_EQ(c.lossless ? (DWORD)KVXN13_OP_TRANSCODE : (DWORD)KVXN13_OP_ENCODE, fake->operations[0])
        << c.name << ": " << (c.lossless ? "the file re-saved" : "the picture the user sees encoded");
    EXPECT_TRUE(rec->boxes.empty()) << c.name << ": " << rec->last();
    EXPECT_EQ("written", qvt::ReadFileBytes(target)) << c.name;
  }
}

TEST_F(Entry, LosslessChains)
{
  qvt::DibHolder shown;
  std::string source = File("src.jpg", "source");
  shown.h = ShownFrom(source);
  static const struct {
    DWORD tag;
    DWORD wantJProg;
    std::vector<DWORD> operations;
  } cases[] = {
    /* a progressive source saved as baseline: to sequential, then the transcode (the new
       file is then loaded: the stand-in's query still finds a progressive one) */
    {KVXN13_TAG_PJPG, 0, {KVXN13_OP_TO_SEQUENTIAL, KVXN13_OP_TRANSCODE, KVXN13_OP_DECODE_PROGRESSIVE}},
    /* a baseline source saved as progressive: the transcode, then to progressive */
    {KVXN13_TAG_JPEG, 1, {KVXN13_OP_TRANSCODE, KVXN13_OP_TO_PROGRESSIVE, KVXN13_OP_DECODE}},
  };
  for (const auto &c : cases) {
    fake->operations.clear();
    fake->at = 0;
    fake->query = Finds(c.tag, 4, 4, 24);
    fake->script = Writes("one") + Writes("two") + Decodes(4, 4, 24);
    JPG_ClearContext(&g_jpg);
    /* the progressive choice is a setting: without the sheet it is kept as stored */
    g_jpg.wantJProg = c.wantJProg;
    g_host.batch = 1;
    g_host.session = 0;
    CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", "WANTJPROG", c.wantJProg ? "1" : "0");
    CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", "BATCHSESSION", "0");
    std::string target = dir.file("chain.jpg");
    EXPECT_TRUE(QV_Fmt_Save(NULL, target.c_str(), shown.h, 1, 1, 24));
    EXPECT_EQ(c.operations, fake->operations) << "tag " << std::string((const char *)&c.tag, 4);
    EXPECT_EQ("two", qvt::ReadFileBytes(target));
  }
  CFG_DeleteSection(HKEY_CURRENT_USER, "Quorvale", "JPEG");
}

/* A scan script the codec refuses for the file (one that cannot send all of a CMYK file) gives
   way to the codec's own progression, from the same input; any other failure fails the save. */
TEST_F(Entry, LosslessProgressiveWhenTheScriptIsRefused)
{
  qvt::DibHolder shown;
  std::string source = File("src.jpg", "source");
  shown.h = ShownFrom(source);
  static const struct {
    LONG status;   /* of the first repack */
    bool saved;
    std::vector<DWORD> operations;
  } cases[] = {
    {KVXN13_ERR_BAD_SCRIPT, true,
     {KVXN13_OP_TRANSCODE, KVXN13_OP_TO_PROGRESSIVE, KVXN13_OP_TO_PROGRESSIVE, KVXN13_OP_DECODE}},
    {KVXN13_ERR_CORRUPT, false, {KVXN13_OP_TRANSCODE, KVXN13_OP_TO_PROGRESSIVE}},
  };
  for (const auto &c : cases) {
    std::string target = File("prog.jpg", "old");
    fake->operations.clear();
    fake->at = 0;
    fake->query = Finds(KVXN13_TAG_JPEG, 4, 4, 24);
    std::vector<std::pair<DWORD, size_t>> repacks;   /* script length, input bytes unread */
    auto seen = [&](KVXN13_BLOCK *b) {
      repacks.push_back({b->p.repack.scanCount, (size_t)(b->input.rear - b->input.front)});
      b->input.front = b->input.rear;   /* as if the repack had read all of it */
    };
    fake->script = Writes("one") + std::vector<Answer>{{seen, KVXN13_RES_ERROR, c.status}} + Writes("two") +
                   Decodes(4, 4, 24);
    fake->script[3].act = seen;   /* the INIT of the second repack */
    JPG_ClearContext(&g_jpg);
    g_host.batch = 1;
    g_host.session = 0;
    CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", "WANTJPROG", "1");
    CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", "SCRIPTLEVEL", "1");
    CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", "BATCHSESSION", "0");
    rec->clear();
    EXPECT_EQ(c.saved, !!QV_Fmt_Save(NULL, target.c_str(), shown.h, 1, 1, 24)) << c.status << ": " << rec->last();
    EXPECT_EQ(c.operations, fake->operations) << c.status;
    EXPECT_EQ(c.saved ? "two" : "old", qvt::ReadFileBytes(target)) << c.status;
    ASSERT_FALSE(repacks.empty()) << c.status;
    EXPECT_EQ(6u, repacks[0].first) << c.status << ": the three-scan script first";
    if (c.saved) {
      ASSERT_EQ(2u, repacks.size());
      EXPECT_EQ(0u, repacks[1].first) << "then the codec's own progression";
      EXPECT_EQ(3u, repacks[1].second) << "over the whole of the first transcode's output";
    } else {
      EXPECT_EQ(1u, repacks.size());
    }
  }
  CFG_DeleteSection(HKEY_CURRENT_USER, "Quorvale", "JPEG");
}

TEST_F(Entry, LosslessResaveOfAProtectedFile)
{
  /* the source needs a password: the one it was opened with is tried without asking, and the
     transcode starts again from the beginning of the file */
  qvt::DibHolder shown;
  std::string source = File("locked.kvx", "locked source");
  shown.h = ShownFrom(source, KVXN13_TAG_KX2E);
  fake->query = Finds(KVXN13_TAG_KX2E, 4, 4, 24);
  std::string seen;
  fake->script = {{nullptr, KVXN13_RES_ERROR, KVXN13_ERR_PASSWORD_NEEDED}};
  fake->script = fake->script + Writes("opened") + Decodes(4, 4, 24);
  fake->script[1].act = [&](KVXN13_BLOCK *b) {
    seen.assign(b->password, strnlen(b->password, 8));
    EXPECT_EQ(b->input.start, b->input.front);
  };
  lstrcpyA(g_jpg.openPassword, "secret");
  std::string target = dir.file("unlocked.jpg");
  EXPECT_TRUE(QV_Fmt_Save(NULL, target.c_str(), shown.h, 0, 5, 0xFFFF));
  EXPECT_EQ("secret", seen);
  EXPECT_EQ("opened", qvt::ReadFileBytes(target));
  EXPECT_EQ((std::vector<DWORD>{KVXN13_OP_TRANSCODE, KVXN13_OP_TRANSCODE, KVXN13_OP_DECODE}), fake->operations);
}

TEST_F(Entry, LosslessResaveThatOutgrowsItsRoomSaysSo)
{
  qvt::DibHolder shown;
  std::string target = File("grow.jpg", "old");
  shown.h = ShownFrom(target);
  fake->query = Finds(KVXN13_TAG_JPEG, 4, 4, 24);
  fake->script = {{nullptr, KVXN13_RES_DONE, 0}, {nullptr, KVXN13_RES_NEED_OUTPUT, 0}};
  EXPECT_FALSE(QV_Fmt_Save(NULL, target.c_str(), shown.h, 0, 5, 0xFFFF));
  EXPECT_EQ(JPG_ERR_ROOM, g_jpg.status);
  EXPECT_EQ(target + " - could not be saved without loss: the re-saved image outgrew the room "
                     "for it. Change the options or edit the image to save it again.",
            rec->last());
  EXPECT_EQ("old", qvt::ReadFileBytes(target));
}

TEST_F(Entry, BatchShowsTheSheetOncePerSession)
{
  CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", "BATCHSESSION", "4");
  qvt::DibHolder dib;
  dib.h = qvt::MakeDib(4, 4, 24, {}, [](int, int) { return 0u; });
  g_host.batch = 1;
  g_host.session = 5;
  int sheets = 0;
  auto save = [&] {
    fake->at = 0;
    fake->script = Writes("b");
    bool done = false;
    HWND sheet = NULL;
    BOOL r = (BOOL)RunModal([&] { return (INT_PTR)QV_Fmt_Save(NULL, dir.file("b.jpg").c_str(), dib.h, 1, 1, 24); },
                            {[&] { return (sheet = FindCaption("Compression Options")) != NULL; },
                             [&] {
                               sheets++;
                               PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
                               return true;
                             }},
                            &done);
    EXPECT_TRUE(r);
  };
  save();
  save();
  EXPECT_EQ(1, sheets);
  char text[16] = "";
  DWORD size = sizeof(text);
  CFG_GetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", "BATCHSESSION", "", text, &size);
  EXPECT_STREQ("5", text);
  g_host.session = 6;
  save();
  EXPECT_EQ(2, sheets);
  CFG_DeleteSection(HKEY_CURRENT_USER, "Quorvale", "JPEG");
}

TEST_F(Entry, MemorySave)
{
  qvt::DibHolder dib;
  dib.h = qvt::MakeDib(4, 4, 24, {}, [](int, int) { return 0u; });
  BYTE buffer[16];
  DWORD length = sizeof(buffer);
  fake->script = Writes("12345");
  EXPECT_TRUE(MEM_SaveJPG(buffer, &length, dib.h, 3));
  EXPECT_EQ(5u, length);
  EXPECT_EQ(0, memcmp(buffer, "12345", 5));
  /* output that fills the buffer exactly gives length 0 */
  fake->at = 0;
  fake->script = Writes(std::string(16, 'x'));
  length = sizeof(buffer);
  MEM_SaveJPG(buffer, &length, dib.h, 3);
  EXPECT_EQ(0u, length);
}

TEST_F(Entry, PlainJfifIsBoundedByTheData)
{
  static const struct {
    std::string bytes;
    bool plain;
  } cases[] = {
    {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11), true},
    {std::string("\xFF\xFF\xD8\xFF\xFF\xE0\x00\x10JFIF", 12), true},
    {std::string("\xFF\xD8\xFF\xE1\x00\x10" "Exif", 10), false},
    {std::string("\xFF\xD8\xFF\xE0\x00\x0FJFIF", 10), false},
    {std::string("\xFF\xD8\xFF\xE0\x01\x10JFIF", 10), false},
    {std::string("\xFF\xD8\xFF\xE0\x00\x10JFI", 9), false},
    {std::string("\xFF\xD8\xFF\xE0", 4), false},
    {std::string("\xFF\xFF\xFF", 3), false},
    {std::string("\xFF", 1), false},
  };
  for (const auto &c : cases) {
    qvt::Guarded g(c.bytes);
    EXPECT_EQ(c.plain, JPG_IsPlainJfif(g.data(), (DWORD)g.size())) << "bytes of " << c.bytes.size();
  }
  /* a plain JFIF needs no copy: nothing is written */
  fake->query = Finds(KVXN13_TAG_JPEG, 2, 2, 24);
  std::string source = File("plain.jpg", cases[0].bytes);
  std::string target = dir.file("copy.jpg");
  EXPECT_EQ(0, FOR_CopyImageToTempJfif(NULL, source.c_str(), target.c_str(), TRUE));
  EXPECT_FALSE(qvt::FileExists(target));
  EXPECT_EQ(1, FOR_CopyImageToTempJfif(NULL, source.c_str(), target.c_str(), FALSE));
  EXPECT_EQ(cases[0].bytes, qvt::ReadFileBytes(target));
}

/* The frame's coding, found by following the segments from the start marker; a marker-like
   pair inside a segment is passed over, and every byte looked at lies in the data */
TEST(JfifFrame, ArithmeticCodingFoundWithinTheData)
{
  const std::string soi("\xFF\xD8", 2), app0("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  auto frame = [](int marker) { return std::string("\xFF", 1) + (char)marker + std::string("\x00\x0B\x08\x00\x10\x00\x10\x01\x01\x11\x00", 11); };
  static const struct {
    const char *what;
    std::string bytes;
    bool arithmetic;
  } cases[] = {
    {"SOF0", soi + app0 + frame(0xC0), false},
    {"SOF2", soi + app0 + frame(0xC2), false},
    {"SOF9", soi + app0 + frame(0xC9), true},
    {"SOF10", soi + frame(0xCA), true},
    {"SOF13", soi + frame(0xCD), true},
    {"fill bytes, SOF9", "\xFF" + soi + "\xFF" + frame(0xC9), true},
    {"Huffman and arithmetic tables are no frame", soi + std::string("\xFF\xC4\x00\x02\xFF\xCC\x00\x02", 8) + frame(0xC1), false},
    {"a restart marker has no length", soi + std::string("\xFF\xD0", 2) + frame(0xC9), true},
    {"SOF9 inside a comment", soi + std::string("\xFF\xFE\x00\x04\xFF\xC9", 6) + frame(0xC0), false},
    {"a scan before any frame", soi + std::string("\xFF\xDA\x00\x02", 4) + frame(0xC9), false},
    {"a segment running past the data", soi + std::string("\xFF\xE0\x00\x40JFIF", 8), false},
    {"a length of 1", soi + std::string("\xFF\xE0\x00\x01", 4) + frame(0xC9), false},
    {"no marker after a segment", soi + std::string("\xFF\xE0\x00\x02\x00", 5) + frame(0xC9), false},
    {"ends in fill bytes", soi + std::string("\xFF\xFF", 2), false},
    {"ends inside a length", soi + std::string("\xFF\xE0\x00", 3), false},
    {"no start marker", frame(0xC9), false},
    {"start marker only", soi, false},
    {"one byte", std::string("\xFF", 1), false},
  };
  for (const auto &c : cases) {
    qvt::Guarded g(c.bytes);
    EXPECT_EQ(c.arithmetic, JPG_IsArithmeticCoded(g.data(), (DWORD)g.size())) << c.what;
  }
}

TEST_F(Entry, ProtectionWithoutAPasswordWritesNothing)
{
  /* a batch run takes the stored settings without the sheet: protection on, and a password
     that is empty or cannot be read back (protected for another user, or damaged) */
  static const struct {
    const char *name;
    const char *stored;   /* the PASSWORD value as it lies in the registry; NULL: protected "" */
    bool resave;
  } cases[] = {
    {"empty password", NULL, false},
    {"unreadable password", "DPAPI:0123456789ABCDEF", false},
    {"empty password, lossless re-save", NULL, true},
    {"unreadable password, lossless re-save", "DPAPI:0123456789ABCDEF", true},
  };
  g_host.batch = 1;
  g_host.active = (HWND)0x1234;
  for (const auto &c : cases) {
    CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", "WANTPASSWORD", "1");
    CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", "BATCHSESSION", "0");
    if (c.stored)
      CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", "PASSWORD", c.stored);
    else
      CFG_SetSecret(HKEY_CURRENT_USER, "Quorvale", "JPEG", "PASSWORD", "");
    std::string source = File("source.jpg", "source bytes");
    qvt::DibHolder dib;
    dib.h = c.resave ? Loaded(source) : qvt::MakeDib(4, 4, 24, {}, [](int, int) { return 0u; });
    g_host.dib = dib.h;
    if (g_host.path)
      GlobalFree(g_host.path);
    g_host.path = Text(source);
    fake->query = Finds(KVXN13_TAG_JPEG, 4, 4, 24);
    fake->script = Writes("unprotected") + Decodes(4, 4, 24);
    fake->at = 0;
    fake->operations.clear();
    rec->clear();
    std::string target = dir.file("locked.kvx");
    EXPECT_FALSE(QV_Fmt_Save(NULL, target.c_str(), dib.h, 1, 1, 24)) << c.name;
    EXPECT_FALSE(qvt::FileExists(target)) << c.name << ": nothing written";
    EXPECT_TRUE(fake->operations.empty()) << c.name << ": nothing coded";
    EXPECT_EQ(target + " - could not be saved: password protection is on, but there is no password. "
                       "The file was left as it was.",
              rec->last())
        << c.name;
    EXPECT_TRUE(Others({"source.jpg"}).empty()) << c.name << ": no work file left";
  }
  /* a JPEG is never protected: the same settings save it */
  g_host.active = NULL;
  CFG_SetSecret(HKEY_CURRENT_USER, "Quorvale", "JPEG", "PASSWORD", "");
  qvt::DibHolder dib;
  dib.h = qvt::MakeDib(4, 4, 24, {}, [](int, int) { return 0u; });
  fake->script = Writes("jpeg");
  fake->at = 0;
  std::string jpeg = dir.file("plain.jpg");
  EXPECT_TRUE(QV_Fmt_Save(NULL, jpeg.c_str(), dib.h, 1, 1, 24)) << rec->last();
  EXPECT_EQ("jpeg", qvt::ReadFileBytes(jpeg));
  CFG_DeleteSection(HKEY_CURRENT_USER, "Quorvale", "JPEG");
}
