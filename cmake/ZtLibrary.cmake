# One static library per subsystem folder, and one test program of the *_test.cpp files
# that sit beside its code.
function(zt_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;TEST_DEPS" ${ARGN})
  set(sources)
  set(tests)
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    foreach(f ${found})
      if(f MATCHES "_test\\.cpp$")
        list(APPEND tests ${f})
      else()
        list(APPEND sources ${f})
      endif()
    endforeach()
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name}_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# Compiles a file of data/ into a target: embedded/<stem>_txt.inc, holding its bytes as the
# array `array_name`, for programs that must work from any folder.
function(zt_embed target data_file array_name)
  get_filename_component(stem ${data_file} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${stem}_txt.inc)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/data/${data_file} -DOUTPUT=${out}
            -DNAME=${array_name} -P ${CMAKE_SOURCE_DIR}/data/embed_file.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/data/${data_file} ${CMAKE_SOURCE_DIR}/data/embed_file.cmake
    COMMENT "Embedding data/${data_file}")
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/embedded)
endfunction()
