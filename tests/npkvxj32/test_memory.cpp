/* Memory running out for one of the plug-in's objects: no exception leaves the plug-in
   (every entry is a C call of the browser's), and each command ends as its other failures
   do. This test program's allocator refuses every object of one size on request. */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <new>
#include "npk_test.h"
#include "modal.h"
#include "dialogs.h"
#include "print.h"
#include "savedlg.h"
#include "saveopts.h"
#include "savepipe.h"
#include "view.h"
#include "commands.h"
#include "npkres.h"
#include "settings.h"

using namespace npkt;

static size_t g_refusedSize;

/* the program's whole allocator: new takes from malloc, delete gives back to free */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t n)
{
  if (g_refusedSize && n == g_refusedSize)
    throw std::bad_alloc();
  void *p = malloc(n ? n : 1);
  if (!p)
    throw std::bad_alloc();
  return p;
}
void *operator new[](size_t n)
{
  return ::operator new(n);
}
void operator delete(void *p) noexcept
{
  free(p);
}
void operator delete[](void *p) noexcept
{
  free(p);
}
void operator delete(void *p, size_t) noexcept
{
  free(p);
}
void operator delete[](void *p, size_t) noexcept
{
  free(p);
}
#pragma GCC diagnostic pop

namespace {

/* objects of this size cannot be had while it lives */
struct Refuse {
  explicit Refuse(size_t size) { g_refusedSize = size; }
  ~Refuse() { g_refusedSize = 0; }
};

}  // namespace

TEST(OutOfMemory, SaveAsWritesNothing)
{
  Browser b;
  Boxes boxes;
  CStreamImage *image = Browser::Image(b.Show(Fixture("p97.jpg")));
  ASSERT_EQ(SS_END, image->State());
  qvt::TempDir dir;
  /* a transcode step, and the decode of a BMP save, each need a worker image */
  static const DWORD outputs[] = {KVXN13_TAG_JPEG, 0};
  for (DWORD output : outputs) {
    std::string path = dir.file(output ? "out.jpg" : "out.bmp");
    SaveRequest req;
    req.outputTag = output;
    lstrcpynA(req.path, path.c_str(), sizeof(req.path));
    req.commentChanged = 1;
    req.applyRotation = 1;
    req.degrees = 90;
    BOOL saved = TRUE;
    {
      Refuse refuse(sizeof(CStreamImage));
      EXPECT_NO_THROW(saved = SaveImage(*image, req)) << output;
    }
    EXPECT_FALSE(saved) << output;
    EXPECT_FALSE(qvt::FileExists(path)) << output;
  }
  /* the Save As dialog without its option sheet */
  SaveRequest req;
  DWORD tags[kSaveTypes] = {0, KVXN13_TAG_KX2E, KVXN13_TAG_PJPG, KVXN13_TAG_JPEG};
  {
    Refuse refuse(sizeof(CSaveOptSheet));
    CSaveFileDialog *dialog = NULL;
    EXPECT_NO_THROW(dialog = new CSaveFileDialog(req, NULL, "photo.jpg", OFN_HIDEREADONLY, "Bitmap|*.bmp||", tags,
                                                 *image, NULL));
    ASSERT_TRUE(dialog != NULL);
    EXPECT_TRUE(dialog->Sheet() == NULL);
    delete dialog;
  }
}

TEST(OutOfMemory, SaveAsWithoutTheSheetKeepsProtection)
{
  /* the stored settings ask for protection and hold no password, and the option sheet
     cannot be had, so nothing in the dialog can refuse: the save itself writes nothing */
  CleanSettings clean;
  NPK_SetSetting("APPLYPASSWORD", 1);
  Browser b;
  Boxes boxes;
  NPHInstance *inst = b.Show(Fixture("p97.jpg"));
  ASSERT_EQ(SS_END, Browser::Image(inst)->State());
  qvt::TempDir dir;
  std::string target = dir.file("locked.kvx");
  bool done = false;
  {
    Refuse refuse(sizeof(CSaveOptSheet));
    done = SaveAsFromMenu(inst->window, {[&] {
                            HWND fd = qvjt::FindCaption("Save As");
                            if (!fd)
                              return false;
                            SetNameBox(fd, target);
                            PostMessageA(fd, WM_COMMAND, IDOK, 0);
                            return true;
                          }});
  }
  EXPECT_TRUE(done);
  EXPECT_FALSE(qvt::FileExists(target));
  ASSERT_EQ(1u, boxes.boxes.size()) << boxes.last();
  EXPECT_EQ("Password protection is on, but there is no password.\nNothing was saved.", boxes.last());
}

TEST(OutOfMemory, PrintingFailsAndSaysSo)
{
  /* a picture of 8 bits prints from a fresh decode, which needs an image object */
  CStreamImage::SetDisplayDepthForTest(8);
  Browser b;
  NPHInstance *inst = b.Show(Fixture("p97.jpg"));
  CStreamImage::SetDisplayDepthForTest(0);
  CStreamImage *image = Browser::Image(inst);
  ASSERT_EQ(SS_END, image->State());
  HDC emf = CreateEnhMetaFileA(NULL, NULL, NULL, NULL);
  RECT dest = {0, 0, 97, 61};
  BOOL printed = TRUE;
  {
    Refuse refuse(sizeof(CStreamImage));
    EXPECT_NO_THROW(printed = image->PrintImage(emf, dest));
  }
  EXPECT_FALSE(printed);
  DeleteEnhMetaFile(CloseEnhMetaFile(emf));

  /* the setup dialog without the system's print dialog: no printer, and printing fails
     with the printing error */
  Boxes boxes;
  PluginInstance *record = Browser::Record(inst);
  bool done = false;
  {
    Refuse refuse(sizeof(CPrintDialog));
    done = AnswerPrintSetup([&] { record->view->OnCommand(IDM_PRINT); }, [](HWND dlg) {
      qvjt::Click(dlg, IDC_PRINT_SELECT);
      qvjt::Click(dlg, IDC_PRINT_LANDSCAPE);
      qvjt::Click(dlg, IDC_PRINT_PRINT);
    });
  }
  EXPECT_TRUE(done);
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("A printing error occurred.\nPlease check the printer connections and printer settings then retry.",
            boxes.last());
}

TEST(OutOfMemory, PasswordDialogMissingLeavesThePictureWaiting)
{
  Browser b;
  Boxes boxes;
  std::string locked = KvxOf(Fixture("p97.jpg"), "secret12");
  NPHInstance *inst = NULL;
  {
    Refuse refuse(sizeof(CPasswordDlg));
    EXPECT_NO_THROW(inst = b.Show(locked));
  }
  ASSERT_TRUE(inst != NULL);
  CStreamImage *image = Browser::Image(inst);
  EXPECT_TRUE(image->Password().Asked());
  EXPECT_EQ(SS_INIT, image->State());
  EXPECT_TRUE(qvjt::FindCaption("Supply Password") == NULL);
  b.host.Destroy(inst);
}
