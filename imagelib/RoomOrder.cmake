# The room order of one module, checked at build time:
#
#   cmake -DSOURCE=<imagelib/> -DFOLDER=<module folder> -DROOMS=<a|b|...>
#         -DSTAMP=<file> -P RoomOrder.cmake
#
# ROOMS names the module's rooms from the lowest to the highest, "." being
# the module's own folder. Every source and header of the module lies in a
# listed room, and includes of the module's headers ("<folder>/<room>/...")
# reach only its own room and the rooms before it. The offered header (the
# module's index, <folder>/<Folder>.h) stands outside the order: it gathers
# what the module offers from any room, and any room may include it.
# Writes STAMP when the module keeps its order; stops the build otherwise.

string(REPLACE "|" ";" rooms "${ROOMS}")

# room_of(<path relative to the module> <out>): the room a file lies in.
function(room_of path out)
  if(path MATCHES "^([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "." PARENT_SCOPE)
  endif()
endfunction()

function(is_offered path out)
  string(TOLOWER "${path}" lower)
  if(lower STREQUAL "${FOLDER}.h")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

get_filename_component(module ${SOURCE}/${FOLDER} ABSOLUTE)
file(GLOB_RECURSE files RELATIVE ${module} ${module}/*.h ${module}/*.cpp ${module}/*.inc)
list(SORT files)
set(faults "")
foreach(file IN LISTS files)
  room_of(${file} room)
  list(FIND rooms "${room}" rank)
  is_offered(${file} offered)
  if(offered)
    continue()
  endif()
  if(rank EQUAL -1)
    list(APPEND faults "${FOLDER}/${file} lies in room ${room}/, which the module does not list")
    continue()
  endif()
  file(STRINGS ${module}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"${FOLDER}/[^\"]+\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"${FOLDER}/([^\"]+)\".*$" "\\1" included "${line}")
    is_offered(${included} offered)
    if(offered)
      continue()
    endif()
    room_of(${included} used)
    list(FIND rooms "${used}" used_rank)
    if(used_rank EQUAL -1)
      list(APPEND faults "${FOLDER}/${file} includes ${FOLDER}/${included}, in a room the module does not list")
    elseif(used_rank GREATER rank)
      list(APPEND faults "${FOLDER}/${file} (room ${room}) includes ${FOLDER}/${included} (room ${used}, after it)")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${FOLDER}/ breaks its room order (${ROOMS}):\n  ${text}")
endif()
file(TOUCH ${STAMP})
