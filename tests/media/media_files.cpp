#include "media_files.h"
#include "media.h"
#include "fmt.h"
#include "controls.h"
#include "qvt_startup.h"

/* the file types, and the transport bar's classes, registered as at start-up */
static qvt::StartUp s_types("the file types and the transport bar",
                            [] {
                              FMT_RegisterBuiltinTypes();
                              VC_RegisterClasses();
                              return true;
                            },
                            FMT_FreeTypes);

namespace medt {

FakeMci *FakeMci::current_ = nullptr;

FakeMci::FakeMci()
{
  current_ = this;
  prev_ = (void *)MED_SetSender(Send);
}

FakeMci::~FakeMci()
{
  MED_SetSender((MEDSENDPROC)prev_);
  current_ = nullptr;
}

std::string FakeMci::Joined(size_t from) const
{
  std::string s;
  for (size_t i = from; i < commands.size(); i++)
    s += (s.empty() ? "" : " | ") + commands[i];
  return s;
}

MCIERROR WINAPI FakeMci::Send(LPCSTR command, LPSTR reply, UINT size, HWND notify)
{
  FakeMci *f = current_;
  if (reply && size)
    reply[0] = 0;
  if (!f)
    return MCIERR_INTERNAL;
  std::string c = command ? command : "";
  f->commands.push_back(c);
  f->notifyWindows.push_back(notify);
  // The command is already recorded by now, so one that fails still shows in commands. Matching is
  // by prefix: an entry "open" fails every command that begins so.
  for (const std::string &p : f->failing)
    if (c.compare(0, p.size(), p) == 0)
      return f->failCode;
  const std::string *answer = nullptr;
  if (c.compare(0, 7, "status ") == 0) {
    if (c.size() > 7 && c.compare(c.size() - 7, 7, " length") == 0)
      answer = &f->length;
    else if (c.size() > 9 && c.compare(c.size() - 9, 9, " position") == 0)
      answer = &f->position;
  }
  if (answer && reply && size)
    lstrcpynA(reply, answer->c_str(), (int)size);
  return 0;
}

}  // namespace medt
