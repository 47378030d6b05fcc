/* The 17 mask shapes, each drawn in a square window of its own with the y axis pointing up:
   x and y from -1000 to 1000 (the checkerboard from -2500 to 1500 and 65 to 4065). */
#include "shapes.h"
#include <math.h>
#include <vector>

// Turns a shape index into lists of integer points and plays them into a device context. Outlines
// picks the polygons by index, computing curves and reusing one arrow for four directions;
// MSK_DrawShape sets up the mapping, brush and pen and draws them, and MSK_MakeShape wraps that in
// a memory metafile. Outlines, MSK_FileName and the special cases 0 and 4 in MSK_DrawShape share
// one index order, so a shape that moves must move in all of them.
typedef std::vector<POINT> Outline;

static const double kPi = 3.14159265358979323846;

static POINT Pt(double x, double y)
{
  POINT p = {(LONG)lround(x), (LONG)lround(y)};
  return p;
}

/* An ellipse as a polygon of n points */
static Outline Disc(double cx, double cy, double rx, double ry, int n = 96)
{
  Outline o;
  for (int i = 0; i < n; i++) {
    double a = 2 * kPi * i / n;
    o.push_back(Pt(cx + rx * cos(a), cy + ry * sin(a)));
  }
  return o;
}

// Values are read in x, y pairs, so the list must hold an even number of them.
static Outline Poly(std::initializer_list<double> xy)
{
  Outline o;
  for (auto it = xy.begin(); it != xy.end(); it += 2)
    o.push_back(Pt(it[0], it[1]));
  return o;
}

/* The outline turned by quarter turns counter-clockwise */
static Outline Turn(const Outline &in, int quarters)
{
  Outline o = in;
  for (POINT &p : o)
    for (int q = 0; q < quarters; q++) {
      // x is saved because p.x is overwritten before p.y needs it. The down arrow's tip (0, -900)
      // becomes (900, 0) after one turn, so 1 points right, 2 up and 3 left.
      LONG x = p.x;
      p.x = -p.y;
      p.y = x;
    }
  return o;
}

static Outline Heart(double cx, double cy, double scale, bool upsideDown)
{
  Outline o;
  const int n = 120;
  for (int i = 0; i < n; i++) {
    double t = 2 * kPi * i / n;
    double x = 16 * pow(sin(t), 3);
    // y is 5 at t = 0, the notch, and -17 at t = pi, the tip. With scale 55 and cy 80 the tip
    // lands at 80 - 935 = -855; upsideDown negates y alone.
    double y = 13 * cos(t) - 5 * cos(2 * t) - 2 * cos(3 * t) - cos(4 * t);
    o.push_back(Pt(cx + scale * x, cy + scale * (upsideDown ? -y : y)));
  }
  return o;
}

static const Outline kDownArrow = Poly({-300, 900, 300, 900, 300, 0, 700, 0, 0, -900, -700, 0, -300, 0});

/* The crescent between an outer circle and a circle cut out of its right side */
static Outline Moon(void)
{
  const double r1 = 900, c2 = 380, r2 = 760;
  // The two circles cross at (ix, iy) and (ix, -iy), the crescent's horns: here ix = 376800 / 760,
  // about 496, and iy about 751. a1 and b1 are the upper horn's angle seen from each centre.
  double ix = (r1 * r1 - r2 * r2 + c2 * c2) / (2 * c2), iy = sqrt(r1 * r1 - ix * ix);
  double a1 = atan2(iy, ix), b1 = atan2(iy, ix - c2);
  Outline o;
  const int n = 64;
  for (int i = 0; i <= n; i++) {           /* the outer arc, round the left */
    double a = a1 + (2 * kPi - 2 * a1) * i / n;
    o.push_back(Pt(r1 * cos(a), r1 * sin(a)));
  }
  // Both ends are left out because the outer arc has already placed the horns. The angle falls, so
  // the path returns to its start.
  for (int i = 1; i < n; i++) {            /* the inner arc back up */
    double b = (2 * kPi - b1) - (2 * kPi - 2 * b1) * i / n;
    o.push_back(Pt(c2 + r2 * cos(b), r2 * sin(b)));
  }
  return o;
}

static std::vector<Outline> Outlines(int k)
{
  switch (k) {
  case 0: {   /* Checkers: a board of 4 x 4 squares of 1000 */
    std::vector<Outline> v;
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++)
        if ((r + c) % 2 == 0) {
          // Row 0 is the top one: r = 1, c = 1 gives a square from (-1500, 3065) down to (-500,
          // 2065).
          double x = -2500 + c * 1000, y = 4065 - r * 1000;
          v.push_back(Poly({x, y, x + 1000, y, x + 1000, y - 1000, x, y - 1000}));
        }
    return v;
  }
  case 1: return {Disc(0, 0, 900, 900)};
  case 2: return {Disc(-330, 330, 330, 330), Disc(330, 330, 330, 330), Disc(-330, -250, 330, 330),
                  Disc(330, -250, 330, 330), Disc(0, 40, 250, 250),
                  Poly({-60, 0, 60, 0, 260, -950, 150, -950})};
  case 3: return {Disc(0, 420, 330, 330), Disc(-380, -100, 330, 330), Disc(380, -100, 330, 330),
                  Disc(0, 80, 200, 200), Poly({-80, 100, 80, 100, 300, -900, -300, -900})};
  // The monitor and its screen must stay the first two outlines, since MSK_DrawShape pairs them by
  // position.
  case 4: return {Poly({-850, 850, 850, 850, 850, -250, -850, -250}),
                  Poly({-700, 700, 700, 700, 700, -100, -700, -100}),
                  Poly({-200, -250, 200, -250, 350, -550, -350, -550}),
                  Poly({-900, -650, 900, -650, 900, -900, -900, -900})};
  case 5: return {kDownArrow};
  case 6: return {Poly({0, 950, 700, 0, 0, -950, -700, 0})};
  case 7: return {Heart(0, 80, 55, false)};
  case 8: return {Disc(0, 380, 420, 420), Poly({-160, 150, 160, 150, 360, -850, -360, -850})};
  case 9: return {Turn(kDownArrow, 3)};
  case 10: return {Moon()};
  case 11: return {Poly({400, -950, 480, -400, 560, 150, 520, 560, 320, 860, 0, 950, -320, 860,
                         -520, 620, -560, 360, -540, 220, -660, 40, -540, -10, -560, -120,
                         -500, -180, -560, -260, -470, -420, -260, -470, -160, -620, -160, -950})};
  case 12: return {Turn(kDownArrow, 1)};
  case 13: return {Heart(0, -80, 50, true), Disc(0, 150, 120, 120),
                   Poly({-70, 0, 70, 0, 280, -950, -280, -950})};
  case 14: {
    Outline o;
    for (int i = 0; i < 10; i++) {
      // Ten points 36 degrees apart, beginning straight up: even ones are tips at 950, odd ones
      // inner corners at 380.
      double a = kPi / 2 + kPi * i / 5, r = i % 2 ? 380 : 950;
      o.push_back(Pt(r * cos(a), r * sin(a)));
    }
    return {o};
  }
  case 15: return {Poly({0, 900, 850, -700, -850, -700})};
  case 16: return {Turn(kDownArrow, 2)};
  default: return {};
  }
}

const char *MSK_FileName(int k)
{
  static const char *const names[MSK_SHAPES] = {
    "checkers.wmf", "circle.wmf", "clover.wmf", "club.wmf", "computer.wmf", "downarrow.wmf",
    "diamond.wmf", "heart.wmf", "keyhole.wmf", "leftarrow.wmf", "moon.wmf", "profile.wmf",
    "rightarrow.wmf", "spade.wmf", "star.wmf", "triangle.wmf", "uparrow.wmf"};
  return k >= 0 && k < MSK_SHAPES ? names[k] : "";
}

void MSK_DrawShape(HDC dc, int k)
{
  SetMapMode(dc, MM_ANISOTROPIC);
  if (k == 0) {
    SetWindowOrgEx(dc, -2500, 4065, NULL);
    SetWindowExtEx(dc, 4000, -4000, NULL);
  } else {
    // The origin is the top left corner and the negative height makes y rise.
    SetWindowOrgEx(dc, -1000, 1000, NULL);
    SetWindowExtEx(dc, 2000, -2000, NULL);
  }
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
  HPEN pen = CreatePen(PS_NULL, 0, RGB(0, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  SetPolyFillMode(dc, ALTERNATE);
  std::vector<Outline> outlines = Outlines(k);
  if (k == 4) {
    /* the computer's screen is a hole in its monitor: one polygon pair, filled alternately */
    INT counts[2] = {(INT)outlines[0].size(), (INT)outlines[1].size()};
    Outline both = outlines[0];
    both.insert(both.end(), outlines[1].begin(), outlines[1].end());
    PolyPolygon(dc, both.data(), counts, 2);
    // The pair is already drawn; left in the list, the screen would be filled in by the loop
    // below.
    outlines.erase(outlines.begin(), outlines.begin() + 2);
  }
  // One Polygon call per outline lets overlapping parts, such as the clover's leaves, merge.
  // Joined in one PolyPolygon, ALTERNATE filling would cut holes where two of them overlap.
  for (const Outline &o : outlines)
    Polygon(dc, o.data(), (int)o.size());
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

HMETAFILE MSK_MakeShape(int k)
{
  HDC dc = CreateMetaFileA(NULL);
  if (!dc)
    return NULL;
  MSK_DrawShape(dc, k);
  // Closing ends the DC and yields the metafile, which the caller must free with DeleteMetaFile.
  return CloseMetaFile(dc);
}
