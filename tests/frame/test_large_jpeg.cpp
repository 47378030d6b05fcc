/* Large JPEG pictures in the shipped program: what the 64-bit program opens as a BMP file it
   opens as a JPEG file, and a picture past the caps is reported as too large, not damaged. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "qvt_support.h"
#include "qvt_bytes.h"
#include "qvt_program.h"

using qvt::ShippedProgram;

namespace {

/* Starts the program on `file` and waits until it has dealt with it: the window it opened
   for it, or NULL; its boxes into *boxes */
HWND Open(ShippedProgram &p, const qvt::TempDir &tmp, const std::string &file, std::vector<std::string> *boxes)
{
  std::string log = tmp.file("boxes.txt");
  if (!p.Start("/NOLOGO \"" + file + "\"", log) || !p.WaitFrame(60000))
    return NULL;
  /* without the logo the frame first answers once the file is open (or refused) */
  DWORD_PTR r;
  SendMessageTimeoutA(p.frame, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &r);
  *boxes = qvt::BoxLines(log);
  return p.ImageWindow(file);
}

/* A 16000 x 12000 picture (192 megapixels, past the codec's former cap of 150) opens. It is
   grey, so that the program holds 192 MB of it rather than three times that. */
TEST(LargeJpeg, PanoramaOpens)
{
  ASSERT_TRUE(qvt::RegisterCodecFolder()) << "the codec library's key for the program";
  qvt::TempDir tmp;
  std::string file = tmp.file("panorama.jpg");
  ASSERT_TRUE(qvt::WriteFileBytes(file, qvt::FlatJpeg(16000, 12000, 1)));
  ShippedProgram p;
  std::vector<std::string> boxes;
  HWND w = Open(p, tmp, file, &boxes);
  EXPECT_TRUE(boxes.empty()) << "the program said: " << (boxes.empty() ? "" : boxes[0]);
  EXPECT_NE(nullptr, w) << "no window was opened for it";
  if (p.frame)
    PostMessageA(p.frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, p.WaitExit(60000));
}

/* Pictures past the caps: one message, which says there is not enough memory for it */
TEST(LargeJpeg, PastTheCapsIsTooLargeNotDamaged)
{
  ASSERT_TRUE(qvt::RegisterCodecFolder()) << "the codec library's key for the program";
  static const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      /* past the pixel cap: refused by the query */
      {"65500 x 65500 grey.jpg", qvt::FlatJpeg(65500, 65500, 1, false)},
      /* within it, but its rows past the image cap: refused by the decode */
      {"30000 x 30000 colour.jpg", qvt::FlatJpeg(30000, 30000, 3, false)},
  };
  for (const auto &c : cases) {
    qvt::TempDir tmp;
    std::string file = tmp.file(c.name);
    ASSERT_TRUE(qvt::WriteFileBytes(file, c.bytes)) << c.name;
    ShippedProgram p;
    std::vector<std::string> boxes;
    HWND w = Open(p, tmp, file, &boxes);
    EXPECT_EQ(nullptr, w) << c.name;
    ASSERT_EQ(1u, boxes.size()) << c.name << ": " << (boxes.empty() ? "no box" : boxes[0]);
    EXPECT_NE(std::string::npos, boxes[0].find("Insufficient memory available")) << c.name << ": " << boxes[0];
    EXPECT_EQ(std::string::npos, boxes[0].find("corrupted")) << c.name << ": " << boxes[0];
    if (p.frame)
      PostMessageA(p.frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, p.WaitExit(60000)) << c.name;
  }
}

}  // namespace
