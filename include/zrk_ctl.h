/* zrklib: exports of this family are declared here as they are built. */
#ifndef ZRK_CTL_H
#define ZRK_CTL_H

#endif
