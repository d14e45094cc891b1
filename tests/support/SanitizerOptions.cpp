// Run-time options of the sanitizer a whole tree is built with (QN_SANITIZER), compiled into
// every labelled test program so that a program started by hand reports exactly as under
// CTest. The environment (ASAN_OPTIONS, LSAN_OPTIONS, TSAN_OPTIONS) still overrides them.
// The suppression files hold only reports that lie inside JUCE or system libraries, each
// with its reason.

// The tree compiles everything with hidden visibility; the sanitizer runtime finds these
// hooks only when the program exports them.
#define QN_SANITIZER_HOOK extern "C" __attribute__ ((visibility ("default")))

// intercept_tls_get_addr=0, in both sanitizers: the runtime of Debian's GCC 12 looks at every
// thread-local block a loaded module gets (the plug-ins' thread_local scratch space, for one)
// and takes a block that starts 16 bytes into a page for an old glibc's block with a header in
// front, reading a start and a size out of those 16 bytes. Today's glibc puts no header there
// but the heap's own: LeakSanitizer then scans from that "start" (a small number) at exit and
// its tracer dies on a segmentation fault; ThreadSanitizer would clear its shadow over such a
// range. Whether a block lands there is up to the heap's layout: on one machine every run of
// the whole-family hosting test, on another none. The blocks come from the intercepted malloc,
// which both runtimes see anyway, so nothing is lost.
// tests/support/DynamicTlsExitTest.cpp places a block there on purpose.
#define QN_DYNAMIC_TLS_OPTIONS "intercept_tls_get_addr=0"

#if defined(__SANITIZE_ADDRESS__)
// A bad access stops the program at once: nothing after it is worth testing. Leaks are
// checked at exit.
QN_SANITIZER_HOOK const char* __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=1:" QN_DYNAMIC_TLS_OPTIONS;
}
QN_SANITIZER_HOOK const char* __lsan_default_options() { return "print_suppressions=0:suppressions=" QN_SANITIZER_SUPPRESSIONS "/lsan.supp"; }
#endif

#if defined(__SANITIZE_THREAD__)
// Every report is printed, not only the first, so that one run lists all the races it met;
// the program still ends with ThreadSanitizer's failure code. Both stacks of a lock-order
// report are shown.
QN_SANITIZER_HOOK const char* __tsan_default_options()
{
    return "halt_on_error=0:second_deadlock_stack=1:history_size=4:" QN_DYNAMIC_TLS_OPTIONS
           ":suppressions=" QN_SANITIZER_SUPPRESSIONS "/tsan.supp";
}
#endif
