/*
 * Runs the browser plug-in in a test host and works its dialogs, as shared ground for the
 * plug-in's tests. A start-up step directs resource lookups to the test program and binds the
 * codec library. Browser then loads the plug-in through its entry points, makes instances on a
 * page window and streams bytes into them, and its destructor unloads the plug-in before the page
 * goes. Other helpers bring pictures into one comparable form, change and restore the codec's
 * registry key, and answer the print and save dialogs from steps run during the modal call.
 */
#include <gtest/gtest.h>
#include <dlgs.h>
#include "npk_test.h"
#include "cfg.h"
#include "npkres.h"
#include "notice.h"
#include "packdib.h"
#include "modal.h"
#include "qvmfc.h"
#include "qvt_startup.h"

/* dialogs, strings and scripts come from the test program's own resources; the codec library
   is found as the plug-in finds it: its test build, whose protected files take few key
   rounds */
static qvt::StartUp s_plugin("the plug-in's resources and the codec library", [] {
  AfxSetResourceHandle(GetModuleHandleA(NULL));
  return kvt::BindLibrary(qvt::TestCodecFolder());
});

namespace npkt {

std::string Fixture(const std::string &name)
{
  return kvt::Fixture(name);
}

kvt::Image Reference(const std::string &name)
{
  return kvt::ReadPpm(kvt::Fixture(name));
}

// A null handle, or one that cannot be locked, gives an empty image, which a test sees as a
// mismatch.
kvt::Image DibImage(HGLOBAL dib)
{
  kvt::Image img;
  BITMAPINFOHEADER *bi = dib ? (BITMAPINFOHEADER *)GlobalLock(dib) : NULL;
  if (!bi)
    return img;
  img.width = bi->biWidth;
  img.height = bi->biHeight;
  img.bits = bi->biBitCount;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
  // bytes.
  img.stride = (((size_t)img.width * img.bits + 31) / 32) * 4;
  const RGBQUAD *table = DIBColorTable(bi);
  for (int i = 0; i < DIBNumColors(bi); i++)
    img.palette.push_back(table[i]);
  const BYTE *bits = DIBBits(bi);
  img.rows.resize(img.stride * img.height);
  // A DIB stores its bottom row first; the copy turns the rows over, so row 0 is the top one.
  for (int y = 0; y < img.height; y++)
    memcpy(&img.rows[img.stride * y], bits + img.stride * (img.height - 1 - y), img.stride);
  GlobalUnlock(dib);
  return img;
}

HWND Screen()
{
  /* one top-level window for the whole run: each page is a child of it (a top-level window
     that goes away costs a wait for the X server here) */
  static HWND screen;
  if (!screen) {
    screen = CreateWindowExA(0, "STATIC", "npkvxj32 tests", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800,
                             600, NULL, NULL, NULL, NULL);
    qvt::Pump();
  }
  return screen;
}

Browser::Browser(int width, int height)
{
  host.Bind(NP_GetEntryPoints, NP_Initialize, NP_Shutdown);
  page = NPH_CreatePage(&host, "test page", width, height, FALSE, Screen());
  qvt::Pump();
}

Browser::~Browser()
{
  // The instances live on the page, so they are ended before it is destroyed. A test may have
  // destroyed the page already, hence the IsWindow check.
  host.Unload();
  if (IsWindow(page))
    DestroyWindow(page);
  qvt::Pump();
}

NPHInstance *Browser::Open(unsigned short mode, const char *src, const Params &params, RECT place)
{
  return host.NewInstance(page, mode, place, src, params);
}

NPHInstance *Browser::Show(const std::string &bytes, unsigned short mode, NPHChunking chunking, bool knownLength,
                           const std::string &url, const Params &params, RECT place)
{
  NPHInstance *inst = Open(mode, NULL, params, place);
  if (!inst)
    return NULL;
  // A refused stream still returns the instance, so NULL means only that the instance could not be
  // made.
  if (host.StartStream(inst, url, bytes, knownLength, chunking) == NPERR_NO_ERROR)
    host.StreamAll(inst);
  qvt::Pump();
  return inst;
}

Boxes::Boxes() : qvt::Recorder(NPK_SetBoxMethod) {}

CodecKey::CodecKey() {}

// Registers the test codec's folder again whatever the test did with Remove or Set, so that later
// tests find the library.
CodecKey::~CodecKey()
{
  qvt::RegisterCodecFolder(qvt::TestCodecFolder());
}

void CodecKey::Remove()
{
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, KVXN13_REG_KEY);
  RegDeleteKeyA(HKEY_CLASSES_ROOT, KVXN13_REG_KEY);
}

void CodecKey::Set(const std::string &folder)
{
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, KVXN13_REG_KEY, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) ==
      ERROR_SUCCESS) {
    // A null name sets the key's default value; the size counts the ending zero, as REG_SZ
    // requires.
    RegSetValueExA(key, NULL, 0, REG_SZ, (const BYTE *)folder.c_str(), (DWORD)folder.size() + 1);
    RegCloseKey(key);
  }
}

// The print call does not return while its dialog is up, so the answer is given by a step that
// reports false until the dialog is found.
bool AnswerPrintSetup(const std::function<void()> &print, const std::function<void(HWND)> &answer)
{
  bool done = false;
  qvjt::RunModal([&]() -> INT_PTR {
    print();
    return 0;
  }, {[&]() {
    HWND setup = qvjt::FindCaption("Print Image Setup");
    if (!setup)
      return false;
    answer(setup);
    return true;
  }}, &done);
  return done;
}

void CleanSettings::Clear()
{
  CFG_DeleteSection(HKEY_CURRENT_USER, "Apps\\Plugins", "NPKVXJ");
}

// EnumChildWindows also visits children of children, and returning FALSE stops it at the first
// window that has the control as its direct child. The result is NULL if there is none; top itself
// is not tried.
HWND Holding(HWND top, int id)
{
  struct Find {
    int id;
    HWND found;
    static BOOL CALLBACK Each(HWND w, LPARAM p)
    {
      Find *f = (Find *)p;
      if (GetDlgItem(w, f->id)) {
        f->found = w;
        return FALSE;
      }
      return TRUE;
    }
  } f = {id, NULL};
  EnumChildWindows(top, Find::Each, (LPARAM)&f);
  return f.found;
}

HWND SaveSheet(HWND fileDialog)
{
  return Holding(fileDialog, 0x3020);
}

/* the system dialog's name box: the combo box, or the plain edit box of the older layout */
static HWND NameBoxWindow(HWND fileDialog)
{
  HWND box = GetDlgItem(fileDialog, cmb13);
  return box ? box : GetDlgItem(fileDialog, edt1);
}

std::string NameBox(HWND fileDialog)
{
  char text[MAX_PATH] = "";
  GetWindowTextA(NameBoxWindow(fileDialog), text, sizeof(text));
  return text;
}

void SetNameBox(HWND fileDialog, const std::string &name)
{
  SetWindowTextA(NameBoxWindow(fileDialog), name.c_str());
}

void ChooseType(HWND fileDialog, int item)
{
  HWND types = GetDlgItem(fileDialog, IDC_SAVE_FILETYPE);
  SendMessageA(types, CB_SETCURSEL, (WPARAM)item, 0);
  // CB_SETCURSEL does not notify the parent, so the message that a user's choice would cause is
  // sent by hand.
  SendMessageA(fileDialog, WM_COMMAND, MAKEWPARAM(IDC_SAVE_FILETYPE, CBN_SELENDOK), (LPARAM)types);
}

bool SaveAsFromMenu(HWND view, const std::vector<qvjt::Step> &steps)
{
  bool done = false;
  qvjt::RunModal(
      [&] {
        SendMessageA(view, WM_COMMAND, IDM_SAVE_AS, 0);
        return (INT_PTR)0;
      },
      steps, &done);
  return done;
}

bool SaveFromMenu(HWND view, int type, const std::string &path)
{
  return SaveAsFromMenu(view, {[=] {
    HWND fd = qvjt::FindCaption("Save As");
    // The caption can appear before the added controls do, so the step waits for all of them.
    if (!fd || !Holding(fd, IDC_SAVE_PASSWORD) || !SaveSheet(fd))
      return false;
    ChooseType(fd, type);
    // The name is set after the type, so anything the change of type does to the name box is
    // overwritten.
    SetNameBox(fd, path);
    // Posted, so that the step returns before the dialog starts to close.
    PostMessageA(fd, WM_COMMAND, IDOK, 0);
    return true;
  }});
}

// With paletteColours above 0 only the size of the JPEG is kept, and the picture becomes an 8-bit
// pattern of that many colours; 0 encodes the decoded picture itself.
std::string KvxOf(const std::string &jpeg, const char *password, int paletteColours)
{
  kvt::Image img = kvt::Decode(jpeg, 24);
  if (paletteColours)
    img = kvt::Pattern(img.width, img.height, 8, paletteColours, 3);
  return kvt::Encode(img, KVXN13_KIND_KX2E, 20, 24, 2, FALSE, password);
}

}  // namespace npkt
