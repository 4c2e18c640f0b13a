# One object library per subsystem folder. Each library gets an include
# folder of its own in the build tree holding links to its own source folder
# and to those of the subsystems below it, so "base/x.h" resolves from car/
# but "car/x.h" does not resolve from base/.
set(VKR_LEVELS "")
set(VKR_ALL_INCLUDE ${CMAKE_BINARY_DIR}/include/all)
file(MAKE_DIRECTORY ${VKR_ALL_INCLUDE})

function(vkr_subsystem name)
  set(dir ${CMAKE_SOURCE_DIR}/${name})
  set(inc ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${inc})
  set(levels ${VKR_LEVELS} ${name})
  foreach(lower IN LISTS levels)
    if(NOT EXISTS ${inc}/${lower})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${lower} ${inc}/${lower} SYMBOLIC)
    endif()
  endforeach()
  if(NOT EXISTS ${VKR_ALL_INCLUDE}/${name})
    file(CREATE_LINK ${dir} ${VKR_ALL_INCLUDE}/${name} SYMBOLIC)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(vkr_${name} OBJECT ${srcs})
  target_include_directories(vkr_${name} PRIVATE ${inc})
  set(VKR_LEVELS ${levels} PARENT_SCOPE)
endfunction()

# Lower subsystems reach higher ones only through declarations in their own
# services headers, defined by the higher subsystem. Programs link every
# object file of every subsystem (not archives, where the linker would pick
# the first definition it meets and skip members nobody asks for), so a
# service defined twice or not at all stops the link.
function(vkr_link_all target headers)
  set(objs "")
  foreach(name IN LISTS VKR_LEVELS)
    list(APPEND objs $<TARGET_OBJECTS:vkr_${name}>)
  endforeach()
  target_include_directories(${headers} INTERFACE ${VKR_ALL_INCLUDE})
  target_link_libraries(${target} INTERFACE ${headers})
  target_sources(${target} INTERFACE ${objs})
endfunction()
