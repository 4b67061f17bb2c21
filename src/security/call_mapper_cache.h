// The process-wide cache of bound libraries.
#ifndef ZU_SECURITY_CALL_MAPPER_CACHE_H
#define ZU_SECURITY_CALL_MAPPER_CACHE_H

#include "zu/core/array.h"
#include "zu/mds/critical_section.h"

// Every CallMapper made, in order of creation (growth step 16); owns them.
extern ZuArray CallMapperCache ZU_GUARDED_BY(CallMapperLock);

#endif
