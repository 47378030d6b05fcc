/* The streaming image: any chunking, progressive passes, ends, passwords, depths. */
#include <gtest/gtest.h>
#include <algorithm>
#include "npk_test.h"
#include "qvt_bytes.h"
#include "dialogs.h"
#include "view.h"
#include "modal.h"
#include "packdib.h"
#include "npkres.h"

using namespace npkt;

/* the mean difference of all channels of all pixels */
static double MeanDiff(const kvt::Image &a, const kvt::Image &b)
{
  if (a.width != b.width || a.height != b.height || !a.width)
    return 1e9;
  double sum = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++) {
      uint32_t p = a.Rgb(x, y), q = b.Rgb(x, y);
      for (int k = 0; k < 24; k += 8)
        sum += abs((int)((p >> k) & 255) - (int)((q >> k) & 255));
    }
  return sum / (3.0 * a.width * a.height);
}

static NPHChunking Chunks(DWORD chunk, unsigned seed = 0)
{
  NPHChunking c;
  c.chunk = chunk;
  c.seed = seed;
  return c;
}

/* Streams every byte in writes of `chunk` bytes, each taken whole, as the browser would, but
   leaves the stream open */
static void SendAllLeaveOpen(NPHost &host, NPHInstance *inst, const std::string &bytes, bool known, DWORD chunk)
{
  ASSERT_EQ(NPERR_NO_ERROR, host.StartStream(inst, "http://x/locked.kvx", bytes, known, Chunks(chunk)));
  for (size_t sent = 0; sent < bytes.size(); sent += chunk) {
    long n = (long)std::min<size_t>(chunk, bytes.size() - sent);
    ASSERT_GE(NPP_WriteReady(&inst->npp, &inst->stream), n);
    ASSERT_EQ(n, NPP_Write(&inst->npp, &inst->stream, (long)sent, n, (void *)&bytes[sent]));
  }
}

TEST(Stream, AnyChunkingGivesTheSamePicture)
{
  static const char *const files[] = {"p97.jpg", "p97_prog.jpg", "p97_grey.jpg", "p97_arith.jpg", "p97_arith_prog.jpg"};
  static const struct {
    DWORD chunk;
    unsigned seed;
    bool known;
  } feeds[] = {{0, 0, true}, {1, 0, true}, {7, 0, false}, {300, 17, true}, {4096, 5, false}, {0, 0, false}};
  for (const char *file : files) {
    std::string bytes = Fixture(file);
    ASSERT_FALSE(bytes.empty()) << file;
    kvt::Image ref = Reference(std::string(file).substr(0, strlen(file) - 4) + ".ppm");
    std::string first;
    for (const auto &f : feeds) {
      Browser b;
      Boxes boxes;
      NPHInstance *inst = b.Show(bytes, NP_EMBED, Chunks(f.chunk, f.seed), f.known);
      ASSERT_TRUE(inst);
      CStreamImage *image = Browser::Image(inst);
      EXPECT_EQ(SS_END, image->State()) << file << " chunk " << f.chunk;
      EXPECT_TRUE(boxes.boxes.empty()) << file << ": " << boxes.last();
      kvt::Image got = DibImage(image->Dib());
      std::string rows(got.rows.begin(), got.rows.end());
      if (first.empty())
        first = rows;
      EXPECT_TRUE(rows == first) << file << " chunk " << f.chunk << " seed " << f.seed;
      /* ImageMagick reads the same file to the same picture */
      EXPECT_EQ(24, got.bits);
      EXPECT_LE(kvt::MaxDiff(got, ref), 1) << file << " against ImageMagick";
    }
  }
}

TEST(Stream, HeaderInPieces)
{
  Browser b;
  std::string bytes = Fixture("p97.jpg");
  NPHInstance *inst = b.Open();
  ASSERT_EQ(NPERR_NO_ERROR, b.host.StartStream(inst, "http://x/p.jpg", bytes, true, Chunks(1)));
  CStreamImage *image = Browser::Image(inst);
  /* a one-byte first write, and the rest of the header byte by byte: still asking */
  for (int i = 0; i < 40; i++) {
    ASSERT_EQ(1, b.host.StreamStep(inst));
    EXPECT_EQ(SS_QUERY, image->State()) << "after " << i + 1 << " bytes";
  }
  b.host.StreamAll(inst);
  EXPECT_EQ(KVXN13_TAG_JPEG, image->SourceTag());
  EXPECT_EQ(SS_END, image->State());
  EXPECT_EQ(1, image->PassCount());
}

TEST(Stream, ProgressivePassByPass)
{
  std::string bytes = Fixture("big_prog.jpg");
  Browser b;
  NPHInstance *inst = b.Open(NP_EMBED, NULL, Params(), RECT{0, 0, 640, 480});
  ASSERT_EQ(NPERR_NO_ERROR, b.host.StartStream(inst, "http://x/p.jpg", bytes, true, Chunks(1500)));
  CStreamImage *image = Browser::Image(inst);
  std::vector<kvt::Image> passes;
  int seen = 0;
  for (bool more = true; more;) {
    more = b.host.StreamStep(inst) != 0;
    if (image->PassCount() != seen) {
      seen = image->PassCount();
      passes.push_back(DibImage(image->Dib()));
    }
  }
  qvt::Pump();
  EXPECT_EQ(SS_END, image->State());
  EXPECT_TRUE(image->Progressive());
  ASSERT_GE(passes.size(), 3u) << "the picture shown pass by pass";
  kvt::Image final = DibImage(image->Dib());
  /* every pass comes closer to the finished picture, which is the one a single write gives */
  double previous = 1e9;
  for (size_t i = 0; i < passes.size(); i++) {
    double d = MeanDiff(passes[i], final);
    EXPECT_LE(d, previous) << "pass " << i + 1;
    previous = d;
  }
  EXPECT_GT(MeanDiff(passes[0], final), 1.0) << "the first pass is coarse";
  EXPECT_EQ(0.0, previous) << "the last pass is the picture";
  kvt::Image whole = DibImage(Browser::Image(b.Show(bytes))->Dib());
  EXPECT_EQ(0, kvt::MaxDiff(final, whole));
}

/* A file cut short ends with the stream: what arrived stays shown, nothing more is asked of
   the codec, and no notice is given (the data simply stops). A stream that ends before the
   picture's kind is known stays at the query. Arithmetic-coded data shows no sign of where it
   stops, so a file of it without its end marker is cut short too. */
TEST(Stream, EndsEarlyCleanly)
{
  std::string jpeg = Fixture("p97.jpg"), prog = Fixture("p97_prog.jpg"), arith = Fixture("p97_arith.jpg");
  std::string kvx = KvxOf(jpeg);
  ASSERT_FALSE(kvx.empty());
  ASSERT_FALSE(arith.empty());
  std::string arithNoEnd = arith.substr(0, arith.size() - 2);
  static const struct {
    int file;   /* 0 JPEG, 1 progressive, 2 KVX, 3 arithmetic without its end marker */
    int percent;  /* of the file that arrives */
    int state;
  } cases[] = {
      {0, 1, SS_QUERY}, {0, 60, SS_ERROR}, {1, 70, SS_ERROR}, {2, 3, SS_QUERY}, {2, 80, SS_ERROR}, {3, 100, SS_ERROR},
  };
  LONG before = NPHost::liveBlocks;
  for (const auto &c : cases) {
    const std::string &whole = c.file == 0 ? jpeg : c.file == 1 ? prog : c.file == 2 ? kvx : arithNoEnd;
    Browser b;
    Boxes boxes;
    size_t keep = whole.size() * c.percent / 100;
    NPHInstance *inst = b.Show(whole.substr(0, keep), NP_EMBED, Chunks(256));
    ASSERT_TRUE(inst);
    CStreamImage *image = Browser::Image(inst);
    EXPECT_EQ(c.state, image->State()) << c.file << " cut at " << keep;
    EXPECT_TRUE(image->StreamDone());
    EXPECT_TRUE(boxes.boxes.empty()) << c.file << " cut at " << keep << ": " << boxes.last();
    EXPECT_EQ(std::string::npos, b.host.lastStatus.find("MorvaneError")) << c.file << ": " << b.host.lastStatus;
    /* Save, Print and Wallpaper wait for a finished picture */
    HMENU menu = Browser::Record(inst)->view->BuildContextMenu();
    EXPECT_TRUE(GetMenuState(menu, IDM_WALLPAPER, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu, IDM_SAVE_AS, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(menu);
    if (c.file == 0 && c.percent == 60) {
      /* the rows that arrived are the finished picture's top rows, and stay */
      kvt::Image part = DibImage(image->Dib()), ref = Reference("p97.ppm");
      ASSERT_EQ(61, part.height);
      EXPECT_GT(image->RowsShown(), 0);
      int worst = 0;
      for (int y = 0; y < image->RowsShown() && y < 61; y++)
        for (int x = 0; x < 97; x++)
          for (int k = 0; k < 24; k += 8)
            worst = std::max(worst, abs((int)((part.Rgb(x, y) >> k) & 255) - (int)((ref.Rgb(x, y) >> k) & 255)));
      EXPECT_LE(worst, 1);
    }
  }
  EXPECT_EQ(before, NPHost::liveBlocks);
}

/* A file whose picture is whole but whose end marker is missing, or has bytes of no meaning
   in its place: when the browser ends the stream no byte will follow, and the picture is
   finished as the whole file's would be, however the bytes came. */
TEST(Stream, PictureWithoutItsEndMarker)
{
  std::string jpeg = Fixture("p97.jpg"), prog = Fixture("p97_prog.jpg"), grey = Fixture("p97_grey.jpg");
  std::string cmyk = Fixture("p97_cmyk.jpg"), kx2j = kvt::Encode(kvt::Decode(jpeg, 24), KVXN13_KIND_KX2J, 20, 24, 2);
  ASSERT_FALSE(cmyk.empty());
  ASSERT_FALSE(kx2j.empty());
  auto noEnd = [](const std::string &s) { return s.substr(0, s.size() - 2); };
  /* a KVX file whose payload lacks its end marker (the payload's length says so) */
  std::string kx2jNoEnd = noEnd(kx2j);
  DWORD payload = qvt::GetLe32(kx2j, 40) - 2;
  memcpy(&kx2jNoEnd[40], &payload, 4);
  const struct {
    const char *name;
    std::string file, whole;
    unsigned short mode;
  } cases[] = {
      {"baseline", noEnd(jpeg), jpeg, NP_EMBED},
      {"baseline, zeros in its place", noEnd(jpeg) + std::string(6, '\0'), jpeg, NP_EMBED},
      {"baseline, full page", noEnd(jpeg), jpeg, NP_FULL},
      {"grey", noEnd(grey), grey, NP_EMBED},
      {"CMYK", noEnd(cmyk), cmyk, NP_EMBED},
      {"progressive", noEnd(prog), prog, NP_EMBED},
      {"progressive, other bytes in its place", noEnd(prog) + "junk", prog, NP_FULL},
      {"KX2J, the payload's", kx2jNoEnd, kx2j, NP_EMBED},
  };
  for (const auto &c : cases) {
    ASSERT_FALSE(c.whole.empty()) << c.name;
    Browser b;
    /* one whole page at a time */
    NPHInstance *whole = b.Show(c.whole, c.mode);
    kvt::Image want = DibImage(Browser::Image(whole)->Dib());
    b.host.Destroy(whole);
    ASSERT_EQ(61, want.height) << c.name;
    static const struct {
      const char *what;
      int chunk;   /* bytes a write; -1: all but the last byte, then the last byte */
      unsigned seed;
      bool known;
    } feeds[] = {{"whole", 0, 0, true}, {"300-byte writes", 300, 0, true}, {"the last byte alone", -1, 0, true},
                 {"random writes, length not stated", 97, 5, false}};
    for (const auto &f : feeds) {
      Boxes boxes;
      DWORD chunk = f.chunk < 0 ? (DWORD)c.file.size() - 1 : (DWORD)f.chunk;
      NPHInstance *inst = b.Show(c.file, c.mode, Chunks(chunk, f.seed), f.known);
      ASSERT_TRUE(inst) << c.name << ", " << f.what;
      CStreamImage *image = Browser::Image(inst);
      EXPECT_EQ(SS_END, image->State()) << c.name << ", " << f.what;
      EXPECT_TRUE(boxes.boxes.empty()) << c.name << ", " << f.what << ": " << boxes.last();
      EXPECT_EQ(0, kvt::MaxDiff(DibImage(image->Dib()), want)) << c.name << ", " << f.what;
      /* a finished picture: Save, Print and Wallpaper are offered */
      HMENU menu = Browser::Record(inst)->view->BuildContextMenu();
      for (UINT id : {IDM_SAVE_AS, IDM_PRINT, IDM_WALLPAPER})
        EXPECT_FALSE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) << c.name << ", " << f.what << ": item " << id;
      DestroyMenu(menu);
      b.host.Destroy(inst);
    }
  }
  /* a stream the browser broke off ends nothing: the picture waits as it was */
  for (NPReason reason : {(NPReason)NPRES_USER_BREAK, (NPReason)NPRES_NETWORK_ERR}) {
    Browser b;
    Boxes boxes;
    NPHInstance *inst = b.Open();
    ASSERT_NO_FATAL_FAILURE(SendAllLeaveOpen(b.host, inst, noEnd(jpeg), true, 300));
    b.host.EndStream(inst, reason);
    CStreamImage *image = Browser::Image(inst);
    EXPECT_EQ(SS_WAIT_INPUT, image->State()) << "reason " << reason;
    EXPECT_FALSE(image->StreamDone());
    EXPECT_FALSE(image->Block().input.flags & KVXN13_QF_INPUT_COMPLETE) << "reason " << reason;
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.last();
  }
}

/* A KVX4 picture, which this codec library does not decode: the refusal's notice comes once,
   however the stream ends */
TEST(Stream, Kvx4RefusedOnce)
{
  std::string kvx4 = kvt::Encode(kvt::Decode(Fixture("p97.jpg"), 24), KVXN13_KIND_KX2J, 20, 24, 2);
  ASSERT_GT(kvx4.size(), 128u);
  memcpy(&kvx4[8], "KVX4", 4);
  for (NPReason reason : {(NPReason)NPRES_DONE, (NPReason)NPRES_USER_BREAK}) {
    Browser b;
    Boxes boxes;
    NPHInstance *inst = b.Open();
    ASSERT_NO_FATAL_FAILURE(SendAllLeaveOpen(b.host, inst, kvx4, true, 300));
    b.host.EndStream(inst, reason);
    CStreamImage *image = Browser::Image(inst);
    EXPECT_EQ(KVXN13_TAG_KVX4, image->SourceTag());
    EXPECT_EQ(SS_ERROR, image->State()) << "reason " << reason;
    ASSERT_EQ(1u, boxes.boxes.size()) << "reason " << reason;
    EXPECT_EQ("MorvaneError -1506/9", boxes.last());
  }
}

TEST(Stream, UnknownData)
{
  Browser b;
  Boxes boxes;
  std::string junk(3000, 'x');
  NPHInstance *inst = b.Show(junk);
  ASSERT_TRUE(inst);
  EXPECT_EQ(SS_ERROR, Browser::Image(inst)->State());
  ASSERT_EQ(2u, boxes.boxes.size());
  EXPECT_EQ("Unknown file type", boxes.boxes[0].text);
  EXPECT_EQ("MorvaneError 0/9", boxes.boxes[1].text);
  EXPECT_TRUE(boxes.boxes[0].nullCaption);
  EXPECT_EQ("MorvaneError 0/9", b.host.lastStatus) << "also on the status line";
}

/* A picture past the codec's caps is no damaged file: the notice says it is too large, or
   that there is not enough memory for it. 65500 x 65500 pixels pass the pixel cap of every
   build; 30000 x 30000 in colour pass the 64-bit build's pixel cap but not its output cap. */
TEST(Stream, PictureOverTheCapsSaysItIsTooLarge)
{
  static const struct {
    const char *name;
    std::string file;
  } cases[] = {
      {"65500 x 65500 grey", qvt::FlatJpeg(65500, 65500, 1, false)},
      {"30000 x 30000 colour", qvt::FlatJpeg(30000, 30000, 3, false)},
  };
  for (const auto &c : cases) {
    Browser b;
    Boxes boxes;
    NPHInstance *inst = b.Show(c.file);
    ASSERT_TRUE(inst) << c.name;
    EXPECT_EQ(SS_ERROR, Browser::Image(inst)->State()) << c.name;
    ASSERT_FALSE(boxes.boxes.empty()) << c.name;
    EXPECT_EQ(NPKT_SIZE_NOTICE(-1507), boxes.last()) << c.name;
    EXPECT_EQ(NPKT_SIZE_NOTICE(-1507), b.host.lastStatus) << c.name << ": also on the status line";
  }
}

/* A frame header naming quantisation table 20 for a component: the stream ends in its error,
   and the browser lives on */
TEST(Stream, TableNumberOutOfRange)
{
  std::string bytes = Fixture("p97.jpg");
  size_t sof = bytes.find("\xFF\xC0");
  ASSERT_NE(std::string::npos, sof);
  bytes[sof + 10 + 3 + 2] = 20;
  Browser b;
  Boxes boxes;
  NPHInstance *inst = b.Show(bytes, NP_EMBED, Chunks(300));
  ASSERT_TRUE(inst);
  EXPECT_EQ(SS_ERROR, Browser::Image(inst)->State());
  EXPECT_FALSE(boxes.boxes.empty());
}

/* Streams of the mutation runs that once stopped the plug-in (tests/npkvxj32/fixtures): each
   ends in the error notice however it arrives, and the page goes on showing pictures */
TEST(Stream, KeptMutatedFiles)
{
  static const char *const files[] = {"mutated_table_64_prog.jpg"};
  static const struct {
    const char *what;
    DWORD chunk;
    unsigned seed;
    bool known;
  } feeds[] = {
    {"whole", 0, 0, true},
    {"300-byte writes", 300, 0, true},
    {"random writes, length not stated", 97, 5, false},
  };
  for (const char *file : files) {
    std::string bytes = qvt::ReadFileBytes(qvt::SourceDir() + "\\tests\\npkvxj32\\fixtures\\" + file);
    ASSERT_FALSE(bytes.empty()) << file;
    for (const auto &f : feeds) {
      Browser b;
      Boxes boxes;
      NPHInstance *inst = b.Show(bytes, NP_EMBED, Chunks(f.chunk, f.seed), f.known);
      ASSERT_TRUE(inst) << file << ", " << f.what;
      EXPECT_EQ(SS_ERROR, Browser::Image(inst)->State()) << file << ", " << f.what;
      EXPECT_EQ(1u, boxes.boxes.size()) << file << ", " << f.what << ": " << boxes.last();
      NPHInstance *good = b.Show(Fixture("p97_prog.jpg"), NP_EMBED, Chunks(f.chunk, f.seed), f.known);
      ASSERT_TRUE(good) << file << ", " << f.what;
      EXPECT_EQ(SS_END, Browser::Image(good)->State()) << file << ", " << f.what << ": the next picture";
    }
  }
}

TEST(Stream, CommentsAndThumbnail)
{
  Browser b;
  NPHInstance *inst = b.Show(Fixture("comments.jpg"));
  ASSERT_TRUE(inst);
  CStreamImage *image = Browser::Image(inst);
  ASSERT_TRUE(image->Comment() != NULL);
  EXPECT_STREQ("first comment\r\nsecond comment\r\n", image->Comment());

  static const struct {
    const char *value;
    LONG width, height;
  } cases[] = {{"0", 97, 61}, {"1", 49, 31}, {"2", 25, 16}, {"3", 13, 8}};
  for (const auto &c : cases) {
    NPHInstance *t = b.Show(Fixture("p97.jpg"), NP_EMBED, NPHChunking(), true, "http://x/p.jpg",
                            Params{{"thumbnail", c.value}});
    CStreamImage *small = Browser::Image(t);
    EXPECT_EQ(SS_END, small->State());
    EXPECT_EQ(c.width, small->ImageWidth()) << "thumbnail " << c.value;
    EXPECT_EQ(c.height, small->ImageHeight()) << "thumbnail " << c.value;
    b.host.Destroy(t);
  }
}

static HWND PasswordDialog()
{
  return qvjt::FindCaption("Supply Password");
}

static int CountPasswordDialogs()
{
  struct Count {
    static BOOL CALLBACK Each(HWND w, LPARAM p)
    {
      char text[64];
      if (GetWindowTextA(w, text, sizeof(text)) && !strcmp(text, "Supply Password"))
        ++*(int *)p;
      return TRUE;
    }
  };
  int n = 0;
  EnumThreadWindows(GetCurrentThreadId(), Count::Each, (LPARAM)&n);
  return n;
}

static void Answer(HWND dialog, const char *password)
{
  SetDlgItemTextA(dialog, IDC_PASSWORD, password);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
  qvt::Pump();
}

TEST(Stream, ProtectedKvxAsksForThePassword)
{
  std::string jpeg = Fixture("p97.jpg");
  std::string open = KvxOf(jpeg), locked = KvxOf(jpeg, "secret12");
  ASSERT_FALSE(locked.empty());
  Browser b;
  Boxes boxes;
  kvt::Image want = DibImage(Browser::Image(b.Show(open))->Dib());
  NPHInstance *inst = b.Show(locked, NP_EMBED, Chunks(700));
  ASSERT_TRUE(inst);
  CStreamImage *image = Browser::Image(inst);
  EXPECT_EQ(KVXN13_TAG_KX2E, image->SourceTag());
  EXPECT_TRUE(image->Password().Asked());
  EXPECT_EQ(SS_INIT, image->State());
  HWND dialog = PasswordDialog();
  ASSERT_TRUE(dialog != NULL) << "Supply Password is open beside the page";
  EXPECT_EQ(8, (int)SendDlgItemMessageA(dialog, IDC_PASSWORD, EM_GETLIMITTEXT, 0, 0));

  /* typing: the ninth character is refused */
  HWND edit = GetDlgItem(dialog, IDC_PASSWORD);
  SetFocus(edit);
  for (const char *p = "123456789"; *p; p++)
    SendMessageA(edit, WM_CHAR, (WPARAM)*p, 1);
  char typed[16];
  GetWindowTextA(edit, typed, sizeof(typed));
  EXPECT_STREQ("12345678", typed);

  /* wrong (the first seven characters are not the password), then right */
  Answer(dialog, "secret1");
  EXPECT_EQ(1, CountPasswordDialogs()) << "the same dialog asks again";
  EXPECT_EQ(dialog, PasswordDialog());
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(SS_INIT, image->State());
  Answer(dialog, "secret12");
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_EQ(SS_END, image->State()) << "the whole picture decodes from the first byte";
  EXPECT_EQ(0, kvt::MaxDiff(DibImage(image->Dib()), want));
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.last();

  /* cancelling leaves the picture waiting */
  NPHInstance *again = b.Show(locked);
  HWND second = PasswordDialog();
  ASSERT_TRUE(second && second != dialog);
  SendMessageA(second, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(SS_INIT, Browser::Image(again)->State());
  EXPECT_TRUE(Browser::Image(again)->Password().Asked() && !Browser::Image(again)->Password().Given());
  b.host.Destroy(again);
  b.host.Destroy(inst);
  EXPECT_EQ(0, CountPasswordDialogs()) << "the dialogs go with their pictures";
}

TEST(Stream, KvxWithItsOwnPalette)
{
  std::string kvx = KvxOf(Fixture("p97.jpg"), NULL, 16);
  ASSERT_FALSE(kvx.empty());
  Browser b;
  for (unsigned short mode : {NP_EMBED, NP_FULL}) {
    NPHInstance *inst = b.Show(kvx, mode);
    CStreamImage *image = Browser::Image(inst);
    EXPECT_EQ(SS_END, image->State());
    EXPECT_TRUE(image->OwnPalette());
    EXPECT_EQ(8, image->SourceBits());
    EXPECT_EQ(mode == NP_FULL, image->Palette() != NULL) << "full page: the picture's palette for display";
    b.host.Destroy(inst);
  }
}

TEST(Stream, DisplayDepths)
{
  std::string jpeg = Fixture("p97.jpg");
  kvt::Image ref = Reference("p97.ppm");
  static const struct {
    int display;
    int platform;
    int bits;       /* of the DIB */
    bool copy24;    /* painted from a 24-bit copy */
    int tolerance;
  } cases[] = {
      {32, 3, 24, false, 1}, {24, 3, 24, false, 1}, {16, 3, 16, true, 8}, {16, 2, 16, false, 8}, {16, 1, 8, false, 255},
      {8, 3, 8, false, 255}, {4, 3, 4, false, 255},
  };
  for (const auto &c : cases) {
    CStreamImage::SetDisplayDepthForTest(c.display);
    Browser b;
    NPHInstance *inst = b.Open();
    CStreamImage *image = Browser::Image(inst);
    image->SetPlatformForTest(c.platform);
    b.host.StartStream(inst, "http://x/p.jpg", jpeg, true, Chunks(500));
    b.host.StreamAll(inst);
    CStreamImage::SetDisplayDepthForTest(0);
    EXPECT_EQ(SS_END, image->State()) << c.display;
    kvt::Image got = DibImage(image->Dib());
    EXPECT_EQ(c.bits, got.bits) << c.display << " bits, platform " << c.platform;
    EXPECT_EQ(c.copy24, image->Dib24() != NULL) << c.display << " bits, platform " << c.platform;
    EXPECT_EQ(c.bits <= 8, image->Palette() != NULL) << c.display;
    EXPECT_LE(kvt::MaxDiff(got, ref), c.tolerance) << c.display;
    if (image->Dib24()) {
      /* the copy holds the rows widened: each 5-bit value shifted up by 3 */
      kvt::Image wide = DibImage(image->Dib24());
      for (int y = 0; y < got.height; y += 9)
        for (int x = 0; x < got.width; x += 7)
          EXPECT_EQ(got.Rgb(x, y) & 0xF8F8F8, wide.Rgb(x, y)) << x << "," << y;
    }
  }
}

TEST(Stream, PaletteDisplayFullPageProgressiveHasALastPass)
{
  CStreamImage::SetDisplayDepthForTest(8);
  Browser b;
  NPHInstance *embedded = b.Show(Fixture("p97_prog.jpg"), NP_EMBED, Chunks(400));
  NPHInstance *full = b.Show(Fixture("p97_prog.jpg"), NP_FULL, Chunks(400));
  CStreamImage::SetDisplayDepthForTest(0);
  CStreamImage *e = Browser::Image(embedded), *f = Browser::Image(full);
  EXPECT_EQ(SS_END, e->State());
  EXPECT_EQ(SS_END, f->State());
  EXPECT_EQ(e->PassCount() + 1, f->PassCount()) << "one last pass with the picture's own colours";
  EXPECT_TRUE(f->Block().p.decode.flags & KVXN13_F_TWO_PASS);
}

TEST(Stream, OutputColourCountHeldToTheDepth)
{
  Browser b;
  NPHInstance *inst = b.Open();
  CStreamImage *image = Browser::Image(inst);
  static const struct {
    WORD bits;
    DWORD colours;
    DWORD kept;
  } cases[] = {{24, 200, 0}, {24, 300, 0}, {8, 300, 256}, {8, 0x10010, 16}, {4, 40, 16}, {4, 5, 5}, {16, 7, 0}};
  for (const auto &c : cases) {
    image->SetTarget(0, SaveRequest());
    memset(&image->BlockForTest().header, 0, sizeof(image->BlockForTest().header));
    image->BlockForTest().header.biSize = 40;
    image->BlockForTest().header.biWidth = 3;
    image->BlockForTest().header.biHeight = 2;
    image->BlockForTest().header.biBitCount = c.bits;
    image->BlockForTest().header.biClrUsed = c.colours;
    image->BlockForTest().output.flags = KVXN13_QF_REVERSE;
    ASSERT_EQ(0, image->AllocateOutput()) << c.bits;
    BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(image->Dib());
    EXPECT_EQ(c.kept, bi->biClrUsed) << c.bits << " bits, " << c.colours << " colours";
    /* the rows lie inside the block, and the codec's queue over them */
    BYTE *end = (BYTE *)bi + GlobalSize(image->Dib());
    EXPECT_LE(DIBBits(bi) + DIBImageSize(bi), end) << c.bits << " bits, " << c.colours << " colours";
    EXPECT_EQ(DIBBits(bi), image->BlockForTest().output.start);
    EXPECT_EQ(image->BlockForTest().output.end, image->BlockForTest().output.front) << "rows from the top down";
    GlobalUnlock(image->Dib());
  }
  /* the packed-DIB rules give 1-bit images no colour table: no such block is made */
  image->BlockForTest().header.biBitCount = 1;
  EXPECT_EQ(NPK_ERR_DIB, image->AllocateOutput());
}

TEST(Stream, OffScreenObjects)
{
  std::string jpeg = Fixture("p97.jpg");
  /* a transcode to progressive JPEG of the received bytes */
  {
    CStreamImage t;
    SaveRequest options;
    options.passes = 4;
    t.SetTarget(KVXN13_TAG_PJPG, options);
    ASSERT_TRUE(t.ReserveInput((DWORD)jpeg.size()));
    ASSERT_EQ(jpeg.size(), t.AppendInput(jpeg.data(), (DWORD)jpeg.size()));
    t.Run();
    EXPECT_EQ(SS_END, t.State());
    ASSERT_GT(t.Output().Held(), 100u);
    KVXN13_BLOCK q;
    std::string made((const char *)t.Output().Base(), t.Output().Held());
    ASSERT_TRUE(kvt::QueryFile(made, q));
    EXPECT_EQ(KVXN13_TAG_PJPG, q.header.biCompression);
    EXPECT_LE(kvt::MaxDiff(kvt::Decode(made, 24), kvt::Decode(jpeg, 24)), 0) << "the same coefficients";
  }
  /* a decode at the depth Save As asks for */
  for (int bits : {4, 8, 24}) {
    CStreamImage d;
    SaveRequest options;
    options.bmpBits = bits;
    d.SetTarget(0, options);
    d.AppendInput(jpeg.data(), (DWORD)jpeg.size());
    d.Run();
    EXPECT_EQ(SS_END, d.State()) << bits;
    EXPECT_EQ(bits, DibImage(d.Dib()).bits);
  }
}

TEST(Stream, NoMemoryForANewPictureStopsTheDecode)
{
  /* a progressive picture on an 8-bit full page: its last pass chooses its own colours and
     needs a new DIB; when none can be had the picture of the passes before stays whole and
     the decode stops */
  CStreamImage::SetDisplayDepthForTest(8);
  Browser b;
  Boxes boxes;
  NPHInstance *inst = b.Open(NP_FULL);
  CStreamImage *image = Browser::Image(inst);
  CStreamImage::FailDibForTest(2);
  ASSERT_EQ(NPERR_NO_ERROR, b.host.StartStream(inst, "http://x/p.jpg", Fixture("p97_prog.jpg"), true, Chunks(400)));
  b.host.StreamAll(inst);
  qvt::Pump();
  CStreamImage::FailDibForTest(0);
  CStreamImage::SetDisplayDepthForTest(0);
  EXPECT_EQ(SS_ERROR, image->State());
  ASSERT_TRUE(image->Dib() != NULL) << "the picture shown so far is kept";
  kvt::Image shown = DibImage(image->Dib());
  EXPECT_EQ(97, shown.width);
  EXPECT_EQ(61, shown.height);
  EXPECT_EQ(8, shown.bits);
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(NPKT_SIZE_NOTICE(-6703), boxes.last());
  /* the object goes without touching freed memory */
  b.host.Destroy(inst);
}

TEST(Stream, TooLongWhileAPasswordIsAwaitedIsAnAllocationFailure)
{
  /* the whole file has arrived and the codec asked for a password; more bytes than the
     buffer may hold follow: the notice names the allocation, not the codec's last word */
  std::string locked = KvxOf(Fixture("p97.jpg"), "secret12");
  Browser b;
  Boxes boxes;
  CStreamImage::SetInputLimitForTest((DWORD)locked.size() + 20000);
  NPHInstance *inst = b.Open();
  CStreamImage *image = Browser::Image(inst);
  ASSERT_NO_FATAL_FAILURE(SendAllLeaveOpen(b.host, inst, locked, false, 700));
  ASSERT_TRUE(image->Password().Asked());
  ASSERT_EQ(SS_INIT, image->State());
  std::string more(40000, '\0');
  EXPECT_EQ(-1, NPP_Write(&inst->npp, &inst->stream, (long)locked.size(), (long)more.size(), &more[0]));
  CStreamImage::SetInputLimitForTest(0);
  EXPECT_EQ(SS_ERROR, image->State());
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ(NPKT_SIZE_NOTICE(-5003), boxes.last());
  b.host.Destroy(inst);
}

TEST(Stream, PasswordGivenBeforeTheStreamEnds)
{
  /* every byte has arrived and the password is typed, but the browser ends the stream only
     afterwards (a slow network): the picture decodes when it does */
  std::string jpeg = Fixture("p97.jpg");
  std::string open = KvxOf(jpeg), locked = KvxOf(jpeg, "secret12");
  Browser b;
  Boxes boxes;
  kvt::Image want = DibImage(Browser::Image(b.Show(open))->Dib());
  NPHInstance *inst = b.Open();
  CStreamImage *image = Browser::Image(inst);
  ASSERT_NO_FATAL_FAILURE(SendAllLeaveOpen(b.host, inst, locked, true, 700));
  EXPECT_FALSE(image->StreamDone());
  HWND dialog = PasswordDialog();
  ASSERT_TRUE(dialog != NULL);
  Answer(dialog, "secret12");
  EXPECT_EQ(SS_INIT, image->State()) << "the stream has not ended: the password waits for it";
  b.host.EndStream(inst, NPRES_DONE);
  EXPECT_TRUE(image->StreamDone());
  EXPECT_EQ(SS_END, image->State());
  EXPECT_EQ(0, kvt::MaxDiff(DibImage(image->Dib()), want));
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.last();
}
