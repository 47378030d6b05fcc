/* The scaling kernels. High quality filters each axis on its own: a shrinking axis by exact
   area averaging, a growing one between the two nearest samples with weights that are the
   squares of the distances to the other sample. Rows are first turned into channel rows
   (grey levels, blue-green-red, or the four bytes of 32-bit pixels), resized along their
   length, then combined down the columns. Every weight is made once per call into tables;
   per pixel there are only multiplies, adds and table look-ups. */
#include "scale.h"
#include "imgutil.h"
#include "imgres.h"
#include <string.h>

namespace {

/* The widest source side the kernels take: area sums of 255 x side stay inside 32 bits */
const DWORD kMaxSource = 0xFFFFFF;

/* Work memory of one call, freed with it */
class Buffer {
public:
  Buffer() : p_(NULL) {}
  ~Buffer() { if (p_) HeapFree(GetProcessHeap(), 0, p_); }
  BOOL Alloc(unsigned long long bytes)
  {
    if (bytes > ZRK_DIB_MAXBYTES)
      return FALSE;
    p_ = HeapAlloc(GetProcessHeap(), 0, (SIZE_T)(bytes ? bytes : 1));
    return p_ != NULL;
  }
  template <class T> T *As() const { return (T *)p_; }
private:
  void *p_;
  Buffer(const Buffer &);
  Buffer &operator=(const Buffer &);
};

/* n / d, truncated, for sums n of at most 255 x d: by a multiply and a shift while d is 16
   bits (exact for n below 2^40 / d), by a division above */
struct Divider {
  DWORD d;
  unsigned long long m;
  void Set(DWORD div)
  {
    d = div;
    m = div <= 0xFFFF ? ((1ull << 40) + div - 1) / div : 0;
  }
  inline DWORD operator()(DWORD n) const { return m ? (DWORD)(((unsigned long long)n * m) >> 40) : n / d; }
};

DWORD Gcd(DWORD a, DWORD b)
{
  while (b) {
    DWORD t = a % b;
    a = b;
    b = t;
  }
  return a;
}

/* Shrinking S samples to D: target t gathers sample `start` with weight `first`, `whole`
   samples after it with the full weight, and, when `rest` is not 0, the next one (shared
   with target t + 1) with `rest`; the sum is divided by S. Weights are in units of
   gcd(S, D), which leaves every quotient as it is. */
struct ShrinkStep {
  DWORD start, first, whole, rest;
};
struct ShrinkPlan {
  DWORD weight;
  Divider div;
  ShrinkStep *steps;
};

void MakeShrink(DWORD s, DWORD d, ShrinkPlan *p, ShrinkStep *steps)
{
  DWORD g = Gcd(s, d);
  DWORD sr = s / g, dr = d / g;
  p->weight = dr;
  p->div.Set(sr);
  p->steps = steps;
  DWORD c = 0, i = 0;
  for (DWORD t = 0; t < d; t++) {
    ShrinkStep &st = steps[t];
    st.start = i;
    st.first = dr - c;
    DWORD left = sr - st.first;
    i++;
    st.whole = left / dr;
    left -= st.whole * dr;
    i += st.whole;
    st.rest = left;
    c = left;
  }
}

/* Growing S samples to D: target t lies between samples i0 and i1 = i0 + 1 (i0 itself at the
   end), weighed w0 = (D - 1 - f)^2 and w1 = f^2; its value is (s0 w0 + s1 w1) / (w0 + w1),
   truncated, which is s0 + floor((s1 - s0) w1 / W) with W = w0 + w1. The weights reach
   (D - 1)^2, so everything is done in whole numbers with 64-bit products: the share w1 / W is
   kept as m = floor(w1 2^44 / W), and a difference n of -255..255 gives
   floor(n w1 / W) = (n (m + [n >= 0])) >> 44 exactly. The error of that product stays below
   255 / 2^44, less than the 1 / W (W < 2^32 for sides within 16 bits) by which n w1 / W can
   lie short of the next whole number, so every value lies between its two samples. */
const int kShareBits = 44;

struct GrowStep {
  DWORD i0, i1;
  long long share;   /* floor(w1 2^44 / W); 0 when the target is sample i0 itself */
};

/* floor(w 2^44 / W) for w <= W < 2^33, in two steps of 22 bits that stay within 64 bits */
long long Share(unsigned long long w, unsigned long long W)
{
  unsigned long long hi = (w << 22) / W, rest = (w << 22) % W;
  return (long long)((hi << 22) + (rest << 22) / W);
}

/* s0 + floor((s1 - s0) w1 / W) */
inline int Between(int s0, int s1, long long share)
{
  const int n = s1 - s0;
  return s0 + (int)((n * (share + (n >= 0))) >> kShareBits);
}

void MakeGrow(DWORD s, DWORD d, GrowStep *steps)
{
  unsigned long long f = 0, span = d - 1;
  DWORD i = 0;
  for (DWORD t = 0; t < d; t++) {
    unsigned long long w0 = (span - f) * (span - f), w1 = f * f;
    steps[t].i0 = i;
    steps[t].i1 = i + 1 < s ? i + 1 : i;
    steps[t].share = w1 ? Share(w1, w0 + w1) : 0;
    f += s - 1;
    if (f >= span) {
      f -= span;
      i++;
    }
  }
}

template <int C> void ShrinkRow(const BYTE *s, BYTE *d, DWORD n, const ShrinkPlan &p)
{
  for (DWORD t = 0; t < n; t++, d += C) {
    const ShrinkStep &st = p.steps[t];
    const BYTE *q = s + (SIZE_T)st.start * C;
    DWORD sum[C];
    for (int c = 0; c < C; c++)
      sum[c] = q[c] * st.first;
    q += C;
    for (DWORD k = 0; k < st.whole; k++, q += C)
      for (int c = 0; c < C; c++)
        sum[c] += q[c] * p.weight;
    if (st.rest)
      for (int c = 0; c < C; c++)
        sum[c] += q[c] * st.rest;
    for (int c = 0; c < C; c++)
      d[c] = (BYTE)p.div(sum[c]);
  }
}

template <int C> void GrowRow(const BYTE *s, BYTE *d, DWORD n, const GrowStep *steps)
{
  for (DWORD t = 0; t < n; t++, d += C) {
    const BYTE *a = s + (SIZE_T)steps[t].i0 * C;
    const long long share = steps[t].share;
    if (!share) {
      for (int c = 0; c < C; c++)
        d[c] = a[c];
      continue;
    }
    const BYTE *b = s + (SIZE_T)steps[t].i1 * C;
    for (int c = 0; c < C; c++)
      d[c] = (BYTE)Between(a[c], b[c], share);
  }
}

/* One resize: the source, the channel layout and the plans of both axes */
class Scaler {
public:
  Scaler(const IMGVIEW &s, IMGVIEW &d, BOOL grey)
      : s_(s), d_(d), grey_(grey), C_(grey ? 1 : s.bpp == 32 ? 4 : 3), lru_(0)
  {
    key_[0] = key_[1] = 0xFFFFFFFF;
    slot_[0] = slot_[1] = NULL;
  }
  /* Work memory and plans; FALSE without memory */
  BOOL Prepare();
  /* Target row y into the destination */
  void Row(DWORD y);

private:
  const IMGVIEW &s_;
  IMGVIEW &d_;
  BOOL grey_;
  int C_;
  RGBQUAD table_[256];
  Buffer expand_, hsteps_, vsteps_, slots_, acc_;
  ShrinkPlan hshrink_, vshrink_;
  BYTE *slot_[2];
  DWORD key_[2];
  int lru_;

  BOOL HShrink() const { return d_.width < s_.width; }
  BOOL HGrow() const { return d_.width > s_.width; }
  BOOL VShrink() const { return d_.height < s_.height; }
  BOOL VGrow() const { return d_.height > s_.height; }
  const BYTE *Channels(DWORD y);
  void Resize(const BYTE *src, BYTE *dst);
  const BYTE *Get(DWORD y);
};

BOOL Scaler::Prepare()
{
  IMG_FullTable(&s_, table_);
  const unsigned long long rowW = (unsigned long long)d_.width * C_;
  if (s_.bpp <= 8 && !expand_.Alloc((unsigned long long)s_.width * C_))
    return FALSE;
  if (HShrink()) {
    if (!hsteps_.Alloc(sizeof(ShrinkStep) * (unsigned long long)d_.width))
      return FALSE;
    MakeShrink(s_.width, d_.width, &hshrink_, hsteps_.As<ShrinkStep>());
  } else if (HGrow()) {
    if (!hsteps_.Alloc(sizeof(GrowStep) * (unsigned long long)d_.width))
      return FALSE;
    MakeGrow(s_.width, d_.width, hsteps_.As<GrowStep>());
  }
  if (VShrink()) {
    if (!vsteps_.Alloc(sizeof(ShrinkStep) * (unsigned long long)d_.height) ||
        !acc_.Alloc(sizeof(DWORD) * rowW))
      return FALSE;
    MakeShrink(s_.height, d_.height, &vshrink_, vsteps_.As<ShrinkStep>());
  } else if (VGrow()) {
    if (!vsteps_.Alloc(sizeof(GrowStep) * (unsigned long long)d_.height) ||
        !acc_.Alloc(sizeof(short) * 511))
      return FALSE;
    MakeGrow(s_.height, d_.height, vsteps_.As<GrowStep>());
  }
  if (!slots_.Alloc(2 * rowW))
    return FALSE;
  slot_[0] = slots_.As<BYTE>();
  slot_[1] = slot_[0] + (SIZE_T)rowW;
  return TRUE;
}

/* Source row y as channel rows: true-colour rows as they are, indices through the table */
const BYTE *Scaler::Channels(DWORD y)
{
  const BYTE *row = IMG_Row(&s_, y);
  if (s_.bpp > 8)
    return row;
  BYTE *out = expand_.As<BYTE>();
  const DWORD w = s_.width;
  for (DWORD x = 0; x < w; x++) {
    int i = s_.bpp == 8 ? row[x] : s_.bpp == 4 ? (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15
                                               : (row[x >> 3] >> (7 - (x & 7))) & 1;
    if (grey_) {
      out[x] = table_[i].rgbRed;
    } else {
      out[3 * x] = table_[i].rgbBlue;
      out[3 * x + 1] = table_[i].rgbGreen;
      out[3 * x + 2] = table_[i].rgbRed;
    }
  }
  return out;
}

/* A channel row resized along its length */
void Scaler::Resize(const BYTE *src, BYTE *dst)
{
  const DWORD n = d_.width;
  if (HShrink()) {
    switch (C_) {
    case 1: ShrinkRow<1>(src, dst, n, hshrink_); break;
    case 3: ShrinkRow<3>(src, dst, n, hshrink_); break;
    default: ShrinkRow<4>(src, dst, n, hshrink_); break;
    }
  } else if (HGrow()) {
    const GrowStep *g = hsteps_.As<GrowStep>();
    switch (C_) {
    case 1: GrowRow<1>(src, dst, n, g); break;
    case 3: GrowRow<3>(src, dst, n, g); break;
    default: GrowRow<4>(src, dst, n, g); break;
    }
  } else {
    memcpy(dst, src, (SIZE_T)n * C_);
  }
}

/* Source row y resized along its length; the last two rows are kept, so a row that two
   target rows need is made once */
const BYTE *Scaler::Get(DWORD y)
{
  for (int k = 0; k < 2; k++)
    if (key_[k] == y) {
      lru_ = 1 - k;
      return slot_[k];
    }
  int k = lru_;
  Resize(Channels(y), slot_[k]);
  key_[k] = y;
  lru_ = 1 - k;
  return slot_[k];
}

void Scaler::Row(DWORD y)
{
  BYTE *out = IMG_Row(&d_, y);
  const SIZE_T n = (SIZE_T)d_.width * C_;
  if (VShrink()) {
    const ShrinkStep &st = vsteps_.As<ShrinkStep>()[y];
    DWORD *acc = acc_.As<DWORD>();
    const BYTE *r = Get(st.start);
    for (SIZE_T i = 0; i < n; i++)
      acc[i] = r[i] * st.first;
    DWORD row = st.start + 1;
    for (DWORD k = 0; k < st.whole; k++, row++) {
      r = Get(row);
      const DWORD w = vshrink_.weight;
      for (SIZE_T i = 0; i < n; i++)
        acc[i] += r[i] * w;
    }
    if (st.rest) {
      r = Get(row);
      for (SIZE_T i = 0; i < n; i++)
        acc[i] += r[i] * st.rest;
    }
    for (SIZE_T i = 0; i < n; i++)
      out[i] = (BYTE)vshrink_.div(acc[i]);
  } else if (VGrow()) {
    const GrowStep &g = vsteps_.As<GrowStep>()[y];
    const BYTE *a = Get(g.i0);
    if (!g.share) {
      memcpy(out, a, n);
      return;
    }
    const BYTE *b = Get(g.i1);
    /* the row's weights as a table of the difference of its two samples */
    short *table = acc_.As<short>() + 255;
    for (int dlt = -255; dlt <= 255; dlt++)
      table[dlt] = (short)Between(0, dlt, g.share);
    for (SIZE_T i = 0; i < n; i++)
      out[i] = (BYTE)(a[i] + table[b[i] - a[i]]);
  } else if (HShrink() || HGrow()) {
    Resize(Channels(y), out);
  } else {
    memcpy(out, Channels(y), n);
  }
}

/* The new image of one kernel call, or 0 after its message */
HDIB Scale(HDIB dib, DWORD width, DWORD height, BOOL grey, UINT caption)
{
  IMGSOURCE src(dib);
  if (!src.ok()) {
    IMG_Message(src.Failure(IDS_SCL_NOIMAGE, IDS_SCL_NOMEM));
    return NULL;
  }
  const IMGVIEW &s = src.v;
  grey = grey && s.bpp <= 8;
  WORD bits = SCL_OutputBits(1, s.bpp, grey);
  /* the target is checked at the depth made, before any memory is asked for: sides within 16
     bits (the growing weights then fit their 64-bit products) and one block for the image;
     the source within 24 bits, so area sums stay inside 32 */
  if (SCL_CheckTarget(width, height, bits) != SCL_TARGET_OK || s.width > kMaxSource ||
      s.height > kMaxSource) {
    IMG_Message(IDS_SCL_TOOLARGE);
    return NULL;
  }
  BITMAPINFOHEADER proto = {};
  IMGVIEW d;
  HDIB out = IMG_NewDIB(&proto, width, height, bits, grey ? 256 : 0, FALSE, FALSE, &d);
  if (!out) {
    IMG_Message(IDS_SCL_NOMEM);
    return NULL;
  }
  for (DWORD i = 0; i < d.ncolors; i++) {
    d.colors[i].rgbBlue = d.colors[i].rgbGreen = d.colors[i].rgbRed = (BYTE)i;
    d.colors[i].rgbReserved = 0;
  }
  /* the padding of every row is zero */
  DWORD used = (DWORD)ZRK_DibRowBytes(width, bits), pixels = width * (bits / 8);
  if (used > pixels)
    for (DWORD y = 0; y < height; y++)
      memset(IMG_Row(&d, y) + pixels, 0, used - pixels);
  {
    Scaler scaler(s, d, grey);
    if (!scaler.Prepare()) {
      IMG_ViewClose(out);
      GlobalFree(out);
      IMG_Message(IDS_SCL_NOMEM);
      return NULL;
    }
    IMGTHERMO thermo;
    thermo.Open(hwndThermoOwner, caption, height);
    for (DWORD y = 0; y < height; y++) {
      if (y % 16 == 0)
        thermo.Pos(y);
      scaler.Row(y);
    }
    thermo.Pos(height);
    thermo.Close();
  }
  IMG_ViewClose(out);
  return out;
}

}  // namespace

HDIB SCL_ShrinkWidth(HDIB dib, DWORD width, DWORD height, BOOL grey)
{
  return Scale(dib, width, height, grey, IDS_SCL_CAPTION_H);
}

HDIB SCL_StretchWidth(HDIB dib, DWORD width, DWORD height, BOOL grey)
{
  return Scale(dib, width, height, grey, IDS_SCL_CAPTION_H);
}

HDIB SCL_ScaleHeight(HDIB dib, DWORD width, DWORD height, BOOL grey)
{
  return Scale(dib, width, height, grey, IDS_SCL_CAPTION_V);
}

HDIB SCL_ScaleBoth(HDIB dib, DWORD width, DWORD height, BOOL grey)
{
  return Scale(dib, width, height, grey, IDS_SCL_CAPTION_HV);
}

HDIB SCL_ScaleDIB(HDIB dib, DWORD width, DWORD height, WORD quality, BOOL grey)
{
  BITMAPINFOHEADER bi;
  if (!dib || !ZRK_DIB_Info(dib, &bi)) {
    IMG_Message(IDS_SCL_NOIMAGE);
    return NULL;
  }
  if ((DWORD)bi.biWidth == width && (DWORD)bi.biHeight == height)
    return NULL;
  if (!width || !height)
    return NULL;
  if (quality) {
    if ((DWORD)bi.biHeight == height)
      return (DWORD)bi.biWidth > width ? SCL_ShrinkWidth(dib, width, height, grey)
                                       : SCL_StretchWidth(dib, width, height, grey);
    if ((DWORD)bi.biWidth == width)
      return SCL_ScaleHeight(dib, width, height, grey);
    return SCL_ScaleBoth(dib, width, height, grey);
  }
  /* low quality keeps the depth and the table; a 16-bit image is widened first */
  BOOL owned;
  HDIB work = IMG_Widen16(dib, &owned);
  if (!work) {
    IMG_Message(IMG_WidenFailure(dib, IDS_SCL_NOIMAGE, IDS_SCL_NOMEM_LOW));
    return NULL;
  }
  HDIB out = NULL;
  IMGVIEW v;
  if (!IMG_ViewOpen(work, &v)) {
    IMG_Message(IDS_SCL_NOIMAGE);
  } else {
    IMG_ViewClose(work);
    if (SCL_CheckTarget(width, height, v.bpp) != SCL_TARGET_OK) {
      IMG_Message(IDS_SCL_TOOLARGE);
    } else {
      out = ZRK_DIB_StretchDIB(work, (int)width, (int)height);
      if (!out)
        IMG_Message(IDS_SCL_NOMEM_LOW);
    }
  }
  if (owned)
    GlobalFree(work);
  return out;
}
