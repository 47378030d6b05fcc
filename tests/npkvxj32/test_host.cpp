/* The built npkvxj32.dll, loaded as a browser loads it: by path, its entries by name. */
#include <gtest/gtest.h>
#include "npk_test.h"

using namespace npkt;

// Loads the built library and runs one picture through it twice, embedded and full page, to show
// that the exports work without linking to the plug-in's code. The export table is read first and
// the library released again; then NPHost loads it, makes a page and an instance, and streams the
// file in small chunks. A pixel read from the screen is compared with the reference picture.
TEST(Dll, ShowsAPictureThroughTheHost)
{
  std::string dll = qvt::ExeDir() + "\\npkvxj32.dll";
  HMODULE m = LoadLibraryA(dll.c_str());
  ASSERT_TRUE(m != NULL);
  std::map<int, std::string> exports = qvt::ReadExports(m);
  std::map<int, std::string> want = {{1, "NP_GetEntryPoints"}, {2, "NP_Initialize"}, {3, "NP_Shutdown"}};
  EXPECT_TRUE(exports == want) << "the three entries by name";
  FreeLibrary(m);

  LONG before = NPHost::liveBlocks;
  for (unsigned short mode : {NP_EMBED, NP_FULL}) {
    NPHost host;
    ASSERT_TRUE(host.Load(dll.c_str())) << host.lastError;
    EXPECT_EQ(9, host.plugin.version);
    EXPECT_TRUE(host.plugin.urlnotify != NULL);
    HWND page = NPH_CreatePage(&host, "dll", 400, 300, FALSE, Screen());
    RECT place = {5, 5, 205, 155};
    NPHInstance *inst = host.NewInstance(page, mode, place, NULL, Params{{"thumbnail", "0"}});
    ASSERT_TRUE(inst != NULL);
    NPHChunking chunks;
    chunks.chunk = 97;
    chunks.seed = 3;
    ASSERT_EQ(NPERR_NO_ERROR, host.StartStream(inst, "http://x/p97.jpg", Fixture("p97.jpg"), false, chunks));
    host.StreamAll(inst);
    EXPECT_EQ(NPRES_DONE, inst->endReason);
    EXPECT_EQ(0, host.streamsStopped);
    EXPECT_EQ(before + 1, NPHost::liveBlocks);
    /* the picture's top-left pixel on the screen, as ImageMagick reads it */
    qvt::Pump();
    HDC dc = GetDC(inst->window);
    COLORREF c = GetPixel(dc, 0, 0);
    ReleaseDC(inst->window, dc);
    uint32_t want = Reference("p97.ppm").Rgb(0, 0);
    // Two JPEG decoders may round differently, so each channel may be off by one.
    EXPECT_LE(abs((int)GetRValue(c) - (int)(want >> 16)), 1) << mode;
    EXPECT_LE(abs((int)GetBValue(c) - (int)(want & 255)), 1) << mode;
    // Unload comes before the page is destroyed, and the block count then shows that it also ended
    // the instance.
    host.Unload();
    DestroyWindow(page);
    EXPECT_EQ(before, NPHost::liveBlocks);
  }
}
