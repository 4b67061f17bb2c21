// The bounded byte copy that every sized copy of the library goes
// through, whatever it answers when the text does not fit.
#ifndef ZU_CORE_BOUNDED_COPY_H
#define ZU_CORE_BOUNDED_COPY_H

#include <cstddef>

// min(length, size - 1) bytes of source, terminated; returns the bytes
// copied. Size 0 writes nothing. source may lie inside destination.
// REQUIRES: destination holds size bytes, source holds length bytes.
size_t zuBoundedCopy(char* destination, size_t size, const char* source, size_t length);

#endif
