/* A fake MCI that the media windows' sender can be pointed at. */
#ifndef MEDIA_FILES_H
#define MEDIA_FILES_H

#include <windows.h>
#include <mmsystem.h>
#include <string>
#include <vector>

namespace medt {

/* A fake MCI: every command is recorded; "status <alias> length" and "... position" answer
   from `length` and `position`; a command that starts with one of `failing` gives `failCode`.
   Install it for the life of the object. */
class FakeMci {
public:
  FakeMci();
  ~FakeMci();
  std::vector<std::string> commands;
  std::vector<HWND> notifyWindows;
  std::string length = "10";
  std::string position = "0";
  std::vector<std::string> failing;
  MCIERROR failCode = MCIERR_CANNOT_LOAD_DRIVER;
  void clear() { commands.clear(); notifyWindows.clear(); }
  /* The recorded commands from index `from` on, joined by " | " */
  std::string Joined(size_t from = 0) const;
private:
  static MCIERROR WINAPI Send(LPCSTR command, LPSTR reply, UINT size, HWND notify);
  static FakeMci *current_;
  void *prev_;
};

}  // namespace medt

#endif
