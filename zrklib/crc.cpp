/* CRC-32 (reflected, polynomial 0xEDB88320) with the caller keeping the raw register. (The
   triangle-to-triangle point transform does its whole work in its export, exports_core.cpp.) */
#include "zrkint.h"
#include <stdio.h>
#include <stdlib.h>

// Each entry is its index put through eight shift steps, the polynomial folded in when a 1 drops
// out. Index 128 shifts down to 1 in seven steps and the eighth makes it 0xEDB88320.
void ZRKI_CRC_BuildTable(DWORD table[256])
{
  for (DWORD n = 0; n < 256; n++) {
    DWORD c = n;
    for (int k = 0; k < 8; k++)
      c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[n] = c;
  }
}

DWORD ZRKI_CRC_ProcessBuffer(const DWORD *table, DWORD crc, const void *buf, DWORD len)
{
  // Stays null when the caller passes a table, and the free below then does nothing.
  DWORD *own = NULL;
  if (!table) {
    own = (DWORD *)malloc(256 * sizeof(DWORD));
    if (!own)
      return 0;
    ZRKI_CRC_BuildTable(own);
    table = own;
  }
  const BYTE *p = (const BYTE *)buf;
  for (DWORD i = 0; i < len; i++)
    crc = (crc >> 8) ^ table[(crc ^ p[i]) & 0xFF];
  free(own);
  return crc;
}

DWORD ZRKI_CRC_ProcessFile(const char *path)
{
  FILE *f = fopen(path, "rb");
  if (!f)
    return 0;
  DWORD *table = (DWORD *)malloc(256 * sizeof(DWORD));
  if (!table) {
    fclose(f);
    return 0;
  }
  ZRKI_CRC_BuildTable(table);
  // The register starts at 0 and is returned uninverted, so an empty file gives 0, as a failed
  // open or allocation does.
  DWORD crc = 0;
  BYTE chunk[256];
  size_t got;
  while ((got = fread(chunk, 1, sizeof(chunk), f)) > 0)
    crc = ZRKI_CRC_ProcessBuffer(table, crc, chunk, (DWORD)got);
  free(table);
  fclose(f);
  return crc;
}
