/* Every built-in writer on a disk that fills up part way: the write that fails at byte N
   leaves a file that existed with its old bytes and says so, leaves nothing for a new file,
   and never reports success. */
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "qvt_support.h"
#include "qvglobals.h"
#include "fmt.h"
#include "fmtdriver.h"
#include "msg.h"
#include "loadinfo.h"
#include "ico.h"

namespace {

/* The first depth (8, 24, 1, 4, 32, 16 bits) the type writes, with its colour word */
bool DepthFor(int type, int *bits, int *colour)
{
  static const struct { int slot, bits; } order[] = {{2, 8}, {4, 24}, {0, 1}, {1, 4}, {5, 32}, {3, 16}};
  for (const auto &o : order) {
    if (FMT_TestSaveCaps(type, o.slot, CAPS_COLOR | CAPS_GRAY)) {
      *bits = o.bits;
      *colour = FMT_TestSaveCaps(type, o.slot, CAPS_COLOR) ? 1 : 0;
      return true;
    }
  }
  return false;
}

HDIB PictureOf(int bits)
{
  int entries = bits <= 8 ? 1 << bits : 0;
  return qvt::MakeDib(40, 30, bits, qvt::GreyPalette(entries), [bits](int x, int y) -> uint32_t {
    if (bits <= 8)
      return (uint32_t)((x * 7 + y * 3) % (1 << bits));
    if (bits == 16)
      return (uint32_t)((x << 10) | (y << 5) | ((x + y) & 31)) & 0x7FFF;
    return (uint32_t)((x * 6) << 16 | (y * 8) << 8 | ((x + y) * 3)) | 0xFF000000u;
  });
}

/* The icon writer's choice of entry: the one it offers */
int OfferedEntry(int, BOOL *, BOOL, const ICOLINE *, int, int preselect) { return preselect; }

BOOL Save(int type, const std::string &file, HDIB picture, int colour, int bits)
{
  FMT_SetSaveType(NULL, type);
  std::string buffer = file;
  return FMT_SaveFile(&buffer[0], picture, (WORD)colour, 0, (WORD)bits);
}

bool Mentions(const std::vector<std::string> &texts, const char *what)
{
  for (const auto &t : texts)
    if (t.find(what) != std::string::npos)
      return true;
  return false;
}

TEST(FullDisk, EveryWriterKeepsTheFileItWouldReplace)
{
  qvt::FmtDriverInit(hInst);
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  DIS_SetShowFlag(0);
  ICO_SetChooseSeam(OfferedEntry);
  const std::string old = "the picture that was here before, " + std::string(300, 'o');
  int tried = 0;
  for (int type = 0; type <= FMT_GetLastIndex(); type++) {
    char ext[8];
    int bits = 0, colour = 0;
    if (!FMT_HasSaver(type) || FMT_IsSaverUnavailable(type) || !FMT_GetExtension(type, ext) ||
        !DepthFor(type, &bits, &colour))
      continue;
    SCOPED_TRACE(std::string(ext) + " at " + std::to_string(bits) + " bits");
    HDIB picture = PictureOf(bits);
    ASSERT_NE(nullptr, picture);
    tried++;
    /* the disk fills before the first byte, after one, half way and one byte short */
    for (int at = 0; at < 4; at++) {
      for (bool existed : {true, false}) {
        qvt::TempDir dir;
        std::string target = dir.file(std::string("q.") + ext);
        /* how long the whole file is under this name */
        rec.clear();
        ASSERT_TRUE(Save(type, target, picture, colour, bits)) << rec.last();
        unsigned long long size = qvt::ReadFileBytes(target).size();
        ASSERT_GT(size, 1u);
        unsigned long long stop = at == 0 ? 0 : at == 1 ? 1 : at == 2 ? size / 2 : size - 1;
        SCOPED_TRACE("disk full at byte " + std::to_string(stop) + " of " + std::to_string(size) +
                     (existed ? ", over a file" : ", new file"));
        if (existed) {
          ASSERT_TRUE(qvt::WriteFileBytes(target, old));
        } else {
          ASSERT_TRUE(DeleteFileA(target.c_str()));
        }
        rec.clear();
        BOOL ok;
        {
          qvt::FullDisk disk(stop);
          ASSERT_TRUE(disk.patched());
          ok = Save(type, target, picture, colour, bits);
        }
        EXPECT_FALSE(ok) << "a save cut short is no success";
        EXPECT_FALSE(rec.boxes.empty()) << "the user is told";
        if (existed) {
          EXPECT_EQ(old, qvt::ReadFileBytes(target)) << "the old file is kept whole";
          EXPECT_EQ(1u, qvt::FilesIn(dir.path())) << "nothing is left beside it";
          EXPECT_TRUE(Mentions(rec.texts(), "is kept as it was")) << rec.last();
        } else {
          EXPECT_EQ(0u, qvt::FilesIn(dir.path())) << "nothing is left";
        }
      }
    }
    GlobalFree(picture);
  }
  DIS_SetShowFlag(1);
  ICO_SetChooseSeam(NULL);
  EXPECT_GE(tried, 10) << "the built-in writers were found";
}

}  // namespace
