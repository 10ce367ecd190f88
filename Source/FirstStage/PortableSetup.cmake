# The template of a packed setup that carries its run-time: orvostore-setup-portable.
#
#   orvostore-stage            a static first stage (needs only the kernel) that unpacks the
#                              run-time and starts the program with it
#   orvostore-setup-core       the setup program without its windows, exporting its symbols
#   orvostore-windows.so       the windows, a module loaded by the program when a display opens
#                              (so a console-only system needs no graphics libraries)
#   RunTime/                   the run-time archives computed from the real dependencies
#                              (collect_run_time.py)
#
# orvostore-setup-portable = orvostore-stage + resources RunTimeId, RunTimeLibs, RunTimeProgram
# and QorbSetupLib; orvostore-pack puts a descriptor into a copy of it as into any template.

find_program(ORVO_ZSTD zstd REQUIRED)
find_program(ORVO_READELF NAMES readelf ${CMAKE_READELF} REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_executable(orvostore-stage
  FirstStage/StageMain.cpp FirstStage/StageBundle.cpp FirstStage/RunTimeUnpack.cpp
  FirstStage/RunTimeFolder.cpp FirstStage/StagePaths.cpp FirstStage/LibraryVersion.cpp Base/Crc32.cpp)
target_include_directories(orvostore-stage PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_options(orvostore-stage PRIVATE -static -s)
target_link_libraries(orvostore-stage PRIVATE zstd)

set(ORVO_ENGINE_LIBRARIES orvo_base orvo_platform orvo_utils orvo_transfer orvo_descriptor orvo_session
  orvo_syncronize orvo_apps orvo_startup orvo_ui_texts orvo_ui_console)
add_executable(orvostore-setup-core Programs/SetupMain.cpp Programs/WindowsModule.cpp)
target_include_directories(orvostore-setup-core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# Every object of the engine is linked and exported: the windows module calls into any of it.
# (CMake's WHOLE_ARCHIVE feature refuses libraries that also come in as dependencies of others.)
set(whole_archive)
foreach(library IN LISTS ORVO_ENGINE_LIBRARIES)
  list(APPEND whole_archive $<TARGET_FILE:${library}>)
endforeach()
target_link_options(orvostore-setup-core PRIVATE -Wl,--whole-archive ${whole_archive} -Wl,--no-whole-archive)
target_link_libraries(orvostore-setup-core PRIVATE orvo_ui_console)
set_target_properties(orvostore-setup-core PROPERTIES ENABLE_EXPORTS ON)

set_target_properties(orvo_ui_qt PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_library(orvostore-windows MODULE Programs/WindowsModuleEntry.cpp $<TARGET_OBJECTS:orvo_ui_qt>)
set_target_properties(orvostore-windows PROPERTIES PREFIX "" OUTPUT_NAME orvostore-windows
  CXX_VISIBILITY_PRESET default)
target_include_directories(orvostore-windows PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# Its calls into the engine are resolved against the program when it is loaded (the packed
# setup's tests load it in a minimal desktop).
target_link_libraries(orvostore-windows PRIVATE Qt6::Widgets)
add_dependencies(orvostore-windows orvostore-setup-core)

get_target_property(ORVO_QMAKE Qt6::qmake IMPORTED_LOCATION)
execute_process(COMMAND ${ORVO_QMAKE} -query QT_INSTALL_PLUGINS OUTPUT_VARIABLE ORVO_QT_PLUGINS
  OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${ORVO_QMAKE} -query QT_INSTALL_TRANSLATIONS OUTPUT_VARIABLE ORVO_QT_TRANSLATIONS
  OUTPUT_STRIP_TRAILING_WHITESPACE)

set(RUN_TIME_DIR ${CMAKE_CURRENT_BINARY_DIR}/RunTime)
# The program is stripped into the run-time (its symbols stay exported for the module).
add_custom_command(
  OUTPUT ${RUN_TIME_DIR}/RunTimeLibs.tar.zst ${RUN_TIME_DIR}/RunTimeProgram.tar.zst ${RUN_TIME_DIR}/RunTimeId
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RUN_TIME_DIR}
  COMMAND ${ORVO_OBJCOPY} --strip-unneeded $<TARGET_FILE:orvostore-setup-core> ${RUN_TIME_DIR}/orvostore-setup
  COMMAND ${ORVO_OBJCOPY} --strip-unneeded $<TARGET_FILE:orvostore-windows> ${RUN_TIME_DIR}/orvostore-windows.so
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/FirstStage/collect_run_time.py
          --program ${RUN_TIME_DIR}/orvostore-setup --windows-module ${RUN_TIME_DIR}/orvostore-windows.so
          --qt-plugins ${ORVO_QT_PLUGINS} --qt-translations ${ORVO_QT_TRANSLATIONS} --out ${RUN_TIME_DIR}
  DEPENDS orvostore-setup-core orvostore-windows ${CMAKE_CURRENT_SOURCE_DIR}/FirstStage/collect_run_time.py
  COMMENT "Collecting the run-time of the packed setup"
  VERBATIM)

set(ORVO_PORTABLE ${CMAKE_CURRENT_BINARY_DIR}/orvostore-setup-portable)
add_custom_command(
  OUTPUT ${ORVO_PORTABLE}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:orvostore-stage> ${ORVO_PORTABLE}.part
  COMMAND orvostore-pack --add-resource RunTimeId ${RUN_TIME_DIR}/RunTimeId ${ORVO_PORTABLE}.part
  COMMAND orvostore-pack --add-resource RunTimeLibs ${RUN_TIME_DIR}/RunTimeLibs.tar.zst ${ORVO_PORTABLE}.part
  COMMAND orvostore-pack --add-resource RunTimeProgram ${RUN_TIME_DIR}/RunTimeProgram.tar.zst ${ORVO_PORTABLE}.part
  COMMAND orvostore-pack --add-resource QorbSetupLib $<TARGET_FILE:QorbSetupLib> ${ORVO_PORTABLE}.part --zip
  COMMAND ${CMAKE_COMMAND} -E rename ${ORVO_PORTABLE}.part ${ORVO_PORTABLE}
  DEPENDS orvostore-stage orvostore-pack QorbSetupLib ${RUN_TIME_DIR}/RunTimeLibs.tar.zst
          ${RUN_TIME_DIR}/RunTimeProgram.tar.zst ${RUN_TIME_DIR}/RunTimeId
  COMMENT "Writing the packed setup template orvostore-setup-portable"
  VERBATIM)
add_custom_target(portable_setup ALL DEPENDS ${ORVO_PORTABLE})
