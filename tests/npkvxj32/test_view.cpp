/* The view: its menu, the commands, scrolling, and the painted picture. */
#include <gtest/gtest.h>
#include "npk_test.h"
#include "view.h"
#include "packdib.h"
#include "npkres.h"

using namespace npkt;

// Reads an item's text by command id rather than position, so the checks do not depend on the
// order of the menu. The buffer starts empty, so an id the menu lacks yields an empty string.
static std::string MenuText(HMENU menu, UINT id)
{
  char text[300] = "";
  GetMenuStringA(menu, id, text, sizeof(text), MF_BYCOMMAND);
  return text;
}

TEST(View, MenuEnablingByStateAndMode)
{
  Browser b;
  // The menu shows only the last part of the source, whether a slash or a backslash ends the
  // folder: C:\pics\sea.kvx gives sea.kvx. With no source the name is empty and the two spaces
  // inside the brackets remain.
  static const struct {
    unsigned short mode;
    int state;
    const char *src;
    const char *view;   /* the View Image item */
  } cases[] = {
      {NP_EMBED, SS_QUERY, "http://h/pics/sea.jpg", "&View Image ( sea.jpg )"},
      {NP_EMBED, SS_CONTINUE, NULL, "&View Image (  )"},
      {NP_EMBED, SS_END, "C:\\pics\\sea.kvx", "&View Image ( sea.kvx )"},
      {NP_FULL, SS_END, "http://h/a.jpg", "&View Image ( a.jpg )"},
      {NP_FULL, SS_ERROR, NULL, "&View Image (  )"},
  };
  static const UINT always[] = {IDM_COPY, IDM_IMAGE_INFO, IDM_ABOUT, IDM_HELP};
  for (const auto &c : cases) {
    NPHInstance *inst = b.Open(c.mode, c.src);
    ASSERT_TRUE(inst);
    CStreamImage *image = Browser::Image(inst);
    image->SetStateForTest(c.state);
    HMENU menu = Browser::Record(inst)->view->BuildContextMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(10, GetMenuItemCount(menu));
    EXPECT_EQ(c.view, MenuText(menu, IDM_VIEW_IMAGE));
    // View Image depends on the mode alone: the embedded case without a source still has it
    // enabled.
    EXPECT_EQ(c.mode == NP_FULL, (GetMenuState(menu, IDM_VIEW_IMAGE, MF_BYCOMMAND) & MF_GRAYED) != 0);
    bool done = c.state == SS_END;
    // Wallpaper, Save As and Print need a finished picture; Copy Location depends on the source
    // and not on the state.
    EXPECT_EQ(!done, (GetMenuState(menu, IDM_WALLPAPER, MF_BYCOMMAND) & MF_GRAYED) != 0) << c.state;
    EXPECT_EQ(!done, (GetMenuState(menu, IDM_SAVE_AS, MF_BYCOMMAND) & MF_GRAYED) != 0);
    EXPECT_EQ(!done, (GetMenuState(menu, IDM_PRINT, MF_BYCOMMAND) & MF_GRAYED) != 0);
    EXPECT_EQ(c.src == NULL, (GetMenuState(menu, IDM_COPY_LOCATION, MF_BYCOMMAND) & MF_GRAYED) != 0);
    // GetMenuState returns 0xFFFFFFFF for an id that is not in the menu, so a missing item fails
    // this check as well as a greyed one.
    for (UINT id : always)
      EXPECT_EQ(0u, GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    EXPECT_EQ("Set as &Wallpaper", MenuText(menu, IDM_WALLPAPER));
    EXPECT_EQ("Image &Information", MenuText(menu, IDM_IMAGE_INFO));
    EXPECT_TRUE(GetMenuState(menu, 6, MF_BYPOSITION) & MF_SEPARATOR);
    DestroyMenu(menu);
    b.host.Destroy(inst);
  }
}

// SendMessage returns after the window has handled the command; the pump then lets messages posted
// meanwhile run before the caller checks the result.
static void Command(NPHInstance *inst, UINT id)
{
  SendMessageA(inst->window, WM_COMMAND, id, 0);
  qvt::Pump();
}

TEST(View, CopyPutsThePictureOnTheClipboard)
{
  Browser b;
  NPHInstance *inst = b.Show(Fixture("p97.jpg"));
  CStreamImage *image = Browser::Image(inst);
  ASSERT_EQ(SS_END, image->State());
  Command(inst, IDM_COPY);
  ASSERT_TRUE(OpenClipboard(b.page));
  HGLOBAL clip = GetClipboardData(CF_DIB);
  ASSERT_TRUE(clip != NULL);
  EXPECT_EQ(0, kvt::MaxDiff(DibImage(clip), DibImage(image->Dib())));
  // The next command has to open the clipboard itself, which fails while another window holds it
  // open.
  CloseClipboard();

  /* the location as text */
  Command(inst, IDM_COPY_LOCATION);
  ASSERT_TRUE(OpenClipboard(b.page));
  HGLOBAL text = GetClipboardData(CF_TEXT);
  ASSERT_TRUE(text != NULL);
  EXPECT_STREQ("http://pictures.example/photo.jpg", (const char *)GlobalLock(text));
  GlobalUnlock(text);
  CloseClipboard();

  /* nothing to copy yet: the clipboard keeps what it had */
  NPHInstance *empty = b.Open();
  Command(empty, IDM_COPY);
  Command(empty, IDM_COPY_LOCATION);
  ASSERT_TRUE(OpenClipboard(b.page));
  // The location copied earlier must still be there: a command that emptied the clipboard before
  // finding it had nothing to put there would lose it.
  EXPECT_TRUE(GetClipboardData(CF_TEXT) != NULL);
  CloseClipboard();
  EXPECT_FALSE(CopyDIBToClipboard(b.page, NULL));
  EXPECT_FALSE(CopyDIBToClipboard(NULL, image->Dib()));
}

TEST(View, ViewImageAsksForTheWholePage)
{
  Browser b;
  NPHInstance *inst = b.Show(Fixture("p97.jpg"));
  b.host.onGetURL = [](NPHInstance *, const char *, const char *) {};
  Command(inst, IDM_VIEW_IMAGE);
  EXPECT_EQ("http://pictures.example/photo.jpg", b.host.lastURL);
  EXPECT_EQ("_top", b.host.lastTarget);
}

TEST(View, ViewImageInTheHostShowsItFullPage)
{
  qvt::TempDir dir;
  std::string path = dir.file("sea.jpg");
  ASSERT_TRUE(qvt::WriteFileBytes(path, Fixture("p97.jpg")));
  Browser b;
  std::string url = NPH_FileURL(path);
  NPHInstance *inst = b.Show(Fixture("p97.jpg"), NP_EMBED, NPHChunking(), true, url);
  Command(inst, IDM_VIEW_IMAGE);
  // While one instance replaces the other the list may be empty, so that is tested before element
  // 0 is read. The wait also ends when the time runs out, hence the checks repeated below.
  qvt::PumpUntil(5000, [&] {
    return !b.host.instances.empty() && b.host.instances[0]->mode == NP_FULL &&
           Browser::Image(b.host.instances[0])->State() == SS_END;
  });
  ASSERT_EQ(1u, b.host.instances.size());
  EXPECT_EQ(NP_FULL, b.host.instances[0]->mode);
  EXPECT_EQ(SS_END, Browser::Image(b.host.instances[0])->State());
}

TEST(View, WallpaperIsAValidBmp)
{
  char path[MAX_PATH];
  ASSERT_TRUE(WallpaperPath(path, sizeof(path)));
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof(windows));
  EXPECT_EQ(std::string(windows) + "\\Morvane Wallpaper.bmp", path) << "long names on this volume";
  // A file left by an earlier run would otherwise pass for the one the command writes.
  DeleteFileA(path);
  Browser b;
  for (int display : {24, 8}) {
    // The forced depth has to be in place while the picture loads and is reset straight after. The
    // image keeps what it was loaded with, so the command below still writes 8 bits per pixel for
    // the 8-bit display.
    CStreamImage::SetDisplayDepthForTest(display);
    NPHInstance *inst = b.Show(Fixture("p97.jpg"));
    CStreamImage::SetDisplayDepthForTest(0);
    Command(inst, IDM_WALLPAPER);
    std::string file = qvt::ReadFileBytes(path);
    ASSERT_GT(file.size(), 54u) << display;
    const BITMAPFILEHEADER *fh = (const BITMAPFILEHEADER *)file.data();
    const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)(file.data() + 14);
    EXPECT_EQ(0x4D42, fh->bfType);
    EXPECT_EQ(file.size(), fh->bfSize) << display;
    // At 8 bits a colour table of 4 bytes an entry stands between headers and pixels: 256 entries
    // would put the pixels at 54 + 1024 = 1078. At 24 bits they start at 54.
    EXPECT_EQ(54u + (display == 8 ? DIBNumColors(bi) * 4u : 0u), fh->bfOffBits);
    EXPECT_EQ(40u, bi->biSize);
    EXPECT_EQ(97, bi->biWidth);
    EXPECT_EQ(61, bi->biHeight);
    EXPECT_EQ(display == 8 ? 8 : 24, bi->biBitCount);
    /* the file holds the picture, as the system's own reader sees it */
    HBITMAP loaded = (HBITMAP)LoadImageA(NULL, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_TRUE(loaded != NULL) << display;
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, loaded);
    kvt::Image shown = DibImage(Browser::Image(inst)->Dib());
    int worst = 0;
    for (int y = 0; y < 61; y += 3)
      for (int x = 0; x < 97; x += 3) {
        COLORREF c = GetPixel(dc, x, y);
        uint32_t want = shown.Rgb(x, y);
        worst = std::max(worst, abs((int)GetRValue(c) - (int)(want >> 16)));
        worst = std::max(worst, abs((int)GetBValue(c) - (int)(want & 255)));
      }
    EXPECT_EQ(0, worst) << display;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(loaded);
    char desk[MAX_PATH] = "";
    SystemParametersInfoA(SPI_GETDESKWALLPAPER, sizeof(desk), desk, 0);
    EXPECT_STREQ(path, desk);
  }
  DeleteFileA(path);
}

TEST(View, Scrolling)
{
  Browser b(500, 400);
  NPHInstance *inst = b.Show(Fixture("big.jpg"), NP_FULL);
  ASSERT_TRUE(inst);
  HWND w = inst->window;
  RECT c;
  GetClientRect(w, &c);
  // The furthest position shows the last row or column of the 640 x 480 picture at the client
  // area's edge; a client height of 400 would give 80.
  int maxV = 480 - c.bottom, maxH = 640 - c.right;
  ASSERT_GT(maxV, 0);
  ASSERT_GT(maxH, 0);
  int lo, hi;
  GetScrollRange(w, SB_VERT, &lo, &hi);
  EXPECT_EQ(maxV, hi);
  static const struct {
    int bar;
    // -1 stands for the bar's maximum and, in the expected position, -2 for one page capped at the
    // maximum. A line is 8 pixels and stops at the ends: 20 goes up to 12, but 3 goes to 0.
    int from;
    UINT code;
    int to;
  } cases[] = {
      {SB_VERT, 3, SB_LINEUP, 0},          {SB_VERT, 20, SB_LINEUP, 12},   {SB_VERT, 0, SB_LINEDOWN, 8},
      {SB_VERT, -1, SB_LINEDOWN, -1},      {SB_VERT, -1, SB_PAGEDOWN, -1}, {SB_VERT, 10, SB_PAGEUP, 0},
      {SB_VERT, 10, SB_BOTTOM, -1},        {SB_VERT, 10, SB_TOP, 0},       {SB_HORZ, 5, SB_LINELEFT, 0},
      {SB_HORZ, 0, SB_PAGERIGHT, -2},      {SB_HORZ, 7, SB_ENDSCROLL, 7},
  };
  for (const auto &t : cases) {
    int max = t.bar == SB_VERT ? maxV : maxH;
    int page = t.bar == SB_VERT ? c.bottom : c.right;
    int from = t.from < 0 ? max : t.from;
    int to = t.to == -1 ? max : t.to == -2 ? std::min(page, max) : t.to;
    SetScrollPos(w, t.bar, from, FALSE);
    SendMessageA(w, t.bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, t.code, 0);
    EXPECT_EQ(to, GetScrollPos(w, t.bar)) << "bar " << t.bar << " from " << from << " code " << t.code;
  }
}

/* The window's pixels, as the screen shows them */
static kvt::Image Capture(HWND w, int width, int height)
{
  kvt::Image img;
  HDC wdc = GetDC(w);
  HDC mem = CreateCompatibleDC(wdc);
  BITMAPINFO bi = qvt::TopDownInfo(width, height, 24);
  void *bits = NULL;
  HBITMAP dib = CreateDIBSection(wdc, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, width, height, wdc, 0, 0, SRCCOPY);
  // GDI may batch drawing calls; the bits are read directly, so the BitBlt has to be flushed
  // first.
  GdiFlush();
  img.width = width;
  img.height = height;
  img.bits = 24;
  // Rows are padded to a multiple of 4 bytes: 97 pixels take 291 bytes and the stride is 292.
  img.stride = ((size_t)width * 3 + 3) & ~(size_t)3;
  img.rows.assign((BYTE *)bits, (BYTE *)bits + img.stride * height);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(w, wdc);
  return img;
}

TEST(View, PaintedWindowMatchesImageMagick)
{
  static const char *const files[] = {"p97", "p97_prog", "p97_grey"};
  for (const char *name : files) {
    Browser b;
    NPHChunking chunks;
    chunks.chunk = 333;
    NPHInstance *inst = b.Show(Fixture(std::string(name) + ".jpg"), NP_EMBED, chunks);
    ASSERT_TRUE(inst);
    ASSERT_EQ(SS_END, Browser::Image(inst)->State());
    kvt::Image ref = Reference(std::string(name) + ".ppm");
    /* as painted while the rows arrived, and again after the window was covered */
    kvt::Image painted = Capture(inst->window, ref.width, ref.height);
    EXPECT_LE(kvt::MaxDiff(painted, ref), 1) << name << " while arriving";
    InvalidateRect(inst->window, NULL, TRUE);
    // UpdateWindow has the paint done before it returns, so the capture cannot see a window still
    // waiting to be repainted.
    UpdateWindow(inst->window);
    kvt::Image repainted = Capture(inst->window, ref.width, ref.height);
    EXPECT_LE(kvt::MaxDiff(repainted, ref), 1) << name << " repainted";
    /* around the picture the page's window keeps its own background */
    kvt::Image wider = Capture(inst->window, ref.width + 10, ref.height + 10);
    EXPECT_EQ(0xFFFFFFu, wider.Rgb(ref.width + 5, ref.height + 5)) << name;
  }
}
