// The tracer interface's out-of-line members, so that its type information
// is made once, in the library.
#include "zu/trace/tracing.h"

ZuTracing::~ZuTracing() = default;

int ZuTracing::flush() { return 0; }
