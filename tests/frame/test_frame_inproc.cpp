/* The frame built inside the test process: the start-up command, the close-time questions
   and the About window. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvt_program.h"
#include "qvt_bytes.h"
#include "files.h"
#include "qvglobals.h"
#include "frame.h"
#include "about.h"
#include "status.h"
#include "fmt.h"
#include "msg.h"
#include "imagewnd.h"
#include "imagerec.h"
#include "loadinfo.h"
#include "colormenu.h"
#include "qvhost.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

using qvt::InProcessProgram;

/* The frame's menu (read inside the process: menus of another process cannot be read here) */
std::string MenuText(HMENU m, UINT pos)
{
  // An item without text, such as a separator, leaves this empty; longer text is cut to 127
  // characters.
  char t[128] = "";
  GetMenuStringA(m, pos, t, sizeof(t), MF_BYPOSITION);
  return t;
}

/* The menu as text: popups in braces, items as id=text, separators as "-" */
std::string DescribeMenu(HMENU m)
{
  // Calls itself for each popup, so nested menus come out as nested braces. Two items with a
  // separator between them read "257=Open,-,264=Exit".
  std::string out;
  int n = GetMenuItemCount(m);
  for (int i = 0; i < n; i++) {
    if (i)
      out += ",";
    // The popup test has to come before the separator test: for a popup GetMenuState puts the
    // number of items in the high byte, so one with 8 items would give 0x800, which is
    // MF_SEPARATOR.
    HMENU sub = GetSubMenu(m, i);
    UINT id = GetMenuItemID(m, i);
    UINT state = GetMenuState(m, i, MF_BYPOSITION);
    if (sub)
      out += MenuText(m, i) + "{" + DescribeMenu(sub) + "}";
    else if (state & MF_SEPARATOR)
      out += "-";
    else
      out += std::to_string(id) + "=" + MenuText(m, i);
  }
  return out;
}

TEST(StartUp, FrameHasTheFullMenu)
{
  InProcessProgram p;
  ASSERT_TRUE(p.Start("/NOLOGO"));
  HMENU menu = GetMenu(hwndFrame);
  ASSERT_NE(nullptr, menu);
  // The index in this table is the position in the menu bar, and the ids are decimal, as
  // DescribeMenu prints them.
  static const char *const popups[] = {
    "&File{256=&New\tCtrl+N,257=&Open...\tCtrl+O,265=&Close,258=&Save,259=Save &As...,-,"
    "260=Batch...\tCtrl+B,-,261=&Print,262=Printer Se&tup...,-,263=Settings...\tCtrl+S,"
    "40003=&Image Info...,-,Last Files...{},-,264=&Exit}",
    "&Edit{512=&Undo\tCtrl+Z,-,513=C&ut\tCtrl+X,514=&Copy\tCtrl+C,515=&Paste\tCtrl+V,"
    "517=&Paste Palette\tCtrl+P,516=&Delete\tCtrl+Del}",
    "&Capture{768=Active Window,769=Active Application,770=Entire Screen,"
    "771=User Defined Rectangle,772=Window under Mouse,-,773=Set Options...}",
    "Colo&rs{1280=Color,1281=Gray,-,Monochrome{1809=Flat Cut,1810=Flat Cut with Dither},"
    "16 Colors{1825=Flat Cut,1826=Optimized Cut,-,1827=Flat Cut with Dither,"
    "1828=Optimized Cut with Dither,-,1824=Increase colors to 16},"
    "256 Colors{1841=Flat Cut,1842=Optimized Cut,-,1843=Flat Cut with Dither,"
    "1844=Optimized Cut with Dither,-,1840=Increase colors to 256},"
    "16-Bit Color{1857=Flat Cut,1858=Flat Cut with Dither,-,1856=Increase color to 16-bit},"
    "24-Bit Color{1872=Decrease color to 24-bit,1873=Increase color to 24-bit},"
    "32-Bit Color{1878=Increase color to 32-bit (Opaque),"
    "1879=Increase color to 32-bit (Transparent)}}",
    /* the image plug-in beside the program, loaded by IMGHOST, with the ids it handed out */
    "&Image{28672=Invert Image,28673=Flip Image,28674=Mirror Image,-,28675=Crop...,"
    "28676=Scale...,28677=Rotate...,28678=Frame/Caption...,28679=Tile...,28680=Mask...}",
    "&Window{2305=&Tile,2306=&Cascade,2308=Arrange &Icons,2307=Close &All}",
    "&Help{2560=&Index,2561=Using &Help,-,2562=&System Info,-,2563=&About QuorVale...}",
  };
  ASSERT_EQ(7, GetMenuItemCount(menu));
  for (int i = 0; i < 7; i++) {
    std::string got = MenuText(menu, i) + "{" + DescribeMenu(GetSubMenu(menu, i)) + "}";
    /* item 272 carries the recent-files popup, whose entries depend on the registry */
    size_t r = got.find("Last Files...{");
    if (r != std::string::npos) {
      // Cuts what stands between the braces, so the text becomes "Last Files...{}" as in the
      // table.
      size_t open = r + strlen("Last Files...{"), close = got.find('}', open);
      if (close != std::string::npos)
        got.erase(open, close - open);
    }
    EXPECT_EQ(popups[i], got) << "popup " << i;
  }
  /* the Capture menu works from the start, like the others */
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(0u, GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) << "popup " << i;
}

// Starts the program once per case and takes the posted command out of the queue without
// dispatching it, so the choice is seen and no dialog opens.
TEST(StartUp, PostsTheStartupCommand)
{
  static const struct {
    const char *what;
    const char *args;
    const char *startup;
    // 0 where no command may be posted.
    UINT command;
  } cases[] = {
    {"setting 2", "/NOLOGO", "2", QV_CMD_BATCH},
    {"setting 1", "/NOLOGO", "1", QV_CMD_OPEN},
    {"setting 0", "/NOLOGO", "0", 0},
    {"switch wins over the setting", "/NOLOGO /LOAD", "2", QV_CMD_OPEN},
    {"batch switch", "/BATCH /NOLOGO", "0", QV_CMD_BATCH},
  };
  std::string saved = qvt::GetCoreSetting("Startup");
  for (const auto &c : cases) {
    qvt::PutCoreSetting("Startup", c.startup);
    InProcessProgram p;
    ASSERT_TRUE(p.Start(c.args)) << c.what;
    ASSERT_TRUE(IsWindow(hwndFrame)) << c.what;
    MSG m;
    UINT got = 0;
    // The filter takes out WM_COMMAND messages for the frame. A second one turns got into 0xFFFF,
    // which no case expects, so a command posted twice fails as well as a wrong one.
    while (PeekMessageA(&m, hwndFrame, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      got = got ? 0xFFFF : LOWORD(m.wParam);
    EXPECT_EQ(c.command, got) << c.what << ": the one command posted to the frame";
  }
  if (saved == "<none>")
    qvt::DeleteCoreSetting("Startup");
  else
    qvt::PutCoreSetting("Startup", saved.c_str());
}

TEST(StartUp, ProgramDirectoryBecomesCurrent)
{
  qvt::TempDir elsewhere;
  // The start is made from another folder; otherwise the check could pass just because the test
  // already ran in the program's folder.
  ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.path().c_str()));
  InProcessProgram p;
  ASSERT_TRUE(p.Start("/NOLOGO"));
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof(cwd), cwd);
  // Compared without regard to case, as Windows treats paths.
  EXPECT_EQ(0, lstrcmpiA(qvt::ExeDir().c_str(), cwd)) << "current: " << cwd;
}

static std::string ClassText(const std::string &key)
{
  char buf[256];
  LONG size = sizeof(buf);
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buf, &size) != ERROR_SUCCESS)
    return "<none>";
  return buf;
}

// Registers the built-in types to learn the extensions and which have a reader, notes each
// extension's class text, frees the types and then starts the program. What the registry holds
// afterwards is judged against those notes.
TEST(StartUp, AssociatesTheTypesItCanRead)
{
  /* what the extensions held before the start */
  FMT_RegisterBuiltinTypes();
  struct Ext {
    std::string ext;
    bool usable;
    std::string before;
  };
  std::vector<Ext> exts;
  // FMT_GetLastIndex gives the last valid index, not a count, hence the <=.
  for (int i = 0; i <= FMT_GetLastIndex(); i++) {
    char e[16] = "";
    FMT_GetExtension(i, e);
    // Lower case makes the comparison with ".img" below work; registry key names ignore case
    // anyway.
    CharLowerA(e);
    Ext x;
    x.ext = std::string(".") + e;
    // Usable means a loader that is present and not marked unavailable; the automatic entry is no
    // file type of its own and is left out.
    x.usable = FMT_HasLoader(i) && !FMT_IsLoaderUnavailable(i) && i != FMT_TypeIndexAuto;
    x.before = ClassText(x.ext);
    exts.push_back(x);
  }
  FMT_FreeTypes();
  InProcessProgram p;
  ASSERT_TRUE(p.Start("/NOLOGO"));
  int ours = 0;
  for (const auto &x : exts) {
    std::string now = ClassText(x.ext);
    // This test comes first: an extension that already had a class must keep it, whether or not
    // the program can read the type. The readers decide about the others.
    if (x.before != "<none>") {
      EXPECT_EQ(x.before, now) << x.ext << ": an existing association is left alone";
    } else if (x.usable) {
      EXPECT_EQ("Quorvale.Image", now) << x.ext;
    } else if (x.ext != ".img") {  /* IMG is listed three times; the first is unavailable */
      EXPECT_EQ("<none>", now) << x.ext << ": no usable reader, no association";
    }
    // Also counts extensions that pointed to Quorvale.Image before the start, as after an earlier
    // run. The check on the total keeps the test from passing when no extension belongs to the
    // program.
    ours += now == "Quorvale.Image";
  }
  EXPECT_GT(ours, 0);
  std::string command = ClassText("Quorvale.Image\\shell\\open\\command");
  EXPECT_NE(std::string::npos, command.find(qvt::ExeDir())) << command;
}

/* The colour engines post each image they make to the load information, as a reader does:
   the program hands them the poster at start-up. */
TEST(StartUp, ColourReductionsPostTheirImageSize)
{
  InProcessProgram p;
  ASSERT_TRUE(p.Start("/NOLOGO"));
  HGLOBAL src = qvt::MakeDib(37, 5, 24, {}, [](int x, int y) { return (uint32_t)(x * 7 + y * 40) * 0x010203u; });
  /* what a reader of a 24-bit raster file leaves in the load information */
  DIS_SetInfoInt(DIS_BITSPERPIXEL, 24);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  HWND w = IMW_CreateWindow("C:\\pics\\reduce.bmp", src);
  ASSERT_TRUE(w != NULL);
  // These fields are set to -1 after the window has been made, so the values checked below must
  // have been written by the reduction and cannot be left from the source image.
  static const int fields[] = {DIS_WIDTH, DIS_HEIGHT, DIS_PALETTE, DIS_COLORS, DIS_MEMORY};
  for (int f : fields)
    DIS_SetInfoInt(f, -1);
  // 4 bits per pixel give 2^4 = 16 colours, the number expected for both palette and colours.
  CLR_FlatCut(w, 4);
  BITMAPINFOHEADER bi = qvt::DibHeader(IMW_GetHDib(w));
  ASSERT_EQ(4, bi.biBitCount) << "the window holds the reduced image";
  EXPECT_EQ(37, DIS_Info.width);
  EXPECT_EQ(5, DIS_Info.height);
  EXPECT_EQ(16, DIS_Info.palette);
  EXPECT_EQ(16, DIS_Info.colors);
  // 37 pixels x 4 bits = 148 bits, rounded up to a multiple of 32 = 160 bits or 20 bytes; 5 rows
  // take 100 bytes.
  EXPECT_EQ(20 * 5, DIS_Info.memory) << "37 pixels of 4 bits take 20 bytes a row";
}

/* An MDI child that answers the close question as it is told: non-zero refuses */
static LRESULT s_answer;
static LRESULT CALLBACK AskedChild(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  // The sense is the reverse of the usual one for this message, where non-zero agrees. The frame
  // itself keeps the usual sense and answers 0 when a child refuses.
  if (msg == WM_QUERYENDSESSION)
    return s_answer;
  return DefMDIChildProcA(h, msg, w, l);
}

// Needs a started frame, since it sends to hwndMDIClient. The result is the child's window, or
// NULL when it could not be created, for example for an unregistered class.
static HWND MakeChild(const char *cls)
{
  MDICREATESTRUCTA mc;
  memset(&mc, 0, sizeof(mc));
  mc.szClass = cls;
  mc.szTitle = "C:\\pictures\\changed.bmp";
  mc.hOwner = hInst;
  mc.x = mc.y = mc.cx = mc.cy = CW_USEDEFAULT;
  return (HWND)SendMessageA(hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mc);
}

// Gives each test a newly started frame: gtest makes a new fixture object per test, and p goes
// with it.
class CloseQuestions : public testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(p.Start("/NOLOGO"));
    // The flag outlives the fixture objects, because the two classes stay registered for the rest
    // of the process and a second registration would fail.
    static bool registered;
    if (!registered) {
      WNDCLASSA wc;
      memset(&wc, 0, sizeof(wc));
      wc.lpfnWndProc = AskedChild;
      wc.hInstance = hInst;
      wc.lpszClassName = "AskedChild";
      RegisterClassA(&wc);
      // The same window procedure under a second class name, which lets a test tell treatment by
      // class from treatment by answer.
      wc.lpszClassName = "BrowseClass";
      RegisterClassA(&wc);
      registered = true;
    }
  }
  InProcessProgram p;
};

TEST_F(CloseQuestions, ExitAndCloseAsk)
{
  // The cases share one frame, so their order matters: the one that closes the frame must be last,
  // or the IsWindow check at the top of the loop would fail for the next.
  static const struct {
    const char *what;
    UINT message;
    WPARAM wParam;
    LRESULT answer;  /* the child's answer to the question: non-zero refuses */
    bool frameStays, childStays;
  } cases[] = {
    {"Exit, a window refuses", WM_COMMAND, QV_CMD_EXIT, 1, true, true},
    {"frame closed, a window refuses", WM_CLOSE, 0, 1, true, true},
    {"Close All, a window refuses", WM_COMMAND, QV_CMD_CLOSEALL, 1, true, true},
    {"Close All, every window agrees", WM_COMMAND, QV_CMD_CLOSEALL, 0, true, false},
    {"Exit, every window agrees", WM_COMMAND, QV_CMD_EXIT, 0, false, false},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(IsWindow(hwndFrame)) << c.what;
    HWND child = MakeChild("AskedChild");
    ASSERT_NE(nullptr, child) << c.what;
    s_answer = c.answer;
    // Sent, not posted: the frame has finished with the message when the call returns, so the
    // windows can be checked at once.
    SendMessageA(hwndFrame, c.message, c.wParam, 0);
    EXPECT_EQ(c.frameStays, IsWindow(hwndFrame) != 0) << c.what;
    EXPECT_EQ(c.childStays, IsWindow(child) != 0) << c.what;
    // Removes a child that refused without asking it again, so the next case starts without it.
    if (IsWindow(child))
      SendMessageA(hwndMDIClient, WM_MDIDESTROY, (WPARAM)child, 0);
  }
}

TEST_F(CloseQuestions, EndOfSessionAsksAndCloseAllKeepsBrowsers)
{
  HWND child = MakeChild("AskedChild");
  s_answer = 1;
  EXPECT_EQ(0, SendMessageA(hwndFrame, WM_QUERYENDSESSION, 0, 0)) << "a refusal answers 0";
  s_answer = 0;
  EXPECT_EQ(1, SendMessageA(hwndFrame, WM_QUERYENDSESSION, 0, 0));
  // s_answer is still 0, so this window would agree to close like the other child. That it stays
  // open is therefore due to its class and not to a refusal.
  HWND browser = MakeChild("BrowseClass");
  SendMessageA(hwndFrame, WM_COMMAND, QV_CMD_CLOSEALL, 0);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(IsWindow(browser)) << "a browser window is left open";
}

/* The image windows' own answer: a modified image is asked about, in a box owned by the frame */
static std::vector<std::string> s_boxes;
static int s_boxAnswer;
// Takes the place of the message box: notes owner, caption, style and text as one line parted by
// "|", and returns the button chosen by the current case.
static int WINAPI RecordBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
  char line[512];
  snprintf(line, sizeof(line), "%s|%s|%#x|%s", owner == hwndFrame ? "frame" : "other",
           caption ? caption : "(null)", style, text ? text : "");
  s_boxes.push_back(line);
  return s_boxAnswer;
}

// FALSE is what the common file dialogs return when the user cancels.
static BOOL CancelDialog(OPENFILENAMEA *, int) { return FALSE; }

TEST_F(CloseQuestions, ModifiedImageIsAskedAbout)
{
  MSG_SetDirectBox(RecordBox);
  /* the untitled window's Yes runs Save As, whose dialog the user cancels */
  FIL_SetDialogSeam(CancelDialog);
  // The unchanged image comes last because its case closes the frame that the others still need. A
  // cancelled Save As must count as a refusal, like Cancel itself.
  static const struct {
    const char *what;
    bool modified;
    int answer;
    bool frameStays;
    int boxes;
  } cases[] = {
    {"modified, Cancel", true, IDCANCEL, true, 1},
    {"modified, Yes, Save As cancelled", true, IDYES, true, 1},
    {"unchanged", false, IDCANCEL, false, 0},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(IsWindow(hwndFrame)) << c.what;
    HDIB dib = qvt::MakeDib(4, 4, 24, {}, nullptr);
    HWND w = IMW_CreateWindow("C:\\pictures\\changed.bmp", dib);
    ASSERT_NE(nullptr, w) << c.what;
    IMW_SetFlag(w, IMF_MODIFIED, c.modified ? 1 : 0);
    s_boxes.clear();
    s_boxAnswer = c.answer;
    SendMessageA(hwndFrame, WM_COMMAND, QV_CMD_EXIT, 0);
    EXPECT_EQ(c.frameStays, IsWindow(hwndFrame) != 0) << c.what;
    // An ASSERT, since s_boxes[0] below may be read only when there is an entry.
    ASSERT_EQ((size_t)c.boxes, s_boxes.size()) << c.what;
    if (c.boxes) {
      // Style 0x23 is MB_YESNOCANCEL (3) plus MB_ICONQUESTION (0x20).
      EXPECT_EQ("frame|Quorvale|0x23|C:\\pictures\\changed.bmp has been changed.  Save file "
                "before closing?", s_boxes[0]) << c.what;
    }
    if (IsWindow(w)) {
      // Cleared before the window goes, so that no change is left to ask about.
      IMW_SetFlag(w, IMF_MODIFIED, 0);
      SendMessageA(hwndMDIClient, WM_MDIDESTROY, (WPARAM)w, 0);
    }
  }
  // Both hooks would otherwise stay in force for the tests that follow.
  FIL_SetDialogSeam(NULL);
  MSG_SetDirectBox(NULL);
}

/* ---- the About window ---- */

struct Canvas {
  // Sets up a memory DC drawing into a 32-bit bitmap whose pixels can be read directly through px.
  // The rows run from the top down, so pixel (x, y) is px[y * w + x].
  Canvas(int w, int h) : w(w), h(h)
  {
    BITMAPINFO bi = qvt::TopDownInfo(w, h, 32);
    dc = CreateCompatibleDC(NULL);
    bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, (void **)&px, NULL, 0);
    old = SelectObject(dc, bmp);
    for (int i = 0; i < w * h; i++)
      px[i] = 0xFF00FF;  /* magenta: not drawn */
  }
  ~Canvas()
  {
    // The bitmap must be out of the DC before it can be deleted, which is why old was kept.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const
  {
    DWORD v = px[y * w + x];
    // The bitmap holds 0xRRGGBB while a COLORREF has red in the low byte, so the channels are
    // taken apart and put together anew: 0x000080 becomes RGB(0, 0, 128).
    return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
  }
  // Counts exact matches; x1 and y1 are excluded. The rectangle must lie within the canvas, as At
  // does not check its arguments.
  int Count(int x0, int y0, int x1, int y1, COLORREF c) const
  {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++)
        n += At(x, y) == c;
    return n;
  }
  /* For looking at the drawing: written when QV_SHOT_DIR names a folder */
  void Save(const char *name) const
  {
    const char *dir = getenv("QV_SHOT_DIR");
    if (!dir || !*dir)
      return;
    std::string path = std::string(dir) + "\\" + name;
    BITMAPINFOHEADER ih;
    memset(&ih, 0, sizeof(ih));
    ih.biSize = sizeof(ih);
    ih.biWidth = w;
    // A negative height says that the top row comes first, as in px.
    ih.biHeight = -h;
    ih.biPlanes = 1;
    ih.biBitCount = 32;
    std::string dib((const char *)&ih, sizeof(ih));
    // Rows of 32-bit pixels need no padding, so w * h * 4 bytes are the whole picture.
    dib.append((const char *)px, (size_t)w * h * 4);
    qvt::WriteFileBytes(path, qvt::BmpFile(dib.data(), dib.size()));
  }
  int w, h;
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  DWORD *px;
};

// Tests the About window without starting the program: it registers the window class itself and
// sets the screen globals to known values. Tests may change the depth as they like, since TearDown
// puts all four globals back.
class AboutBox : public testing::Test {
protected:
  void SetUp() override
  {
    bits = nScreenBits;
    planes = nScreenPlanes;
    width = nScreenWidth;
    height = nScreenHeight;
    // A fixed screen size makes the expected window positions the same on any display.
    nScreenWidth = 1024;
    nScreenHeight = 768;
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = AboutWndProc;
    wc.hInstance = hInst;
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "AboutClass";
    RegisterClassA(&wc);
  }
  void TearDown() override
  {
    // The window has to go first; a class cannot be unregistered while one of its windows exists.
    ABT_Close();
    UnregisterClassA("AboutClass", hInst);
    nScreenBits = bits;
    nScreenPlanes = planes;
    nScreenWidth = width;
    nScreenHeight = height;
  }
  WORD bits, planes, width, height;
};

TEST_F(AboutBox, SizeByDisplayDepthAndClosing)
{
  // 4 bits in 1 plane and 1 bit in 4 planes both make 16 colours and must give the same window.
  // The left edges are centred, (1024 - 512) / 2 = 256 and (1024 - 320) / 2 = 352, but the tops
  // are not: centring 296 rows would give 236.
  static const struct {
    const char *what;
    WORD bits, planes;
    RECT rect;
  } cases[] = {
    {"16 colours", 4, 1, {256, 256, 256 + 512, 256 + 296}},
    {"4 planes of 1 bit", 1, 4, {256, 256, 256 + 512, 256 + 296}},
    {"true colour", 24, 1, {352, 234, 352 + 320, 234 + 200}},
  };
  for (const auto &c : cases) {
    nScreenBits = c.bits;
    nScreenPlanes = c.planes;
    ABT_Show();
    HWND w = ABT_GetWindow();
    ASSERT_NE(nullptr, w) << c.what;
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(c.rect.left, r.left) << c.what;
    EXPECT_EQ(c.rect.top, r.top) << c.what;
    EXPECT_EQ(c.rect.right, r.right) << c.what;
    EXPECT_EQ(c.rect.bottom, r.bottom) << c.what;
    EXPECT_EQ(w, GetCapture()) << c.what << ": the window holds the mouse";
    ABT_Close();
  }
  static const struct {
    UINT msg;
    bool closes;
  } clicks[] = {{WM_LBUTTONDOWN, true}, {WM_RBUTTONDOWN, true}, {WM_CHAR, true},
                {WM_MBUTTONDOWN, false}, {WM_RBUTTONUP, false}};
  for (const auto &c : clicks) {
    // A new window for each message, since some of them destroy it. The ABT_Close at the end of
    // the pass removes the window where the message left it open.
    ABT_Show();
    HWND w = ABT_GetWindow();
    SendMessageA(w, c.msg, 0, 0);
    EXPECT_EQ(c.closes, !IsWindow(w)) << "message " << std::hex << c.msg;
    // The stored handle must go together with the window, or later calls would work with a dead
    // one.
    EXPECT_EQ(c.closes, ABT_GetWindow() == NULL) << "message " << std::hex << c.msg;
    ABT_Close();
  }
}

TEST_F(AboutBox, PictureLayout)
{
  nScreenBits = 24;
  nScreenPlanes = 1;
  // 6 less each way than the 320 x 200 window; the text layout's canvas of 506 x 290 stands in the
  // same relation to 512 x 296.
  Canvas c(314, 194);
  RECT r = {0, 0, 314, 194};
  // Paints straight into the canvas, so no About window has to be shown.
  ABT_Paint(c.dc, &r);
  c.Save("about_picture.bmp");
  // A pixel still magenta was not painted, so a count of 0 proves full cover.
  EXPECT_EQ(0, c.Count(0, 0, 314, 194, RGB(255, 0, 255))) << "the picture covers the window";
  /* the picture's scene: sky, letters and hills in the upper half */
  EXPECT_GT(c.Count(0, 25, 314, 100, RGB(0, 255, 255)), 1000) << "sky";
  EXPECT_GT(c.Count(0, 25, 314, 100, RGB(0, 0, 128)), 1000) << "the product name";
  /* the version in blue in the lower third */
  EXPECT_GT(c.Count(0, 130, 314, 194, RGB(0, 0, 255)), 20) << "version text";
  /* texts have no background: the silver of the picture stays between the letters of the
     publisher's name at the top */
  EXPECT_GT(c.Count(60, 0, 254, 16, RGB(192, 192, 192)), 10) << "no text background";
}

TEST_F(AboutBox, TextLayoutOnLowColourDisplays)
{
  // 4 bits in 1 plane choose the text layout instead of the picture.
  nScreenBits = 4;
  nScreenPlanes = 1;
  Canvas c(506, 290);
  RECT r = {0, 0, 506, 290};
  ABT_Paint(c.dc, &r);
  c.Save("about_text.bmp");
  EXPECT_EQ(0, c.Count(0, 0, 506, 290, RGB(255, 0, 255))) << "the white fill covers the window";
  EXPECT_EQ(RGB(255, 255, 255), c.At(2, 2));
  // Two pixels in from the bottom right corner, as (2, 2) is from the top left: 505 - 2 and 289 -
  // 2.
  EXPECT_EQ(RGB(255, 255, 255), c.At(503, 287));
  // Looks at rows 3 to 5, as the lower bound is excluded.
  EXPECT_GT(c.Count(0, 3, 506, 6, RGB(0, 0, 0)), 20) << "the rule above the title";
  EXPECT_GT(c.Count(0, 200, 506, 270, RGB(0, 0, 255)), 20) << "version text";
  EXPECT_GT(c.Count(0, 8, 506, 28, RGB(0, 0, 0)), 50) << "the title";
}

/* The message loop of the whole run: a host-service block is read only when its sender
   shares the program's thread. The same request posted to the frame (from any thread), or sent
   from another thread, leaves the block alone. */
struct Foreign {
  DWORD loopThread;
  HWND frame;
  // One block per route, each with its own name buffer, so a written name shows which route let it
  // through.
  QVMPARAMS posted, sentBlock;
  char postedName[64], sentName[64];
  LRESULT sent;
  bool quitForced;
};

// Runs on its own thread while the test's thread is inside MAI_Run, and reports through the
// Foreign that both share.
DWORD WINAPI PostAndSendThenClose(LPVOID p)
{
  Foreign *f = (Foreign *)p;
  qvt::PumpUntil(15000, [f] {
    HWND w = FindWindowA("FrameClass", QV_PRODUCT_NAME);
    DWORD pid = 0;
    // FindWindowA also sees windows of other processes; comparing the thread makes sure that this
    // is the frame of the loop under test.
    if (w && GetWindowThreadProcessId(w, &pid) == f->loopThread)
      f->frame = w;
    return f->frame != NULL;
  });
  if (f->frame) {
    // Posted messages are taken in order, so the loop has dealt with this block before it meets
    // the WM_CLOSE posted last. The sent one may overtake it.
    PostMessageA(f->frame, QVM_GetProductInfo, 0, (LPARAM)&f->posted);
    f->sent = SendMessageA(f->frame, QVM_GetProductInfo, 0, (LPARAM)&f->sentBlock);
    PostMessageA(f->frame, WM_CLOSE, 0, 0);
  }
  /* a loop that did not end with its frame is ended here, so the test cannot hang */
  if (!f->frame || !qvt::PumpUntil(10000, [f] { return !IsWindow(f->frame); })) {
    f->quitForced = true;
    // Goes to the thread and not to a window, as there may be no frame at all.
    PostThreadMessageA(f->loopThread, WM_QUIT, 0, 0);
  }
  return 0;
}

TEST(MessageLoop, HostBlocksOnlyFromTheProgramsOwnThread)
{
  InProcessProgram cleanup;  /* its end removes what the run leaves */
  Foreign f;
  // Zeroing leaves both name buffers empty, so any text found in them later was written during the
  // run.
  memset(&f, 0, sizeof(f));
  f.loopThread = GetCurrentThreadId();
  f.posted.lpszFile = f.postedName;
  f.sentBlock.lpszFile = f.sentName;
  // Not 0, so that the 0 expected below can come only from the answer to the sent message.
  f.sent = -1;
  HANDLE t = CreateThread(NULL, 0, PostAndSendThenClose, &f, 0, NULL);
  char line[] = "/NOLOGO";
  EXPECT_EQ(0, MAI_Run(hInst, NULL, line, SW_SHOWNOACTIVATE));
  // The thread writes to f, which lives on this stack, so it is waited for before the results are
  // read.
  qvt::WaitObject("the thread that posts, sends and closes", t, 20000);
  CloseHandle(t);
  ASSERT_TRUE(f.frame != NULL) << "the program's frame did not come";
  EXPECT_FALSE(f.quitForced) << "the frame did not close; the loop was ended from outside";
  EXPECT_EQ(0, f.sent) << "a block sent from another thread is refused";
  EXPECT_STREQ("", f.sentName) << "the block sent from another thread is left alone";
  EXPECT_STREQ("", f.postedName) << "the posted block is dropped by the loop";
}

}  // namespace
