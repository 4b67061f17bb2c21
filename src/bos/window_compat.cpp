// Window functions of the Windows interface. There is no window: a message
// box is a message on standard output.
#include <cstdio>

#include "zu/bos/catalog.h"

int MessageBox(void*, const char* text, const char* caption, unsigned int style) {
  const char* body = text != nullptr ? text : "";
  if (caption != nullptr && style != 0) {
    printf("%s:\n%s\n", caption, body);
  } else {
    printf("\n%s\n", body);
  }
  return 2;
}

int guiMessageBox(void* owner, const char* text, const char* caption, unsigned int style) {
  return MessageBox(owner, text, caption, style);
}

void GetWindowRect(void*, void*) {}

int SetWindowPos(void*, void*, int, int, int, int, unsigned int) { return 0; }
