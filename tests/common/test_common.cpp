/* The shared helpers as the program carries them: the little-endian file functions with
   their sticky read-error flag, the path and text helpers, the mouse-click peek and the
   program's binding to its own copies rather than to the library's exports. */
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "qvt_support.h"
#include "zrklib.h"
#include "zrkcommon.h"

namespace {

// Share mode 0 means a path can't be opened again until this handle is closed. Writing starts from
// an empty file, because CREATE_ALWAYS truncates. A failed open gives INVALID_HANDLE_VALUE, not
// NULL.
HANDLE OpenFor(const std::string &path, bool write)
{
  return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, 0, NULL,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}

// The bytes 34 12 become "34 12 ". Going through unsigned char matters: a negative char such as
// 0xAB would be sign-extended and print as ffffffab, cut to fit the buffer.
std::string Hex(const std::string &bytes)
{
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    snprintf(b, sizeof(b), "%02x ", c);
    out += b;
  }
  return out;
}

TEST(LittleEndianFile, WritesTheBytes)
{
  qvt::TempDir dir;
  // Each expected string carries its length, since a plain literal would stop at the first zero
  // byte. A stored string is a four-byte length followed by its characters with no terminator, so
  // NULL and "" both become four zero bytes. The "abc" literal is split off because the hex escape
  // before it would otherwise swallow its letters as digits.
  static const struct { const char *what; std::string want; } cases[] = {
    {"byte 0xAB", std::string("\xab", 1)},
    {"word 0x1234", std::string("\x34\x12", 2)},
    {"dword 0xDEADBEEF", std::string("\xef\xbe\xad\xde", 4)},
    {"float 1.5", std::string("\x00\x00\xc0\x3f", 4)},
    {"string abc", std::string("\x03\x00\x00\x00" "abc", 7)},
    {"string NULL", std::string("\x00\x00\x00\x00", 4)},
    {"string empty", std::string("\x00\x00\x00\x00", 4)},
  };
  for (const auto &c : cases) {
    std::string path = dir.file("w.bin");
    HANDLE f = OpenFor(path, true);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    // The label selects the call, so it must match a branch below exactly; an unmatched label
    // leaves ok FALSE and the case fails.
    std::string w = c.what;
    BOOL ok = FALSE;
    if (w == "byte 0xAB") ok = ZRK_MD_WriteByte(f, 0xAB);
    else if (w == "word 0x1234") ok = ZRK_MD_WriteWord(f, 0x1234);
    else if (w == "dword 0xDEADBEEF") ok = ZRK_MD_WriteDWord(f, 0xDEADBEEF);
    else if (w == "float 1.5") ok = ZRK_MD_WriteFloat(f, 1.5f);
    else if (w == "string abc") ok = ZRK_MD_WriteString(f, "abc");
    else if (w == "string NULL") ok = ZRK_MD_WriteString(f, NULL);
    else if (w == "string empty") ok = ZRK_MD_WriteString(f, "");
    EXPECT_EQ(TRUE, ok) << c.what;
    EXPECT_EQ(c.want.size(), ZRK_MD_GetFileSize(f)) << c.what;
    // Close before reading back, as the exclusive handle would block a second open.
    CloseHandle(f);
    EXPECT_EQ(Hex(c.want), Hex(qvt::ReadFileBytes(path))) << c.what;
  }
}

TEST(LittleEndianFile, WriteToAReadOnlyHandleFails)
{
  qvt::TempDir dir;
  std::string path = dir.file("ro.bin");
  ASSERT_TRUE(qvt::WriteFileBytes(path, "abcd"));
  HANDLE f = OpenFor(path, false);
  // The flag outlives a handle, so it is cleared first; otherwise an error left by earlier reads
  // would look like one caused by these writes.
  ZRK_MD_SetReadError(FALSE);
  EXPECT_EQ(FALSE, ZRK_MD_WriteByte(f, 1));
  EXPECT_EQ(FALSE, ZRK_MD_WriteWord(f, 1));
  EXPECT_EQ(FALSE, ZRK_MD_WriteDWord(f, 1));
  EXPECT_EQ(FALSE, ZRK_MD_WriteString(f, "x"));
  EXPECT_FALSE(ZRK_MD_GetReadError()) << "writes leave the read-error flag alone";
  CloseHandle(f);
}

/* Reads over a file of 9 bytes: each step reads one value, and the flag is sticky. */
TEST(LittleEndianFile, ReadsAndTheStickyFlag)
{
  qvt::TempDir dir;
  std::string path = dir.file("r.bin");
  ASSERT_TRUE(qvt::WriteFileBytes(path, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9)));
  HANDLE f = OpenFor(path, false);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  EXPECT_EQ(9u, ZRK_MD_GetFileSize(f));
  ZRK_MD_SetReadError(FALSE);
  // The steps share one file position, so their order matters. The first four take offsets 0, 1-2,
  // 3-6 and 7-8, which uses up all nine bytes; the word at offset 1 is 02 03, hence 0x0302. After
  // the seek, the byte and the long take offsets 0-4. The last step skips 06 and finds only 07 08
  // 09, and a short read gives 0 rather than the bytes it could get.
  static const struct { const char *what; DWORD want; BOOL flag; } steps[] = {
    {"byte", 0x01, FALSE},
    {"word", 0x0302, FALSE},
    {"dword", 0x07060504, FALSE},
    {"word", 0x0908, FALSE},
    {"word at the end", 0, TRUE},
    {"seek 0, byte", 0x01, TRUE},           /* a later good read leaves the flag set */
    {"clear, long", 0x05040302, FALSE},
    {"dword short", 0, TRUE},               /* after one more byte, 4 wanted and 3 left */
  };
  for (const auto &s : steps) {
    std::string w = s.what;
    DWORD got = 0;
    if (w == "byte") got = ZRK_MD_ReadByte(f);
    else if (w == "word" || w == "word at the end") got = ZRK_MD_ReadWord(f);
    else if (w == "dword") got = ZRK_MD_ReadDWord(f);
    else if (w == "seek 0, byte") { SetFilePointer(f, 0, NULL, FILE_BEGIN); got = ZRK_MD_ReadByte(f); }
    else if (w == "clear, long") { ZRK_MD_SetReadError(FALSE); got = (DWORD)ZRK_MD_ReadLong(f); }
    else if (w == "dword short") { ZRK_MD_ReadByte(f); got = ZRK_MD_ReadDWord(f); }
    EXPECT_EQ(s.want, got) << s.what;
    EXPECT_EQ(s.flag, ZRK_MD_GetReadError()) << s.what;
  }
  CloseHandle(f);
}

TEST(LittleEndianFile, BlocksAndFloats)
{
  qvt::TempDir dir;
  std::string path = dir.file("b.bin");
  HANDLE f = OpenFor(path, true);
  ZRK_MD_WriteFloat(f, -0.25f);
  ZRK_MD_WriteString(f, "hello");
  CloseHandle(f);
  f = OpenFor(path, false);
  ZRK_MD_SetReadError(FALSE);
  EXPECT_EQ(-0.25f, ZRK_MD_ReadFloat(f));
  // The string's length is read by hand as a dword, which leaves the position at the first
  // character for the block reads below.
  EXPECT_EQ(5u, ZRK_MD_ReadDWord(f));
  char buf[8] = {0};
  EXPECT_EQ(TRUE, ZRK_MD_ReadBlock(f, NULL, 100)) << "NULL buffer reads nothing";
  // Getting "hel" here shows that the NULL read above left the position where it was, although it
  // asked for 100 bytes.
  EXPECT_EQ(TRUE, ZRK_MD_ReadBlock(f, buf, 3));
  EXPECT_EQ(std::string("hel"), std::string(buf, 3));
  EXPECT_FALSE(ZRK_MD_GetReadError());
  EXPECT_EQ(FALSE, ZRK_MD_ReadBlock(f, buf, 3)) << "two bytes left";
  EXPECT_TRUE(ZRK_MD_GetReadError());
  // Fewer than four bytes remain, whether or not the failed block read used up the last two, so
  // the float can't be complete.
  EXPECT_EQ(0.0f, ZRK_MD_ReadFloat(f));
  CloseHandle(f);
  ZRK_MD_SetReadError(FALSE);
}

TEST(Paths, SkipPathAndExtensions)
{
  // A path that ends in a backslash has an empty tail.
  static const struct { const char *path; const char *tail; } skips[] = {
    {"C:\\dir\\file.bmp", "file.bmp"}, {"file.bmp", "file.bmp"}, {"C:\\dir\\", ""},
    {"\\\\server\\share\\a b.tif", "a b.tif"}, {"", ""},
  };
  for (const auto &c : skips)
    EXPECT_STREQ(c.tail, ZRKC_UTI_SkipPath(c.path)) << c.path;
  // The extension must end the name: ".TIF" is found in "a.b.tif" but not in "a.tif.b". The last
  // row matches across a backslash, so the text is not treated as a path.
  static const struct { const char *name, *ext; BOOL want; } exts[] = {
    {"photo.bmp", ".BMP", TRUE}, {"photo.BmP", ".BMP", TRUE}, {"a.b.tif", ".TIF", TRUE},
    {"a.tif.b", ".TIF", FALSE}, {"noext", ".BMP", FALSE}, {"photo.bmpx", ".BMP", FALSE},
    {"photo.bm", ".BMP", FALSE}, {"dir.d\\file", ".D\\FILE", TRUE},
  };
  for (const auto &c : exts)
    EXPECT_EQ(c.want, ZRK_UTI_HasExtension(c.name, c.ext)) << c.name << " " << c.ext;
}

TEST(Paths, FindStringWithoutCase)
{
  static const struct { const char *text, *pattern; int at; } cases[] = {
    {"Hello World", "WORLD", 6}, {"Hello World", "hello", 0}, {"Hello World", "", 0},
    {"Hello World", "worlds", -1}, {"", "a", -1}, {"aaab", "AAB", 1}, {"abc", "C", 2},
  };
  for (const auto &c : cases) {
    // The result points into the searched text, so subtracting the start gives the offset; NULL
    // becomes -1. In "aaab" the attempt at offset 0 fails on its third letter, and the search has
    // to resume at offset 1 to find "AAB". An empty pattern matches at the start.
    LPSTR r = ZRK_MD_FindString(c.text, c.pattern);
    int at = r ? (int)(r - c.text) : -1;
    EXPECT_EQ(c.at, at) << "'" << c.pattern << "' in '" << c.text << "'";
  }
}

/* The whole path names the file to delete; a name cut short may be another file. */
TEST(Paths, DeleteFileUsesTheWholePath)
{
  qvt::TempDir dir;
  // The two names alone give 60 + 1 + 104 = 165 characters, so the path passes 127 wherever the
  // temporary directory lies.
  std::string sub = dir.file(std::string(60, 'd'));
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), NULL));
  std::string longName = sub + "\\" + std::string(100, 'f') + ".tmp";
  ASSERT_GT(longName.size(), 127u);
  std::string cut = longName.substr(0, 127);
  // Both files must be in the same directory, so that deleting by the shortened path would hit a
  // real file and be noticed.
  ASSERT_EQ(std::string::npos, cut.find('\\', sub.size() + 1)) << "the cut falls in the file name";
  ASSERT_TRUE(qvt::WriteFileBytes(longName, "long"));
  ASSERT_TRUE(qvt::WriteFileBytes(cut, "short"));
  ZRKC_UTI_DeleteFile(longName.c_str());
  EXPECT_FALSE(qvt::FileExists(longName)) << "the named file is gone";
  EXPECT_TRUE(qvt::FileExists(cut)) << "the file with the cut name stays";
  ZRKC_UTI_DeleteFile(cut.c_str());
  EXPECT_FALSE(qvt::FileExists(cut));
  ZRKC_UTI_DeleteFile(cut.c_str());   /* missing: nothing happens */
  // Only an empty directory can be removed, so both files have to be gone by now.
  RemoveDirectoryA(sub.c_str());
}

TEST(Paths, SearchOneAtATime)
{
  qvt::TempDir dir;
  qvt::WriteFileBytes(dir.file("one.zq3"), "1");
  qvt::WriteFileBytes(dir.file("two.zq3"), "2");
  qvt::WriteFileBytes(dir.file("other.txt"), "3");
  char name[MAX_PATH];
  // A set, because the order in which a directory lists its files is not fixed. The names come
  // back without their directory.
  std::set<std::string> found;
  std::string pattern = dir.file("*.zq3");
  // FindNext takes no search handle, only the buffer, so it continues whichever search FindFirst
  // began last.
  for (BOOL ok = ZRK_MD_FindFirst(pattern.c_str(), name); ok; ok = ZRK_MD_FindNext(name))
    found.insert(name);
  EXPECT_EQ((std::set<std::string>{"one.zq3", "two.zq3"}), found);
  EXPECT_FALSE(ZRK_MD_FindNext(name)) << "the search has ended";
  EXPECT_FALSE(ZRK_MD_FindFirst(dir.file("*.none").c_str(), name));
  // The current directory belongs to the whole process. It is put back before the temporary
  // directory goes away, since Windows won't remove a directory that is in use as the current one.
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  EXPECT_TRUE(ZRK_MD_SetCurrentDir(dir.path().c_str()));
  EXPECT_TRUE(ZRK_MD_FindFirst("other.*", name));
  EXPECT_STREQ("other.txt", name);
  SetCurrentDirectoryA(cwd);
}

/* ---- windows ---- */

UINT g_seen[8];
// Number of entries used in g_seen; each case resets it to 0.
int g_seenCount;
// Records the mouse messages that actually reach the window, up to the wheel message 0x20A. The
// limit of 8 keeps the writes inside g_seen.
LRESULT CALLBACK RecordProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
  if (m >= WM_MOUSEFIRST && m <= 0x20A && g_seenCount < 8)
    g_seen[g_seenCount++] = m;
  return DefWindowProcA(h, m, w, l);
}

TEST(Windows, PeekMouseClick)
{
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RecordProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "ZrkThreeMouseProbe";
  RegisterClassA(&wc);
  HWND w = CreateWindowA("ZrkThreeMouseProbe", "", WS_POPUP, 0, 0, 50, 50, NULL, NULL, wc.hInstance, NULL);
  ASSERT_TRUE(w != NULL);
  MSG drain;
  // Empties the thread's queue, so that each case finds just the message it posts.
  while (PeekMessageA(&drain, NULL, 0, 0, PM_REMOVE)) {}
  // Here want is the helper's result and seen tells whether the window procedure got the message.
  // A left or right press counts as a click if the keys in mask are down. With MK_LBUTTON alone
  // and MK_SHIFT wanted it doesn't count, so dispatch decides: TRUE passes it on and seen is true,
  // FALSE drops it.
  static const struct { const char *what; UINT msg; WPARAM keys; WORD mask; BOOL dispatch; BOOL want; bool seen; } cases[] = {
    {"left press, any", WM_LBUTTONDOWN, MK_LBUTTON, 0, FALSE, TRUE, false},
    {"right press, any", WM_RBUTTONDOWN, MK_RBUTTON, 0, FALSE, TRUE, false},
    {"left press with shift, shift wanted", WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MK_SHIFT, FALSE, TRUE, false},
    {"left press, shift wanted", WM_LBUTTONDOWN, MK_LBUTTON, MK_SHIFT, TRUE, FALSE, true},
    {"move, dispatched", WM_MOUSEMOVE, 0, 0, TRUE, FALSE, true},
    {"move, dropped", WM_MOUSEMOVE, 0, 0, FALSE, FALSE, false},
    {"release, dropped", WM_LBUTTONUP, 0, 0, FALSE, FALSE, false},
    {"wheel, dispatched", 0x20A, 0, 0, TRUE, FALSE, true},
    {"middle press", WM_MBUTTONDOWN, MK_MBUTTON, 0, FALSE, FALSE, false},
  };
  for (const auto &c : cases) {
    g_seenCount = 0;
    // Posted, not sent: SendMessage would call RecordProc directly and leave nothing in the queue
    // to peek at.
    PostMessageA(w, c.msg, c.keys, 0);
    EXPECT_EQ(c.want, ZRK_UTI_PeekMouseClick(w, c.mask, c.dispatch)) << c.what;
    EXPECT_EQ(c.seen ? 1 : 0, g_seenCount) << c.what;
    EXPECT_FALSE(PeekMessageA(&drain, w, WM_MOUSEFIRST, 0x20A, PM_NOREMOVE)) << c.what << ": taken off the queue";
  }
  // Every case above took its own message off, so nothing is waiting and the call must return
  // without blocking.
  EXPECT_FALSE(ZRK_UTI_PeekMouseClick(NULL, 0, FALSE)) << "an empty queue";
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_TRUE(ZRK_UTI_PeekMouseClick(NULL, 0, FALSE)) << "any window";
  DestroyWindow(w);
}

TEST(Windows, ChildRectAndDialogNumbers)
{
  // The border sets the client area in from the window's corner, so a rectangle measured from the
  // window's edge would be off. Measured in client coordinates, the edit control spans 25 to 25 +
  // 60 = 85 and 35 to 35 + 20 = 55.
  HWND parent = CreateWindowA("STATIC", "", WS_POPUP | WS_BORDER, 100, 80, 300, 200, NULL, NULL, NULL, NULL);
  // For a child window the menu argument is its control ID, the 5 used in the dialog calls below.
  HWND edit = CreateWindowA("EDIT", "", WS_CHILD, 25, 35, 60, 20, parent, (HMENU)5, NULL, NULL);
  ASSERT_TRUE(parent && edit);
  RECT r;
  ZRK_UTI_GetChildRect(edit, &r);
  EXPECT_EQ(25, r.left);
  EXPECT_EQ(35, r.top);
  EXPECT_EQ(85, r.right);
  EXPECT_EQ(55, r.bottom);
  // A value of zero rewrites the control as "0.00", whether the text was empty, not a number or a
  // plain "0". 0.0001 keeps its text, so the test for zero is not made on a value rounded to two
  // decimals.
  static const struct { const char *text; double want; const char *after; } cases[] = {
    {"2.5", 2.5, "2.5"}, {"-1e3", -1000.0, "-1e3"}, {"0", 0.0, "0.00"}, {"", 0.0, "0.00"},
    {"abc", 0.0, "0.00"}, {"0.0001", 0.0001, "0.0001"},
  };
  for (const auto &c : cases) {
    SetWindowTextA(edit, c.text);
    EXPECT_DOUBLE_EQ(c.want, ZRK_UTI_GetDlgItemDouble(parent, 5)) << c.text;
    char now[64];
    GetWindowTextA(edit, now, sizeof(now));
    EXPECT_STREQ(c.after, now) << c.text;
  }
  ZRK_UTI_EnableDlgItem(parent, 5, FALSE);
  EXPECT_FALSE(IsWindowEnabled(edit));
  ZRK_UTI_EnableDlgItem(parent, 5, TRUE);
  EXPECT_TRUE(IsWindowEnabled(edit));
  // Destroying the parent destroys the edit control with it.
  DestroyWindow(parent);
}

WPARAM g_cbA;
LPARAM g_cbB;
// Leaves its arguments in the two globals, where the test can see whether and with what it was
// called.
void Remember(WPARAM a, LPARAM b) { g_cbA = a; g_cbB = b; }

TEST(Windows, StoredCallback)
{
  // With no callback stored, g_cbA has to stay 0; a callback still in place would make it 1.
  g_cbA = 0;
  ZRK_UTI_SetCallback(NULL);
  ZRK_UTI_Callback(1, 2);
  EXPECT_EQ(0u, g_cbA);
  ZRK_UTI_SetCallback(Remember);
  ZRK_UTI_Callback(3, 4);
  EXPECT_EQ(3u, g_cbA);
  EXPECT_EQ(4, g_cbB);
  // Leaves no callback behind, so later calls in this process don't reach Remember.
  ZRK_UTI_SetCallback(NULL);
}

/* ---- binding ---- */

/* Ordinals a built module imports from zrklib.dll, read from its import directory with the
   module mapped but not run. */
std::set<int> ImportedOrdinals(const char *file, const char *dll)
{
  std::set<int> out;
  // Mapped this way, the sections lie at their virtual addresses, so base plus a relative address
  // is valid, yet no entry point runs and no dependent library is loaded.
  HMODULE mod = LoadLibraryExA(file, NULL, DONT_RESOLVE_DLL_REFERENCES);
  EXPECT_TRUE(mod != NULL) << file;
  if (!mod)
    return out;
  const BYTE *base = (const BYTE *)mod;
  const IMAGE_NT_HEADERS *nt = (const IMAGE_NT_HEADERS *)(base + ((const IMAGE_DOS_HEADER *)base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dd = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // The list ends at a descriptor whose Name is 0. VirtualAddress is tested first because 0 means
  // there is no import directory, and d would then point at the module's own header.
  for (const IMAGE_IMPORT_DESCRIPTOR *d = (const IMAGE_IMPORT_DESCRIPTOR *)(base + dd.VirtualAddress);
       dd.VirtualAddress && d->Name; d++) {
    if (lstrcmpiA((const char *)(base + d->Name), dll) != 0)
      continue;
    // The lookup table may be absent, with OriginalFirstThunk 0. FirstThunk serves as well here,
    // because unresolved imports still hold their ordinals instead of addresses.
    const IMAGE_THUNK_DATA *t = (const IMAGE_THUNK_DATA *)(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    // A zero entry ends the table. The top bit marks an import by ordinal and the low 16 bits hold
    // the number; imports by name are passed over.
    for (; t->u1.Ordinal; t++)
      if (IMAGE_SNAP_BY_ORDINAL(t->u1.Ordinal))
        out.insert((int)IMAGE_ORDINAL(t->u1.Ordinal));
  }
  FreeLibrary(mod);
  return out;
}

/* The program runs its own copies of the wait cursor, file deletion, path and dialog-text
   helpers; the image plug-in takes ZRK_UTI_DeleteFile from the library. Both follow from the
   names alone, never from the order of a link line. */
TEST(Binding, WhichCopyEachDeliverableRuns)
{
  std::set<int> program = ImportedOrdinals("quorvale.exe", "zrklib.dll");
  // This also proves that the import table was read: with an empty set, the zero counts below
  // would pass without showing anything.
  EXPECT_TRUE(program.count(103)) << "ZRK_UTI_MapDlgRect comes from the library";
  static const struct { int ordinal; const char *name; } own[] = {
    {100, "ZRK_UTI_StartWait"}, {101, "ZRK_UTI_EndWait"}, {102, "ZRK_UTI_DeleteFile"},
    {104, "ZRK_UTI_DrawDlgText"}, {109, "ZRK_UTI_SkipPath"},
  };
  for (const auto &o : own)
    EXPECT_EQ(0u, program.count(o.ordinal)) << "the program imports " << o.name << " (" << o.ordinal
                                            << ") instead of running its own copy";
  std::set<int> image = ImportedOrdinals("IMAGE.DLL", "zrklib.dll");
  EXPECT_TRUE(image.count(102)) << "the image plug-in takes ZRK_UTI_DeleteFile from the library";

  /* the library's exports are entries over the same helpers */
  HMODULE lib = LoadLibraryA("zrklib.dll");
  ASSERT_TRUE(lib != NULL);
  typedef LPSTR (*SKIPPROC)(LPCSTR);
  // The library is looked up by ordinal, the same number that the import check above uses for this
  // helper.
  SKIPPROC skip = (SKIPPROC)GetProcAddress(lib, MAKEINTRESOURCEA(109));
  ASSERT_TRUE(skip != NULL);
  const char *path = "C:\\dir\\file.bmp";
  // EXPECT_EQ on char pointers compares addresses, so both copies must return the same place
  // inside path, not merely equal text.
  EXPECT_EQ(ZRKC_UTI_SkipPath(path), skip(path));
  FreeLibrary(lib);
}

}  // namespace
