#!/bin/sh
# ILBM files written by netpbm's ppmtoilbm from pictures ImageMagick makes, and the pixels
# netpbm's ilbmtoppm decodes from each as raw RGB bytes, with the size: the independent
# reading the reader's pixels are compared with. Usage: make_fixtures.sh OUTDIR
set -eu
out=$1
mkdir -p "$out"
cd "$out"
rm -f np_*

# pic NAME WxH SEED [convert options...]: a picture as a PPM
pic() {
  name=$1 size=$2 seed=$3
  shift 3
  convert -seed "$seed" -size "$size" plasma:fractal "$@" -depth 8 "ppm:$name.ppm"
}

# colour-mapped pictures, 1 to 8 planes
pic c2 37x23 11 -colors 2
pic c4 37x23 11 -colors 4
pic c16 41x19 7 -colors 16
pic c32 37x23 11 -colors 32
pic c100 45x17 3 -colors 100
pic c200 53x21 5 -colors 200
# plane rows of 132 bytes: the packer's runs and literals cross 128 bytes
pic cwide 1050x3 9 -colors 200
ppmtoilbm -quiet c2.ppm > np_1plane.iff
ppmtoilbm -quiet -nocompress c4.ppm > np_2planes_raw.iff
ppmtoilbm -quiet -fp 3 c4.ppm > np_3planes_4colours.iff
ppmtoilbm -quiet c16.ppm > np_4planes.iff
ppmtoilbm -quiet -nocompress c32.ppm > np_5planes_raw.iff
ppmtoilbm -quiet -mp 7 c100.ppm > np_7planes.iff
ppmtoilbm -quiet -fp 8 c200.ppm > np_8planes.iff
ppmtoilbm -quiet -nocompress -fp 8 c200.ppm > np_8planes_raw.iff
ppmtoilbm -quiet -fp 8 cwide.ppm > np_8planes_wide.iff

# extra half-brite: ppmtoilbm has no such option, so it writes six planes with a 64-entry
# map whose second half is the first half at half brightness (each component shifted right
# once); the map is then cut to its first 32 entries and a CAMG chunk with the half-brite
# bit is put in front of it. The left part of the picture uses the first half of the map,
# the right part the second.
pnmcolormap all c32.ppm > m32.ppm 2>/dev/null
pamfunc -shiftright 1 m32.ppm > m32half.ppm
pamcat -leftright m32.ppm m32half.ppm > m64.ppm 2>/dev/null
pamcut -left 0 -width 19 c32.ppm > ehb_left.ppm
pamcut -left 19 c32.ppm | pamfunc -shiftright 1 > ehb_right.ppm
pamcat -leftright ehb_left.ppm ehb_right.ppm > ehb.ppm 2>/dev/null
ppmtoilbm -quiet -mp 6 -map m64.ppm ehb.ppm > ehb64.iff
python3 - ehb64.iff np_ehb.iff <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:4] == b'FORM' and data[8:12] == b'ILBM'
chunks, pos = [], 12
while pos + 8 <= len(data):
    cid, size = data[pos:pos + 4], struct.unpack('>I', data[pos + 4:pos + 8])[0]
    chunks.append((cid, data[pos + 8:pos + 8 + size]))
    pos += 8 + size + (size & 1)
body = b''
for cid, d in chunks:
    if cid == b'CMAP':
        assert len(d) == 192
        d = d[:96]
        body += b'CAMG' + struct.pack('>II', 4, 0x80)
    body += cid + struct.pack('>I', len(d)) + d + (b'\0' if len(d) & 1 else b'')
open(sys.argv[2], 'wb').write(b'FORM' + struct.pack('>I', 4 + len(body)) + b'ILBM' + body)
PY

# hold-and-modify, six and eight planes
pic tc 37x23 11
pic tcodd 3x2 4
pic tcwide 1050x2 8
ppmtoilbm -quiet -ham6 tc.ppm > np_ham6.iff
ppmtoilbm -quiet -ham6 -nocompress tc.ppm > np_ham6_raw.iff
ppmtoilbm -quiet -ham8 tc.ppm > np_ham8.iff
ppmtoilbm -quiet -ham8 -nocompress tcodd.ppm > np_ham8_3x2_raw.iff

# 24 planes
pic tc1 1x1 2
ppmtoilbm -quiet -24force tc.ppm > np_24planes.iff
ppmtoilbm -quiet -24force -nocompress tc.ppm > np_24planes_raw.iff
ppmtoilbm -quiet -24force tc1.ppm > np_24planes_1x1.iff
ppmtoilbm -quiet -24force tcwide.ppm > np_24planes_wide.iff

for f in np_*.iff; do
  b=${f%.iff}
  ilbmtoppm -quiet "$f" > "$b.ppm"
  set -- $(pamfile -size "$b.ppm")
  echo "$1 $2" > "$b.size"
  # the raster is the last three bytes a pixel of the file
  tail -c $(($1 * $2 * 3)) "$b.ppm" > "$b.rgb"
  rm -f "$b.ppm"
done
rm -f c*.ppm tc*.ppm m32.ppm m32half.ppm m64.ppm ehb*.ppm ehb64.iff
touch fixtures.stamp
