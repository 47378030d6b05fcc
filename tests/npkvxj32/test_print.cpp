/* Print Image: the page preview's scale and placement rules, the tracker's steps, the job
   (into a metafile, its calls watched) and the setup dialog through the view's command. */
#include <gtest/gtest.h>
#include "npk_test.h"
#include "modal.h"
#include "print.h"
#include "view.h"
#include "packdib.h"
#include "npkres.h"

using namespace npkt;

TEST(PrintLayout, ScaleAndPlace)
{
  static const struct {
    int hres, vres;
    BOOL landscape;
    int scale;
  } cases[] = {{2400, 3200, FALSE, 9}, {200, 3000, FALSE, 1}, {3200, 2400, TRUE, 9}, {0, 0, FALSE, 1},
               {4960, 7016, FALSE, 19}, {7016, 4960, TRUE, 19}};
  for (const auto &c : cases)
    EXPECT_EQ(c.scale, PrintPreviewScale(c.hres, c.vres, c.landscape)) << c.hres << " x " << c.vres;
  /* the picture at its screen size: 600 dpi printer, 96 dpi screen, 9 printer units a pixel */
  RECT page = {5, 6, 260, 330};
  SIZE paper = {270, 340};
  RECT r;
  PlaceImageRect(&r, 97, 61, 600, 96, 9, page, paper);
  RECT want = {5 + 27, 6 + 34, 5 + 27 + 67, 6 + 34 + 42};
  EXPECT_TRUE(EqualRect(&want, &r)) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
}

TEST(PrintLayout, FitIntoThePage)
{
  RECT page = {10, 10, 210, 310};
  static const struct {
    RECT in;
    BOOL keep, shift;
    RECT out;
    bool changed;
  } cases[] = {
      {{20, 20, 120, 70}, FALSE, FALSE, {20, 20, 120, 70}, false},
      {{150, 20, 250, 70}, FALSE, FALSE, {150, 20, 210, 70}, true},   /* clamped */
      {{150, 20, 250, 70}, FALSE, TRUE, {110, 20, 210, 70}, true},    /* shifted back whole */
      {{20, 20, 120, 70}, TRUE, FALSE, {20, 20, 120, 70}, false},      /* 2:1 already */
      {{20, 20, 120, 120}, TRUE, FALSE, {20, 20, 120, 70}, true},     /* the height follows */
      {{20, 20, 60, 120}, TRUE, FALSE, {20, 20, 60, 40}, true},       /* higher than wide */
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
    const auto &c = cases[i];
    RECT r = c.in;
    EXPECT_EQ(c.changed, (bool)FitImageRect(&r, page, 200, 100, c.keep, c.shift)) << "case " << i;
    EXPECT_TRUE(EqualRect(&c.out, &r)) << "case " << i << ": " << r.left << "," << r.top << " " << r.right << ","
                                       << r.bottom;
  }
}

TEST(PrintLayout, TrackerSteps)
{
  RECT bounds = {0, 0, 400, 300};
  static const struct {
    int hit;
    RECT before, moved;
    BOOL keep;
    RECT out;
  } cases[] = {
      /* the bottom edge of a 200 x 100 picture dragged to 120 high: 240 wide */
      {CRectTracker::hitBottom, {10, 10, 210, 110}, {10, 10, 210, 130}, TRUE, {10, 10, 250, 130}},
      {CRectTracker::hitBottom, {10, 10, 210, 110}, {10, 10, 210, 130}, FALSE, {10, 10, 210, 130}},
      /* moved against the right edge: stops there, the size kept */
      {CRectTracker::hitMiddle, {150, 10, 350, 110}, {230, 10, 430, 110}, TRUE, {200, 10, 400, 110}},
      {CRectTracker::hitMiddle, {10, 10, 210, 110}, {-30, -5, 170, 95}, TRUE, {0, 0, 200, 100}},
      /* a corner: the side that changed more is set from the other one */
      {CRectTracker::hitBottomRight, {10, 10, 210, 110}, {10, 10, 230, 150}, TRUE, {10, 10, 230, 120}},
      {CRectTracker::hitBottomRight, {10, 10, 210, 110}, {10, 10, 290, 115}, TRUE, {10, 10, 220, 115}},
      {CRectTracker::hitTopLeft, {100, 100, 300, 200}, {60, 90, 300, 200}, TRUE, {80, 90, 300, 200}},
      /* the other side would leave the bounds: it goes onto them and the rest follows */
      {CRectTracker::hitBottom, {100, 10, 300, 110}, {100, 10, 300, 200}, TRUE, {100, 10, 400, 160}},
      /* resizing is clamped into the bounds */
      {CRectTracker::hitRight, {10, 10, 210, 110}, {10, 10, 500, 110}, FALSE, {10, 10, 400, 110}},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
    const auto &c = cases[i];
    RECT r = c.moved;
    PlacementAdjust(c.hit, &r, c.before, bounds, 200, 100, c.keep);
    EXPECT_TRUE(EqualRect(&c.out, &r)) << "case " << i << ": " << r.left << "," << r.top << " " << r.right << ","
                                       << r.bottom;
  }
}

namespace {

std::vector<std::string> g_calls;
int g_failAt = -1;   /* the call (0 start doc .. 3 end doc) that fails */

int Step(int which, const char *name)
{
  g_calls.push_back(name);
  return which == g_failAt ? 0 : 1;
}
int WINAPI FakeStartDoc(HDC, const DOCINFOA *doc)
{
  g_calls.push_back(std::string("doc ") + (doc && doc->lpszDocName ? doc->lpszDocName : ""));
  return g_failAt == 0 ? 0 : 1;
}
int WINAPI FakeStartPage(HDC) { return Step(1, "page"); }
int WINAPI FakeEndPage(HDC) { return Step(2, "end page"); }
int WINAPI FakeEndDoc(HDC) { return Step(3, "end doc"); }
int WINAPI FakeAbortDoc(HDC) { return Step(-2, "abort"); }

struct FakeJob {
  FakeJob()
  {
    static const NPKPRINTJOB job = {FakeStartDoc, FakeStartPage, FakeEndPage, FakeEndDoc, FakeAbortDoc};
    NPK_SetPrintJobForTest(&job);
    g_calls.clear();
  }
  ~FakeJob() { NPK_SetPrintJobForTest(NULL); }
};

/* the depth of each picture a metafile stretches, and the metafile played into a bitmap */
int CALLBACK StretchDepths(HDC, HANDLETABLE *, const ENHMETARECORD *rec, int, LPARAM data)
{
  if (rec->iType == EMR_STRETCHDIBITS) {
    const EMRSTRETCHDIBITS *s = (const EMRSTRETCHDIBITS *)rec;
    const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)((const BYTE *)rec + s->offBmiSrc);
    ((std::vector<int> *)data)->push_back(bi->biBitCount);
  }
  return 1;
}

}  // namespace

TEST(PrintJob, IntoAMetafile)
{
  std::string jpeg = Fixture("p97.jpg");
  kvt::Image ref = kvt::Decode(jpeg, 24);
  for (int depth : {24, 8}) {
    CStreamImage::SetDisplayDepthForTest(depth);
    Browser b;
    CStreamImage *image = Browser::Image(b.Show(jpeg));
    CStreamImage::SetDisplayDepthForTest(0);
    ASSERT_EQ(SS_END, image->State());
    ASSERT_EQ(depth, DibImage(image->Dib()).bits);
    FakeJob job;
    g_failAt = -1;
    HDC emf = CreateEnhMetaFileA(NULL, NULL, NULL, NULL);
    RECT dest = {10, 20, 10 + 194, 20 + 122};
    EXPECT_TRUE(image->PrintImage(emf, dest)) << depth;
    HENHMETAFILE meta = CloseEnhMetaFile(emf);
    std::vector<std::string> want = {"doc photo.jpg", "page", "end page", "end doc"};
    EXPECT_EQ(want, g_calls);
    /* a 24-bit display prints its own DIB; fewer bits print from a fresh 24-bit decode */
    std::vector<int> depths;
    EnumEnhMetaFile(NULL, meta, StretchDepths, &depths, NULL);
    EXPECT_EQ(std::vector<int>{24}, depths) << "display depth " << depth;
    /* played back: the picture stretched twice into the place */
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 300, 200);
    ReleaseDC(NULL, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all = {0, 0, 300, 200};
    FillRect(mem, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    ENHMETAHEADER head;
    GetEnhMetaFileHeader(meta, sizeof(head), &head);
    RECT frame = {head.rclBounds.left, head.rclBounds.top, head.rclBounds.right + 1, head.rclBounds.bottom + 1};
    PlayEnhMetaFile(mem, meta, &frame);
    int worst = 0;
    for (int y = 2; y < 59; y += 7)
      for (int x = 2; x < 95; x += 7) {
        COLORREF c = GetPixel(mem, frame.left + 2 * x + 1, frame.top + 2 * y + 1);
        uint32_t w = ref.Rgb(x, y);
        worst = std::max(worst, abs((int)GetRValue(c) - (int)(w >> 16)) + abs((int)GetGValue(c) - (int)(w >> 8 & 255)));
      }
    EXPECT_LE(worst, 60) << "depth " << depth;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    DeleteEnhMetaFile(meta);
  }
}

TEST(PrintJob, FailuresEndTheJob)
{
  Browser b;
  CStreamImage *image = Browser::Image(b.Show(Fixture("p97.jpg")));
  ASSERT_EQ(SS_END, image->State());
  static const struct {
    int failAt;
    std::vector<std::string> calls;
  } cases[] = {
      {0, {"doc photo.jpg"}},
      {1, {"doc photo.jpg", "page", "abort"}},
      {2, {"doc photo.jpg", "page", "end page", "abort"}},
      {3, {"doc photo.jpg", "page", "end page", "end doc"}},
  };
  for (const auto &c : cases) {
    FakeJob job;
    g_failAt = c.failAt;
    HDC emf = CreateEnhMetaFileA(NULL, NULL, NULL, NULL);
    RECT dest = {0, 0, 97, 61};
    EXPECT_FALSE(image->PrintImage(emf, dest)) << c.failAt;
    EXPECT_EQ(c.calls, g_calls) << "failing call " << c.failAt;
    DeleteEnhMetaFile(CloseEnhMetaFile(emf));
  }
  g_failAt = -1;
  FakeJob job;
  RECT dest = {0, 0, 97, 61};
  EXPECT_FALSE(image->PrintImage(NULL, dest)) << "no printer";
  EXPECT_TRUE(g_calls.empty());
}

/* On a display of 8 bits a picture prints from a fresh 24-bit decode of the bytes received.
   For a file without its end marker that decode has every byte too, and the picture prints;
   for a file cut short it fails, with no notice of the codec's (the print command says that
   printing failed). */
TEST(PrintJob, PictureWithoutItsEndMarker)
{
  std::string jpeg = Fixture("p97.jpg"), prog = Fixture("p97_prog.jpg");
  auto noEnd = [](const std::string &s) { return s.substr(0, s.size() - 2); };
  const struct {
    const char *name;
    std::string file;
    bool printed;
  } cases[] = {
      {"baseline", noEnd(jpeg), true},
      {"progressive", noEnd(prog), true},
      {"baseline, zeros in its place", noEnd(jpeg) + std::string(6, '\0'), true},
      {"cut short", jpeg.substr(0, jpeg.size() * 6 / 10), false},
  };
  for (const auto &c : cases) {
    CStreamImage::SetDisplayDepthForTest(8);
    Browser b;
    Boxes boxes;
    CStreamImage *image = Browser::Image(b.Show(c.file));
    CStreamImage::SetDisplayDepthForTest(0);
    ASSERT_EQ(8, DibImage(image->Dib()).bits) << c.name;
    EXPECT_EQ(c.printed, image->State() == SS_END) << c.name;
    FakeJob job;
    g_failAt = -1;
    HDC emf = CreateEnhMetaFileA(NULL, NULL, NULL, NULL);
    RECT dest = {0, 0, 97, 61};
    EXPECT_EQ(c.printed, image->PrintImage(emf, dest) != FALSE) << c.name;
    HENHMETAFILE meta = CloseEnhMetaFile(emf);
    std::vector<int> depths;
    EnumEnhMetaFile(NULL, meta, StretchDepths, &depths, NULL);
    EXPECT_EQ(c.printed ? std::vector<int>{24} : std::vector<int>{}, depths) << c.name;
    DeleteEnhMetaFile(meta);
    EXPECT_TRUE(boxes.boxes.empty()) << c.name << ": " << boxes.last();
  }
}

/* whether the system offers a printer (the test printer of the prefix) */
static bool HasPrinter()
{
  PRINTDLGA pd;
  memset(&pd, 0, sizeof(pd));
  pd.lStructSize = sizeof(pd);
  pd.Flags = PD_RETURNDEFAULT;
  bool printer = PrintDlgA(&pd) != 0;
  if (pd.hDevMode)
    GlobalFree(pd.hDevMode);
  if (pd.hDevNames)
    GlobalFree(pd.hDevNames);
  return printer;
}

TEST(PrintSetup, ThroughTheViewsCommand)
{
  Browser b;
  Boxes boxes;
  NPHInstance *inst = b.Show(Fixture("p97.jpg"));
  PluginInstance *record = Browser::Record(inst);
  ASSERT_TRUE(record && record->view);
  bool printer = HasPrinter();
  std::string printTo;
  RECT pane = {0, 0, 0, 0};
  bool landscapeRelaid = true;
  bool done = AnswerPrintSetup([&] { record->view->OnCommand(IDM_PRINT); }, [&](HWND dlg) {
    printTo = qvjt::ItemText(dlg, IDC_PRINT_PRINTER);
    HWND p = GetDlgItem(dlg, IDC_PRINT_PANE);
    if (p)
      GetClientRect(p, &pane);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dlg, IDC_PRINT_ASPECT));
    if (printer) {
      /* landscape: the page lies the other way and the picture stays on it */
      bool portrait = IsDlgButtonChecked(dlg, IDC_PRINT_PORTRAIT) == BST_CHECKED;
      SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(portrait ? IDC_PRINT_LANDSCAPE : IDC_PRINT_PORTRAIT, BN_CLICKED),
                   (LPARAM)GetDlgItem(dlg, portrait ? IDC_PRINT_LANDSCAPE : IDC_PRINT_PORTRAIT));
      RECT turned;
      GetClientRect(GetDlgItem(dlg, IDC_PRINT_PANE), &turned);
      landscapeRelaid = (turned.right > turned.bottom) != (pane.right > pane.bottom);
    }
    qvjt::Click(dlg, IDC_PRINT_PRINT);
  });
  EXPECT_TRUE(done);
  EXPECT_NE(std::string::npos, printTo.find(" on ")) << printTo;
  EXPECT_GT(pane.right, 0);
  if (printer) {
    EXPECT_TRUE(landscapeRelaid);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.last();
  } else {
    /* no printer here: the job cannot start, and the user is told */
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("A printing error occurred.\nPlease check the printer connections and printer settings then retry.",
              boxes.last());
  }
}

TEST(PrintSetup, FullPagePrintSaysWhetherAPagePrinted)
{
  /* the browser's print of a whole page without a place: the plug-in says it printed only
     when a page came out */
  Browser b;
  Boxes boxes;
  NPHInstance *inst = b.Show(Fixture("p97.jpg"), NP_FULL);
  ASSERT_EQ(SS_END, Browser::Image(inst)->State());
  bool printer = HasPrinter();
  static const struct {
    const char *name;
    int button;
    int failAt;   /* the job's failing call, -1 none */
    bool printed;
  } cases[] = {
    {"cancelled", IDCANCEL, -1, false},
    {"printed", IDC_PRINT_PRINT, -1, true},
    {"the job failed", IDC_PRINT_PRINT, 1, false},
  };
  for (const auto &c : cases) {
    if (c.printed && !printer)
      continue;
    FakeJob job;
    g_failAt = c.failAt;
    NPPrint full;
    memset(&full, 0, sizeof(full));
    full.mode = NP_FULL;
    bool done = AnswerPrintSetup([&] { NPP_Print(&inst->npp, &full); },
                                 [&](HWND setup) { qvjt::Click(setup, c.button); });
    EXPECT_TRUE(done) << c.name;
    EXPECT_EQ(c.printed, full.print.fullPrint.pluginPrinted != 0) << c.name;
  }
  g_failAt = -1;
}
