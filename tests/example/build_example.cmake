# Builds model libraries against the installed project alone, as their
# authors would: one STEP a run, so that CTest runs the steps side by side
# once the first has installed the project. Run by CTest with cmake -P:
#   STEP            example: installs the project into PREFIX, then builds
#                   the example; faulty, guide, or string_work with TYPE
#   BUILD_DIR       the project's build tree
#   PREFIX          the install prefix
#   EXAMPLE_SOURCE  the example project
#   EXAMPLE_BUILD   its build tree (made afresh)
#   SOURCE_DIR      the project's sources, which the example must not reach
#   FAULTY_SOURCE, FAULTY_BUILD  the module of deliberate mistakes, built the
#                   same way; its lower-case export and its misspelt hooks
#                   must not compile
#   GUIDE_SOURCE, GUIDE_BUILD  the README's guide to a model library of
#                   one's own, made into a project from its code blocks alone
#   STRING_WORK_SOURCE, STRING_WORK_BUILD  a module whose hooks use the
#                   standard library, built into a folder per build type
#   GENERATOR, BUILD_TYPE, CXX_COMPILER, CXX_FLAGS, LINKER_FLAGS
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

# Configures and builds a project against the prefix alone, in the build's
# own type or the one given after the folders.
function(build_against_prefix source build)
  set(type ${BUILD_TYPE})
  if(ARGC GREATER 2)
    set(type ${ARGV2})
  endif()
  run(${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=${type}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_SHARED_LINKER_FLAGS=${LINKER_FLAGS}"
    -DCMAKE_PREFIX_PATH=${PREFIX}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
  run(${CMAKE_COMMAND} --build ${build})
endfunction()

# The guide's project, as a reader copies it: its CMake block and every C++
# block of the guide, in order, as my_models.cpp. Blocks are cut out by
# position: C++ is full of semicolons, which a CMake list would split.
function(write_guide_project readme source)
  file(READ ${readme} text)
  string(FIND "${text}" "## Writing a model library against this one" start)
  string(SUBSTRING "${text}" ${start} -1 text)
  string(FIND "${text}" "\n## " end)
  string(SUBSTRING "${text}" 0 ${end} text)
  set(cmake_text "")
  set(cpp_text "")
  foreach(block RANGE 100)
    string(FIND "${text}" "```" open)
    if(open EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${text}" ${open} -1 text)
    string(FIND "${text}" "\n" line_end)
    string(SUBSTRING "${text}" 0 ${line_end} fence)
    math(EXPR body_start "${line_end} + 1")
    string(SUBSTRING "${text}" ${body_start} -1 text)
    string(FIND "${text}" "```" close)
    string(SUBSTRING "${text}" 0 ${close} body)
    math(EXPR after "${close} + 3")
    string(SUBSTRING "${text}" ${after} -1 text)
    if(fence STREQUAL "```cmake")
      string(APPEND cmake_text "${body}")
    elseif(fence STREQUAL "```cpp")
      string(APPEND cpp_text "${body}\n")
    endif()
  endforeach()
  if(cmake_text STREQUAL "" OR cpp_text STREQUAL "")
    message(FATAL_ERROR "the guide in ${readme} has no CMake or C++ block")
  endif()
  file(REMOVE_RECURSE ${source})
  file(WRITE ${source}/CMakeLists.txt "${cmake_text}")
  file(WRITE ${source}/my_models.cpp "${cpp_text}")
endfunction()

# A target of the faulty module that must not compile, and each text after
# it that the compiler must say why in.
function(expect_compile_error target)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${FAULTY_BUILD} --target ${target}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(status EQUAL 0)
    message(FATAL_ERROR "${target} compiled")
  endif()
  foreach(text IN LISTS ARGN)
    string(FIND "${output}" "${text}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "${target} failed without saying \"${text}\":\n${output}")
    endif()
  endforeach()
endfunction()

if(STEP STREQUAL "guide")
  file(REMOVE_RECURSE ${GUIDE_BUILD})
  write_guide_project(${SOURCE_DIR}/README.md ${GUIDE_SOURCE})
  build_against_prefix(${GUIDE_SOURCE} ${GUIDE_BUILD})
  return()
endif()
# Optimisation decides which members of std::string a module compiles in and
# which it calls in the C++ runtime: each type mixes them differently.
if(STEP STREQUAL "string_work")
  file(REMOVE_RECURSE ${STRING_WORK_BUILD}/${TYPE})
  build_against_prefix(${STRING_WORK_SOURCE} ${STRING_WORK_BUILD}/${TYPE} ${TYPE})
  return()
endif()
if(STEP STREQUAL "faulty")
  file(REMOVE_RECURSE ${FAULTY_BUILD})
  build_against_prefix(${FAULTY_SOURCE} ${FAULTY_BUILD})
  # A type exported under a lower-case name would build and never be found.
  expect_compile_error(LowerCaseExport
    "BRANTEL_EXPORT_TYPE(Rod): an exported type's name is upper case")
  # A misspelt hook would build and never be called.
  expect_compile_error(MisspeltHooks
    "AssignDefault is no hook, and the level would never call it: the hook is AssignDefaults"
    "EmitOwnEquation is no hook, and the level would never call it: the hook is EmitOwnEquations"
    "countOwnEquations is no hook, and the level would never call it: the hook is CountOwnEquations"
    "bindArray is no hook, and the level would never call it: the hook is BindArrays"
    "assignDefault is no hook, and the level would never call it: the hook is AssignDefaults"
    "CountOwnEquation is no hook, and the level would never call it: the hook is CountOwnEquations")
  return()
endif()
if(NOT STEP STREQUAL "example")
  message(FATAL_ERROR "no step \"${STEP}\"")
endif()

file(REMOVE_RECURSE ${PREFIX} ${EXAMPLE_BUILD})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
build_against_prefix(${EXAMPLE_SOURCE} ${EXAMPLE_BUILD})

# The installed host drives the example without the build tree's help.
execute_process(COMMAND ${PREFIX}/bin/vqhost wallprofile --library ${EXAMPLE_BUILD}/libWallProfile.so
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT status EQUAL 0 OR NOT output MATCHES "^type: Model WALLPROFILE")
  message(FATAL_ERROR "the installed vqhost failed (${status}) on the example: ${error}")
endif()

# The package alone: every folder the example is compiled to include from
# lies in the prefix, in the example's own folders, or outside the project.
# The commands are read as JSON and split as the shell splits them, since a
# folder with a blank in its name is quoted there; that some lie in the
# prefix shows they were read at all.
file(READ ${EXAMPLE_BUILD}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
if(count EQUAL 0)
  message(FATAL_ERROR "${EXAMPLE_BUILD}/compile_commands.json holds no command")
endif()
math(EXPR last "${count} - 1")
set(folders)
foreach(index RANGE ${last})
  string(JSON command GET "${commands}" ${index} command)
  separate_arguments(arguments UNIX_COMMAND "${command}")
  set(folder_next FALSE)
  foreach(argument IN LISTS arguments)
    if(folder_next)
      list(APPEND folders "${argument}")
      set(folder_next FALSE)
    elseif(argument MATCHES "^(-I|-isystem|-iquote|-idirafter)$")
      set(folder_next TRUE)
    elseif(argument MATCHES "^(-I|-isystem|-iquote|-idirafter)(.+)$")
      list(APPEND folders "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endforeach()
set(from_prefix FALSE)
foreach(folder IN LISTS folders)
  cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY "${EXAMPLE_BUILD}" NORMALIZE)
  set(allowed FALSE)
  foreach(place IN ITEMS "${PREFIX}" "${EXAMPLE_SOURCE}" "${EXAMPLE_BUILD}")
    cmake_path(IS_PREFIX place "${folder}" NORMALIZE inside)
    if(inside)
      set(allowed TRUE)
    endif()
  endforeach()
  cmake_path(IS_PREFIX PREFIX "${folder}" NORMALIZE inside)
  if(inside)
    set(from_prefix TRUE)
  endif()
  foreach(place IN ITEMS "${SOURCE_DIR}" "${BUILD_DIR}")
    cmake_path(IS_PREFIX place "${folder}" NORMALIZE inside)
    if(inside AND NOT allowed)
      message(FATAL_ERROR "the example includes from ${folder}, in the project rather than the install prefix")
    endif()
  endforeach()
endforeach()
if(NOT from_prefix)
  message(FATAL_ERROR "the example includes from nowhere in the prefix ${PREFIX}: ${folders}")
endif()
