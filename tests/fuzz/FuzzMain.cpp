// The entry of a fuzz program: libFuzzer's two functions around the target named by
// QN_FUZZ_ENTRY. Without libFuzzer (the normal build) the program has its own main, which
// runs the files and folders named on its command line through the target once each (the
// seed corpus and the inputs that once crashed, replayed by the unit tests), or with
// --write-seeds <folder> writes the target's seed corpus.
#include "tests/fuzz/Targets.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    QN::Fuzz::setUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    QN::Fuzz::QN_FUZZ_ENTRY (data, size);
    return 0;
}

#if ! QN_WITH_LIBFUZZER
#define QN_FUZZ_PASTE(name) QN::Fuzz::name##Seeds
#define QN_FUZZ_SEEDS_OF(name) QN_FUZZ_PASTE (name)

int main (int argc, char** argv)
{
    LLVMFuzzerInitialize (&argc, &argv);
    if (argc == 3 && juce::String (argv[1]) == "--write-seeds")
    {
        QN_FUZZ_SEEDS_OF (QN_FUZZ_ENTRY) (juce::File (juce::String (argv[2])));
        QN::Fuzz::exitProcess (0);
    }
    int inputs = 0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::File given (juce::String (argv[i]));
        if (! given.exists())
            continue; // a target without regressions yet
        juce::Array<juce::File> files;
        if (given.isDirectory())
            files = given.findChildFiles (juce::File::findFiles, false);
        else
            files.add (given);
        files.sort();
        for (const auto& file : files)
        {
            if (file.getFileName().startsWithChar ('.'))
                continue;
            juce::MemoryBlock bytes;
            if (! file.loadFileAsData (bytes))
            {
                std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }
            std::printf ("%s\n", file.getFullPathName().toRawUTF8());
            std::fflush (stdout);
            LLVMFuzzerTestOneInput (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
            ++inputs;
        }
    }
    std::printf ("%d inputs ran without a crash\n", inputs);
    QN::Fuzz::exitProcess (inputs > 0 ? 0 : 1);
}
#endif
