// Library error numbers. Each doubles as the message catalog id of its text.
#ifndef ZU_CORE_ERROR_NUMBERS_H
#define ZU_CORE_ERROR_NUMBERS_H

#include <cstdint>

enum ZuErrorNumber : uint16_t {
  ZU_ERR_DELETE_FAILED = 1502,        // bosFileDelete: removing a name failed (name)
  ZU_ERR_SYSTEM_NO_MEMORY = 1503,     // the system reported ENOMEM
  ZU_ERR_CHDIR_FAILED = 1504,         // bosstcwd: changing directory failed (directory)
  ZU_ERR_NO_SPACE = 1506,             // ENOSPC, or a write that wrote nothing (name)
  ZU_ERR_BAD_DESCRIPTOR = 1507,       // EBADF
  ZU_ERR_ACCESS_DENIED = 1508,        // EACCES (name)
  ZU_ERR_FILE_NOT_FOUND = 1509,       // ENOENT (name)
  ZU_ERR_TRY_AGAIN = 1512,            // EAGAIN, or a range locked elsewhere
  ZU_ERR_NO_LOCKS = 1514,             // ENOLCK
  ZU_ERR_NOT_PERMITTED = 1519,        // EPERM (name)
  ZU_ERR_FILE_EXISTS = 1520,          // EEXIST (name)
  ZU_ERR_DEADLOCK = 1521,             // EDEADLK (name)
  ZU_ERR_LOAD_LIBRARY = 1523,         // bosLoadLibrary: the loader refused (path, message)
  ZU_ERR_NAME_TOO_LONG = 1524,        // bosParseName: file name over 128 (name)
  ZU_ERR_NUMBER_OVERFLOW = 2701,      // convert: number too large for the target
  ZU_ERR_NUMBER_INVALID = 2702,       // convert: text is not a number
  ZU_ERR_THREAD_CREATE = 2810,        // UtlThreadCreateFail (2811 or 2812 text)
  ZU_ERR_SYSTEM = 30041,              // any other system error (errno; text appended)
  ZU_ERR_RENAME_FAILED = 30042,       // bosrname: linking failed (old, new)
  ZU_ERR_TOO_MANY_FILES = 30045,      // EMFILE
  ZU_ERR_READ_ONLY_FS = 30049,        // EROFS (name)
  ZU_MSG_SYSTEM_ERROR_FORMAT = 30050, // catalog format: system text, then name
  ZU_ERR_NO_USER_NAME = 30052,        // bosGetHostUser: no user name
  ZU_ERR_OUT_OF_MEMORY = 30190,       // an allocation failed
};

#endif
