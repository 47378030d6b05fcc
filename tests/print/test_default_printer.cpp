/* PRI_GetDefaultPrinterDC: a DC for the printer that the device entry of WIN.INI's [windows]
   section names, "device,driver,port", read to at most 80 characters. No command uses it. */
#include <gtest/gtest.h>
#include <string>
#include "qvt_support.h"
#include "print.h"

TEST(DefaultPrinter, FromTheDeviceEntry)
{
  char kept[256] = "";
  GetProfileStringA("windows", "device", "", kept, sizeof(kept));
  static const struct {
    const char *what, *entry;
    bool dc;
  } cases[] = {
    {"the test printer", "Quorvale PostScript,winspool,FILE:", true},
    {"blanks and commas between the parts", "Quorvale PostScript, winspool ,, FILE:", true},
    {"no entry", "", false},
    {"no comma", "Quorvale PostScript", false},
    {"no port", "Quorvale PostScript,winspool", false},
    {"no port after the comma", "Quorvale PostScript,winspool, ,", false},
    {"no device", ",winspool,FILE:", false},
    {"a printer that is not there", "Nowhere Printer,winspool,FILE:", false},
    /* the port starts at character 81: the entry is read to 80 characters */
    {"the port past 80 characters",
     "Quorvale PostScript,winspool,                                                   FILE:", false},
    {"the port within 80 characters",
     "Quorvale PostScript,winspool,                                                  FILE:", true},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(WriteProfileStringA("windows", "device", c.entry)) << c.what;
    HDC dc = PRI_GetDefaultPrinterDC();
    EXPECT_EQ(c.dc, dc != NULL) << c.what << ": \"" << c.entry << "\"";
    if (dc) {
      EXPECT_EQ(DT_RASPRINTER, GetDeviceCaps(dc, TECHNOLOGY)) << c.what;
      DeleteDC(dc);
    }
  }
  WriteProfileStringA("windows", "device", kept[0] ? kept : NULL);
}
