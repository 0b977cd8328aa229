// Entry points of a library too old to set properties.
extern "C" {
int ConfLibInit(void) { return 0; }
int CreateDeviceList(void) { return 0; }
int GetDeviceCount(int, int* count) {
    *count = 1;
    return 0;
}
}
