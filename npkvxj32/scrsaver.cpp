/* The screen-saver list file. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "scrsaver.h"
#include "notice.h"
#include "npkres.h"

// Finds the schemes in the private-profile list file and appends saved pictures to one of them.
// The constructor works out the file's path and whether it exists; loading then fills a growing
// array with the schemes and their picture counts, which the searches and the first/next walk
// read. An addition writes to the file and also moves the count on in that array. The walk does
// not load by itself, so a load or a search by name has to come before it.
static void SaverName(char name[64])
{
  if (!NPK_LoadString(IDS_SAVER_NAME, name, 64))
    lstrcpynA(name, "KVXSAVER", 64);
}

BOOL ScrSaverList::ListPath(LPSTR out, int size)
{
  char dir[MAX_PATH], name[64];
  UINT n = GetWindowsDirectoryA(dir, sizeof(dir));
  // The call gives 0 on failure and the size it needs when the buffer is too small; neither leaves
  // a folder to use.
  if (!n || n >= sizeof(dir))
    return FALSE;
  SaverName(name);
  // A root such as "C:\" already ends in a backslash, "C:\WINDOWS" gets one. A path cut short
  // fails the size test below.
  int need = snprintf(out, (size_t)size, "%s%s%s.INI", dir, dir[n - 1] == '\\' ? "" : "\\", name);
  return need > 0 && need < size;
}

ScrSaverList::ScrSaverList()
  : exists(FALSE), loaded(FALSE), schemeCount(0), m_schemes(NULL), m_count(0), m_capacity(0), m_pos(0)
{
  path[0] = 0;
  currentScheme[0] = 0;
  if (ListPath(path, sizeof(path)))
    exists = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

ScrSaverList::~ScrSaverList()
{
  free(m_schemes);
}

static void MainSection(char out[128])
{
  char name[64];
  SaverName(name);
  snprintf(out, 128, "ScreenSaver.%s", name);
}

BOOL ScrSaverList::Append(LPCSTR name)
{
  if (m_count == m_capacity) {
    int grown = m_capacity ? m_capacity * 2 : 8;
    SchemeEntry *p = (SchemeEntry *)realloc(m_schemes, sizeof(SchemeEntry) * (size_t)grown);
    // A failed realloc leaves the old block alive and still held by m_schemes, so the entries read
    // before stay usable.
    if (!p)
      return FALSE;
    m_schemes = p;
    m_capacity = grown;
  }
  SchemeEntry &e = m_schemes[m_count];
  char main[128];
  MainSection(main);
  lstrcpynA(e.name, name, sizeof(e.name));
  snprintf(e.section, sizeof(e.section), "%s.%s", main, name);
  e.imageCount = (int)GetPrivateProfileIntA(e.section, "NumberImages", 0, path);
  m_count++;
  return TRUE;
}

BOOL ScrSaverList::Load()
{
  if (!exists || loaded)
    return FALSE;
  char main[128];
  MainSection(main);
  schemeCount = (int)GetPrivateProfileIntA(main, "NumberSchemes", 0, path);
  BOOL all = TRUE;
  // Reading stops at the first missing key: with NumberSchemes 3 and no Scheme1, only Scheme0 is
  // kept and currentScheme stays empty. The list still counts as loaded and is not read again.
  for (int i = 0; i < schemeCount; i++) {
    char key[32], name[256];
    snprintf(key, sizeof(key), "Scheme%d", i);
    GetPrivateProfileStringA(main, key, "", name, sizeof(name), path);
    if (!name[0] || !Append(name)) {
      all = FALSE;
      break;
    }
  }
  if (all)
    GetPrivateProfileStringA(main, "Scheme", "", currentScheme, sizeof(currentScheme), path);
  loaded = TRUE;
  return TRUE;
}

BOOL ScrSaverList::FindScheme(LPCSTR name, SchemeEntry &out)
{
  if (!loaded)
    Load();
  for (int i = 0; name && i < m_count; i++)
    if (strcmp(m_schemes[i].name, name) == 0) {
      out = m_schemes[i];
      return TRUE;
    }
  return FALSE;
}

BOOL ScrSaverList::FirstScheme(SchemeEntry &out)
{
  m_pos = 0;
  return NextScheme(out);
}

BOOL ScrSaverList::NextScheme(SchemeEntry &out)
{
  if (m_pos >= m_count)
    return FALSE;
  out = m_schemes[m_pos++];
  return TRUE;
}

BOOL ScrSaverList::AddImage(LPCSTR scheme, LPCSTR picture)
{
  SchemeEntry entry;
  if (!FindScheme(scheme, entry))
    return FALSE;
  return AddImageToScheme(entry, picture);
}

BOOL ScrSaverList::AddImageToScheme(SchemeEntry &entry, LPCSTR picture)
{
  if (!picture || !path[0])
    return FALSE;
  /* the folder: the picture's path up to and with its last backslash */
  char folder[MAX_PATH];
  lstrcpynA(folder, picture, sizeof(folder));
  char *slash = strrchr(folder, '\\');
  if (slash)
    slash[1] = 0;
  else if (folder[0] && folder[1] == ':')
    folder[2] = 0;
  else
    folder[0] = 0;
  char shortPicture[MAX_PATH], shortFolder[MAX_PATH];
  // A short path can be had only for a file that exists; otherwise the path is stored as given.
  DWORD n = GetShortPathNameA(picture, shortPicture, sizeof(shortPicture));
  if (!n || n >= sizeof(shortPicture))
    lstrcpynA(shortPicture, picture, sizeof(shortPicture));
  n = folder[0] ? GetShortPathNameA(folder, shortFolder, sizeof(shortFolder)) : 0;
  if (!n || n >= sizeof(shortFolder))
    lstrcpynA(shortFolder, folder, sizeof(shortFolder));
  size_t len = strlen(shortFolder);
  if (len && shortFolder[len - 1] == '\\') {
    shortFolder[--len] = 0;
    while (len && shortFolder[len - 1] == ' ')
      shortFolder[--len] = 0;
  }
  char key[32], number[16];
  // The count is also the next free index: after Image0 to Image2 the count is 3, so this picture
  // becomes Image3 and NumberImages 4. The picture is written first, so a failure there leaves the
  // count as it was.
  int k = entry.imageCount;
  snprintf(key, sizeof(key), "Image%d", k);
  if (!WritePrivateProfileStringA(entry.section, key, shortPicture, path))
    return FALSE;
  entry.imageCount = k + 1;
  /* the list's own entry counts on too, so a second addition through it goes after this one */
  for (int i = 0; i < m_count; i++)
    if (strcmp(m_schemes[i].name, entry.name) == 0)
      m_schemes[i].imageCount = entry.imageCount;
  snprintf(number, sizeof(number), "%d", k + 1);
  if (!WritePrivateProfileStringA(entry.section, "NumberImages", number, path))
    return FALSE;
  return WritePrivateProfileStringA(entry.section, "LastImagePath", shortFolder, path);
}
