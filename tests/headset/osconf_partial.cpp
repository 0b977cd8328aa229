// Entry points of a library too old to set properties. The program must count it as missing
// and call none of them.
#include <cstdlib>

extern "C" {
int ConfLibInit(void) { std::abort(); }
int CreateDeviceList(void) { std::abort(); }
int GetDeviceCount(int, int*) { std::abort(); }
}
