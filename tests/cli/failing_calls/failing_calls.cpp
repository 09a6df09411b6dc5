// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the program (LD_PRELOAD) by the tests of failures only the system gives:
// FAIL_THREAD=N makes the Nth thread the program starts fail to start, as when the process
// may have no more threads or no memory for a stack (EAGAIN); FAIL_ALLOC=BYTES makes every
// allocation of BYTES or more fail on any thread but the first, as when memory runs out.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

long number(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::strtol(value, nullptr, 10) : 0;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  static std::atomic<long> started{0};
  static const long fail_at = number("FAIL_THREAD");
  if (++started == fail_at) return EAGAIN;
  return real(thread, attributes, start, argument);
}

extern "C" void* malloc(std::size_t size) {
  static const long fail_from = number("FAIL_ALLOC");
  if (fail_from > 0 && size >= static_cast<std::size_t>(fail_from) && syscall(SYS_gettid) != getpid()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
