/* A batch in place writes what the same batch writes into another folder: for every type a
   plug-in writes (JPG, KVX and KQP through IMGHOST and the JPEG/KVX plug-in, the recording
   plug-in's QRC) and for the program's own types, the same run is made twice - once into
   another folder, once over the sources themselves - with the same answers on the Batch
   dialog and the plug-in's Compression Options sheet, and the two files are compared. */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <string>
#include <vector>
#include <string.h>
#include "qvt_support.h"
#include "qvt_program.h"
#include "qvt_modal.h"
#include "batch_dialog.h"
#include "qvglobals.h"
#include "batch.h"
#include "fmt.h"
#include "host.h"
#include "jpgplug.h"
#include "kvxn13.h"
#include "msg.h"
#include "modal.h"
#include "qvjres.h"
#include "zrklib.h"

using batt::Choose;
using batt::Command;
using qvjt::Click;
using qvjt::FindCaption;
using qvt::FilesIn;

namespace {

/* the JPEG plug-in's settings (its batch session among them): values only */
const char kSettings[] = "Software\\MorvaneImaging\\Quorvale\\JPEG";
const char kComment[] = "written side by side";
#define QRC_ID 240

/* hosttest/<name>: the host tests' folders, each with an IMGHOST and its plug-ins */
std::string HostFolder(const char *name)
{
  return qvt::BuildPath(std::string(QV_HOSTTEST_DIR) + "/" + name);
}

/* What the Batch dialog is told: one type in and out at 24 bits, the output folder */
int g_type = -1;
std::string g_outDir;
int g_seamCalls;
HWND g_dialog;
std::vector<std::string> g_direct;

int WINAPI DirectBox(HWND, LPCSTR text, LPCSTR, UINT)
{
  g_direct.push_back(text ? text : "");
  return IDOK;
}

void Seam(HWND dialog)
{
  g_seamCalls++;
  Choose(dialog, IDC_BAT_INTYPE, g_type);
  Choose(dialog, IDC_BAT_OUTTYPE, g_type);
  Choose(dialog, IDC_BAT_DEPTH, 4);
  SetDlgItemTextA(dialog, IDC_BAT_OUTDIR, g_outDir.c_str());
  g_dialog = dialog;
  Command(dialog, IDC_BAT_START);
}

/* How the plug-in's sheet is answered */
enum Sheet { kNoSheet, kProgressiveJpeg, kProtectedKvx };

/* The type's row in the program's table */
typedef int (*RowFn)(void);
int RowJPG() { return FMT_TypeIndexJPG; }
int RowKVX() { return FMT_TypeIndexKVX; }
int RowKQP() { return FMT_TypeIndexKQP; }
int RowQRC() { return FMT_IndexFromTypeId(QRC_ID); }
int RowTGA() { return FMT_TypeIndexTGA; }
int RowBMP() { return FMT_TypeIndexBMP; }

/* A KVX file's bytes with what a protected save draws at random (salt, nonce, tag, verifier)
   and the payload it enciphers with them blanked: two protected saves of one image, with one
   password, comment and choices, are then equal */
std::string WithoutChance(const std::string &bytes)
{
  std::string s = bytes;
  if (s.size() < sizeof(KVX_FILEHEADER))
    return s;
  KVX_FILEHEADER h;
  memcpy(&h, s.data(), sizeof(h));
  if (!(h.flags & KVX_FLAG_PROTECTED))
    return s;
  size_t payload = h.payloadBytes <= s.size() ? s.size() - h.payloadBytes : s.size();
  memset(h.salt, 0, sizeof(h.salt));
  memset(h.nonce, 0, sizeof(h.nonce));
  memset(h.gcmTag, 0, sizeof(h.gcmTag));
  memset(h.verifier, 0, sizeof(h.verifier));
  memcpy(&s[0], &h, sizeof(h));
  for (size_t i = payload; i < s.size(); i++)
    s[i] = 0;
  return s;
}

class BatchKinds : public testing::Test {
protected:
  void SetUp() override
  {
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettings);
    /* the codec library's test build: protected saves take few key rounds */
    ASSERT_TRUE(qvt::RegisterCodecFolder(qvt::TestCodecFolder()));
    GetCurrentDirectoryA(sizeof(previous), previous);
    /* started without IMGHOST; each case loads the one with its plug-in */
    ASSERT_TRUE(SetCurrentDirectoryA(HostFolder("none").c_str()));
    ASSERT_TRUE(prog.Start("/NOLOGO"));
    MSG_SetDirectBox(DirectBox);
    BAT_SetDialogSeam(Seam);
  }
  void TearDown() override
  {
    BAT_SetDialogSeam(NULL);
    SetCurrentDirectoryA(previous);
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettings);
  }

  HWND Page() const { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }
  /* the sheet's page whose tab reads `title` */
  bool Select(const char *title)
  {
    qvjt::SelectSheetPage(sheet, title);
    return true;
  }

  /* File > Batch... with the current folder at `in`, its dialog answered by the seam and the
     plug-in's sheet as `how` says; false when a sheet was to be answered and was not */
  bool RunBatch(const std::string &in, int type, const std::string &outDir, Sheet how)
  {
    EXPECT_TRUE(SetCurrentDirectoryA(in.c_str()));
    g_type = type;
    g_outDir = outDir;
    g_direct.clear();
    int seamCalls = g_seamCalls;
    g_dialog = NULL;
    qvt::ModalDriver driver("the batch run's driver", 20000);
    driver.Step("the Batch dialog's answers", [seamCalls] { return g_seamCalls > seamCalls; });
    driver.Step("the Batch dialog to close", [] { return !IsWindow(g_dialog); });
    if (how != kNoSheet) {
      driver.Step("the Compression Options sheet",
                  [this] { return (sheet = FindCaption("Compression Options")) != NULL; });
      if (how == kProgressiveJpeg) {
        driver.Step("the JPEG Options page", [this] { return Select("JPEG Options"); });
        driver.Step("progressive", [this] {
          Click(Page(), IDC_QVJ_PROGRESSIVE);
          return true;
        });
      } else {
        driver.Step("the Password Protect page", [this] { return Select("Password Protect"); });
        driver.Step("a password", [this] {
          HWND p = Page();
          /* the box keeps the last save's choice */
          if (IsDlgButtonChecked(p, IDC_QVJ_ENABLEPW) != BST_CHECKED)
            Click(p, IDC_QVJ_ENABLEPW);
          SetDlgItemTextA(p, IDC_QVJ_PASSWORD, "Abcd1234");
          SetDlgItemTextA(p, IDC_QVJ_VERIFY, "Abcd1234");
          return true;
        });
      }
      driver.Step("the Comment page", [this] { return Select("Comment"); });
      driver.Step("a comment", [this] {
        SetDlgItemTextA(Page(), IDC_QVJ_NEWCOMMENT, kComment);
        return true;
      });
      driver.Step("OK", [this] {
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        return true;
      });
    }
    driver.finishWithSteps = true;
    driver.Run([] {
      BAT_BatchCommand(hwndFrame);
      return (INT_PTR)0;
    });
    qvt::Pump();
    SetCurrentDirectoryA(previous);
    return how == kNoSheet || driver.StepsDone();
  }

  /* A 24-bit picture written as a file of the type (the plug-in's types with a preset, without
     the sheet) */
  static bool WriteSource(const std::string &path, int type)
  {
    qvt::DibHolder dib;
    dib.h = qvt::MakeDib(40, 24, 24, {}, [](int x, int y) {
      return (uint32_t)((x * 6) << 16 | (y * 9) << 8 | (200 - x - y));
    });
    char file[MAX_PATH];
    lstrcpynA(file, path.c_str(), sizeof(file));
    if (type == FMT_TypeIndexJPG || type == FMT_TypeIndexKVX || type == FMT_TypeIndexKQP)
      return JPP_SaveJPG(file, dib.h, 1, 10, 0xFFFF) != FALSE;
    return FMT_SaveByType(file, dib.h, 1, 0, 24, type) != FALSE;
  }

  qvt::InProcessProgram prog{qvt::InProcessProgram::kBoxesRecorded};
  HWND sheet = NULL;
  char previous[MAX_PATH];
};

TEST_F(BatchKinds, InPlaceWritesWhatItWritesElsewhere)
{
  static const struct {
    const char *what;
    const char *host;          /* the IMGHOST folder whose plug-ins serve the type */
    RowFn row;
    const char *ext;
    Sheet sheet;
    std::string kind;          /* the bytes a file of the type begins with */
  } kinds[] = {
    {"JPG, progressive, with a comment", "jpeg", RowJPG, "jpg", kProgressiveJpeg, "\xFF\xD8\xFF"},
    {"KVX, protected, with a comment", "jpeg", RowKVX, "kvx", kProtectedKvx, "KVX\x1A"},
    {"KQP, protected, with a comment", "jpeg", RowKQP, "kqp", kProtectedKvx, "KVX\x1A"},
    {"the recording plug-in's QRC", "real", RowQRC, "qrc", kNoSheet, "QRC1"},
    {"the program's TGA", "jpeg", RowTGA, "tga", kNoSheet, ""},
    {"the program's BMP", "jpeg", RowBMP, "bmp", kNoSheet, "BM"},
  };
  for (const auto &k : kinds) {
    SCOPED_TRACE(k.what);
    prog.UseHost(HostFolder(k.host));
    int type = k.row();
    ASSERT_GE(type, 0);
    ASSERT_FALSE(FMT_IsSaverUnavailable(type)) << "the type can be written";
    qvt::TempDir in, out;
    std::string source = in.file(std::string("photo.") + k.ext);
    ASSERT_TRUE(WriteSource(source, type)) << prog.boxes().last();
    std::string before = qvt::ReadFileBytes(source);
    prog.boxes().clear();

    /* into another folder, then over the source itself, with the same answers */
    EXPECT_TRUE(RunBatch(in.path(), type, out.path(), k.sheet)) << "the sheet was answered";
    ASSERT_EQ(1u, g_direct.size());
    EXPECT_EQ("Batch Processing Complete", g_direct[0]);
    std::string upper = std::string("PHOTO.") + k.ext;
    CharUpperA(&upper[0]);
    std::string elsewhere = qvt::ReadFileBytes(out.file(upper));
    ASSERT_FALSE(elsewhere.empty()) << prog.boxes().last();
    EXPECT_EQ(before, qvt::ReadFileBytes(source)) << "the source is untouched";

    EXPECT_TRUE(RunBatch(in.path(), type, in.path(), k.sheet)) << "the sheet was answered";
    ASSERT_EQ(1u, g_direct.size());
    EXPECT_EQ("Batch Processing Complete", g_direct[0]);
    EXPECT_TRUE(prog.boxes().boxes.empty()) << prog.boxes().last();
    std::string inPlace = qvt::ReadFileBytes(source);

    /* the same kind of file, with the same protection, progression and comments */
    EXPECT_EQ(k.kind, inPlace.substr(0, k.kind.size())) << "the kind of file";
    EXPECT_EQ(k.kind, elsewhere.substr(0, k.kind.size())) << "the kind of file";
    EXPECT_EQ(WithoutChance(elsewhere), WithoutChance(inPlace)) << "the same file";
    if (k.sheet != kNoSheet) {
      EXPECT_NE(std::string::npos, inPlace.find(kComment)) << "the comment";
    }
    if (k.sheet == kProtectedKvx) {
      KVX_FILEHEADER h = {};
      memcpy(&h, inPlace.data(), std::min(inPlace.size(), sizeof(h)));
      EXPECT_TRUE(h.flags & KVX_FLAG_PROTECTED) << "the file is protected";
    }
    if (k.sheet == kProgressiveJpeg) {
      int jpegType = -1;
      EXPECT_TRUE(JPP_ReturnInfo(source.c_str(), NULL, &jpegType, NULL, NULL));
      EXPECT_EQ(2, jpegType) << "a progressive JPEG";
    }
    EXPECT_EQ(1u, FilesIn(in.path())) << "no work file is left";
  }
}

}  // namespace
