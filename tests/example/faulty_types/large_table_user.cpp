// A library that links LargeTable and uses its table.
extern "C" char* LargeTable();

extern "C" __attribute__((visibility("default"))) char LargeTableFirst() { return LargeTable()[0]; }
