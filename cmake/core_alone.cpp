// The program of the core-alone link check (CMakeLists.txt): every object
// of orlisk_core linked with only the libraries core/ may use.
int main() { return 0; }
