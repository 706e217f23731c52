// The module frame's archive, linked whole into every model library built
// against this one. It defines no global allocation: the objects of the
// runtime's types a model library creates take the runtime's heap through
// their class's operator new, and everything else it allocates comes from
// the C++ runtime's heap, as any program's does. The standard library's
// members meet the module's blocks both in the module (those compiled in)
// and in libstdc++ (those it calls), and each frees what the other made:
// the two must share one heap, and only the C++ runtime's is known to both.
