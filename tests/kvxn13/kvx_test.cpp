/* kvxn13_tests: the scripted caller and the helpers the tests share. */
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include "kvx_test.h"
#include "kvx_int.h"
#include "qvt_support.h"

// Plays the calling side of the codec's request and response protocol for the tests. A wrapper
// such as Encode or RunRewrite prepares a block with NewBlock and the operation's parameters, and
// Drive then feeds the input, answers each response and gathers bytes, pixels and comments in a
// Call, from which Outcome derives the status. BindLibrary must succeed before anything uses Query
// or Request, which are null until then; CoreRequest is linked in and does not depend on it. The
// other helpers make, convert and compare the images and files that go in and come out.
extern "C" LONG WINAPI KVXN13_Request(KVXN13_BLOCK *block, DWORD request);

namespace kvt {

KVXN13_QUERYPROC Query;
KVXN13_REQUESTPROC Request;
HMODULE Library;

static LONG WINAPI CoreWithFewRounds(KVXN13_BLOCK *block, DWORD request)
{
  // A static local is initialised once, on the first call, so the round count is set before any
  // request reaches the workers. The comma expression only supplies a value to initialise it with.
  static const int once = (KvSetKeyRounds(1000), 0);
  (void)once;
  return KVXN13_Request(block, request);
}
KVXN13_REQUESTPROC CoreRequest = CoreWithFewRounds;

bool BindLibrary(const std::string &folder)
{
  /* the callers find the library through this key; the test set-up writes it */
  if (!qvt::RegisterCodecFolder(folder)) {
    fprintf(stderr, "cannot write the codec library's registry key\n");
    return false;
  }
  // The folder is read back from the registry instead of being taken from the argument, so the
  // lookup the callers rely on is exercised too.
  char found[MAX_PATH] = "";
  HKEY key;
  DWORD size = sizeof(found);
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KVXN13_REG_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegQueryValueExA(key, NULL, NULL, NULL, (BYTE *)found, &size);
    RegCloseKey(key);
  }
  std::string path = std::string(found) + "\\" KVXN13_DLL_NAME;
  Library = LoadLibraryA(path.c_str());
  if (Library) {
    Query = (KVXN13_QUERYPROC)GetProcAddress(Library, MAKEINTRESOURCEA(KVXN13_ORD_QUERY));
    Request = (KVXN13_REQUESTPROC)GetProcAddress(Library, MAKEINTRESOURCEA(KVXN13_ORD_REQUEST));
  }
  // Covers both a library that did not load and an ordinal that is missing, since either leaves a
  // pointer null.
  if (!Query || !Request) {
    fprintf(stderr, "cannot load %s by ordinal\n", path.c_str());
    return false;
  }
  return true;
}

std::string Fixture(const std::string &name)
{
  return qvt::ReadFileBytes(qvt::FixturePath(name));
}

uint32_t Image::Rgb(int x, int y) const
{
  const BYTE *row = Row(y);
  if (bits == 24)
    return (uint32_t)row[x * 3 + 2] << 16 | (uint32_t)row[x * 3 + 1] << 8 | row[x * 3];
  if (bits == 16) {
    unsigned v = (unsigned)(row[x * 2] | row[x * 2 + 1] << 8);
    unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    // Repeating the top bits in the low ones spreads 0..31 over the full 0..255: 31 gives 248 | 7
    // = 255, and 16 gives 128 | 4 = 132.
    return (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
  }
  int per = 8 / bits;
  // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 is in byte 1 with a shift of 8 -
  // 4 * 2 = 0, the low half. The palette lookup throws for an index beyond its end.
  int idx = (row[x / per] >> (8 - bits * (x % per + 1))) & ((1 << bits) - 1);
  const RGBQUAD &c = palette.at((size_t)idx);
  return (uint32_t)c.rgbRed << 16 | (uint32_t)c.rgbGreen << 8 | c.rgbBlue;
}

Image ReadPpm(const std::string &bytes)
{
  Image img;
  int w = 0, h = 0, maxval = 0, n = 0;
  // %n stores how far the header reached but is not counted in the result, hence 3. A bad header
  // returns an image of width 0, which MaxDiff answers with -1.
  if (sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &n) != 3 || maxval != 255)
    return img;
  // Exactly one whitespace byte separates maxval from the pixels.
  size_t at = (size_t)n + 1;
  if (bytes.size() < at + (size_t)w * h * 3)
    return img;
  img.width = w;
  img.height = h;
  img.bits = 24;
  img.stride = ((size_t)w * 3 + 3) & ~(size_t)3;
  img.rows.assign(img.stride * h, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const BYTE *p = (const BYTE *)bytes.data() + at + ((size_t)y * w + x) * 3;
      BYTE *q = img.rows.data() + img.stride * y + x * 3;
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  return img;
}

int MaxDiff(const Image &a, const Image &b)
{
  // Two empty images also give -1, not 0, so a pair of failed decodes cannot pass for a match.
  if (a.width != b.width || a.height != b.height || !a.width)
    return -1;
  int most = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++) {
      // Comparing through Rgb lets images of different depths be compared, such as a palette image
      // with a 24-bit one.
      uint32_t p = a.Rgb(x, y), q = b.Rgb(x, y);
      for (int k = 0; k < 24; k += 8) {
        int d = abs((int)((p >> k) & 255) - (int)((q >> k) & 255));
        most = std::max(most, d);
      }
    }
  return most;
}

Image Pattern(int width, int height, int bits, int colours, unsigned seed)
{
  Image img;
  img.width = width;
  img.height = height;
  img.bits = bits;
  // Rows are padded to 4 bytes as in a DIB: 33 pixels at 4 bits are 132 bits, which round up to 5
  // words, or 20 bytes.
  img.stride = (((size_t)width * bits + 31) / 32) * 4;
  img.rows.assign(img.stride * height, 0);
  if (bits <= 8) {
    int n = colours ? colours : 1 << bits;
    for (int i = 0; i < n; i++) {
      /* well apart: corners and edges of a cube, then the rest of a 6-level cube */
      RGBQUAD c = {};
      // 37 shares no factor with 216, so the first 216 entries are all different. With seed 1,
      // entry 1 gives k = 38, which is red 51, green 0, blue 102.
      int k = (i * 37 + (int)seed) % 216;
      c.rgbRed = (BYTE)(k / 36 * 51);
      c.rgbGreen = (BYTE)(k / 6 % 6 * 51);
      c.rgbBlue = (BYTE)(k % 6 * 51);
      // Up to 16 colours the fixed list replaces the cube, and the seed then changes only which
      // index each tile gets.
      if (n <= 16) {
        static const BYTE c16[16][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                        {0, 0, 255},   {255, 255, 0},   {0, 255, 255}, {255, 0, 255},
                                        {128, 128, 128}, {128, 0, 0},   {0, 128, 0},   {0, 0, 128},
                                        {128, 128, 0}, {0, 128, 128},   {128, 0, 128}, {192, 192, 192}};
        c.rgbRed = c16[i][0];
        c.rgbGreen = c16[i][1];
        c.rgbBlue = c16[i][2];
      }
      img.palette.push_back(c);
    }
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        int v = ((x / 8) * 5 + (y / 8) * 3 + (int)seed) % n;
        BYTE *row = img.rows.data() + img.stride * y;
        int per = 8 / bits, shift = 8 - bits * (x % per + 1);
        // Or-ing the index in is enough because the rows start out zeroed.
        row[x / per] = (BYTE)(row[x / per] | v << shift);
      }
    return img;
  }
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      BYTE *row = img.rows.data() + img.stride * y;
      if (bits == 16) {
        /* constant 8x8 blocks: exact through a fine JPEG */
        unsigned r = (x / 8 * 7 + seed) & 31, g = (y / 8 * 5) & 31, b = (x / 8 + y / 8 * 3) & 31;
        unsigned v = r << 10 | g << 5 | b;
        row[x * 2] = (BYTE)v;
        row[x * 2 + 1] = (BYTE)(v >> 8);
      } else {
        row[x * 3] = (BYTE)(x * 255 / std::max(1, width - 1));
        row[x * 3 + 1] = (BYTE)(y * 255 / std::max(1, height - 1));
        // Red is a checkerboard of 16-pixel squares at 78 and 178, laid over the blue and green
        // ramps.
        row[x * 3 + 2] = (BYTE)(128 + 100 * ((x / 16 + y / 16 + (int)seed) % 2) - 50);
      }
    }
  return img;
}

void SetPassword(char field[8], const char *text)
{
  memset(field, 0, 8);
  // A text of 8 or more characters fills the field and leaves no terminating zero.
  memcpy(field, text, std::min<size_t>(strlen(text), 8));
}

void SetInput(KVXN13_BLOCK &b, std::string &bytes)
{
  b.input.start = b.input.front = (BYTE *)&bytes[0];
  b.input.rear = b.input.end = (BYTE *)&bytes[0] + bytes.size();
}

/* the result of a convenience call, and its status (the response's negative when no status) */
static std::string Outcome(const Call &r, LONG *status, const std::string &what)
{
  // Drive's own -1, for a run that never ended, comes out as status 1.
  if (status)
    *status = r.response == KVXN13_RES_DONE ? 0 : r.status ? r.status : -r.response;
  return r.response == KVXN13_RES_DONE ? what : std::string();
}

void NewBlock(KVXN13_BLOCK &b)
{
  memset(&b, 0, sizeof(b));
  b.size = sizeof(b);
  b.versionMajor = KVXN13_VERSION_MAJOR;
  b.versionMinor = KVXN13_VERSION_MINOR;
}

static size_t NextChunk(const Feed &f, unsigned &rng)
{
  // The largest size_t stands for all that is left; `give` cuts it down to what remains and what
  // fits.
  if (!f.chunk)
    return (size_t)-1;
  if (!f.seed)
    return f.chunk;
  // The low bits of such a generator repeat quickly, so the lowest 8 are dropped. Drive keeps the
  // state, so the same seed gives the same chunk sizes again.
  rng = rng * 1103515245u + 12345u;
  return 1 + (rng >> 8) % f.chunk;
}

static const BITMAPINFOHEADER *OutputHeader(const KVXN13_BLOCK &b)
{
  if (b.operation == KVXN13_OP_COLOUR_MAP || b.operation == KVXN13_OP_TO_24)
    return &b.p.colourmap.result;
  return &b.header;
}

static void CaptureImage(const KVXN13_BLOCK &b, const std::vector<BYTE> &buf, Image &img)
{
  const BITMAPINFOHEADER *h = OutputHeader(b);
  img.width = h->biWidth;
  img.height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  img.bits = h->biBitCount;
  img.stride = (((size_t)img.width * img.bits + 31) / 32) * 4;
  img.palette.assign(b.colours, b.colours + (img.bits <= 8 ? std::min<DWORD>(h->biClrUsed, 256) : 0));
  img.rows.assign(img.stride * img.height, 0);
  for (int y = 0; y < img.height; y++) {
    int from = h->biHeight > 0 ? img.height - 1 - y : y;   /* bottom-up rows when positive */
    // Relies on Drive having sized the buffer with this same stride formula.
    memcpy(img.rows.data() + img.stride * y, buf.data() + img.stride * from, img.stride);
  }
}

static void DrainRing(KVXN13_QUEUE &q, std::string &out)
{
  // A rear below the front means the data wraps: first the run up to the end, then the one from
  // the start.
  if (q.rear >= q.front) {
    out.append((const char *)q.front, (size_t)(q.rear - q.front));
  } else {
    out.append((const char *)q.front, (size_t)(q.end - q.front));
    out.append((const char *)q.start, (size_t)(q.rear - q.start));
  }
  // Starting again from the beginning gives the library the longest unbroken run for its next
  // output.
  q.front = q.rear = q.start;
}

// Sends INIT until its DONE, sets up the pixel buffer from the header that is now known, then
// sends EXECUTE until its DONE. Every way out sends END except RES_ERROR, which returns at once
// with the block's status.
LONG Drive(KVXN13_BLOCK &b, Call &r, bool pixelOutput)
{
  KVXN13_REQUESTPROC Request = r.request ? r.request : kvt::Request;
  // The queue points into this memory during the whole run, so it has to outlive the last request.
  qvt::Guarded in(r.input);
  BYTE *base = (BYTE *)in.data();
  size_t size = r.input.size(), given = 0;
  unsigned rng = r.feed.seed;
  KVXN13_QUEUE &q = b.input;
  size_t ringBytes = r.feed.ring && !r.inputReverse ? r.feed.ring : 0;
  qvt::Guarded ringMemory(std::string(ringBytes, '\0'));
  if (ringBytes) {
    q.start = (BYTE *)ringMemory.data();
    q.end = q.start + ringBytes;
    q.front = q.rear = q.start + r.feed.ringStart % ringBytes;
  } else {
    q.start = base;
    q.end = base + size;
    // In reverse the queue starts empty at the high end and rear moves down as bytes are given, so
    // the last row in memory is the first one available.
    q.front = q.rear = r.inputReverse ? base + size : base;
  }
  q.flags = r.inputReverse ? KVXN13_QF_REVERSE : 0;
  /* gives up to n more bytes; false when none could be given */
  auto give = [&](size_t n) {
    n = std::min(n, size - given);
    if (ringBytes) {
      // In a ring of 10 with front at 7 and rear at 2, 10 - 5 = 5 bytes are held, which leaves
      // room for 10 - 1 - 5 = 4. Equal pointers mean an empty queue, so a completely full ring
      // would look empty.
      size_t held = q.rear >= q.front ? (size_t)(q.rear - q.front) : ringBytes - (size_t)(q.front - q.rear);
      n = std::min(n, ringBytes - 1 - held);   /* one byte always stays free */
      for (size_t i = 0; i < n; i++) {
        if (q.rear == q.end)
          q.rear = q.start;
        *q.rear++ = (BYTE)r.input[given + i];
      }
      // Turns rear round as soon as it reaches the end. With front at the start this would make
      // the two equal and the data would read as nothing, hence the second condition.
      if (q.rear == q.end && q.front > q.start)
        q.rear = q.start;
    }
    given += n;
    // Without a ring all the bytes are already in place, and moving rear is what makes them
    // available.
    if (!ringBytes)
      q.rear = r.inputReverse ? base + size - given : base + given;
    if (given == size && r.feed.complete)
      q.flags |= KVXN13_QF_INPUT_COMPLETE;
    return n > 0;
  };
  // The first chunk is given before INIT. An empty input is flagged complete here as well, if the
  // feed asks for that.
  give(NextChunk(r.feed, rng));

  std::vector<BYTE> ring, pixels, commentBuf;
  if (pixelOutput)
    b.output.flags = r.outReverse ? KVXN13_QF_REVERSE : 0;   /* known before INIT, as a DIB caller does */
  else {
    ring.assign(r.outRoom ? r.outRoom : size * 2 + 65536, 0);
    b.output.start = b.output.front = b.output.rear = ring.data();
    b.output.end = ring.data() + ring.size();
  }
  // `first` holds the request of the current phase, INIT or EXECUTE. It tells which of them a DONE
  // ends and what to resend after a comment.
  DWORD first = KVXN13_REQ_INIT, req = KVXN13_REQ_INIT;
  // The cap turns an exchange that never finishes into a -1 response, which the campaign counts as
  // a hang.
  for (long guard = 0; guard < 20000000; guard++) {
    LONG resp = Request(&b, req);
    // Responses outside 0..31 share the last counter.
    r.counts[resp >= 0 && resp < 32 ? resp : 31]++;
    switch (resp) {
    case KVXN13_RES_DONE:
      if (first == KVXN13_REQ_INIT) {
        if (pixelOutput) {
          const BITMAPINFOHEADER *h = OutputHeader(b);
          size_t stride = (((size_t)h->biWidth * h->biBitCount + 31) / 32) * 4;
          size_t rows = (size_t)(h->biHeight < 0 ? -h->biHeight : h->biHeight);
          // The extra byte keeps the pointer valid for an image without pixels, and the 0xCD fill
          // keeps rows that were not written from passing for black.
          pixels.assign(stride * rows + 1, 0xCD);
          b.output.start = pixels.data();
          b.output.end = pixels.data() + stride * rows;
          b.output.front = b.output.rear = r.outReverse ? b.output.end : b.output.start;
        }
        first = req = KVXN13_REQ_EXECUTE;
        continue;
      }
      r.passes++;
      // Each pass overwrites the image, so the last one remains.
      if (pixelOutput)
        CaptureImage(b, pixels, r.image);
      if (b.operation == KVXN13_OP_DECODE_PROGRESSIVE && r.allPasses &&
          !(b.p.decode.flags & KVXN13_F_FINAL_PASS)) {
        b.p.decode.flags |= KVXN13_F_ALL_INPUT;   /* later passes show all that has come */
        req = KVXN13_REQ_EXECUTE;
        continue;
      }
      // Output that never filled the ring is still waiting in it at DONE.
      if (!pixelOutput)
        DrainRing(b.output, r.bytes);
      r.response = KVXN13_RES_DONE;
      Request(&b, KVXN13_REQ_END);
      return r.response;
    case KVXN13_RES_ERROR:
      r.status = b.status;
      r.response = resp;
      return resp;
    case KVXN13_RES_PROGRESS:
    case KVXN13_RES_ROWS:
    case KVXN13_RES_STEP:
    case KVXN13_RES_PALETTE:
      req = KVXN13_REQ_CONTINUE;
      break;
    case KVXN13_RES_NEED_OUTPUT:
      // The buffer was sized exactly from the header, so there is no more room to offer and the
      // run ends with this response.
      if (pixelOutput) {
        r.response = resp;
        Request(&b, KVXN13_REQ_END);
        return resp;
      }
      DrainRing(b.output, r.bytes);
      req = KVXN13_REQ_CONTINUE;
      break;
    case KVXN13_RES_NEED_INPUT:
      /* nothing more to give, or no room for it: the library waits for what cannot come */
      if (given >= size || !give(NextChunk(r.feed, rng))) {
        r.response = resp;
        Request(&b, KVXN13_REQ_END);
        return resp;
      }
      req = KVXN13_REQ_CONTINUE;
      break;
    case KVXN13_RES_COMMENT_ROOM:
      // One byte more than the length, for a terminating zero. The buffer is declared outside the
      // loop because the block keeps pointing at it in later requests.
      commentBuf.assign(b.commentLength + 1, 0x5A);
      b.comment = (char *)commentBuf.data();
      b.commentSize = b.commentLength + 1;
      req = r.resendOnComment ? first : KVXN13_REQ_CONTINUE;
      break;
    case KVXN13_RES_COMMENT:
      // Built from the length, so zeros inside a comment are kept.
      r.comments.push_back(std::string(b.comment, b.commentLength));
      req = r.resendOnComment ? first : KVXN13_REQ_CONTINUE;
      break;
    default:
      r.response = resp;
      Request(&b, KVXN13_REQ_END);
      return resp;
    }
  }
  r.response = -1;
  Request(&b, KVXN13_REQ_END);
  return -1;
}

Image Decode(const std::string &file, int outBits, DWORD flags, int scale, LONG *status, const char *password)
{
  KVXN13_BLOCK b;
  NewBlock(b);
  b.operation = KVXN13_OP_DECODE;
  b.p.decode.outBits = (DWORD)outBits;
  b.p.decode.flags = flags;
  b.p.decode.scale = (DWORD)scale;
  // Unlike Encode and Transcode, this stays with the DLL when a password is given.
  if (password)
    SetPassword(b.password, password);
  Call r;
  r.input = file;
  Drive(b, r, true);
  Outcome(r, status, std::string());
  return r.response == KVXN13_RES_DONE ? r.image : Image();
}

std::string DibRows(const Image &img)
{
  std::string rows;
  for (int y = img.height - 1; y >= 0; y--)
    rows.append((const char *)img.Row(y), img.stride);
  return rows;
}

void SetSource(KVXN13_BLOCK &b, const Image &img)
{
  BITMAPINFOHEADER &h = b.header;
  h.biSize = sizeof(h);
  h.biWidth = img.width;
  // A negative height declares the top row first. That matches how Encode hands over DibRows: the
  // queue runs backwards from its end, where the top row lies.
  h.biHeight = -img.height;
  h.biPlanes = 1;
  h.biBitCount = (WORD)img.bits;
  h.biSizeImage = (DWORD)(img.stride * img.height);
  h.biClrUsed = (DWORD)img.palette.size();
  for (size_t i = 0; i < img.palette.size() && i < 256; i++)
    b.colours[i] = img.palette[i];
}

std::string Encode(const Image &img, int kind, int lum, int chrom, int subsample, BOOL progressive,
                   const char *password, const char *comment, int orientation, LONG *status)
{
  KVXN13_BLOCK b;
  NewBlock(b);
  b.operation = progressive ? KVXN13_OP_ENCODE_PROGRESSIVE : KVXN13_OP_ENCODE;
  SetSource(b, img);
  b.p.encode.kind = (DWORD)kind;
  b.p.encode.luminance = (DWORD)lum;
  b.p.encode.chrominance = (DWORD)chrom;
  b.p.encode.subsample = (DWORD)subsample;
  b.orientation = orientation;
  std::string text = comment ? comment : "";
  if (comment) {
    b.comment = &text[0];
    b.commentLength = (DWORD)text.size();
    // Counts the terminating zero that std::string keeps after the text.
    b.commentSize = (DWORD)text.size() + 1;
  }
  Call r;
  if (password) {
    SetPassword(b.password, password);
    r.request = CoreRequest;
  }
  r.input = DibRows(img);
  r.inputReverse = true;
  Drive(b, r, false);
  return Outcome(r, status, r.bytes);
}

std::string Transcode(const std::string &file, DWORD op, int kind, LONG *status, const char *password,
                      const char *newPassword)
{
  KVXN13_BLOCK b;
  NewBlock(b);
  b.operation = op;
  if (op == KVXN13_OP_TRANSCODE) {
    b.p.transcode.kind = (DWORD)kind;
    b.p.transcode.commentMode = KVXN13_COMMENTS_KEEP;
    // Without a new password the field keeps the zeros from NewBlock.
    if (newPassword)
      SetPassword(b.p.transcode.newPassword, newPassword);
  }
  Call r;
  if (password)
    SetPassword(b.password, password);
  /* a protected source's KVX result is protected again */
  if (newPassword || password)
    r.request = CoreRequest;
  r.input = file;
  Drive(b, r, false);
  return Outcome(r, status, r.bytes);
}

BOOL QueryFile(const std::string &file, KVXN13_BLOCK &b, char *comment, DWORD commentSize)
{
  NewBlock(b);
  // Released on return, so the caller may use what the query filled in but not the block's input
  // pointers.
  qvt::Guarded in(file);
  b.input.start = b.input.front = (BYTE *)in.data();
  b.input.rear = b.input.end = (BYTE *)in.data() + file.size();
  b.comment = comment;
  b.commentSize = commentSize;
  return Query(&b);
}

void WriteRgb(const std::string &base, const Image &img)
{
  std::string rgb;
  for (int y = 0; y < img.height; y++)
    for (int x = 0; x < img.width; x++) {
      uint32_t c = img.Rgb(x, y);
      rgb += (char)(c >> 16);
      rgb += (char)(c >> 8);
      rgb += (char)c;
    }
  qvt::WriteFileBytes(base + ".rgb", rgb);
  qvt::WriteFileBytes(base + ".size", std::to_string(img.width) + " " + std::to_string(img.height) + "\n");
}

const Rewrite kRewrites[7] = {
    {"transcode to jpeg", KVXN13_OP_TRANSCODE, KVXN13_KIND_JPEG, 0, false},
    {"transcode to kx2j", KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2J, 0, true},
    {"transcode to kx2e", KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2E, 0, true},
    {"transcode to kvxj", KVXN13_OP_TRANSCODE, KVXN13_KIND_KVXJ, 0, true},
    {"to progressive", KVXN13_OP_TO_PROGRESSIVE, 0, 0, false},
    {"to progressive kvx", KVXN13_OP_TO_PROGRESSIVE, 0, KVXN13_F_KVX, true},
    {"to sequential", KVXN13_OP_TO_SEQUENTIAL, 0, 0, false},
};

std::string RunRewrite(const std::string &file, const Rewrite &w, LONG *status, Call *call)
{
  KVXN13_BLOCK b;
  NewBlock(b);
  b.operation = w.op;
  if (w.op == KVXN13_OP_TRANSCODE) {
    b.p.transcode.kind = (DWORD)w.kind;
    b.p.transcode.commentMode = KVXN13_COMMENTS_KEEP;
  } else {
    b.p.repack.flags = w.flags;
  }
  Call own;
  // Drive adds to the bytes, comments and counts already there, so a Call passed in should be a
  // fresh one.
  Call &r = call ? *call : own;
  r.input = file;
  Drive(b, r, false);
  return Outcome(r, status, r.bytes);
}

std::string MakeJpeg(const JpegRecipe &recipe)
{
  struct jpeg_compress_struct c;
  jmp_buf jump;
  KvErr err;
  KvErrInit(&err, &jump);
  c.err = &err.pub;
  unsigned char *mem = NULL;
  unsigned long memLength = 0;
  // libjpeg errors come back here through `jump`; freeing is harmless if no output buffer was
  // allocated yet.
  if (setjmp(jump)) {
    jpeg_destroy_compress(&c);
    free(mem);
    return std::string();
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &mem, &memLength);
  int components = recipe.space == JCS_GRAYSCALE ? 1 : recipe.space == JCS_CMYK || recipe.space == JCS_YCCK ? 4 : 3;
  c.image_width = (JDIMENSION)recipe.width;
  c.image_height = (JDIMENSION)recipe.height;
  c.input_components = components;
  // The input space differs from the file's: libjpeg converts RGB to YCbCr and CMYK to YCCK while
  // compressing.
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  // The order matters. The defaults depend on the input space and would reset later settings, and
  // setting the colour space chooses the Adobe marker itself, so the recipe's override has to
  // follow it.
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, recipe.space);
  jpeg_set_quality(&c, recipe.quality, TRUE);
  if (recipe.adobe >= 0)
    c.write_Adobe_marker = recipe.adobe ? TRUE : FALSE;
  if (recipe.progressive)
    jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // libjpeg accepts extra markers only between starting the compression and the first scanline.
  for (const auto &m : recipe.markers)
    jpeg_write_marker(&c, m.first, (const JOCTET *)m.second.data(), (unsigned)m.second.size());
  std::vector<JSAMPLE> row((size_t)recipe.width * components);
  for (int y = 0; y < recipe.height; y++) {
    for (int x = 0; x < recipe.width; x++) {
      JSAMPLE *p = &row[(size_t)x * components];
      int v[4] = {x * 255 / std::max(1, recipe.width - 1), y * 255 / std::max(1, recipe.height - 1),
                  (x / 12 + y / 12) % 2 ? 210 : 40, (x + y) * 255 / std::max(1, recipe.width + recipe.height - 2)};
      // Grey averages the horizontal ramp and the checkerboard; otherwise each component takes its
      // own pattern, with the diagonal ramp used only for the fourth.
      for (int k = 0; k < components; k++)
        p[k] = (JSAMPLE)(components == 1 ? (v[0] + v[2]) / 2 : v[k]);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // Copied out before the free, as the buffer libjpeg allocated belongs to the caller.
  std::string out((const char *)mem, (size_t)memLength);
  free(mem);
  return out;
}

size_t FindMarker(const std::string &file, int code)
{
  // Begins after the two-byte start marker. It compares bytes without following segment lengths,
  // so the same pair inside a segment's body matches too.
  for (size_t i = 2; i + 1 < file.size(); i++)
    if ((BYTE)file[i] == 0xFF && (BYTE)file[i + 1] == (BYTE)code)
      return i;
  return std::string::npos;
}

}  // namespace kvt
