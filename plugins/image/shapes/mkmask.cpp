/* mkmask FOLDER: writes the 17 mask shapes as standard metafiles (memory type) into FOLDER,
   under the names image.rc gives them. Run under Wine when a shape's outline changes:
     cmake --build build/x86_64 --target mkmask
     wine build/x86_64/bin/mkmask.exe plugins/image/shapes */
#include "shapes.h"
#include <stdio.h>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: mkmask FOLDER\n");
    return 2;
  }
  for (int k = 0; k < MSK_SHAPES; k++) {
    HMETAFILE shape = MSK_MakeShape(k);
    UINT size = shape ? GetMetaFileBitsEx(shape, 0, NULL) : 0;
    std::vector<BYTE> bytes(size);
    if (!size || GetMetaFileBitsEx(shape, size, bytes.data()) != size) {
      fprintf(stderr, "mkmask: shape %d could not be recorded\n", k);
      return 1;
    }
    DeleteMetaFile(shape);
    std::string path = std::string(argv[1]) + "\\" + MSK_FileName(k);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, size, f) != size) {
      fprintf(stderr, "mkmask: cannot write %s\n", path.c_str());
      return 1;
    }
    fclose(f);
  }
  return 0;
}
