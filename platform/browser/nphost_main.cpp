/* nphost.exe: shows a picture file through a browser plug-in, as a page would.

     nphost [/full] [/chunk:N] [/random:SEED] [/delay:MS] [/nolength] [/size:WxH]
            [/param:NAME=VALUE]... [/plugin:PATH] FILE

   /full      the picture is the whole page (else it is embedded in the page)
   /chunk:N   at most N bytes a write (else as much as the plug-in is ready for)
   /random:S  random write sizes of 1..N, from the seed S
   /delay:MS  a pause between writes, to watch the picture arrive
   /nolength  the stream's length is not told to the plug-in
   /size:WxH  the embedded picture's place in the page (400x300)
   /param:    a further page parameter (such as thumbnail=1)
   /plugin:   the plug-in DLL (npkvxj32.dll beside this program) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "nphost.h"

static void Fail(const char *what, const char *detail)
{
  char text[MAX_PATH + 200];
  snprintf(text, sizeof(text), "%s\n%s", what, detail ? detail : "");
  MessageBoxA(NULL, text, "nphost", MB_OK | MB_ICONSTOP);
}

static std::string ExeFolder()
{
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, path, sizeof(path));
  if (!n || n >= sizeof(path))
    return ".";
  char *slash = strrchr(path, '\\');
  if (slash)
    *slash = 0;
  return path;
}

/* the arguments, with quotes as the system's command line gives them */
static std::vector<std::string> Arguments()
{
  std::vector<std::string> out;
  const char *p = GetCommandLineA();
  bool first = true;
  while (*p) {
    while (*p == ' ' || *p == '\t')
      p++;
    if (!*p)
      break;
    std::string arg;
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
      if (*p == '"')
        quoted = !quoted;
      else
        arg += *p;
      p++;
    }
    if (!first)
      out.push_back(arg);
    first = false;
  }
  return out;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show)
{
  bool full = false, knownLength = true;
  NPHChunking chunking;
  UINT delay = 0;
  int width = 400, height = 300;
  std::string plugin = ExeFolder() + "\\npkvxj32.dll", file;
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<std::string> args = Arguments();
  for (size_t i = 0; i < args.size(); i++) {
    const std::string &a = args[i];
    if (a == "/full")
      full = true;
    else if (a == "/nolength")
      knownLength = false;
    else if (a.compare(0, 7, "/chunk:") == 0)
      chunking.chunk = (DWORD)strtoul(a.c_str() + 7, NULL, 10);
    else if (a.compare(0, 8, "/random:") == 0)
      chunking.seed = (unsigned)strtoul(a.c_str() + 8, NULL, 10);
    else if (a.compare(0, 7, "/delay:") == 0)
      delay = (UINT)strtoul(a.c_str() + 7, NULL, 10);
    else if (a.compare(0, 6, "/size:") == 0)
      sscanf(a.c_str() + 6, "%dx%d", &width, &height);
    else if (a.compare(0, 8, "/plugin:") == 0)
      plugin = a.substr(8);
    else if (a.compare(0, 7, "/param:") == 0) {
      size_t eq = a.find('=', 7);
      if (eq != std::string::npos)
        params.push_back(std::make_pair(a.substr(7, eq - 7), a.substr(eq + 1)));
    } else
      file = a;
  }
  if (chunking.seed && !chunking.chunk)
    chunking.chunk = 4096;
  if (file.empty()) {
    Fail("usage: nphost [/full] [/chunk:N] [/random:SEED] [/delay:MS] [/nolength] [/size:WxH] "
         "[/param:NAME=VALUE] [/plugin:PATH] FILE",
         NULL);
    return 2;
  }
  char full_path[MAX_PATH];
  if (!GetFullPathNameA(file.c_str(), sizeof(full_path), full_path, NULL))
    lstrcpynA(full_path, file.c_str(), sizeof(full_path));
  std::string url = NPH_FileURL(full_path);

  NPHost host;
  if (!host.Load(plugin.c_str())) {
    char detail[MAX_PATH + 40];
    snprintf(detail, sizeof(detail), "%s (answer %d)", plugin.c_str(), (int)host.lastError);
    Fail("The plug-in cannot be loaded.", detail);
    return 1;
  }
  HWND page = NPH_CreatePage(&host, url.c_str(), width + 80 > 720 ? width + 80 : 720,
                             height + 140 > 540 ? height + 140 : 540, TRUE);
  if (!page)
    return 1;
  NPH_SetPageStreaming(page, chunking, delay);
  ShowWindow(page, show);
  UpdateWindow(page);
  if (full) {
    if (!host.Navigate(page, url.c_str(), chunking, delay))
      Fail("The file cannot be shown.", full_path);
  } else {
    std::string bytes;
    HANDLE f = CreateFileA(full_path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    DWORD size = f != INVALID_HANDLE_VALUE ? GetFileSize(f, NULL) : 0;
    if (f != INVALID_HANDLE_VALUE && size != INVALID_FILE_SIZE && size <= 0x10000000) {
      bytes.resize(size);
      DWORD got = 0;
      if (size && (!ReadFile(f, &bytes[0], size, &got, NULL) || got != size))
        bytes.clear();
    }
    if (f != INVALID_HANDLE_VALUE)
      CloseHandle(f);
    RECT place = {24, 40, 24 + width, 40 + height};
    NPHInstance *inst = host.NewInstance(page, NP_EMBED, place, url.c_str(), params);
    if (!inst)
      Fail("The plug-in refused the picture.", full_path);
    else if (host.StartStream(inst, url, bytes, knownLength, chunking) == NPERR_NO_ERROR)
      host.StreamByTimer(inst, delay);
  }
  MSG m;
  while (GetMessageA(&m, NULL, 0, 0) > 0) {
    /* modeless dialogs of the plug-in get their keys */
    HWND root = GetAncestor(m.hwnd, GA_ROOT);
    char cls[16] = "";
    if (root && GetClassNameA(root, cls, sizeof(cls)) && !strcmp(cls, "#32770") && IsDialogMessageA(root, &m))
      continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  host.Unload();
  return 0;
}
