// The C library's buffered streams, with failures reported in the calling
// thread's error list. Each call 0 on success, 1 on failure; any thread,
// one stream per thread at a time.
#ifndef ZU_STREAM_BUFFERED_STREAM_H
#define ZU_STREAM_BUFFERED_STREAM_H

#include "zu/base/export.h"

#include <cstdint>
#include <cstdio>

// Opens path (close-on-exec added to mode); UTF-16 path and mode are taken
// as UTF-8.
ZU_EXPORT int buffopen(FILE** stream, const char16_t* path, const char16_t* mode);
ZU_EXPORT int buffopen(FILE** stream, const unsigned char* path, const char* mode);
// setvbuf with buffer, mode (_IOFBF, _IOLBF, _IONBF) and size.
ZU_EXPORT int setvbuffer(FILE* stream, unsigned char* buffer, uint32_t mode, uint32_t size);
// count items of size bytes; nothing to write succeeds.
ZU_EXPORT int buffwrite(FILE* stream, const void* data, uint32_t size, uint32_t count);
// With convert set, count units of text are written as UTF-8 bytes;
// otherwise as the plain form writes them.
ZU_EXPORT int buffwrite(FILE* stream, const char16_t* text, uint32_t size, uint32_t count, int convert);
ZU_EXPORT int bufflush(FILE* stream);
ZU_EXPORT int buffclose(FILE* stream);

#endif
