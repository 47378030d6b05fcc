/* The host-service messages, sent through IMGHOST's QV_HostService to the live frame of the
   program started in-process: each answer and each out field. */
#include "host_support.h"
#include "qvglobals.h"
#include "host.h"
#include "frame.h"
#include "imagerec.h"
#include "imagewnd.h"
#include "fmt.h"
#include "loadinfo.h"
#include "thermo.h"
#include "batchrun.h"
#include "msg.h"
#include "medcut.h"
#include <direct.h>
#include <string.h>
#include <functional>

namespace {

// Each fixture test starts the program in this process, loads IMGHOST and makes one image window
// to question. A request travels as a QVMPARAMS block to the frame; the answer comes back as the
// LRESULT, in the block's own fields, or in buffers the block points to. Several services answer 0
// whether or not they acted, so those tests look at the window, record or global state afterwards.
// The staged median cut needs its calls in order, from begin to end. The last two tests start no
// program and call the HSV_ functions directly.
class Services : public testing::Test {
protected:
  void SetUp() override
  {
    // The program must run before IMGHOST is attached, and both before the window is made. A
    // failed ASSERT here ends SetUp, and googletest then skips the test body, so the tests may
    // rely on a live frame and window.
    ASSERT_TRUE(prog.Start("/NOLOGO"));
    prog.UseHost(qvh::Folder("real"));
    ASSERT_TRUE(HST_IsLoaded()) << "the IMGHOST of " << qvh::Folder("real");
    window = qvh::ImageWindow("Z:\\nowhere\\picture.bmp", qvh::Picture(6, 4));
    ASSERT_TRUE(window != NULL && IMW_GetHDib(window) != NULL);
    // The window is made from a picture in memory, not loaded from its path, so type, depth and
    // colour flag are set by hand. ImageWindowQueries expects exactly these values back.
    IMW_SetType(window, FMT_TypeIndexBMP);
    IMW_SetField(window, IMW_BITCOUNT, 24);
    IMW_SetFlag(window, IMF_COLOR, 1);
  }

  // Sends a block that is zero except for the four given fields. The block is local and is dropped
  // on return, so this suits only services whose answer is the return value.
  LRESULT Send(UINT msg, HWND hwnd, DWORD field = 0, DWORD_PTR value = 0, DWORD flag = 0)
  {
    QVMPARAMS p;
    memset(&p, 0, sizeof(p));
    p.hWnd = hwnd;
    p.nField = field;
    p.dwValue = value;
    p.nFlag = flag;
    return prog.Service(msg, &p);
  }

  // Like Send, for services that work on a type index, a type id or a text. The block is copied to
  // `out` after the call, so a caller can read fields the service changed. `text` must be
  // writable, because QVM_GetTypeExtension writes into it.
  LRESULT SendType(UINT msg, LONG index, LONG id, QVMPARAMS *out = NULL, LPSTR text = NULL)
  {
    QVMPARAMS p;
    memset(&p, 0, sizeof(p));
    p.nTypeIndex = index;
    p.nTypeId = id;
    p.lpszFile = text;
    LRESULT r = prog.Service(msg, &p);
    if (out)
      *out = p;
    return r;
  }

  // Members are built in this order and destroyed in reverse, so the log exists before the program
  // starts and outlives it.
  qvh::CallLog log;
  qvt::InProcessProgram prog{qvt::InProcessProgram::kBoxesRecorded};
  HWND window = NULL;
};

// Indexes into the `targets` array of ImageWindowQueries; the two must keep the same order.
// TO_FRAME is 1 and picks hwndFrame, TO_NONE is 3 and picks NULL.
enum { TO_IMAGE, TO_FRAME, TO_CLIENT, TO_NONE };

TEST_F(Services, ImageWindowQueries)
{
  HWND targets[] = {window, hwndFrame, hwndMDIClient, NULL};
  const LRESULT bmp = FMT_TypeIndexBMP;
  struct Row {
    const char *what;
    UINT msg;
    int target;
    DWORD field;
    DWORD_PTR value;
    LRESULT want;
  };
  // Expected handles and flags are read straight from the window's record while the table is
  // built. A window that holds no image answers 0, except for QVM_GetWindowType: type indexes
  // start at 0, so "no type" has to be -1. The field 0xFFFFFFFC is -4 when taken as signed, so a
  // check against the upper end alone would let it through if it compared signed values.
  const Row rows[] = {
    {"depth field", QVM_GetInfo, TO_IMAGE, IMW_BITCOUNT, 0, 24},
    {"type field", QVM_GetInfo, TO_IMAGE, IMW_TYPE, 0, bmp},
    {"flags field", QVM_GetInfo, TO_IMAGE, IMW_FLAGS, 0, (LRESULT)IMW_GetField(window, IMW_FLAGS)},
    {"image field", QVM_GetInfo, TO_IMAGE, IMW_HDIB, 0, (LRESULT)IMW_GetHDib(window)},
    {"field between two", QVM_GetInfo, TO_IMAGE, 26, 0, 0},
    {"field past the record", QVM_GetInfo, TO_IMAGE, 68, 0, 0},
    {"negative field", QVM_GetInfo, TO_IMAGE, 0xFFFFFFFC, 0, 0},
    {"field of the frame", QVM_GetInfo, TO_FRAME, IMW_BITCOUNT, 0, 0},
    {"field of the MDI client", QVM_GetInfo, TO_CLIENT, IMW_BITCOUNT, 0, 0},
    {"field of no window", QVM_GetInfo, TO_NONE, IMW_BITCOUNT, 0, 0},
    {"colour flag", QVM_GetFlag, TO_IMAGE, 0, IMF_COLOR, 1},
    {"movie flag", QVM_GetFlag, TO_IMAGE, 0, IMF_MOVIE, 0},
    {"any of a mask", QVM_GetFlag, TO_IMAGE, 0, IMF_MOVIE | IMF_COLOR, 1},
    {"flag of the frame", QVM_GetFlag, TO_FRAME, 0, IMF_COLOR, 0},
    {"image", QVM_GetHDib, TO_IMAGE, 0, 0, (LRESULT)IMW_GetHDib(window)},
    {"image of the frame", QVM_GetHDib, TO_FRAME, 0, 0, 0},
    {"display palette", QVM_GetHPalette, TO_IMAGE, 0, 0, (LRESULT)IMW_GetHPalette(window)},
    {"display bitmap", QVM_GetHBitmap, TO_IMAGE, 0, 0, (LRESULT)IMW_GetHBitmap(window)},
    {"palette of the frame", QVM_GetHPalette, TO_FRAME, 0, 0, 0},
    {"window type", QVM_GetWindowType, TO_IMAGE, 0, 0, bmp},
    {"type of the frame", QVM_GetWindowType, TO_FRAME, 0, 0, -1},
    {"image window", QVM_IsImageWindow, TO_IMAGE, 0, 0, 1},
    {"the frame", QVM_IsImageWindow, TO_FRAME, 0, 0, 0},
    {"the MDI client", QVM_IsImageWindow, TO_CLIENT, 0, 0, 0},
    {"no window", QVM_IsImageWindow, TO_NONE, 0, 0, 0},
    {"copy of the frame's image", QVM_CopyHDib, TO_FRAME, 0, 0, 0},
  };
  for (const Row &r : rows)
    EXPECT_EQ(r.want, Send(r.msg, targets[r.target], r.field, r.value)) << r.what;

  /* the services of the plug-ins, as they call them */
  typedef DWORD_PTR (*GetInfoFn)(HWND, DWORD);
  typedef DWORD (*GetFlagFn)(HWND, DWORD);
  // The exports are found by name, so the compiler cannot check these signatures; they have to
  // agree with IMGHOST's own. QV_GetInfo returns a DWORD_PTR because a field may hold a handle.
  GetInfoFn getInfo = (GetInfoFn)(void *)GetProcAddress(prog.Host(), "QV_GetInfo");
  GetFlagFn getFlag = (GetFlagFn)(void *)GetProcAddress(prog.Host(), "QV_GetFlag");
  ASSERT_TRUE(getInfo && getFlag);
  EXPECT_EQ(24u, getInfo(window, IMW_BITCOUNT));
  EXPECT_EQ(0u, getInfo(hwndFrame, IMW_BITCOUNT));
  EXPECT_EQ(1u, getFlag(window, IMF_COLOR));
}

// The steps share one window and build on each other: fields and flags first, then copies, then
// the edit, and the record is cleared only when nothing needs its contents any more.
TEST_F(Services, ImageWindowChanges)
{
  /* fields: a known id is written, any other writes nothing */
  IMAGEREC before = *IMW_GetRecord(window);
  // The answer is 0 for a refused field as well as for a written one, so only the comparison of
  // the whole record shows that nothing changed.
  EXPECT_EQ(0, Send(QVM_SetInfo, window, 6, 99));
  EXPECT_EQ(0, Send(QVM_SetInfo, window, 0x44, 99));
  EXPECT_EQ(0, memcmp(&before, IMW_GetRecord(window), sizeof(before))) << "ids 6 and 68 write nothing";
  EXPECT_EQ(0, Send(QVM_SetInfo, hwndFrame, IMW_NOSAVEOPTS, 7));
  EXPECT_EQ(0, Send(QVM_SetInfo, window, IMW_NOSAVEOPTS, 7));
  EXPECT_EQ(7u, IMW_GetField(window, IMW_NOSAVEOPTS));

  /* flags: 1 sets, anything else clears */
  EXPECT_EQ(0, Send(QVM_SetFlag, window, 0, IMF_SPARE, 1));
  EXPECT_EQ(1, IMW_TestFlag(window, IMF_SPARE));
  // The flag is still set from the step before, so this shows that 2 really clears it and does not
  // merely leave it alone.
  EXPECT_EQ(0, Send(QVM_SetFlag, window, 0, IMF_SPARE, 2));
  EXPECT_EQ(0, IMW_TestFlag(window, IMF_SPARE));

  /* copies belong to the sender */
  HDIB own = IMW_GetHDib(window);
  qvt::DibHolder copy;
  copy.h = (HGLOBAL)Send(QVM_CopyHDib, window);
  ASSERT_TRUE(copy.h != NULL);
  EXPECT_NE(own, copy.h);
  std::string why;
  EXPECT_TRUE(qvh::SameImage(own, copy.h, &why)) << why;
  HPALETTE pal = (HPALETTE)Send(QVM_CopyHPalette, window);
  // The palette must be a different handle from the window's own, or the DeleteObject below would
  // destroy the one the window draws with.
  EXPECT_TRUE(pal != NULL && pal != IMW_GetHPalette(window));
  if (pal)
    DeleteObject(pal);

  /* an edit: the window takes the image, the old one becomes the undo image */
  HGLOBAL edit = qvh::Picture(3, 2);
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.hWnd = window;
  p.hDib = edit;
  // From here the handle belongs to the window, and the test must not free it. The same block is
  // sent again below to offer the window the image it already holds.
  EXPECT_EQ(0, prog.Service(QVM_SetHDib, &p));
  EXPECT_EQ(edit, IMW_GetHDib(window));
  EXPECT_EQ(1, IMW_TestFlag(window, IMF_MODIFIED));
  /* the image it holds already is not taken twice */
  EXPECT_EQ(0, prog.Service(QVM_SetHDib, &p));
  EXPECT_EQ(edit, IMW_GetHDib(window));
  // GlobalSize gives 0 for a handle that has been freed. Had the second send treated the image as
  // a new one, the current image would also have become the undo image.
  EXPECT_TRUE(GlobalSize(edit) != 0) << "the image is still alive";
  /* the frame takes nothing */
  qvt::DibHolder stray;
  // The frame refuses this image, so it stays the test's and is kept in a holder, unlike `edit`.
  stray.h = qvh::Picture(2, 2);
  p.hWnd = hwndFrame;
  p.hDib = stray.h;
  EXPECT_EQ(0, prog.Service(QVM_SetHDib, &p));
  EXPECT_EQ(0, prog.Service(QVM_AttachHDib, &p));
  EXPECT_EQ(edit, IMW_GetHDib(window));

  /* a zeroed record */
  EXPECT_EQ(0, Send(QVM_CreateRecord, window));
  EXPECT_EQ(0u, IMW_GetField(window, IMW_BITCOUNT));
  EXPECT_TRUE(IMW_GetHDib(window) == NULL);

  /* new windows */
  HWND empty = (HWND)Send(QVM_NewWindow, NULL);
  EXPECT_EQ(1, Send(QVM_IsImageWindow, empty));
  // mcs.lParam points at this structure, so it must live until the window is made. The request is
  // sent, not posted, so a local variable lives long enough.
  IMAGECREATE ic = {IMAGECREATE_IMAGE, 0, qvh::Picture(2, 2)};
  MDICREATESTRUCTA mcs;
  memset(&mcs, 0, sizeof(mcs));
  mcs.szClass = IMW_CLASSNAME;
  mcs.szTitle = "made by the host";
  mcs.hOwner = hInst;
  mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
  mcs.lParam = (LPARAM)&ic;
  HWND made = (HWND)Send(QVM_MDICreate, NULL, 0, (DWORD_PTR)&mcs);
  ASSERT_EQ(1, Send(QVM_IsImageWindow, made));
  // The new window holds the very handle it was given, not a copy.
  EXPECT_EQ(ic.hDib, IMW_GetHDib(made));
  EXPECT_EQ(0, Send(QVM_MDICreate, NULL, 0, 0)) << "no creation block";
}

TEST_F(Services, FileTypeQueries)
{
  /* a type with a four-character extension, as a plug-in could register it directly */
  BYTE caps[FMT_CAPS_SLOTS] = {0};
  // Adding the type moves the end of the type table, so FMT_GetLastIndex is read only afterwards.
  // Otherwise `last + 1` would name this type and not an index past the end.
  int jpeg = FMT_AddType(FTK_IMAGE, "JPEG", "JPEG - long extension", FMT_NoLoader, FMT_NoSaver,
                         FMT_ValidatePlugin, caps, NULL, 777);
  ASSERT_GE(jpeg, 0);
  const LONG bmp = FMT_TypeIndexBMP, eps = FMT_TypeIndexEPS, last = FMT_GetLastIndex();
  const LONG bmpId = (LONG)FMT_GetTypeId(bmp);
  struct Row {
    const char *what;
    UINT msg;
    LONG index, id;
    const char *text;
    LRESULT want;
    const char *wantText;
  };
  // The two lookups report failure differently: an unknown id gives index -1, while an index
  // outside the table gives id 0. Rows with `wantText` expect the service to write a text; the x's
  // they start with show that an unknown id empties the buffer and does not leave it untouched.
  const Row rows[] = {
    {"index of the BMP id", QVM_TypeIndexFromId, 0, bmpId, NULL, bmp, NULL},
    {"index of id -1", QVM_TypeIndexFromId, 0, -1, NULL, -1, NULL},
    {"index of an unknown id", QVM_TypeIndexFromId, 0, 999999, NULL, -1, NULL},
    {"id of the BMP index", QVM_TypeIdFromIndex, bmp, 0, NULL, bmpId, NULL},
    {"id of index -1", QVM_TypeIdFromIndex, -1, 0, NULL, 0, NULL},
    {"id past the end", QVM_TypeIdFromIndex, last + 1, 0, NULL, 0, NULL},
    {"extension of BMP", QVM_GetTypeExtension, 0, bmpId, "xxxxxxx", 0, "BMP"},
    {"four characters cut to three", QVM_GetTypeExtension, 0, 777, "xxxxxxx", 0, "JPE"},
    {"extension of an unknown id", QVM_GetTypeExtension, 0, 4242, "xxxxxxx", 0, ""},
    {"type of a BMP name", QVM_TypeFromFileName, 0, 0, "C:\\A\\PICTURE.bmp", bmp, NULL},
    {"type of an unknown extension", QVM_TypeFromFileName, 0, 0, "C:\\A\\PICTURE.zzz", -1, NULL},
    {"type of a name without extension", QVM_TypeFromFileName, 0, 0, "C:\\A\\PICTURE", -1, NULL},
    {"type of no name", QVM_TypeFromFileName, 0, 0, NULL, -1, NULL},
    {"BMP loads", QVM_TypeHasLoader, bmp, 0, NULL, 1, NULL},
    {"EPS does not load", QVM_TypeHasLoader, eps, 0, NULL, 0, NULL},
    {"index -1 does not load", QVM_TypeHasLoader, -1, 0, NULL, 0, NULL},
    {"index past the end", QVM_TypeHasLoader, last + 1, 0, NULL, 0, NULL},
  };
  for (const Row &r : rows) {
    // Eight bytes hold the seven x's and the end. For id 777 the service must turn them into "JPE"
    // and an end, dropping the fourth letter of "JPEG".
    char buffer[8] = "";
    if (r.text)
      lstrcpynA(buffer, r.text, sizeof(buffer));
    std::string name = r.text ? r.text : "";
    QVMPARAMS out;
    // A row that expects a text gets the buffer, a row that supplies a name gets a writable copy
    // of it, and a row without a text passes NULL.
    char *text = r.text ? (r.wantText ? buffer : &name[0]) : NULL;
    EXPECT_EQ(r.want, SendType(r.msg, r.index, r.id, &out, text)) << r.what;
    if (r.wantText) {
      EXPECT_STREQ(r.wantText, buffer) << r.what;
    }
  }

  /* save capabilities by depth slot */
  struct Caps {
    // `slot` counts depths, not bits: slot 4 is 24 bits. Slots 6 and -1 fall outside the table
    // and, like a type index outside the type table, must answer 0 for every mask.
    LONG index;
    DWORD_PTR slot, mask;
    LRESULT want;
  } caps2[] = {
    {bmp, 4, CAPS_COLOR, 1}, {bmp, 4, CAPS_COMPRESSED, 0}, {bmp, 6, CAPS_COLOR, 0},
    {bmp, (DWORD_PTR)-1, CAPS_COLOR, 0}, {-1, 4, CAPS_COLOR, 0}, {last + 1, 4, CAPS_COLOR, 0},
  };
  for (const Caps &c : caps2) {
    QVMPARAMS p;
    memset(&p, 0, sizeof(p));
    p.nTypeIndex = c.index;
    p.dwValue = c.slot;
    p.dwValue2 = c.mask;
    EXPECT_EQ(c.want, prog.Service(QVM_TestSaveCaps, &p))
        << "type " << c.index << " slot " << (long long)c.slot << " mask " << c.mask;
  }

  /* the current types by id */
  FMT_SetLoadType(bmp);
  FMT_SetSaveType(hwndFrame, FMT_TypeIndexTGA);
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  EXPECT_EQ(0, prog.Service(QVM_GetCurrentTypes, &p));
  EXPECT_EQ((DWORD_PTR)bmpId, p.dwValue);
  EXPECT_EQ((DWORD_PTR)FMT_GetTypeId(FMT_TypeIndexTGA), p.dwValue2);
  // With no load type chosen the service reports id 0, the same answer QVM_TypeIdFromIndex gives
  // for index -1.
  FMT_SetLoadType(-1);
  EXPECT_EQ(0, prog.Service(QVM_GetCurrentTypes, &p));
  EXPECT_EQ(0u, p.dwValue) << "a load type not set yet";
}

TEST_F(Services, FrameFacts)
{
  char product[64] = "", settings[64] = "";
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.lpszFile = product;
  p.lpData = settings;
  EXPECT_EQ(0x10010332, prog.Service(QVM_GetProductInfo, &p));
  EXPECT_STREQ("Quorvale", product);
  EXPECT_STREQ("Quorvale", settings);
  // Both pointers are NULL now; the number must still come back and no text be written.
  memset(&p, 0, sizeof(p));
  EXPECT_EQ(0x10010332, prog.Service(QVM_GetProductInfo, &p)) << "no buffers";

  /* the plug-ins' view of the product: the name and the version of the settings */
  typedef void (*ProductFn)(DWORD, LPSTR, LPSTR);
  ProductFn info = (ProductFn)(void *)GetProcAddress(prog.Host(), "QV_GetProductInfo");
  ASSERT_TRUE(info != NULL);
  info(0, product, settings);
  EXPECT_STREQ("Quorvale", product);
  // The second text differs by route: the message gives the name "Quorvale" again, while this
  // export gives the version under which the settings are stored.
  EXPECT_STREQ("3.50", settings);

  struct Row {
    const char *what;
    UINT msg;
    LRESULT want;
  } rows[] = {
    {"version", QVM_GetVersion, 0x0101010A},
    {"MDI client", QVM_GetMDIClient, (LRESULT)hwndMDIClient},
    {"batch mode", QVM_GetBatchMode, 0},
    {"batch session", QVM_GetBatchSession, (LRESULT)BAT_GetSession()},
    {"close all", QVM_QueryCloseAll, 1},
    {"0x1641", 0x1641, 0},
    {"0x1661", 0x1661, 0},
    {"0x1662", 0x1662, 0},
    {"0x166D", 0x166D, 0},
  };
  for (const auto &r : rows) {
    memset(&p, 0, sizeof(p));
    // The value fields start out as 0x11, so a service that merely handed one of them back could
    // not pass for one that answers 0.
    p.dwValue = p.dwValue2 = p.dwValue3 = p.dwValue4 = 0x11;
    EXPECT_EQ(r.want, prog.Service(r.msg, &p)) << r.what;
  }

  /* the numbers without a handler go to the frame's default processing */
  static const UINT unhandled[] = {0x1640, 0x1647, 0x1656, 0x1664, 0x1674, 0x1676, 0x1678,
                                   0x1679, 0x167A};
  // Walks the whole block of numbers and calls MAI_ServiceMessage directly, because its return
  // value tells whether a handler took the message; a sent message shows only the result. Three
  // numbers are skipped: QVM_NewWindow, for one, makes a window at each call. A number newly given
  // a handler must be taken out of `unhandled`.
  for (UINT m = QVM_BASE; m <= QVM_LAST; m++) {
    bool none = false;
    for (UINT u : unhandled)
      none = none || u == m;
    if (m == QVM_OpenFile || m == QVM_NewWindow || m == QVM_SaveAs)
      continue;
    memset(&p, 0, sizeof(p));
    LRESULT r = 0;
    EXPECT_EQ(!none, MAI_ServiceMessage(hwndFrame, m, 0, (LPARAM)&p, &r) != FALSE)
        << std::hex << "0x" << m << (none ? " goes to the default processing" : " has a handler");
  }
  for (UINT u : unhandled) {
    memset(&p, 0, sizeof(p));
    // The same message given to DefFrameProcA directly supplies the expected result, so no fixed
    // value is assumed for it.
    EXPECT_EQ(DefFrameProcA(hwndFrame, hwndMDIClient, u, 0, (LPARAM)&p), prog.Service(u, &p))
        << std::hex << "0x" << u;
  }
  EXPECT_EQ(0, prog.Service(QVM_BASE - 1, &p)) << "below the block";
  EXPECT_EQ(0, prog.Service(QVM_LAST + 1, &p)) << "above the block";

  /* without a block, no number reads or writes one */
  for (UINT m = QVM_BASE; m <= QVM_LAST; m++)
    if (m != QVM_OpenFile && m != QVM_NewWindow && m != QVM_QueryCloseAll)
      SendMessageA(hwndFrame, m, 0, 0);

  /* batch state, both ways */
  memset(&p, 0, sizeof(p));
  p.nFlag = 1;
  EXPECT_EQ(0, prog.Service(QVM_SetBatchMode, &p));
  EXPECT_NE(0, prog.Service(QVM_GetBatchMode, &p));
  // The mode set through the message must also show in the batch module's own state, not just in
  // the matching query.
  EXPECT_NE(0, BAT_IsHostBatch());
  p.nFlag = 0;
  prog.Service(QVM_SetBatchMode, &p);
  EXPECT_EQ(0, prog.Service(QVM_GetBatchMode, &p));
  // The cancel request travels in dwValue, whereas the batch mode above travels in nFlag.
  p.dwValue = 1;
  EXPECT_EQ(0, prog.Service(QVM_SetBatchCancel, &p));
  EXPECT_EQ(1, MSG_GetBatchCancel());
  // The cancel state belongs to the whole process, so it is cleared here and does not reach later
  // tests.
  MSG_ClearBatchCancel();

  /* the program's folder becomes current */
  qvt::TempDir elsewhere;
  // Moves away first; if the program's folder were already current, the check below would pass
  // without the service doing anything.
  SetCurrentDirectoryA(elsewhere.path().c_str());
  EXPECT_EQ(1, prog.Service(QVM_SetProgramDir, &p));
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof(cwd), cwd);
  EXPECT_EQ(0, lstrcmpiA(szProgramDir, cwd)) << cwd;
  DIS_SetShowFlag(1);
}

TEST_F(Services, LoadInformationAndProgress)
{
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  std::string longText(300, 'a');
  p.nField = DIS_CREATOR;
  p.lpszFile = &longText[0];
  EXPECT_EQ(0, prog.Service(QVM_SetDisplayString, &p));
  ASSERT_TRUE(DIS_Info.creator != NULL);
  // The service takes its own shortened copy: of the 300 characters 255 arrive, which with the end
  // make 256 bytes.
  EXPECT_EQ(255u, strlen(DIS_Info.creator)) << "at most 255 characters are taken";

  p.nField = DIS_WIDTH;
  p.dwValue = 77;
  EXPECT_EQ(0, prog.Service(QVM_SetDisplayInt, &p));
  EXPECT_EQ(77, DIS_Info.width);
  p.nField = DIS_MEMORY;
  p.dwValue = 123456;
  EXPECT_EQ(0, prog.Service(QVM_SetDisplayLong, &p));
  EXPECT_EQ(123456, DIS_Info.memory);
  // Taken after the valid writes. dwValue still holds 123456, so a stray write through field 6 or
  // 200 would show up in the comparison.
  DISPLAYINFO before = DIS_Info;
  p.nField = 6;
  EXPECT_EQ(0, prog.Service(QVM_SetDisplayInt, &p));
  p.nField = 200;
  EXPECT_EQ(0, prog.Service(QVM_SetDisplayLong, &p));
  EXPECT_EQ(0, memcmp(&before, &DIS_Info, sizeof(before))) << "fields 6 and 200 write nothing";

  /* the progress window */
  memset(&p, 0, sizeof(p));
  p.hWnd = hwndFrame;
  p.lpszFile = (LPSTR) "Working";
  // The window must be open before range, position and text are sent. The block is reused
  // throughout, so lpszFile still says "Working" when QVM_SetThermoText reads it, and only the
  // values change: range 0 to 10, then position 5.
  EXPECT_EQ(0, prog.Service(QVM_OpenThermo, &p));
  EXPECT_TRUE(TRM_GetWindow() != NULL);
  p.dwValue = 0;
  p.dwValue2 = 10;
  EXPECT_EQ(0, prog.Service(QVM_SetThermoRange, &p));
  p.dwValue = 5;
  EXPECT_EQ(0, prog.Service(QVM_SetThermoPos, &p));
  EXPECT_EQ(0, prog.Service(QVM_SetThermoText, &p));
  EXPECT_EQ(0, prog.Service(QVM_CloseThermo, &p));
  EXPECT_TRUE(TRM_GetWindow() == NULL);

  memset(&p, 0, sizeof(p));
  p.lpszFile = (LPSTR) "A text of the host";
  EXPECT_EQ(0, prog.Service(QVM_SetStatusText, &p));
  p.lpszFile = NULL;
  EXPECT_EQ(0, prog.Service(QVM_SetStatusText, &p));

  /* drawing an image at the origin of a device context */
  HDC screen = GetDC(NULL);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context, not from `dc`: a new memory context holds a monochrome bitmap,
  // and a bitmap compatible with it could not show red.
  HBITMAP bm = CreateCompatibleBitmap(screen, 4, 4);
  ReleaseDC(NULL, screen);
  HGDIOBJ old = SelectObject(dc, bm);
  qvt::DibHolder red;
  red.h = qvt::MakeDib(2, 2, 24, {}, [](int, int) { return 0xFF0000u; });
  memset(&p, 0, sizeof(p));
  p.hGdi = dc;
  p.hDib = red.h;
  EXPECT_EQ(0, prog.Service(QVM_DrawHDib, &p));
  // Pixel (1,1) is the far corner of the 2 by 2 image, so the image was drawn from the origin at
  // full size. MakeDib takes red as 0xFF0000, while a COLORREF keeps red in its low byte, hence
  // RGB().
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 1, 1));
  // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
}

TEST_F(Services, ColourReductions)
{
  qvt::DibHolder pic;
  pic.h = qvh::Picture(9, 7);
  struct Row {
    const char *what;
    UINT msg;
    bool image;
    // The meaning depends on the message: QVM_OptimizedCut takes a number of colours, the flat
    // cuts take a bit depth. So 16 asks for sixteen colours and gives a 4-bit image, while 8 in a
    // flat cut asks for 8 bits.
    DWORD_PTR value;
    int wantBits;   /* 0: no image */
  } rows[] = {
    {"optimized cut to 16", QVM_OptimizedCut, true, 16, 4},
    {"optimized cut to 200", QVM_OptimizedCut, true, 200, 8},
    {"optimized cut to 0 colours", QVM_OptimizedCut, true, 0, 0},
    {"optimized cut past 256", QVM_OptimizedCut, true, 257, 0},
    {"optimized cut of a count past 32 bits", QVM_OptimizedCut, true, (DWORD_PTR)-1, 0},
    {"optimized cut of nothing", QVM_OptimizedCut, false, 16, 0},
    {"flat cut to 1 bit", QVM_FlatCut, true, 1, 1},
    {"flat cut to 8 bits", QVM_FlatCut, true, 8, 8},
    {"flat cut to 2 bits", QVM_FlatCut, true, 2, 0},
    {"flat cut of nothing", QVM_FlatCut, false, 8, 0},
    {"dithered flat cut to 4 bits", QVM_FlatCutDither, true, 4, 4},
    {"dithered flat cut to 32 bits", QVM_FlatCutDither, true, 32, 0},
  };
  for (const Row &r : rows) {
    QVMPARAMS p;
    memset(&p, 0, sizeof(p));
    // One source serves every row, so a cut must leave it unchanged and must not free it.
    p.hDib = r.image ? pic.h : NULL;
    p.dwValue = r.value;
    qvt::DibHolder out;
    out.h = (HGLOBAL)prog.Service(r.msg, &p);
    EXPECT_EQ(r.wantBits != 0, out.h != NULL) << r.what;
    if (out.h && r.wantBits) {
      EXPECT_EQ(r.wantBits, qvt::DibHeader(out.h).biBitCount) << r.what;
    }
  }
  EXPECT_EQ(1, MCT_GetProgress()) << "the progress window is shown again after a host's cut";

  /* a cut to a palette of two colours gives one bit */
  struct {
    // LOGPALETTE has room for a single entry; `more` follows it directly in memory and supplies
    // the second. The palette is black and white.
    LOGPALETTE lp;
    PALETTEENTRY more[1];
  } two = {{0x300, 2, {{0, 0, 0, 0}}}, {{255, 255, 255, 0}}};
  HPALETTE pal = CreatePalette(&two.lp);
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.hDib = pic.h;
  p.hGdi = pal;
  qvt::DibHolder cut;
  cut.h = (HGLOBAL)prog.Service(QVM_CutToPalette, &p);
  ASSERT_TRUE(cut.h != NULL);
  EXPECT_EQ(1, qvt::DibHeader(cut.h).biBitCount);
  p.hGdi = NULL;
  EXPECT_EQ(0, prog.Service(QVM_CutToPalette, &p)) << "no palette";
  DeleteObject(pal);
}

/* The five stages over the host's own buffers give the one-call median cut's result */
TEST_F(Services, StagedMedianCut)
{
  const int w = 7, h = 5, colours = 6;
  qvt::DibHolder src;
  src.h = qvt::MakeDib(w, h, 24, {}, [](int x, int y) {
    static const uint32_t c[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFFFF00, 0x102030,
                                 0xF0E0D0, 0x00FFFF, 0x400000};
    // Row 0 uses colours 0 to 6 and row 1 colours 2 to 8, so all nine occur and the cut to six has
    // to merge some.
    return c[(x + 2 * y) % 9];
  });
  // The setting is global and applies to both runs. It is set before the first one so that the two
  // results can be compared byte for byte.
  MCT_SetDither(0);
  qvt::DibHolder whole;
  ASSERT_TRUE(MCT_MedianCutDIB(src.h, &whole.h, colours));

  /* the host's buffers: a 4-bit destination, as the one-call cut makes for 6 colours */
  const int dstStride = ((w * 4 + 31) / 32) * 4;
  BYTE *sp = (BYTE *)GlobalLock(src.h);
  // A row of 7 pixels at 4 bits has 28 bits, which rounds up to one 32-bit unit: a stride of 4
  // bytes. The 0xEE filling makes bytes that the map stage leaves unwritten stand out.
  std::vector<BYTE> dstBits((size_t)dstStride * h, 0xEE);
  std::vector<RGBQUAD> table(16);
  memset(table.data(), 0, table.size() * sizeof(RGBQUAD));
  REDUCEPARAMS rp;
  memset(&rp, 0, sizeof(rp));
  // A 24-bit image has no colour table here, so its pixels follow the header directly. The pointer
  // is good only while src.h stays locked, so the unlock waits until the last stage is over.
  rp.lpSrcBits = sp + sizeof(BITMAPINFOHEADER);
  rp.lpDstBits = dstBits.data();
  rp.lpDstColors = table.data();
  rp.nSrcBitCount = 24;
  rp.nDstBitCount = 4;
  rp.nWidth = w;
  rp.nHeight = h;
  rp.nColors = colours;
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.lpData = &rp;
  // The stages depend on each other: the histogram is counted before the palette is chosen from
  // it, and the map needs that palette. Progress is switched off at the begin and on again at the
  // end, so a begin without its end would leave it off.
  EXPECT_NE(0, prog.Service(QVM_ReduceBegin, &p));
  EXPECT_EQ(0, MCT_GetProgress()) << "the stages show no progress";
  EXPECT_NE(0, prog.Service(QVM_ReduceHistogram, &p));
  EXPECT_NE(0, prog.Service(QVM_ReducePalette, &p));
  EXPECT_EQ(1, prog.Service(QVM_ReduceMap, &p));
  EXPECT_EQ(0, prog.Service(QVM_ReduceEnd, &p));
  EXPECT_EQ(1, MCT_GetProgress());
  GlobalUnlock(src.h);

  const BYTE *wp = (const BYTE *)GlobalLock(whole.h);
  const BITMAPINFOHEADER *wbi = (const BITMAPINFOHEADER *)wp;
  ASSERT_EQ(4, wbi->biBitCount);
  ASSERT_EQ((DWORD)colours, wbi->biClrUsed);
  const RGBQUAD *wcol = (const RGBQUAD *)(wp + wbi->biSize);
  // The one-call result stores just the 6 colours it uses, so its pixels start 24 bytes after the
  // header, not after a full table of 16 entries.
  const BYTE *wbits = (const BYTE *)(wcol + wbi->biClrUsed);
  EXPECT_EQ(0, memcmp(wcol, table.data(), colours * sizeof(RGBQUAD))) << "the palette";
  // Each row is compared over (7 + 1) / 2 = 4 bytes; the last byte holds pixel 6 and an unused
  // half, which must agree too.
  for (int y = 0; y < h; y++)
    for (int x = 0; x < (w + 1) / 2; x++)
      EXPECT_EQ(wbits[y * dstStride + x], dstBits[(size_t)y * dstStride + x])
          << "byte " << x << " of row " << y;
  GlobalUnlock(whole.h);
}

/* A block is read only when its sender shares the program's thread: the same request sent
   from another thread (as from another program) is refused and its block left alone */
struct ForeignSend {
  // Shared by both threads. The block lies in the same process and is perfectly readable, so a
  // refusal can only come from the sender's thread.
  HWND frame;
  QVMPARAMS block;
  char name[64];
  LRESULT result;
};
DWORD WINAPI SendFromAnotherThread(LPVOID p)
{
  ForeignSend *f = (ForeignSend *)p;
  f->result = SendMessageA(f->frame, QVM_GetProductInfo, 0, (LPARAM)&f->block);
  return 0;
}

TEST_F(Services, BlocksFromAnotherThreadAreRefused)
{
  ForeignSend f;
  memset(&f, 0, sizeof(f));
  f.frame = hwndFrame;
  f.block.lpszFile = f.name;
  // Starts at -1 so that the refusal's 0 cannot be mistaken for a send that never returned.
  f.result = -1;
  HANDLE t = CreateThread(NULL, 0, SendFromAnotherThread, &f, 0, NULL);
  // The other thread's SendMessageA returns only after this thread has handled the message, so
  // this wait has to serve messages; a plain wait would block both threads.
  qvt::WaitObject("the send from another thread to be answered", t, 5000);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 0)) << "the send was answered";
  CloseHandle(t);
  EXPECT_EQ(0, f.result);
  EXPECT_STREQ("", f.name) << "the other thread's block is not written";

  /* the same block from the program's own thread is served */
  EXPECT_EQ((LRESULT)QVM_PRODUCTINFO, SendMessageA(hwndFrame, QVM_GetProductInfo, 0, (LPARAM)&f.block));
  EXPECT_STREQ("Quorvale", f.name);
}

/* A posted block carries a pointer that nobody keeps valid: it is refused whoever posted it
   (here the program's own thread) and whichever loop hands it to the frame (here one of the
   test's own, as the menus, dialogs and boxes run theirs) */
TEST_F(Services, PostedBlocksAreRefused)
{
  char name[64] = "";
  QVMPARAMS block;
  memset(&block, 0, sizeof(block));
  block.lpszFile = name;
  PostMessageA(hwndFrame, QVM_GetProductInfo, 0, (LPARAM)&block);
  // 0x10 is not a readable address, so a handler that looked into this block would fault at once.
  PostMessageA(hwndFrame, QVM_SetDisplayString, 0, 0x10);
  // Both messages are handled here, while `block` and `name` are still valid, so a block served by
  // mistake would leave its mark in `name`.
  qvt::Pump();
  EXPECT_STREQ("", name) << "a posted block is not written";
  /* the same block sent is served */
  EXPECT_EQ((LRESULT)QVM_PRODUCTINFO, SendMessageA(hwndFrame, QVM_GetProductInfo, 0, (LPARAM)&block));
  EXPECT_STREQ("Quorvale", name);
}

/* The save's compressed flag by the type's capability byte for the depth */
TEST(SaveRule, CompressedFlagFollowsTheDepthsCapabilities)
{
  ASSERT_GT(FMT_RegisterBuiltinTypes(), 0);
  // Slot 0 stands for 1 bit, slot 2 for 8 bits and slot 4 for 24 bits. For compression
  // CAPS_COMPRESS and CAPS_COMPRESSED count alike: either one lets the flag through.
  BYTE caps[FMT_CAPS_SLOTS] = {CAPS_COLOR, 0, CAPS_COLOR | CAPS_COMPRESS, 0,
                               CAPS_COLOR | CAPS_COMPRESSED, 0};
  int t = FMT_AddType(FTK_IMAGE, "CMP", "CMP", FMT_NoLoader, FMT_NoSaver, FMT_ValidatePlugin,
                      caps, NULL, 4711);
  // The flag is passed on or dropped, never normalised: 3 at 8 bits stays 3. A depth the table
  // does not know, such as 12, keeps the request, whereas a missing type drops it.
  struct {
    int index;
    DWORD compressed, bits, want;
  } cases[] = {
    {t, 1, 1, 0},   /* a depth that cannot be written compressed */
    {t, 1, 4, 0},   /* a depth the type cannot save at all */
    {t, 1, 8, 1},   /* compression offered */
    {t, 1, 24, 1},  /* compression preset */
    {t, 1, 32, 0},
    {t, 0, 8, 0},   /* not asked */
    {t, 1, 12, 1},  /* not a depth of the table: kept as asked */
    {t, 3, 8, 3},
    {-1, 1, 8, 0},  /* no type: no capabilities */
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, HSV_SaveCompressedFlag(c.index, c.compressed, c.bits))
        << "type " << c.index << ", compressed " << c.compressed << ", " << c.bits << " bits";
  // The type table is global; freeing it keeps these types out of later tests.
  FMT_FreeTypes();
}

/* A plug-in's type record: every text ends inside its field */
TEST(RegisterFormat, TextsEndInsideTheirFields)
{
  QV_FMTINFO base;
  memset(&base, 0, sizeof(base));
  // lstrcpynA counts the end, so 4 leaves room for the three letters and fills the field exactly.
  lstrcpynA(base.ext, "QRC", 4);
  lstrcpynA(base.desc, "QRC - test", 80);
  lstrcpynA(base.path, "C:\\PLUG\\QVREC.DLL", 128);
  base.canLoad = 1;
  base.saveCaps[4] = CAPS_COLOR;
  base.typeId = 240;
  // `change` spoils one field of a fresh copy of the valid record. When `ok` is FALSE, `ext` and
  // `descLen` are not looked at. An overlong extension or description is cut to fit, but a path
  // without an end is refused, since a shortened path would name a different file.
  struct Case {
    const char *what;
    std::function<void(QV_FMTINFO &)> change;
    BOOL ok;
    const char *ext;
    size_t descLen;
  } cases[] = {
    {"as filled", [](QV_FMTINFO &) {}, TRUE, "QRC", 10},
    {"four-character extension", [](QV_FMTINFO &i) { memcpy(i.ext, "ABCD", 4); }, TRUE, "ABC", 10},
    {"description without end", [](QV_FMTINFO &i) { memset(i.desc, 'd', 80); }, TRUE, "QRC", 79},
    {"path without end", [](QV_FMTINFO &i) { memset(i.path, 'p', 128); }, FALSE, "", 0},
    {"empty path", [](QV_FMTINFO &i) { i.path[0] = 0; }, FALSE, "", 0},
    {"share path", [](QV_FMTINFO &i) { lstrcpynA(i.path, "\\\\srv\\plug\\QVREC.DLL", 128); },
     TRUE, "QRC", 10},
    /* a relative path would be looked for wherever the program stands when the type is used */
    {"bare name", [](QV_FMTINFO &i) { lstrcpynA(i.path, "QVREC.DLL", 128); }, FALSE, "", 0},
    {"relative folder", [](QV_FMTINFO &i) { lstrcpynA(i.path, "PLUG\\QVREC.DLL", 128); }, FALSE,
     "", 0},
    {"root of the current drive", [](QV_FMTINFO &i) { lstrcpynA(i.path, "\\PLUG\\QVREC.DLL", 128); },
     FALSE, "", 0},
    {"drive without root", [](QV_FMTINFO &i) { lstrcpynA(i.path, "C:QVREC.DLL", 128); }, FALSE,
     "", 0},
  };
  for (const Case &c : cases) {
    QV_FMTINFO info = base;
    c.change(info);
    // Left unset on purpose of the loop's order: its fields are read only after HSV_ReadFormatInfo
    // has accepted the record.
    HSV_FORMAT f;
    EXPECT_EQ(c.ok, HSV_ReadFormatInfo(&info, &f)) << c.what;
    if (!c.ok)
      continue;
    EXPECT_STREQ(c.ext, f.ext) << c.what;
    EXPECT_EQ(c.descLen, strlen(f.desc)) << c.what;
    EXPECT_STREQ(info.path, f.path) << c.what;
    EXPECT_EQ(240u, f.typeId) << c.what;
    // canSave comes from the record's own field, which is 0 here; a capability in saveCaps alone
    // does not make the type one that saves.
    EXPECT_TRUE(f.canLoad && !f.canSave) << c.what;
    EXPECT_EQ(0, memcmp(base.saveCaps, f.caps, 6)) << c.what;
  }
}

}  // namespace
