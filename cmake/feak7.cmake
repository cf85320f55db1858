# Helpers shared by the build files.

set(F7_SUBSYSTEMS "" CACHE INTERNAL "")

# f7_subsystem(<target> <dir>): an object library of every .cpp/.c under <dir>.
# A directory with no sources yet gives no target.
function(f7_subsystem target dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  if(NOT srcs)
    return()
  endif()
  add_library(${target} OBJECT ${srcs})
  target_include_directories(${target} PUBLIC
    ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC SQLite::SQLite3)
  set(F7_SUBSYSTEMS ${F7_SUBSYSTEMS} ${target} CACHE INTERNAL "")
endfunction()

function(f7_shared_library target)
  set(objs "")
  foreach(s ${F7_SUBSYSTEMS})
    list(APPEND objs $<TARGET_OBJECTS:${s}>)
  endforeach()
  add_library(${target} SHARED ${objs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/include)
  target_link_libraries(${target} PUBLIC SQLite::SQLite3)
endfunction()

# f7_link_subsystems(<target> <subsystem>...): link the objects of the named
# subsystems that exist into <target>.
function(f7_link_subsystems target)
  foreach(s ${ARGN})
    if(TARGET ${s})
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${s}>)
      target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:${s},INTERFACE_INCLUDE_DIRECTORIES>)
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE SQLite::SQLite3)
endfunction()
