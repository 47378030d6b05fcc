/* KVXN13: lossless rewrites of JPEG and KVX files from their DCT coefficients (23010 transcode,
   14010 to progressive, 16010 to sequential): no pixel is decoded. Requantisation rescales the
   coefficients to new tables; comments, orientation, the container and its protection change
   as the operation asks. */
#include <stdlib.h>
#include <string.h>
#include "kvx_int.h"

enum { TS_READ = 10, TS_DRAIN = 20 };

static int KvTranscodeKind(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  if (s->op == KVXN13_OP_TRANSCODE)
    return (int)b->p.transcode.kind;
  if (s->op == KVXN13_OP_TO_PROGRESSIVE)
    return (b->p.repack.flags & KVXN13_F_KVX) ? KVXN13_KIND_KX2J : KVXN13_KIND_JPEG;
  return s->info.isKvx ? KVXN13_KIND_KX2J : KVXN13_KIND_JPEG;   /* 16010 keeps the container */
}

LONG KvTranscodeInit(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  LONG r;
  if (s->stage <= 2 && (r = KvOpenSource(s)) != 0)
    return r;
  BOOL keepComments = TRUE;
  if (s->stage == 2) {
    if (s->op == KVXN13_OP_TRANSCODE) {
      KVXN13_TRANSCODE *p = &b->p.transcode;
      if (p->kind > KVXN13_KIND_KX2E || p->requantise > 1 ||
          (p->commentMode != KVXN13_COMMENTS_KEEP && p->commentMode != KVXN13_COMMENTS_REPLACE) ||
          b->orientation < 0 || b->orientation > 7)
        return KvFailStatus(s, KVXN13_ERR_BAD_PARAMETER);
      if (p->commentMode == KVXN13_COMMENTS_REPLACE && (r = KvTakeNewComment(s)) != 0)
        return r;
      KvPasswordText(p->newPassword, s->newPassword);
    } else if (s->op == KVXN13_OP_TO_PROGRESSIVE) {
      KVXN13_REPACK *p = &b->p.repack;
      if ((r = KvScanScript(s, p->scans, p->scanCount, s->d.num_components, &s->scanInfo, &s->scanCount)) != 0)
        return r;
      /* the repack is lossless: a script that leaves anything out is refused */
      if (s->scanCount && !KvScansCarryAll(s->scanInfo, s->scanCount, s->d.num_components))
        return KvFailStatus(s, KVXN13_ERR_BAD_SCRIPT);
    }
    s->kind = KvTranscodeKind(s);
    /* the comments kept go into the result whole, or the operation refuses before it hands
       any over: none is cut or left out */
    if ((s->op != KVXN13_OP_TRANSCODE || b->p.transcode.commentMode == KVXN13_COMMENTS_KEEP) &&
        !KvCommentsFit(&s->info.comments, s->kind != KVXN13_KIND_JPEG))
      return KvFailStatus(s, KVXN13_ERR_TOO_LARGE);
    s->stage = 3;
  }
  if (s->op == KVXN13_OP_TRANSCODE)
    keepComments = b->p.transcode.commentMode == KVXN13_COMMENTS_KEEP;
  if (keepComments && s->op == KVXN13_OP_TRANSCODE && (r = KvDeliverComments(s, &s->info.comments)) != 0)
    return r;
  s->stage = TS_READ;
  return KVXN13_RES_DONE;
}

/* What the coefficients of an 8-bit file can be: DC -1024..1023, so that the difference of
   two fits the 11 bits Huffman coding gives it, and AC -1023..1023 (10 bits) */
#define KV_DC_LOW   (-1024)
#define KV_AC_LOW   (-1023)
#define KV_COEF_HIGH 1023

static int KvClampCoef(long v, BOOL dc)
{
  long lo = dc ? KV_DC_LOW : KV_AC_LOW, hi = KV_COEF_HIGH;
  return v < lo ? (int)lo : v > hi ? (int)hi : (int)v;
}

/* TRUE when every coefficient lies in those ranges. A damaged file can decode to others: the
   Huffman coders refuse them, and arithmetic coding would write them into a file that no
   decode reads, so every kind of result is held to them here, before anything is written. */
static BOOL KvCoefficientsFit(KvState *s)
{
  struct jpeg_decompress_struct *d = &s->d;
  for (int ci = 0; ci < d->num_components; ci++) {
    jpeg_component_info *comp = &d->comp_info[ci];
    for (JDIMENSION row = 0; row < comp->height_in_blocks; row++) {
      JBLOCKARRAY blocks = (*d->mem->access_virt_barray)((j_common_ptr)d, s->coefs[ci], row, 1, FALSE);
      for (JDIMENSION col = 0; col < comp->width_in_blocks; col++) {
        const JCOEF *coef = blocks[0][col];
        if ((unsigned)(coef[0] - KV_DC_LOW) > (unsigned)(KV_COEF_HIGH - KV_DC_LOW))
          return FALSE;
        for (int k = 1; k < DCTSIZE2; k++)
          if ((unsigned)(coef[k] - KV_AC_LOW) > (unsigned)(KV_COEF_HIGH - KV_AC_LOW))
            return FALSE;
      }
    }
  }
  return TRUE;
}

/* New tables from the quality numbers and every coefficient rescaled to them. */
static void KvRequantise(KvState *s)
{
  struct jpeg_decompress_struct *d = &s->d;
  struct jpeg_compress_struct *c = &s->c;
  KVXN13_TRANSCODE *p = &s->block->p.transcode;
  unsigned int tables[2][DCTSIZE2];
  if (!KvQualityTable((int)p->luminance, FALSE, tables[0]) || !KvQualityTable((int)p->chrominance, TRUE, tables[1]))
    KvFail((j_common_ptr)d, KVXN13_ERR_NO_MEMORY);
  jpeg_add_quant_table(c, 0, tables[0], 100, TRUE);
  jpeg_add_quant_table(c, 1, tables[1], 100, TRUE);
  for (int ci = 0; ci < d->num_components; ci++) {
    jpeg_component_info *comp = &d->comp_info[ci];
    const JQUANT_TBL *old = comp->quant_table;
    const unsigned int *nt = tables[ci ? 1 : 0];
    c->comp_info[ci].quant_tbl_no = ci ? 1 : 0;
    if (!old)
      KvFail((j_common_ptr)d, KVXN13_ERR_CORRUPT);
    for (JDIMENSION row = 0; row < comp->height_in_blocks; row++) {
      JBLOCKARRAY blocks = (*d->mem->access_virt_barray)((j_common_ptr)d, s->coefs[ci], row, 1, TRUE);
      for (JDIMENSION col = 0; col < comp->width_in_blocks; col++) {
        JCOEF *coef = blocks[0][col];
        for (int k = 0; k < DCTSIZE2; k++) {
          long v = (long)coef[k] * (long)old->quantval[k];
          long q = (long)nt[k];
          v = v >= 0 ? (v + q / 2) / q : -((-v + q / 2) / q);
          coef[k] = (JCOEF)KvClampCoef(v, k == 0);
        }
      }
    }
  }
}

/* Exif and the other application markers of the source, then the comments. */
static void KvCopyMarkers(KvState *s, const KvComments *comments, int orientation)
{
  struct jpeg_compress_struct *c = &s->c;
  BOOL exifWritten = FALSE;
  for (jpeg_saved_marker_ptr m = s->d.marker_list; m; m = m->next) {
    if (m->marker == JPEG_COM)
      continue;
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && memcmp(m->data, "Exif\0\0", 6) == 0) {
      if (exifWritten)
        continue;
      if (!KvPatchExifOrientation(m->data, m->data_length, orientation) && orientation)
        continue;   /* an Exif block without the tag gives way to one that has it */
      exifWritten = TRUE;
    }
    jpeg_write_marker(c, m->marker, m->data, m->data_length);
  }
  if (!exifWritten && orientation) {
    BYTE exif[64];
    size_t n = KvMinimalExif(orientation, exif);
    jpeg_write_marker(c, JPEG_APP0 + 1, exif, (unsigned)n);
  }
  for (int i = 0; i < comments->count; i++)
    jpeg_write_marker(c, JPEG_COM, (const JOCTET *)comments->text[i],
                      comments->len[i] > KV_MAX_JPEG_COMMENT ? KV_MAX_JPEG_COMMENT : comments->len[i]);
}

static LONG KvRewrite(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  struct jpeg_decompress_struct *d = &s->d;
  struct jpeg_compress_struct *c = &s->c;
  s->coefs = jpeg_read_coefficients(d);
  if (!s->coefs) {
    if (b->input.flags & KVXN13_QF_INPUT_COMPLETE)
      return KvFailStatus(s, KVXN13_ERR_TRUNCATED);
    return KVXN13_RES_NEED_INPUT;
  }
  BOOL kvx = s->kind != KVXN13_KIND_JPEG;
  BOOL progressive = s->op == KVXN13_OP_TO_PROGRESSIVE;
  BOOL requantise = s->op == KVXN13_OP_TRANSCODE && b->p.transcode.requantise == 1;
  /* requantising brings every coefficient into range itself */
  if (!requantise && !KvCoefficientsFit(s))
    return KvFailStatus(s, KVXN13_ERR_CORRUPT);
  c->err = &s->err.pub;
  jpeg_create_compress(c);
  s->cLive = TRUE;
  /* the stream of a protected picture, in the clear until the container protects it again */
  s->dst.buf.secret = s->info.isProtected || s->newPassword[0];
  KvDstInit(c, &s->dst, kvx ? NULL : &b->output);
  jpeg_copy_critical_parameters(d, c);
  /* The Adobe marker tells the decode how to read the colours (CMYK inks inverted or not, YCCK
     or CMYK): the result has one exactly when the source has one that reads, with the
     transform of the source's colour space. libjpeg would give every four-component result
     the marker, and a source without it would come back with its inks inverted. */
  c->write_Adobe_marker = d->saw_Adobe_marker;
  if (progressive) {
    if (s->scanCount) {
      c->scan_info = s->scanInfo;
      c->num_scans = s->scanCount;
    } else {
      jpeg_simple_progression(c);
    }
  } else if (kvx && s->kind == KVXN13_KIND_KX2E) {
    c->arith_code = TRUE;
  } else {
    c->optimize_coding = TRUE;
  }
  if (requantise)
    KvRequantise(s);
  jpeg_write_coefficients(c, s->coefs);

  /* what the new file says */
  const KvComments *comments = &s->info.comments;
  if (s->op == KVXN13_OP_TRANSCODE && b->p.transcode.commentMode == KVXN13_COMMENTS_REPLACE)
    comments = &s->newComments;
  int orientation = s->op == KVXN13_OP_TRANSCODE ? (int)b->orientation : s->info.orientation;
  if (!kvx)
    KvCopyMarkers(s, comments, orientation);
  jpeg_finish_compress(c);
  jpeg_finish_decompress(d);

  if (!kvx) {
    s->out = s->dst.buf;
    memset(&s->dst.buf, 0, sizeof(s->dst.buf));
    return 0;
  }
  KvInfo *fi = (KvInfo *)calloc(1, sizeof(KvInfo));
  if (!fi)
    return KvFailStatus(s, KVXN13_ERR_NO_MEMORY);
  *fi = s->info;
  memset(&fi->comments, 0, sizeof(fi->comments));
  fi->comments = *comments;   /* borrowed for the build */
  fi->tag = progressive ? KVXN13_TAG_KVXP
                        : s->kind == KVXN13_KIND_KX2E ? KVXN13_TAG_KX2E
                                                      : s->kind == KVXN13_KIND_KVXJ ? KVXN13_TAG_KVXJ : KVXN13_TAG_KX2J;
  fi->orientation = orientation;
  if (!s->info.isKvx) {
    fi->storedDepth = d->num_components == 1 ? 8 : 24;
    fi->paletteEntries = 0;
    if (fi->storedDepth == 8) {
      fi->paletteEntries = 256;
      for (int i = 0; i < 256; i++) {
        fi->palette[i].rgbRed = fi->palette[i].rgbGreen = fi->palette[i].rgbBlue = (BYTE)i;
        fi->palette[i].rgbReserved = 0;
      }
    }
  }
  if (requantise) {
    fi->luminance = (int)b->p.transcode.luminance;
    fi->chrominance = (int)b->p.transcode.chrominance;
  }
  /* a new password protects the result; none keeps the source's protection */
  const char *password = s->newPassword[0] ? s->newPassword : (s->info.isProtected ? s->openPassword : "");
  LONG r = KvxBuild(fi, s->dst.buf.data, KvDstLength(&s->dst), password, &s->out);
  memset(&fi->comments, 0, sizeof(fi->comments));
  free(fi);
  return r ? KvFailStatus(s, r) : 0;
}

LONG KvTranscodeStep(KvState *s)
{
  LONG r;
  if (s->stage == TS_READ) {
    if ((r = KvRewrite(s)) != 0)
      return r;
    s->outSent = 0;
    s->stage = TS_DRAIN;
  }
  if ((r = KvDrainOutput(s)) != 0)
    return r;
  /* the whole file in one pass: a caller that steps passes sees it was the last */
  s->block->p.repack.flags |= KVXN13_F_FINAL_PASS;
  return KVXN13_RES_DONE;
}
