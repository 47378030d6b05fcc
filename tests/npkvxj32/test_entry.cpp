/* The interface layer: the exports' contract, instances, windows, streams and printing. */
#include <gtest/gtest.h>
#include <algorithm>
#include "npk_test.h"
#include "view.h"
#include "packdib.h"
#include "modal.h"

using namespace npkt;

// Calls the plug-in's exported entries and NPP_ functions directly, with Browser playing the host
// that owns the windows, the streams and the memory behind each record. Open makes an instance
// with its window and Show also feeds it a stream; the tests then reach the plug-in's record and
// image behind that instance and compare them with what the host sees. NPHost::liveBlocks outlives
// a single Browser, so memory checks take its value first and compare differences. Boxes collects
// the message boxes, which lets a test count them and read their text. Test settings held by the
// image class, such as the input limit, have to be put back before the next test.
TEST(EntryPoints, TablesAndVersions)
{
  // A null table is answered with an error code, so both entries have to check the pointer before
  // they read or write through it.
  EXPECT_EQ(NPERR_INVALID_FUNCTABLE_ERROR, NP_GetEntryPoints(NULL));
  EXPECT_EQ(NPERR_INVALID_FUNCTABLE_ERROR, NP_Initialize(NULL));

  NPPluginFuncs funcs;
  // The 0xCC fill makes event non-null beforehand, so the null check further down shows that
  // NP_GetEntryPoints cleared it and did not merely leave it alone.
  memset(&funcs, 0xCC, sizeof(funcs));
  funcs.size = 1234;   /* the browser's: left as it is */
  ASSERT_EQ(NPERR_NO_ERROR, NP_GetEntryPoints(&funcs));
  EXPECT_EQ(1234, funcs.size);
  // The version packs major in the high byte and minor in the low byte, so 0.9 is plain 9.
  EXPECT_EQ(9, funcs.version) << "major 0, minor 9";
  EXPECT_TRUE(funcs.newp && funcs.destroy && funcs.setwindow && funcs.newstream && funcs.destroystream &&
              funcs.asfile && funcs.writeready && funcs.write && funcs.print);
  EXPECT_TRUE(funcs.event == NULL);

  /* the notification entries come with a browser of minor version 9 */
  static const struct {
    unsigned short version;
    NPError result;
    bool notify;
  } cases[] = {
      {0x0009, NPERR_NO_ERROR, true},
      {0x000B, NPERR_NO_ERROR, true},
      {0x0008, NPERR_NO_ERROR, false},
      {0x0100, NPERR_INCOMPATIBLE_VERSION_ERROR, false},
      {0x0209, NPERR_INCOMPATIBLE_VERSION_ERROR, false},
  };
  for (const auto &c : cases) {
    // NP_Initialize receives just the browser's table, yet it changes these two fields of funcs,
    // so the plug-in must keep the pointer given to NP_GetEntryPoints and funcs must stay alive.
    // Both are preset to their state without notification, so nothing left by an earlier case can
    // pass for a result of this one.
    funcs.urlnotify = NULL;
    funcs.javaClass = (NPJavaRef)1;
    NPNetscapeFuncs browser;
    memset(&browser, 0, sizeof(browser));
    browser.size = sizeof(browser);
    browser.version = c.version;
    // The major number decides refusal: 0x0209 has minor 9 but major 2 and is turned away, while
    // 0x000B, major 0 and minor 11, is accepted.
    EXPECT_EQ(c.result, NP_Initialize(&browser)) << std::hex << c.version;
    EXPECT_EQ(c.notify, funcs.urlnotify != NULL) << std::hex << c.version;
    EXPECT_EQ(c.notify, funcs.javaClass == NULL) << std::hex << c.version << ": no Java class";
    int pm, pn, bm, bn;
    // This is asked after a refused start as well: the plug-in's own 0.9 must come back either
    // way, while the browser's numbers are compared just for an accepted version.
    NPN_Version(&pm, &pn, &bm, &bn);
    EXPECT_EQ(0, pm);
    EXPECT_EQ(9, pn);
    if (c.result == NPERR_NO_ERROR) {
      EXPECT_EQ(c.version >> 8, bm);
      EXPECT_EQ(c.version & 0xFF, bn);
      /* the newer browser entries are not called on an older browser */
      if (!c.notify) {
        // The browser table is zeroed, so its notification entry is null here. The wrapper has to
        // decide from the version, 8 being below 9, before it calls through the table.
        EXPECT_EQ(NPERR_INCOMPATIBLE_VERSION_ERROR, NPN_GetURLNotify(NULL, "x", "_top", NULL));
      }
      EXPECT_EQ(NPERR_NO_ERROR, NP_Shutdown());
    }
  }
}

TEST(EntryPoints, NullInstance)
{
  Browser b;
  NPStream stream;
  memset(&stream, 0, sizeof(stream));
  char data[4] = "abc";
  EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, NPP_New(NULL, NULL, NP_EMBED, 0, NULL, NULL, NULL));
  EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, NPP_Destroy(NULL, NULL));
  EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, NPP_SetWindow(NULL, NULL));
  EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, NPP_NewStream(NULL, NULL, &stream, FALSE, NULL));
  EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, NPP_DestroyStream(NULL, &stream, NPRES_DONE));
  // No room is offered without an instance, but bytes that arrive all the same are reported as
  // taken, 3 of 3. A negative count would tell the browser that the stream failed.
  EXPECT_EQ(0, NPP_WriteReady(NULL, &stream));
  EXPECT_EQ(3, NPP_Write(NULL, &stream, 0, 3, data));
  NPP_Print(NULL, NULL);
  NPP_URLNotify(NULL, "x", NPRES_DONE, NULL);
  EXPECT_TRUE(NPP_GetJavaClass() == NULL);
}

TEST(Instances, PageParameters)
{
  Browser b;
  static const struct {
    const char *name;
    const char *value;
    const char *source;   /* the image's source name afterwards */
    int thumbnail;
  } cases[] = {
      {"SRC", "http://www.example/pics/sea.jpg", "//www.example/pics/sea.jpg", 0},
      {"src", "file:C:\\pics\\sea.kvx", "C:\\pics\\sea.kvx", 0},
      {"Src", "C:\\pics\\sea.jpg", "C:\\pics\\sea.jpg", 0},
      {"THUMBNAIL", "3", "", 3},
      {"thumbnail", "2 pixels", "", 2},
      {"thumbnail", "big", "", 0},
      {"width", "300", "", 0},
  };
  for (const auto &c : cases) {
    // A fresh instance for each case means that the source name and thumbnail number come from
    // this one parameter and from no earlier one.
    NPHInstance *inst = b.Open(NP_EMBED, NULL, Params{{c.name, c.value}});
    ASSERT_TRUE(inst != NULL) << c.name;
    CStreamImage *image = Browser::Image(inst);
    EXPECT_STREQ(c.source, image->SourceName()) << c.name << "=" << c.value;
    EXPECT_EQ(c.thumbnail, image->Thumbnail()) << c.name << "=" << c.value;
    EXPECT_TRUE(image->IsDisplay());
    EXPECT_TRUE(image->Embedded());
    b.host.Destroy(inst);
  }
  /* a source's name and extension, for the menu and Save As */
  NPHInstance *inst = b.Open(NP_FULL, "http://host/a.b/photo.final.jpg");
  char name[64];
  // TRUE keeps the extension and FALSE cuts at the last dot, so "photo.final.jpg" becomes
  // "photo.final". The dot in the folder "a.b" plays no part, because the name starts after the
  // last slash.
  EXPECT_TRUE(Browser::Image(inst)->GetSourceName(name, sizeof(name), TRUE));
  EXPECT_STREQ("photo.final.jpg", name);
  Browser::Image(inst)->GetSourceName(name, sizeof(name), FALSE);
  EXPECT_STREQ("photo.final", name);
  EXPECT_FALSE(Browser::Image(inst)->Embedded());
}

TEST(Instances, MemoryBalancesAtDestroy)
{
  LONG before = NPHost::liveBlocks;
  {
    Browser b;
    NPHInstance *a = b.Show(Fixture("p97.jpg"));
    // This instance is not destroyed by hand. The balance after the scope shows that Browser's own
    // teardown destroys whatever is still open.
    NPHInstance *c = b.Show(Fixture("p97_prog.jpg"), NP_FULL);
    ASSERT_TRUE(a && c);
    // Two decoded pictures add exactly two blocks, so neither pixels nor stream bytes show up in
    // this count.
    EXPECT_EQ(before + 2, NPHost::liveBlocks) << "one record each";
    b.host.Destroy(a);
    EXPECT_EQ(before + 1, NPHost::liveBlocks);
  }
  EXPECT_EQ(before, NPHost::liveBlocks);
}

TEST(Instances, CodecMissingFailsTheInstance)
{
  Browser b;
  Boxes boxes;
  CodecKey key;
  static const struct {
    const char *folder;   /* NULL: no key at all */
    const char *message;
  } cases[] = {
      {NULL, "No registry entry for Morvane DLL location - reinstall plug-in"},
      {"C:\\nowhere", "Morvane DLL not found at location specified in registry\nC:\\nowhere\\kvxn13.dll\nReinstall plug-in"},
      /* a folder that with the file name would not fit a path */
      {"C:\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       "Morvane DLL not found at location specified in registry\nC:\\aaaa"},
      /* longer than the 255 bytes read: no usable entry */
      {"C:\\bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"
       "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"
       "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
       "No registry entry for Morvane DLL location - reinstall plug-in"},
  };
  for (const auto &c : cases) {
    if (c.folder)
      key.Set(c.folder);
    else
      key.Remove();
    boxes.clear();
    // Taken anew for each case, so a record left behind by one failure would be noticed in that
    // same case.
    LONG before = NPHost::liveBlocks;
    NPHInstance *inst = b.Open();
    EXPECT_TRUE(inst == NULL);
    EXPECT_EQ(NPERR_GENERIC_ERROR, b.host.lastError);
    EXPECT_EQ(before, NPHost::liveBlocks) << "the record is freed";
    ASSERT_EQ(1u, boxes.boxes.size()) << "one message, not one more at the teardown";
    // A find result of 0 means that the text starts with the expected message. The case with the
    // overlong folder relies on this, as it lists just the first few letters of the path.
    EXPECT_EQ(0u, boxes.last().find(c.message)) << boxes.last();
  }
  /* the instance keeps no record it could be reached through */
  key.Remove();
  // pdata starts as a made-up pointer, so finding it null after the failure proves that NPP_New
  // cleared it. Otherwise a later NPP call would take that value for a record.
  NPP_t npp = {(void *)0x1234, NULL};
  EXPECT_EQ(NPERR_GENERIC_ERROR, NPP_New((NPMIMEType) "image/jpeg", &npp, NP_EMBED, 0, NULL, NULL, NULL));
  EXPECT_TRUE(npp.pdata == NULL);
}

TEST(Windows, BindingAndGeometry)
{
  Browser b;
  NPHInstance *inst = b.Open();
  ASSERT_TRUE(inst);
  PluginInstance *record = Browser::Record(inst);
  // Record, view and image each hold the window handle, and they must agree: messages arrive
  // through the view while the image paints to its own target.
  EXPECT_EQ(inst->window, record->hwnd);
  EXPECT_TRUE(record->view && record->view->GetSafeHwnd() == inst->window);
  EXPECT_EQ(inst->window, record->image->PaintTarget());
  EXPECT_TRUE(record->frameHook == NULL) << "embedded: no frame hook";
  EXPECT_EQ(400, record->lastWidth);

  /* the same geometry again: no move, no repaint */
  UpdateWindow(inst->window);
  // The window has just been updated and has nothing left to paint, so an update region found
  // after this call could come from the call alone.
  EXPECT_EQ(NPERR_NO_ERROR, NPP_SetWindow(&inst->npp, &inst->npwin));
  RECT dirty;
  EXPECT_FALSE(GetUpdateRect(inst->window, &dirty, FALSE));
  /* a new size is applied and repainted */
  inst->npwin.width = 200;
  EXPECT_EQ(NPERR_NO_ERROR, NPP_SetWindow(&inst->npp, &inst->npwin));
  RECT r;
  GetClientRect(inst->window, &r);
  EXPECT_EQ(200, r.right);
  EXPECT_EQ(200, record->lastWidth);
  /* no window after binding: nothing changes */
  NPWindow none;
  memset(&none, 0, sizeof(none));
  // A null window on a bound instance is accepted but does not unbind it: the handle and the
  // remembered width of 200 both stay.
  EXPECT_EQ(NPERR_NO_ERROR, NPP_SetWindow(&inst->npp, &none));
  EXPECT_EQ(inst->window, record->hwnd);
  EXPECT_EQ(200, record->lastWidth);

  /* another window: the view moves over */
  HWND other = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, b.page, NULL, NULL, NULL);
  NPWindow w = inst->npwin;
  w.window = other;
  // All three holders of the handle have to switch in this one call. If the image kept the old
  // target, it would go on painting into a window the browser no longer uses for it.
  EXPECT_EQ(NPERR_NO_ERROR, NPP_SetWindow(&inst->npp, &w));
  EXPECT_EQ(other, record->hwnd);
  EXPECT_EQ(other, record->view->GetSafeHwnd());
  EXPECT_EQ(other, record->image->PaintTarget());
  inst->npwin = w;   /* the browser keeps what it gave */
  // The instance goes first, so the view can let go while its window still exists; the window is
  // destroyed after that.
  b.host.Destroy(inst);
  DestroyWindow(other);
}

TEST(Windows, ListOfInstances)
{
  Browser b;
  NPHInstance *first = b.Open();
  NPHInstance *second = b.Open(NP_EMBED, NULL, Params(), RECT{10, 320, 210, 420});
  ASSERT_TRUE(first && second);
  PluginInstance *r1 = Browser::Record(first), *r2 = Browser::Record(second);
  EXPECT_TRUE(r1->image != r2->image);
  // New instances join at the tail: the first one opened is the head and the second is its next.
  EXPECT_EQ(r1, NPK_FirstInstance());
  EXPECT_EQ(r2, r1->next);
  b.host.Destroy(first);
  // Removing the head has to move the list's start to its successor, or the list would begin at a
  // freed record.
  EXPECT_EQ(r2, NPK_FirstInstance());
  EXPECT_TRUE(r2->next == NULL);
}

TEST(Windows, SubclassFailureNotice)
{
  Browser b;
  Boxes boxes;
  NPHInstance *inst = b.Open();
  ASSERT_TRUE(inst);
  b.host.Destroy(inst);
  /* a handle that is no window cannot be subclassed */
  NPP_t npp = {NULL, NULL};
  // NPP_New is called directly because Browser would supply a real window, and this test needs to
  // hand over a bad one.
  ASSERT_EQ(NPERR_NO_ERROR, NPP_New((NPMIMEType) "image/jpeg", &npp, NP_EMBED, 0, NULL, NULL, NULL));
  NPWindow w;
  memset(&w, 0, sizeof(w));
  w.window = (void *)(INT_PTR)0x7FFF0123;
  w.width = w.height = 10;
  EXPECT_EQ(NPERR_GENERIC_ERROR, NPP_SetWindow(&npp, &w));
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("Error occurred in Velmiora Plugin.\nPlease report error number 1001.", boxes.last());
  EXPECT_EQ("Velmiora Plugin", boxes.boxes[0].caption);
  EXPECT_EQ((UINT)(MB_OK | MB_ICONSTOP), boxes.boxes[0].style);
  // A failed binding does not end the instance. The browser still destroys it, which must succeed
  // with no window bound and must clear pdata.
  EXPECT_EQ(NPERR_NO_ERROR, NPP_Destroy(&npp, NULL));
  EXPECT_TRUE(npp.pdata == NULL);
}

TEST(Windows, FullPageFrameHook)
{
  LONG before = NPHost::liveBlocks;
  Browser b;
  NPHInstance *inst = b.Show(Fixture("big.jpg"), NP_FULL);
  ASSERT_TRUE(inst);
  PluginInstance *record = Browser::Record(inst);
  ASSERT_TRUE(record->frameHook != NULL);
  EXPECT_EQ(1u, record->hookAttached);
  // The hook sits on the page window, not on the plug-in's own window, which is how the plug-in
  // learns of a close aimed at the page.
  EXPECT_EQ(b.page, record->frameHook->GetSafeHwnd());
  /* decoding ended: the view has its scroll bars for a picture larger than the page */
  LONG style = GetWindowLongA(inst->window, GWL_STYLE);
  EXPECT_TRUE(style & WS_VSCROLL);
  /* closing the page: the hook steps out first, then the page closes through its own
     procedure and the instance goes with it */
  SendMessageA(b.page, WM_CLOSE, 0, 0);
  // The record may still be read here because the page is not destroyed until the messages are
  // pumped. After Pump the instance is gone and record points to freed memory.
  EXPECT_EQ(0u, record->hookAttached);
  EXPECT_TRUE(IsWindow(b.page)) << "the close is passed on to the page's own procedure";
  qvt::Pump();
  EXPECT_FALSE(IsWindow(b.page));
  EXPECT_TRUE(b.host.instances.empty());
  // Browser is still alive at this point, so the balance shows that closing the page freed the
  // record, without help from Browser's destructor.
  EXPECT_EQ(before, NPHost::liveBlocks);
}

/* The browser opens a stream of that URL and stated length to the instance */
static void NewStream(NPHInstance *inst, NPStream *s, const char *url, unsigned long end)
{
  memset(s, 0, sizeof(*s));
  s->url = url;
  s->end = end;
  unsigned short type = NP_NORMAL;
  // A failed ASSERT returns from this helper alone. Callers therefore wrap the call in
  // ASSERT_NO_FATAL_FAILURE, or they would carry on with a stream that was never opened.
  ASSERT_EQ(NPERR_NO_ERROR, NPP_NewStream(&inst->npp, (NPMIMEType) "image/jpeg", s, FALSE, &type));
}

TEST(Streams, WriteReadyRoom)
{
  Browser b;
  static const struct {
    // An unknown length, 0, gets a default room of 10000; a known one is offered whole up to
    // 65000. 0xFFFFFFF8 would be -8 as a signed 32-bit number, so the length has to be compared
    // unsigned to end at the cap.
    unsigned long end;
    long ready;
  } cases[] = {{0, 10000}, {5000, 5000}, {200000, 65000}, {0xFFFFFFF8ul, 65000}};
  for (const auto &c : cases) {
    NPHInstance *inst = b.Open();
    NPStream s;
    ASSERT_NO_FATAL_FAILURE(NewStream(inst, &s, "http://x/y.jpg", c.end));
    EXPECT_EQ(c.ready, NPP_WriteReady(&inst->npp, &s)) << "length " << c.end;
    EXPECT_STREQ("http://x/y.jpg", Browser::Image(inst)->StreamUrl());
    EXPECT_STREQ("//x/y.jpg", Browser::Image(inst)->SourceName()) << "no SRC: the stream's URL";
    b.host.Destroy(inst);
  }
}

TEST(Streams, DeclaredLengthIsAHint)
{
  /* the server's length is its word only: nothing near it is reserved before the bytes
     come, and a stream longer or shorter than it still decodes */
  std::string jpeg = Fixture("p97.jpg");
  const DWORD ahead = 0x100000;   /* the most reserved ahead of the data */
  static const struct {
    // The loop below runs until the whole file is sent, so with a declared 100 bytes
    // NPP_WriteReady has to go on offering room after the hundredth.
    unsigned long declared;
    const char *name;
  } cases[] = {
    {200ul << 20, "far more than comes"},
    {0x0FFFFFF0ul, "just under the largest stream"},
    {100, "less than comes"},
    {0, "unknown"},
  };
  Browser b;
  Boxes boxes;
  for (const auto &c : cases) {
    NPHInstance *inst = b.Open();
    CStreamImage *image = Browser::Image(inst);
    NPStream s;
    ASSERT_NO_FATAL_FAILURE(NewStream(inst, &s, "http://x/y.jpg", c.declared));
    EXPECT_LE(image->Input().Capacity(), ahead) << c.name << ": before any byte";
    size_t sent = 0;
    while (sent < jpeg.size()) {
      long ready = NPP_WriteReady(&inst->npp, &s);
      ASSERT_GT(ready, 0) << c.name;
      // Never more than the offered room, and the last piece is whatever remains. Each write must
      // then be taken in full, since sent moves on by n.
      long n = (long)std::min((size_t)ready, jpeg.size() - sent);
      ASSERT_EQ(n, NPP_Write(&inst->npp, &s, (long)sent, n, &jpeg[sent])) << c.name;
      sent += (size_t)n;
      EXPECT_LE(image->Input().Capacity(), ahead) << c.name << " after " << sent << " bytes";
    }
    NPP_DestroyStream(&inst->npp, &s, NPRES_DONE);
    EXPECT_EQ(SS_END, image->State()) << c.name;
    // The held size follows the bytes that came and not the declared length, which differs from it
    // in all four cases.
    EXPECT_EQ(jpeg.size(), image->Input().Held()) << c.name;
    b.host.Destroy(inst);
  }
  /* a long stream grows its buffer with the data, a part at a time */
  NPHInstance *inst = b.Open();
  CStreamImage *image = Browser::Image(inst);
  NPStream s;
  ASSERT_NO_FATAL_FAILURE(NewStream(inst, &s, "http://x/long.jpg", 200ul << 20));
  // NPP_Write below gets ready bytes from the start of this block without clipping, so it must be
  // as large as the biggest room NPP_WriteReady offers, 65000.
  std::string chunk(65000, '\0');
  DWORD held = 0, most = 0;
  while (held < 3 * ahead) {
    long ready = NPP_WriteReady(&inst->npp, &s);
    ASSERT_GT(ready, 0);
    NPP_Write(&inst->npp, &s, (long)held, ready, &chunk[0]);
    held += (DWORD)ready;
    /* the room ahead of the data, at its largest */
    most = std::max(most, image->Input().Capacity() - held);
  }
  // By now held is at least 3 times ahead, so held is the larger bound: the spare room may equal
  // the data received but not pass it. The spare is computed unsigned, so a buffer smaller than
  // the data would wrap to a huge number and fail as well.
  EXPECT_LE(most, std::max(held, ahead)) << "grown with the data";
  b.host.Destroy(inst);
}

TEST(Streams, LostBufferStopsTheStream)
{
  Browser b;
  Boxes boxes;
  // The limit belongs to the class and not to one image, so it also holds for the second instance
  // below and has to be set back to 0 at the end.
  CStreamImage::SetInputLimitForTest(30000);
  std::string big = Fixture("big.jpg");
  NPHChunking chunks;
  chunks.chunk = 4000;
  /* the buffer cannot grow when the plug-in is asked for room: it stops the stream */
  NPHInstance *inst = b.Show(big, NP_EMBED, chunks, false);
  ASSERT_TRUE(inst);
  CStreamImage *image = Browser::Image(inst);
  EXPECT_EQ(1, b.host.streamsStopped);
  // The reason reaches the host as a network error, which keeps a stopped stream apart from one
  // that ended with NPRES_DONE.
  EXPECT_EQ(NPRES_NETWORK_ERR, inst->endReason);
  EXPECT_LT(inst->sent, big.size());
  EXPECT_EQ(SS_ERROR, image->State()) << "decoding does not go on from the middle";
  EXPECT_TRUE(image->Input().Handle() == NULL);
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ(NPKT_SIZE_NOTICE(-5003), boxes.last());

  /* bytes that cannot be kept are reported, not taken */
  boxes.clear();
  NPHInstance *other = b.Open();
  ASSERT_EQ(NPERR_NO_ERROR, b.host.StartStream(other, "http://x/big.jpg", big, false, NPHChunking()));
  EXPECT_EQ(5000, NPP_Write(&other->npp, &other->stream, 0, 5000, &big[0]));
  // 5000 bytes are held and 40000 more would make 45000, above the limit of 30000, so the write
  // answers -1 instead of keeping a part.
  EXPECT_EQ(-1, NPP_Write(&other->npp, &other->stream, 5000, 40000, &big[5000]));
  EXPECT_TRUE(other->stopAsked) << "the plug-in asks the browser to end the stream";
  // Ten bytes are refused for the state the image is in, not for their number. Taking them would
  // leave a gap after the lost bytes.
  EXPECT_EQ(-1, NPP_Write(&other->npp, &other->stream, 45000, 10, &big[45000])) << "and takes nothing more";
  EXPECT_EQ(SS_ERROR, Browser::Image(other)->State());
  // Two writes were refused, but the user is told once.
  EXPECT_EQ(1u, boxes.boxes.size());
  CStreamImage::SetInputLimitForTest(0);
}

TEST(Printing, ModeSelectsTheRecord)
{
  Browser b;
  NPHInstance *inst = b.Show(Fixture("p97.jpg"));
  ASSERT_TRUE(inst);
  HDC screen = GetDC(NULL);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 200, 150);
  ReleaseDC(NULL, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all = {0, 0, 200, 150};
  FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));

  /* a full-page record holds no place: the print setup opens (here cancelled), nothing is
     drawn from the record */
  NPPrint full;
  memset(&full, 0, sizeof(full));
  full.mode = NP_FULL;
  // The print record is a union, so mode decides which member holds the device context. Reading
  // the wrong one would take other fields for a handle.
  full.print.fullPrint.platformPrint = dc;
  // NPP_Print does not return while the setup dialog is open, so the answer has to be given from
  // inside the call: the second function gets the dialog's window and clicks Cancel.
  bool cancelled = AnswerPrintSetup([&] { NPP_Print(&inst->npp, &full); },
                                    [](HWND setup) { qvjt::Click(setup, IDCANCEL); });
  EXPECT_TRUE(cancelled) << "the print setup came up";
  EXPECT_FALSE(full.print.fullPrint.pluginPrinted) << "cancelled: no page printed";
  for (int x = 0; x < 200; x += 7)
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, x, x * 150 / 200)) << x;

  /* an embedded record: the grey outline, then the picture stretched into it */
  NPPrint embed;
  memset(&embed, 0, sizeof(embed));
  embed.mode = NP_EMBED;
  embed.print.embedPrint.window.x = 10;
  embed.print.embedPrint.window.y = 20;
  // 97 by 61 is the picture's own size, so the stretch changes nothing and each sampled pixel must
  // match exactly, with no tolerance for scaling.
  embed.print.embedPrint.window.width = 97;
  embed.print.embedPrint.window.height = 61;
  embed.print.embedPrint.platformPrint = dc;
  NPP_Print(&inst->npp, &embed);
  kvt::Image ref = DibImage(Browser::Image(inst)->Dib());
  int worst = 0;
  for (int y = 0; y < 61; y += 5)
    for (int x = 0; x < 97; x += 5) {
      COLORREF c = GetPixel(dc, 10 + x, 20 + y);
      uint32_t want = ref.Rgb(x, y);
      worst = std::max(worst, abs((int)GetRValue(c) - (int)(want >> 16)));
    }
  EXPECT_LE(worst, 0) << "the picture at its place, one to one";
  // The point just outside the corner at (10, 20) is still white, so neither the outline nor the
  // picture spills over the given rectangle.
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 9, 19));
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

TEST(Windows, WindowGoneBeforeDestroy)
{
  /* a browser may take the plug-in's window away before it destroys the instance */
  LONG before = NPHost::liveBlocks;
  Browser b;
  // The locked picture leaves its password dialog open when Show returns, so the window disappears
  // while a second window of the plug-in is still up.
  NPHInstance *inst = b.Show(KvxOf(Fixture("p97.jpg"), "secret12"), NP_FULL);
  ASSERT_TRUE(inst);
  ASSERT_TRUE(Browser::Image(inst)->PasswordDialog() != NULL);
  DestroyWindow(inst->window);
  // The host's copy of the handle is cleared too, so that Destroy does not work on a window that
  // no longer exists.
  inst->window = NULL;
  EXPECT_TRUE(Browser::Record(inst)->view->GetSafeHwnd() == NULL) << "the view let go of its window";
  EXPECT_EQ(NPERR_NO_ERROR, b.host.Destroy(inst));
  EXPECT_EQ(before, NPHost::liveBlocks);
  EXPECT_FALSE(qvjt::FindCaption("Supply Password"));
}
