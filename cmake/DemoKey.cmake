# Writes OUT: the key of the demo database cache, a hash of every file listed in LIST (one
# path per line, under ROOT). The file is rewritten only when the key changes, so an
# unchanged demo recompiles nothing.
file(STRINGS ${LIST} files)
set(all "")
foreach(f ${files})
  file(SHA256 ${ROOT}/${f} h)
  string(APPEND all "${f} ${h}\n")
endforeach()
string(SHA256 key "${all}")
string(SUBSTRING ${key} 0 20 key)
set(text "// Generated from the schema, demo and engine sources; do not edit.\n#define TAVRO_DEMO_KEY \"${key}\"\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${text}")
