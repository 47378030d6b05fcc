/* Image Information and the About box. */
#include <gtest/gtest.h>
#include "npk_test.h"
#include "modal.h"
#include "dialogs.h"
#include "about.h"
#include "npkres.h"

using namespace npkt;

/* a JPEG received in exactly `size` bytes (what follows the picture is never decoded) */
static std::string PaddedTo(std::string jpeg, size_t size)
{
  // A picture already longer than `size` comes back whole, not cut, so the caller has to make sure
  // it is shorter.
  if (jpeg.size() < size)
    jpeg.append(size - jpeg.size(), '\0');
  return jpeg;
}

TEST(ImageInformation, Values)
{
  std::string i100 = Fixture("i100.jpg");
  // Without this the padding could do nothing, and the received size and ratio expected below
  // would no longer hold.
  ASSERT_LT(i100.size(), 12000u);
  std::string kvx = KvxOf(Fixture("p97.jpg"));
  static const struct {
    const char *thumbnail;
    const char *type, *dims, *original, *compressed, *ratio, *bits;
    bool greyLuminance, greyScans;
  } cases[] = {
      /* 30040 bytes of a 24-bit 100 x 100 DIB from 12000 received */
      {"0", "JPEG", "100 x 100", "30040", "12000", "2 : 1", "24", false, true},
      /* a decode made half as large each way: four times its own size */
      {"1", "JPEG", "50 x 50", "30560", "12000", "2 : 1", "24", false, true},
  };
  std::string padded = PaddedTo(i100, 12000);
  for (const auto &c : cases) {
    Browser b;
    // Only the last part of the address is expected in the caption; the folders before it are
    // there to be dropped.
    NPHInstance *inst = b.Show(padded, NP_EMBED, NPHChunking(), true,
                               "http://pictures.example/a/b/hundred.jpg", Params{{"thumbnail", c.thumbnail}});
    CStreamImage *image = Browser::Image(inst);
    // The values are read from a finished decode, so a picture that did not get that far stops the
    // test here.
    ASSERT_EQ(SS_END, image->State());
    ImageInfoText t;
    NPK_ImageInfo(image, &t);
    EXPECT_STREQ("hundred.jpg", t.caption);
    EXPECT_STREQ(c.type, t.type);
    EXPECT_STREQ(c.dims, t.dimensions);
    // At full size a row is 100 x 3 = 300 bytes, so 300 x 100 + 40 for the header gives 30040. At
    // half size a row of 150 bytes is padded to 152, so 152 x 50 + 40 = 7640, and four times that
    // is 30560.
    EXPECT_STREQ(c.original, t.original) << "thumbnail " << c.thumbnail;
    EXPECT_STREQ(c.compressed, t.compressed);
    // The ratio is cut, not rounded: 30040 / 12000 is about 2.50 and 30560 / 12000 about 2.55, and
    // both must read 2.
    EXPECT_STREQ(c.ratio, t.ratio);
    EXPECT_STREQ(c.bits, t.bits);
    EXPECT_STREQ("4/1/1", t.subsampling);
    EXPECT_EQ(c.greyLuminance, (bool)t.greyLuminance);
    EXPECT_EQ(c.greyScans, (bool)t.greyScans);
  }
  /* the kinds, and the values that do not apply to them */
  static const struct {
    int file;
    const char *type;
    bool greyScans;
  } kinds[] = {{0, "JPEG", true}, {1, "Progressive JPEG", false}, {2, "KVX2 Els Encoded", true}};
  std::string files[] = {Fixture("p97.jpg"), Fixture("p97_prog.jpg"), kvx};
  for (const auto &k : kinds) {
    Browser b;
    CStreamImage *image = Browser::Image(b.Show(files[k.file]));
    ImageInfoText t;
    NPK_ImageInfo(image, &t);
    EXPECT_STREQ(k.type, t.type);
    EXPECT_EQ(k.greyScans, (bool)t.greyScans) << k.type;
    EXPECT_FALSE(t.greyLuminance);
    EXPECT_STREQ("97 x 61", t.dimensions);
    if (k.file == 1) {
      EXPECT_GT(atoi(t.scans), 1) << "the scans read";
    }
  }
  /* tags and subsampling this codec never reports */
  Browser b;
  CStreamImage *image = Browser::Image(b.Show(padded));
  // The tag and the subsampling are forced on a picture that has already been decoded, as no
  // fixture yields them; the text is then built from the changed values.
  image->SetSourceTagForTest(KVXN13_TAG_KVX4);
  image->BlockForTest().p.decode.subsample = 7;
  ImageInfoText t;
  NPK_ImageInfo(image, &t);
  EXPECT_STREQ("IM4", t.type);
  EXPECT_TRUE(t.greyLuminance && t.greyScans);
  EXPECT_STREQ("Unknown", t.subsampling);
  image->SetSourceTagForTest(KVXN13_TAG('A', 'B', 'C', 'D'));
  NPK_ImageInfo(image, &t);
  EXPECT_STREQ("Unknown", t.type);
  // `t` still holds both flags set by the call before, so this also shows that each call writes
  // them afresh.
  EXPECT_FALSE(t.greyLuminance || t.greyScans);
}

TEST(ImageInformation, Dialog)
{
  Browser b;
  NPHInstance *inst = b.Show(Fixture("comments.jpg"), NP_EMBED, NPHChunking(), true, "http://x/y/notes.jpg");
  ASSERT_EQ(SS_END, Browser::Image(inst)->State());
  std::string type, comment, caption;
  bool scansGrey = false, commentOn = false;
  bool done = false;
  // The command does not return until the dialog closes, so the step reads the controls while it
  // is up and leaves what it found in the variables above, to be checked afterwards.
  INT_PTR r = qvjt::RunModal(
      [&] {
        SendMessageA(inst->window, WM_COMMAND, IDM_IMAGE_INFO, 0);
        // The menu command has no dialog result to hand on, so a fixed 1 stands in for it and is
        // expected back from RunModal.
        return (INT_PTR)1;
      },
      {[&] {
         HWND d = qvjt::FindCaption("notes.jpg");
         if (!d)
           return false;
         type = qvjt::ItemText(d, IDC_INFO_TYPE);
         comment = qvjt::ItemText(d, IDC_INFO_COMMENT);
         scansGrey = !IsWindowEnabled(GetDlgItem(d, IDC_INFO_SCANS));
         commentOn = IsWindowEnabled(GetDlgItem(d, IDC_INFO_COMMENT)) != 0;
         /* a click anywhere closes it */
         PostMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
         return true;
       }},
      &done);
  EXPECT_EQ(1, r);
  EXPECT_TRUE(done);
  EXPECT_EQ("JPEG", type);
  // The comments are expected in one field, each ended by its own line break, the last one too.
  EXPECT_EQ("first comment\r\nsecond comment\r\n", comment);
  EXPECT_TRUE(scansGrey);
  EXPECT_TRUE(commentOn);
  EXPECT_FALSE(qvjt::FindCaption("notes.jpg"));

  /* without comments the field is grey */
  CInfoDlg dlg(b.page);
  bool grey = false;
  // No address is given, so Show's default one ending in photo.jpg supplies the caption looked for
  // below.
  NPHInstance *plain = b.Show(Fixture("p97.jpg"));
  // Calling the dialog directly, not through the menu command, lets the test see the result it
  // closes with.
  INT_PTR result = qvjt::RunModal([&] { return dlg.ShowFor(Browser::Image(plain)); },
                                  {[&] {
                                    HWND d = qvjt::FindCaption("photo.jpg");
                                    if (!d)
                                      return false;
                                    grey = !IsWindowEnabled(GetDlgItem(d, IDC_INFO_COMMENT));
                                    qvjt::Click(d, IDOK);
                                    return true;
                                  }},
                                  &done);
  EXPECT_EQ(IDOK, result);
  EXPECT_TRUE(grey);
}

struct AboutLines {
  std::string codec, plugin;
};

// Runs the About box modally, copies its two version lines and presses OK. Both strings stay empty
// if the box was never found, which fails the callers' comparisons.
static AboutLines RunAbout(HWND owner)
{
  AboutLines lines;
  bool done = false;
  CAboutDlg dlg(owner);
  qvjt::RunModal([&] { return dlg.DoModal(); },
                 {[&] {
                   HWND d = qvjt::FindCaption("About Velmiora Plugin");
                   if (!d)
                     return false;
                   lines.codec = qvjt::ItemText(d, IDC_CODEC_VERSION);
                   lines.plugin = qvjt::ItemText(d, IDC_PLUGIN_VERSION);
                   qvjt::Click(d, IDOK);
                   return true;
                 }},
                 &done);
  return lines;
}

TEST(About, VersionLines)
{
  Browser b;
  Boxes boxes;
  // This run has to come before the key is removed, since it needs a codec that can be found.
  AboutLines with = RunAbout(b.page);
  EXPECT_EQ("Morvane DLL Version: 13.1", with.codec);
  EXPECT_EQ("Plugin Version: 2. 0. 0. 0", with.plugin);
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.last();

  CodecKey key;
  key.Remove();
  // With no codec key the box must still open: its codec line changes, the plug-in's own line
  // stays the same, and one notice is recorded.
  AboutLines without = RunAbout(b.page);
  EXPECT_EQ("Decompression DLL Version: unavailable", without.codec);
  EXPECT_EQ("Plugin Version: 2. 0. 0. 0", without.plugin);
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("No registry entry for Morvane DLL location - reinstall plug-in", boxes.last());
}

TEST(About, VersionStrings)
{
  std::string codec = qvt::ExeDir() + "\\" KVXN13_DLL_NAME;
  char buf[64];
  EXPECT_TRUE(GetVersionString(codec.c_str(), "ProductVersion", buf, sizeof(buf)));
  EXPECT_STREQ("13.1", buf);
  /* cut to the room left, and always terminated */
  memset(buf, 'x', sizeof(buf));
  EXPECT_TRUE(GetVersionString(codec.c_str(), "ProductVersion", buf, 5));
  EXPECT_STREQ("13", buf);
  // The buffer was filled with 'x', so a zero in the last of the five bytes allowed can only come
  // from the call.
  EXPECT_EQ(0, buf[4]);
  // Here the file and its version resource exist and only the value asked for is absent; the next
  // check has no file at all.
  EXPECT_FALSE(GetVersionString(codec.c_str(), "NoSuchValue", buf, sizeof(buf)));
  EXPECT_FALSE(GetVersionString("C:\\no\\such.dll", "ProductVersion", buf, sizeof(buf)));
  /* a file without a version resource */
  qvt::TempDir dir;
  std::string plain = dir.file("plain.dll");
  qvt::WriteFileBytes(plain, "MZ not a program");
  EXPECT_FALSE(GetVersionString(plain.c_str(), "ProductVersion", buf, sizeof(buf)));
}
