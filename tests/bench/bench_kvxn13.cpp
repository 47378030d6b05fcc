/* The codec library's protocol against libjpeg-turbo called directly, on a 4000 x 3000
   colour picture at about quality 85 (quality number 19, 4/1/1): encode, decode and a
   lossless transcode; and the decode of an 8000 x 8000 arithmetic-coded picture. The
   protocol's overhead is the difference of the best times. */
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include "qvbench.h"
#include "kvx_int.h"

// Every step of the protocol goes through this one entry point: the block carries the state
// between calls and the request says what to do next.
extern "C" LONG WINAPI KVXN13_Request(KVXN13_BLOCK *block, DWORD request);

namespace {

const int W = QVB_WIDTH, H = QVB_HEIGHT;

size_t Stride(int width)
{
  // Rounds the 24-bit row up to a multiple of 4 bytes, as a DIB needs: 5 pixels take 15 bytes and
  // give 16, 4000 pixels give 12000 unchanged.
  return ((size_t)width * 3 + 3) & ~(size_t)3;
}

const size_t STRIDE = Stride(W);

/* photo-like rows, bottom-up as a DIB holds them */
std::vector<BYTE> Picture(int width = W, int height = H)
{
  const size_t stride = Stride(width);
  std::vector<BYTE> rows(stride * height);
  // A constant seed gives the same pixels on each run, so times and file sizes can be compared
  // between runs.
  unsigned seed = 99;
  for (int y = 0; y < height; y++) {
    // y counts from the top of the picture, so y = 0 goes to the last row in memory.
    BYTE *p = rows.data() + stride * (size_t)(height - 1 - y);
    for (int x = 0; x < width; x++, p += 3) {
      seed = seed * 1103515245u + 12345u;
      double fx = x / (double)width, fy = y / (double)height;
      // The noise runs from -3 to 4. With the amplitudes below, the channels stay between 37 and
      // 204, so the casts to BYTE need no clamping.
      int n = (int)((seed >> 16) & 7) - 3;
      p[0] = (BYTE)(120 + 80 * sin(fx * 9 + fy * 4) + n);
      p[1] = (BYTE)(120 + 70 * cos(fy * 11 - fx * 2) + n);
      p[2] = (BYTE)(110 + 60 * sin((fx + fy) * 7) + n);
    }
  }
  return rows;
}

struct MemDst {
  // This must stay the first member: libjpeg holds a pointer to it in c->dest, and the callbacks
  // cast that pointer back to MemDst.
  struct jpeg_destination_mgr pub;
  std::vector<BYTE> *out;
};

void DstInit(j_compress_ptr c)
{
  MemDst *d = (MemDst *)c->dest;
  // Starts at 1 MiB. Reusing a vector from an earlier run keeps its capacity, so later runs need
  // not allocate again.
  d->out->resize(1 << 20);
  d->pub.next_output_byte = d->out->data();
  d->pub.free_in_buffer = d->out->size();
}

boolean DstEmpty(j_compress_ptr c)
{
  MemDst *d = (MemDst *)c->dest;
  // libjpeg calls this when the buffer is full, so its whole size counts as used. Doubling from 1
  // MiB leaves 1 MiB free at offset 1 MiB. The write pointer is set afresh because resize may move
  // the storage, and TRUE tells libjpeg to go on without suspending.
  size_t used = d->out->size();
  d->out->resize(used * 2);
  d->pub.next_output_byte = d->out->data() + used;
  d->pub.free_in_buffer = d->out->size() - used;
  return TRUE;
}

void DstTerm(j_compress_ptr c)
{
  MemDst *d = (MemDst *)c->dest;
  // Cuts off the unused tail: a 4,194,304-byte buffer with 1,000,000 bytes free ends as 3,194,304
  // bytes of JPEG.
  d->out->resize(d->out->size() - d->pub.free_in_buffer);
}

void UseMemDst(j_compress_ptr c, MemDst *d, std::vector<BYTE> *out)
{
  d->out = out;
  d->pub.init_destination = DstInit;
  d->pub.empty_output_buffer = DstEmpty;
  d->pub.term_destination = DstTerm;
  c->dest = &d->pub;
}

/* ---- libjpeg-turbo directly ---- */

void DirectEncode(const std::vector<BYTE> &rows, std::vector<BYTE> &out, int width = W, int height = H,
                  bool arithmetic = false)
{
  const size_t stride = Stride(width);
  struct jpeg_compress_struct c;
  struct jpeg_error_mgr e;
  MemDst d;
  // The error manager must be in place before jpeg_create_compress, which can already report
  // errors through it.
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  UseMemDst(&c, &d, &out);
  c.image_width = width;
  c.image_height = height;
  c.in_color_space = JCS_EXT_BGR;
  c.input_components = 3;
  // The defaults depend on the input colour space and overwrite quality, sampling and coding
  // choices, so this call comes after the former and before the latter.
  jpeg_set_defaults(&c);
  KvSetQuality(&c, 19, 19);
  KvSetSubsample(&c, 2);
  c.arith_code = arithmetic;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // JPEG scanlines go top to bottom while the rows lie bottom-up: with a height of 3000,
    // scanline 0 is read from row 2999.
    JSAMPROW row = (JSAMPROW)(rows.data() + stride * (height - 1 - c.next_scanline));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
}

void DirectDecode(const std::vector<BYTE> &file, std::vector<BYTE> &rows)
{
  struct jpeg_decompress_struct d;
  struct jpeg_error_mgr e;
  d.err = jpeg_std_error(&e);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
  jpeg_read_header(&d, TRUE);
  // jpeg_read_header picks a default output colour space, so BGR is set after it and before
  // decompression starts.
  d.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d);
  const size_t stride = Stride((int)d.output_width);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = rows.data() + stride * (d.output_height - 1 - d.output_scanline);
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

void DirectTranscode(const std::vector<BYTE> &file, std::vector<BYTE> &out)
{
  struct jpeg_decompress_struct d;
  struct jpeg_compress_struct c;
  struct jpeg_error_mgr e1, e2;
  MemDst dst;
  d.err = jpeg_std_error(&e1);
  c.err = jpeg_std_error(&e2);
  jpeg_create_decompress(&d);
  jpeg_create_compress(&c);
  jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
  jpeg_save_markers(&d, JPEG_COM, 0xFFFF);
  jpeg_read_header(&d, TRUE);
  // Reads the quantized DCT coefficients without turning them into pixels, which keeps the
  // transcode lossless. The arrays belong to d, so d must last until the compressor has finished.
  jvirt_barray_ptr *coefs = jpeg_read_coefficients(&d);
  UseMemDst(&c, &dst, &out);
  jpeg_copy_critical_parameters(&d, &c);
  // Copying the parameters also resets the compressor's defaults, so this has to follow it. It
  // costs an extra pass to gather the Huffman statistics.
  c.optimize_coding = TRUE;
  jpeg_write_coefficients(&c, coefs);
  // jpeg_write_coefficients only takes note of the arrays; the coefficients are read and coded
  // here, before the decompressor lets go of them.
  jpeg_finish_compress(&c);
  jpeg_finish_decompress(&d);
  jpeg_destroy_compress(&c);
  jpeg_destroy_decompress(&d);
}

/* ---- the same work through the protocol ---- */

void NewBlock(KVXN13_BLOCK &b, DWORD op)
{
  memset(&b, 0, sizeof(b));
  b.size = sizeof(b);
  b.versionMajor = KVXN13_VERSION_MAJOR;
  b.versionMinor = KVXN13_VERSION_MINOR;
  b.operation = op;
}

/* INIT, EXECUTE and CONTINUE until DONE; output drained to `out` on RES_NEED_OUTPUT */
bool Drive(KVXN13_BLOCK &b, std::vector<BYTE> *out)
{
  DWORD req = KVXN13_REQ_INIT;
  bool init = true;
  for (;;) {
    LONG r = KVXN13_Request(&b, req);
    // The first DONE answers INIT and leads to EXECUTE; a later one means that the whole operation
    // has ended.
    if (r == KVXN13_RES_DONE && init) {
      init = false;
      req = KVXN13_REQ_EXECUTE;
      continue;
    }
    // Takes the bytes between front and rear, then marks the queue empty at its start so that the
    // codec can refill it. A caller that passes no vector must supply a buffer for the whole
    // result, since this request then counts as failure.
    if (r == KVXN13_RES_NEED_OUTPUT && out) {
      out->insert(out->end(), b.output.front, b.output.rear);
      b.output.front = b.output.rear = b.output.start;
      req = KVXN13_REQ_CONTINUE;
      continue;
    }
    if (r == KVXN13_RES_DONE) {
      if (out)
        out->insert(out->end(), b.output.front, b.output.rear);
      KVXN13_Request(&b, KVXN13_REQ_END);
      return true;
    }
    // These results just ask to be continued. Callers queue the whole input beforehand, so a
    // request for more input is treated as failure too.
    if (r != KVXN13_RES_PROGRESS && r != KVXN13_RES_ROWS && r != KVXN13_RES_STEP)
      return false;
    req = KVXN13_REQ_CONTINUE;
  }
}

void ProtocolEncode(std::vector<BYTE> &rows, std::vector<BYTE> &out, std::vector<BYTE> &chunk)
{
  KVXN13_BLOCK b;
  NewBlock(b, KVXN13_OP_ENCODE);
  b.header.biSize = sizeof(BITMAPINFOHEADER);
  b.header.biWidth = W;
  b.header.biHeight = -H;
  b.header.biPlanes = 1;
  b.header.biBitCount = 24;
  b.p.encode.kind = KVXN13_KIND_JPEG;
  b.p.encode.luminance = b.p.encode.chrominance = 19;
  b.p.encode.subsample = 2;
  // The negative height announces top-down rows, but the picture lies bottom-up. The reversed
  // queue settles this: it is full, with front at the high end and rear at the low end, so the top
  // row is taken first.
  b.input.start = rows.data();
  b.input.end = b.input.front = rows.data() + rows.size();
  b.input.rear = rows.data();
  b.input.flags = KVXN13_QF_REVERSE;
  b.output.start = b.output.front = b.output.rear = chunk.data();
  b.output.end = chunk.data() + chunk.size();
  out.clear();
  Drive(b, &out);
}

void ProtocolDecode(std::vector<BYTE> &file, std::vector<BYTE> &rows)
{
  KVXN13_BLOCK b;
  NewBlock(b, KVXN13_OP_DECODE);
  b.p.decode.outBits = 24;
  b.input.start = b.input.front = file.data();
  b.input.rear = b.input.end = file.data() + file.size();
  b.output.start = rows.data();
  // An empty reversed queue: front and rear both stand at the end and the output fills downwards,
  // leaving rows bottom-up as DirectDecode does.
  b.output.end = b.output.front = b.output.rear = rows.data() + rows.size();
  b.output.flags = KVXN13_QF_REVERSE;
  Drive(b, NULL);
}

void ProtocolTranscode(std::vector<BYTE> &file, std::vector<BYTE> &out, std::vector<BYTE> &chunk)
{
  KVXN13_BLOCK b;
  NewBlock(b, KVXN13_OP_TRANSCODE);
  b.p.transcode.kind = KVXN13_KIND_JPEG;
  b.p.transcode.commentMode = KVXN13_COMMENTS_KEEP;
  b.input.start = b.input.front = file.data();
  b.input.rear = b.input.end = file.data() + file.size();
  b.output.start = b.output.front = b.output.rear = chunk.data();
  b.output.end = chunk.data() + chunk.size();
  // Drive appends to the vector, so the previous run's bytes must go first.
  out.clear();
  Drive(b, &out);
}

void Compare(const char *what, double direct, double protocol)
{
  char label[96];
  snprintf(label, sizeof(label), "%s, libjpeg-turbo directly", what);
  QvbReport(label, direct, (double)W * H / 1e6, "Mpixel");
  snprintf(label, sizeof(label), "%s, through the protocol", what);
  QvbReport(label, protocol, (double)W * H / 1e6, "Mpixel");
  // Times of 0.50 s directly and 0.55 s through the protocol show as +10.0 %.
  printf("  %-48s %+8.1f %%\n", "  protocol overhead", (protocol / direct - 1.0) * 100.0);
}

}  // namespace

QVB_BENCH(kvxn13_jpeg)
{
  std::vector<BYTE> rows = Picture(), file, out, back(STRIDE * H), chunk(STRIDE * H / 4 + 16834);
  DirectEncode(rows, file);
  printf("  4000 x 3000 JPEG at quality number 19, 4/1/1: %u bytes\n", (unsigned)file.size());
  double direct = QvbBest(3, [&] { DirectEncode(rows, out); });
  double protocol = QvbBest(3, [&] { ProtocolEncode(rows, out, chunk); });
  Compare("encode", direct, protocol);
  // out now holds the protocol's last result, while file came from the direct encoder. Equal bytes
  // depend on both using the same quality, subsampling and coding settings.
  if (out != file)
    printf("  the protocol wrote other bytes than libjpeg-turbo directly!\n");
  direct = QvbBest(3, [&] { DirectDecode(file, back); });
  protocol = QvbBest(3, [&] { ProtocolDecode(file, back); });
  Compare("decode", direct, protocol);
  std::vector<BYTE> reference;
  DirectTranscode(file, reference);
  direct = QvbBest(3, [&] { DirectTranscode(file, out); });
  protocol = QvbBest(3, [&] { ProtocolTranscode(file, out, chunk); });
  Compare("lossless transcode", direct, protocol);
  if (out != reference)
    printf("  the protocol's transcode differs from libjpeg-turbo's own!\n");
}

/* Arithmetic-coded data is held until all of it has come, then decoded in one go: through the
   protocol this should cost what libjpeg-turbo's own decode costs. The picture is 8000 x 8000
   of our own, or the JPEG file QVB_ARITH_SOURCE names; QVB_ARITH_FILE names a file to keep
   our own picture in (to time other decoders on it). */
QVB_BENCH(kvxn13_arithmetic)
{
  int side = 8000;
  std::vector<BYTE> file;
  char name[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("QVB_ARITH_SOURCE", name, sizeof(name));
  // The call returns 0 for an unset variable and the needed size, at least sizeof(name), when the
  // value does not fit; both cases fall through to the generated picture.
  if (n > 0 && n < sizeof(name)) {
    HANDLE f = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    DWORD size = f != INVALID_HANDLE_VALUE ? GetFileSize(f, NULL) : 0, got = 0;
    file.resize(size);
    // size stays 0 when the file could not be opened, so ReadFile is not reached with an invalid
    // handle. A short read counts as failure, and the cleared vector signals it below.
    if (!size || !ReadFile(f, file.data(), size, &got, NULL) || got != size) {
      printf("  %s could not be read\n", name);
      file.clear();
    }
    if (f != INVALID_HANDLE_VALUE)
      CloseHandle(f);
    if (file.empty())
      return;
    printf("  %s: %u bytes\n", name, (unsigned)file.size());
  } else {
    // The source pixels take 192,000,000 bytes; they are released at the end of this branch,
    // before the decode buffer of the same size is allocated.
    std::vector<BYTE> picture = Picture(side, side);
    DirectEncode(picture, file, side, side, true);
    printf("  %d x %d arithmetic-coded JPEG, quality number 19, 4/1/1: %u bytes\n", side, side,
           (unsigned)file.size());
  }
  std::vector<BYTE> rows(Stride(side) * side);
  char keep[MAX_PATH];
  n = GetEnvironmentVariableA("QVB_ARITH_FILE", keep, sizeof(keep));
  if (n > 0 && n < sizeof(keep)) {
    HANDLE f = CreateFileA(keep, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD wrote = 0;
    // A failed or short write is only reported; the benchmark goes on from memory.
    if (f == INVALID_HANDLE_VALUE || !WriteFile(f, file.data(), (DWORD)file.size(), &wrote, NULL) ||
        wrote != file.size())
      printf("  %s could not be written\n", keep);
    if (f != INVALID_HANDLE_VALUE)
      CloseHandle(f);
  }
  /* the thread's own processor time as well: on a busy machine it wavers less than the clock */
  auto cpu = [] {
    FILETIME created, ended, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    // FILETIME counts units of 100 ns in two halves, so 25,000,000 units of kernel and user time
    // together give 2.5 s.
    return ((double)((ULONGLONG)kernel.dwHighDateTime << 32 | kernel.dwLowDateTime) +
            (double)((ULONGLONG)user.dwHighDateTime << 32 | user.dwLowDateTime)) / 1e7;
  };
  double directCpu = 1e30, protocolCpu = 1e30;
  double direct = QvbBest(2, [&] {
    double t = cpu();
    DirectDecode(file, rows);
    // The least processor time is kept separately from the best clock time, so the two may come
    // from different runs.
    directCpu = std::min(directCpu, cpu() - t);
  });
  double protocol = QvbBest(2, [&] {
    double t = cpu();
    ProtocolDecode(file, rows);
    protocolCpu = std::min(protocolCpu, cpu() - t);
  });
  printf("  processor time: libjpeg-turbo directly %.3f s, through the protocol %.3f s\n", directCpu,
         protocolCpu);
  char label[96];
  snprintf(label, sizeof(label), "decode %d x %d, libjpeg-turbo directly", side, side);
  QvbReport(label, direct, (double)side * side / 1e6, "Mpixel");
  snprintf(label, sizeof(label), "decode %d x %d, through the protocol", side, side);
  QvbReport(label, protocol, (double)side * side / 1e6, "Mpixel");
  printf("  %-48s %+8.1f %%\n", "  protocol overhead", (protocol / direct - 1.0) * 100.0);
}
