/*
 * Builds AVI, WAV and MIDI files in memory from nested chunks, body first, since a chunk's size
 * goes before its body. BuildAvi makes the headers, then walks the frames once, adding to the
 * movie data and its index together, and wraps both in one RIFF chunk. Pixels come from the
 * stream's callback through FrameBytes, and sound is constant or a simple wave. RIFF numbers are
 * little-endian, MIDI ones big-endian.
 */
#include "qvt_media.h"
#include "qvt_bytes.h"
#include <stdio.h>
#include <string.h>

namespace qvt {

/* A chunk: id, size, body, padded to an even length */
static std::string Chunk(const char *id, const std::string &body)
{
  // The size field leaves out the padding byte: a 3-byte body is recorded as 3 but takes 12 bytes
  // with id, size and padding.
  std::string s(id, 4);
  s += Le32((uint32_t)body.size());
  s += body;
  if (body.size() & 1)
    s += '\0';
  return s;
}

static std::string List(const char *type, const std::string &body)
{
  // The type word is part of the body, so the list's size counts its four bytes.
  return Chunk("LIST", std::string(type, 4) + body);
}

// Rows fill whole 32-bit words: 3 pixels of 24 bits are 72 bits, rounded up to 96, so 12 bytes.
static int Stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

static std::string FrameBytes(const AviStream &st, int f)
{
  int stride = Stride(st.width, st.bits);
  std::string rows((size_t)stride * st.height, '\0');
  for (int y = 0; y < st.height; y++) {
    // Callers count y from the top; in a bottom-up frame of height 4, y = 0 goes to stored row 3.
    int stored = st.topDown ? y : st.height - 1 - y;
    char *row = &rows[(size_t)stored * stride];
    for (int x = 0; x < st.width; x++) {
      uint32_t v = st.pixel ? st.pixel(f, x, y) : 0;
      switch (st.bits) {
      case 8: row[x] = (char)v; break;
      case 16: row[2 * x] = (char)(v & 0xFF); row[2 * x + 1] = (char)((v >> 8) & 0xFF); break;
      case 24:
        row[3 * x] = (char)(v & 0xFF);
        row[3 * x + 1] = (char)((v >> 8) & 0xFF);
        row[3 * x + 2] = (char)((v >> 16) & 0xFF);
        break;
      // Other depths leave the rows zero.
      default: break;
      }
    }
  }
  return rows;
}

// 100 ms at 8,000 one-byte samples a second, which is one frame at the default usPerFrame.
static const int kSoundBytesPerFrame = 800;

std::string BuildAvi(const std::vector<AviStream> &streams, DWORD usPerFrame)
{
  // The main header takes the longest stream's frame count and the size of the first video stream
  // that has a width.
  int frames = 0, width = 0, height = 0;
  for (const AviStream &st : streams) {
    frames = st.frames > frames ? st.frames : frames;
    if (st.video && !width) {
      width = st.width;
      height = st.height;
    }
  }
  std::string avih;
  avih += Le32(usPerFrame);
  avih += Le32(0);
  avih += Le32(0);
  avih += Le32(0x10);                     /* has an index */
  avih += Le32((uint32_t)frames);
  avih += Le32(0);
  avih += Le32((uint32_t)streams.size());
  avih += Le32(0);
  avih += Le32((uint32_t)width);
  avih += Le32((uint32_t)height);
  avih += std::string(16, '\0');
  std::string hdrl = Chunk("avih", avih);

  for (const AviStream &st : streams) {
    // Both branches must fill strh to the same 56 bytes, as readers find its fields by position.
    std::string strh, strf;
    if (st.video) {
      int stride = Stride(st.width, st.bits);
      strh += "vids";
      strh += "DIB ";
      strh += Le32(0);
      strh += Le32(0);
      strh += Le32(0);
      // Rate over scale is frames a second: 1000000 / 100000 gives 10.
      strh += Le32(usPerFrame);            /* scale */
      strh += Le32(1000000);               /* rate */
      strh += Le32(0);
      strh += Le32((uint32_t)st.frames);
      strh += Le32((uint32_t)(stride * st.height));
      strh += Le32(0xFFFFFFFF);
      strh += Le32(0);
      strh += Le16(0);
      strh += Le16(0);
      strh += Le16((uint32_t)st.width);
      strh += Le16((uint32_t)st.height);
      strf += Le32(40);
      strf += Le32((uint32_t)st.width);
      // A negative height tells readers that the top row comes first, matching the order
      // FrameBytes uses.
      strf += Le32((uint32_t)(st.topDown ? -st.height : st.height));
      strf += Le16(1);
      strf += Le16((uint32_t)st.bits);
      strf += Le32(BI_RGB);
      strf += Le32((uint32_t)(stride * st.height));
      strf += Le32(0);
      strf += Le32(0);
      strf += Le32((uint32_t)st.table.size());
      strf += Le32(0);
      for (const RGBQUAD &q : st.table)
        strf += std::string((const char *)&q, 4);
    } else {
      strh += "auds";
      strh += Le32(0);
      strh += Le32(0);
      strh += Le32(0);
      strh += Le32(0);
      strh += Le32(1);                     /* scale */
      strh += Le32(8000);                  /* rate */
      strh += Le32(0);
      strh += Le32((uint32_t)(st.frames * kSoundBytesPerFrame));
      strh += Le32(kSoundBytesPerFrame);
      strh += Le32(0xFFFFFFFF);
      // One byte a sample, so the length above counts samples and bytes alike.
      strh += Le32(1);
      strh += std::string(8, '\0');
      strf += Le16(WAVE_FORMAT_PCM);
      strf += Le16(1);
      strf += Le32(8000);
      strf += Le32(8000);
      strf += Le16(1);
      strf += Le16(8);
      strf += Le16(0);
    }
    hdrl += List("strl", Chunk("strh", strh) + Chunk("strf", strf));
  }

  std::string movi, idx;
  for (int f = 0; f < frames; f++) {
    for (size_t s = 0; s < streams.size(); s++) {
      const AviStream &st = streams[s];
      // A shorter stream just stops; the others go on to the longest one's end.
      if (f >= st.frames)
        continue;
      char id[5];
      // Stream 0 as video gives "00db", stream 1 as sound "01wb". The buffer holds a two-digit
      // number only.
      snprintf(id, sizeof(id), "%02u%s", (unsigned)s, st.video ? "db" : "wb");
      std::string body = st.video ? FrameBytes(st, f) : std::string(kSoundBytesPerFrame, (char)0x80);
      idx += std::string(id, 4);
      idx += Le32(0x10);                   /* a key frame */
      // Taken before the chunk is appended, so it points at the chunk's own id: the first is at 4,
      // and after a 12-byte body the next is at 24.
      idx += Le32((uint32_t)(4 + movi.size()));  /* from the "movi" word */
      idx += Le32((uint32_t)body.size());
      movi += Chunk(id, body);
    }
  }
  std::string body = "AVI " + List("hdrl", hdrl) + List("movi", movi) + Chunk("idx1", idx);
  return Chunk("RIFF", body);
}

std::string BuildWav(int ms)
{
  int samples = 8 * ms;
  std::string fmt;
  fmt += Le16(WAVE_FORMAT_PCM);
  fmt += Le16(1);
  fmt += Le32(8000);
  fmt += Le32(8000);
  fmt += Le16(1);
  fmt += Le16(8);
  std::string data((size_t)samples, '\0');
  // Ten samples low and ten high make a period of 20, and 8000 / 20 = 400.
  for (int i = 0; i < samples; i++)
    data[(size_t)i] = (char)((i / 10) % 2 ? 0xA0 : 0x60);   /* a 400 Hz square wave */
  return Chunk("RIFF", "WAVE" + Chunk("fmt ", fmt) + Chunk("data", data));
}

std::string BuildMidi()
{
  std::string mthd = "MThd";
  mthd += Be32(6);
  // The length is given because the literal holds zero bytes, which would end it early.
  mthd += std::string("\x00\x00\x00\x01\x00\x60", 6);      /* format 0, one track, 96 a beat */
  // Each event starts with its delay in ticks: 0x30 is 48, half a beat, between a note's start and
  // its end.
  static const unsigned char events[] = {
    0x00, 0xC0, 0x00,                       /* piano */
    0x00, 0x90, 0x3C, 0x40, 0x30, 0x80, 0x3C, 0x40,
    0x00, 0x90, 0x40, 0x40, 0x30, 0x80, 0x40, 0x40,
    0x00, 0xFF, 0x2F, 0x00,                 /* end of track */
  };
  std::string mtrk = "MTrk";
  mtrk += Be32(sizeof(events));
  mtrk += std::string((const char *)events, sizeof(events));
  return mthd + mtrk;
}

}  // namespace qvt
