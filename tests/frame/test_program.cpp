/* The program as a separate process, driven by messages. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvt_media.h"
#include "qvt_program.h"
#include "qvt_bytes.h"
#include "qvt_wait.h"
#include "frame.h"
#include "handoff.h"
#include "status.h"
#include "settings.h"
#include <stdio.h>
#include <string.h>
#include <memory>
#include <string>
#include <vector>

using qvt::ShippedProgram;

namespace {

/* The box log is the tests' library's: the shipped program knows nothing of it, so no
   environment variable can silence its messages. */
TEST(Program, ShippedProgramHasNoTestSeam)
{
  std::string shipped = qvt::ReadFileBytes(qvt::ExeDir() + "\\quorvale.exe");
  std::string tests = qvt::ReadFileBytes(qvt::BoxLogLibrary());
  ASSERT_FALSE(shipped.empty());
  ASSERT_FALSE(tests.empty());
  EXPECT_EQ(std::string::npos, shipped.find("QV_TEST_BOXLOG"));
  EXPECT_EQ(std::string::npos, shipped.find("QV_TEST_BOXANSWER"));
  EXPECT_NE(std::string::npos, tests.find("QV_TEST_BOXLOG")) << "the name is searched as the library spells it";
}

TEST(Program, FrameClassAndTitle)
{
  qvt::TempDir tmp;
  ShippedProgram p;
  ASSERT_TRUE(p.Start("/NOLOGO", tmp.file("boxes.txt")));
  HWND frame = p.WaitFrame();
  ASSERT_NE(nullptr, frame) << "no frame of class FrameClass titled Quorvale";
  char cls[32];
  GetClassNameA(frame, cls, sizeof(cls));
  EXPECT_STREQ("FrameClass", cls);
  EXPECT_EQ((LONG)(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN),
            GetWindowLongA(frame, GWL_STYLE) & (LONG)(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN));
  HWND mdi = GetDlgItem(frame, QV_MDICLIENT_ID);
  ASSERT_NE(nullptr, mdi) << "the MDI client, child id 3244";
  GetClassNameA(mdi, cls, sizeof(cls));
  EXPECT_STREQ("MDIClient", cls);

  EXPECT_NE(nullptr, GetMenu(frame)) << "the class menu";
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, p.WaitExit()) << "the program ends with exit code 0";
  EXPECT_TRUE(qvt::BoxLines(tmp.file("boxes.txt")).empty()) << "a quiet start shows no box";
}

TEST(Program, LogoClosesAtOnceWhenAFileIsNamed)
{
  qvt::TempDir tmp;
  std::string file = tmp.file("named.bmp");
  ASSERT_TRUE(qvt::WriteFileBytes(file, "BM"));
  ShippedProgram p;
  DWORD start = GetTickCount();
  ASSERT_TRUE(p.Start("\"" + file + "\"", tmp.file("boxes.txt")));
  ASSERT_NE(nullptr, p.WaitFrame());
  /* the frame answers once start-up is over, the logo wait included */
  DWORD_PTR r;
  ASSERT_TRUE(SendMessageTimeoutA(p.frame, WM_NULL, 0, 0, SMTO_NORMAL, 15000, &r));
  EXPECT_LT(GetTickCount() - start, 9000u) << "no ten-second logo wait";
  PostMessageA(p.frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, p.WaitExit());
}

TEST(Program, ClosedDuringTheLogoStillEnds)
{
  /* a close that arrives while the logo is up (here: at once) ends the program */
  qvt::TempDir tmp;
  std::string file = tmp.file("named.bmp");
  ASSERT_TRUE(qvt::WriteFileBytes(file, "BM"));
  for (int round = 0; round < 2; round++) {
    ShippedProgram p;
    ASSERT_TRUE(p.Start("\"" + file + "\"", tmp.file("boxes.txt")));
    HWND frame = p.WaitFrame();
    ASSERT_NE(nullptr, frame);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, p.WaitExit(15000)) << "round " << round << ": the program ended";
  }
}

TEST(Program, SecondStart)
{
  qvt::TempDir tmp;
  std::string file = tmp.file("some picture.bmp");
  ASSERT_TRUE(qvt::WriteFileBytes(file, "BM"));
  ShippedProgram first;
  ASSERT_TRUE(first.Start("/NOLOGO", tmp.file("first.txt")));
  ASSERT_NE(nullptr, first.WaitFrame());

  static const struct {
    const char *what;
    std::string args;
    const char *box;  /* the one box it shows, or "" */
  } cases[] = {
    {"switch only", "/NOLOGO", "4144|(null)|Only one copy of QuorVale may be run at a time"},
    {"nothing", "", "4144|(null)|Only one copy of QuorVale may be run at a time"},
    {"a file", "/NOLOGO \"" + file + "\"", ""},
    {"a file that does not exist", tmp.file("missing.bmp"), ""},
  };
  int n = 0;
  for (const auto &c : cases) {
    std::string log = tmp.file("second" + std::to_string(n++) + ".txt");
    ShippedProgram second;
    ASSERT_TRUE(second.Start(c.args, log)) << c.what;
    EXPECT_EQ(0u, second.WaitExit()) << c.what << ": the second start ends with exit code 0";
    auto lines = qvt::BoxLines(log);
    if (c.box[0]) {
      ASSERT_EQ(1u, lines.size()) << c.what;
      EXPECT_EQ(c.box, lines[0]) << c.what;
    } else {
      EXPECT_TRUE(lines.empty()) << c.what << ": " << (lines.empty() ? "" : lines[0]);
    }
    EXPECT_TRUE(IsWindow(first.frame)) << c.what << ": the running copy is not disturbed";
  }
  /* the running copy opened the file it was handed and reported it as damaged ("BM" only);
     the missing file opened nothing and showed nothing. It lets a second start go once it has
     taken the path, and opens the file after: its box is waited for. */
  qvt::PumpUntil(10000, [&] { return !qvt::BoxLines(tmp.file("first.txt")).empty(); });
  DWORD_PTR r;
  EXPECT_TRUE(SendMessageTimeoutA(first.frame, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r));
  EXPECT_EQ(1u, qvt::BoxLines(tmp.file("first.txt")).size());
}

/* The test process plays the running copy and reads the handoff block while the second
   start waits in its SendMessage. */
static BYTE s_block[QV_HANDOFF_SIZE];
static int s_received;
static LRESULT CALLBACK Receiver(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  if (msg == QVM_OpenFile) {
    s_received++;
    HANDLE section = OpenFileMappingA(FILE_MAP_READ, FALSE, QV_HANDOFF_NAME);
    if (section) {
      void *view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, QV_HANDOFF_SIZE);
      if (view) {
        memcpy(s_block, view, QV_HANDOFF_SIZE);
        UnmapViewOfFile(view);
      }
      CloseHandle(section);
    }
    return 0;
  }
  return DefWindowProcA(h, msg, w, l);
}

TEST(Program, HandoffBlock)
{
  qvt::TempDir tmp;
  std::string file = tmp.file("hand over.bmp");
  ASSERT_TRUE(qvt::WriteFileBytes(file, "BM"));
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = Receiver;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "FrameClass";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND fake = CreateWindowA("FrameClass", "Quorvale", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL,
                            wc.hInstance, NULL);
  ASSERT_NE(nullptr, fake);
  static const struct {
    const char *what;
    std::string args;
    std::string path;
  } cases[] = {
    {"quoted path with a blank", "\"" + file + "\"", file},
    {"switch and path", "/NOLOGO " + file, file},
  };
  for (const auto &c : cases) {
    memset(s_block, 0xCC, sizeof(s_block));
    s_received = 0;
    ShippedProgram second;
    ASSERT_TRUE(second.Start(c.args, tmp.file("boxes.txt")));
    EXPECT_EQ(0u, second.WaitExit()) << c.what;
    ASSERT_EQ(1, s_received) << c.what << ": QVM_OpenFile sent once";
    LONG typeId;
    memcpy(&typeId, s_block + QV_HANDOFF_TYPEID, sizeof(typeId));
    EXPECT_EQ(-1, typeId) << c.what << ": type chosen by extension";
    std::string path((const char *)s_block + QV_HANDOFF_PATH);
    EXPECT_EQ(0, lstrcmpiA(c.path.c_str(), path.c_str())) << c.what << ": got " << path;
    void *ptr;
    memcpy(&ptr, s_block + QV_HANDOFF_PTR, sizeof(ptr));
    EXPECT_NE(nullptr, ptr) << c.what << ": the sender's pointer to its path";
    EXPECT_EQ(0, s_block[0]) << c.what << ": other bytes are zero";
    EXPECT_EQ(0, s_block[QV_HANDOFF_SIZE - 1]) << c.what;
  }
  DestroyWindow(fake);
  UnregisterClassA("FrameClass", wc.hInstance);
}

/* ---- several starts at once (a file manager's Enter on many chosen pictures) ---- */

/* `n` small pictures of one colour each, "<stem> NN.bmp" in `tmp` */
static std::vector<std::string> SolidPictures(const qvt::TempDir &tmp, const char *stem, int n)
{
  std::vector<std::string> files;
  for (int i = 0; i < n; i++) {
    uint32_t colour = (uint32_t)((i * 97 + 13) % 256) << 16 | (uint32_t)((i * 41 + 200) % 256) << 8 |
                      (uint32_t)((i * 23 + 71) % 256);
    qvt::DibHolder dib;
    dib.h = qvt::MakeDib(8, 6, 24, {}, [colour](int, int) { return colour; });
    char name[64];
    snprintf(name, sizeof(name), "%s %02d.bmp", stem, i);
    files.push_back(tmp.file(name));
    if (!dib.h || !qvt::WriteFileBytes(files.back(), qvt::BmpFile(dib.h)))
      ADD_FAILURE() << "the picture " << files.back() << " was not written";
  }
  return files;
}

/* The windows of the frame's MDI client: all of them, or those titled `path` */
static int ImageWindows(HWND frame, const std::string *path = nullptr)
{
  int n = 0;
  for (HWND c = GetWindow(GetDlgItem(frame, QV_MDICLIENT_ID), GW_CHILD); c;
       c = GetWindow(c, GW_HWNDNEXT)) {
    char title[MAX_PATH] = "";
    GetWindowTextA(c, title, sizeof(title));
    if (!path || lstrcmpiA(title, path->c_str()) == 0)
      n++;
  }
  return n;
}

/* Each file open in exactly one window of the frame, and no other window: waited for until
   every file has its window, then counted once the frame has answered */
static void ExpectEachFileOnce(ShippedProgram &copy, const std::vector<std::string> &files)
{
  bool all = qvt::PumpUntil(20000, [&] {
    for (const auto &f : files)
      if (!copy.ImageWindow(f))
        return false;
    return true;
  });
  DWORD_PTR r;
  EXPECT_TRUE(SendMessageTimeoutA(copy.frame, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r))
      << "the running copy answers";
  int missing = 0, twice = 0;
  for (const auto &f : files) {
    int n = ImageWindows(copy.frame, &f);
    EXPECT_EQ(1, n) << f << ": open in one window";
    missing += n == 0;
    twice += n > 1;
  }
  EXPECT_TRUE(all) << missing << " of " << files.size() << " files never opened";
  EXPECT_EQ((int)files.size(), ImageWindows(copy.frame))
      << "one window a file (" << twice << " files open more than once)";
}

/* The program running, `n` second starts with different files begin at once: each file opens
   once in the running copy, and every second start ends at once, quietly */
static void SimultaneousSecondStarts(int n)
{
  qvt::TempDir tmp;
  std::vector<std::string> files = SolidPictures(tmp, "picture", n);
  ShippedProgram first;
  ASSERT_TRUE(first.Start("/NOLOGO", tmp.file("first.txt")));
  ASSERT_NE(nullptr, first.WaitFrame());
  std::vector<std::unique_ptr<ShippedProgram>> seconds;
  for (int i = 0; i < n; i++) {
    seconds.emplace_back(new ShippedProgram);
    ASSERT_TRUE(seconds[i]->Start("/NOLOGO \"" + files[i] + "\"",
                                  tmp.file("second" + std::to_string(i) + ".txt"), true))
        << "second start " << i;
  }
  DWORD began = GetTickCount();
  for (auto &s : seconds)
    s->Go();
  /* all of them, each a program under Wine that starts while the others start */
  int running = n;
  qvt::PumpUntil(25000, [&] {
    running = 0;
    for (auto &s : seconds)
      running += !s->Ended();
    return running == 0;
  });
  EXPECT_EQ(0, running) << "second starts still running " << GetTickCount() - began
                        << " ms after they began";
  for (int i = 0; i < n; i++)
    EXPECT_EQ(0u, seconds[i]->WaitExit(0)) << "second start " << i << " ended with exit code 0";
  ExpectEachFileOnce(first, files);
  for (int i = 0; i < n; i++) {
    auto lines = qvt::BoxLines(tmp.file("second" + std::to_string(i) + ".txt"));
    EXPECT_TRUE(lines.empty()) << "second start " << i << ": " << (lines.empty() ? "" : lines[0]);
  }
  auto lines = qvt::BoxLines(tmp.file("first.txt"));
  EXPECT_TRUE(lines.empty()) << "the running copy: " << (lines.empty() ? "" : lines[0]);
  EXPECT_TRUE(IsWindow(first.frame));
  PostMessageA(first.frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, first.WaitExit());
}

TEST(Program, SixSecondStartsAtOnceOpenEachFileOnce) { SimultaneousSecondStarts(6); }
TEST(Program, TwentySecondStartsAtOnceOpenEachFileOnce) { SimultaneousSecondStarts(20); }

/* No copy running, six starts with different files begin at once: one of them becomes the
   program, the others hand it their files and end; each file opens once */
TEST(Program, SimultaneousFirstStartsMakeOneCopy)
{
  const int n = 6;
  qvt::TempDir tmp;
  std::vector<std::string> files = SolidPictures(tmp, "first", n);
  ASSERT_EQ(nullptr, FindWindowA("FrameClass", "Quorvale")) << "no copy runs before";
  std::vector<std::unique_ptr<ShippedProgram>> starts;
  for (int i = 0; i < n; i++) {
    starts.emplace_back(new ShippedProgram);
    ASSERT_TRUE(starts[i]->Start("/NOLOGO \"" + files[i] + "\"",
                                 tmp.file("start" + std::to_string(i) + ".txt"), true))
        << "start " << i;
  }
  for (auto &s : starts)
    s->Go();
  int copy = -1, ended = 0, framed = 0;
  bool settled = qvt::PumpUntil(30000, [&] {
    ended = framed = 0;
    for (int i = 0; i < n; i++) {
      if (starts[i]->Ended()) {
        ended++;
      } else if (starts[i]->FindTopLevel("FrameClass", "Quorvale")) {
        framed++;
        copy = i;
      }
    }
    return ended == n - 1 && framed == 1;
  });
  /* each start still running gets its close at the end */
  for (auto &s : starts)
    if (!s->Ended())
      s->WaitFrame(100);
  ASSERT_TRUE(settled) << "one copy was to run and the others to end: " << framed
                       << " frames, " << ended << " ended";
  for (int i = 0; i < n; i++) {
    if (i == copy)
      continue;
    EXPECT_EQ(0u, starts[i]->WaitExit(0)) << "start " << i << " handed over and ended";
    auto lines = qvt::BoxLines(tmp.file("start" + std::to_string(i) + ".txt"));
    EXPECT_TRUE(lines.empty()) << "start " << i << ": " << (lines.empty() ? "" : lines[0]);
  }
  ShippedProgram &running = *starts[copy];
  ASSERT_NE(nullptr, running.frame);
  ExpectEachFileOnce(running, files);
  PostMessageA(running.frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, running.WaitExit());
}

/* A running copy that answers nothing (its frame here the test's, on a thread that takes no
   messages) does not hold a second start: it gives up within its bound, says that the file
   was not opened, and takes its path back out of the block, so a late answer opens nothing */
struct HungFrame {
  HANDLE ready, release;
  HWND hwnd;
};
static DWORD WINAPI HungFrameThread(LPVOID arg)
{
  HungFrame *h = (HungFrame *)arg;
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "FrameClass";
  RegisterClassA(&wc);
  h->hwnd = CreateWindowA("FrameClass", "Quorvale", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL,
                          wc.hInstance, NULL);
  SetEvent(h->ready);
  WaitForSingleObject(h->release, INFINITE);
  if (h->hwnd)
    DestroyWindow(h->hwnd);
  UnregisterClassA("FrameClass", wc.hInstance);
  return 0;
}

TEST(Program, HungRunningCopyDoesNotHoldASecondStart)
{
  qvt::TempDir tmp;
  std::string file = tmp.file("waiting.bmp");
  ASSERT_TRUE(qvt::WriteFileBytes(file, "BM"));
  /* the block stays while the test looks at it after the second start has ended */
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0,
                                      QV_HANDOFF_SIZE, QV_HANDOFF_NAME);
  ASSERT_NE(nullptr, section);
  HungFrame hung = {CreateEventA(NULL, TRUE, FALSE, NULL), CreateEventA(NULL, TRUE, FALSE, NULL),
                    NULL};
  HANDLE thread = CreateThread(NULL, 0, HungFrameThread, &hung, 0, NULL);
  ASSERT_NE(nullptr, thread);
  ASSERT_TRUE(qvt::WaitObject("the hung frame", hung.ready, 10000));
  ASSERT_NE(nullptr, hung.hwnd);
  ShippedProgram second;
  ASSERT_TRUE(second.Start("/NOLOGO \"" + file + "\"", tmp.file("boxes.txt")));
  DWORD code = second.WaitExit(30000);
  SetEvent(hung.release);
  qvt::WaitObject("the hung frame's thread", thread, 10000);
  CloseHandle(thread);
  CloseHandle(hung.ready);
  CloseHandle(hung.release);
  EXPECT_EQ(0u, code) << "the second start ended";
  auto lines = qvt::BoxLines(tmp.file("boxes.txt"));
  ASSERT_EQ(1u, lines.size()) << "the user is told once";
  EXPECT_EQ(0u, lines[0].find("4144|(null)|QuorVale is not answering")) << lines[0];
  std::string upper = lines[0], name = "WAITING.BMP";
  CharUpperA(&upper[0]);
  EXPECT_NE(std::string::npos, upper.find(name)) << "the message names the file: " << lines[0];
  BYTE *view = (BYTE *)MapViewOfFile(section, FILE_MAP_READ, 0, 0, QV_HANDOFF_SIZE);
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(0, view[QV_HANDOFF_PATH]) << "the path was taken back: "
                                      << std::string((const char *)view + QV_HANDOFF_PATH, 40);
  UnmapViewOfFile(view);
  CloseHandle(section);
}

TEST(Program, ExitWritesCurrentTypes)
{
  qvt::TempDir tmp;
  qvt::PutCoreSetting("Load Proc", "junk");
  qvt::PutCoreSetting("Save Proc", "junk");
  ShippedProgram p;
  ASSERT_TRUE(p.Start("/NOLOGO", tmp.file("boxes.txt")));
  HWND frame = p.WaitFrame();
  ASSERT_NE(nullptr, frame);
  PostMessageA(frame, WM_COMMAND, QV_CMD_EXIT, 0);
  EXPECT_EQ(0u, p.WaitExit());
  static const char *const keys[] = {"Load Proc", "Save Proc"};
  for (const char *k : keys) {
    std::string v = qvt::GetCoreSetting(k);
    char *end = nullptr;
    strtol(v.c_str(), &end, 10);
    EXPECT_TRUE(!v.empty() && end && *end == 0) << k << " written as a number at exit, got " << v;
  }
}

struct Layout {
  int frameClient, mdi;
  bool sysVisible, imageVisible;
  RECT sys, image;
};

static Layout Measure(HWND frame)
{
  Layout l;
  RECT r;
  GetClientRect(frame, &r);
  l.frameClient = r.bottom;
  HWND mdi = GetDlgItem(frame, QV_MDICLIENT_ID);
  GetWindowRect(mdi, &r);
  l.mdi = r.bottom - r.top;
  HWND sys = GetDlgItem(frame, STA_SYSTEM_BAR), image = GetDlgItem(frame, STA_IMAGE_BAR);
  l.sysVisible = sys && IsWindowVisible(sys);
  l.imageVisible = image && IsWindowVisible(image);
  GetWindowRect(sys, &l.sys);
  GetWindowRect(image, &l.image);
  POINT o = {0, 0};
  ClientToScreen(frame, &o);
  OffsetRect(&l.sys, -o.x, -o.y);
  OffsetRect(&l.image, -o.x, -o.y);
  return l;
}

/* Chooses a status mode in the Settings dialog of the running program and presses OK */
static bool ChooseStatusMode(ShippedProgram &p, int mode)
{
  PostMessageA(p.frame, WM_COMMAND, QV_CMD_SETTINGS, 0);
  HWND dlg = p.WaitTopLevel("#32770", "Settings");
  if (!dlg)
    return false;
  /* the dialog is the program's: a program that hangs must not hang the test */
  DWORD_PTR r;
  if (!SendMessageTimeoutA(GetDlgItem(dlg, IDC_SET_STATUS), CB_SETCURSEL, mode, 0, SMTO_NORMAL,
                           5000, &r) ||
      !SendMessageTimeoutA(dlg, WM_COMMAND, IDOK, 0, SMTO_NORMAL, 5000, &r))
    return false;
  return qvt::PumpUntil(5000, [](void *d) { return !IsWindow((HWND)d); }, dlg);
}

TEST(Program, StatusBarsShortenTheClientInEveryMode)
{
  qvt::TempDir tmp;
  qvt::DeleteCoreSetting("Status Wnd");
  ShippedProgram p;
  ASSERT_TRUE(p.Start("/NOLOGO", tmp.file("boxes.txt")));
  ASSERT_NE(nullptr, p.WaitFrame());
  int H = GetSystemMetrics(SM_CYSCREEN) / 40;
  static const struct {
    int mode;
    int bars;
    bool sys, image;
  } cases[] = {{3, 2, true, true}, {0, 0, false, false}, {1, 1, true, false},
               {2, 1, false, true}, {3, 2, true, true}};
  int size = 0;
  for (const auto &c : cases) {
    ASSERT_TRUE(ChooseStatusMode(p, c.mode)) << "mode " << c.mode;
    for (int resized = 0; resized < 2; resized++) {
      if (resized) {
        /* the frame's own resizing keeps the room for the bars */
        size++;
        SetWindowPos(p.frame, NULL, 0, 0, 500 + 37 * size, 400 + 23 * size,
                     SWP_NOMOVE | SWP_NOZORDER);
      }
      Layout l = Measure(p.frame);
      const char *when = resized ? "after resizing" : "after choosing";
      EXPECT_EQ(l.frameClient - c.bars * H, l.mdi) << "mode " << c.mode << " " << when;
      EXPECT_EQ(c.sys, l.sysVisible) << "mode " << c.mode << " " << when;
      EXPECT_EQ(c.image, l.imageVisible) << "mode " << c.mode << " " << when;
      if (c.sys) {
        EXPECT_EQ(l.frameClient, l.sys.bottom) << "mode " << c.mode << " " << when << ": system bar at the bottom";
        EXPECT_EQ(H, l.sys.bottom - l.sys.top) << "mode " << c.mode << " " << when;
      }
      if (c.image) {
        EXPECT_EQ(l.frameClient - (c.sys ? H : 0), l.image.bottom)
            << "mode " << c.mode << " " << when << ": local bar directly above the system bar";
        EXPECT_EQ(H, l.image.bottom - l.image.top) << "mode " << c.mode << " " << when;
      }
    }
  }
  ASSERT_TRUE(ChooseStatusMode(p, 1));
  PostMessageA(p.frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, p.WaitExit());
  EXPECT_EQ("1", qvt::GetCoreSetting("Status Wnd")) << "the Settings dialog's OK saved it";
  qvt::DeleteCoreSetting("Status Wnd");
}

/* Movies, sounds and music named on the command line open into media windows: the file's
   path as the title and a transport bar along the bottom. */
TEST(Program, MediaFilesOpenFromTheCommandLine)
{
  qvt::TempDir tmp;
  qvt::AviStream v;
  v.width = 64;
  v.height = 48;
  v.frames = 4;
  v.pixel = [](int f, int x, int y) { return (uint32_t)(f * 0x400000 + x * 0x300 + y * 4); };
  static const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
    {"a movie.avi", qvt::BuildAvi({v})},
    {"a sound.wav", qvt::BuildWav(300)},
    {"a tune.mid", qvt::BuildMidi()},
  };
  for (const auto &c : cases) {
    std::string file = tmp.file(c.name);
    ASSERT_TRUE(qvt::WriteFileBytes(file, c.bytes)) << c.name;
    ShippedProgram p;
    /* without the logo the frame first answers once the file is open */
    ASSERT_TRUE(p.Start("/NOLOGO \"" + file + "\"", tmp.file("boxes.txt"))) << c.name;
    ASSERT_NE(nullptr, p.WaitFrame()) << c.name;
    DWORD_PTR r;
    ASSERT_TRUE(SendMessageTimeoutA(p.frame, WM_NULL, 0, 0, SMTO_NORMAL, 15000, &r)) << c.name;
    HWND child = GetWindow(GetDlgItem(p.frame, QV_MDICLIENT_ID), GW_CHILD);
    ASSERT_NE(nullptr, child) << c.name << ": no window was opened";
    char title[MAX_PATH] = "", cls[32] = "";
    GetWindowTextA(child, title, sizeof(title));
    EXPECT_EQ(0, lstrcmpiA(file.c_str(), title)) << c.name << ": " << title;
    HWND bar = GetDlgItem(child, 341);
    ASSERT_NE(nullptr, bar) << c.name << ": no transport bar";
    GetClassNameA(bar, cls, sizeof(cls));
    EXPECT_STREQ("VCRCtrl", cls) << c.name;
    PostMessageA(p.frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, p.WaitExit()) << c.name;
    std::vector<std::string> boxes = qvt::BoxLines(tmp.file("boxes.txt"));
    EXPECT_TRUE(boxes.empty()) << c.name << ": " << (boxes.empty() ? "" : boxes[0]);
  }
}

}  // namespace
