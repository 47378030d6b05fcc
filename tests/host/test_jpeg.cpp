/* JPEG, KVX and KQP in the program through IMGHOST, the JPEG/KVX plug-in and the codec
   library, as a user works: a picture saved through Save As and the Compression Options
   sheet in each type, opened again through the menus (a protected KVX asks for its whole
   8-character password), its comment kept by the window and its parameters in Image
   Information; without IMGHOST the three types stay unavailable. */
#include "host_support.h"
#include "qvt_bytes.h"
#include "qvglobals.h"
#include "host.h"
#include "frame.h"
#include "files.h"
#include "imagerec.h"
#include "imagewnd.h"
#include "fmt.h"
#include "jpgplug.h"
#include "modal.h"
#include "qvjres.h"
#include <commctrl.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>

using qvjt::Click;
using qvjt::FindCaption;
using qvjt::RunModal;
using qvjt::Step;

namespace {

/* the plug-in's settings: values only, no subkeys */
const char kSettings[] = "Software\\MorvaneImaging\\Quorvale\\JPEG";

class Jpeg : public testing::Test {
protected:
  void SetUp() override
  {
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettings);
    /* the codec library's test build: protected saves take few key rounds */
    ASSERT_TRUE(qvt::RegisterCodecFolder(qvt::TestCodecFolder()));
    ASSERT_TRUE(prog.Start("/NOLOGO"));
    prog.UseHost(qvh::Folder("jpeg"));
    ASSERT_TRUE(HST_IsLoaded());
    ASSERT_TRUE(JPP_IsBound()) << "qvjpeg.dll is bound from IMGHOST's folder";
  }
  void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, kSettings); }

  HWND Active() { return (HWND)SendMessageA(hwndMDIClient, WM_MDIGETACTIVE, 0, 0); }

  /* File > Open of `name` with the entry of `pattern`, the steps answering what comes up */
  HWND Open(const std::string &name, const char *pattern, const std::vector<Step> &steps = {})
  {
    qvh::Dialogs dialogs;
    dialogs.pattern = pattern;
    dialogs.name = name;
    HWND before = Active();
    RunModal([] { MAI_Command(hwndFrame, QV_CMD_OPEN, 0); return (INT_PTR)0; }, steps, NULL);
    EXPECT_EQ(1, dialogs.calls);
    HWND w = Active();
    return w != before ? w : NULL;
  }

  /* File > Save As of the active window, 24-bit colour compressed */
  void SaveAs(const std::string &name, const char *pattern, const std::vector<Step> &steps)
  {
    qvh::Dialogs dialogs;
    dialogs.pattern = pattern;
    dialogs.name = name;
    dialogs.options = FIL_OPT_24BIT | FIL_OPT_COLOR | FIL_OPT_COMPRESSED;
    bool done = false;
    RunModal([] { MAI_Command(hwndFrame, QV_CMD_SAVEAS, 0); return (INT_PTR)0; }, steps, &done);
    EXPECT_TRUE(done) << "the sheet was answered for " << name;
    EXPECT_EQ(1, dialogs.calls);
  }

  Step FindSheet()
  {
    return [this] { return (sheet = FindCaption("Compression Options")) != NULL; };
  }
  HWND Page() const { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }
  /* the page whose tab reads `title` */
  Step Select(const char *title)
  {
    return [this, title] {
      qvjt::SelectSheetPage(sheet, title);
      return true;
    };
  }
  Step Comment(const char *text)
  {
    return [this, text] {
      SetDlgItemTextA(Page(), IDC_QVJ_NEWCOMMENT, text);
      return true;
    };
  }
  Step Ok()
  {
    return [this] {
      PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
      return true;
    };
  }

  static std::string Comments(HWND w)
  {
    HGLOBAL h = (HGLOBAL)IMW_GetField(w, IMW_COMMENTS);
    const char *p = h ? (const char *)GlobalLock(h) : NULL;
    std::string s = p ? std::string(p, strnlen(p, GlobalSize(h))) : "";
    if (p)
      GlobalUnlock(h);
    return s;
  }

  /* the largest difference of any channel */
  static int MaxDifference(HGLOBAL a, HGLOBAL b)
  {
    BITMAPINFOHEADER ha = qvt::DibHeader(a), hb = qvt::DibHeader(b);
    if (ha.biWidth != hb.biWidth || ha.biHeight != hb.biHeight)
      return 999;
    int worst = 0;
    for (int y = 0; y < ha.biHeight; y++)
      for (int x = 0; x < ha.biWidth; x++) {
        uint32_t ca = qvt::DibColour(a, x, y), cb = qvt::DibColour(b, x, y);
        for (int k = 0; k < 24; k += 8)
          worst = std::max(worst, abs((int)(ca >> k & 255) - (int)(cb >> k & 255)));
      }
    return worst;
  }

  /* A smooth 24-bit picture as a BMP file: JPEG coding keeps it close */
  static bool WriteSmoothBmp(const std::string &path, int w, int h)
  {
    qvt::DibHolder dib;
    dib.h = qvt::MakeDib(w, h, 24, {}, [](int x, int y) {
      return (uint32_t)((x * 4) << 16 | (y * 6) << 8 | (128 + x - y));
    });
    if (!dib.h)
      return false;
    return qvt::WriteFileBytes(path, qvt::BmpFile(dib.h));
  }

  qvt::InProcessProgram prog{qvt::InProcessProgram::kBoxesRecorded};
  qvt::TempDir dir;
  HWND sheet = NULL;
};

/* the Image Information dialog's texts, read while it is up */
struct InfoSeen {
  std::string fileType, luminance, chrominance, subsampling;
  std::vector<std::string> comments;
  bool listEnabled = false;
};

static BOOL CALLBACK FindInfo(HWND w, LPARAM out)
{
  char text[64] = "";
  GetWindowTextA(w, text, sizeof(text));
  if (IsWindowVisible(w) && strncmp(text, "Image Information", 17) == 0) {
    *(HWND *)out = w;
    return FALSE;
  }
  return TRUE;
}

static InfoSeen ImageInfo(HWND window)
{
  InfoSeen seen;
  bool done = false;
  RunModal([window] { IMI_ImageInfoCommand(window); return (INT_PTR)0; },
           {[&] {
              HWND box = NULL;
              EnumThreadWindows(GetCurrentThreadId(), FindInfo, (LPARAM)&box);
              if (!box)
                return false;
              seen.fileType = qvjt::ItemText(box, IDC_IMI_FILETYPE);
              seen.luminance = qvjt::ItemText(box, IDC_IMI_LUMINANCE);
              seen.chrominance = qvjt::ItemText(box, IDC_IMI_CHROMA);
              seen.subsampling = qvjt::ItemText(box, IDC_IMI_SUBSAMPLE);
              HWND list = GetDlgItem(box, IDC_IMI_COMMENTS);
              seen.listEnabled = IsWindowEnabled(list) != 0;
              int n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
              for (int i = 0; i < n; i++) {
                char line[300] = "";
                if (SendMessageA(list, LB_GETTEXTLEN, i, 0) < (LRESULT)sizeof(line))
                  SendMessageA(list, LB_GETTEXT, i, (LPARAM)line);
                seen.comments.push_back(line);
              }
              Click(box, IDOK);
              return true;
            }},
           &done);
  EXPECT_TRUE(done) << "Image Information came up";
  return seen;
}

}  // namespace

TEST_F(Jpeg, SavedAndOpenedInEachTypeThroughTheMenus)
{
  std::string bmp = dir.file("picture.bmp");
  ASSERT_TRUE(WriteSmoothBmp(bmp, 48, 32));
  HWND source = Open(bmp, "*.BMP");
  ASSERT_TRUE(source != NULL);
  qvt::DibHolder original;
  original.h = ZRK_DIB_Copy(IMW_GetHDib(source));
  ASSERT_TRUE(original.h != NULL);
  int jpgRow = FMT_TypeIndexJPG, kvxRow = FMT_TypeIndexKVX, kqpRow = FMT_TypeIndexKQP;
  for (int row : {jpgRow, kvxRow, kqpRow}) {
    EXPECT_FALSE(FMT_IsLoaderUnavailable(row)) << row;
    EXPECT_FALSE(FMT_IsSaverUnavailable(row)) << row;
  }

  /* JPEG: the sheet's first page as it stands, a comment on the last page */
  std::string jpg = dir.file("saved.jpg");
  SaveAs(jpg, "*.JPG", {FindSheet(), Select("Comment"), Comment("first line\r\nsecond"), Ok()});
  std::string bytes = qvt::ReadFileBytes(jpg);
  ASSERT_GT(bytes.size(), 4u) << prog.boxes().last();
  EXPECT_EQ("\xFF\xD8", bytes.substr(0, 2));
  HWND w = Open(jpg, "*.JPG");
  ASSERT_TRUE(w != NULL) << prog.boxes().last();
  EXPECT_EQ(jpgRow, IMW_GetType(w));
  EXPECT_LE(MaxDifference(original.h, IMW_GetHDib(w)), 40) << "the picture survives the coding";

  EXPECT_EQ("first line\r\nsecond", Comments(w)) << "the window keeps the file's comment";
  InfoSeen info = ImageInfo(w);
  EXPECT_NE("NA", info.luminance);
  EXPECT_NE("NA", info.chrominance);
  EXPECT_TRUE(info.subsampling == "1/1/1" || info.subsampling == "2/1/1" ||
              info.subsampling == "4/1/1") << info.subsampling;
  EXPECT_TRUE(info.listEnabled);
  EXPECT_EQ((std::vector<std::string>{"first line ", "second"}), info.comments);

  /* the unchanged JPEG re-saved losslessly as KVX, turned by 90 degrees, with a new comment,
     protected by a password of all 8 characters */
  std::string kvx = dir.file("locked.kvx");
  SaveAs(kvx, "*.KVX",
         {FindSheet(), Select("JPEG Options"),
          [&] {
            Click(Page(), IDC_QVJ_ROT90);
            return true;
          },
          Select("Password Protect"),
          [&] {
            HWND p = Page();
            Click(p, IDC_QVJ_ENABLEPW);
            SetDlgItemTextA(p, IDC_QVJ_PASSWORD, "Abcd1234");
            SetDlgItemTextA(p, IDC_QVJ_VERIFY, "Abcd1234");
            return true;
          },
          Select("Comment"), Comment("turned"), Ok()});
  ASSERT_GT(qvt::ReadFileBytes(kvx).size(), 0u) << prog.boxes().last();

  /* a fresh start of the plug-in knows no password: it asks, and only the whole 8-character
     password opens the file */
  prog.UseHost(qvh::Folder("none"));
  EXPECT_TRUE(GetModuleHandleA(QV_JPEG_DLL_NAME) == NULL) << "the plug-in goes with IMGHOST";
  prog.UseHost(qvh::Folder("jpeg"));
  ASSERT_TRUE(JPP_IsBound());
  std::vector<std::string> typed;
  auto answer = [&](const char *password) {
    return [&typed, password] {
      HWND box = FindCaption("Password to Open");
      if (!box)
        return false;
      typed.push_back(password);
      SetDlgItemTextA(box, IDC_QVJ_OPENPASSWORD, password);
      Click(box, IDOK);
      return true;
    };
  };
  HWND locked = Open(kvx, "*.KVX", {answer("Abcd123"), answer("Abcd1234")});
  ASSERT_TRUE(locked != NULL) << prog.boxes().last();
  EXPECT_EQ(2u, typed.size()) << "the first 7 characters alone do not open it";
  EXPECT_EQ(kvxRow, IMW_GetType(locked));
  EXPECT_EQ("turned", Comments(locked));
  BITMAPINFOHEADER turned = qvt::DibHeader(IMW_GetHDib(locked));
  EXPECT_EQ(32, turned.biWidth);
  EXPECT_EQ(48, turned.biHeight);

  /* KQP from the protected KVX, upright again */
  std::string kqp = dir.file("saved.kqp");
  SaveAs(kqp, "*.KQP",
         {FindSheet(), Select("JPEG Options"),
          [&] {
            Click(Page(), IDC_QVJ_ROT270);
            return true;
          },
          Ok()});
  ASSERT_GT(qvt::ReadFileBytes(kqp).size(), 0u) << prog.boxes().last();
  HWND k = Open(kqp, "*.KQP");
  ASSERT_TRUE(k != NULL) << prog.boxes().last();
  EXPECT_EQ(kqpRow, IMW_GetType(k));
  EXPECT_LE(MaxDifference(original.h, IMW_GetHDib(k)), 40);
}

TEST_F(Jpeg, WithoutHostTheTypesAreUnavailable)
{
  prog.UseHost(qvh::Folder("none"));
  EXPECT_FALSE(JPP_IsBound());
  for (int row : {FMT_TypeIndexJPG, FMT_TypeIndexKVX, FMT_TypeIndexKQP}) {
    EXPECT_TRUE(FMT_IsLoaderUnavailable(row)) << row;
    EXPECT_TRUE(FMT_IsSaverUnavailable(row)) << row;
  }
  EXPECT_STREQ("", JPP_LastComments());
  EXPECT_TRUE(JPP_ColorMapDib(NULL, 8, 0, NULL) == NULL);
}
