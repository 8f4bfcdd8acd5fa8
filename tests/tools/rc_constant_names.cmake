# Writes, for every number of kelvo-rc's table of Windows constants, a line that the agreement test
# compiles against the platform headers: KELVO_RC_CONSTANT(NAME) where the headers define NAME.
file(READ "${IN}" text)
string(REGEX MATCHALL "{\"[A-Z_][A-Z0-9_]*\", -?[0-9]" entries "${text}")
set(out "// Generated from ${IN}; do not edit.\n")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "{\"([A-Z_][A-Z0-9_]*)\".*" "\\1" name "${entry}")
  string(APPEND out "#ifdef ${name}\nKELVO_RC_CONSTANT(${name})\n#endif\n")
endforeach()
file(WRITE "${OUT}" "${out}")
