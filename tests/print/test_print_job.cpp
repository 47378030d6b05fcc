/* Printing through the test printer "Quorvale PostScript" (platform/printer), inside the
   running program: the Print dialog's hook, the job and its Cancel Print window, and real
   prints whose pages tests/print/check_pages.py renders and searches for the image. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvt_program.h"
#include "qvglobals.h"
#include "frame.h"
#include "qvt_modal.h"
#include "print.h"
#include "files.h"
#include "imagerec.h"
#include "msg.h"
#include "zrkcommon.h"
#include "clrcore.h"
#include <stdio.h>
#include <string>
#include <vector>

namespace {

const char kPrinter[] = "Quorvale PostScript";

/* The program, started once for every test of this file */
class PrintJob : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    s_program = new qvt::InProcessProgram;
    s_started = s_program->Start("/NOLOGO");
  }
  static void TearDownTestSuite()
  {
    delete s_program;
    s_program = NULL;
  }
  void SetUp() override { ASSERT_TRUE(s_started) << "the program did not start"; }
  static qvt::InProcessProgram *s_program;
  static BOOL s_started;
};
qvt::InProcessProgram *PrintJob::s_program;
BOOL PrintJob::s_started;

/* The file the printer writes, as this process names it ("" when there is no printer) */
std::string PrinterOutput()
{
  HANDLE h;
  char name[] = "Quorvale PostScript";
  if (!OpenPrinterA(name, &h, NULL))
    return "";
  DWORD needed = 0;
  GetPrinterA(h, 2, NULL, 0, &needed);
  std::vector<BYTE> buf(needed + 1);
  std::string port;
  if (needed && GetPrinterA(h, 2, buf.data(), needed, &needed))
    port = ((PRINTER_INFO_2A *)buf.data())->pPortName;
  ClosePrinter(h);
  if (port.empty() || port[0] != '/')
    return "";
  std::string out = "Z:" + port;
  for (char &c : out)
    if (c == '/')
      c = '\\';
  return out;
}

/* The quadrant picture: red, green / blue, yellow; as a 24-, 32- or 8-bit image */
const uint32_t kQuadrant[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

HDIB Quadrants(int w, int h, int bits)
{
  std::vector<RGBQUAD> pal;
  if (bits == 8) {
    pal = qvt::GreyPalette(256);
    for (int i = 0; i < 4; i++)
      pal[i] = {(BYTE)(kQuadrant[i] & 0xFF), (BYTE)((kQuadrant[i] >> 8) & 0xFF),
                (BYTE)(kQuadrant[i] >> 16), 0};
  }
  return qvt::MakeDib(w, h, bits, pal, [w, h, bits](int x, int y) -> uint32_t {
    int q = (y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1);
    if (bits == 8)
      return q;
    return bits == 32 ? 0xFF000000u | kQuadrant[q] : kQuadrant[q];
  });
}

HWND ImageWindow(HDIB dib)
{
  HWND w = FIL_OpenImage(hwndFrame, NULL, 1);
  if (w)
    IMW_SetHDib(w, dib);
  qvt::Pump();
  return w;
}

void CloseImage(HWND w)
{
  if (w && IsWindow(w))
    SendMessageA(hwndMDIClient, WM_MDIDESTROY, (WPARAM)w, 0);
  qvt::Pump();
}

std::string PrintoutDir()
{
  std::string dir = qvt::ExeDir() + "\\..\\printout";
  CreateDirectoryA(dir.c_str(), NULL);
  return dir;
}

/* The visible dialog of this process with the title (a job's progress window), or NULL */
HWND DialogTitled(const char *title) { return qvt::FindTopLevel(0, "#32770", title); }

/* The Print dialog's answer: Percentage with 50, then OK */
void PrintAtHalf(HWND dlg)
{
  SendMessageA(GetDlgItem(dlg, IDC_PRI_PERCENT), BM_CLICK, 0, 0);
  SendMessageA(GetDlgItem(dlg, IDC_PRI_PCTEDIT), WM_SETTEXT, 0, (LPARAM) "50");
  SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
}

bool FileHas(const std::string &path, const char *text)
{
  return qvt::ReadFileBytes(path).find(text) != std::string::npos;
}

TEST_F(PrintJob, ThePrinterIsThere)
{
  std::string out = PrinterOutput();
  ASSERT_FALSE(out.empty()) << "no printer \"" << kPrinter
                            << "\" with a file port: qv_wine_start installs it";
  HDC dc = CreateDCA(NULL, kPrinter, NULL, NULL);
  ASSERT_TRUE(dc != NULL);
  EXPECT_GT(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), 8) << "a colour printer";
  DeleteDC(dc);
}

/* Real pages: File > Print through the dialog first (it names the printer for the PostScript
   test), then the job on printer contexts of our own. Each page is kept for the check that
   renders it (check_pages.py), with the printed size it must show. */
TEST_F(PrintJob, PagesThroughThePrinter)
{
  std::string out = PrinterOutput();
  ASSERT_FALSE(out.empty());
  std::string dir = PrintoutDir();
  qvt::EmptyFolder(dir, "page");
  std::string manifest;

  /* 1. the menu: 64 x 48 at 50 % on a 300-dpi printer from a 96-dpi screen */
  HWND w = ImageWindow(Quadrants(64, 48, 24));
  ASSERT_TRUE(w != NULL);
  SendMessageA(hwndMDIClient, WM_MDIACTIVATE, (WPARAM)w, 0);
  qvt::Pump();
  DeleteFileA(out.c_str());
  qvt::ModalDriver driver("the Print dialog's driver");
  HWND dialog = NULL;
  driver.Answer("Print", [&](HWND d) {
    dialog = d;
    PrintAtHalf(d);
  });
  driver.Step("the Print dialog to close after OK", [&] { return !IsWindow(dialog); });
  driver.finishWithSteps = true;
  driver.Start();
  PostMessageA(hwndFrame, WM_COMMAND, QV_CMD_PRINT, 0);
  qvt::WaitUntil("a page printed through File > Print", 15000,
                 [&] { return driver.TimedOut() || (driver.StepsDone() && qvt::FileExists(out)); });
  driver.Stop();
  qvt::Pump();
  ASSERT_TRUE(dialog != NULL) << "the Print dialog did not come within 10 seconds";
  ASSERT_TRUE(driver.StepsDone()) << "the Print dialog was still open after OK";
  ASSERT_TRUE(qvt::FileExists(out)) << "no page came out";
  int sw, sh;
  PRI_GetScale(&sw, &sh);
  EXPECT_EQ(50, sw);
  EXPECT_EQ(50, sh);
  char name[MAX_PATH];
  ASSERT_TRUE(PRI_GetDeviceName(name));
  EXPECT_STREQ(kPrinter, name);
  EXPECT_TRUE(FileHas(out, "%%BeginData: 48 ASCII Lines")) << "a 24-bit image as PostScript";
  ASSERT_TRUE(CopyFileA(out.c_str(), (dir + "\\page1.ps").c_str(), FALSE));
  manifest += "page1.ps 100 75 ps\n";

  /* 2. the job on contexts of our own: each depth and scale */
  static const struct {
    const char *file;
    int bits, w, h, pw, ph, wantW, wantH;
    bool postscript;
  } cases[] = {
      {"page2.ps", 24, 64, 48, 100, 100, 200, 150, true},
      {"page3.ps", 8, 64, 48, 100, 100, 200, 150, false},
      {"page4.ps", 32, 64, 48, 100, 100, 200, 150, true},
      {"page5.ps", 24, 64, 48, 50, 200, 100, 300, true},
      {"page6.ps", 8, 40, 40, 300, 300, 375, 375, false},
  };
  for (const auto &c : cases) {
    HWND img = ImageWindow(Quadrants(c.w, c.h, c.bits));
    ASSERT_TRUE(img != NULL) << c.file;
    PRI_SetScale(c.pw, c.ph);
    DeleteFileA(out.c_str());
    HDC dc = CreateDCA(NULL, kPrinter, NULL, NULL);
    ASSERT_TRUE(dc != NULL);
    PRI_PrintOnDC(img, dc, c.file);
    ASSERT_TRUE(qvt::FileExists(out)) << c.file;
    EXPECT_EQ(c.postscript, FileHas(out, "ASCII Lines")) << c.file << ": the PostScript path";
    ASSERT_TRUE(CopyFileA(out.c_str(), (dir + "\\" + c.file).c_str(), FALSE)) << c.file;
    char line[96];
    snprintf(line, sizeof(line), "%s %d %d %s\n", c.file, c.wantW, c.wantH,
             c.postscript ? "ps" : "gdi");
    manifest += line;
    CloseImage(img);
  }
  PRI_SetScale(100, 100);
  CloseImage(w);
  ASSERT_TRUE(qvt::WriteFileBytes(dir + "\\pages.txt", manifest));
}

/* The Print dialog's hook on its own template: what it shows, and the entries OK refuses */
INT_PTR CALLBACK HookHost(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
  return PRI_PrintHookProc(dlg, msg, wp, lp);
}

TEST_F(PrintJob, PrintDialogEntries)
{
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  HWND dlg = CreateDialogParamA(hInst, IDD_PRI_PRINT, hwndFrame, HookHost, 0);
  ASSERT_TRUE(dlg != NULL);
  char t[16];
  for (int id : {IDC_PRI_PCTEDIT, IDC_PRI_WIDTHEDIT, IDC_PRI_HEIGHTEDIT}) {
    GetDlgItemTextA(dlg, id, t, sizeof(t));
    EXPECT_STREQ("100", t) << id;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
  }
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dlg, IDC_PRI_FULLSIZE));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_PRI_PERCENT)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_PRI_ASPECT)));
  GetDlgItemTextA(dlg, IDC_PRI_FROMPAGE, t, sizeof(t));
  EXPECT_STREQ("1", t);
  /* the printer line names the printer, not the template's placeholder */
  char printer[MAX_PATH];
  GetDlgItemTextA(dlg, IDC_PRI_PRINTER, printer, sizeof(printer));
  EXPECT_TRUE(strstr(printer, kPrinter) != NULL) << printer;

  static const struct {
    const char *what;
    int mode;
    const char *pct, *w, *h, *copies;
    bool accepted;
    int wantW, wantH, wantCopies;
    const char *message;
  } cases[] = {
      {"full size", IDC_PRI_FULLSIZE, "0", "0", "0", "2", true, 100, 100, 2, NULL},
      {"percentage", IDC_PRI_PERCENT, "150", "0", "0", "1", true, 150, 150, 1, NULL},
      {"aspect", IDC_PRI_ASPECT, "0", "50", "200", "1", true, 50, 200, 1, NULL},
      {"percentage 0", IDC_PRI_PERCENT, "0", "", "", "1", false, 0, 0, 0,
       "Enter a percentage from 1 to 1000"},
      {"percentage 1001", IDC_PRI_PERCENT, "1001", "", "", "1", false, 0, 0, 0,
       "Enter a percentage from 1 to 1000"},
      {"aspect height empty", IDC_PRI_ASPECT, "", "50", "", "1", false, 0, 0, 0,
       "Enter a percentage from 1 to 1000"},
      {"no copies", IDC_PRI_FULLSIZE, "", "", "", "0", false, 0, 0, 0,
       "Enter a number of copies from 1 to 65535"},
      {"copies not a number", IDC_PRI_FULLSIZE, "", "", "", "x", false, 0, 0, 0,
       "Enter a number of copies from 1 to 65535"},
  };
  for (const auto &c : cases) {
    PRI_SetScale(7, 7);
    PRI_SetImageCopies(9);
    boxes.clear();
    SendMessageA(dlg, WM_COMMAND, c.mode, 0);
    EXPECT_EQ(c.mode == IDC_PRI_PERCENT, IsWindowEnabled(GetDlgItem(dlg, IDC_PRI_PCTEDIT)) != 0)
        << c.what;
    EXPECT_EQ(c.mode == IDC_PRI_ASPECT, IsWindowEnabled(GetDlgItem(dlg, IDC_PRI_WIDTHEDIT)) != 0)
        << c.what;
    SetDlgItemTextA(dlg, IDC_PRI_PCTEDIT, c.pct);
    SetDlgItemTextA(dlg, IDC_PRI_WIDTHEDIT, c.w);
    SetDlgItemTextA(dlg, IDC_PRI_HEIGHTEDIT, c.h);
    SetDlgItemTextA(dlg, IDC_PRI_COPIES, c.copies);
    UINT_PTR kept = PRI_PrintHookProc(dlg, WM_COMMAND, IDOK, 0);
    int w, h;
    PRI_GetScale(&w, &h);
    if (c.accepted) {
      EXPECT_EQ(0u, kept) << c.what << ": the common dialog finishes the OK";
      EXPECT_EQ(c.wantW, w) << c.what;
      EXPECT_EQ(c.wantH, h) << c.what;
      EXPECT_EQ(c.wantCopies, PRI_GetImageCopies()) << c.what;
      EXPECT_TRUE(boxes.boxes.empty()) << c.what;
    } else {
      EXPECT_NE(0u, kept) << c.what << ": the dialog stays";
      EXPECT_EQ(7, w) << c.what << ": the scale is not taken";
      EXPECT_EQ(9, PRI_GetImageCopies()) << c.what;
      EXPECT_EQ(c.message, boxes.last()) << c.what;
    }
  }
  DestroyWindow(dlg);
  PRI_SetScale(100, 100);
  PRI_SetImageCopies(1);
}

/* Cancel Print: the owner is disabled for the job and enabled again after it; the job that
   was cancelled leaves no page and tells the user so */
TEST_F(PrintJob, CancelPrint)
{
  std::string out = PrinterOutput();
  ASSERT_FALSE(out.empty());
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  HWND owner = ImageWindow(Quadrants(8, 8, 24));
  ASSERT_TRUE(owner != NULL);
  DeleteFileA(out.c_str());
  HDC dc = CreateDCA(NULL, kPrinter, NULL, NULL);
  ASSERT_TRUE(dc != NULL);
  ASSERT_TRUE(PRI_StartJob(dc, owner, hInst, "cancelled job"));
  HWND progress = NULL;
  qvt::WaitUntil("the progress window of \"cancelled job\"", 2000,
                 [&] { return (progress = DialogTitled("cancelled job")) != NULL; });
  ASSERT_TRUE(progress != NULL) << "the progress window names the document";
  EXPECT_FALSE(IsWindowEnabled(owner));
  EXPECT_FALSE(PRI_IsAborted());
  EXPECT_GT(StartPage(dc), 0);
  PRI_SetProgress(40);
  SendMessageA(progress, WM_COMMAND, IDCANCEL, 0);  /* Cancel Print */
  EXPECT_TRUE(PRI_IsAborted());
  EXPECT_FALSE(AbortProc(dc, 0)) << "GDI is told to give the job up";
  PRI_EndJob(dc, EndPage(dc));
  DeleteDC(dc);
  qvt::Pump();
  EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is enabled again";
  EXPECT_FALSE(IsWindow(progress)) << "the progress window is gone";
  EXPECT_FALSE(qvt::FileExists(out) && FileHas(out, "showpage")) << "no page was printed";
  ASSERT_EQ(1u, boxes.boxes.size()) << "the cancelled job says so, once";
  EXPECT_EQ("User Abort -- Cancelling print request", boxes.last());
  CloseImage(owner);
}

/* One job at a time: during a job the frame is disabled, and a Print, Printer Setup or
   System Info print that arrives anyway is refused, with no dialog and without touching the
   running job, whose window goes when it ends. The image being printed is not closed. */
TEST_F(PrintJob, ASecondJobIsRefused)
{
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  HWND owner = ImageWindow(Quadrants(8, 8, 24));
  ASSERT_TRUE(owner != NULL);
  SendMessageA(hwndMDIClient, WM_MDIACTIVATE, (WPARAM)owner, 0);
  qvt::Pump();
  HDC dc = CreateDCA(NULL, kPrinter, NULL, NULL);
  ASSERT_TRUE(dc != NULL);
  ASSERT_TRUE(PRI_StartJob(dc, owner, hInst, "first job"));
  HWND progress = NULL;
  qvt::WaitUntil("the progress window of \"first job\"", 2000,
                 [&] { return (progress = DialogTitled("first job")) != NULL; });
  ASSERT_TRUE(progress != NULL);
  EXPECT_FALSE(IsWindowEnabled(hwndFrame)) << "the frame's commands are out of reach";

  static const struct {
    const char *what;
    UINT command;      /* a frame command, or 0 for System Info's printer dialog */
    const char *dialog;
  } arrivals[] = {
      {"File > Print", QV_CMD_PRINT, "Print"},
      {"File > Printer Setup", QV_CMD_PRINTSETUP, "Print Setup"},
      {"System Info's print", 0, "Print"},
  };
  for (const auto &a : arrivals) {
    /* a dialog that comes anyway is cancelled at once */
    qvt::ModalDriver driver(std::string("the ") + a.dialog + " dialog's driver");
    driver.onOpen = [&](HWND d) { driver.Close(d); };
    driver.Run([&] {
      if (a.command)
        SendMessageA(hwndFrame, WM_COMMAND, a.command, 0);
      else
        EXPECT_EQ(NULL, PRI_GetPrinterDC(0)) << a.what;
      qvt::Pump();
      return (INT_PTR)0;
    });
    for (const std::string &opened : driver.Opened())
      EXPECT_NE(a.dialog, opened) << a.what << ": no dialog during a job";
  }
  HDC second = CreateDCA(NULL, kPrinter, NULL, NULL);
  ASSERT_TRUE(second != NULL);
  EXPECT_FALSE(PRI_StartJob(second, owner, hInst, "second job")) << "no second job";
  DeleteDC(second);
  qvt::Pump();
  EXPECT_EQ(NULL, DialogTitled("second job"));
  EXPECT_TRUE(IsWindow(progress)) << "the first job's window stays";
  EXPECT_FALSE(PRI_IsAborted());

  /* a close of the frame that arrives anyway waits for the job */
  IMW_SetFlag(owner, IMF_MODIFIED, 0);
  SendMessageA(hwndFrame, WM_CLOSE, 0, 0);
  ASSERT_TRUE(IsWindow(hwndFrame) && IsWindow(owner)) << "the image being printed stays";

  int status = StartPage(dc);
  EXPECT_GT(status, 0);
  PRI_EndJob(dc, EndPage(dc));
  DeleteDC(dc);
  qvt::Pump();
  EXPECT_FALSE(IsWindow(progress)) << "the first job's window goes with it";
  EXPECT_EQ(NULL, DialogTitled("first job"));
  EXPECT_TRUE(IsWindowEnabled(hwndFrame)) << "the frame is enabled again";
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.last();
  CloseImage(owner);
}

/* A job the printer refuses at its end (here its output file cannot be made: a folder stands
   in its place) is reported, once, instead of ending as if it had printed */
TEST_F(PrintJob, RefusedJobIsReported)
{
  std::string out = PrinterOutput();
  ASSERT_FALSE(out.empty());
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  HWND w = ImageWindow(Quadrants(16, 16, 8));
  ASSERT_TRUE(w != NULL);
  DeleteFileA(out.c_str());
  ASSERT_TRUE(CreateDirectoryA(out.c_str(), NULL));
  HDC dc = CreateDCA(NULL, kPrinter, NULL, NULL);
  ASSERT_TRUE(dc != NULL);
  PRI_PrintOnDC(w, dc, "refused job");
  RemoveDirectoryA(out.c_str());
  qvt::Pump();
  ASSERT_EQ(1u, boxes.boxes.size()) << "the user is told once";
  EXPECT_EQ("Cannot print -- unknown error", boxes.last());
  EXPECT_TRUE(IsWindowEnabled(hwndFrame));
  EXPECT_EQ(NULL, DialogTitled("refused job")) << "the progress window is gone";
  CloseImage(w);
}

/* A page the spooler refuses (EndPage gives 0 or an error) fails the job: it is given up and
   reported once, not ended as if it had printed */
int s_endPageAnswer;
int WINAPI RefusingEndPage(HDC) { return s_endPageAnswer; }

TEST_F(PrintJob, RefusedPageIsReported)
{
  static const struct {
    int answer;
    const char *message;
  } cases[] = {
      {0, "Cannot print -- unknown error"},
      {SP_ERROR, "Cannot print -- unknown error"},
      {SP_OUTOFDISK, "Not enough disk space to print"},
  };
  std::string out = PrinterOutput();
  ASSERT_FALSE(out.empty());
  for (const auto &c : cases) {
    qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
    HWND w = ImageWindow(Quadrants(16, 16, 8));
    ASSERT_TRUE(w != NULL);
    HDC dc = CreateDCA(NULL, kPrinter, NULL, NULL);
    ASSERT_TRUE(dc != NULL);
    s_endPageAnswer = c.answer;
    void *endPage = qvt::PatchImport("gdi32.dll", "EndPage", (void *)RefusingEndPage);
    ASSERT_TRUE(endPage != NULL) << "the program's EndPage import";
    PRI_PrintOnDC(w, dc, "refused page");
    qvt::PatchImport("gdi32.dll", "EndPage", endPage);
    qvt::Pump();
    ASSERT_EQ(1u, boxes.boxes.size()) << "EndPage " << c.answer << ": the user is told once";
    EXPECT_EQ(c.message, boxes.last()) << "EndPage " << c.answer;
    EXPECT_TRUE(IsWindowEnabled(hwndFrame));
    EXPECT_EQ(NULL, DialogTitled("refused page")) << "the progress window is gone";
    CloseImage(w);
  }
}

/* A job whose abort procedure the printer refuses is not started: a document StartDoc has
   begun is given up (AbortDoc), not left open on the printer */
int s_abortDocs;
typedef int(WINAPI *ABORTDOCPROC)(HDC);
ABORTDOCPROC s_abortDoc;
std::vector<std::string> s_direct;
int WINAPI RefusingSetAbortProc(HDC, ABORTPROC) { return SP_ERROR; }
int WINAPI DirectBox(HWND, LPCSTR text, LPCSTR, UINT)
{
  s_direct.push_back(text ? text : "");
  return IDOK;
}
int WINAPI CountingAbortDoc(HDC dc)
{
  s_abortDocs++;
  return s_abortDoc(dc);
}

TEST_F(PrintJob, NoAbortProcedureGivesTheDocumentUp)
{
  HWND owner = ImageWindow(Quadrants(8, 8, 24));
  ASSERT_TRUE(owner != NULL);
  HDC dc = CreateDCA(NULL, kPrinter, NULL, NULL);
  ASSERT_TRUE(dc != NULL);
  s_abortDocs = 0;
  s_direct.clear();
  MSG_SetDirectBox(DirectBox);
  void *setAbortProc = qvt::PatchImport("gdi32.dll", "SetAbortProc", (void *)RefusingSetAbortProc);
  s_abortDoc = (ABORTDOCPROC)qvt::PatchImport("gdi32.dll", "AbortDoc", (void *)CountingAbortDoc);
  ASSERT_TRUE(setAbortProc != NULL && s_abortDoc != NULL) << "the program's gdi32 imports";
  BOOL started = PRI_StartJob(dc, owner, hInst, "no abort procedure");
  qvt::PatchImport("gdi32.dll", "AbortDoc", (void *)s_abortDoc);
  qvt::PatchImport("gdi32.dll", "SetAbortProc", setAbortProc);
  MSG_SetDirectBox(NULL);
  if (started)
    PRI_EndJob(dc, SP_ERROR);
  DeleteDC(dc);
  qvt::Pump();
  EXPECT_FALSE(started) << "the job does not go on without its abort procedure";
  EXPECT_EQ(1, s_abortDocs) << "the document begun is given up";
  EXPECT_EQ(std::vector<std::string>{"Abort proc failed"}, s_direct) << "the user is told";
  EXPECT_FALSE(PRI_IsPrinting());
  EXPECT_EQ(NULL, DialogTitled("no abort procedure")) << "the progress window is gone";
  EXPECT_TRUE(IsWindowEnabled(hwndFrame));
  EXPECT_TRUE(IsWindowEnabled(owner));
  CloseImage(owner);
}

/* A 32-bit image whose 24-bit flat cut cannot be made (its memory refused) prints nothing: the
   page begun is given up with the job (AbortDoc, never EndDoc, which would print it blank),
   and the user is told once that there was not enough memory to print */
int s_endDocs;
typedef int(WINAPI *ENDDOCPROC)(HDC);
ENDDOCPROC s_endDoc;
int WINAPI CountingEndDoc(HDC dc)
{
  s_endDocs++;
  return s_endDoc(dc);
}

TEST_F(PrintJob, FlatCutThatCannotBeMadePrintsNoPage)
{
  std::string out = PrinterOutput();
  ASSERT_FALSE(out.empty());
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  HWND w = ImageWindow(Quadrants(16, 16, 32));
  ASSERT_TRUE(w != NULL);
  DeleteFileA(out.c_str());
  HDC dc = CreateDCA(NULL, kPrinter, NULL, NULL);
  ASSERT_TRUE(dc != NULL);
  s_endDocs = s_abortDocs = 0;
  s_endDoc = (ENDDOCPROC)qvt::PatchImport("gdi32.dll", "EndDoc", (void *)CountingEndDoc);
  s_abortDoc = (ABORTDOCPROC)qvt::PatchImport("gdi32.dll", "AbortDoc", (void *)CountingAbortDoc);
  ASSERT_TRUE(s_endDoc != NULL && s_abortDoc != NULL) << "the program's gdi32 imports";
  CLR_FailAllocation(1);  /* the flat cut's image */
  PRI_PrintOnDC(w, dc, "no flat cut");
  CLR_FailAllocation(0);
  qvt::PatchImport("gdi32.dll", "AbortDoc", (void *)s_abortDoc);
  qvt::PatchImport("gdi32.dll", "EndDoc", (void *)s_endDoc);
  qvt::Pump();
  EXPECT_EQ(0, s_endDocs) << "the document is not ended as if it had printed";
  EXPECT_EQ(1, s_abortDocs) << "the document is given up";
  EXPECT_FALSE(qvt::FileExists(out) && FileHas(out, "showpage")) << "no page was printed";
  EXPECT_EQ((std::vector<std::string>{"Not enough memory to perform operation",
                                      "Not enough memory to print"}),
            boxes.texts())
      << "the flat cut and the print each say it once";
  EXPECT_FALSE(PRI_IsPrinting());
  EXPECT_TRUE(IsWindowEnabled(hwndFrame));
  EXPECT_EQ(NULL, DialogTitled("no flat cut")) << "the progress window is gone";
  CloseImage(w);
}

/* A page or document the spooler refuses is reported even when another box came up during
   the job: here one of another window, whose message the job's abort procedure dispatched
   while the page went out. That box does not stand for the job's own failure. */
const UINT kWM_OTHERBOX = WM_APP + 7;
LRESULT CALLBACK OtherBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
  if (msg == kWM_OTHERBOX) {
    MSG_Report(MSG_KIND_ERROR, 8233);  /* a capture's "no window under the cursor" */
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}
HWND s_otherBoxWindow;
typedef int(WINAPI *ENDPAGEPROC)(HDC);
ENDPAGEPROC s_realEndPage;
int s_endPageResult, s_endDocResult;  /* 1: what the spooler says */

/* EndPage as the spooler runs it: the abort procedure is called while the page goes out, and
   dispatches what is waiting (the other window's message) */
int WINAPI EndPageWithAnotherBox(HDC dc)
{
  PostMessageA(s_otherBoxWindow, kWM_OTHERBOX, 0, 0);
  AbortProc(dc, 0);
  int r = s_realEndPage(dc);
  return s_endPageResult == 1 ? r : s_endPageResult;
}
int WINAPI EndDocWithResult(HDC dc)
{
  int r = s_endDoc(dc);
  return s_endDocResult == 1 ? r : s_endDocResult;
}

TEST_F(PrintJob, RefusalAfterAnotherBoxIsReported)
{
  static const struct {
    const char *what;
    int endPage, endDoc;
    const char *message;   /* the job's, after the other box */
  } cases[] = {
      {"EndPage refuses", SP_ERROR, 1, "Cannot print -- unknown error"},
      {"EndPage runs out of disk", SP_OUTOFDISK, 1, "Not enough disk space to print"},
      {"EndDoc refuses", 1, SP_ERROR, "Cannot print -- unknown error"},
      {"EndDoc gives 0", 1, 0, "Cannot print -- unknown error"},
      {"both go through", 1, 1, NULL},
  };
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = OtherBoxProc;
  wc.hInstance = hInst;
  wc.lpszClassName = "QvtOtherBox";
  RegisterClassA(&wc);
  s_otherBoxWindow = CreateWindowA("QvtOtherBox", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, hInst, NULL);
  ASSERT_TRUE(s_otherBoxWindow != NULL);
  const std::string other = "There is no window under the cursor, cannot capture";
  for (const auto &c : cases) {
    qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
    HWND w = ImageWindow(Quadrants(16, 16, 8));
    ASSERT_TRUE(w != NULL) << c.what;
    HDC dc = CreateDCA(NULL, kPrinter, NULL, NULL);
    ASSERT_TRUE(dc != NULL) << c.what;
    s_endPageResult = c.endPage;
    s_endDocResult = c.endDoc;
    s_realEndPage = (ENDPAGEPROC)qvt::PatchImport("gdi32.dll", "EndPage", (void *)EndPageWithAnotherBox);
    s_endDoc = (ENDDOCPROC)qvt::PatchImport("gdi32.dll", "EndDoc", (void *)EndDocWithResult);
    ASSERT_TRUE(s_realEndPage != NULL && s_endDoc != NULL) << "the program's gdi32 imports";
    PRI_PrintOnDC(w, dc, "refused after a box");
    qvt::PatchImport("gdi32.dll", "EndDoc", (void *)s_endDoc);
    qvt::PatchImport("gdi32.dll", "EndPage", (void *)s_realEndPage);
    qvt::Pump();
    std::vector<std::string> want{other};
    if (c.message)
      want.push_back(c.message);
    EXPECT_EQ(want, boxes.texts()) << c.what;
    EXPECT_TRUE(IsWindowEnabled(hwndFrame)) << c.what;
    EXPECT_EQ(NULL, DialogTitled("refused after a box")) << c.what << ": the progress window is gone";
    CloseImage(w);
  }
  DestroyWindow(s_otherBoxWindow);
  UnregisterClassA("QvtOtherBox", hInst);
}

/* An image the printer will not take (a PostScript pass-through escape refused, here at the
   first or after some rows had gone out) prints nothing: File > Print tells the failure once
   and gives the page begun up with the job, as a flat cut that cannot be made gives it up (no
   EndPage, AbortDoc, never EndDoc, which would print the part that went out) */
typedef int(WINAPI *ESCAPEPROC)(HDC, int, int, LPCSTR, LPVOID);
ESCAPEPROC s_realEscape;
int s_passThroughs, s_refuseAt, s_refusal, s_endPages;
int WINAPI RefusingEscape(HDC dc, int code, int count, LPCSTR in, LPVOID out)
{
  if (code == PASSTHROUGH && ++s_passThroughs >= s_refuseAt)
    return s_refusal;
  return s_realEscape(dc, code, count, in, out);
}
int WINAPI CountingEndPage(HDC dc)
{
  s_endPages++;
  return s_realEndPage(dc);
}

TEST_F(PrintJob, ImageThePrinterRefusesPrintsNoPage)
{
  static const struct {
    const char *what;
    int refuseAt, refusal;
    const char *message;
  } cases[] = {
      {"the first escape refused", 1, SP_ERROR, "Cannot send postscript to printer"},
      {"refused after some rows", 12, SP_ERROR, "Cannot send postscript to printer"},
      {"out of disk after some rows", 14, SP_OUTOFDISK, "Not enough disk space to print"},
  };
  std::string out = PrinterOutput();
  ASSERT_FALSE(out.empty());
  for (const auto &c : cases) {
    qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
    /* a 24-bit image goes to the PostScript printer as PostScript, through the escapes */
    HWND w = ImageWindow(Quadrants(16, 16, 24));
    ASSERT_TRUE(w != NULL) << c.what;
    char title[128] = "";
    GetWindowTextA(w, title, sizeof(title));
    SendMessageA(hwndMDIClient, WM_MDIACTIVATE, (WPARAM)w, 0);
    qvt::Pump();
    DeleteFileA(out.c_str());
    s_passThroughs = s_endPages = s_endDocs = s_abortDocs = 0;
    s_refuseAt = c.refuseAt;
    s_refusal = c.refusal;
    s_realEscape = (ESCAPEPROC)qvt::PatchImport("gdi32.dll", "Escape", (void *)RefusingEscape);
    s_realEndPage = (ENDPAGEPROC)qvt::PatchImport("gdi32.dll", "EndPage", (void *)CountingEndPage);
    s_endDoc = (ENDDOCPROC)qvt::PatchImport("gdi32.dll", "EndDoc", (void *)CountingEndDoc);
    s_abortDoc = (ABORTDOCPROC)qvt::PatchImport("gdi32.dll", "AbortDoc", (void *)CountingAbortDoc);
    bool patched = s_realEscape && s_realEndPage && s_endDoc && s_abortDoc;
    /* File > Print: the Print dialog answered with OK, then the job */
    qvt::ModalDriver driver("the Print dialog's driver");
    driver.Answer("Print", [](HWND d) { SendMessageA(GetDlgItem(d, IDOK), BM_CLICK, 0, 0); });
    driver.finishWithSteps = true;
    if (patched)
      driver.Run([&] {
        PRI_PrintImage(w);
        return (INT_PTR)0;
      });
    qvt::PatchImport("gdi32.dll", "AbortDoc", (void *)s_abortDoc);
    qvt::PatchImport("gdi32.dll", "EndDoc", (void *)s_endDoc);
    qvt::PatchImport("gdi32.dll", "EndPage", (void *)s_realEndPage);
    qvt::PatchImport("gdi32.dll", "Escape", (void *)s_realEscape);
    ASSERT_TRUE(patched) << "the program's gdi32 imports";
    qvt::Pump();
    ASSERT_TRUE(driver.StepsDone()) << c.what << ": the Print dialog was answered";
    EXPECT_EQ(c.refuseAt, s_passThroughs) << c.what << ": nothing is sent after the refusal";
    EXPECT_EQ(0, s_endPages) << c.what << ": the page is not ended as if it had been drawn";
    EXPECT_EQ(0, s_endDocs) << c.what << ": the document is not ended as if it had printed";
    EXPECT_EQ(1, s_abortDocs) << c.what << ": the document is given up";
    EXPECT_FALSE(qvt::FileExists(out) && FileHas(out, "showpage")) << c.what << ": no page was printed";
    EXPECT_EQ(std::vector<std::string>{c.message}, boxes.texts()) << c.what << ": told once";
    EXPECT_FALSE(PRI_IsPrinting()) << c.what;
    EXPECT_TRUE(IsWindowEnabled(hwndFrame)) << c.what;
    EXPECT_EQ(NULL, DialogTitled(title)) << c.what << ": the progress window is gone";
    CloseImage(w);
  }
}

}  // namespace
