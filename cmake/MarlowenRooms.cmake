# The rooms of the house: each folder of src/ is a room, and its code
# includes headers by room, as "album/album_model.h". A target of a room
# sees the headers of its own room and of the rooms it links, and nothing
# else, so an include that points up or sideways fails to compile:
#
#   marlowen_room(TARGET ROOM [SEES_ALL_ROOMS])
#
# Each room gets a folder of its own in the build tree, rooms/ROOM, holding
# one symbolic link ROOM -> src/ROOM; that folder is the target's public
# include directory, and target_link_libraries carries the rooms below to
# whoever links it.
#
# SEES_ALL_ROOMS gives the target the whole of src/ instead, for the rooms
# whose code still reaches into rooms above them. It is a switch to remove
# once a room's includes and links point only down.

set(MARLOWEN_ROOMS_DIR ${CMAKE_BINARY_DIR}/rooms)

function(marlowen_room target room)
  cmake_parse_arguments(R "SEES_ALL_ROOMS" "" "" ${ARGN})
  if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${room})
    message(FATAL_ERROR "marlowen_room: there is no room src/${room}")
  endif()
  set(door ${MARLOWEN_ROOMS_DIR}/${room})
  set(points_to "")
  if(IS_SYMLINK ${door}/${room})
    file(READ_SYMLINK ${door}/${room} points_to)
  endif()
  if(NOT points_to STREQUAL "${CMAKE_SOURCE_DIR}/src/${room}")
    file(REMOVE ${door}/${room})
    file(MAKE_DIRECTORY ${door})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${room} ${door}/${room} SYMBOLIC RESULT failed)
    if(failed)
      # Without symbolic links (Windows without the right to make them)
      # the rooms stay open: the layering is then checked by builds on
      # systems that have them.
      message(WARNING "No symbolic link for room ${room} (${failed}): it sees every room")
      set(R_SEES_ALL_ROOMS ON)
    endif()
  endif()
  target_include_directories(${target} PUBLIC ${door})
  if(R_SEES_ALL_ROOMS)
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  endif()
endfunction()
