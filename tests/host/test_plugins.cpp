/* IMGHOST with the recording plug-ins: a plug-in's type in the Open and Save As lists, its
   loads, saves and validations reaching the plug-in with IMGHOST's module and the right
   arguments (through the menus, host requests and a second start's handoff), and the image
   plug-in's menu, commands, help, activation and exit questions. */
#include "host_support.h"
#include "qvglobals.h"
#include "host.h"
#include "frame.h"
#include "files.h"
#include "handoff.h"
#include "imagerec.h"
#include "imagewnd.h"
#include "fmt.h"
#include "loadinfo.h"
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

#define QRC_ID 240
#define QRB_ID 241

/* The plug-in's save lines with the path it was handed put back to `target` when that path
   was a work file beside the target with the target's extension, gone once the save is over
   (the program hands a plug-in a work file, which takes the target's place only once the
   plug-in says it is written). A line that names anything else is left as it is. */
std::vector<std::string> SavedAs(const std::vector<std::string> &lines, const std::string &target)
{
  std::vector<std::string> out;
  size_t slash = target.rfind('\\'), dot = target.rfind('.');
  for (std::string line : lines) {
    size_t at = line.find(" path="), end = line.find(" colour=");
    if (at != std::string::npos && end != std::string::npos) {
      std::string path = line.substr(at + 6, end - at - 6);
      bool beside = path.size() > slash + 4 && path.compare(0, slash + 1, target, 0, slash + 1) == 0 &&
                    path.compare(slash + 1, 3, "qvw") == 0 && dot != std::string::npos &&
                    path.rfind('.') != std::string::npos &&
                    lstrcmpiA(path.substr(path.rfind('.')).c_str(), target.substr(dot).c_str()) == 0;
      if (beside && path != target && !qvt::FileExists(path))
        line = line.substr(0, at + 6) + target + line.substr(end);
    }
    out.push_back(line);
  }
  return out;
}

class WithPlugins : public testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(prog.Start("/NOLOGO"));
    prog.UseHost(qvh::Folder("real"));
    ASSERT_TRUE(HST_IsLoaded());
    host = qvh::P(prog.Host());
    qrc = FMT_IndexFromTypeId(QRC_ID);
    ASSERT_GE(qrc, 0) << "the plug-in's type is registered";
  }

  int Windows()
  {
    int n = 0;
    for (HWND c = GetWindow(hwndMDIClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      n += HSV_IsImageWindow(c) ? 1 : 0;
    return n;
  }

  HWND Active() { return (HWND)SendMessageA(hwndMDIClient, WM_MDIGETACTIVE, 0, 0); }

  qvh::CallLog log;
  qvt::InProcessProgram prog{qvt::InProcessProgram::kBoxesRecorded};
  qvt::TempDir dir;
  std::string host;
  int qrc = -1;
};

static std::string Entry(const char *desc, const char *pattern)
{
  return std::string(desc) + '\0' + pattern + '\0';
}

TEST_F(WithPlugins, TypesRegisteredOnceAndListed)
{
  EXPECT_TRUE(log.Has("init host=" + host)) << log.All();
  int copies = 0;
  for (int i = 0; i <= FMT_GetLastIndex(); i++)
    copies += (FMT_GetTypeId(i) == QRC_ID || FMT_GetTypeId(i) == QRB_ID) ? 1 : 0;
  EXPECT_EQ(2, copies) << "each of the plug-in's two types once";
  EXPECT_EQ(0, lstrcmpiA((qvh::Folder("real") + "\\QVREC.DLL").c_str(), FMT_GetPluginPath(qrc)));

  /* the Open list: sized first, then written only into a buffer that holds it */
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  WORD count = (WORD)prog.Service(QVM_GetOpenFilter, &p);
  size_t need = p.dwValue3;
  ASSERT_GT(count, 2);
  ASSERT_GT(need, 2u);
  std::vector<char> text(need + 16, 0x5A);
  std::vector<DWORD> ids(count + 4, 0xABCD);
  p.dwValue = (DWORD_PTR)text.data();
  p.dwValue2 = (DWORD_PTR)ids.data();
  p.dwValue3 = need - 1;
  p.dwValue4 = count - 1;
  EXPECT_EQ(count, (WORD)prog.Service(QVM_GetOpenFilter, &p));
  EXPECT_EQ(0x5A, text[0]) << "a buffer one byte short is left alone";
  EXPECT_EQ(0xABCDu, ids[0]) << "an id array one entry short is left alone";
  EXPECT_EQ(need, p.dwValue3);
  p.dwValue3 = need;
  p.dwValue4 = count;
  EXPECT_EQ(count, (WORD)prog.Service(QVM_GetOpenFilter, &p));
  std::string open(text.data(), need);
  EXPECT_NE(std::string::npos, open.find(Entry("QRC - Recorder test type", "*.QRC")));
  EXPECT_NE(std::string::npos, open.find(Entry("QRB - Recorder read-only type", "*.QRB")));
  EXPECT_EQ(0x5A, text[need]) << "nothing past the text";
  EXPECT_EQ(0xABCDu, ids[count]) << "nothing past the ids";
  EXPECT_NE(ids.begin() + count, std::find(ids.begin(), ids.begin() + count, (DWORD)QRC_ID));

  /* the Save As list holds the type that writes, not the read-only one */
  memset(&p, 0, sizeof(p));
  prog.Service(QVM_GetSaveFilter, &p);
  std::vector<char> save(p.dwValue3, 0);
  p.dwValue = (DWORD_PTR)save.data();
  prog.Service(QVM_GetSaveFilter, &p);
  std::string saveText(save.data(), save.size());
  EXPECT_NE(std::string::npos, saveText.find(Entry("QRC - Recorder test type", "*.QRC")));
  EXPECT_EQ(std::string::npos, saveText.find("*.QRB"));

  /* System Info's function plug-ins */
  EXPECT_EQ(1, HST_CountFunctionDLLs());
  EXPECT_EQ(GetModuleHandleA("QVRECIMG.DLL"), HST_GetFunctionDLLHandle(0));
  EXPECT_TRUE(HST_GetFunctionDLLHandle(1) == NULL);
}

TEST_F(WithPlugins, OpensAndSavesThroughTheMenus)
{
  qvt::DibHolder pic;
  pic.h = qvh::Picture(5, 3);
  std::string source = dir.file("source.qrc"), copy = dir.file("copy.qrc");
  ASSERT_TRUE(qvh::WriteQrc(source, pic.h));

  {
    qvh::Dialogs dialogs;
    dialogs.pattern = "*.QRC";
    dialogs.name = source;
    log.Clear();
    MAI_Command(hwndFrame, QV_CMD_OPEN, 0);
    ASSERT_EQ(1, dialogs.calls);
  }
  HWND w = Active();
  ASSERT_TRUE(w != NULL && HSV_IsImageWindow(w));
  EXPECT_EQ(qrc, IMW_GetType(w));
  std::string why;
  EXPECT_TRUE(qvh::SameImage(pic.h, IMW_GetHDib(w), &why)) << why;
  EXPECT_EQ(std::vector<std::string>{"load host=" + host + " path=" + source}, log.With("load"));
  EXPECT_EQ(5, DIS_Info.width) << "the plug-in's load information";

  /* Save As: the plug-in's type, 24 bits, compressed */
  ASSERT_EQ(w, hwndActiveImage);
  {
    qvh::Dialogs dialogs;
    dialogs.pattern = "*.QRC";
    dialogs.name = copy;
    dialogs.options = FIL_OPT_24BIT | FIL_OPT_COLOR | FIL_OPT_COMPRESSED;
    log.Clear();
    MAI_Command(hwndFrame, QV_CMD_SAVEAS, 0);
    ASSERT_EQ(1, dialogs.calls);
  }
  EXPECT_EQ(std::vector<std::string>{"save host=" + host + " path=" + copy +
                                     " colour=1 compressed=1 bits=24"},
            SavedAs(log.With("save"), copy)) << log.All();
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.lpszFile = &copy[0];
  p.nTypeId = -1;
  qvt::DibHolder back;
  back.h = (HGLOBAL)prog.Service(QVM_LoadImageFile, &p);
  ASSERT_TRUE(back.h != NULL);
  EXPECT_TRUE(qvh::SameImage(pic.h, back.h, &why)) << why;
  EXPECT_EQ(QRC_ID, p.nTypeId);
  EXPECT_EQ(qrc, p.nTypeIndex);
}

TEST_F(WithPlugins, HostSavesFollowTheCapabilities)
{
  qvt::DibHolder grey;
  grey.h = qvt::MakeDib(4, 4, 8, qvt::GreyPalette(256), [](int x, int y) { return (uint32_t)(x * 60 + y); });
  qvt::DibHolder colour;
  colour.h = qvh::Picture(4, 4);
  struct {
    const char *what;
    HGLOBAL dib;
    DWORD bits, compressed, wantCompressed;
  } cases[] = {
    {"8 bits cannot be compressed", grey.h, 8, 1, 0},
    {"24 bits can", colour.h, 24, 1, 1},
    {"not asked", colour.h, 24, 0, 0},
  };
  for (const auto &c : cases) {
    std::string out = dir.file("host.qrc");
    QVMPARAMS p;
    memset(&p, 0, sizeof(p));
    p.lpszFile = &out[0];
    p.hDib = c.dib;
    p.nFlag = 1;
    p.nFlag2 = c.compressed;
    p.dwValue2 = c.bits;
    p.nTypeId = -1;
    log.Clear();
    EXPECT_NE(0, prog.Service(QVM_SaveImageFile, &p)) << c.what;
    EXPECT_EQ(qrc, p.nTypeIndex) << c.what;
    EXPECT_EQ(c.wantCompressed, p.nFlag2) << c.what;
    char line[400];
    snprintf(line, sizeof(line), "save host=%s path=%s colour=1 compressed=%u bits=%u",
             host.c_str(), out.c_str(), (unsigned)c.wantCompressed, (unsigned)c.bits);
    EXPECT_EQ(std::vector<std::string>{line}, SavedAs(log.With("save"), out)) << c.what << ": " << log.All();
    EXPECT_TRUE(qvt::FileExists(out)) << c.what;
    EXPECT_EQ(c.dib, p.hDib) << "the image stays the sender's";
    EXPECT_NE(0u, GlobalSize(c.dib)) << c.what;
  }
}

TEST_F(WithPlugins, HostLoadsAndOpensKeepTheirType)
{
  qvt::DibHolder pic;
  pic.h = qvh::Picture(4, 3);
  std::string bmpNamedTga = dir.file("really-a-bmp.tga"), qrcNamedDat = dir.file("picture.dat");
  ASSERT_TRUE(qvh::WriteBmp(bmpNamedTga, 4, 3));
  ASSERT_TRUE(qvh::WriteQrc(qrcNamedDat, pic.h));
  const LONG bmpId = (LONG)FMT_GetTypeId(FMT_TypeIndexBMP);
  int before = Windows();

  /* a load with an explicit type: that type whatever the name says, and no window */
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.lpszFile = &bmpNamedTga[0];
  p.nTypeId = bmpId;
  qvt::DibHolder loaded;
  loaded.h = (HGLOBAL)prog.Service(QVM_LoadImageFile, &p);
  ASSERT_TRUE(loaded.h != NULL);
  EXPECT_EQ(FMT_TypeIndexBMP, p.nTypeIndex);
  EXPECT_EQ(bmpId, p.nTypeId);
  EXPECT_EQ(before, Windows()) << "no window for a host's load";

  /* the Open dialog for an empty name, starting on the current load type */
  FMT_SetLoadType(FMT_TypeIndexBMP);
  char buffer[MAX_PATH] = "";
  {
    qvh::Dialogs dialogs;
    dialogs.pattern = "*.QRC";
    dialogs.name = qrcNamedDat;
    memset(&p, 0, sizeof(p));
    p.lpszFile = buffer;
    p.nTypeId = -1;
    qvt::DibHolder chosen;
    chosen.h = (HGLOBAL)prog.Service(QVM_LoadImageFile, &p);
    ASSERT_EQ(1, dialogs.calls);
    ASSERT_TRUE(chosen.h != NULL);
    EXPECT_EQ(qrcNamedDat, std::string(buffer));
    EXPECT_EQ(qrc, p.nTypeIndex);
    EXPECT_EQ(QRC_ID, p.nTypeId);
    WORD n = FMT_BuildOpenFilter(NULL, 0, NULL);
    std::vector<DWORD> ids(n + 1);
    FMT_BuildOpenFilter(NULL, 0, ids.data());
    EXPECT_EQ(FIL_FilterEntryOf(ids.data(), n, FMT_GetTypeId(FMT_TypeIndexBMP)), dialogs.seenEntry)
        << "the dialog starts on the current load type";
  }
  EXPECT_EQ(before, Windows());

  /* opening in a window keeps the caller's type; a name alone must know its type */
  struct {
    const char *what;
    std::string name;
    LONG typeId;
    bool opens;
    int wantType;
  } cases[] = {
    {"plug-in type by id", qrcNamedDat, QRC_ID, true, qrc},
    {"unknown extension", qrcNamedDat, -1, false, -1},
    {"no such file", dir.file("absent.qrc"), QRC_ID, false, -1},
    {"unknown id", qrcNamedDat, 31337, false, -1},
  };
  for (const auto &c : cases) {
    prog.boxes().clear();
    std::string name = c.name;
    memset(&p, 0, sizeof(p));
    p.lpszFile = &name[0];
    p.nTypeId = c.typeId;
    HWND w = (HWND)prog.Service(QVM_OpenFile, &p);
    EXPECT_EQ(c.opens, w != NULL) << c.what;
    if (w) {
      EXPECT_EQ(c.wantType, IMW_GetType(w)) << c.what;
      EXPECT_EQ(c.wantType, p.nTypeIndex) << c.what;
    }
    EXPECT_TRUE(prog.boxes().boxes.empty()) << c.what << ": " << prog.boxes().last();
  }
}

/* The second start's side on a thread of its own, as it runs in a program of its own: the
   frame serves its request while this thread waits in its loop */
DWORD WINAPI SecondStart(LPVOID line)
{
  MAI_HandOver(hwndFrame, &(*(std::string *)line)[0]);
  return 0;
}

TEST_F(WithPlugins, SecondStartHandsOverAPluginFile)
{
  qvt::DibHolder pic;
  pic.h = qvh::Picture(3, 3);
  std::string file = dir.file("handed.qrc");
  ASSERT_TRUE(qvh::WriteQrc(file, pic.h));
  int before = Windows();
  log.Clear();
  /* the plug-in's calls to the program come on this thread, inside the other thread's
     request: they are the program's own and are served */
  std::string line = "/NOLOGO " + file;
  HANDLE t = CreateThread(NULL, 0, SecondStart, &line, 0, NULL);
  ASSERT_TRUE(t != NULL);
  EXPECT_TRUE(qvt::WaitObject("the second start's handoff", t, 10000));
  CloseHandle(t);
  EXPECT_EQ(before + 1, Windows());
  HWND w = Active();
  ASSERT_TRUE(w != NULL);
  EXPECT_EQ(qrc, IMW_GetType(w));
  std::string why;
  EXPECT_TRUE(qvh::SameImage(IMW_GetHDib(w), pic.h, &why)) << "the window shows the file: " << why;
  std::vector<std::string> loads = log.With("load");
  ASSERT_EQ(1u, loads.size()) << log.All();
  std::string want = "load host=" + host + " path=" + file;
  EXPECT_EQ(0, lstrcmpiA(want.c_str(), loads[0].c_str())) << loads[0];
  EXPECT_EQ(1u, log.With("validate host=" + host).size()) << "the type chosen by the name is validated";
  EXPECT_TRUE(prog.boxes().boxes.empty()) << prog.boxes().last();
}

/* Another thread (or program) asks the frame whether the session may end; the image plug-in
   that is asked in turn calls the program, on the program's own thread: it is served */
DWORD WINAPI QueryEndSession(LPVOID)
{
  return (DWORD)SendMessageA(hwndFrame, WM_QUERYENDSESSION, 0, 0);
}

TEST_F(WithPlugins, PluginCallsInsideAnotherThreadsMessageAreServed)
{
  log.Clear();
  HANDLE t = CreateThread(NULL, 0, QueryEndSession, NULL, 0, NULL);
  ASSERT_TRUE(t != NULL);
  EXPECT_TRUE(qvt::WaitObject("the question from another thread", t, 10000));
  DWORD answer = 0;
  GetExitCodeThread(t, &answer);
  CloseHandle(t);
  EXPECT_EQ(1u, answer) << "the session may end";
  char want[64];
  snprintf(want, sizeof(want), "img queryexit service=%x name=Quorvale", QVM_PRODUCTINFO);
  EXPECT_TRUE(log.Has(want)) << log.All();
}

TEST_F(WithPlugins, ImagePluginRouting)
{
  std::vector<std::string> ids = log.With("img ids=");
  ASSERT_EQ(1u, ids.size()) << log.All();
  UINT first = 0, second = 0;
  ASSERT_EQ(2, sscanf(ids[0].c_str(), "img ids=%u,%u", &first, &second));
  EXPECT_EQ((UINT)QV_HOST_FIRST_MENU_ID, first);
  EXPECT_EQ(first + 1, second);
  EXPECT_TRUE(log.Has("img version=0101"));
  EXPECT_TRUE(log.Has("img init value=0 owner=" + qvh::P(hwndFrame)));

  /* the popup sits before the Window popup */
  HMENU bar = GetMenu(hwndFrame);
  int n = GetMenuItemCount(bar);
  char text[64] = "";
  int place = -1;
  for (int i = 0; i < n; i++) {
    GetMenuStringA(bar, i, text, sizeof(text), MF_BYPOSITION);
    if (strcmp(text, QV_HOST_MENU_TEXT) == 0)
      place = i;
  }
  ASSERT_GE(place, 0);
  GetMenuStringA(bar, place + 1, text, sizeof(text), MF_BYPOSITION);
  EXPECT_STREQ("&Window", text);
  HMENU popup = GetSubMenu(bar, place);
  EXPECT_EQ(first, GetMenuItemID(popup, 0));

  HWND a = qvh::ImageWindow("first", qvh::Picture(2, 2));
  HWND b = qvh::ImageWindow("second", qvh::Picture(2, 2));
  EXPECT_TRUE(log.Has("img activate " + qvh::P(a) + " 1"));
  EXPECT_TRUE(log.Has("img activate " + qvh::P(a) + " 0"));
  EXPECT_TRUE(log.Has("img activate " + qvh::P(b) + " 1"));

  log.Clear();
  SendMessageA(hwndFrame, WM_INITMENUPOPUP, (WPARAM)popup, place);
  SendMessageA(hwndFrame, WM_MENUSELECT, MAKEWPARAM(second, MF_HILITE), (LPARAM)popup);
  SendMessageA(hwndFrame, WM_COMMAND, first, 0);
  SendMessageA(hwndFrame, WM_COMMAND, QV_CMD_SCALE_APPLY, (LPARAM)b);
  SendMessageA(hwndFrame, WM_COMMAND, QV_CMD_SCALE_DEFAULTS, 0);
  SendMessageA(hwndFrame, WM_COMMAND, second + 1, 0);   /* not reserved: not routed */
  std::vector<std::string> want = {
    "img menuinit own",
    "img help " + std::to_string(second) + " flags=0",
    "img command " + qvh::P(hwndFrame) + " " + std::to_string(first) + " data=0",
    "img command " + qvh::P(hwndFrame) + " 4122 data=" + qvh::P(b),
  };
  std::vector<std::string> got = log.Lines();
  ASSERT_EQ(want.size() + 1, got.size()) << log.All();
  for (size_t i = 0; i < want.size(); i++)
    EXPECT_EQ(want[i], got[i]);
  EXPECT_EQ(0u, got[want.size()].find("img command ")) << got[want.size()];
  EXPECT_NE(std::string::npos, got[want.size()].find(" 4121 data=0")) << got[want.size()];

  /* a plug-in that objects keeps the program running; its exit comes with the frame's end */
  typedef void (*SetAnswerFn)(int);
  SetAnswerFn answer = (SetAnswerFn)(void *)GetProcAddress(GetModuleHandleA("QVRECIMG.DLL"),
                                                           "REC_SetQueryExit");
  ASSERT_TRUE(answer != NULL);
  answer(0);
  log.Clear();
  SendMessageA(hwndFrame, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(hwndFrame));
  EXPECT_TRUE(log.Has("img queryexit"));
  answer(1);
  DestroyWindow(hwndFrame);
  EXPECT_TRUE(log.Has("img exit"));
  EXPECT_TRUE(GetModuleHandleA("QVRECIMG.DLL") == NULL) << "the image plug-in is freed";
  EXPECT_TRUE(GetModuleHandleA(QV_HOST_DLL_NAME) == NULL) << "and IMGHOST with it";
  EXPECT_FALSE(HST_IsLoaded());
}

/* The program itself (quorvale.exe) in a folder of its own beside IMGHOST and the recording
   plug-ins: a capture type that a plug-in brought at start-up stays the capture type across a
   start and a stop. The capture settings are read once the plug-in types exist; read before,
   the type was refused as unknown and the default written back at the stop. */
struct Started {
  PROCESS_INFORMATION pi;
  HWND frame;
};
BOOL CALLBACK FindFrameOf(HWND w, LPARAM lp)
{
  Started *s = (Started *)lp;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[32] = "";
  GetClassNameA(w, cls, sizeof(cls));
  if (pid == s->pi.dwProcessId && !strcmp(cls, "FrameClass")) {
    s->frame = w;
    return FALSE;
  }
  return TRUE;
}

std::string StoredCaptureType()
{
  HKEY section = ZRK_REG_OpenSettings("Quorvale", "3.50", "Capture");
  char name[] = "cap_save_id", text[64] = "<none>";
  ZRK_REG_GetValueString(section, name, text);
  ZRK_REG_CloseSettings(section);
  return text;
}

TEST(PluginCaptureType, KeptAcrossAStartAndAStop)
{
  int qrc;
  {
    qvt::InProcessProgram prog{qvt::InProcessProgram::kBoxesRecorded};
    ASSERT_TRUE(prog.Start("/NOLOGO"));
    prog.UseHost(qvh::Folder("real"));
    qrc = FMT_IndexFromTypeId(QRC_ID);
    ASSERT_GT(qrc, 0) << "the plug-in's type as start-up registers it";
  }
  qvt::TempDir dir;
  std::string bin = qvh::Folder("..\\bin"), real = qvh::Folder("real");
  static const char *const files[] = {"IMGHOST.DLL", "QVREC.DLL", "QVRECIMG.DLL", "zrklib.dll"};
  for (const char *f : files)
    ASSERT_TRUE(CopyFileA((real + "\\" + f).c_str(), dir.file(f).c_str(), FALSE)) << f;
  ASSERT_TRUE(CopyFileA((bin + "\\quorvale.exe").c_str(), dir.file("quorvale.exe").c_str(), FALSE));

  HKEY section = ZRK_REG_OpenSettings("Quorvale", "3.50", "Capture");
  ASSERT_TRUE(section != NULL);
  char all[] = "cap_save_all", id[] = "cap_save_id";
  ZRK_REG_SetValueSInt(section, all, 1);
  ZRK_REG_SetValueDWord(section, id, (DWORD)qrc);
  ZRK_REG_CloseSettings(section);
  for (int round = 0; round < 2; round++) {
    Started s;
    memset(&s, 0, sizeof(s));
    STARTUPINFOA si;
    memset(&si, 0, sizeof(si));
    si.cb = sizeof(si);
    std::string exe = dir.file("quorvale.exe"), line = "\"" + exe + "\" /NOLOGO";
    std::vector<char> cmd(line.begin(), line.end());
    cmd.push_back(0);
    ASSERT_TRUE(CreateProcessA(exe.c_str(), cmd.data(), NULL, NULL, FALSE, 0, NULL,
                               dir.path().c_str(), &si, &s.pi));
    qvt::PumpUntil(15000, [&s] {
      EnumWindows(FindFrameOf, (LPARAM)&s);
      return s.frame != NULL;
    });
    EXPECT_TRUE(s.frame != NULL) << "round " << round << ": the frame did not come";
    DWORD_PTR answered = 0;
    if (s.frame)  /* start-up is over when the frame answers */
      SendMessageTimeoutA(s.frame, WM_NULL, 0, 0, SMTO_NORMAL, 15000, &answered);
    if (s.frame)
      PostMessageA(s.frame, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(s.pi.hProcess, 15000) == WAIT_TIMEOUT) {
      ADD_FAILURE() << "round " << round << ": the program did not end";
      TerminateProcess(s.pi.hProcess, 1);
      WaitForSingleObject(s.pi.hProcess, 5000);
    }
    CloseHandle(s.pi.hProcess);
    CloseHandle(s.pi.hThread);
    EXPECT_EQ(std::to_string(qrc), StoredCaptureType())
        << "round " << round << ": the plug-in's type is what the stop stores";
  }
  ZRK_REG_DeleteSection("Quorvale", "3.50", "Capture");
}

}  // namespace
