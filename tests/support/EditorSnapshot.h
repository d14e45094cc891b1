#pragma once
// Pictures of editors to look at by eye: with QN_EDITOR_SNAPSHOT_DIR set, the editor tests
// write what they compared there as PNG files; without it they write nothing.
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace QN::Test
{
inline void keepSnapshot (const juce::Image& image, const juce::String& fileName)
{
    const char* dir = std::getenv ("QN_EDITOR_SNAPSHOT_DIR");
    if (dir == nullptr || ! image.isValid())
        return;
    auto file = juce::File (dir).getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace QN::Test
