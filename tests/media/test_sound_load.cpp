/* The sound loader: which picture and type a file name gets, and what the load-information
   record says of it. The file itself is never opened. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvglobals.h"
#include "sndload.h"
#include "loadinfo.h"
#include <string.h>

namespace {

// Copies GlobalSize bytes, zeros included, so that comparing two results compares header, colour
// table and pixels together.
std::string Bytes(HDIB h)
{
  const char *p = (const char *)GlobalLock(h);
  std::string s(p, GlobalSize(h));
  GlobalUnlock(h);
  return s;
}

// The two pictures are loaded first as references; each name is then judged by which of them its
// own load equals.
TEST(SoundLoad, PictureAndTypeByName)
{
  static const struct {
    const char *name;
    bool wave;
  } cases[] = {
    {"C:\\sounds\\TUNE.WAV", true},
    {"C:\\sounds\\tune.wav", true},          /* any case of the extension */
    {"C:\\sounds\\Tune.Wav", true},
    {"C:\\My Sounds\\a long name.wav", true},
    {"C:\\sounds\\song.mid", false},
    {"C:\\sounds\\SONG.MID", false},
    {"C:\\old.wav\\song.mid", false},        /* a folder's name says nothing */
    {"C:\\sounds\\song.wav.mid", false},
    {"C:\\sounds\\no extension", false},
  };
  qvt::DibHolder sound, music;
  ASSERT_TRUE(SND_Load("x.wav", &sound.h));
  ASSERT_TRUE(SND_Load("x.mid", &music.h));
  // If both kinds had the same picture, the comparisons in the loop would hold whatever the loader
  // chose.
  ASSERT_NE(Bytes(sound.h), Bytes(music.h)) << "two pictures";
  for (const auto &c : cases) {
    // A fresh recorder for each name, so that a box counted at the end of the pass belongs to that
    // name.
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    qvt::DibHolder out;
    ASSERT_TRUE(SND_Load(c.name, &out.h)) << c.name;
    EXPECT_EQ(c.wave, SND_IsWave(c.name) != FALSE) << c.name;
    EXPECT_EQ(Bytes(c.wave ? sound.h : music.h), Bytes(out.h)) << c.name;
    EXPECT_EQ(c.wave ? DIS_TYPE_SOUND : DIS_TYPE_MUSIC, DIS_Info.type) << c.name;
    // Four bits give 2^4 = 16 colours, which fits the picture. Width, height and memory stay 0,
    // since the record tells of the sound and not of the 48 by 36 picture that stands for it.
    EXPECT_EQ(4, DIS_Info.bitsPerPixel) << c.name;
    EXPECT_EQ(16, DIS_Info.colors) << c.name;
    EXPECT_EQ(0, DIS_Info.width) << c.name;
    EXPECT_EQ(0, DIS_Info.height) << c.name;
    EXPECT_EQ(0, DIS_Info.memory) << c.name;
    EXPECT_EQ(0, DIS_Info.compressed) << c.name;
    EXPECT_EQ(0, DIS_Info.palette) << c.name;
    EXPECT_EQ(0, DIS_Info.gray) << c.name;
    EXPECT_EQ(1, DIS_Info.planes) << c.name;
    EXPECT_EQ(1, DIS_Info.version) << c.name;
    // A null creator is compared as an empty string and so fails as a plain mismatch.
    EXPECT_STREQ("Windows", DIS_Info.creator ? DIS_Info.creator : "") << c.name;
    EXPECT_TRUE(rec.boxes.empty()) << c.name << ": " << rec.last();
  }
}

TEST(SoundLoad, PicturesAreSmallSixteenColourImages)
{
  for (const char *name : {"a.wav", "a.mid"}) {
    qvt::DibHolder out;
    ASSERT_TRUE(SND_Load(name, &out.h)) << name;
    BITMAPINFOHEADER bi = qvt::DibHeader(out.h);
    EXPECT_EQ(48, bi.biWidth) << name;
    EXPECT_EQ(36, bi.biHeight) << name;
    EXPECT_EQ(4, bi.biBitCount) << name;
    EXPECT_EQ((DWORD)BI_RGB, bi.biCompression) << name << ": decoded from its run-length form";
    // DibColour puts FF in the top byte, so the grey C0C0C0 is expected as FFC0C0C0.
    EXPECT_EQ(0xFFC0C0C0u, qvt::DibColour(out.h, 3, 3)) << name << ": a light grey ground";
  }
}

}  // namespace
