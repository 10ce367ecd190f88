# Fails when a file includes a header through "..": such a path reaches headers that the folder's
# own include root keeps out of sight (see the layer rule in CMakeLists.txt).
#   cmake -DROOT=<source folder> -DSTAMP=<file written on success> -P IncludeCheck.cmake
file(GLOB_RECURSE files ${ROOT}/*.h ${ROOT}/*.cpp)
set(offenders)
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*\\.\\.")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH shown ${ROOT} ${file})
    list(APPEND offenders "  ${shown}: ${line}")
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "Includes that climb out of their folder with \"..\" (name the header by its folder):\n${text}")
endif()
file(TOUCH ${STAMP})
