/* zrklib: exports of this family are declared here as they are built. */
#ifndef ZRK_REG_H
#define ZRK_REG_H

#endif
