/* The Scale group and the unit rules of the Scale dialog. Target and reference arithmetic is
   unsigned and rounds as the dialog shows it; products are taken in 64 bits so that no size
   wraps round into a small one. */
#include "scale.h"
#include "imgutil.h"
#include <stdio.h>
#include <stdlib.h>

// Holds the scale settings and converts sizes between pixels, percent, inches and centimetres.
// Percentages are taken of a reference size, and lengths go through a resolution in dots per inch.
// Conversions to pixels return 0 for unusable input and saturate at 0xFFFFFFFF, and the check
// functions then turn a size into a zero, too-large or OK verdict. The settings are shared
// globals, and some functions here rewrite the custom size while computing a target.
BOOL bSclKeepAspect = 1;
WORD wSclMeasure = SCL_MEASURE_SCREEN;
WORD wSclUnits = SCL_UNIT_PERCENT;
WORD wSclQuality = 0;
int nSclCustomResX = 96;
int nSclCustomResY = 96;
DWORD dwSclCustomWidth = 10000;
DWORD dwSclCustomHeight = 10000;
WORD wSclPercentWidth = 100;
WORD wSclPercentHeight = 100;

DWORD nRefWidth, nRefHeight;

static const unsigned long long kMax32 = 0xFFFFFFFFull;

// The WORD settings need only an upper limit. The resolutions are held to 1..65535 because
// SCL_Resolution keeps just their low 16 bits, where 65536 would read as 0.
void SCL_ClampSettings(void)
{
  if (wSclMeasure > SCL_MEASURE_CUSTOM)
    wSclMeasure = SCL_MEASURE_CUSTOM;
  if (wSclUnits > SCL_UNIT_CM)
    wSclUnits = SCL_UNIT_CM;
  if (wSclQuality > 1)
    wSclQuality = 1;
  if (nSclCustomResX < 1) nSclCustomResX = 1;
  if (nSclCustomResX > 65535) nSclCustomResX = 65535;
  if (nSclCustomResY < 1) nSclCustomResY = 1;
  if (nSclCustomResY > 65535) nSclCustomResY = 65535;
}

// a * b / c rounded up: 333 * 50 / 100 gives 167. Even the largest operands fit the 64-bit sum.
DWORD SCL_CeilMulDiv(DWORD a, DWORD b, DWORD c)
{
  if (!c)
    return 0xFFFFFFFF;
  unsigned long long v = ((unsigned long long)a * b + c - 1) / c;
  return v > kMax32 ? 0xFFFFFFFF : (DWORD)v;
}

// In percent units the custom size is overwritten from the reference. With the aspect kept, the
// larger target side leads: 50 % by 100 % of 400 x 300 gives 200 x 300, then the height leads and
// the width becomes 400.
void SCL_ComputeTarget(void)
{
  DWORD refW = nRefWidth ? nRefWidth : 1, refH = nRefHeight ? nRefHeight : 1;
  if (wSclUnits == SCL_UNIT_PERCENT) {
    dwSclCustomWidth = SCL_CeilMulDiv(refW, wSclPercentWidth, 100);
    dwSclCustomHeight = SCL_CeilMulDiv(refH, wSclPercentHeight, 100);
  }
  if (!bSclKeepAspect)
    return;
  // Equal sides give no leader, so the reference's longer side decides: 500 x 500 for a 400 x 300
  // reference becomes 500 x 375.
  if (dwSclCustomWidth == dwSclCustomHeight) {
    if (refW >= refH)
      dwSclCustomHeight = SCL_CeilMulDiv(dwSclCustomWidth, refH, refW);
    else
      dwSclCustomWidth = SCL_CeilMulDiv(dwSclCustomHeight, refW, refH);
  } else if (dwSclCustomHeight > dwSclCustomWidth) {
    dwSclCustomWidth = SCL_CeilMulDiv(dwSclCustomHeight, refW, refH);
  } else {
    dwSclCustomHeight = SCL_CeilMulDiv(dwSclCustomWidth, refH, refW);
  }
}

void SCL_PrepareDefaults(DWORD *refW, DWORD *refH, DWORD *tgtW, DWORD *tgtH)
{
  if (!dwSclCustomWidth)
    dwSclCustomWidth = 1;
  if (!dwSclCustomHeight)
    dwSclCustomHeight = 1;
  *tgtW = dwSclCustomWidth;
  *tgtH = dwSclCustomHeight;
  if (wSclUnits == SCL_UNIT_PERCENT) {
    // The reference is raised in the global itself: a custom width of 400 at 50 % becomes a
    // reference of 10000 and a target of 5000.
    if (dwSclCustomWidth < 10000)
      dwSclCustomWidth = 10000;
    if (dwSclCustomHeight < 10000)
      dwSclCustomHeight = 10000;
    *tgtW = SCL_CeilMulDiv(dwSclCustomWidth, wSclPercentWidth, 100);
    *tgtH = SCL_CeilMulDiv(dwSclCustomHeight, wSclPercentHeight, 100);
    // Rounding up gives at least 1 for a nonzero percentage, so only 0 % gets here.
    if (!*tgtW)
      *tgtW = 1;
    if (!*tgtH)
      *tgtH = 1;
  }
  *refW = dwSclCustomWidth;
  *refH = dwSclCustomHeight;
}

void SCL_Resolution(WORD measure, int screenX, int screenY, int *rx, int *ry)
{
  switch (measure) {
  case SCL_MEASURE_PRINTER:
    *rx = *ry = 300;
    break;
  case SCL_MEASURE_CUSTOM:
    *rx = nSclCustomResX & 0xFFFF;
    *ry = nSclCustomResY & 0xFFFF;
    break;
  default:
    *rx = screenX;
    *ry = screenY;
    break;
  }
  // SCL_FieldPixels and SCL_FieldText work with this value as factor and divisor, so it must be
  // positive.
  if (*rx <= 0)
    *rx = 1;
  if (*ry <= 0)
    *ry = 1;
}

void SCL_FieldText(DWORD target, DWORD ref, WORD units, int res, char *buf, size_t size)
{
  if (res <= 0)
    res = 1;
  switch (units) {
  case SCL_UNIT_PIXELS:
    snprintf(buf, size, "%lu", (unsigned long)target);
    break;
  case SCL_UNIT_PERCENT:
    // Rounds down, where SCL_FieldPixels rounds up: 50 % of 333 is 167 pixels and shows as 50
    // again. Below a reference of 100 the text can differ: 50 % of 3 is 2 pixels, shown as 66.
    snprintf(buf, size, "%llu", ref ? (unsigned long long)target * 100 / ref : 0ull);
    break;
  case SCL_UNIT_INCHES:
    snprintf(buf, size, "%4.03f", (double)target / res);
    break;
  case SCL_UNIT_CM:
    snprintf(buf, size, "%4.03f", (double)target * 2.54 / res);
    break;
  default:
    if (size)
      buf[0] = '\0';
    break;
  }
}

/* The leading whole number of a text after blanks, with its sign; past 32 bits it holds */
static long long LeadingWhole(LPCSTR text)
{
  while (*text == ' ' || *text == '\t')
    text++;
  BOOL negative = *text == '-';
  if (*text == '-' || *text == '+')
    text++;
  unsigned long long v = 0;
  for (; *text >= '0' && *text <= '9'; text++)
    if ((v = v * 10 + (unsigned)(*text - '0')) > kMax32)
      v = kMax32 + 1;
  return negative ? -(long long)v : (long long)v;
}

static DWORD Pixels(double v)
{
  // Written as a negation so that NaN, which strtod can return, also gives 0. Both limits are
  // tested before the cast, which is undefined for values outside a DWORD.
  if (!(v > 0))
    return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFF : (DWORD)v;
}

DWORD SCL_FieldPixels(LPCSTR text, WORD units, DWORD ref, int res)
{
  if (!text)
    return 0;
  if (res <= 0)
    res = 1;
  if (units == SCL_UNIT_PIXELS || units == SCL_UNIT_PERCENT) {
    long long n = LeadingWhole(text);
    if (n <= 0)
      return 0;
    // The held value 4294967296 would become 0 in a DWORD, so it is caught before the cast.
    if (n > (long long)kMax32)
      return 0xFFFFFFFF;
    return units == SCL_UNIT_PIXELS ? (DWORD)n : SCL_CeilMulDiv(ref, (DWORD)n, 100);
  }
  double d = strtod(text, NULL);
  // Fractions of a pixel are dropped: 1.5 cm at 96 dots per inch is 56.69, giving 56.
  return Pixels(units == SCL_UNIT_INCHES ? d * res : d * res / 2.54);
}

WORD SCL_PercentOf(DWORD target, DWORD ref)
{
  if (!ref)
    return 0;
  unsigned long long p = (unsigned long long)target * 100 / ref;
  return p > 0xFFFF ? 0xFFFF : (WORD)p;
}

int SCL_CheckTarget(DWORD width, DWORD height, WORD bits)
{
  if (!width || !height)
    return SCL_TARGET_ZERO;
  if (width > SCL_MAXSIDE || height > SCL_MAXSIDE)
    return SCL_TARGET_TOOLARGE;
  /* the largest colour table, so that any result of the size fits */
  return IMG_DIBBytes(width, height, bits, 256) ? SCL_TARGET_OK : SCL_TARGET_TOOLARGE;
}

int SCL_CheckPercentages(DWORD width, DWORD height, DWORD refWidth, DWORD refHeight)
{
  if (!width || !height || !refWidth || !refHeight)
    return SCL_TARGET_ZERO;
  // Rounded down, so 1 pixel of 300 is 0 % and counts as zero. The upper limit is what a WORD
  // percentage can hold.
  unsigned long long pw = (unsigned long long)width * 100 / refWidth;
  unsigned long long ph = (unsigned long long)height * 100 / refHeight;
  if (!pw || !ph)
    return SCL_TARGET_ZERO;
  return pw > 0xFFFF || ph > 0xFFFF ? SCL_TARGET_TOOLARGE : SCL_TARGET_OK;
}

// Low quality keeps the depth, except that 16 bits become 24. High quality gives 8 bits only for a
// grey source of at most 8 bits; a 4-bit colour image becomes 24.
WORD SCL_OutputBits(WORD quality, WORD sourceBits, BOOL grey)
{
  if (!quality)
    return sourceBits == 16 ? 24 : sourceBits;
  if (grey && sourceBits <= 8)
    return 8;
  return sourceBits == 32 ? 32 : 24;
}
