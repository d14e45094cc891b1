// LD_PRELOAD shim for Ardour 7 (libardour) that logs every VST2 host callback a
// plug-in makes and every dispatcher call the host makes, with the calling thread,
// so a run shows which thread talks to the host and when. Ardour hands plug-ins
// the address of ARDOUR::Session::vst_callback, which is exported from libardour,
// so defining the same symbol here puts this function in between.
//
// Build: cc -shared -fPIC -O1 -o callback_log_shim.so callback_log_shim.c -ldl -lpthread
// Use:   CALLBACK_LOG=/tmp/log.txt LD_PRELOAD=$PWD/callback_log_shim.so ardour7-lua ...
// Lines: <ms> <tid> <thread name> <main|other> host<-plugin|plugin<-host <opcode> <index> <value> <opt> <bound>
// where bound is 1 when the host had already tied the effect to its plug-in object (it
// then acts on the callback; before that it ignores most of them).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef struct AEffectHead AEffectHead;
typedef intptr_t (*Dispatcher) (AEffectHead*, int32_t, int32_t, intptr_t, void*, float);
typedef intptr_t (*HostCallback) (AEffectHead*, int32_t, int32_t, intptr_t, void*, float);

// The leading fields of the VST2 AEffect: the dispatcher is wrapped, and the first
// reserved pointer is where Ardour keeps its plug-in object.
struct AEffectHead
{
    int32_t magic;
    Dispatcher dispatcher;
    void* process;
    void* setParameter;
    void* getParameter;
    int32_t numPrograms, numParams, numInputs, numOutputs, flags;
    void* hostObject;
};

#define MAX_EFFECTS 16
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static FILE* logFile;
static struct timespec start;
static AEffectHead* effects[MAX_EFFECTS];
static Dispatcher dispatchers[MAX_EFFECTS];

static void logLine (const char* direction, AEffectHead* effect, int32_t opcode, int32_t index, intptr_t value, float opt)
{
    pthread_mutex_lock (&lock);
    if (logFile == NULL)
    {
        const char* path = getenv ("CALLBACK_LOG");
        logFile = fopen (path != NULL ? path : "/dev/stderr", "a");
        clock_gettime (CLOCK_MONOTONIC, &start);
        setvbuf (logFile, NULL, _IOLBF, 0);
    }
    struct timespec now;
    clock_gettime (CLOCK_MONOTONIC, &now);
    const long ms = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    char name[32] = "?";
    pthread_getname_np (pthread_self(), name, sizeof name);
    const pid_t tid = (pid_t) syscall (SYS_gettid);
    fprintf (logFile, "%ld %d %s %s %s %d %d %ld %g %d\n", ms, (int) tid, name, tid == getpid() ? "main" : "other",
             direction, opcode, index, (long) value, opt, effect != NULL && effect->hostObject != NULL);
    pthread_mutex_unlock (&lock);
}

static Dispatcher originalDispatcher (AEffectHead* effect)
{
    Dispatcher d = NULL;
    pthread_mutex_lock (&lock);
    for (int i = 0; i < MAX_EFFECTS; ++i)
        if (effects[i] == effect)
            d = dispatchers[i];
    pthread_mutex_unlock (&lock);
    return d;
}

static intptr_t loggingDispatcher (AEffectHead* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // effEditIdle (19) and effGetTime-like polls would flood the log
    if (opcode != 19)
        logLine ("plugin<-host", effect, opcode, index, value, opt);
    return originalDispatcher (effect) (effect, opcode, index, value, ptr, opt);
}

static void wrapDispatcher (AEffectHead* effect)
{
    if (effect == NULL || effect->dispatcher == loggingDispatcher)
        return;
    pthread_mutex_lock (&lock);
    for (int i = 0; i < MAX_EFFECTS; ++i)
        if (effects[i] == NULL)
        {
            effects[i] = effect;
            dispatchers[i] = effect->dispatcher;
            effect->dispatcher = loggingDispatcher;
            break;
        }
    pthread_mutex_unlock (&lock);
}

intptr_t sessionVstCallback (AEffectHead*, int32_t, int32_t, intptr_t, void*, float)
    __asm__ ("_ZN6ARDOUR7Session12vst_callbackEP8_AEffectiilPvf");

intptr_t sessionVstCallback (AEffectHead* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    static HostCallback real;
    if (real == NULL)
        real = (HostCallback) dlsym (RTLD_NEXT, "_ZN6ARDOUR7Session12vst_callbackEP8_AEffectiilPvf");
    // audioMasterGetTime (7) and audioMasterGetCurrentProcessLevel (23) come every block
    if (opcode != 7 && opcode != 23)
        logLine ("host<-plugin", effect, opcode, index, value, opt);
    wrapDispatcher (effect);
    return real (effect, opcode, index, value, ptr, opt);
}
