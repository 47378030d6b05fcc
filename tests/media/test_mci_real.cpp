/* What the system's MCI does with the files the media windows open: the length probe of a
   generated wave sound and movie, and a short movie played to its end notice. */
#include "imw_harness.h"
#include "qvt_media.h"
#include "media.h"
#include "avi.h"
#include "sndload.h"
#include <string>

namespace {

std::string Send(const std::string &command, HWND notify = NULL, MCIERROR *code = NULL)
{
  char reply[128] = "";
  MCIERROR c = mciSendStringA(command.c_str(), reply, sizeof(reply), notify);
  if (code)
    *code = c;
  return c ? "error " + std::to_string(c) : std::string(reply);
}

std::string ErrorText(MCIERROR code)
{
  char text[MAXERRORLENGTH] = "";
  mciGetErrorStringA(code, text, sizeof(text));
  return text;
}

TEST(RealMci, ProbesTheLengthOfAWaveAndAMovie)
{
  qvt::TempDir dir;
  std::string wav = dir.file("a sound.wav"), avi = dir.file("a movie.avi");
  ASSERT_TRUE(qvt::WriteFileBytes(wav, qvt::BuildWav(500)));
  qvt::AviStream v;
  v.width = 16;
  v.height = 12;
  v.frames = 7;
  v.pixel = [](int f, int x, int y) { return (uint32_t)(f * 0x203040 + x * 8 + y * 0x800); };
  ASSERT_TRUE(qvt::WriteFileBytes(avi, qvt::BuildAvi({v}, 100000)));
  static const struct {
    const char *what;
    std::string *path;
    const char *length;      /* in the device's own time format */
  } cases[] = {
    {"wave sound (milliseconds)", &wav, "500"},
    {"movie (frames)", &avi, "7"},
  };
  for (const auto &c : cases) {
    char open[MAX_PATH + 64];
    ASSERT_TRUE(MED_OpenCommand(open, sizeof(open), c.path->c_str(), "probe"));
    MCIERROR code = 0;
    Send(open, NULL, &code);
    ASSERT_EQ(0u, code) << c.what << ": " << ErrorText(code);
    EXPECT_EQ(c.length, Send("status probe length")) << c.what;
    EXPECT_EQ("0", Send("status probe position")) << c.what;
    EXPECT_EQ("", Send("close probe wait")) << c.what;
  }
}

/* The notice a window received */
struct Notice {
  bool seen;
  WPARAM flags;
};
Notice g_notice;

LRESULT CALLBACK NoticeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
  if (msg == MM_MCINOTIFY) {
    g_notice.seen = true;
    g_notice.flags = wp;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(RealMci, PlaysAShortMovieToItsEndNotice)
{
  qvt::TempDir dir;
  std::string avi = dir.file("short.avi");
  qvt::AviStream v;
  v.width = 32;
  v.height = 24;
  v.frames = 5;
  v.pixel = [](int f, int x, int y) { return (uint32_t)(f * 0x302010 + x * 4 + y * 0x400); };
  ASSERT_TRUE(qvt::WriteFileBytes(avi, qvt::BuildAvi({v}, 40000)));
  WNDCLASSA wc = {};
  wc.lpfnWndProc = NoticeProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "MciNoticeTest";
  RegisterClassA(&wc);
  HWND w = CreateWindowA("MciNoticeTest", "movie", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150,
                         NULL, NULL, wc.hInstance, NULL);
  ASSERT_NE(nullptr, w);
  char open[MAX_PATH + 64];
  ASSERT_TRUE(MED_OpenCommand(open, sizeof(open), avi.c_str(), "realplay"));
  MCIERROR code = 0;
  Send(open, NULL, &code);
  ASSERT_EQ(0u, code) << ErrorText(code);
  Send("window realplay handle " + std::to_string((unsigned long)(ULONG_PTR)w) + " wait", NULL, &code);
  EXPECT_EQ(0u, code) << ErrorText(code);
  g_notice = {};
  Send("play realplay from 0 notify", w, &code);
  EXPECT_EQ(0u, code) << ErrorText(code);
  /* 5 frames at 25 a second: the notice is due after 0.2 s; wait at most 10 s */
  EXPECT_TRUE(qvt::WaitUntil("the end notice of the play", 10000, [] { return g_notice.seen; }));
  EXPECT_EQ((WPARAM)MCI_NOTIFY_SUCCESSFUL, g_notice.flags);
  /* a play that ran to its end stands at the length, or (here) at the last frame; the
     window shows the last frame either way */
  std::string end = Send("status realplay position");
  EXPECT_TRUE(end == "5" || end == "4") << end;
  EXPECT_EQ("5", Send("status realplay length"));
  Send("close realplay wait");
  DestroyWindow(w);
}

/* Pumps until the window is idle again, at most 10 s */
bool WaitIdle(HWND w)
{
  return qvt::PumpUntil(10000, [w] { return IMW_GetField(w, IMW_MCIALIAS) == MED_IDLE; });
}

TEST(RealMci, MediaWindowsPlayOrSayWhyNot)
{
  imwt::Frame f;
  qvt::TempDir dir;
  std::string avi = dir.file("six frames.avi"), wav = dir.file("a sound.wav");
  qvt::AviStream v;
  v.width = 48;
  v.height = 32;
  v.frames = 6;
  v.pixel = [](int fr, int x, int y) { return (uint32_t)(0x200000 * (fr + 1) + x * 0x100 + y); };
  ASSERT_TRUE(qvt::WriteFileBytes(avi, qvt::BuildAvi({v}, 40000)));
  ASSERT_TRUE(qvt::WriteFileBytes(wav, qvt::BuildWav(200)));
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);

  /* the movie plays inside its window to the end and shows its last frame */
  HDIB h = NULL;
  ASSERT_TRUE(AVI_Load(avi.c_str(), &h)) << rec.last();
  HWND movie = IMW_CreateWindow(avi.c_str(), h);
  ASSERT_NE(nullptr, movie);
  HWND bar = GetDlgItem(movie, VC_TRANSPORT_ID);
  EXPECT_EQ(6, VC_GetRange(bar)) << "the probe read the length in frames";
  SendMessageA(movie, WM_COMMAND, VC_TRANSPORT_ID, MAKELONG(0, VC_CODE_PLAY));
  EXPECT_NE((DWORD_PTR)MED_IDLE, IMW_GetField(movie, IMW_MCIALIAS)) << rec.last();
  EXPECT_TRUE(WaitIdle(movie)) << "no end notice within 10 s";
  EXPECT_EQ(5, VC_GetPos(bar));
  EXPECT_EQ(0xFF000000u | (0x200000 * 6 + 7 * 0x100 + 3), qvt::DibColour(IMW_GetHDib(movie), 7, 3))
      << "the last frame is shown";
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();

  /* a sound plays, or (with no sound device) the window says why and is idle again */
  ASSERT_TRUE(SND_Load(wav.c_str(), &h));
  HWND sound = IMW_CreateWindow(wav.c_str(), h);
  ASSERT_NE(nullptr, sound);
  EXPECT_EQ(200, VC_GetRange(GetDlgItem(sound, VC_TRANSPORT_ID))) << "milliseconds";
  rec.clear();
  SendMessageA(sound, WM_COMMAND, VC_TRANSPORT_ID, MAKELONG(0, VC_CODE_PLAY));
  EXPECT_TRUE(WaitIdle(sound)) << "no end notice within 10 s";
  if (!rec.boxes.empty()) {
    EXPECT_EQ(0u, rec.last().find("Play failed with the following error:\n")) << rec.last();
  }
  printf("[ sound    ] %s\n", rec.boxes.empty() ? "played" : rec.last().c_str());
}

}  // namespace
