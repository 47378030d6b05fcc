/* kvxn13_tests: the codec library loaded as its callers load it, and a scripted caller that
   runs one operation through its requests and answers every response. */
#ifndef KVX_TEST_H
#define KVX_TEST_H

#include <windows.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "kvxn13.h"
#include "qvt_support.h"
#include <stdio.h>
#include "jpeglib.h"

namespace kvt {

extern KVXN13_QUERYPROC Query;
extern KVXN13_REQUESTPROC Request;
extern HMODULE Library;
/* The library's workers linked into the test program, writing protected files with few key
   rounds: the helpers below write protected files through it, so that only the tests about the
   key derivation pay the DLL's full count. */
extern KVXN13_REQUESTPROC CoreRequest;

/* Writes the codec's registry key for `folder` (by default the test program's, where the
   shipped library is built) and binds the library found through it by ordinal; FALSE (with a
   line on stderr) when that fails. */
bool BindLibrary(const std::string &folder = qvt::ExeDir());

/* the bytes of a fixture file, "" when missing */
std::string Fixture(const std::string &name);

/* Pixels top row first: 24-bit BGR rows, or indices with a palette, or 16-bit 5-5-5 */
struct Image {
  int width = 0, height = 0, bits = 0;
  size_t stride = 0;
  std::vector<RGBQUAD> palette;
  std::vector<BYTE> rows;
  /* the colour at (x, y) as 0xRRGGBB */
  uint32_t Rgb(int x, int y) const;
  const BYTE *Row(int y) const { return rows.data() + stride * (size_t)y; }
};
/* A binary PPM (P6, maxval 255) */
Image ReadPpm(const std::string &bytes);
/* The largest difference of any channel of any pixel; -1 when the sizes differ */
int MaxDiff(const Image &a, const Image &b);
/* A 24-bit image with a busy pattern, or a palette image with `colours` well-apart colours */
Image Pattern(int width, int height, int bits, int colours = 0, unsigned seed = 1);

/* How the caller feeds input: all at once, fixed chunks, or random chunks of 1..chunk; with
   `ring`, through a queue of that many bytes that wraps (the bytes are copied in as the
   library frees room, one byte always left free), lying against an inaccessible page, its
   front and rear starting `ringStart` bytes in */
struct Feed {
  size_t chunk = 0;
  unsigned seed = 0;
  bool complete = true;   /* flag the input complete once everything is given */
  size_t ring = 0;
  size_t ringStart = 0;
};

struct Call {
  /* in */
  KVXN13_REQUESTPROC request = NULL;   /* NULL: the DLL's */
  std::string input;           /* a file, or source rows for an encode or colour map */
  Feed feed;
  bool inputReverse = false;   /* rows bottom-up in memory, as in a DIB */
  size_t outRoom = 0;          /* byte output ring size (0 = generous) */
  bool outReverse = true;      /* pixel output in DIB order */
  bool resendOnComment = false;/* answer comment responses by resending INIT/EXECUTE */
  bool allPasses = false;      /* progressive decode: run every pass until the final one */
  /* out */
  std::string bytes;           /* byte output */
  Image image;                 /* pixel output of the last pass */
  std::vector<std::string> comments;
  int counts[32] = {};
  int passes = 0;
  LONG status = 0;
  LONG response = 0;           /* DONE, ERROR, or NEED_INPUT when input ran out */
};

/* The 8-byte password field from a text (cut at 8, zero-padded) */
void SetPassword(char field[8], const char *text);
/* Points the input queue at all of `bytes` (kept by the caller) */
void SetInput(KVXN13_BLOCK &b, std::string &bytes);
/* Zeroes a block and sets its size and version */
void NewBlock(KVXN13_BLOCK &b);
/* Runs the operation already set up in b (operation and parameters) over r.input. Pixel
   outputs get one buffer of the size INIT reports. END is sent after the final DONE. */
LONG Drive(KVXN13_BLOCK &b, Call &r, bool pixelOutput);

/* Conveniences over Drive */
Image Decode(const std::string &file, int outBits, DWORD flags = 0, int scale = 0, LONG *status = NULL,
             const char *password = NULL);
std::string Encode(const Image &img, int kind, int lum, int chrom, int subsample, BOOL progressive = FALSE,
                   const char *password = NULL, const char *comment = NULL, int orientation = 0,
                   LONG *status = NULL);
std::string Transcode(const std::string &file, DWORD op, int kind, LONG *status = NULL,
                      const char *password = NULL, const char *newPassword = NULL);
/* Query a file: TRUE when recognised; the block as the query left it */
BOOL QueryFile(const std::string &file, KVXN13_BLOCK &b, char *comment = NULL, DWORD commentSize = 0);

/* source rows of an image as a DIB holds them (bottom-up, padded) and its header */
std::string DibRows(const Image &img);
void SetSource(KVXN13_BLOCK &b, const Image &img);

void WriteRgb(const std::string &base, const Image &img);

/* A lossless rewrite of a file's coefficients: the operation, the kind of a transcode's
   result, the flags of a repack (KVXN13_F_KVX: a KVX result) */
struct Rewrite {
  const char *name;
  DWORD op;
  int kind;
  DWORD flags;
  bool kvx;   /* the result is a KVX file (from any source; to sequential keeps the source's) */
};
/* every one the library offers: a transcode to each kind, the repacks to progressive JPEG and
   KVX, and to sequential */
extern const Rewrite kRewrites[7];
/* Runs one, comments kept, fed whole: the file written ("" when refused) and the status (0 for
   DONE); `r`, when given, gets the whole call (the comments a transcode handed over) */
std::string RunRewrite(const std::string &file, const Rewrite &w, LONG *status, Call *r = NULL);

/* A JPEG file written here through libjpeg, of a busy pattern (no two components alike, so a
   picture read with its inks inverted or its channels swapped shows it) */
struct JpegRecipe {
  int width = 96, height = 64;
  J_COLOR_SPACE space = JCS_YCbCr;   /* of the file: grey, YCbCr, RGB, CMYK or YCCK */
  bool progressive = false;
  int adobe = -1;                    /* 1 an Adobe marker, 0 none, -1 as libjpeg does for the space */
  int quality = 85;
  /* segments written after libjpeg's own header markers: marker code and body */
  std::vector<std::pair<int, std::string>> markers;
};
std::string MakeJpeg(const JpegRecipe &recipe);
/* Offset of the first marker `code` (its 0xFF) after the start marker, npos when none */
size_t FindMarker(const std::string &file, int code);

}  // namespace kvt

#endif
