/* The texts of the System Info dialog and its report, from plain values. */
#include <gtest/gtest.h>
#include "qvglobals.h"
#include "sysinfo.h"
#include <string.h>
#include <string>

namespace {

// The numbers are formatted as unsigned: 0xFFFFFFFF has to give 4294967295, not -1.
TEST(SysText, Version)
{
  static const struct {
    DWORD major, minor, build;
    const char *want;
  } cases[] = {
      {4, 0, 950, "4.0 (Build 950)"},
      {10, 0, 19045, "10.0 (Build 19045)"},
      {0xFFFFFFFFu, 0, 0xFFFFFFFFu, "4294967295.0 (Build 4294967295)"},
  };
  for (const auto &c : cases) {
    char out[64];
    SYS_FormatVersion(out, sizeof(out), c.major, c.minor, c.build);
    EXPECT_STREQ(c.want, out) << c.major << "." << c.minor << " build " << c.build;
  }
}

// Only 0 and 2 have a text of their own here; the unassigned value 3 gets the same answer as 1.
TEST(SysText, Mode)
{
  static const struct {
    DWORD platform;
    const char *want;
  } cases[] = {{0, "Win32s"}, {1, "Windows 95"}, {2, "Windows NT"}, {3, "Windows 95"}};
  for (const auto &c : cases)
    EXPECT_STREQ(c.want, SYS_ModeText(c.platform)) << "platform " << c.platform;
}

// Sizes go in as bytes and come out in whole k, rounded down: 2047 gives 1k and 1023 gives 0k. The
// free field adds physical and page memory before dividing, so 1536 + 512 = 2048 gives 2k, where
// dividing each first would give 1k. 3 GB + 3 GB needs a 64-bit sum: 6442450944 / 1024 = 6291456k.
TEST(SysText, Memory)
{
  const unsigned long long G = 1ull << 30;
  static const struct {
    const char *name;
    int id;
    DWORD load;
    unsigned long long availPhys, totalPhys, availPage, totalPage;
    int ok;
    const char *want;
  } cases[] = {
      {"load", IDC_SYS_MEMLOAD, 37, 0, 0, 0, 0, 1, "37 / 100"},
      {"physical", IDC_SYS_PHYS, 0, 1024 * 1024, 8 * 1024 * 1024, 0, 0, 1, "1024k / 8192k"},
      {"physical over 4 GB", IDC_SYS_PHYS, 0, 6 * G, 16 * G, 0, 0, 1, "6291456k / 16777216k"},
      {"bytes below 1k drop", IDC_SYS_PAGED, 0, 0, 0, 2047, 1023, 1, "1k / 0k"},
      {"paged", IDC_SYS_PAGED, 0, 0, 0, 3 * G, 5 * G, 1, "3145728k / 5242880k"},
      {"free sum passes 32 bits", IDC_SYS_FREE, 0, 3 * G, 0, 3 * G, 0, 1, "6291456k"},
      {"free", IDC_SYS_FREE, 0, 1536, 0, 512, 0, 1, "2k"},
      {"not a memory field", IDC_SYS_MEMLOAD + 4, 50, 1, 1, 1, 1, 0, ""},
  };
  for (const auto &c : cases) {
    // Filled with "x" beforehand, so the empty text wanted for a refused id shows that the
    // function cleared the buffer and did not just leave it alone.
    char out[64] = "x";
    int r = SYS_FormatMemory(out, sizeof(out), c.id, c.load, c.availPhys, c.totalPhys,
                             c.availPage, c.totalPage);
    EXPECT_EQ(c.ok, r) << c.name;
    EXPECT_STREQ(c.want, out) << c.name;
  }
}

/* the ids are the strings' texts: check them through the program's own string table */
static std::string Str(WORD id)
{
  char buf[128];
  // LoadStringA gives 0 for an id without a string. The marker returned then contains the id, so a
  // failed comparison tells which string is absent.
  if (LoadStringA(hInst, id, buf, sizeof(buf)) <= 0)
    return "<missing " + std::to_string(id) + ">";
  return buf;
}

// Code pages outside the table, 1252 among them, must map to the "Unknown" string and not to an id
// that has no text.
TEST(SysText, CodePage)
{
  static const struct {
    UINT cp;
    const char *want;
  } cases[] = {
      {437, "USA"},      {850, "International"},   {860, "Portugal"}, {861, "Iceland"},
      {863, "French Canadian"}, {865, "Norway/Denmark"}, {932, "Japan"},
      {1252, "Unknown"}, {0, "Unknown"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, Str(SYS_CodePageString(c.cp))) << "code page " << c.cp;
}

// The subtype matters for type 7 but not for type 4, where 0 and 2 give the same name. For type 7
// the whole value counts, not just its low byte: 1 is the AX keyboard while 0x0D01 is a PC98 one.
// Subtypes without a name of their own, such as 5 and 0x0D05, fall back to "Standard Japanese".
TEST(SysText, KeyboardType)
{
  static const struct {
    int type, subtype;
    const char *want;
  } cases[] = {
      {1, 0, "IBM PC/XT, or compatible"},   {2, 0, "Olivetti M24 'ICO'"},
      {3, 0, "IBM AT, or compatible"},      {4, 0, "IBM Enhanced"},
      {4, 2, "IBM Enhanced"},               {5, 0, "Nokia 1050, or compatible"},
      {6, 0, "Nokia 9140, or compatible"},  {7, 0, "101 English Keyboard"},
      {7, 1, "AX Keyboard"},                {7, 2, "106 Japanese Keyboard"},
      {7, 3, "IBM 5576 002/003 Keyboard"},  {7, 4, "IBM 5576 001 Keyboard"},
      {7, 0x0D01, "PC98 standard"},         {7, 0x0D02, "PC98 VX/UL,XL/XL2 Normal"},
      {7, 0x0D03, "PC98 XL/XL2 Hi-Res"},    {7, 0x0D04, "PC98 Laptop"},
      {7, 5, "Standard Japanese"},          {7, 0x0D05, "Standard Japanese"},
      {0, 0, "Unknown"},                    {8, 0, "Unknown"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, Str(SYS_KeyboardString(c.type, c.subtype)))
        << "type " << c.type << " subtype " << c.subtype;
}

// An unlisted processor type returns 0 and leaves an empty text, whatever the count: 8664 with 4
// processors does not give " (4)".
TEST(SysText, Processor)
{
  static const struct {
    DWORD type, count;
    int ok;
    const char *want;
  } cases[] = {
      {386, 1, 1, "386 (1)"},      {486, 2, 1, "486 (2)"},     {586, 4, 1, "Pentium (4)"},
      {4000, 1, 1, "R4000 (1)"},   {21064, 8, 1, "Alpha (8)"}, {8664, 4, 0, ""},
      {0, 1, 0, ""},
  };
  for (const auto &c : cases) {
    char out[32] = "x";
    EXPECT_EQ(c.ok, SYS_FormatProcessor(out, sizeof(out), c.type, c.count)) << c.type;
    EXPECT_STREQ(c.want, out) << "type " << c.type << " count " << c.count;
  }
}

TEST(SysText, DeviceValues)
{
  // Filled by position, so the order of the structure's members matters. Neighbouring values
  // mostly differ (320 and 240, 1280 and 1024, 20 and 24), which lets a swapped pair show up in
  // the texts.
  SYS_DEVCAPS caps = {320, 240, 1280, 1024, 32, 1, -1, -1, 0, 20, 24, 0x7E99};
  static const struct {
    int id;
    int ok;
    const char *want;
  } cases[] = {
      {IDC_SYS_DEVSIZE, 1, "320 mm x 240 mm"},
      {IDC_SYS_DEVRES, 1, "1280 x 1024"},
      {IDC_SYS_DEVBITS, 1, "32"},
      {IDC_SYS_DEVPLANES, 1, "1"},
      {IDC_SYS_DEVBRUSHES, 1, "4294967295"},   /* -1 ("many") shown unsigned */
      {IDC_SYS_DEVCOLORS, 1, "4294967295"},
      {IDC_SYS_DEVPALETTE, 1, "0"},
      {IDC_SYS_DEVRESERVED, 1, "20"},
      {IDC_SYS_DEVCOLORRES, 1, "24"},
      {IDC_SYS_DEVRASTER, 1, "Ras;Blt;B64;DIB;Drw"},   /* 0x7E99: no banding, no palette */
      {IDC_SYS_DEVNAME, 0, ""},
      {IDC_SYS_DEVNAME + 1, 0, ""},
      {IDC_SYS_DEVRASTER + 1, 0, ""},
  };
  // The ids just outside the numeric fields must return 0 with an empty text. The device name is
  // among them, since it is not one of these values.
  for (const auto &c : cases) {
    char out[64] = "x";
    EXPECT_EQ(c.ok, SYS_FormatDeviceValue(out, sizeof(out), c.id, &caps)) << "id " << c.id;
    EXPECT_STREQ(c.want, out) << "id " << c.id;
  }
}

// "Ras" comes first even when no flag is set. The tags follow a fixed order that is not the order
// of the bits: 0x0203 is 0x200 + 0x002 + 0x001 and gives Bnd, Blt, Drw, although Blt is the lowest
// bit. With -1 every bit is set, so all the tags appear, with Pal at the end.
TEST(SysText, RasterTagsInOrder)
{
  static const struct {
    int caps;
    const char *want;
  } cases[] = {
      {0, "Ras"},
      {0x0001, "Ras;Blt"},
      {0x0101, "Ras;Blt;Pal"},
      {0x0203, "Ras;Bnd;Blt;Drw"},
      {0x0088, "Ras;B64;DIB"},
      {0x0004 | 0x0800 | 0x4000, "Ras"},   /* flags without a tag */
      {-1, "Ras;Bnd;Blt;B64;DIB;Drw;Pal"},
  };
  for (const auto &c : cases) {
    char out[64];
    SYS_FormatRaster(out, sizeof(out), c.caps);
    EXPECT_STREQ(c.want, out) << "caps 0x" << std::hex << c.caps;
  }
}

// The folder is what stands before the last backslash, and the backslash itself is dropped, so a
// program in the root gives "C:" and not "C:\". A name without a backslash returns 0 and an empty
// text. A short buffer still returns 1: size 8 keeps seven characters and the terminator.
TEST(SysText, ProgramFolderAndDeviceEntry)
{
  static const struct {
    const char *name;
    size_t size;
    int ok;
    const char *want;
  } folders[] = {
      {"C:\\Programs\\Quorvale\\quorvale.exe", 64, 1, "C:\\Programs\\Quorvale"},
      {"C:\\quorvale.exe", 64, 1, "C:"},
      {"\\\\server\\share\\q.exe", 64, 1, "\\\\server\\share"},
      {"quorvale.exe", 64, 0, ""},
      {"C:\\Programs\\Quorvale\\quorvale.exe", 8, 1, "C:\\Prog"},   /* cut to the buffer */
  };
  for (const auto &c : folders) {
    char out[64] = "x";
    EXPECT_EQ(c.ok, SYS_ProgramFolder(out, c.size, c.name)) << c.name;
    EXPECT_STREQ(c.want, out) << c.name << " size " << c.size;
  }
  static const struct {
    const char *entry;
    size_t size;
    const char *want;
  } entries[] = {
      {"Laser One,winspool,LPT1:", 64, "Laser One"},
      {"NoComma", 64, "NoComma"},
      {",winspool", 64, ""},
      {"", 64, ""},
      {"Laser One,winspool", 6, "Laser"},
  };
  // The text is kept up to the first comma, or whole when there is none. The size includes the
  // terminator, so 6 leaves room for the five letters of "Laser".
  for (const auto &c : entries) {
    char out[64] = "x";
    SYS_CutAtComma(out, c.size, c.entry);
    EXPECT_STREQ(c.want, out) << "'" << c.entry << "' size " << c.size;
  }
}

// A window counts when it has a title that is neither NULL nor empty and has no owner. The value
// 0x1234 is just a non-NULL handle; the test creates no window for it.
TEST(SysText, WhatCountsAsATask)
{
  static const struct {
    const char *title;
    HWND owner;
    int want;
  } cases[] = {
      {"Quorvale", NULL, 1},
      {"", NULL, 0},
      {NULL, NULL, 0},
      {"Owned", (HWND)(LONG_PTR)0x1234, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, SYS_CountsAsTask(c.title, c.owner))
        << "'" << (c.title ? c.title : "(null)") << "' owner " << (void *)c.owner;
}

// The labels come from the program's string table by number, so a changed string fails here too. A
// line that opens a new group, such as 12300, starts with a newline and so leaves a blank line
// above it. Lines end in a bare "\n"; the "\r\n" found in the saved report comes from text mode.
TEST(SysText, ReportLines)
{
  std::string longValue(300, 'v');
  static const struct {
    WORD label;
    const char *value;
    const char *want;
  } cases[] = {
      {12288, "10.0 (Build 19045)", "\tWindows Version: 10.0 (Build 19045)\n"},
      {12300, "2", "\n\tFormat DLL's loaded: 2\n"},
      {12304, "C:\\Q", "\tQuorVale path: C:\\Q\n"},
      {12318, "3", "\tQuorvale Windows: 3\n"},
      {12315, "Ras;Blt", "\tRaster capabilities: Ras;Blt\n"},
  };
  for (const auto &c : cases) {
    char out[320];
    SYS_FormatReportLine(out, sizeof(out), Str(c.label).c_str(), c.value);
    EXPECT_STREQ(c.want, out) << "label " << c.label;
  }
  /* a value longer than the line is cut, terminated, and nothing past the buffer changes */
  char buf[40 + 8];
  // The formatter is told of 40 bytes, and the eight after them are guards. The 300-character
  // value must be cut so that 39 characters and the terminator fill the 40 exactly, with each
  // guard still 'G'.
  memset(buf, 'G', sizeof(buf));
  SYS_FormatReportLine(buf, 40, Str(12288).c_str(), longValue.c_str());
  EXPECT_EQ(39u, strlen(buf));
  for (size_t i = 40; i < sizeof(buf); i++)
    EXPECT_EQ('G', buf[i]) << "byte " << i << " past the line";
}

// Newlines and tabs at the front are counted and taken off, and a newline at the end is dropped. A
// lone "\n" counts as a feed with nothing to draw, not as a line end.
TEST(SysText, PrintLineSplit)
{
  static const struct {
    const char *text;
    int tabs, feeds;
    const char *drawn;
  } cases[] = {
      {"Windows Info\n", 0, 0, "Windows Info"},
      {"\nMemory / Resource Info\n", 0, 1, "Memory / Resource Info"},
      {"\tMouse: Present\n", 1, 0, "Mouse: Present"},
      {"\n\tFormat DLL's loaded: 0\n", 1, 1, "Format DLL's loaded: 0"},
      {"\t\tC:\\p\\fmt.dll\n", 2, 0, "C:\\p\\fmt.dll"},
      {"\n", 0, 1, ""},
      {"", 0, 0, ""},
      {"x", 0, 0, ""},
  };
  for (const auto &c : cases) {
    SYS_PRINTLINE line;
    SYS_SplitPrintLine(c.text, &line);
    EXPECT_EQ(c.tabs, line.tabs) << "'" << c.text << "'";
    EXPECT_EQ(c.feeds, line.feeds) << "'" << c.text << "'";
    // Built from pointer and length, because the drawn part need not be followed by a terminator.
    EXPECT_EQ(std::string(c.drawn), std::string(line.text, line.length)) << "'" << c.text << "'";
  }
}

/* every formatter stays inside a small buffer and terminates it */
TEST(SysText, SmallBuffers)
{
  SYS_DEVCAPS caps = {320, 240, 1280, 1024, 32, 1, 1, 1, 1, 1, 1, 0x3FF};
  static const char *const names[] = {"version", "memory", "processor", "raster", "device",
                                      "folder", "comma"};
  // From size 1, which has room for the terminator alone, up to 4, which is still too small for
  // each of the full results.
  for (size_t size = 1; size <= 4; size++) {
    // The bound, the names array and the switch go together: a new formatter needs an entry in all
    // three.
    for (int which = 0; which < 7; which++) {
      char buf[16];
      memset(buf, 'G', sizeof(buf));
      switch (which) {
      case 0: SYS_FormatVersion(buf, size, 10, 0, 19045); break;
      case 1: SYS_FormatMemory(buf, size, IDC_SYS_PHYS, 0, 1ull << 40, 1ull << 40, 0, 0); break;
      case 2: SYS_FormatProcessor(buf, size, 586, 16); break;
      case 3: SYS_FormatRaster(buf, size, 0x3FF); break;
      case 4: SYS_FormatDeviceValue(buf, size, IDC_SYS_DEVSIZE, &caps); break;
      case 5: SYS_ProgramFolder(buf, size, "C:\\dir\\q.exe"); break;
      case 6: SYS_CutAtComma(buf, size, "Printer,winspool"); break;
      }
      // The length must be exactly size - 1, so a formatter that gives up and returns an empty
      // text fails from size 2 on. This holds only while each full text has at least three
      // characters: the folder case gives "C:\" at size 4.
      EXPECT_EQ(size - 1, strlen(buf)) << names[which] << " size " << size;
      for (size_t i = size; i < sizeof(buf); i++)
        EXPECT_EQ('G', buf[i]) << names[which] << " size " << size << " byte " << i;
    }
  }
}

}  // namespace
