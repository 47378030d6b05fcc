/* zrklib: exports of this family are declared here as they are built. */
#ifndef ZRK_UTI_H
#define ZRK_UTI_H

#endif
