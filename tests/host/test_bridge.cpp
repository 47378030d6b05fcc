/* The host library bridge with the IMGHOST stand-ins of the tests: what start-up calls with
   and without the logo, an IMGHOST without an image-window handler, none at all, the message
   handlers, and the document notices with their windows and paths. */
#include "host_support.h"
#include "qvglobals.h"
#include "host.h"
#include "frame.h"
#include "files.h"
#include "edit.h"
#include "imagerec.h"
#include "imagewnd.h"
#include "fmt.h"
#include <string.h>

namespace {

#define FAKE_PROBE (WM_USER + 0x177)

// Reads the window handles when called, so it is of use only once Start has created the windows.
static std::string InitLine(int logo)
{
  return "host init frame=" + qvh::P(hwndFrame) + " client=" + qvh::P(hwndMDIClient) +
         " logo=" + std::to_string(logo);
}

TEST(HostAtStartUp, WithoutTheLogoNoFinishingCall)
{
  // Declared before prog on purpose: QVHOST_LOG is set before start-up loads the host, and since
  // locals are destroyed in reverse order, it stays set until the program is gone.
  qvh::CallLog log;
  qvt::InProcessProgram prog{qvt::InProcessProgram::kBoxesRecorded};
  ASSERT_TRUE(prog.Start("/NOLOGO"));
  EXPECT_TRUE(HST_IsLoaded());
  // Comparing the whole log also proves that "host finish" was not written.
  EXPECT_EQ(std::vector<std::string>{InitLine(0)}, log.Lines());

  /* both handlers see every message first; a handled one is answered by IMGHOST alone */
  EXPECT_EQ(0x5A5A, SendMessageA(hwndFrame, FAKE_PROBE, 0, 0));
  HWND w = qvh::ImageWindow("probe", qvh::Picture(2, 2));
  ASSERT_TRUE(w != NULL);
  // The image handler answers 0x5A5B and the frame handler 0x5A5A, so the result shows which of
  // the two took the message.
  EXPECT_EQ(0x5A5B, SendMessageA(w, FAKE_PROBE, 0, 0));
  EXPECT_TRUE(log.Has("host frame probe " + qvh::P(hwndFrame)));
  EXPECT_TRUE(log.Has("host image probe " + qvh::P(w)));
}

TEST(HostAtStartUp, WithTheLogoTheFinishingCallFollows)
{
  qvt::TempDir dir;
  std::string file = dir.file("named.bmp");
  ASSERT_TRUE(qvh::WriteBmp(file, 3, 2));
  qvh::CallLog log;
  qvt::InProcessProgram prog{qvt::InProcessProgram::kBoxesRecorded};
  /* a file named on the command line shows the logo without waiting */
  ASSERT_TRUE(prog.Start(file.c_str()));
  std::vector<std::string> lines = log.Lines();
  // Stops the test here when the log is too short, because lines[0] is read next.
  ASSERT_GE(lines.size(), 2u) << log.All();
  EXPECT_EQ(InitLine(1), lines[0]);
  // Counts the call without fixing its position, so other notices may stand between it and the
  // init line.
  EXPECT_EQ(1u, log.With("host finish").size()) << log.All();
}

TEST(HostAtStartUp, IncompleteHostIsFreedAndNeverCalled)
{
  qvh::CallLog log;
  qvt::InProcessProgram prog{qvt::InProcessProgram::kBoxesRecorded};
  ASSERT_TRUE(prog.Start("/NOLOGO"));
  // Drops the lines of the complete host that Start loaded, so what follows comes from the switch
  // to "half".
  log.Clear();
  prog.UseHost(qvh::Folder("half"));
  EXPECT_EQ(std::vector<std::string>{InitLine(0)}, log.Lines()) << "its start-up entry ran";
  EXPECT_FALSE(HST_IsLoaded());
  EXPECT_TRUE(GetModuleHandleA(QV_HOST_DLL_NAME) == NULL) << "the library is freed";
  EXPECT_NE(0x5A5A, SendMessageA(hwndFrame, FAKE_PROBE, 0, 0));
  EXPECT_TRUE(log.With("host frame probe").empty()) << "its frame handler is never called";
  LRESULT r = 0;
  // Calls the bridge directly as well: 0 means not handled, so the caller goes on with its own
  // processing.
  EXPECT_EQ(0, HST_FrameMessage(hwndFrame, FAKE_PROBE, 0, 0, &r));
}

TEST(HostAtStartUp, WithoutHostTheProgramRunsAlone)
{
  qvt::TempDir dir;
  std::string file = dir.file("alone.bmp");
  ASSERT_TRUE(qvh::WriteBmp(file, 3, 2));
  qvt::InProcessProgram prog{qvt::InProcessProgram::kBoxesRecorded};
  ASSERT_TRUE(prog.Start("/NOLOGO"));
  prog.UseHost(qvh::Folder("none"));
  EXPECT_FALSE(HST_IsLoaded());
  // With no library behind them the bridge calls must still be usable and give neutral answers: a
  // count of 0, a NULL handle, a message not handled and a notice answered with 0.
  EXPECT_EQ(0, HST_CountFunctionDLLs());
  EXPECT_TRUE(HST_GetFunctionDLLHandle(0) == NULL);
  LRESULT r = 0;
  EXPECT_EQ(0, HST_FrameMessage(hwndFrame, FAKE_PROBE, 0, 0, &r));
  EXPECT_EQ(0, HST_NotifyChange(hwndFrame));
  HWND w = FIL_OpenImage(hwndFrame, file.c_str(), 0);
  ASSERT_TRUE(w != NULL);
  EXPECT_TRUE(IMW_GetHDib(w) != NULL);
  /* without IMGHOST a plug-in's loader gets no host module */
  HDIB dib = NULL;
  EXPECT_FALSE(HST_PluginLoad((qvh::Folder("none") + "\\ABSENT.DLL").c_str(), file.c_str(), &dib));
}

TEST(HostNotices, OpenSaveSaveAsUndoAndClose)
{
  qvt::TempDir dir;
  std::string file = dir.file("notice.bmp"), renamed = dir.file("renamed.bmp");
  ASSERT_TRUE(qvh::WriteBmp(file, 4, 3));
  qvh::CallLog log;
  qvt::InProcessProgram prog{qvt::InProcessProgram::kBoxesRecorded};
  ASSERT_TRUE(prog.Start("/NOLOGO"));

  log.Clear();
  HWND w = FIL_OpenImage(hwndFrame, file.c_str(), 0);
  ASSERT_TRUE(w != NULL);
  std::string win = qvh::P(w);
  // Filters by prefix because opening may send other notices too; the save below is compared with
  // the whole log, so it must send exactly one.
  EXPECT_EQ(std::vector<std::string>{"host load " + win + " " + file}, log.With("host load"));

  log.Clear();
  ASSERT_TRUE(FIL_Save(w));
  EXPECT_EQ(std::vector<std::string>{"host save " + win + " " + file}, log.Lines());

  log.Clear();
  {
    // The inner scope ends the dialog answers right after Save As, so no later step can pick them
    // up.
    qvh::Dialogs dialogs;
    dialogs.pattern = "*.BMP";
    dialogs.name = renamed;
    dialogs.options = FIL_OPT_24BIT | FIL_OPT_COLOR;
    ASSERT_TRUE(FIL_SaveAs(w));
  }
  // Save As must report both a rename and a save, each with the new path. They are checked
  // separately, so their order is left open.
  EXPECT_EQ(std::vector<std::string>{"host rename " + win + " " + renamed}, log.With("host rename"));
  EXPECT_EQ(std::vector<std::string>{"host save " + win + " " + renamed}, log.With("host save"));

  IMW_SetHDib(w, qvh::Picture(2, 2));
  // Cleared after IMW_SetHDib, so a change line found below can only come from the undo.
  log.Clear();
  EDT_Undo(w);
  EXPECT_TRUE(log.Has("host change " + win)) << log.All();

  log.Clear();
  // Any question the close raises is answered with No, so the test does not depend on saving the
  // image.
  prog.boxes().answer = IDNO;
  SendMessageA(w, WM_CLOSE, 0, 0);
  qvt::Pump();
  EXPECT_FALSE(IsWindow(w));
  // The prefix stops before the last word and so gathers both "image" and "none" lines. The first
  // one must say "image": the DIB handle is still passed when the window's deletion is first
  // announced.
  std::vector<std::string> deletes = log.With("host delete " + win);
  ASSERT_FALSE(deletes.empty()) << log.All();
  EXPECT_EQ("host delete " + win + " image", deletes[0]);
}

}  // namespace
