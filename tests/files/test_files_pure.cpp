/* The window-free rules of opening and saving. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <string.h>
#include "files.h"
#include "handoff.h"
#include "fmt.h"
#include "qvt_support.h"

/* ---- the option panel over the capability rows of real types ---- */

struct PanelCase {
  const char *name;
  BYTE caps[6];
  int mode;
  WORD enabledIn, checkedIn;
  WORD enabled, checked;   /* expected after the update */
};

#define D1 FIL_OPT_1BIT
#define D4 FIL_OPT_4BIT
#define D8 FIL_OPT_8BIT
#define D16 FIL_OPT_16BIT
#define D24 FIL_OPT_24BIT
#define D32 FIL_OPT_32BIT
#define CO FIL_OPT_COLOR
#define GR FIL_OPT_GRAY
#define CM FIL_OPT_COMPRESSED

static const PanelCase kPanel[] = {
  /* GIF: only palette depths; 24 bits moves down to 8, Compressed is checked there */
  {"GIF 24->8", {9, 9, 9, 0, 0, 0}, 1, FIL_OPT_ALL, D24 | CO,
   D1 | D4 | D8 | CO | GR, D8 | CO | CM},
  /* TIF: every depth, Compressed offered at every depth */
  {"TIF 24", {5, 7, 7, 7, 7, 7}, 1, 0, D24 | CO,
   D1 | D4 | D8 | D16 | D24 | D32 | CO | GR | CM, D24 | CO},
  {"TIF 1 bit no colour", {5, 7, 7, 7, 7, 7}, 1, 0, D1 | CO,
   D1 | D4 | D8 | D16 | D24 | D32 | CO | GR | CM, D1 | CO},
  /* DIB: 4 bits compressed, switched to 24 bits: Compressed unchecked and disabled */
  {"DIB 4c->24", {7, 5, 5, 0, 1, 1}, 2, D1 | D4 | D8 | D24 | D32 | CO | GR | CM, D24 | CO | CM,
   D1 | D4 | D8 | D24 | D32 | CO | GR, D24 | CO},
  /* PCX: a depth checks Compressed without offering it; 1 bit has no colour */
  {"PCX 8", {10, 11, 11, 0, 11, 0}, 2, D1 | D4 | D8 | D24 | GR, D8 | CO,
   D1 | D4 | D8 | D24 | CO | GR, D8 | CO | CM},
  {"PCX 1 -> gray", {10, 11, 11, 0, 11, 0}, 2, D1 | D4 | D8 | D24 | GR | CO, D1 | CO,
   D1 | D4 | D8 | D24 | GR, D1 | GR | CM},
  /* Compressed checked: depths lacking both compression bits are disabled (mode 3 and 4) */
  {"DIB colour with Compressed", {7, 5, 5, 0, 1, 1}, 3, FIL_OPT_ALL, D8 | CO | CM,
   D1 | D4 | D8 | CO | GR | CM, D8 | CO | CM},
  {"DIB toggle Compressed on", {7, 5, 5, 0, 1, 1}, 4, FIL_OPT_ALL, D8 | CO | CM,
   D1 | D4 | D8 | CO | GR | CM, D8 | CO | CM},
  {"DIB toggle Compressed off", {7, 5, 5, 0, 1, 1}, 4, D1 | D4 | D8 | CO | GR | CM, D8 | CO,
   D1 | D4 | D8 | D24 | D32 | CO | GR | CM, D8 | CO},
  /* 24 bits has no compression: Compressed goes off there, and the 24-bit choice, disabled
     while Compressed was checked, moves to the next usable depth (none deeper, so 8) */
  {"DIB 24 compressed moves down", {7, 5, 5, 0, 1, 1}, 3, FIL_OPT_ALL, D24 | CO | CM,
   D1 | D4 | D8 | CO | GR | CM, D8 | CO},
  /* a byte without colour at the chosen depth turns the choice to Gray */
  {"grey-only type", {2, 2, 2, 0, 0, 0}, 1, 0, D8 | CO, D1 | D4 | D8 | GR, D8 | GR},
  /* no depth chosen: nothing read outside the row, Color and Compressed off */
  {"no depth", {7, 7, 7, 7, 7, 7}, 1, 0, CO | CM,
   D1 | D4 | D8 | D16 | D24 | D32 | GR, GR},
  /* nothing usable at all: no depth checked */
  {"no depth usable", {0, 0, 0, 0, 0, 0}, 1, FIL_OPT_ALL, D8 | CO, GR, GR},
  /* a deeper depth comes first when the checked one goes away */
  {"TGA-like 16 missing", {0, 0, 1, 0, 1, 1}, 1, 0, D16 | CO,
   D8 | D24 | D32 | CO | GR, D24 | CO},
};

TEST(SavePanel, CapabilityRows)
{
  for (const PanelCase &c : kPanel) {
    FIL_PANELSTATE st = {c.enabledIn, c.checkedIn};
    FIL_UpdateSaveState(c.caps, c.mode, &st);
    EXPECT_EQ(c.enabled, st.enabled) << c.name << ": enabled 0x" << std::hex << st.enabled;
    EXPECT_EQ(c.checked, st.checked) << c.name << ": checked 0x" << std::hex << st.checked;
  }
}

TEST(SavePanel, WindowPreset)
{
  static const struct { int colour, bits, comp; WORD want; } k[] = {
    {1, 24, 0, D24 | CO}, {0, 8, 1, D8 | GR | CM}, {1, 32, 0, D32 | CO}, {1, 2, 0, CO},
  };
  for (const auto &c : k)
    EXPECT_EQ(c.want, FIL_OptionsFromWindow(c.colour, c.bits, c.comp))
        << c.colour << "/" << c.bits << "/" << c.comp;
}

/* ---- names ---- */

TEST(SaveNames, Proposal)
{
  static const struct { const char *title, *ext; size_t size; const char *want; } k[] = {
    {"C:\\my.dir\\photo.bmp", "TIF", MAX_PATH, "C:\\my.dir\\photo.TIF"},
    {"C:\\pics\\photo.tar.gz", "GIF", MAX_PATH, "C:\\pics\\photo.GIF"},
    {"Image1", "DIB", MAX_PATH, "Image1.DIB"},
    {"C:\\my.dir\\noext", "BMP", MAX_PATH, "C:\\my.dir\\noext.BMP"},
    {"C:\\a\\b.bmp", "RLE", 11, "C:\\a\\b.RLE"},   /* exactly fits */
    {"C:\\a\\b.bmp", "RLE", 10, NULL},             /* one short: refused, not cut */
  };
  for (const auto &c : k) {
    char out[MAX_PATH];
    memset(out, 'x', sizeof(out));
    int ok = FIL_ProposeSaveName(c.title, c.ext, out, c.size);
    if (c.want) {
      EXPECT_TRUE(ok) << c.title;
      EXPECT_STREQ(c.want, out) << c.title;
    } else {
      EXPECT_FALSE(ok) << c.title << " size " << c.size;
    }
  }
}

TEST(SaveNames, DosChecks)
{
  std::string n128(128, 'a'), n129(129, 'a');
  static std::string names[] = {"C:\\x\\photo.jpeg", "C:\\x\\photo.bmp", "C:\\x.long\\photo",
                                "C:\\x\\" + n128 + ".bmp", "C:\\x\\" + n129,
                                "C:\\x\\" + n129 + ".bmp", "C:\\x/y/photo.tiff", "photo"};
  static const int want[] = {IDS_FIL_EXTTOOLONG, 0, 0, 0, IDS_FIL_NAMETOOLONG,
                             IDS_FIL_NAMETOOLONG, IDS_FIL_EXTTOOLONG, 0};
  for (size_t i = 0; i < sizeof(want) / sizeof(want[0]); i++)
    EXPECT_EQ(want[i], FIL_CheckSaveName(names[i].c_str())) << names[i];
}

TEST(SaveNames, BoundedJoin)
{
  std::string f254(MAX_PATH - 6, 'f');
  static const struct { std::string folder; const char *name; int ok; size_t len; } k[] = {
    {"C:\\pics", "a.bmp", 1, 13},
    {"C:\\", "a.bmp", 1, 8},          /* the root keeps one backslash */
    {f254, "a.bm", 1, MAX_PATH - 1},  /* 254 + 1 + 4 = 259 characters: the last that fits */
    {f254, "ab.bm", 0, 0},            /* 260 characters: refused, never cut */
  };
  for (const auto &c : k) {
    char out[MAX_PATH];
    int ok = FIL_JoinPath(out, sizeof(out), c.folder.c_str(), c.name);
    EXPECT_EQ(c.ok, ok) << c.folder.size() << " + " << c.name;
    if (ok) {
      EXPECT_EQ(c.len, strlen(out)) << c.name << ": " << out;
    }
  }
}

/* ---- the streams of the readers and writers ---- */

/* FIL_FOpen opens the named file with the mode given; a path that does not fit a system path
   is refused, never cut to the name of some other file. */
TEST(FileStreams, OpenByTheWholeName)
{
  qvt::TempDir dir;
  std::string sub = dir.file(std::string(100, 'd'));
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), NULL));
  std::string longest = sub + "\\" + std::string(MAX_PATH - 2 - sub.size(), 'f');
  ASSERT_EQ((size_t)MAX_PATH - 1, longest.size());
  ASSERT_TRUE(qvt::WriteFileBytes(longest, "kept"));
  ASSERT_TRUE(qvt::WriteFileBytes(dir.file("there.bin"), "read me"));
  static const struct {
    const char *what;
    std::string path;
    const char *mode;
    const char *read;      /* what the stream gives, NULL: no stream */
  } cases[] = {
    {"an existing file", dir.file("there.bin"), "rb", "read me"},
    {"a missing file", dir.file("missing.bin"), "rb", NULL},
    {"the longest path", longest, "rb", "kept"},
    {"one character more", longest + "x", "rb", NULL},
    {"no path", std::string(), "rb", NULL},
  };
  for (const auto &c : cases) {
    FILE *f = FIL_FOpen(c.path.empty() ? NULL : c.path.c_str(), c.mode);
    EXPECT_EQ(c.read != NULL, f != NULL) << c.what;
    if (!f)
      continue;
    char buf[32] = "";
    size_t n = fread(buf, 1, sizeof(buf) - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(c.read), std::string(buf, n)) << c.what;
  }
  /* a write stream creates the file */
  FILE *w = FIL_FOpen(dir.file("new.bin").c_str(), "wb");
  ASSERT_TRUE(w != NULL);
  fwrite("abc", 1, 3, w);
  fclose(w);
  EXPECT_EQ("abc", qvt::ReadFileBytes(dir.file("new.bin")));
  DeleteFileA(longest.c_str());
  RemoveDirectoryA(sub.c_str());
}

/* ---- the conversion before a save ---- */

struct ConvCase {
  const char *name;
  int colour, bits;
  WORD options;
  int ico, warn, cut, dither;
  int ask, gray, setColor, op, arg;
};

static const ConvCase kConv[] = {
  {"24 colour -> 8 optimized dither", 1, 24, D8 | CO, 0, 1, 1, 1, 1, 0, 0, FIL_CUT_OPTIMIZEDDITHER, 256},
  {"24 colour -> 8 optimized plain", 1, 24, D8 | CO, 0, 1, 1, 0, 1, 0, 0, FIL_CUT_OPTIMIZED, 256},
  {"24 colour -> 4 optimized", 1, 24, D4 | CO, 0, 0, 1, 0, 0, 0, 0, FIL_CUT_OPTIMIZED, 16},
  {"24 colour -> 8 flat setting", 1, 24, D8 | CO, 0, 1, 0, 1, 1, 0, 0, FIL_CUT_FLATDITHER, 8},
  {"24 -> 16 flat dither", 1, 24, D16 | CO, 0, 1, 1, 1, 1, 0, 0, FIL_CUT_FLATDITHER, 16},
  {"24 -> 1 flat", 1, 24, D1 | CO, 0, 1, 1, 0, 1, 0, 0, FIL_CUT_FLAT, 1},
  {"32 -> 24 never dithered", 1, 32, D24 | CO, 0, 1, 1, 1, 1, 0, 0, FIL_CUT_FLAT, 24},
  {"8 -> 24 increase", 1, 8, D24 | CO, 0, 1, 1, 1, 0, 0, 0, FIL_CUT_INCREASE, 24},
  {"same depth", 1, 24, D24 | CO, 0, 1, 1, 1, 0, 0, 0, FIL_CUT_NONE, 0},
  {"colour -> gray 8", 1, 24, D8 | GR, 0, 1, 1, 1, 1, 1, 0, FIL_CUT_NONE, 0},
  {"colour -> gray 24", 1, 24, D24 | GR, 0, 1, 1, 1, 1, 1, 0, FIL_CUT_INCREASE, 24},
  {"gray -> colour", 0, 8, D8 | CO, 0, 1, 1, 1, 0, 0, 1, FIL_CUT_NONE, 0},
  {"warning off", 1, 24, D8 | CO, 0, 0, 1, 1, 0, 0, 0, FIL_CUT_OPTIMIZEDDITHER, 256},
  {"ICO 32 kept", 1, 32, D4 | CO, 1, 1, 1, 1, 0, 0, 0, FIL_CUT_NONE, 0},
  {"ICO 24 converted", 1, 24, D4 | CO, 1, 1, 1, 0, 1, 0, 0, FIL_CUT_OPTIMIZED, 16},
  {"no depth bit keeps depth", 1, 24, CO, 0, 1, 1, 1, 0, 0, 0, FIL_CUT_NONE, 0},
};

TEST(SaveConversion, Decision)
{
  for (const ConvCase &c : kConv) {
    FIL_CONVERSION p;
    FIL_PlanConversion(c.colour, c.bits, c.options, c.ico, c.warn, c.cut, c.dither, &p);
    EXPECT_EQ(c.ask, p.askColorLoss) << c.name;
    EXPECT_EQ(c.gray, p.toGray) << c.name;
    EXPECT_EQ(c.setColor, p.setColor) << c.name;
    EXPECT_EQ(c.op, p.cut) << c.name;
    EXPECT_EQ(c.arg, p.arg) << c.name;
  }
}

/* ---- the Open dialog's selection buffer ---- */

TEST(OpenSelection, Parsing)
{
  static const struct { const char *name; const char *bytes; size_t size; int count;
                        const char *names; } k[] = {
    {"single path", "C:\\p\\a.bmp\0\0", 12, 0, ""},
    {"three names", "C:\\p\0a.bmp\0b.bmp\0c.bmp\0\0", 25, 3, "a.bmp|b.bmp|c.bmp|"},
    /* the last name has no NUL inside the buffer: not counted, never read past */
    {"unterminated", "C:\\p\0a.bmp\0b.b", 14, 1, "a.bmp|"},
    {"empty", "\0\0", 2, 0, ""},
  };
  for (const auto &c : k) {
    std::vector<char> buf(c.bytes, c.bytes + c.size);   /* exact size: ASan-like bounds */
    EXPECT_EQ(c.count, FIL_SelectionCount(buf.data(), buf.size())) << c.name;
    std::string seen;
    for (const char *p = FIL_NextSelectionName(buf.data(), buf.size(), buf.data()); p;
         p = FIL_NextSelectionName(buf.data(), buf.size(), p))
      seen += std::string(p) + "|";
    EXPECT_EQ(c.names, seen) << c.name;
  }
}

/* ---- the second-start block ---- */

TEST(Handoff, Block)
{
  static const struct { const char *name; int fill; size_t pathLen; int ok; } k[] = {
    {"normal path", 0, 20, 1},
    {"path of 259", 0, 259, 1},
    {"path of 260", 0, 260, 0},
    {"no NUL in the block", 'A', 1024 - 0x38, 0},
    {"empty", 0, 0, 0},
  };
  for (const auto &c : k) {
    BYTE block[QV_HANDOFF_SIZE];
    memset(block, c.fill, sizeof(block));
    int id = -1;
    memcpy(block + 0x34, &id, 4);
    memset(block + 0x38, 'p', c.pathLen);
    if (0x38 + c.pathLen < sizeof(block) && !c.fill)
      block[0x38 + c.pathLen] = 0;
    char path[MAX_PATH];
    int typeId = 0;
    int ok = FIL_ReadHandoffBlock(block, &typeId, path, sizeof(path));
    EXPECT_EQ(c.ok, ok) << c.name;
    if (ok) {
      EXPECT_EQ(c.pathLen, strlen(path)) << c.name;
      EXPECT_EQ(-1, typeId) << c.name;
    }
  }
}

/* The running copy takes the path out of the block: once, leaving the path empty and the rest
   as it was; a path its sender has taken back (its first bytes zero again) is not taken */
TEST(Handoff, TakenOnce)
{
  BYTE block[QV_HANDOFF_SIZE];
  MAI_WriteHandoffBlock(block, 7, "C:\\pics\\one.bmp");
  BYTE before[QV_HANDOFF_SIZE];
  memcpy(before, block, sizeof(block));
  char path[MAX_PATH] = "";
  int typeId = 0;
  ASSERT_EQ(1, FIL_TakeHandoffBlock(block, &typeId, path, sizeof(path)));
  EXPECT_STREQ("C:\\pics\\one.bmp", path);
  EXPECT_EQ(7, typeId);
  EXPECT_EQ(0, block[QV_HANDOFF_PATH]) << "the path is gone from the block";
  EXPECT_EQ(0, memcmp(block, before, QV_HANDOFF_PATH)) << "the rest stays";
  EXPECT_EQ(0, FIL_TakeHandoffBlock(block, &typeId, path, sizeof(path))) << "taken once";

  MAI_WriteHandoffBlock(block, -1, "C:\\pics\\two.bmp");
  memset(block + QV_HANDOFF_PATH, 0, 4);  /* its sender took it back */
  EXPECT_EQ(0, FIL_TakeHandoffBlock(block, &typeId, path, sizeof(path))) << "taken back";

  memset(block, 'A', sizeof(block));  /* no NUL: nothing to open, but the block is emptied */
  EXPECT_EQ(0, FIL_TakeHandoffBlock(block, &typeId, path, sizeof(path)));
  EXPECT_EQ(0, block[QV_HANDOFF_PATH]);
}

/* ---- Image Information texts ---- */

TEST(ImageInfo, CaptionAndRatio)
{
  static const struct { const char *path, *want; } caps[] = {
    {"C:\\pics\\cat.bmp", "Image Information: ...\\pics\\cat.bmp"},
    {"C:\\cat.bmp", "Image Information: ...\\cat.bmp"},
    {"C:\\a\\b\\c\\dog.rle", "Image Information: ...\\c\\dog.rle"},
  };
  for (const auto &c : caps) {
    char out[256];
    IMI_FormatCaption("Image Information", c.path, out, sizeof(out));
    EXPECT_STREQ(c.want, out) << c.path;
  }
  static const struct { int comp; DWORD image; int file; const char *want; } ratios[] = {
    {0, 921600, 921654, "1 : 1"}, {0, 921600, -1, "1 : 1"}, {1, 921600, 46080, "20.0 : 1"},
    {1, 921600, -1, "NA"}, {1, 921600, 0, "NA"}, {1, 1000, 3000, "0.3 : 1"},
  };
  for (const auto &r : ratios) {
    char out[32];
    IMI_FormatRatio(r.comp, r.image, r.file, out, sizeof(out));
    EXPECT_STREQ(r.want, out) << r.comp << " " << r.image << " " << r.file;
  }
  EXPECT_EQ(921600u, IMI_ImageSize(640, 480, 24));
  EXPECT_EQ(4u * 3, IMI_ImageSize(1, 3, 1));
  EXPECT_EQ(0xFFFFFFFFu, IMI_ImageSize(0x7FFFFFFF, 0x7FFFFFFF, 32));
}

static int AddTo(void *ctx, const char *line)
{
  std::vector<std::string> *v = (std::vector<std::string> *)ctx;
  if (v->size() >= 3)
    return 0;   /* a list that refuses the fourth entry */
  v->push_back(line);
  return 1;
}

TEST(ImageInfo, CommentLines)
{
  static const struct { const char *text; const char *want; } k[] = {
    {"a\r\nb", "a |b|"},
    {"a\rb", "a|b|"},
    {"a\nb\n", "a|b||"},
    {"one", "one|"},
    {"", "|"},
    {"a\n\rb", "a|b|"},      /* a carriage return right after a line feed is skipped */
    {"1\n2\n3\n4\n5", "1|2|3|"},   /* adding stops when the list refuses */
  };
  for (const auto &c : k) {
    std::vector<std::string> lines;
    IMI_SplitComments(c.text, AddTo, &lines);
    std::string seen;
    for (const std::string &l : lines)
      seen += l + "|";
    EXPECT_EQ(c.want, seen) << "text [" << c.text << "]";
  }
}
