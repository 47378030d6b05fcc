/* IMGHOST as the plug-ins bind to it: every service by name, the fixed ones at their
   ordinals, and the plug-ins' imports by ordinal where there is one and by name otherwise. */
#include "host_support.h"
#include <map>
#include <set>
#include <string.h>

namespace {

// A row with ordinal 0 is checked by name alone, so such a service may move to another ordinal
// without failing the test.
struct ExportRow {
  int ordinal;   /* 0: by name, no fixed ordinal */
  const char *name;
};

static const ExportRow kExports[] = {
  {15, "QV_GetHPalette"}, {16, "QV_CopyHDib"}, {20, "QV_SetHDib"}, {22, "QV_SetThermoRange"},
  {23, "QV_OpenThermo"}, {25, "QV_SetThermoPos"}, {26, "QV_CloseThermo"},
  {28, "QV_SetDisplayRange"}, {29, "QV_SetDisplayInt"}, {30, "QV_SetDisplayString"},
  {31, "QV_SetDisplayProgress"}, {32, "QV_SetDisplayLong"}, {33, "QV_ShowDisplayInfo"},
  {34, "QV_RegisterFormat"}, {36, "QV_SetStatusText"}, {40, "QV_GetBatchMode"},
  {41, "QV_GetActiveImage"}, {43, "QV_DrawHDib"}, {46, "QV_LoadImageFile"},
  {49, "QV_GetBatchSession"}, {68, "QV_GetProductInfo"}, {75, "QV_SetDisplayShow"},
  {83, "QV_GetOwnerWindow"},
  {0, "QV_GetHDib"}, {0, "QV_GetFlag"}, {0, "QV_GetInfo"}, {0, "QV_SetInfo"},
  {0, "QV_ReserveMenu"}, {0, "QV_ReserveMenuId"}, {0, "QV_HostService"},
  {0, "LIB_InitImageLib"}, {0, "LIB_InitImageLibFinish"}, {0, "LIB_MessageHandler"},
  {0, "LIB_MDIMessageHandler"}, {0, "LIB_MDIChangeProc"}, {0, "LIB_MDIDeleteProc"},
  {0, "LIB_MDIRenameProc"}, {0, "LIB_MDILoadProc"}, {0, "LIB_MDISaveProc"},
  {0, "LIB_CountFunctionDLLs"}, {0, "LIB_GetFunctionDLLHandle"},
};

TEST(ImghostExports, EveryServiceByNameAndTheFixedOnesAtTheirOrdinals)
{
  HMODULE lib = LoadLibraryA((qvh::Folder("real") + "\\IMGHOST.DLL").c_str());
  ASSERT_TRUE(lib != NULL);
  std::map<int, std::string> got = qvt::ReadExports(lib);
  // Filled from the real exports and emptied by the table rows, so the comparison works both ways:
  // a missing service fails in the loop, an unlisted one is left over at the end.
  std::set<std::string> names;
  for (const auto &e : got)
    names.insert(e.second);
  for (const ExportRow &r : kExports) {
    FARPROC byName = GetProcAddress(lib, r.name);
    EXPECT_TRUE(byName != NULL) << r.name << " is exported by name";
    if (r.ordinal) {
      // operator[] adds an empty name for an ordinal that is not exported, which then fails the
      // comparison. The names were collected earlier, so the added entry does not disturb them.
      EXPECT_EQ(r.name, got[r.ordinal]) << "ordinal " << r.ordinal;
      // Name and ordinal must lead to the same address; MAKEINTRESOURCEA passes the number in
      // place of a name pointer.
      EXPECT_EQ(byName, GetProcAddress(lib, MAKEINTRESOURCEA(r.ordinal))) << r.name;
    }
    names.erase(r.name);
  }
  // The message is evaluated only on failure, so begin() is not dereferenced when the set is
  // empty.
  EXPECT_TRUE(names.empty()) << "exported beyond the list: " << *names.begin();
  FreeLibrary(lib);
}

/* module name -> (ordinals, names) imported from it, read from a DLL mapped without running it */
struct Imports {
  std::set<int> ordinals;
  std::set<std::string> names;
};

static Imports ImportsFrom(const std::string &dll, const char *from)
{
  Imports out;
  // Mapped this way, the DLL does not run DllMain and its own imports are not loaded, so
  // IMGHOST.DLL need not be found.
  HMODULE m = LoadLibraryExA(dll.c_str(), NULL, DONT_RESOLVE_DLL_REFERENCES);
  EXPECT_TRUE(m != NULL) << dll;
  if (!m)
    return out;
  const BYTE *base = (const BYTE *)m;
  const IMAGE_NT_HEADERS *nt = (const IMAGE_NT_HEADERS *)(base + ((const IMAGE_DOS_HEADER *)base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dd = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // A zero Name ends the descriptor array; a zero VirtualAddress means there is no import table to
  // walk.
  for (const IMAGE_IMPORT_DESCRIPTOR *d = (const IMAGE_IMPORT_DESCRIPTOR *)(base + dd.VirtualAddress);
       dd.VirtualAddress && d->Name; d++) {
    if (lstrcmpiA((const char *)(base + d->Name), from) != 0)
      continue;
    // Reads the lookup table, which keeps ordinals and name offsets; the FirstThunk table is the
    // one a normal load fills with addresses.
    const IMAGE_THUNK_DATA *t = (const IMAGE_THUNK_DATA *)(base + d->OriginalFirstThunk);
    for (; t->u1.AddressOfData; t++) {
      // The top bit marks an import by ordinal. Otherwise the value is an offset from the base to
      // a hint followed by the name.
      if (IMAGE_SNAP_BY_ORDINAL(t->u1.Ordinal))
        out.ordinals.insert((int)IMAGE_ORDINAL(t->u1.Ordinal));
      else
        out.names.insert((const char *)((const IMAGE_IMPORT_BY_NAME *)(base + t->u1.AddressOfData))->Name);
    }
  }
  // The sets hold copies of the names, so unmapping the DLL leaves the result valid.
  FreeLibrary(m);
  return out;
}

TEST(ImghostExports, PluginsImportByOrdinalWhereThereIsOne)
{
  Imports fmt = ImportsFrom(qvh::Folder("real") + "\\QVREC.DLL", "IMGHOST.DLL");
  // These are the display and registration services QVREC calls. A plug-in that starts using
  // another service needs its ordinal, or its name if it has none, added here.
  EXPECT_EQ((std::set<int>{28, 29, 30, 31, 33, 34}), fmt.ordinals);
  EXPECT_TRUE(fmt.names.empty());
  Imports img = ImportsFrom(qvh::Folder("real") + "\\QVRECIMG.DLL", "IMGHOST.DLL");
  EXPECT_EQ((std::set<int>{36}), img.ordinals);
  EXPECT_EQ((std::set<std::string>{"QV_HostService", "QV_ReserveMenu", "QV_ReserveMenuId"}), img.names);
}

}  // namespace
