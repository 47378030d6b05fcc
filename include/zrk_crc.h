/* zrklib: CRC-32 and the triangle-to-triangle point transform. */
#ifndef ZRK_CRC_H
#define ZRK_CRC_H

/* Three corners x0, y0, x1, y1, x2, y2. */
typedef double ZRKTRIANGLE[6];

ZRKAPI void  ZRK_CT_Transform(double x, double y, double *outX, double *outY,
                              const double *src, const double *dst);     /* 900 */
ZRKAPI DWORD ZRK_CRC_ProcessBuffer(const DWORD *table, DWORD crc,
                                   const void *buf, DWORD len);          /* 1000 */

#endif
