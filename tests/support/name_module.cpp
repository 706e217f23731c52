// A module of two literals, equations' names, built twice with texts of the
// same lengths: otherwise alike, the second loaded where the first was
// unloaded takes its place, literal for literal.
extern "C" __attribute__((visibility("default"))) const char* EquationName(int which) {
  return which == 0 ? NAME_MODULE_SHORT : NAME_MODULE_LONG;
}
