// A library of a table that takes 512 MB of address space, zero-filled
// (.bss): no byte of it on disk.
extern "C" __attribute__((visibility("default"))) char* LargeTable() {
  static char table[512u << 20];
  return table;
}
