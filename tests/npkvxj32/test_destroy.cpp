/* A page closed while the plug-in waits in one of its notices, dialogs or its menu: the
   browser destroys the instance from inside that message loop. Afterwards the instance is not
   touched: no browser function is called naming it, nothing is written into what the browser
   or the plug-in freed (the host keeps both filled for a while and looks), no further notice
   is shown for it, nothing more is saved or printed for it, and its record is freed once the
   plug-in's call has returned. */
#include <gtest/gtest.h>
#include <string.h>
#include "npk_test.h"
#include "modal.h"
#include "print.h"
#include "savepipe.h"
#include "npkres.h"

using namespace npkt;

namespace {

/* A page of the browser whose newest instance is destroyed as soon as the first box whose text
   starts with `box` comes up (from inside the box's call); with `box` NULL, by the test. */
struct ClosingPage {
  explicit ClosingPage(const char *box)
  {
    blocks = NPHost::liveBlocks;
    deadCalls = NPHost::deadCalls;
    damaged = NPHost::DamagedAfterFree();
    boxes.onBox = [this, box](const qvt::Box &shown) {
      if (closed || !box || shown.text.compare(0, strlen(box), box) != 0)
        return;
      Close();
    };
  }
  /* the browser destroys the newest instance of the page */
  void Close()
  {
    ASSERT_FALSE(b.host.instances.empty());
    closed = true;
    boxesAtClose = boxes.boxes.size();
    b.host.Destroy(b.host.instances.back());
  }
  /* What the page saw afterwards */
  void Check(const std::string &name)
  {
    qvt::Pump();
    EXPECT_TRUE(closed) << name << ": the page was closed";
    EXPECT_EQ(deadCalls, NPHost::deadCalls) << name << ": " << NPHost::lastDeadCall << " named the destroyed instance";
    EXPECT_EQ(damaged, NPHost::DamagedAfterFree()) << name << ": written into what was freed";
    EXPECT_EQ(boxesAtClose, boxes.boxes.size()) << name << ": shown for the closed page: " << boxes.last();
    EXPECT_EQ(blocks + (LONG)b.host.instances.size(), NPHost::liveBlocks)
        << name << ": the record is freed once the plug-in's call is done";
  }
  Browser b;
  Boxes boxes;
  LONG blocks, deadCalls;
  int damaged;
  bool closed = false;
  size_t boxesAtClose = 0;
};

/* Print Image from the picture's menu, Print pressed */
bool PrintFromMenu(HWND view)
{
  return AnswerPrintSetup([&] { SendMessageA(view, WM_COMMAND, IDM_PRINT, 0); },
                          [](HWND setup) { qvjt::Click(setup, IDC_PRINT_PRINT); });
}

/* The print job, counted; its StartDoc fails when asked to */
int g_jobsStarted;
bool g_refuseJob;
int WINAPI StartDocCounted(HDC, const DOCINFOA *)
{
  g_jobsStarted++;
  return g_refuseJob ? 0 : 1;
}
int WINAPI JobStep(HDC)
{
  return 1;
}
struct CountedJob {
  explicit CountedJob(bool refuse)
  {
    static const NPKPRINTJOB job = {StartDocCounted, JobStep, JobStep, JobStep, JobStep};
    g_jobsStarted = 0;
    g_refuseJob = refuse;
    NPK_SetPrintJobForTest(&job);
  }
  ~CountedJob() { NPK_SetPrintJobForTest(NULL); }
};

}  // namespace

TEST(PageClosed, InsideANotice)
{
  CleanSettings clean;
  std::string jpeg = Fixture("p97.jpg"), big = Fixture("big.jpg");
  std::string locked = KvxOf(jpeg, "secret12");
  static const struct {
    const char *name;
    const char *box;   /* the notice the page is closed in */
    int act;
  } cases[] = {
      {"data of an unknown kind", "Unknown file type", 0},
      {"the decode's error", NPKT_SIZE_NOTICE(-6703), 1},
      {"no room for the stream, asked for room", NPKT_SIZE_NOTICE(-5003), 2},
      {"no room for the bytes written", NPKT_SIZE_NOTICE(-5003), 3},
      {"the decode after the password", NPKT_SIZE_NOTICE(-6703), 4},
      {"Save As: the file cannot be written", "Unable to write file:", 5},
      {"Save As: a step's decode fails", NPKT_SIZE_NOTICE(-6703), 6},
      {"Save As: the codec cannot be loaded for a step", "No registry entry", 7},
      {"Save As: the two passwords differ", "The second password", 8},
      {"Print: the job cannot start", "A printing error", 9},
      {"Print: the fresh decode fails", NPKT_SIZE_NOTICE(-6703), 10},
      {"Set as Wallpaper: the file cannot be written", "Unable to write file:", 11},
      {"a second full page in the same window", "Error occurred in Velmiora Plugin", 12},
      {"the codec cannot be loaded for a new instance", "No registry entry", 13},
  };
  for (const auto &c : cases) {
    ClosingPage p(c.box);
    qvt::TempDir dir;
    std::string saved = dir.file("saved.jpg");
    NPHInstance *inst = NULL;
    switch (c.act) {
    case 0:
      p.b.Show(std::string(3000, 'x'));
      break;
    case 1:
      CStreamImage::FailDibForTest(1);
      p.b.Show(jpeg);
      CStreamImage::FailDibForTest(0);
      break;
    case 2: {
      CStreamImage::SetInputLimitForTest(30000);
      NPHChunking chunks;
      chunks.chunk = 4000;
      p.b.Show(big, NP_EMBED, chunks, false);
      CStreamImage::SetInputLimitForTest(0);
      break;
    }
    case 3:
      /* the browser writes more than the plug-in said it was ready for */
      CStreamImage::SetInputLimitForTest(30000);
      inst = p.b.Open();
      ASSERT_EQ(NPERR_NO_ERROR, p.b.host.StartStream(inst, "http://x/big.jpg", big, false, NPHChunking()));
      EXPECT_EQ(-1, NPP_Write(&inst->npp, &inst->stream, 0, 40000, &big[0])) << c.name;
      CStreamImage::SetInputLimitForTest(0);
      break;
    case 4: {
      p.b.Show(locked);
      HWND dialog = qvjt::FindCaption("Supply Password");
      ASSERT_TRUE(dialog != NULL) << c.name;
      CStreamImage::FailDibForTest(1);
      SetDlgItemTextA(dialog, IDC_PASSWORD, "secret12");
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
      CStreamImage::FailDibForTest(0);
      break;
    }
    case 5:
      inst = p.b.Show(jpeg);
      NPK_SetWriteLimitForTest(100);
      EXPECT_TRUE(SaveFromMenu(inst->window, 3, saved)) << c.name;
      NPK_SetWriteLimitForTest(0);
      break;
    case 6:
      inst = p.b.Show(jpeg);
      saved = dir.file("saved.bmp");
      CStreamImage::FailDibForTest(1);
      EXPECT_TRUE(SaveFromMenu(inst->window, 0, saved)) << c.name;
      CStreamImage::FailDibForTest(0);
      break;
    case 7: {
      inst = p.b.Show(jpeg);
      saved = dir.file("saved.bmp");
      CodecKey key;
      key.Remove();
      EXPECT_TRUE(SaveFromMenu(inst->window, 0, saved)) << c.name;
      break;
    }
    case 8: {
      /* Password ticked and two different passwords: the box, in which the page is closed;
         then the same password twice, and Save */
      inst = p.b.Show(jpeg);
      saved = dir.file("saved.kvx");
      HWND fd = NULL;
      auto passwords = [&](const char *first, const char *second) {
        HWND sheet = SaveSheet(fd);
        if (!sheet)
          return false;
        /* the password page, the second tab (leaving it with two different passwords is
           refused too: it is chosen only when it is not the one shown) */
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        if (!page || page != PropSheet_IndexToHwnd(sheet, 1)) {
          PropSheet_SetCurSel(sheet, NULL, 1);
          page = PropSheet_GetCurrentPageHwnd(sheet);
        }
        if (!page || page != PropSheet_IndexToHwnd(sheet, 1))
          return false;
        SetDlgItemTextA(page, IDC_ENC_PASSWORD, first);
        SetDlgItemTextA(page, IDC_ENC_VERIFY, second);
        PostMessageA(fd, WM_COMMAND, IDOK, 0);
        return true;
      };
      bool done = SaveAsFromMenu(inst->window, {[&] {
                                    fd = qvjt::FindCaption("Save As");
                                    HWND child = fd ? Holding(fd, IDC_SAVE_PASSWORD) : NULL;
                                    if (!child)
                                      return false;
                                    SendMessageA(child, WM_COMMAND, MAKEWPARAM(IDC_SAVE_PASSWORD, BN_CLICKED),
                                                 (LPARAM)GetDlgItem(child, IDC_SAVE_PASSWORD));
                                    SetNameBox(fd, saved);
                                    return true;
                                  },
                                  [&] { return passwords("alpha", "beta"); },
                                  [&] { return p.closed && passwords("alpha", "alpha"); }});
      EXPECT_TRUE(done) << c.name;
      break;
    }
    case 9: {
      inst = p.b.Show(jpeg);
      CountedJob job(true);
      EXPECT_TRUE(PrintFromMenu(inst->window)) << c.name;
      break;
    }
    case 10: {
      CStreamImage::SetDisplayDepthForTest(8);
      inst = p.b.Show(jpeg);
      CStreamImage::SetDisplayDepthForTest(0);
      CountedJob job(false);
      CStreamImage::FailDibForTest(1);
      EXPECT_TRUE(PrintFromMenu(inst->window)) << c.name;
      CStreamImage::FailDibForTest(0);
      EXPECT_EQ(0, g_jobsStarted) << c.name;
      break;
    }
    case 11:
      inst = p.b.Show(jpeg);
      NPK_SetWriteLimitForTest(100);
      SendMessageA(inst->window, WM_COMMAND, IDM_WALLPAPER, 0);
      NPK_SetWriteLimitForTest(0);
      break;
    case 12:
      p.b.Show(jpeg, NP_FULL);
      p.b.Open(NP_FULL);
      break;
    case 13: {
      CodecKey key;
      key.Remove();
      EXPECT_TRUE(p.b.Open() == NULL) << c.name;
      break;
    }
    }
    p.Check(c.name);
    EXPECT_FALSE(qvt::FileExists(saved)) << c.name << ": nothing saved for the closed page";
  }
}

TEST(PageClosed, InsideADialogOrTheMenu)
{
  CleanSettings clean;
  std::string jpeg = Fixture("p97.jpg");
  static const struct {
    const char *name;
    int command;         /* the view's command that opens it; 0: the context menu */
    const char *via;     /* a dialog on the way, in which `button` is pressed (NULL: none) */
    int button;
    const char *caption; /* the window the page is closed in ("" for the menu) */
    int then;            /* what the user does afterwards: 0 OK or Save, 1 a click, 2 the menu
                            closed, 3 Cancel */
  } cases[] = {
      {"Save As", IDM_SAVE_AS, NULL, 0, "Save As", 0},
      {"Print Image Setup", IDM_PRINT, NULL, 0, "Print Image Setup", 0},
      {"Select Printer", IDM_PRINT, "Print Image Setup", IDC_PRINT_SELECT, "Print", 3},
      {"Image Information", IDM_IMAGE_INFO, NULL, 0, "photo.jpg", 1},
      {"About", IDM_ABOUT, NULL, 0, "About Velmiora Plugin", 0},
      {"the context menu", 0, NULL, 0, "", 2},
  };
  for (const auto &c : cases) {
    ClosingPage p(NULL);
    qvt::TempDir dir;
    std::string saved = dir.file("saved.jpg");
    NPHInstance *inst = p.b.Show(jpeg);
    ASSERT_EQ(SS_END, Browser::Image(inst)->State()) << c.name;
    HWND view = inst->window;
    CountedJob job(false);
    std::vector<qvjt::Step> steps;
    if (c.via)
      steps.push_back([&] {
        HWND w = qvjt::FindCaption(c.via);
        if (!w)
          return false;
        qvjt::Click(w, c.button);
        return true;
      });
    steps.push_back([&] {
      HWND w = c.command ? qvjt::FindCaption(c.caption) : FindWindowA("#32768", NULL);
      if (!w || !IsWindowVisible(w))
        return false;
      if (c.command == IDM_SAVE_AS) {
        ChooseType(w, 3);
        SetNameBox(w, saved);
      }
      p.Close();
      if (c.then == 0)
        PostMessageA(w, WM_COMMAND, c.command == IDM_PRINT ? IDC_PRINT_PRINT : IDOK, 0);
      else if (c.then == 1)
        PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
      else if (c.then == 2)
        EndMenu();
      else
        PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    if (c.via)
      steps.push_back([&] {
        /* back in the dialog on the way: Print */
        HWND w = qvjt::FindCaption(c.via);
        if (!w || qvjt::FindCaption(c.caption))
          return false;
        qvjt::Click(w, IDC_PRINT_PRINT);
        return true;
      });
    bool done = false;
    qvjt::RunModal(
        [&] {
          if (c.command)
            SendMessageA(view, WM_COMMAND, c.command, 0);
          else
            SendMessageA(view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
          return (INT_PTR)0;
        },
        steps, &done);
    EXPECT_TRUE(done) << c.name;
    p.Check(c.name);
    EXPECT_FALSE(qvt::FileExists(saved)) << c.name << ": nothing saved for the closed page";
    EXPECT_EQ(0, g_jobsStarted) << c.name << ": nothing printed for the closed page";
  }
}
