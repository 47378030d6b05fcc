/* The screen saver's picture lists: KVXSAVER.INI in the Windows folder, one section per
   scheme, read and added to through the private-profile functions. The plug-in never
   creates the file or a scheme; it offers the schemes the file lists and appends saved
   pictures to one of them. */
#ifndef NPK_SCRSAVER_H
#define NPK_SCRSAVER_H
#include <windows.h>

struct SchemeEntry {
  char name[256];
  char section[300];   /* "ScreenSaver.KVXSAVER." + name */
  int imageCount;      /* its NumberImages when the entry was made */
};

class ScrSaverList {
public:
  ScrSaverList();
  ~ScrSaverList();
  /* Reads the main section once; nothing when the file is missing or already read. */
  BOOL Load();
  /* The first scheme of exactly that name (case counts), loading first when needed. */
  BOOL FindScheme(LPCSTR name, SchemeEntry &out);
  BOOL FirstScheme(SchemeEntry &out);
  BOOL NextScheme(SchemeEntry &out);
  int SchemeCount() const { return m_count; }
  /* Appends the picture to the named scheme: FALSE when the scheme is not listed or a write
     failed. */
  BOOL AddImage(LPCSTR scheme, LPCSTR picture);
  /* Writes Image<k> (k = the entry's count), then NumberImages = k + 1, then LastImagePath,
     stopping at the first write that fails. */
  BOOL AddImageToScheme(SchemeEntry &entry, LPCSTR picture);

  /* The list file's path: the Windows folder's KVXSAVER.INI */
  static BOOL ListPath(LPSTR path, int size);

  char path[MAX_PATH];
  BOOL exists;
  BOOL loaded;
  int schemeCount;
  char currentScheme[256];

private:
  BOOL Append(LPCSTR name);
  SchemeEntry *m_schemes;
  int m_count, m_capacity, m_pos;
  ScrSaverList(const ScrSaverList &);
  ScrSaverList &operator=(const ScrSaverList &);
};

#endif
