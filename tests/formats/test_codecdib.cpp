/* The writers' shared depth and size check */
#include <gtest/gtest.h>
#include "codecdib.h"
#include "fmt.h"
#include "qvt_support.h"
#include "zrklib.h"

// Gives CDB_ViewToSave small DIBs of several depths with a mask of allowed depths and checks that
// it takes a depth in the mask silently and refuses another with one message. A view exists only
// after success, and it is ended before its DIB is freed.
TEST(WriterDepthCheck, TakesOnlyTheDepthsOfTheMask)
{
  if (FMT_GetLastIndex() < 0)
    FMT_RegisterBuiltinTypes();
  struct Case {
    int bits;
    unsigned long long mask;
    bool taken;
  };
  // The 32-bit rows show that 32 has a place of its own in the mask and is not taken for depth 0
  // or 1.
  static const Case cases[] = {
      {32, CDB_DEPTH(32), true},
      {32, CDB_DEPTH(1) | CDB_DEPTH(8) | CDB_DEPTH(24), false},
      {32, CDB_DEPTH(0), false},
      {1, CDB_DEPTH(1), true},
      {1, CDB_DEPTH(32), false},
      {24, CDB_DEPTH(8) | CDB_DEPTH(24), true},
      {16, CDB_DEPTH(8) | CDB_DEPTH(24), false},
  };
  for (const Case &c : cases) {
    // Made anew for each case, so the count of boxes covers this one check.
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    HGLOBAL dib = qvt::MakeDib(5, 3, c.bits, c.bits <= 8 ? qvt::GreyPalette(1 << c.bits)
                                                          : std::vector<RGBQUAD>{},
                               [](int x, int y) -> uint32_t { return (uint32_t)(x + y) & 1; });
    ASSERT_TRUE(dib != NULL);
    ZRKDIBVIEW v;
    BOOL ok = CDB_ViewToSave(dib, FMT_TypeIndexTGA, c.mask, 0, &v);
    EXPECT_EQ(c.taken, ok != FALSE) << c.bits << " bits, mask 0x" << std::hex << c.mask;
    EXPECT_EQ(c.taken ? 0u : 1u, rec.boxes.size()) << c.bits << " bits";
    if (ok)
      ZRK_DibEndView(&v);
    GlobalFree(dib);
  }
}
