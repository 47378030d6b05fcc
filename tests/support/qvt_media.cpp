#include "qvt_media.h"
#include <stdio.h>
#include <string.h>

namespace qvt {

static void Put32(std::string &s, uint32_t v)
{
  for (int i = 0; i < 4; i++)
    s += (char)((v >> (8 * i)) & 0xFF);
}

static void Put16(std::string &s, uint32_t v)
{
  s += (char)(v & 0xFF);
  s += (char)((v >> 8) & 0xFF);
}

static void PutBE32(std::string &s, uint32_t v)
{
  for (int i = 3; i >= 0; i--)
    s += (char)((v >> (8 * i)) & 0xFF);
}

/* A chunk: id, size, body, padded to an even length */
static std::string Chunk(const char *id, const std::string &body)
{
  std::string s(id, 4);
  Put32(s, (uint32_t)body.size());
  s += body;
  if (body.size() & 1)
    s += '\0';
  return s;
}

static std::string List(const char *type, const std::string &body)
{
  return Chunk("LIST", std::string(type, 4) + body);
}

static int Stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

static std::string FrameBytes(const AviStream &st, int f)
{
  int stride = Stride(st.width, st.bits);
  std::string rows((size_t)stride * st.height, '\0');
  for (int y = 0; y < st.height; y++) {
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
      default: break;
      }
    }
  }
  return rows;
}

static const int kSoundBytesPerFrame = 800;

std::string BuildAvi(const std::vector<AviStream> &streams, DWORD usPerFrame)
{
  int frames = 0, width = 0, height = 0;
  for (const AviStream &st : streams) {
    frames = st.frames > frames ? st.frames : frames;
    if (st.video && !width) {
      width = st.width;
      height = st.height;
    }
  }
  std::string avih;
  Put32(avih, usPerFrame);
  Put32(avih, 0);
  Put32(avih, 0);
  Put32(avih, 0x10);                     /* has an index */
  Put32(avih, (uint32_t)frames);
  Put32(avih, 0);
  Put32(avih, (uint32_t)streams.size());
  Put32(avih, 0);
  Put32(avih, (uint32_t)width);
  Put32(avih, (uint32_t)height);
  avih += std::string(16, '\0');
  std::string hdrl = Chunk("avih", avih);

  for (const AviStream &st : streams) {
    std::string strh, strf;
    if (st.video) {
      int stride = Stride(st.width, st.bits);
      strh += "vids";
      strh += "DIB ";
      Put32(strh, 0);
      Put32(strh, 0);
      Put32(strh, 0);
      Put32(strh, usPerFrame);            /* scale */
      Put32(strh, 1000000);               /* rate */
      Put32(strh, 0);
      Put32(strh, (uint32_t)st.frames);
      Put32(strh, (uint32_t)(stride * st.height));
      Put32(strh, 0xFFFFFFFF);
      Put32(strh, 0);
      Put16(strh, 0);
      Put16(strh, 0);
      Put16(strh, (uint32_t)st.width);
      Put16(strh, (uint32_t)st.height);
      Put32(strf, 40);
      Put32(strf, (uint32_t)st.width);
      Put32(strf, (uint32_t)(st.topDown ? -st.height : st.height));
      Put16(strf, 1);
      Put16(strf, (uint32_t)st.bits);
      Put32(strf, BI_RGB);
      Put32(strf, (uint32_t)(stride * st.height));
      Put32(strf, 0);
      Put32(strf, 0);
      Put32(strf, (uint32_t)st.table.size());
      Put32(strf, 0);
      for (const RGBQUAD &q : st.table)
        strf += std::string((const char *)&q, 4);
    } else {
      strh += "auds";
      Put32(strh, 0);
      Put32(strh, 0);
      Put32(strh, 0);
      Put32(strh, 0);
      Put32(strh, 1);                     /* scale */
      Put32(strh, 8000);                  /* rate */
      Put32(strh, 0);
      Put32(strh, (uint32_t)(st.frames * kSoundBytesPerFrame));
      Put32(strh, kSoundBytesPerFrame);
      Put32(strh, 0xFFFFFFFF);
      Put32(strh, 1);
      strh += std::string(8, '\0');
      Put16(strf, WAVE_FORMAT_PCM);
      Put16(strf, 1);
      Put32(strf, 8000);
      Put32(strf, 8000);
      Put16(strf, 1);
      Put16(strf, 8);
      Put16(strf, 0);
    }
    hdrl += List("strl", Chunk("strh", strh) + Chunk("strf", strf));
  }

  std::string movi, idx;
  for (int f = 0; f < frames; f++) {
    for (size_t s = 0; s < streams.size(); s++) {
      const AviStream &st = streams[s];
      if (f >= st.frames)
        continue;
      char id[5];
      snprintf(id, sizeof(id), "%02u%s", (unsigned)s, st.video ? "db" : "wb");
      std::string body = st.video ? FrameBytes(st, f) : std::string(kSoundBytesPerFrame, (char)0x80);
      idx += std::string(id, 4);
      Put32(idx, 0x10);                   /* a key frame */
      Put32(idx, (uint32_t)(4 + movi.size()));  /* from the "movi" word */
      Put32(idx, (uint32_t)body.size());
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
  Put16(fmt, WAVE_FORMAT_PCM);
  Put16(fmt, 1);
  Put32(fmt, 8000);
  Put32(fmt, 8000);
  Put16(fmt, 1);
  Put16(fmt, 8);
  std::string data((size_t)samples, '\0');
  for (int i = 0; i < samples; i++)
    data[(size_t)i] = (char)((i / 10) % 2 ? 0xA0 : 0x60);   /* a 400 Hz square wave */
  return Chunk("RIFF", "WAVE" + Chunk("fmt ", fmt) + Chunk("data", data));
}

std::string BuildMidi()
{
  std::string mthd = "MThd";
  PutBE32(mthd, 6);
  mthd += std::string("\x00\x00\x00\x01\x00\x60", 6);      /* format 0, one track, 96 a beat */
  static const unsigned char events[] = {
    0x00, 0xC0, 0x00,                       /* piano */
    0x00, 0x90, 0x3C, 0x40, 0x30, 0x80, 0x3C, 0x40,
    0x00, 0x90, 0x40, 0x40, 0x30, 0x80, 0x40, 0x40,
    0x00, 0xFF, 0x2F, 0x00,                 /* end of track */
  };
  std::string mtrk = "MTrk";
  PutBE32(mtrk, sizeof(events));
  mtrk += std::string((const char *)events, sizeof(events));
  return mthd + mtrk;
}

}  // namespace qvt
