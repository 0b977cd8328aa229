// Where tests, benchmarks and fuzz targets find the source and the build tree. The trees' own
// places are compiled into test_paths.cpp alone: every other file of a test compiles the same in
// any clone, so a fresh clone in another folder takes its objects from the compiler cache. The
// path definitions of the test CMakeLists (CORVANE_SKIN_DIR, E2E_CORVANE, ...) become calls of
// these functions at configure time (corvane_relocate_paths in the top CMakeLists.txt).
#pragma once

namespace testpaths {

// The absolute path of a place named relative to the tree; it lives as long as the process.
const char* Source(const char* relative);
const char* Build(const char* relative);
const wchar_t* WideSource(const wchar_t* relative);
const wchar_t* WideBuild(const wchar_t* relative);

}  // namespace testpaths
