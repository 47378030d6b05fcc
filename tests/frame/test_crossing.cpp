/* The shipped program met from outside: a second start handing over a file of a built-in type
   and of the plug-in's types, and another program posting and sending host-service messages
   with blocks to the frame while the program sits in its own loop, a dialog, the Open dialog,
   a message box or a menu. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvt_bytes.h"
#include "qvt_program.h"
#include "frame.h"
#include "kvxn13.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

using qvt::ShippedProgram;

namespace {

/* ---- pictures ---- */

const int kWidth = 64, kHeight = 48;

/* Blocks of 16 x 16 pixels of one colour each: a coded file keeps them within a few levels
   whatever its sampling, so the picture shown can be compared with what was written */
uint32_t BlockColour(int x, int y)
{
  static const uint32_t colours[] = {0xC02010, 0x20A040, 0x2040C0, 0xE0E020,
                                     0x10C0C0, 0xA030A0, 0x808080, 0xF0F0F0,
                                     0x202020, 0x906030, 0x30F090, 0x6090F0};
  return colours[((y / 16) * 4 + x / 16) % 12];
}

/* The picture coded by the codec library (`kind` KVXN13_KIND_*) as its callers drive it: the
   DIB's rows in, the file's bytes out; "" after a failure of the library */
std::string Coded(HGLOBAL dib, DWORD kind, std::string &why)
{
  HMODULE lib = LoadLibraryA((qvt::ExeDir() + "\\" KVXN13_DLL_NAME).c_str());
  KVXN13_REQUESTPROC request =
      lib ? (KVXN13_REQUESTPROC)(void *)GetProcAddress(lib, MAKEINTRESOURCEA(KVXN13_ORD_REQUEST))
          : NULL;
  if (!request) {
    why = "no codec library in " + qvt::ExeDir();
    return "";
  }
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(dib);
  BYTE *rows = (BYTE *)(bi + 1);
  size_t size = bi->biSizeImage;
  std::vector<BYTE> out(size * 2 + 65536);
  KVXN13_BLOCK b;
  memset(&b, 0, sizeof(b));
  b.size = sizeof(b);
  b.versionMajor = KVXN13_VERSION_MAJOR;
  b.versionMinor = KVXN13_VERSION_MINOR;
  b.operation = KVXN13_OP_ENCODE;
  b.header = *bi;
  b.header.biHeight = -bi->biHeight;
  /* the DIB's rows, bottom row first in memory: taken from the top down */
  b.input.start = b.input.rear = rows;
  b.input.end = b.input.front = rows + size;
  b.input.flags = KVXN13_QF_REVERSE | KVXN13_QF_INPUT_COMPLETE;
  b.output.start = b.output.front = b.output.rear = out.data();
  b.output.end = out.data() + out.size();
  b.p.encode.kind = kind;
  b.p.encode.luminance = 16;
  b.p.encode.chrominance = 16;
  LONG r = KVXN13_RES_DONE;
  for (DWORD step : {KVXN13_REQ_INIT, KVXN13_REQ_EXECUTE}) {
    r = request(&b, step);
    while (r == KVXN13_RES_PROGRESS || r == KVXN13_RES_STEP)
      r = request(&b, KVXN13_REQ_CONTINUE);
    if (r != KVXN13_RES_DONE)
      break;
  }
  std::string bytes;
  if (r == KVXN13_RES_DONE)
    bytes.assign((const char *)b.output.front, (size_t)(b.output.rear - b.output.front));
  else
    why = "the library answered " + std::to_string(r) + " with status " + std::to_string(b.status);
  request(&b, KVXN13_REQ_END);
  GlobalUnlock(dib);
  FreeLibrary(lib);
  return bytes;
}

/* The colours (0xRRGGBB) of the top left w x h pixels of a window's client area, as the
   screen shows them (the window is another program's: it is read off the screen) */
std::vector<uint32_t> ShownPixels(HWND window, int w, int h)
{
  std::vector<uint32_t> px((size_t)w * h, 0xFFFFFFFF);
  POINT at = {0, 0};
  if (!ClientToScreen(window, &at))
    return px;
  HDC screen = GetDC(NULL);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = qvt::TopDownInfo(w, h, 32);
  void *bits = NULL;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
  if (bmp && bits) {
    HGDIOBJ old = SelectObject(mem, bmp);
    if (BitBlt(mem, 0, 0, w, h, screen, at.x, at.y, SRCCOPY)) {
      GdiFlush();
      for (size_t i = 0; i < px.size(); i++)
        px[i] = ((const uint32_t *)bits)[i] & 0xFFFFFF;
    }
    SelectObject(mem, old);
  }
  if (bmp)
    DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(NULL, screen);
  return px;
}

/* The largest difference of a channel between what is shown and the picture, and where */
int Difference(const std::vector<uint32_t> &shown, std::string *where)
{
  int worst = 0;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      uint32_t a = shown[(size_t)y * kWidth + x], b = BlockColour(x, y);
      for (int s = 0; s < 24; s += 8) {
        int d = abs((int)(a >> s & 255) - (int)(b >> s & 255));
        if (d > worst) {
          worst = d;
          char text[96];
          snprintf(text, sizeof(text), "(%d,%d): shown %06X, written %06X", x, y, (unsigned)a,
                   (unsigned)b);
          *where = text;
        }
      }
    }
  return worst;
}

/* A file handed over by a second start opens in the running copy and shows its picture,
   whether the program reads the type itself or the plug-in reads it through the host: the
   plug-in's calls to the program come while the other program's request is served. */
TEST(Crossing, SecondStartShowsTheHandedPicture)
{
  ASSERT_TRUE(qvt::RegisterCodecFolder()) << "the codec library's key for the program";
  qvt::TempDir tmp;
  qvt::DibHolder pic;
  pic.h = qvt::MakeDib(kWidth, kHeight, 24, {}, BlockColour);
  ASSERT_TRUE(pic.h != NULL);
  static const struct {
    const char *name;
    int kind;  /* -1: a BMP file */
    int most;  /* the largest difference of a channel allowed */
  } cases[] = {
    {"handed over.bmp", -1, 0},
    {"handed over.jpg", KVXN13_KIND_JPEG, 6},
    {"handed over.kvx", KVXN13_KIND_KX2J, 6},
  };
  ShippedProgram first;
  ASSERT_TRUE(first.Start("/NOLOGO", tmp.file("first.txt")));
  ASSERT_NE(nullptr, first.WaitFrame());
  int n = 0;
  for (const auto &c : cases) {
    std::string file = tmp.file(c.name), why;
    std::string bytes = c.kind < 0 ? qvt::BmpFile(pic.h) : Coded(pic.h, (DWORD)c.kind, why);
    ASSERT_FALSE(bytes.empty()) << c.name << ": " << why;
    ASSERT_TRUE(qvt::WriteFileBytes(file, bytes)) << c.name;

    std::string log = tmp.file("second" + std::to_string(n++) + ".txt");
    ShippedProgram second;
    ASSERT_TRUE(second.Start("\"" + file + "\"", log)) << c.name;
    EXPECT_EQ(0u, second.WaitExit()) << c.name << ": the second start ends with exit code 0";
    EXPECT_TRUE(qvt::BoxLines(log).empty()) << c.name << ": the second start shows no box";

    /* the running copy lets the second start go once it has taken the path, and opens the
       file after */
    HWND w = nullptr;
    RECT rc = {0, 0, 0, 0};
    qvt::PumpUntil(10000, [&] {
      w = first.ImageWindow(file);
      if (w)
        GetClientRect(w, &rc);
      return w && rc.right >= kWidth && rc.bottom >= kHeight;
    });
    ASSERT_NE(nullptr, w) << c.name << ": the running copy opened no window for it";
    ASSERT_GE(rc.right, kWidth) << c.name << ": the window is sized to the picture";
    ASSERT_GE(rc.bottom, kHeight) << c.name;
    /* the window paints when the running copy's queue is empty */
    std::vector<uint32_t> shown;
    std::string where;
    int worst = 999;
    qvt::PumpUntil(10000, [&] {
      shown = ShownPixels(w, kWidth, kHeight);
      worst = Difference(shown, &where);
      return worst <= c.most;
    });
    EXPECT_LE(worst, c.most) << c.name << ": the picture shown differs most at " << where;
  }
  std::vector<std::string> boxes = qvt::BoxLines(tmp.file("first.txt"));
  EXPECT_TRUE(boxes.empty()) << "the running copy said: " << (boxes.empty() ? "" : boxes[0]);
}

/* ---- host blocks from another program ---- */

/* A host-service block and its two text buffers inside the program's own memory, the buffers
   filled with marks: a request served with it would write there, and reading them back
   shows whether it was */
class ForeignBlock {
public:
  explicit ForeignBlock(DWORD pid)
  {
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                               PROCESS_QUERY_INFORMATION, FALSE, pid);
    base_ = process_ ? (BYTE *)VirtualAllocEx(process_, NULL, 0x1000, MEM_COMMIT | MEM_RESERVE,
                                              PAGE_READWRITE)
                     : NULL;
  }
  /* (Re)writes the block and the marks */
  bool Mark()
  {
    if (!base_)
      return false;
    std::vector<BYTE> page(0x1000, 0);
    QVMPARAMS p;
    memset(&p, 0, sizeof(p));
    p.lpszFile = (LPSTR)(base_ + kFirst);
    p.lpData = base_ + kSecond;
    memcpy(page.data(), &p, sizeof(p));
    memset(page.data() + kFirst, 'Z', 63);
    memset(page.data() + kSecond, 'Z', 63);
    return WriteProcessMemory(process_, base_, page.data(), page.size(), NULL) != FALSE;
  }
  ~ForeignBlock()
  {
    if (base_)
      VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
    if (process_)
      CloseHandle(process_);
  }
  bool ok() const { return base_ != NULL; }
  LPARAM address() const { return (LPARAM)base_; }
  /* "" when both buffers hold their marks, else what they hold */
  std::string Written() const
  {
    std::string changed;
    for (size_t at : {kFirst, kSecond}) {
      char text[64] = "";
      SIZE_T got = 0;
      if (!ReadProcessMemory(process_, base_ + at, text, sizeof(text), &got) || got != sizeof(text))
        return "unreadable";
      if (std::string(text, 63) != std::string(63, 'Z') || text[63])
        changed += "[" + std::string(text, strnlen(text, sizeof(text))) + "]";
    }
    return changed;
  }

private:
  static constexpr size_t kFirst = 0x400, kSecond = 0x800;
  HANDLE process_ = NULL;
  BYTE *base_ = NULL;
};

/* A block is the memory of the program's own callers: one sent by another program, or
   posted by anyone, is never read or written, whichever loop hands it to the frame. Each loop
   is entered by a posted command and left by a message posted after the blocks, so the
   blocks have been handed out when it is gone. */
TEST(Crossing, ForeignBlocksAreRefusedInEveryLoop)
{
  ShippedProgram p;
  /* no box log: the program's boxes are real boxes with a loop of their own */
  ASSERT_TRUE(p.Start("/NOLOGO", ""));
  ASSERT_NE(nullptr, p.WaitFrame());
  ForeignBlock block(p.pid());
  ASSERT_TRUE(block.ok()) << "a block in the program's memory (error " << GetLastError() << ")";

  enum { MAIN_LOOP, DIALOG, MENU };
  static const struct {
    const char *what;
    int kind;
    UINT command;   /* DIALOG: the command that opens it */
    WPARAM button;  /* DIALOG: the button that leaves it */
  } loops[] = {
    {"the main loop", MAIN_LOOP, 0, 0},
    {"the Settings dialog", DIALOG, QV_CMD_SETTINGS, IDCANCEL},
    {"the Open dialog", DIALOG, QV_CMD_OPEN, IDCANCEL},
    {"a message box (no image to save)", DIALOG, QV_CMD_SAVE, IDOK},
    {"the File menu", MENU, 0, 0},
  };
  for (const auto &l : loops) {
    ASSERT_TRUE(block.Mark()) << l.what << ": the block could not be written";
    HWND modal = NULL;
    if (l.kind == DIALOG) {
      PostMessageA(p.frame, WM_COMMAND, l.command, 0);
      modal = p.WaitTopLevel("#32770", NULL);
    } else if (l.kind == MENU) {
      /* Alt+F, as the keyboard opens it */
      PostMessageA(p.frame, WM_SYSCOMMAND, SC_KEYMENU, 'f');
      modal = p.WaitTopLevel("#32768", NULL);
    }
    if (l.kind != MAIN_LOOP) {
      ASSERT_NE(nullptr, modal) << l.what << " did not come up";
    }

    /* sent from another program: answered 0, the block untouched */
    static const UINT sent[] = {QVM_GetProductInfo, QVM_SetDisplayString};
    for (UINT m : sent) {
      DWORD_PTR r = 1;
      LPARAM at = m == QVM_SetDisplayString ? 0x10 : block.address();
      EXPECT_TRUE(SendMessageTimeoutA(p.frame, m, 0, at, SMTO_NORMAL, 5000, &r))
          << l.what << std::hex << ": 0x" << m << " sent was not answered";
      EXPECT_EQ(0u, r) << l.what << std::hex << ": 0x" << m << " sent";
    }
    EXPECT_EQ("", block.Written()) << l.what << ": a sent block was written";

    PostMessageA(p.frame, QVM_GetProductInfo, 0, block.address());
    PostMessageA(p.frame, QVM_SetDisplayString, 0, 0x10);
    switch (l.kind) {
    case MAIN_LOOP:
      /* the main loop hands the blocks out before it opens the dialog of the command after */
      PostMessageA(p.frame, WM_COMMAND, QV_CMD_SETTINGS, 0);
      modal = p.WaitTopLevel("#32770", "Settings");
      ASSERT_NE(nullptr, modal) << l.what << ": the program went no further";
      PostMessageA(modal, WM_COMMAND, IDCANCEL, 0);
      break;
    case DIALOG:
      PostMessageA(modal, WM_COMMAND, l.button, 0);
      break;
    case MENU:
      PostMessageA(p.frame, WM_CANCELMODE, 0, 0);
      break;
    }
    EXPECT_TRUE(qvt::PumpUntil(10000, [&] { return !IsWindowVisible(modal); }))
        << l.what << " was not left";
    DWORD_PTR r;
    ASSERT_TRUE(SendMessageTimeoutA(p.frame, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &r))
        << l.what << ": the program no longer answers";
    EXPECT_EQ("", block.Written()) << l.what << ": a posted block was written";
  }
  PostMessageA(p.frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, p.WaitExit());
}

}  // namespace
