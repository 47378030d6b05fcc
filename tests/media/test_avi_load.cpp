/* The AVI reader on files built here: the first frame of every depth with the load
   information, the choice of the video stream, the reader's queries, and the files it
   refuses. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvt_media.h"
#include "qvglobals.h"
#include "avi.h"
#include "fmt.h"
#include "loadinfo.h"
#include <string.h>

namespace {

using qvt::AviStream;

/* Pixel of frame f: distinct per frame, place and stream `tag` */
uint32_t Value(int bits, int tag, int f, int x, int y)
{
  switch (bits) {
  // The remainder by 16 keeps the index inside Table16, which Shown relies on when it looks the
  // colour up.
  case 8: return (uint32_t)(tag * 3 + f * 2 + x + y) % 16;
  case 16: return (uint32_t)(((x + tag) & 31) | ((y + f) & 31) << 5 | ((f * 7 + tag) & 31) << 10);
  // Frame, stream tag, column and row each have their own digits: frame 1, tag 2, x 3, y 4 gives
  // 0x800000 + 0x023000 + 0x40 = 0x823040. This holds for frames 0 to 2, x below 16 and y below
  // 256; frame 3 would lose its mark to the mask.
  default: return (uint32_t)(0x400000 * (f + 1) + 0x001000 * (x + 16 * tag) + 0x10 * y) & 0xFFFFFF;
  }
}

std::vector<RGBQUAD> Table16()
{
  std::vector<RGBQUAD> t;
  // The members are blue, green, red. The last entry is 240, 15, 120, so no channel overflows a
  // byte.
  for (int i = 0; i < 16; i++)
    t.push_back(RGBQUAD{(BYTE)(i * 16), (BYTE)(255 - i * 16), (BYTE)(i * 8), 0});
  return t;
}

AviStream Video(int bits, int width, int height, int frames, int tag = 0)
{
  AviStream s;
  s.width = width;
  s.height = height;
  s.bits = bits;
  s.frames = frames;
  // Only 8-bit streams carry a table; the deeper ones hold their colours in the pixels.
  if (bits == 8)
    s.table = Table16();
  // The function is called after Video has returned, so it captures bits and tag by value.
  s.pixel = [bits, tag](int f, int x, int y) { return Value(bits, tag, f, x, y); };
  return s;
}

AviStream Sound(int frames)
{
  AviStream s;
  s.video = false;
  s.frames = frames;
  return s;
}

/* The colour a stream value shows, as qvt::DibColour reads it */
uint32_t Shown(int bits, uint32_t v)
{
  if (bits == 8) {
    RGBQUAD q = Table16()[v];
    return 0xFF000000u | (uint32_t)q.rgbRed << 16 | (uint32_t)q.rgbGreen << 8 | q.rgbBlue;
  }
  // Five bits a channel are moved to the top of each byte, as AVI_CopyFrame widens them: a red of
  // 31 at bit 10 becomes 248 at bit 16.
  if (bits == 16)
    return 0xFF000000u | ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
  return 0xFF000000u | v;
}

/* Checks that an image is frame f of a stream */
void ExpectFrame(HDIB h, int bits, int tag, int f, int width, int height, const std::string &what)
{
  // The ASSERT checks end only this helper, not the test that called it, so a caller goes on after
  // a mismatch. The size is checked first so that no pixel outside the image is read.
  BITMAPINFOHEADER bi = qvt::DibHeader(h);
  ASSERT_EQ(width, bi.biWidth) << what;
  ASSERT_EQ(height, bi.biHeight) << what;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      ASSERT_EQ(Shown(bits, Value(bits, tag, f, x, y)), qvt::DibColour(h, x, y))
          << what << ": frame " << f << " at " << x << "," << y;
}

TEST(AviLoad, FirstFrameOfEveryDepth)
{
  static const struct {
    int bits, width, height;
    int shownBits, colours;
    bool withSound;
    bool topDown;
  } cases[] = {
    {8, 13, 7, 8, 16, false, false},
    {16, 9, 5, 24, 0, false, false},
    {24, 11, 6, 24, 0, false, false},
    {24, 8, 4, 24, 0, true, false},    /* a movie with sound: only the video is decoded */
    {24, 5, 3, 24, 0, false, true},    /* frames stored top row first */
  };
  qvt::TempDir dir;
  for (const auto &c : cases) {
    std::string what = std::to_string(c.bits) + " bits" + (c.withSound ? " with sound" : "") +
                       (c.topDown ? " top row first" : "");
    std::vector<AviStream> streams = {Video(c.bits, c.width, c.height, 3)};
    streams[0].topDown = c.topDown;
    // The sound goes in front, so the video is no longer stream 0 and the reader has to find it by
    // type.
    if (c.withSound)
      streams.insert(streams.begin(), Sound(3));
    std::string path = dir.file("m" + std::to_string(c.bits) + (c.withSound ? "s" : "") +
                                (c.topDown ? "t" : "") + ".avi");
    ASSERT_TRUE(qvt::WriteFileBytes(path, qvt::BuildAvi(streams)));
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    qvt::DibHolder out;
    ASSERT_TRUE(AVI_Load(path.c_str(), &out.h)) << what << ": " << rec.last();
    EXPECT_TRUE(rec.boxes.empty()) << what << ": " << rec.last();
    ExpectFrame(out.h, c.bits, 0, 0, c.width, c.height, what);
    // The image and the load information must both give the depth shown, so 24 for a 16-bit movie.
    EXPECT_EQ(c.shownBits, qvt::DibHeader(out.h).biBitCount) << what;
    EXPECT_EQ(c.shownBits, DIS_Info.bitsPerPixel) << what;
    EXPECT_EQ(c.width, DIS_Info.width) << what;
    EXPECT_EQ(c.height, DIS_Info.height) << what;
    EXPECT_EQ(c.colours, DIS_Info.colors) << what;
    EXPECT_EQ(0, DIS_Info.palette) << what;
    EXPECT_EQ(1, DIS_Info.planes) << what;
    EXPECT_EQ(0, DIS_Info.gray) << what;
    EXPECT_EQ(1, DIS_Info.compressed) << what;
    EXPECT_EQ(DIS_TYPE_MOVIE, DIS_Info.type) << what;
    EXPECT_EQ(1, DIS_Info.version) << what;
    EXPECT_STREQ("Windows", DIS_Info.creator ? DIS_Info.creator : "") << what;
    // The memory figure is reckoned from the file's own depth and leaves out the colour table. The
    // 16-bit case has rows of 20 bytes, so 40 + 20 * 5 = 140, although its widened copy has rows
    // of 28.
    int stride = ((c.width * c.bits + 31) / 32) * 4;
    EXPECT_EQ(40 + stride * c.height, DIS_Info.memory) << what;
  }
}

TEST(AviLoad, ReaderAnswersForTheVideoStream)
{
  qvt::TempDir dir;
  std::string path = dir.file("three.avi");
  ASSERT_TRUE(qvt::WriteFileBytes(path, qvt::BuildAvi({Sound(3), Video(24, 10, 6, 3)}, 100000)));
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  EXPECT_EQ(0, AVI_GetLength()) << "nothing open yet";
  EXPECT_EQ(nullptr, AVI_GetFrame(0));
  ASSERT_TRUE(AVI_Open(path.c_str())) << rec.last();
  EXPECT_EQ(3, AVI_GetLength());
  // Equal edges give a width and height of 0, so the checks below fail if the call leaves the
  // rectangle alone. Only the differences count; the origin is left open.
  RECT rc = {-1, -1, -1, -1};
  EXPECT_TRUE(AVI_GetFrameRect(&rc));
  EXPECT_EQ(10, rc.right - rc.left);
  EXPECT_EQ(6, rc.bottom - rc.top);
  /* each frame in turn, then by time: 250 ms falls in the third frame */
  for (int f = 0; f < 3; f++) {
    int status = -1;
    qvt::DibHolder h;
    // The frame goes straight into the copy; a null from the reader would come back as a refused
    // frame and fail the next check.
    h.h = AVI_CopyFrame(AVI_GetFrame((WORD)f), NULL, &status);
    ASSERT_NE(nullptr, h.h) << "frame " << f;
    ExpectFrame(h.h, 24, 0, f, 10, 6, "by number");
  }
  {
    int status = -1;
    qvt::DibHolder h;
    h.h = AVI_CopyFrame(AVI_GetFrameAtTime(250), NULL, &status);
    ASSERT_NE(nullptr, h.h);
    ExpectFrame(h.h, 24, 0, 2, 10, 6, "at 250 ms");
  }
  // Three frames are numbered 0 to 2, so 3 is the first number outside, and 65535 is the largest a
  // WORD can carry.
  EXPECT_EQ(nullptr, AVI_GetFrame(3)) << "past the end";
  EXPECT_EQ(nullptr, AVI_GetFrame(65535));
  AVI_Close();
  // After the close the reader must answer as it did before the open, with 0 and null.
  EXPECT_EQ(0, AVI_GetLength());
  EXPECT_FALSE(AVI_GetFrameRect(&rc));
  EXPECT_EQ(nullptr, AVI_GetFrame(0));
  EXPECT_EQ(nullptr, AVI_GetFrameAtTime(0));
  AVI_Close();   /* twice is harmless */
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

TEST(AviLoad, TheLastVideoStreamIsShown)
{
  qvt::TempDir dir;
  static const struct {
    const char *what;
    int streams;      /* video streams, tagged 0, 1, ... */
    int shownTag;
  } cases[] = {
    {"two video streams", 2, 1},
    {"three video streams around a sound", 3, 2},
    {"eight streams, the most this system reads", 7, 6},
  };
  for (const auto &c : cases) {
    std::vector<AviStream> streams;
    // The sound follows the first video, so three videos make the order video 0, sound, video 1,
    // video 2. Seven videos and the sound fill the eight streams. The tag counts videos only, so
    // the last one is always c.streams - 1.
    for (int i = 0; i < c.streams; i++) {
      streams.push_back(Video(24, 6, 4, 2, i));
      if (i == 0)
        streams.push_back(Sound(2));
    }
    std::string path = dir.file(std::string("v") + std::to_string(c.streams) + ".avi");
    ASSERT_TRUE(qvt::WriteFileBytes(path, qvt::BuildAvi(streams)));
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    qvt::DibHolder out;
    ASSERT_TRUE(AVI_Load(path.c_str(), &out.h)) << c.what << ": " << rec.last();
    ExpectFrame(out.h, 24, c.shownTag, 0, 6, 4, c.what);
  }
}

TEST(AviLoad, FilesThatDoNotLoad)
{
  qvt::TempDir dir;
  // missing.avi is deliberately not written. The text file exists but is no movie, and the sound
  // file is a movie with no picture to show.
  qvt::WriteFileBytes(dir.file("text.avi"), "this is no movie at all, only a few words of text");
  qvt::WriteFileBytes(dir.file("sound.avi"), qvt::BuildAvi({Sound(4)}));
  static const struct {
    const char *name;
    const char *message;     /* "%s" stands for the path */
  } cases[] = {
    {"missing.avi", "Unable to open %s"},
    {"text.avi", "Unable to open %s"},
    {"sound.avi", "Error decompressing AVI file, cannot load"},
  };
  for (const auto &c : cases) {
    std::string path = dir.file(c.name);
    std::string want = c.message;
    size_t at = want.find("%s");
    // The decompression message names no file, so the replacement is skipped for it.
    if (at != std::string::npos)
      want.replace(at, 2, path);
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    // Starts as something other than null, so the check below proves that a failed load clears the
    // caller's handle.
    HDIB out = (HDIB)1;
    EXPECT_FALSE(AVI_Load(path.c_str(), &out)) << c.name;
    EXPECT_EQ(nullptr, out) << c.name;
    ASSERT_EQ(1u, rec.boxes.size()) << c.name;
    EXPECT_EQ(want, rec.last()) << c.name;
    EXPECT_EQ(0, AVI_GetLength()) << c.name << ": the file is let go";
  }
}

int g_calls, g_stopAt;
// Same counting as in the frame copy's pump: calls are numbered from 1 and the one that matches
// g_stopAt answers FALSE.
BOOL StopAt(void)
{
  return ++g_calls != g_stopAt;
}

TEST(AviLoad, BackgroundPumpStopsTheLoad)
{
  qvt::TempDir dir;
  std::string path = dir.file("pump.avi");
  // A 16-bit movie is used because widening asks before each row, which gives more places to stop
  // than a plain copy.
  ASSERT_TRUE(qvt::WriteFileBytes(path, qvt::BuildAvi({Video(16, 5, 4, 2)})));
  /* asked before the start, after the record, after the open, after the first frame's facts,
     after the allocation, after the lock and before each of the 4 widened rows */
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  // Four questions before the copy, two inside it and four rows make 10. Stops 1 to 10 therefore
  // each hit a different step, and 11 is not reached, so that load must succeed after exactly 10
  // calls.
  for (int stopAt = 1; stopAt <= 11; stopAt++) {
    g_calls = 0;
    g_stopAt = stopAt;
    qvt::DibHolder out;
    // The pump is installed for the load alone and taken out again before anything is checked.
    ZRK_EVT_StartBackground(StopAt);
    BOOL ok = AVI_Load(path.c_str(), &out.h);
    ZRK_EVT_StopBackground();
    bool stops = stopAt <= 10;
    EXPECT_EQ(!stops, ok != FALSE) << "stop at " << stopAt;
    EXPECT_EQ(!stops, out.h != NULL) << "stop at " << stopAt;
    EXPECT_EQ(stops ? stopAt : 10, g_calls) << "stop at " << stopAt;
    EXPECT_EQ(0, AVI_GetLength()) << "stop at " << stopAt << ": the file is let go";
  }
  // The recorder spans all eleven loads, so this shows that a stop is not reported to the user as
  // an error.
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

}  // namespace
