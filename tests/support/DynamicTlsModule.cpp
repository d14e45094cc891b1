// A module with thread-local data and nothing else, loaded by DynamicTlsExitTest.cpp the way
// a host loads a plug-in: every thread that touches the data gets its own block from the
// dynamic loader, allocated on first use.
struct Scratch
{
    char bytes[68];
};

thread_local Scratch scratch;

extern "C" __attribute__ ((visibility ("default"))) void* qnScratchOfThisThread()
{
    return &scratch;
}
