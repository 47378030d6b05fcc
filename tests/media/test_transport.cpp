/* The transport of movie and sound windows driven against a fake MCI: the creation probe,
   the alias numbers, play from a place and from the start, the end notice, Stop, the slider,
   and failures that are reported. */
#include "imw_harness.h"
#include "qvt_media.h"
#include "media_files.h"
#include "media.h"
#include "avi.h"
#include "sndload.h"
#include <string.h>

namespace {

using imwt::Frame;
using imwt::Pump;
using medt::FakeMci;

// Places run from 0 to 9: the last frame is kFrames - 1, while a device at its end may report 10.
const int kFrames = 10;
const int kWidth = 40, kHeight = 30;

// The top byte rises by 0x15 a frame, so any two frames differ at every pixel. The largest value,
// at frame 9, x 39, y 29, is D2C357 (10 * 0x15, 39 * 5, 29 * 3), so no byte spills into the next
// one.
uint32_t FrameValue(int f, int x, int y)
{
  return (uint32_t)(0x150000 * (f + 1) + 0x000500 * x + 0x03 * y) & 0xFFFFFF;
}

/* A ten-frame 24-bit movie in the folder */
std::string WriteMovie(const qvt::TempDir &dir, const std::string &name)
{
  qvt::AviStream v;
  v.width = kWidth;
  v.height = kHeight;
  v.frames = kFrames;
  v.pixel = FrameValue;
  std::string path = dir.file(name);
  qvt::WriteFileBytes(path, qvt::BuildAvi({v}));
  return path;
}

/* A window made as the program makes it from a file: the loader, then the image window */
HWND OpenMedia(FMTLOADPROC load, const std::string &path)
{
  HDIB h = NULL;
  // A failed load makes no window; the callers turn the NULL into a failed assertion.
  if (!load(path.c_str(), &h))
    return NULL;
  HWND w = IMW_CreateWindow(path.c_str(), h);
  Pump();
  return w;
}

HWND Bar(HWND w) { return GetDlgItem(w, VC_TRANSPORT_ID); }

// Acts as the bar does towards its window: the value goes in the low word, the code in the high
// word. The message is sent, not posted, so the window has dealt with it when this returns. The
// value is cut to 16 bits.
void Click(HWND w, int code, int value = 0)
{
  SendMessageA(w, WM_COMMAND, VC_TRANSPORT_ID, MAKELONG(value, code));
}

// Plays the part of the device that reports the end of a play. The tests choose the moment, so a
// play for which this is not called stays running, and some tests depend on that.
void Notice(HWND w, WPARAM flags = MCI_NOTIFY_SUCCESSFUL)
{
  SendMessageA(w, MM_MCINOTIFY, flags, 0);
}

/* Idle: the alias field says so, Play and the slider are enabled and Stop is not */
void ExpectIdle(HWND w, const std::string &what)
{
  HWND bar = Bar(w);
  EXPECT_EQ((DWORD_PTR)MED_IDLE, IMW_GetField(w, IMW_MCIALIAS)) << what;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(bar, VC_PLAY_ID))) << what;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(bar, VC_SLIDER_ID))) << what;
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(bar, VC_STOP_ID))) << what;
}

// The reverse of ExpectIdle: the alias field holds the number of the open device, and Stop is the
// one control of the three that can be used.
void ExpectPlaying(HWND w, unsigned alias, const std::string &what)
{
  HWND bar = Bar(w);
  EXPECT_EQ((DWORD_PTR)alias, IMW_GetField(w, IMW_MCIALIAS)) << what;
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(bar, VC_PLAY_ID))) << what;
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(bar, VC_SLIDER_ID))) << what;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(bar, VC_STOP_ID))) << what;
}

/* The alias number of the last "play" command, or -1 */
int PlayedAlias(const FakeMci &mci, const char *stem)
{
  // Goes backwards to find the newest play; testing i before lowering it ends the loop at 0,
  // though size_t cannot go below it. From "play movie12 from 0 notify" atoi reads 12 and stops at
  // the blank.
  for (size_t i = mci.commands.size(); i-- > 0;) {
    const std::string &c = mci.commands[i];
    std::string head = std::string("play ") + stem;
    if (c.compare(0, head.size(), head) == 0)
      return atoi(c.c_str() + head.size());
  }
  return -1;
}

// GetShortPathNameA returns 0 on failure and the size it needs when the buffer is too small; in
// both cases the path is used as given.
std::string ShortPath(const std::string &path)
{
  char s[MAX_PATH];
  DWORD n = GetShortPathNameA(path.c_str(), s, sizeof(s));
  return n > 0 && n < sizeof(s) ? std::string(s) : path;
}

/* The window shows frame f of the movie */
bool ShowsFrame(HWND w, int f)
{
  // Compares a grid of 25 pixels, x 0 to 36 by 9 and y 0 to 28 by 7. That is enough to tell frames
  // apart, as FrameValue changes every pixel from one frame to the next.
  HDIB h = IMW_GetHDib(w);
  for (int y = 0; y < kHeight; y += 7)
    for (int x = 0; x < kWidth; x += 9)
      if (qvt::DibColour(h, x, y) != (0xFF000000u | FrameValue(f, x, y)))
        return false;
  return true;
}

// Checks that making a window opens a device only to ask its length, closes it again and leaves
// the window idle and unmodified.
TEST(MediaTransport, CreationProbesWithItsOwnAlias)
{
  Frame f;
  qvt::TempDir dir;
  std::string movie = WriteMovie(dir, "first movie.avi");
  std::string sound = dir.file("a sound.wav");
  FakeMci mci;
  mci.length = "10";
  static const struct {
    const char *what;
    bool isMovie;
    const char *probe;
    DWORD flag;
  } cases[] = {
    {"movie", true, "movieprobe", IMF_MOVIE},
    {"sound", false, "soundprobe", IMF_SOUND},
  };
  for (const auto &c : cases) {
    mci.clear();
    std::string path = c.isMovie ? movie : sound;
    HWND w = OpenMedia(c.isMovie ? AVI_Load : SND_Load, path);
    ASSERT_NE(nullptr, w) << c.what;
    // A movie is opened by its short path and a sound by its full one, so the expected command
    // differs by kind.
    std::string given = c.isMovie ? ShortPath(path) : path;
    std::string want = "open \"" + given + "\" alias " + c.probe + " wait | status " + c.probe +
                       " length | close " + c.probe + " wait";
    EXPECT_EQ(want, mci.Joined()) << c.what;
    EXPECT_TRUE(IMW_TestFlag(w, c.flag)) << c.what;
    EXPECT_FALSE(IMW_TestFlag(w, IMF_MODIFIED)) << c.what;
    EXPECT_EQ(10, VC_GetRange(Bar(w))) << c.what;
    EXPECT_EQ(0, VC_GetPos(Bar(w))) << c.what;
    ExpectIdle(w, c.what);
    RECT rc, bar;
    GetClientRect(w, &rc);
    GetWindowRect(Bar(w), &bar);
    BITMAPINFOHEADER bi = qvt::DibHeader(IMW_GetHDib(w));
    // The client area starts at 0, so its bottom is its height: the picture plus the 26 pixels of
    // the bar.
    EXPECT_EQ(bi.biHeight + 26, rc.bottom) << c.what << ": the image and the bar below it";
    EXPECT_EQ(26, bar.bottom - bar.top) << c.what;
  }
}

TEST(MediaTransport, ProbeLeavesAPlayingDeviceAlone)
{
  Frame f;
  qvt::TempDir dir;
  std::string path = WriteMovie(dir, "m.avi");
  FakeMci mci;
  HWND a = OpenMedia(AVI_Load, path);
  ASSERT_NE(nullptr, a);
  /* three plays: the third device (an alias number 2 past the first) is still playing */
  for (int i = 0; i < 3; i++) {
    // The first two plays get their end notice and the third does not, so window a still holds an
    // open device when b is made.
    Click(a, VC_CODE_PLAY);
    if (i < 2)
      Notice(a);
  }
  // The number is read back from the commands because the count runs on from earlier plays and its
  // start is not known here.
  int playing = PlayedAlias(mci, "movie");
  ASSERT_GE(playing, 0);
  mci.clear();
  HWND b = OpenMedia(AVI_Load, path);
  ASSERT_NE(nullptr, b);
  std::string alias = "movie" + std::to_string(playing);
  ASSERT_EQ(3u, mci.commands.size()) << mci.Joined();
  for (const std::string &c : mci.commands) {
    // The blank added to both sides makes the number match whole: "movie1 " is not found in "close
    // movie12 wait", yet an alias at the end of a command is still found.
    EXPECT_EQ(std::string::npos, (c + " ").find(alias + " ")) << "the probe touched " << alias << ": " << c;
    EXPECT_NE(std::string::npos, c.find(" movieprobe")) << "every probe command names the probe's alias: " << c;
  }
  ExpectPlaying(a, (unsigned)playing, "the first window plays on");
}

// Probes use a fixed alias and take no number, so opening the four windows leaves both counts
// alone and every play is exactly one past the last of its kind.
TEST(MediaTransport, EveryPlayTakesTheNextAliasOfItsKind)
{
  Frame f;
  qvt::TempDir dir;
  std::string path = WriteMovie(dir, "m.avi");
  FakeMci mci;
  HWND m1 = OpenMedia(AVI_Load, path), m2 = OpenMedia(AVI_Load, path);
  HWND s1 = OpenMedia(SND_Load, dir.file("one.wav")), s2 = OpenMedia(SND_Load, dir.file("two.mid"));
  ASSERT_TRUE(m1 && m2 && s1 && s2);
  Click(m1, VC_CODE_PLAY);
  int movie = PlayedAlias(mci, "movie");
  Click(s1, VC_CODE_PLAY);
  int sound = PlayedAlias(mci, "sound");
  ASSERT_GE(movie, 0);
  ASSERT_GE(sound, 0);
  /* movies and sounds count apart, across windows */
  Click(m2, VC_CODE_PLAY);
  EXPECT_EQ(movie + 1, PlayedAlias(mci, "movie"));
  Click(s2, VC_CODE_PLAY);
  EXPECT_EQ(sound + 1, PlayedAlias(mci, "sound"));
  // m1 is brought back to idle first. Its second play gets movie + 2 and not its old number,
  // because m2 took a number in between.
  Notice(m1);
  Click(m1, VC_CODE_PLAY);
  EXPECT_EQ(movie + 2, PlayedAlias(mci, "movie"));
  ExpectPlaying(m1, (unsigned)movie + 2, "m1");
  ExpectPlaying(m2, (unsigned)movie + 1, "m2");
  ExpectPlaying(s1, (unsigned)sound, "s1");
  ExpectPlaying(s2, (unsigned)sound + 1, "s2");
}

// 65535 is never the next number: 65534 goes straight to 0, and so does 65535 itself. A device
// numbered 65535 could not be told from an idle window.
TEST(MediaTransport, AliasNumbersWrapPastTheIdleMark)
{
  static const struct {
    WORD n, next;
  } cases[] = {{0, 1}, {2, 3}, {65533, 65534}, {65534, 0}, {65535, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(c.next, MED_NextAlias(c.n)) << "after " << c.n;
}

TEST(MediaTransport, PlaysFromTheSliderOrFromTheStart)
{
  Frame f;
  qvt::TempDir dir;
  std::string path = WriteMovie(dir, "m.avi");
  FakeMci mci;
  // With ten places the last is 9. Play from there starts over at 0, as nothing is left to play,
  // while 8 still plays from 8.
  static const struct {
    bool isMovie;
    int slider;
    int from;
  } cases[] = {
    {true, 0, 0}, {true, 4, 4}, {true, 8, 8}, {true, 9, 0},
    {false, 0, 0}, {false, 6, 6}, {false, 9, 0},
  };
  for (const auto &c : cases) {
    std::string what = std::string(c.isMovie ? "movie" : "sound") + " at " + std::to_string(c.slider);
    HWND w = c.isMovie ? OpenMedia(AVI_Load, path) : OpenMedia(SND_Load, dir.file("s.wav"));
    ASSERT_NE(nullptr, w) << what;
    VC_SetPos(Bar(w), (WORD)c.slider);
    // Drops the probe's commands, so that the joined text starts with the open of the play itself.
    mci.clear();
    Click(w, VC_CODE_PLAY);
    const char *stem = c.isMovie ? "movie" : "sound";
    int n = PlayedAlias(mci, stem);
    ASSERT_GE(n, 0) << what;
    std::string alias = stem + std::to_string(n);
    std::string given = c.isMovie ? ShortPath(path) : dir.file("s.wav");
    std::string want = "open \"" + given + "\" alias " + alias + " wait | ";
    // Only a movie is given a window to draw in, and this must come between open and play. The
    // handle is written as a decimal number, since the command is text.
    if (c.isMovie)
      want += "window " + alias + " handle " + std::to_string((unsigned long)(ULONG_PTR)w) + " wait | ";
    want += "play " + alias + " from " + std::to_string(c.from) + " notify";
    EXPECT_EQ(want, mci.Joined()) << what;
    // The play command is the last one sent, so the last window recorded is the one that asked for
    // the notice.
    EXPECT_EQ(w, mci.notifyWindows.back()) << what << ": the notice comes to the window";
    ExpectPlaying(w, (unsigned)n, what);
    // Each pass leaves its window playing; destroying it here lets the next pass start with a
    // window of its own.
    SendMessageA(f.client, WM_MDIDESTROY, (WPARAM)w, 0);
  }
}

// The place shown is the position held to the last frame: 10 of 10 gives 9, 4 stays 4, and 70000,
// which is more than 16 bits can hold, also gives 9.
TEST(MediaTransport, EndNoticeShowsWherePlayEnded)
{
  Frame f;
  qvt::TempDir dir;
  std::string path = WriteMovie(dir, "m.avi");
  FakeMci mci;
  static const struct {
    const char *what;
    const char *position;
    int shown;
  } cases[] = {
    {"ran to the end (position = length)", "10", 9},
    {"ran to the end (position = last frame)", "9", 9},
    {"stopped in the middle", "4", 4},
    {"stopped at once", "0", 0},
    {"a device that counts past the slider", "70000", 9},
  };
  for (const auto &c : cases) {
    HWND w = OpenMedia(AVI_Load, path);
    ASSERT_NE(nullptr, w) << c.what;
    // No case ends at 2, so a slider found at the expected place must have been moved by the
    // notice.
    VC_SetPos(Bar(w), 2);
    Click(w, VC_CODE_PLAY);
    int n = PlayedAlias(mci, "movie");
    std::string alias = "movie" + std::to_string(n);
    mci.clear();
    // Set before the notice is sent, because the window asks for the position while it handles
    // that message.
    mci.position = c.position;
    Notice(w);
    // Position and length must be asked before the close, as the alias is gone after it.
    EXPECT_EQ("status " + alias + " position | status " + alias + " length | close " + alias + " wait",
              mci.Joined()) << c.what;
    ExpectIdle(w, c.what);
    EXPECT_EQ(c.shown, VC_GetPos(Bar(w))) << c.what;
    EXPECT_TRUE(ShowsFrame(w, c.shown)) << c.what << ": frame " << c.shown;
    /* Play again: from the start after the end, else from where it stopped */
    mci.clear();
    Click(w, VC_CODE_PLAY);
    // Where the play ended decides the next start: 9 is kFrames - 1 and gives "0", 4 gives "4".
    std::string from = c.shown == kFrames - 1 ? "0" : std::to_string(c.shown);
    EXPECT_NE(std::string::npos, mci.Joined().find(" from " + from + " notify")) << c.what << ": "
                                                                                << mci.Joined();
    SendMessageA(f.client, WM_MDIDESTROY, (WPARAM)w, 0);
  }
}

// A sound has no frames, so neither the notice nor the slider may touch the picture or leave
// something to undo.
TEST(MediaTransport, SoundEndNoticeMovesTheSliderOnly)
{
  Frame f;
  qvt::TempDir dir;
  FakeMci mci;
  mci.length = "500";
  HWND w = OpenMedia(SND_Load, dir.file("tune.mid"));
  ASSERT_NE(nullptr, w);
  HDIB picture = IMW_GetHDib(w);
  Click(w, VC_CODE_PLAY);
  mci.position = "500";
  Notice(w);
  ExpectIdle(w, "after the end");
  // 500 milliseconds make the places 0 to 499, so a position of 500 is shown as 499.
  EXPECT_EQ(499, VC_GetPos(Bar(w)));
  EXPECT_EQ(picture, IMW_GetHDib(w)) << "the picture never changes";
  Click(w, VC_CODE_SLIDER, 120);
  EXPECT_EQ(picture, IMW_GetHDib(w));
  EXPECT_FALSE(IMW_CanUndo(w));
}

// Stop only sends the stop command. The window keeps its alias and its playing state until the
// notice arrives, and the position is read there.
TEST(MediaTransport, StopAbortsAndTheNoticeEndsThePlay)
{
  Frame f;
  qvt::TempDir dir;
  std::string path = WriteMovie(dir, "m.avi");
  FakeMci mci;
  HWND w = OpenMedia(AVI_Load, path);
  ASSERT_NE(nullptr, w);
  Click(w, VC_CODE_PLAY);
  int n = PlayedAlias(mci, "movie");
  mci.clear();
  Click(w, VC_CODE_STOP);
  EXPECT_EQ("stop movie" + std::to_string(n) + " wait", mci.Joined());
  ExpectPlaying(w, (unsigned)n, "until the notice");
  mci.position = "6";
  // An aborted play ends like a finished one: the slider and the picture go to place 6, where it
  // stopped.
  Notice(w, MCI_NOTIFY_ABORTED);
  ExpectIdle(w, "after the notice");
  EXPECT_EQ(6, VC_GetPos(Bar(w)));
  EXPECT_TRUE(ShowsFrame(w, 6));
  /* Stop and notices with nothing playing do nothing */
  mci.clear();
  Click(w, VC_CODE_STOP);
  // A notice that reaches an idle window sends no command, since there is no alias to ask or to
  // close.
  Notice(w);
  EXPECT_EQ("", mci.Joined());
  EXPECT_EQ(6, VC_GetPos(Bar(w)));
}

// The slider loads a frame into the window only while nothing plays, and each load counts as an
// edit that can be undone.
TEST(MediaTransport, SliderShowsFramesOnlyWhileIdle)
{
  Frame f;
  qvt::TempDir dir;
  std::string path = WriteMovie(dir, "m.avi");
  FakeMci mci;
  HWND w = OpenMedia(AVI_Load, path);
  ASSERT_NE(nullptr, w);
  EXPECT_TRUE(ShowsFrame(w, 0));
  EXPECT_FALSE(IMW_CanUndo(w));
  Click(w, VC_CODE_SLIDER, 3);
  EXPECT_TRUE(ShowsFrame(w, 3));
  EXPECT_TRUE(IMW_TestFlag(w, IMF_MODIFIED)) << "a frame shown is an edit";
  EXPECT_TRUE(IMW_CanUndo(w));
  ExpectIdle(w, "after the slider");
  Click(w, VC_CODE_SLIDER, 7);
  EXPECT_TRUE(ShowsFrame(w, 7));
  /* a place past the movie shows nothing new */
  Click(w, VC_CODE_SLIDER, 30);
  // Place 30 lies past the last frame, 9, so the load brings no picture and frame 7 stays.
  EXPECT_TRUE(ShowsFrame(w, 7));
  Click(w, VC_CODE_PLAY);
  HDIB during = IMW_GetHDib(w);
  Click(w, VC_CODE_SLIDER, 2);
  // The same handle as before shows that the picture was not replaced, not even by an equal one.
  EXPECT_EQ(during, IMW_GetHDib(w)) << "moving the slider while playing changes nothing";
  EXPECT_TRUE(ShowsFrame(w, 7));
  Click(w, 7, 1);   /* a code the bar never sends */
  EXPECT_TRUE(ShowsFrame(w, 7));
  // A length of 0 means that no movie is open in the loader any more.
  EXPECT_EQ(0, AVI_GetLength()) << "the file is let go after every frame";
}

// Makes each command of a play fail in turn. Every failure must give one box, leave the window
// idle with the slider unmoved, and close the device if it had been opened.
TEST(MediaTransport, FailedPlayIsReportedAndLeavesTheWindowIdle)
{
  Frame f;
  qvt::TempDir dir;
  std::string path = WriteMovie(dir, "m.avi");
  char driverText[MAXERRORLENGTH] = "";
  // The expected text is asked of the system, so the comparison holds in whatever language the
  // system answers.
  mciGetErrorStringA(MCIERR_CANNOT_LOAD_DRIVER, driverText, sizeof(driverText));
  static const struct {
    const char *what;
    bool isMovie;
    const char *failing;
    bool closes;        /* the device was open and is let go */
  } cases[] = {
    {"movie open", true, "open", false},
    {"movie window", true, "window", true},
    {"movie play", true, "play", true},
    {"sound open", false, "open", false},
    {"sound play", false, "play", true},
  };
  for (const auto &c : cases) {
    FakeMci mci;
    HWND w = c.isMovie ? OpenMedia(AVI_Load, path) : OpenMedia(SND_Load, dir.file("s.wav"));
    ASSERT_NE(nullptr, w) << c.what;
    VC_SetPos(Bar(w), 3);
    mci.clear();
    // Set only after the window is made: the probe sends an open too, and it has to succeed for
    // the slider to have its range.
    mci.failing = {c.failing};
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    Click(w, VC_CODE_PLAY);
    ASSERT_EQ(1u, rec.boxes.size()) << c.what;
    EXPECT_EQ(std::string("Play failed with the following error:\n") + driverText, rec.last()) << c.what;
    ExpectIdle(w, c.what);
    EXPECT_EQ(3, VC_GetPos(Bar(w))) << c.what << ": the slider stays where the user put it";
    // After a failed open the last command is that open, as there is no device to close; in the
    // other cases the close comes last.
    bool closed = mci.commands.back().compare(0, 6, "close ") == 0;
    EXPECT_EQ(c.closes, closed) << c.what << ": " << mci.Joined();
    /* the failed alias is used up; the next play takes a new one */
    const char *stem = c.isMovie ? "movie" : "sound";
    std::string first = mci.commands.front();
    // Takes the number from the open command, for example 7 from "alias movie7 wait". The first
    // "movie" or "sound" in the command has to be the one in the alias, so the path must not
    // contain the word.
    int failed = atoi(first.c_str() + first.find(stem) + strlen(stem));
    mci.failing.clear();
    mci.clear();
    Click(w, VC_CODE_PLAY);
    EXPECT_EQ(MED_NextAlias((WORD)failed), PlayedAlias(mci, stem)) << c.what;
    // Destroyed while the fake of this pass still exists, so the close of the running play goes to
    // the fake.
    SendMessageA(f.client, WM_MDIDESTROY, (WPARAM)w, 0);
  }
}

// The notice has only a flag and no error code, so the box shows a fixed sentence where other
// failures show the system's text.
TEST(MediaTransport, FailureNoticeIsReported)
{
  Frame f;
  qvt::TempDir dir;
  FakeMci mci;
  HWND w = OpenMedia(SND_Load, dir.file("s.wav"));
  ASSERT_NE(nullptr, w);
  Click(w, VC_CODE_PLAY);
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  Notice(w, MCI_NOTIFY_FAILURE);
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Play failed with the following error:\nThe device stopped playing because of an error.",
            rec.last());
  ExpectIdle(w, "after the failure");
  Click(w, VC_CODE_PLAY);
  Notice(w, MCI_NOTIFY_SUCCESSFUL);
  // The count stays at 1, the box of the first play, so the second play added none.
  EXPECT_EQ(1u, rec.boxes.size()) << "a play that ends well says nothing";
}

// The names hold command words such as "play", "wait" and "alias"; they must stay inside the
// quotes, or MCI would read them as part of the command.
TEST(MediaTransport, SoundPathsGoWholeAndQuoted)
{
  Frame f;
  FakeMci mci;
  std::string deep = "C:\\My Sounds\\play wait notify\\";
  // Starts at 30 characters and grows by 19 a turn to 201, so the longest name is 208 with
  // "end.wav", still below MAX_PATH.
  while (deep.size() < 200)
    deep += "a long folder name\\";
  static const std::string names[] = {
    "C:\\My Sounds\\a tune.wav",
    "C:\\sounds\\alias wait.mid",
    deep + "end.wav",
  };
  for (const std::string &name : names) {
    mci.clear();
    HWND w = OpenMedia(SND_Load, name);
    ASSERT_NE(nullptr, w) << name;
    Click(w, VC_CODE_PLAY);
    ASSERT_FALSE(mci.commands.empty());
    std::string open = "open \"" + name + "\" alias sound";
    EXPECT_EQ(0u, mci.commands[0].find("open \"" + name + "\" alias soundprobe wait")) << mci.commands[0];
    EXPECT_NE(std::string::npos, mci.Joined().find(open)) << mci.Joined();
    SendMessageA(f.client, WM_MDIDESTROY, (WPARAM)w, 0);
  }
}

// The first command takes 35 characters and its ending zero, which fits the 64 bytes.
TEST(MediaTransport, OpenCommandIsBoundedAndQuoted)
{
  char out[64];
  EXPECT_TRUE(MED_OpenCommand(out, sizeof(out), "C:\\a b.wav", "sound3"));
  EXPECT_STREQ("open \"C:\\a b.wav\" alias sound3 wait", out);
  // A quote inside the name would end the quoted part early, so the name is refused and not cut.
  EXPECT_FALSE(MED_OpenCommand(out, sizeof(out), "C:\\a\"b.wav", "sound3")) << "a quote in the name";
  // 60 characters of name and 25 of command make 85, more than the buffer holds.
  std::string longName(60, 'x');
  EXPECT_FALSE(MED_OpenCommand(out, sizeof(out), longName.c_str(), "sound3")) << "does not fit";
}

// Blanks and one sign may come first, and reading stops at the first character that is not a
// digit. No digits give 0, and a number too large for a LONG is held at its limit.
TEST(MediaTransport, RepliesReadAsSignedNumbers)
{
  static const struct {
    const char *reply;
    LONG value;
  } cases[] = {
    {"10", 10}, {"  42", 42}, {"\t-7", -7}, {"+5", 5}, {"123abc", 123}, {"", 0}, {"abc", 0},
    {"--3", 0}, {"99999999999", LONG_MAX}, {"-99999999999", LONG_MIN},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.value, MED_ParseNumber(c.reply)) << "'" << c.reply << "'";
}

// A window destroyed in the middle of a play closes its device at once, without asking the
// position or waiting for a notice; an idle one sends nothing.
TEST(MediaTransport, ClosingAPlayingWindowClosesItsDevice)
{
  Frame f;
  qvt::TempDir dir;
  std::string path = WriteMovie(dir, "m.avi");
  FakeMci mci;
  HWND idle = OpenMedia(AVI_Load, path), playing = OpenMedia(SND_Load, dir.file("s.wav"));
  ASSERT_TRUE(idle && playing);
  Click(playing, VC_CODE_PLAY);
  int n = PlayedAlias(mci, "sound");
  mci.clear();
  SendMessageA(f.client, WM_MDIDESTROY, (WPARAM)idle, 0);
  EXPECT_EQ("", mci.Joined()) << "an idle window has no device";
  SendMessageA(f.client, WM_MDIDESTROY, (WPARAM)playing, 0);
  EXPECT_EQ("close sound" + std::to_string(n) + " wait", mci.Joined());
}

TEST(MediaTransport, ProbeWithoutLengthGivesASliderOfOnePlace)
{
  Frame f;
  qvt::TempDir dir;
  FakeMci mci;
  // Set before the window is made, so that the probe itself fails. The window still opens, with a
  // range of 1 and so only place 0.
  mci.failing = {"open"};
  HWND w = OpenMedia(SND_Load, dir.file("s.wav"));
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(1, VC_GetRange(Bar(w)));
  EXPECT_EQ("open \"" + dir.file("s.wav") + "\" alias soundprobe wait", mci.Joined())
      << "a probe that cannot open sends nothing more";
  mci.failing.clear();
  mci.length = "100000";
  HWND big = OpenMedia(SND_Load, dir.file("long.wav"));
  ASSERT_NE(nullptr, big);
  // The range has 16 bits, so a length of 100000 is held at 65535.
  EXPECT_EQ(65535, VC_GetRange(Bar(big))) << "held at the slider's most";
}

}  // namespace
