// Run-time options of the build tools (the resource generators) in a sanitized tree: they
// link the instrumented JUCE, but what they do is not under test there, and a report (for
// instance inside JUCE's own image or font code) or an exit-time
// leak must not fail the build. Exported: the tree compiles everything hidden, and the
// sanitizer runtime finds these hooks only in the program's dynamic symbols.
#define QN_SANITIZER_HOOK extern "C" __attribute__ ((visibility ("default")))

#if defined(__SANITIZE_ADDRESS__)
QN_SANITIZER_HOOK const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

#if defined(__SANITIZE_THREAD__)
QN_SANITIZER_HOOK const char* __tsan_default_options() { return "report_bugs=0:exitcode=0"; }
#endif
