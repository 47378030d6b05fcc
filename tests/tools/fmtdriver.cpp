/* The format driver (test support). */
#include "fmtdriver.h"
#include "qvglobals.h"
#include "fmt.h"
#include "loadinfo.h"

namespace qvt {

// Points at the result of the running FmtRun and is NULL between runs, so a message raised outside
// a job is dropped. One job can run at a time.
static std::vector<std::string> *s_messages;

/* Records the box instead of showing it; questions get No, so a reader never goes on with a
   damaged file on the driver's behalf. */
static int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
{
  if (s_messages)
    s_messages->push_back(text ? text : "");
  return IDNO;
}

void FmtDriverInit(HINSTANCE strings)
{
  hInst = strings;
  if (FMT_GetLastIndex() < 0)
    FMT_RegisterBuiltinTypes();
}

int FmtTypeIndex(const std::string &ext)
{
  std::string up = ext;
  // Only the argument is raised to upper case; a registered extension is compared exactly as the
  // registry returns it.
  for (auto &c : up)
    c = (char)toupper((unsigned char)c);
  for (int i = 0; i <= FMT_GetLastIndex(); i++) {
    char e[8];
    FMT_GetExtension(i, e);
    if (up == e)
      return i;
  }
  return -1;
}

// Turns a depth into the depth index that FMT_TestSaveCaps takes, such as 24 to 4. Any other depth
// gives -1, and FmtRun then leaves compression off without asking the registry.
static int Slot(int bits)
{
  switch (bits) {
  case 1: return 0;
  case 4: return 1;
  case 8: return 2;
  case 16: return 3;
  case 24: return 4;
  case 32: return 5;
  default: return -1;
  }
}

FmtResult FmtRun(const FmtJob &job, bool keepImage)
{
  FmtResult r;
  s_messages = &r.messages;
  ZRK_ERR_SetErrorMethod(RecordBox);

  int inType = job.inType.empty() ? FMT_TypeFromFileName(job.in.c_str()) : FmtTypeIndex(job.inType);
  int outType = -1;
  if (!job.out.empty())
    outType = job.outType.empty() ? FMT_TypeFromFileName(job.out.c_str()) : FmtTypeIndex(job.outType);
  if (inType < 0 || (!job.out.empty() && outType < 0)) {
    r.messages.push_back("no such file type");
    r.status = 3;
  } else {
    HDIB image = NULL;
    DIS_SetShowFlag(0);
    FMT_SetLoadType(inType);
    // FMT_LoadFile takes a writable name, so it gets a copy and the job stays unchanged.
    std::string name = job.in;
    if (!FMT_LoadFile(&name[0], &image) || !image) {
      r.status = 1;
    } else {
      BITMAPINFOHEADER bi;
      ZRK_DIB_Info(image, &bi);
      r.width = bi.biWidth;
      r.height = bi.biHeight;
      r.bits = bi.biBitCount;
      if (!job.out.empty()) {
        int bits = job.bits ? job.bits : bi.biBitCount;
        int compressed = job.compressed;
        if (compressed < 0)
          compressed = Slot(bits) >= 0 && FMT_TestSaveCaps(outType, Slot(bits), CAPS_COMPRESSED);
        FMT_SetSaveType(NULL, outType);
        std::string outName = job.out;
        // A failed write leaves the size and depth of the image in the result, so the caller can
        // still report what was read.
        if (!FMT_SaveFile(&outName[0], image, (WORD)job.colour, (WORD)compressed, (WORD)bits))
          r.status = 2;
      }
      if (keepImage)
        r.image = image;
      else
        GlobalFree(image);
    }
    // Reached after a failed read or write too, so the flag never stays at 0 after a job.
    DIS_SetShowFlag(1);
  }
  ZRK_ERR_SetErrorMethod(NULL);
  s_messages = NULL;
  return r;
}

}  // namespace qvt
