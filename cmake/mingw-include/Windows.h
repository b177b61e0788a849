// MinGW's headers are lower case, and a case-sensitive file system holds them
// to it: the framework's VST3 manifest helper (JUCE 7) includes <Windows.h>.
#include <windows.h>
