// The VST2 bank layout that JUCE's VST3 wrapper writes in front of its state
// when the VST3 plug-in may replace the VST2 one in a saved project. Only the
// chunk variant of the bank is used: 156 bytes of header, the chunk size, then
// the chunk bytes (so the header block is 160 bytes long).
// Included by the wrapper inside its own namespace.
#pragma once

typedef int VstFxInt32;

struct fxBank
{
    VstFxInt32 chunkMagic;   // 'CcnK'
    VstFxInt32 byteSize;
    VstFxInt32 fxMagic;      // 'FBCh' for a chunk bank
    VstFxInt32 version;
    VstFxInt32 fxID;
    VstFxInt32 fxVersion;
    VstFxInt32 numPrograms;
    char future[128];

    union
    {
        struct
        {
            VstFxInt32 size;
            char chunk[8];
        } data;
    } content;
};
