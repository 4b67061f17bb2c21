// Marks what libzu offers a driver. The library is built with hidden
// visibility, so anything declared without this mark stays internal and may
// change without breaking a driver.
#ifndef ZU_BASE_EXPORT_H
#define ZU_BASE_EXPORT_H

#define ZU_EXPORT __attribute__((visibility("default")))

#endif
