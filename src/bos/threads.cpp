// Thread identity, creation and exit, the report of a failed creation, and
// the thread functions the library keeps only for compatibility.
#include <pthread.h>
#include <sched.h>

#include <string_view>

#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/param_string.h"

uint32_t UtlThreadGetId() { return bosGetThreadID(); }

int UtlThreadCreate(UtlThreadStart start, void* argument, uint64_t* id) {
  pthread_t thread;
  int result = pthread_create(&thread, nullptr, start, argument);
  if (result == 0 && id != nullptr) *id = static_cast<uint64_t>(thread);
  return result;
}

void UtlThreadExit(void* result) { pthread_exit(result); }

int UtlThreadCreateFail(int code) {
  if (code == 0) return 0;
  ZuError& error = addError(ZU_ERR_THREAD_CREATE).setSqlState(u"HY000", ZU_STATE_ID_HY000);
  char16_t text[1024];
  if (code == -1) {
    winGetString(text, ZU_MSG_THREAD_LIMIT);
    error << text;
    return 1;
  }
  // The code goes into the catalog's template; a template without a place
  // for it (or one that cannot be filled) gives way to the bare number.
  ZuParamStringW reason;
  winGetString(text, ZU_MSG_THREAD_SYSTEM_CODE);
  if (std::u16string_view(text).find(u"%d1") != std::u16string_view::npos &&
      reason.initialize(text) == 0) {
    reason << static_cast<int32_t>(code);
    if (!reason.hasError()) {
      error << reason.getData();
      return 1;
    }
  }
  // The same placeholder as the texts above: the number as text.
  ZuParamStringW number;
  if (number.initialize(u"%d1") == 0) {
    number << static_cast<int32_t>(code);
    error << number.getData();
  }
  return 1;
}

int bosCreateThread(void* start, void* argument, void* stack, uint32_t stackSize,
                    uint32_t priority, void* id) {
  return 1;
}

void bosYieldThread() {}
void boscreth() {}
void winCenterBox(void* window) {}
void BosLibMain() {}
int bosabort() { return 0; }
