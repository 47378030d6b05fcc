/* qvprinter.exe: installs the test printer in a Wine prefix. The printer "Quorvale PostScript"
   runs Wine's PostScript driver with our description QVPS.PPD, and its port is a file of the
   host, so every job's PostScript lands in that file (each job replaces the one before).
   usage: qvprinter.exe PPD-UNIX-PATH OUTPUT-UNIX-PATH
   It is run by scripts/wineenv.sh once per prefix and does nothing when the printer is there
   with that port already. */
#include <windows.h>
#include <winspool.h>
#include <stdio.h>
#include <string.h>

#define QV_PRINTER "Quorvale PostScript"

/* A host path as Wine sees it: the drive Z: is the host's root */
static void HostToWine(const char *unix, char *out, size_t size)
{
  snprintf(out, size, "Z:%s", unix);
  for (char *p = out; *p; p++)
    if (*p == '/')
      *p = '\\';
}

/* The port of the printer when it exists, else "" */
static void CurrentPort(char *out, size_t size)
{
  out[0] = 0;
  HANDLE h;
  char name[] = QV_PRINTER;
  if (!OpenPrinterA(name, &h, NULL))
    return;
  DWORD needed = 0;
  GetPrinterA(h, 2, NULL, 0, &needed);
  if (needed) {
    BYTE *buf = new BYTE[needed];
    if (GetPrinterA(h, 2, buf, needed, &needed)) {
      const char *port = ((PRINTER_INFO_2A *)buf)->pPortName;
      snprintf(out, size, "%s", port ? port : "");
    }
    delete[] buf;
  }
  ClosePrinter(h);
}

int main(int argc, char **argv)
{
  if (argc != 3) {
    fprintf(stderr, "usage: qvprinter PPD-PATH OUTPUT-PATH\n");
    return 2;
  }
  char port[MAX_PATH];
  CurrentPort(port, sizeof(port));
  if (strcmp(port, argv[2]) == 0) {
    SetDefaultPrinterA(QV_PRINTER);
    return 0;
  }
  if (port[0]) {
    /* there with another port: made again */
    HANDLE h;
    char name[] = QV_PRINTER;
    PRINTER_DEFAULTSA all = {NULL, NULL, PRINTER_ALL_ACCESS};
    if (OpenPrinterA(name, &h, &all)) {
      DeletePrinter(h);
      ClosePrinter(h);
    }
  }
  char ppd[MAX_PATH];
  HostToWine(argv[1], ppd, sizeof(ppd));
  DRIVER_INFO_3A driver;
  memset(&driver, 0, sizeof(driver));
  driver.cVersion = 3;
  driver.pName = (char *)QV_PRINTER;
  driver.pDriverPath = (char *)"wineps.drv";
  driver.pDataFile = ppd;
  driver.pConfigFile = (char *)"wineps.drv";
  driver.pDefaultDataType = (char *)"RAW";
  if (!AddPrinterDriverExA(NULL, 3, (BYTE *)&driver, APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY)) {
    fprintf(stderr, "qvprinter: the driver could not be added (error %lu)\n", GetLastError());
    return 1;
  }
  PRINTER_INFO_2A info;
  memset(&info, 0, sizeof(info));
  info.pPrinterName = (char *)QV_PRINTER;
  info.pPortName = argv[2];
  info.pDriverName = (char *)QV_PRINTER;
  info.pPrintProcessor = (char *)"WinPrint";
  info.pDatatype = (char *)"RAW";
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE h = AddPrinterA(NULL, 2, (BYTE *)&info);
  if (!h) {
    fprintf(stderr, "qvprinter: the printer could not be added (error %lu)\n", GetLastError());
    return 1;
  }
  ClosePrinter(h);
  SetDefaultPrinterA(QV_PRINTER);
  return 0;
}
